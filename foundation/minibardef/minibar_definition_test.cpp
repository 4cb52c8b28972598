// Tests of the MiniBar definition reader and writer and of the colour texts
// they use.
#include "foundation/minibardef/minibar_definition.h"

#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/ini_values.h"
#include "testing/support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace minibar {
namespace {

// Each text gets its own CR LF, the line end the writer also uses, so the test files have the
// shape of real ones. The text may hold markers and leading blanks, which are kept as they are.
QByteArray Lines(std::initializer_list<const char*> lines) {
  QByteArray out;
  for (const char* line : lines) out += QByteArray(line) + "\r\n";
  return out;
}

// One text per definition, for comparing with the independent reader.
QString Dump(const TMiniBarDefinition& d) {
  // The layout must match the script's print character for character. Colours are padded to eight
  // lower-case hex digits, so kNoColor shows as 1fffffff and 0x80 as 00000080.
  QString out = QStringLiteral("bar %1 %2 %3 %4\n")
                    .arg(d.Bar.Width).arg(d.Bar.Height).arg(d.Bar.BorderStyle).arg(d.Bar.Color, 8, 16, QChar(u'0'));
  for (const TvFormObj& b : d.Buttons) {
    // Index, Kind, Command and the images stay out of the dump, so a difference in the name table
    // does not show here; the known-cases test below checks samples of those.
    out += QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
               .arg(b.Name, b.Caption, b.Hint)
               .arg(b.Left).arg(b.Top).arg(b.Width).arg(b.Height).arg(b.Bordered).arg(b.Alignment);
    out += QStringLiteral("|%1|%2|%3\n").arg(b.DisplayMode).arg(b.ButtonColor, 8, 16, QChar(u'0')).arg(b.ButtonTextColor, 8, 16, QChar(u'0'));
  }
  return out;
}

// The independent reader and writer (testdata/mbd_reader.py) prints the dump
// of each file, then the written bytes.
const QString kPythonReader = QStringLiteral(ZT_TEST_DATA_DIR "/mbd_reader.py");

// Both sides read the same bytes: the files go to disk for the script and straight from memory to
// ParseMiniBarDefinition. All results are joined and compared as one text, so a single differing
// field or byte fails the test.
TEST(MiniBarDefinition, AgreesWithAnIndependentReaderAndWriter) {
  const std::vector<QByteArray> files = {
      // The bar-width line also sets the pending width; "oButton" resets it.
      Lines({"object MiniBarWin: mbDef", "\tMiniBarWidth = 800", "  object sbClose: oButton", "  end", "end"}),
      Lines({"\tMiniBarWidth = 800", "\tMiniBarHeight = 40", "  end", "  object sbHome: oButton", "  end"}),
      // A frame style of None changes no button.
      Lines({"\tMiniBarBorderStyle = None", "  object sbHome: oButton", "    Left = 4", "  end"}),
      // Captions holding markers act only as captions (mended).
      Lines({"  object sbHome: oButton", "    Caption = 'Left = top'", "    Hint = 'x  end y'", "    Left = 9", "  end"}),
      // "  end" with no name; an object line leaving an empty name.
      Lines({"  end", "  object : oButton", "    Left = 3", "  end", "end"}),
      // Only the first six lines.
      Lines({"object MiniBarWin: mbDef", "\tMiniBarWidth = 300", "\tMiniBarHeight = 20", "\tMiniBarBackgroundImage = 0",
             "\tMiniBarBorderStyle = Raised3D", "\tMiniBarColor = clNavy"}),
      Lines({"\tMiniBarWidth = 5", "\tMiniBarHeight = -3"}),
      Lines({"\tMiniBarWidth = wide", "\tMiniBarHeight = 1x"}),
      Lines({"\tMiniBarHeight = 12", "\tMiniBarColor = nothing"}),
      // No width line (0) and a width that is no number (10).
      Lines({"  object sbNotes: oButton", "    Height = 7", "  end", "  object sbTasks: oButton", "    Width = ten",
             "    Height = $10", "  end"}),
      // Unknown names kept; bad button colour read as Auto (mended); quotes kept (mended).
      Lines({"  object sbSomething: oButton", "    ButtonColor = purple", "    ButtonTextColor = clRed",
             "    Caption = 'It''s'", "    Hint = 'a 'b' c'", "  end"}),
      Lines({"  OBJECT sbEmail: OBUTTON", "    Caption = no quotes ", "    ButtonColor = $00123456",
             "    DisplayMode = IconOnly", "    Alignment = Left", "    BorderStyle = None", "  end"}),
      Lines({"  object sbURLs: oButton", "    DisplayMode = Bad", "    ButtonColor = clBtnFace", "    Top = -5", "  end"}),
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList arguments = {kPythonReader};
  QString expected;
  // The paths must reach the script in the same order in which expected grows, because the outputs
  // are matched only by position: f0.mbd first, then f1.mbd and so on.
  for (size_t i = 0; i < files.size(); ++i) {
    const QString path = dir.filePath(QStringLiteral("f%1.mbd").arg(i));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(files[i]);
    // Closing flushes the buffered bytes, so the script finds the whole file when it runs later.
    file.close();
    arguments << path;
    const TMiniBarDefinition d = ParseMiniBarDefinition(files[i], TNameTable::Designer);
    expected += Dump(d);
    // Each CR LF becomes a visible backslash and n, then a newline. A bare LF would lack that
    // mark, so a wrong line end makes the texts differ. Latin-1 maps each written byte to one
    // character, so no byte is lost before the comparison.
    expected += QString::fromLatin1(WriteMiniBarDefinition(d)).replace(QStringLiteral("\r\n"), QStringLiteral("\\n\n"));
    expected += QStringLiteral("--\n");
  }
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), arguments);
  // This is false both when the interpreter cannot be started and when it runs longer than 60
  // seconds.
  ASSERT_TRUE(python.waitForFinished(60000));
  // The exit code is checked before the output, so a failing script reports its own error text
  // instead of a long mismatch.
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).toStdString(), expected.toStdString());
}

