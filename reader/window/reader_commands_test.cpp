// Tests of the reader program's rules: the splash rule, the one parser of
// parameters, LastParams, word counting, the theme palette, the navigator's
// width rule, zoom steps and the window settings file (read back by Python's
// configparser).
#include "reader/window/reader_commands.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "reader/window/reader_test_support.h"

namespace {

// Checks the reader's rules, mostly with tables of inputs and expected results. Each table's rows
// run through the function under test in a loop, and a failure prints the row's input so that the
// row can be found. The parser test makes a real file, since only an existing path counts as a
// book. The settings test writes ini files under a temporary home and reads them back both with
// the program's own code and with Python.
TEST(ReaderProgram, SplashShowsOnlyForLectoriaWithoutExactNoSplash) {
  struct Case {
    const char* program;
    QStringList parameters;
    bool shown;
  };
  // The last row has the right base name but an extension, and that alone turns the splash off.
  const Case cases[] = {
      {"/opt/z/lectoria", {}, true},
      {"/opt/z/Lectoria", {"book.plp"}, true},  // lower-cased before the test
      {"/opt/z/lectoria", {"-NoSplash"}, true},  // another case does not count
      {"/opt/z/lectoria", {"book.plp", "-nosplash"}, false},
      {"/opt/z/Help/zthelp", {}, false},
      {"/opt/z/Help/zthelp", {"-goto", "x"}, false},
      {"/opt/z/lectoria.bin", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ShouldShowSplash(c.program, c.parameters), c.shown) << c.program;
  EXPECT_EQ(ReaderInstanceName("/opt/z/Help/ztHelp"), "zthelp");
  EXPECT_EQ(GetProgramBaseName("/opt/z/Help/ztHelp"), "ztHelp");
  // The line ends in a blank because one follows the last parameter too.
  EXPECT_EQ(LastParamsLine({"-goto", "Two words"}), "-goto Two words ");
  EXPECT_EQ(LastParamsLine({}), "");
}

TEST(ReaderProgram, OneParserForEveryPathAsATable) {
  TestTempDir dir;
  const QString book = QString::fromStdString(dir.path()) + "/book.plp";
  QFile file(book);
  // Opening for writing creates the file. It can stay empty, because the parser asks only whether
  // the path is a file.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  struct Case {
    QStringList parameters;
    TReaderRequest::Kind what;
    QString operand;
  };
  // The second and third rows differ in whether the path exists: an existing book wins over
  // "-goto", while a missing one is passed over and "-goto" acts. Where two switches have
  // operands, the earlier one wins.
  const Case cases[] = {
      {{book}, TReaderRequest::OpenBook, book},
      {{book, "-goto", "Intro"}, TReaderRequest::OpenBook, book},
      {{"/no/such/book.plp", "-goto", "Intro"}, TReaderRequest::GoToTitle, "Intro"},
      {{"-goto"}, TReaderRequest::None, ""},
      {{"-nosplash", "-goto"}, TReaderRequest::None, ""},
      {{"-nosplash", "-goto", "Intro", "-search", "x"}, TReaderRequest::GoToTitle, "Intro"},
      {{"-goto", "", "-id", "12"}, TReaderRequest::GoToId, "12"},
      {{"-id", "12"}, TReaderRequest::GoToId, "12"},
      {{"-search", "two words"}, TReaderRequest::Search, "two words"},
      {{"-Goto", "Intro"}, TReaderRequest::None, ""},
      {{"-build_lexicon"}, TReaderRequest::None, ""},
      {{}, TReaderRequest::None, ""},
  };
  // At start the book was opened at creation: only the switches count.
  EXPECT_EQ(ParseReaderParameters({book, "-goto", "Intro"}, false).What, TReaderRequest::GoToTitle);
  // Without a switch the path alone asks for nothing, since the book check is skipped.
  EXPECT_EQ(ParseReaderParameters({book}, false).What, TReaderRequest::None);
  for (const Case& c : cases) {
    const TReaderRequest request = ParseReaderParameters(c.parameters);
    EXPECT_EQ(request.What, c.what) << c.parameters.join(' ').toStdString();
    EXPECT_EQ(request.Operand, c.operand) << c.parameters.join(' ').toStdString();
  }
}

TEST(ReaderProgram, LastParamsLinesSplitIntoTheWordsAHandOverActsOn) {
  struct Case {
    QString line;
    QStringList words;
  };
  // The row with a tab, a carriage return and a line feed shows that control characters separate
  // words as blanks do, and that its empty quotes leave no word behind.
  const Case cases[] = {
      {"-goto \"Introduction to Contacts\"", {"-goto", "Introduction to Contacts"}},
      {"-nosplash -search \"two words\" ", {"-nosplash", "-search", "two words"}},
      {"-goto Intro ", {"-goto", "Intro"}},
      {"\"\" -id\t12\r\n", {"-id", "12"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(LastParamsWords(c.line), c.words) << c.line.toStdString();
  // What the help launcher leaves is what the reader acts on.
  const TReaderRequest request = ParseReaderParameters(LastParamsWords("-goto \"Flag Markers\""));
  // The quotes keep both words in one operand; without them the operand would be "Flag" alone.
  EXPECT_EQ(request.What, TReaderRequest::GoToTitle);
  EXPECT_EQ(request.Operand, "Flag Markers");
}

TEST(ReaderCommands, CountWordsAsATable) {
  struct Case {
    const char* text;
    int words;
  };
  // In "x1y" the digit ends the first word, so there are 2. The accented letter likewise ends
  // "caf", and "au" is the second word. "--" counts as 1 because a hyphen is a word character.
  const Case cases[] = {{"", 0},        {"one", 1},           {"one two  three", 3}, {"don't stop", 2},
                        {"re-read", 1}, {"a\\b", 1},          {"\\a", 1},            {"x1y", 2},
                        {"--", 1},      {"caf\xc3\xa9 au", 2}, {"  ,;  ", 0}};
  for (const Case& c : cases) EXPECT_EQ(CountWords(QString::fromUtf8(c.text)), c.words) << c.text;
}

TEST(ReaderCommands, ThemePaletteNavigatorWidthAndZoomSteps) {
  EXPECT_EQ(ThemePaletteColor(0), kDefaultThemeColor);
  // 35 is the last index of the 36 colours.
  EXPECT_EQ(ThemePaletteColor(35), 0xCEFFEEu);
  // Column 1 of row 1, both counted from 0: 1 + 6 x 1 = 7.
  EXPECT_EQ(ThemePaletteColor(7), 0xFFC1FFu);
  // The first index past the table; -1 below is the nearest one before it.
  EXPECT_EQ(ThemePaletteColor(36), clBtnFace);
  EXPECT_EQ(ThemePaletteColor(-1), clBtnFace);
  EXPECT_EQ(NavigatorRestoreWidth(800), 200);
  EXPECT_EQ(NavigatorRestoreWidth(19), 9);  // a quarter below 5: half
  EXPECT_EQ(NavigatorRestoreWidth(20), 5);
  EXPECT_EQ(ZoomIn(990), 1000);
  // At either limit a further step changes nothing.
  EXPECT_EQ(ZoomIn(1000), 1000);
  EXPECT_EQ(ZoomOut(30), 20);
  EXPECT_EQ(ZoomOut(20), 20);
}

TEST(ReaderSettings, WrittenSettingsAreReadBackAndByConfigparser) {
  TestTempDir home;
  ScopedEnvironment environment;
  environment.Set("ZENTAVO_HOME", home.path());
  // Has to come before the call that makes the folder, or the name would no longer be empty.
  EXPECT_EQ(ReaderSettingsFileName("lectoria", false), "");
  const QString file = ReaderSettingsFileName("lectoria", true);
  ASSERT_EQ(file, QString::fromStdString(home.path()) + "/Velm eBooks/lectoria.ini");
  TReaderWindowSettings written;
  // QRect takes left, top, width and height in this order, so the file must show Left=12 and
  // Top=34.
  written.Bounds = QRect(12, 34, 640, 480);
  written.NavigatorShrunken = true;
  written.NavigatorWidth = 222;
  written.FilterIndex = 2;
  // Many ini readers take a semicolon as the start of a comment, so this name tests that the text
  // after it survives, along with a letter outside ASCII.
  written.OpenFilename = QString::fromUtf8("/books/Kn\u00efga;1.plp");
  written.ThemeColor = 0xFFC1FF;
  ASSERT_TRUE(SaveReaderSettings(file, written));
  // Its defaults differ from most of what was written, such as a navigator width of 260 against
  // 222, so a match shows that the value came from the file.
  TReaderWindowSettings read;
  ASSERT_TRUE(LoadReaderSettings(file, read));
  EXPECT_FALSE(read.Maximized);
  EXPECT_TRUE(read.HasBounds);
  EXPECT_EQ(read.Bounds, written.Bounds);
  EXPECT_TRUE(read.NavigatorShrunken);
  EXPECT_EQ(read.NavigatorWidth, 222);
  EXPECT_EQ(read.FilterIndex, 2);
  EXPECT_EQ(read.OpenFilename, written.OpenFilename);
  EXPECT_EQ(read.ThemeColor, 0xFFC1FFu);

  const QStringList main = IniSectionByPython(file, "Main");
  for (const char* line : {"Left=12", "Top=34", "Width=640", "Height=480", "LastVstPositionW2=222",
                           "OpenDialog.FilterIndex=2"})
    EXPECT_TRUE(main.contains(line)) << line;
  // The argument is an integer, so the expected line is "ThemeColor=16761343".
  EXPECT_TRUE(main.contains(QString("ThemeColor=%1").arg(0xFFC1FF)));
  // The name may stand in the file bare or in double quotes; both forms pass.
  EXPECT_TRUE(main.contains(QString::fromUtf8("OpenFilename=/books/Kn\u00efga;1.plp")) ||
              main.contains(QString::fromUtf8("OpenFilename=\"/books/Kn\u00efga;1.plp\"")));

  // Maximized: the bounds are neither written nor read.
  TReaderWindowSettings maximized;
  maximized.Maximized = true;
  // Another program name means another file, so the bounds saved above cannot reach this check.
  const QString other = ReaderSettingsFileName("zthelp", true);
  ASSERT_TRUE(SaveReaderSettings(other, maximized));
  TReaderWindowSettings again;
  ASSERT_TRUE(LoadReaderSettings(other, again));
  EXPECT_TRUE(again.Maximized);
  // The file holds no "Width", and a maximized window would not read it anyway.
  EXPECT_FALSE(again.HasBounds);
  // The folder exists by now, so the name is not empty; loading fails because there is no such
  // file.
  EXPECT_FALSE(LoadReaderSettings(ReaderSettingsFileName("missing", false), again));
}

}  // namespace
