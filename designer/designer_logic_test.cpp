// Barwright's window rules without a screen.
#include "designer/designer_logic.h"

#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <QProcess>

#include <gtest/gtest.h>

namespace barwright {
namespace {

// Checks the window rules by calling them directly, mostly from tables of inputs and expected
// results in which each row stands alone. No window is opened. Two tests touch the disk or shared
// state: one points the program folder at a temporary directory and resets it, the other sends the
// settings through a temporary ini file. One test runs /usr/bin/python3 and fails where that is
// absent.
TEST(DesignerLogic, CaptionShowsTheFileNameAndTheChangeMark) {
  EXPECT_EQ(DesignerCaption(QStringLiteral("untitled.mbd"), false), QStringLiteral("Velm MiniBar Editor - untitled.mbd"));
  EXPECT_EQ(DesignerCaption(QStringLiteral("/a/b/My Bar.mbd"), true),
            QStringLiteral("Velm MiniBar Editor - My Bar.mbd (Has Changed) "));
}

TEST(DesignerLogic, ProtectedDefinitionComparedWithoutRegardToCase) {
  QTemporaryDir dir;
  // The program folder outlives this test, so it is reset on the last line; otherwise later tests
  // would see a deleted directory.
  SetProgramFolder(dir.path());
  // Nothing is created in this folder: the check works on path text alone.
  const QString folder = dir.path() + QStringLiteral("/System/MiniBar/");
  EXPECT_TRUE(IsProtectedDefinition(folder + QStringLiteral("default.mbd")));
  EXPECT_TRUE(IsProtectedDefinition(folder + QStringLiteral("DEFAULT.MBD")));
  // Cleaning removes "minibar/..", and lower-casing makes the rest equal.
  EXPECT_TRUE(IsProtectedDefinition(dir.path() + QStringLiteral("/SYSTEM/minibar/../MiniBar/Default.mbd")));
  EXPECT_FALSE(IsProtectedDefinition(folder + QStringLiteral("default2.mbd")));
  // The right file name in the wrong folder does not count.
  EXPECT_FALSE(IsProtectedDefinition(dir.path() + QStringLiteral("/default.mbd")));
  EXPECT_FALSE(IsProtectedDefinition(QString()));
  SetProgramFolder(QString());
}

// The table includes both clamped ends: 0.2 gives 10 and is raised to 20, while 20.0 gives 1000
// and is cut to 500. In between, 2.345 gives 117.25 and rounds to 117.
TEST(DesignerLogic, ZoomLimitsAndTrackBar) {
  const struct { double scale; int track; } cases[] = {
      {1.0, 50}, {0.2, 20}, {0.4, 20}, {0.5, 25}, {10.0, 500}, {20.0, 500}, {0.1, 20}, {2.345, 117},
  };
  for (const auto& c : cases) EXPECT_EQ(TrackPositionForScale(c.scale), c.track) << c.scale;
  EXPECT_DOUBLE_EQ(ScaleForTrackPosition(50), 1.0);
  EXPECT_DOUBLE_EQ(ScaleForTrackPosition(500), 10.0);
  // Position 5 lies below the bar's range and gives 0.1, which the scale limit raises to 0.2.
  EXPECT_DOUBLE_EQ(ScaleForTrackPosition(5), 0.2);
  EXPECT_DOUBLE_EQ(WheelScale(1.0, true), 1.01);
  EXPECT_DOUBLE_EQ(WheelScale(1.01, false), 1.0);
  // 19.99 x 1.01 is about 20.19 and 0.201 / 1.01 about 0.199, so both steps cross a limit and must
  // stop exactly on it.
  EXPECT_DOUBLE_EQ(WheelScale(19.99, true), 20.0);
  EXPECT_DOUBLE_EQ(WheelScale(0.201, false), 0.2);
  EXPECT_DOUBLE_EQ(StepScale(1.0, true), 1.1);
  EXPECT_DOUBLE_EQ(StepScale(1.1, false), 1.0);
  // 0.21 / 1.1 is about 0.191, below the lower limit.
  EXPECT_DOUBLE_EQ(StepScale(0.21, false), 0.2);
}

TEST(DesignerLogic, ResizeRoundsHalvesToEvenAndSizesAboutTheCentreWithCtrl) {
  const QRectF old(10, 10, 20, 10);  // centre (20, 15)
  // In the first two rows 10.5 goes down to 10 and 11.5 up to 12, so rounding halves always upward
  // would fail. In the bottom-right row the edges 34 and 23 lie 14 and 8 from the centre, giving
  // 6..34 by 7..23. In the top-left row the halves come out as -5 and -3 and are raised to 2,
  // giving a 4 by 4 button around (20, 15).
  const struct { QRectF dragged; TDragState state; bool ctrl; QRect expected; } cases[] = {
      // Plain steps: the edges rounded, halves to the even neighbour.
      {QRectF(10.5, 10.5, 20, 10), TDragState::Move, false, QRect(10, 10, 20, 10)},
      {QRectF(11.5, 9.5, 20, 10), TDragState::Move, false, QRect(12, 10, 20, 10)},
      {QRectF(10, 10, 23.4, 10), TDragState::SizeR, false, QRect(10, 10, 23, 10)},
      // Ctrl on the right edge: half the width from it, height kept.
      {QRectF(10, 10, 24, 10), TDragState::SizeR, true, QRect(6, 10, 28, 10)},
      // Ctrl on the bottom-right corner: both halves.
      {QRectF(10, 10, 24, 13), TDragState::SizeRB, true, QRect(6, 7, 28, 16)},
      // Ctrl on the top-left corner past the centre: halves at least 2.
      {QRectF(25, 18, 5, 2), TDragState::SizeLT, true, QRect(18, 13, 4, 4)},
      // Ctrl does not touch a plain move.
      {QRectF(13, 10, 20, 10), TDragState::Move, true, QRect(13, 10, 20, 10)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResizedButtonRect(old, c.dragged, c.state, c.ctrl), c.expected) << static_cast<int>(c.state);
}

// With ctrl the top left corner must stay put while one dimension changes. In the last two rows
// the button is already 4 pixels wide or high, so the rectangle is unchanged, yet the key still
// counts as handled.
TEST(DesignerLogic, ArrowKeysMoveOrSizeAndCtrlKeepsFourPixels) {
  const struct { int key; bool ctrl; QRect before, after; } cases[] = {
      {Qt::Key_Left, false, QRect(10, 10, 20, 10), QRect(9, 10, 20, 10)},
      {Qt::Key_Right, false, QRect(10, 10, 20, 10), QRect(11, 10, 20, 10)},
      {Qt::Key_Up, false, QRect(10, 10, 20, 10), QRect(10, 9, 20, 10)},
      {Qt::Key_Down, false, QRect(10, 10, 20, 10), QRect(10, 11, 20, 10)},
      {Qt::Key_Left, true, QRect(10, 10, 20, 10), QRect(10, 10, 19, 10)},
      {Qt::Key_Right, true, QRect(10, 10, 20, 10), QRect(10, 10, 21, 10)},
      {Qt::Key_Up, true, QRect(10, 10, 20, 10), QRect(10, 10, 20, 9)},
      {Qt::Key_Down, true, QRect(10, 10, 20, 10), QRect(10, 10, 20, 11)},
      {Qt::Key_Left, true, QRect(10, 10, 4, 10), QRect(10, 10, 4, 10)},
      {Qt::Key_Up, true, QRect(10, 10, 20, 4), QRect(10, 10, 20, 4)},
  };
  for (const auto& c : cases) {
    QRect r = c.before;
    EXPECT_TRUE(ArrowKeyRect(c.key, c.ctrl, r));
    EXPECT_EQ(r, c.after) << c.key << " " << c.ctrl;
  }
  // A key that is not an arrow must leave the rectangle untouched, even with width 3, which is
  // under the minimum.
  QRect r(1, 2, 3, 4);
  EXPECT_FALSE(ArrowKeyRect(Qt::Key_A, false, r));
  EXPECT_EQ(r, QRect(1, 2, 3, 4));
}

TEST(DesignerLogic, InspectorNumbersChoicesAndMinimums) {
  // The number is valid but too small, so the minimum is the answer and not the previous 750.
  EXPECT_EQ(InspectorNumber(QStringLiteral("3"), 750, kMinBarSize), 8);
  EXPECT_EQ(InspectorNumber(QStringLiteral("2"), 20, kMinButtonSize), 4);
  EXPECT_EQ(InspectorNumber(QStringLiteral("abc"), 20, kMinButtonSize), 20);
  EXPECT_EQ(InspectorNumber(QStringLiteral(" 120 "), 20, kMinButtonSize), 120);
  // Empty text is not a number, so the previous value stands.
  EXPECT_EQ(InspectorNumber(QString(), 33, kMinButtonSize), 33);
  // With INT_MIN as minimum nothing is raised, which lets negative numbers through.
  EXPECT_EQ(InspectorNumber(QStringLiteral("-5"), 0, INT_MIN), -5);
  const QStringList display = DisplayChoices();
  ASSERT_EQ(display.size(), 4);
  // Runs over every valid mode and checks both directions, so the list order and the offset of one
  // must agree.
  for (int mode = -1; mode <= 2; ++mode) {
    EXPECT_EQ(DisplayModeOfChoice(DisplayChoiceOf(mode)), mode);
    EXPECT_EQ(DisplayChoiceOf(mode), display.at(mode + 1));
  }
  EXPECT_EQ(DisplayModeOfChoice(QStringLiteral("-None-")), -1);
  EXPECT_EQ(DisplayModeOfChoice(QStringLiteral("Caption and Icon")), 2);
  // Out of range, so it shows the same text as -1.
  EXPECT_EQ(DisplayChoiceOf(7), QStringLiteral("-None-"));
  EXPECT_EQ(AlignmentOfChoice(QStringLiteral("Left")), 1);
  EXPECT_EQ(AlignmentOfChoice(QStringLiteral("Center")), 0);
  EXPECT_EQ(AlignmentChoiceOf(1), QStringLiteral("Left"));
  EXPECT_EQ(AlignmentChoiceOf(0), QStringLiteral("Center"));
}

TEST(DesignerLogic, TextOutsideWindows1252IsNamedCharacterByCharacter) {
  // The lone "?" row guards the case where the converter's mark for a missing byte is itself the
  // input. The emoji row expects both surrogate halves back as one character, and the last row
  // expects a single half to be reported as it stands.
  const struct {
    const char16_t* text;
    const char16_t* outside;
  } cases[] = {
      {u"Zentavo", u""},
      {u"Z\u00e4ntavo \u20ac \u2026 \u0152", u""},  // ä € … Œ have bytes
      {u"?", u""},
      {u"\u03a9", u"\u03a9"},                               // Ω
      {u"a\u03a9b\u03a9\u65e5", u"\u03a9\u65e5"},            // each once, in order
      {u"\U0001F600x", u"\U0001F600"},                      // a pair is one character
      {u"\xd800", u"\xd800"},                                // a lone surrogate
  };
  for (const auto& c : cases)
    EXPECT_EQ(CharactersOutsideDefinitionText(QString::fromUtf16(c.text)), QString::fromUtf16(c.outside))
        << QString::fromUtf16(c.text).toStdString();
  // The item is passed capitalised and must appear in lower case at both places.
  EXPECT_EQ(CannotHoldMessage(QStringLiteral("Caption"), QStringLiteral("\u03a9")),
            QStringLiteral("The caption cannot hold \u03a9: a MiniBar definition file keeps Western European "
                           "(Windows-1252) characters only. The caption stays as it was."));
}

// Python's own Windows-1252 codec agrees on which characters have a byte.
TEST(DesignerLogic, OutsideCharactersAgreeWithPythonsCodec) {
  const QString sample = QString::fromUtf16(u"Gr\u00fc\u00dfe \u20ac\u201e\u2122\u0161 \u03a9\u0416\u65e5\u2603 ~\u00ff\u0100");
  QProcess python;
  // The script collects each character that cp1252 refuses once, in order of appearance, which is
  // the contract of CharactersOutsideDefinitionText. It writes UTF-8 bytes directly, so the
  // encoding of Python's text output plays no part.
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys\n"
                               "text = sys.argv[1]\n"
                               "out = ''\n"
                               "for c in text:\n"
                               "    try: c.encode('cp1252')\n"
                               "    except UnicodeEncodeError:\n"
                               "        out += '' if c in out else c\n"
                               "sys.stdout.buffer.write(out.encode('utf-8'))\n"),
                sample});
  ASSERT_TRUE(python.waitForFinished(60000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QString expected = QString::fromUtf8(python.readAllStandardOutput());
  // Ensures the script really found the five characters; otherwise two empty results could agree
  // and prove nothing. Each of the five is a single UTF-16 unit, so size() counts characters here.
  EXPECT_EQ(expected.size(), 5);
  EXPECT_EQ(CharactersOutsideDefinitionText(sample), expected);
}

// Pixels 7 and 8 lie on either side of a square's edge, so a square of another size would fail.
TEST(DesignerLogic, CheckerboardOfEightPixelSquares) {
  const QImage tile = CheckerboardTile();
  EXPECT_EQ(tile.pixel(0, 0), qRgb(245, 245, 245));
  EXPECT_EQ(tile.pixel(7, 7), qRgb(245, 245, 245));
  EXPECT_EQ(tile.pixel(8, 0), qRgb(255, 255, 255));
  EXPECT_EQ(tile.pixel(0, 8), qRgb(255, 255, 255));
  EXPECT_EQ(tile.pixel(8, 8), qRgb(245, 245, 245));
}

TEST(DesignerLogic, SettingsWriteRulesAndMissingKeys) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Settings.ini"));
  // One splitter is collapsed and the other is not, so both the skipped and the written size are
  // covered. Width and PanelNavHeight get values of their own to show that they never reach the
  // file.
  TDesignerSettings written;
  written.Maximized = true;
  written.Width = 1234;
  written.SplitterHShrunken = true;
  written.PanelNavHeight = 77;
  written.PanelLeftWidth = 321;
  written.OpenFilename = QStringLiteral("/x/my.mbd");
  written.LastOpenPath = QStringLiteral("/x");
  written.ToolbarImages = 2;
  {
    // The writing registry goes out of scope before the file is opened again, so the checks read
    // through a fresh object.
    TvelmRegistry registry(file);
    written.Save(registry);
  }
  TvelmRegistry registry(file);
  ASSERT_TRUE(registry.OpenKey(QString::fromLatin1(kSettingsSection), false));
  EXPECT_FALSE(registry.ValueExists(QStringLiteral("Width")));         // maximised: no placement
  EXPECT_FALSE(registry.ValueExists(QStringLiteral("PanelNav.height")));  // collapsed: no size
  EXPECT_TRUE(registry.ValueExists(QStringLiteral("PanelLeft.width")));
  // Closed here because Load opens the section itself.
  registry.CloseKey();
  TDesignerSettings read;
  // 555 and 66 differ from both the defaults and the values set in written, so finding them
  // afterwards proves that Load left the fields alone.
  read.Width = 555;
  read.PanelNavHeight = 66;
  read.Load(registry);
  EXPECT_TRUE(read.Maximized);
  EXPECT_EQ(read.Width, 555);  // missing keys leave the value
  EXPECT_EQ(read.PanelNavHeight, 66);
  EXPECT_TRUE(read.SplitterHShrunken);
  EXPECT_EQ(read.PanelLeftWidth, 321);
  EXPECT_EQ(read.OpenFilename, QStringLiteral("/x/my.mbd"));
  EXPECT_EQ(read.LastOpenPath, QStringLiteral("/x"));
  EXPECT_EQ(read.ToolbarImages, 2);
}

}  // namespace
}  // namespace barwright