// One file is read through both name tables, so differences between the two results come from the
// table alone.
TEST(MiniBarDefinition, ReadsKnownCasesAndTheNameTables) {
  const QByteArray file = Lines({"\tMiniBarWidth = 5", "  object sbHome: oButton", "    Caption = 'Left = top'",
                                 "    Hint = '  end'", "  end", "  object sbFinance: oButton", "  end",
                                 "  object sbURLsMenu: oButton", "  end", "  object sbMove: oButton", "  end",
                                 "  object sbClose: oButton", "  end"});
  const TMiniBarDefinition designer = ParseMiniBarDefinition(file, TNameTable::Designer);
  const TMiniBarDefinition miniBar = ParseMiniBarDefinition(file, TNameTable::MiniBar);
  // The 5 parses as a number, so it is raised to the minimum of 8; the fallback of 500 is only for
  // text that is no number.
  EXPECT_EQ(designer.Bar.Width, 8);
  ASSERT_EQ(designer.Buttons.size(), 5u);
  ASSERT_EQ(miniBar.Buttons.size(), 5u);
  EXPECT_EQ(designer.Buttons[0].Caption, QStringLiteral("Left = top"));
  // The hint holds the very text that closes a button, and must come back unchanged, with its two
  // leading blanks.
  EXPECT_EQ(designer.Buttons[0].Hint, QStringLiteral("  end"));
  EXPECT_EQ(designer.Buttons[0].Left, 0);
  EXPECT_EQ(designer.Buttons[0].ImageDown, 15);
  EXPECT_EQ(designer.Buttons[0].Command, 17u);
  // sbFinance: unknown to the designer, known to the MiniBar.
  EXPECT_EQ(designer.Buttons[1].Command, 0u);
  // A name outside the table keeps its button in the list, but with command 0 and no image.
  EXPECT_EQ(designer.Buttons[1].ImageNormal, -1);
  EXPECT_EQ(miniBar.Buttons[1].Command, 41u);
  EXPECT_EQ(miniBar.Buttons[1].ImageDisabled, 27);
  EXPECT_EQ(miniBar.Buttons[1].NeedsDatabase, 1);
  // A button that needs a database can start disabled: the table entry sets both fields together
  // here.
  EXPECT_EQ(miniBar.Buttons[1].Enabled, 0);
  // sbURLsMenu needs a database in the MiniBar only.
  EXPECT_EQ(designer.Buttons[2].NeedsDatabase, 0);
  EXPECT_EQ(miniBar.Buttons[2].NeedsDatabase, 1);
  EXPECT_EQ(designer.Buttons[3].Kind, 2);
  EXPECT_EQ(designer.Buttons[3].Enabled, 0);
  EXPECT_EQ(designer.Buttons[4].ImageHot, 3);
  EXPECT_EQ(designer.Buttons[4].ImageDown, 6);
  // Index counts from 0 in file order, so the fifth button has 4.
  EXPECT_EQ(designer.Buttons[4].Index, 4);
  // No width line at all.
  EXPECT_EQ(ParseMiniBarDefinition(QByteArray(), TNameTable::MiniBar).Bar.Width, 750);
}

// Equal bytes are possible only if the shipped files already have the writer's exact layout,
// blanks and line ends included. A hand edit that changes only spacing therefore fails here, as
// does adding or removing a button without changing the expected 23.
TEST(MiniBarDefinition, ShippedDefinitionRoundTripsToTheSameBytes) {
  for (const char* name : {"/shipped/System/MiniBar/default.mbd", "/shipped/System/defaults.mbd"}) {
    QFile file(QStringLiteral(ZT_SOURCE_DIR "/foundation/minibardef") + QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    const QByteArray bytes = file.readAll();
    const TMiniBarDefinition d = ParseMiniBarDefinition(bytes, TNameTable::MiniBar);
    EXPECT_EQ(d.Buttons.size(), 23u);
    EXPECT_EQ(WriteMiniBarDefinition(d), bytes) << name;
    for (const TvFormObj& b : d.Buttons) {
      EXPECT_NE(b.Name, QStringLiteral("sbHelp"));
      EXPECT_NE(b.Name, QStringLiteral("sbSettings"));
      EXPECT_GE(b.Left, 0);
      // Left + Width is the first column after the button, so a button may end exactly at the
      // bar's edge.
      EXPECT_LE(b.Left + b.Width, d.Bar.Width);
      EXPECT_LE(b.Top + b.Height, d.Bar.Height);
      for (const TvFormObj& o : d.Buttons) {
        // The address is compared rather than the value: a second button with equal fields would
        // still be tested, and would fail as an overlap.
        if (&o == &b) continue;
        // Two rectangles are apart when one ends at or before the start of the other in either
        // direction. Touching is allowed: a button at 4 with width 20 ends at 24, and the next may
        // start at 24.
        const bool apart = b.Left + b.Width <= o.Left || o.Left + o.Width <= b.Left || b.Top + b.Height <= o.Top ||
                           o.Top + o.Height <= b.Top;
        EXPECT_TRUE(apart) << b.Name.toStdString() << " " << o.Name.toStdString();
      }
    }
  }
  // Only the presence of the copies in the build folder is checked, not their content.
  EXPECT_TRUE(QFile::exists(QStringLiteral(ZT_BINARY_DIR "/bin/System/MiniBar/default.mbd")));
  EXPECT_TRUE(QFile::exists(QStringLiteral(ZT_BINARY_DIR "/bin/System/defaults.mbd")));
}

TEST(MiniBarDefinition, RandomDefinitionsRoundTrip) {
  // The fixed seed gives the same definitions on each run, so the round number printed with a
  // failure is enough to find the case again.
  std::mt19937 random(38);
  // None of the names is empty, since the reader drops such buttons and the count check below
  // would then fail.
  const std::vector<QString> names = {"sbClose", "sbHome", "sbFinance", "sbUnknown", "sbMove", "x y"};
  // The accented text can be written in Windows-1252, where it gives the byte E9 followed by a
  // blank. That is not valid UTF-8, so the reader falls back to Windows-1252 and gets the same
  // text. Characters outside that code page would not fit this test.
  const std::vector<QString> texts = {"", "plain", "it's", "''", "Left = top", "  end", "a'b'c", "Width = 3",
                                      "Caption = 'x'", "oButton", QString::fromUtf8("caf\u00e9 \u20ac")};
  const std::vector<TColor> colors = {kNoColor, 0x000080, 0xFF00000F, 0x00123456, 0x20000000, 0xFF000005};
  for (int round = 0; round < 200; ++round) {
    TMiniBarDefinition d;
    // The range is 8 to 2007, so the reader's minimum size never changes a value.
    d.Bar.Width = static_cast<int32_t>(random() % 2000) + 8;
    d.Bar.Height = static_cast<int32_t>(random() % 100) + 8;
    d.Bar.Color = colors[random() % colors.size()];
    const int count = static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) {
      TvFormObj b;
      b.Name = names[random() % names.size()];
      b.Caption = texts[random() % texts.size()];
      b.Hint = texts[random() % texts.size()];
      // Left runs from -100 to 899, so negative positions must survive as well.
      b.Left = static_cast<int32_t>(random() % 1000) - 100;
      b.Top = static_cast<int32_t>(random() % 50);
      b.Width = static_cast<int32_t>(random() % 100);
      b.Height = static_cast<int32_t>(random() % 100);
      b.Bordered = static_cast<int32_t>(random() % 2);
      b.Alignment = static_cast<int32_t>(random() % 2);
      // The range is -1 to 2, which covers all four display modes including None.
      b.DisplayMode = static_cast<int32_t>(random() % 4) - 1;
      b.ButtonColor = colors[random() % colors.size()];
      b.ButtonTextColor = colors[random() % colors.size()];
      b.Index = i;
      // Must come after Name is set, because the entry is looked up by it.
      ApplyNameTable(TNameTable::MiniBar, b);
      d.Buttons.push_back(b);
    }
    // Comparing the first and second readings shows that a definition is stable once it has been
    // written and read. The checks against d then show that the first pass did not already lose a
    // caption, hint, width or colour.
    const TMiniBarDefinition once = ParseMiniBarDefinition(WriteMiniBarDefinition(d), TNameTable::MiniBar);
    const TMiniBarDefinition twice = ParseMiniBarDefinition(WriteMiniBarDefinition(once), TNameTable::MiniBar);
    EXPECT_EQ(once, twice) << round;
    ASSERT_EQ(once.Buttons.size(), d.Buttons.size()) << round;
    for (size_t i = 0; i < d.Buttons.size(); ++i) {
      EXPECT_EQ(once.Buttons[i].Caption, d.Buttons[i].Caption) << round;
      EXPECT_EQ(once.Buttons[i].Hint, d.Buttons[i].Hint) << round;
      EXPECT_EQ(once.Buttons[i].Width, d.Buttons[i].Width) << round;
      EXPECT_EQ(once.Buttons[i].ButtonColor, d.Buttons[i].ButtonColor) << round;
    }
  }
}

TEST(MiniBarDefinition, RandomBytesNeverCrash) {
  std::mt19937 random(1);
  // Two pieces aim at special paths: the long width does not fit in 32 bits, and the bytes FF FE
  // are not valid UTF-8, so they force the Windows-1252 reading.
  const std::vector<QByteArray> pieces = {"MiniBarWidth =", "oButton", "  end", "Caption = '", "'", "=", "\r\n", "\n",
                                          "object ", ": oButton", "Width = 99999999999", "ButtonColor = $", "\xff\xfe", "\x00"};
  for (int round = 0; round < 500; ++round) {
    QByteArray bytes;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      // About half of the steps add a ready piece, because single random bytes would hardly ever
      // form a marker and the line handling would stay unused.
      if (random() % 2) {
        bytes += pieces[random() % pieces.size()];
      } else {
        bytes += static_cast<char>(random() % 256);
      }
    }
    const TMiniBarDefinition d = ParseMiniBarDefinition(bytes, TNameTable::MiniBar);
    EXPECT_GE(d.Bar.Width, 8);
    // A button needs at least a line that names it, so there can never be more buttons than bytes.
    EXPECT_LE(d.Buttons.size(), static_cast<size_t>(bytes.size()));
  }
}

TEST(MiniBarDefinition, FilesLoadAndSaveAtomically) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TMiniBarDefinition d;
  // The button is there so that the failed load has something to clear; with an empty list the
  // check below would prove nothing.
  d.Buttons.push_back(TvFormObj());
  d.Buttons[0].Name = QStringLiteral("sbHome");
  EXPECT_FALSE(LoadMiniBarDefinition(dir.filePath(QStringLiteral("missing.mbd")), TNameTable::Designer, d));
  EXPECT_TRUE(d.Buttons.empty());
  EXPECT_EQ(d.Bar, TMiniBarSettings());

  d.Buttons.push_back(TvFormObj());
  d.Buttons[0].Name = QStringLiteral("sbHome");
  d.Buttons[0].Caption = QString::fromUtf8("\u20ac 5");
  const QString path = dir.filePath(QStringLiteral("one.mbd"));
  SaveMiniBarDefinition(path, d);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The euro sign must be the single byte 80, not its three UTF-8 bytes. The blank after it also
  // ends the hex escape, which would otherwise take in the 5.
  EXPECT_TRUE(file.readAll().contains("Caption = '\x80 5'"));
  file.close();
  TMiniBarDefinition back;
  // A lone byte 80 is not valid UTF-8, so the load takes the Windows-1252 path and gives the euro
  // sign back.
  ASSERT_TRUE(LoadMiniBarDefinition(path, TNameTable::Designer, back));
  EXPECT_EQ(back.Buttons.at(0).Caption, d.Buttons[0].Caption);

  // A write into a folder that does not exist fails and raises.
  EXPECT_THROW(SaveMiniBarDefinition(dir.filePath(QStringLiteral("no/such/folder/x.mbd")), d), EFileStreamError);
}

// A write the disk cuts short (here a file size limit) raises; the old
// definition stays byte for byte and no temporary file is left.
TEST(MiniBarDefinition, ShortWriteKeepsTheOldFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("bar.mbd"));
  const QByteArray old = "object MiniBar\nend\n";
  {
    // The inner block closes the file, so the old bytes are on disk before the save begins.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
  }
  TMiniBarDefinition d;
  // The four buttons make the new file longer than the 100 bytes allowed below, while the old one
  // has only 19.
  for (int i = 0; i < 4; ++i) {
    d.Buttons.push_back(TvFormObj());
    d.Buttons.back().Name = QStringLiteral("sbButton%1").arg(i);
  }
  bool thrown = false;
  {
    // The limit lives only for this block, so it surrounds the save and nothing else.
    FileSizeLimit limit(100);
    try {
      SaveMiniBarDefinition(path, d);
    } catch (const EFileStreamError& e) {
      // The flag catches a save that returns normally, in which case the message check in the
      // handler would never run.
      thrown = true;
      EXPECT_NE(std::string(e.what()).find("bar.mbd"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(thrown);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), old);
  // Hidden files are listed too, so a leftover temporary file with a leading dot would also be
  // found.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bar.mbd")});
}

TEST(ColorTexts, RoundTripAndReadTheSystemReferenceForms) {
  for (uint32_t value : {0x000000u, 0x000080u, 0x008000u, 0x800000u, 0xC0DCC0u, 0xF0CAA6u, 0xF0FBFFu, 0xA4A0A0u,
                         0x1FFFFFFFu, 0x20000000u, 0x123456u, 0xFFFFFFu}) {
    // The start value is none of the tested colours, so a reader that returns true without storing
    // a result is noticed.
    uint32_t back = 0xDEAD;
    ASSERT_TRUE(StringToColor(ColorToString(value), back)) << value;
    EXPECT_EQ(back, value);
  }
  for (uint32_t index = 0; index <= 30; ++index) {
    if (index == 25) continue;
    // A system colour has FF in its top byte and the index at the bottom: index 5 gives FF000005,
    // which is clWindow.
    const uint32_t value = 0xFF000000u | index;
    const QString text = ColorToString(value);
    // A hex text would survive the round trip too, so the prefix is checked to make sure that a
    // name was written.
    EXPECT_TRUE(text.startsWith(u"cl")) << index;
    uint32_t back = 0;
    ASSERT_TRUE(StringToColor(text, back));
    EXPECT_EQ(back, value);
  }
  std::mt19937 random(5);
  for (int i = 0; i < 1000; ++i) {
    // The mask leaves the top byte 0, so these are plain RGB values and not system colours.
    const uint32_t value = random() & 0xFFFFFFu;
    uint32_t back = 0;
    ASSERT_TRUE(StringToColor(ColorToString(value), back));
    EXPECT_EQ(back, value);
  }
  // Red is the lowest byte, so navy, a half-strength blue, is 800000. Names match in any letter
  // case, plain digits are decimal and a dollar sign starts hex. The forms $80000005 and $FF000005
  // give the same stored value.
  const struct { const char* text; uint32_t value; } cases[] = {
      {"$80000005", 0xFF000005u}, {"$FF000005", 0xFF000005u}, {"clnavy", 0x800000u}, {"CLWINDOW", 0xFF000005u},
      {"255", 0xFFu}, {"$0000FF", 0xFFu}, {"clMoneyGreen", 0xC0DCC0u},
  };
  for (const auto& c : cases) {
    uint32_t back = 0;
    ASSERT_TRUE(StringToColor(QString::fromLatin1(c.text), back)) << c.text;
    EXPECT_EQ(back, c.value) << c.text;
  }
  EXPECT_EQ(ColorToString(0xFF000005u), QStringLiteral("clWindow"));
  // A colour without a name is written as a dollar sign and eight hex digits, leading zeros
  // included.
  EXPECT_EQ(ColorToString(0x00123456u), QStringLiteral("$00123456"));
  // A text that is no colour must leave the output as it was, so a caller can put its default
  // there before the call.
  uint32_t untouched = 7;
  EXPECT_FALSE(StringToColor(QStringLiteral("purple"), untouched));
  EXPECT_EQ(untouched, 7u);
}

}  // namespace
}  // namespace minibar
