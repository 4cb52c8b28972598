// TFastIniFile: golden files, the line, comment and quote rules, duplicate
// keys on both sides of the key-index threshold, typed values, text decoding
// and atomic saving.

#include "foundation/settings/fast_ini_file.h"

#include "foundation/settings/settings_test_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using settings_test::FileSizeLimit;
using settings_test::FixtureBytes;
using settings_test::ReadFileBytes;
using settings_test::WriteFileBytes;

// Runs the settings store against real files in a temporary folder and compares what it reads, and
// the bytes it leaves on disk, with fixed expectations. A test usually writes a file with
// MakeFile, opens a store on it, changes it and reads the file back after a save. Many stores live
// in an inner block, because the closing brace runs the destructor, which saves. Each test has its
// own fixture object and so its own folder. Later tests make saves fail on purpose and compare
// random changes in memory with a fresh load.
class FastIniFileTest : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return dir_.filePath(name); }
  // A file holding bytes, for one test.
  QString MakeFile(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) {
    // Replaces a file of the same name, so tests that loop over cases can use test.ini again each
    // time.
    WriteFileBytes(PathOf(name), bytes);
    return PathOf(name);
  }
  QStringList FolderEntries() const {
    // Hidden files are listed too, so a temporary file with a leading dot would not go unnoticed.
    return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir_;
};

TEST_F(FastIniFileTest, RewritingAHandEditedFileKeepsCommentsColumnsAndOrder) {
  const QString path = MakeFile(FixtureBytes("hand_edited.ini"));
  {
    TFastIniFile ini(path);
    EXPECT_EQ(ini.ReadString("App", "BiDiMode", "x"), "7");
    EXPECT_EQ(ini.ReadString("App", "Title", "x"), "Zentavo; personal");
    // Section and key are both spelled in another case than in the other calls, to show that
    // lookups ignore it.
    EXPECT_EQ(ini.ReadString("app", "PLAIN", "x"), "no comment here");
    EXPECT_EQ(ini.ReadString("Main\\ToolbarOptions", "Visible", "x"), "1");
    ini.WriteString("App", "BiDiMode", "1");
    ini.WriteInteger("App", "NewKey", 42);
    ini.WriteString("Main\\ToolbarOptions", "Visible", "a much longer value");
    ini.WriteInteger("Main\\ToolbarOptions", "Width", 640);
    ini.WriteString("New", "Created", "yes");
    // Saved explicitly so that an error fails the test; in the destructor it would only become a
    // warning.
    ini.UpdateFile();
  }
  // Comparing all bytes also covers line ends, blank lines and the order of keys.
  EXPECT_EQ(ReadFileBytes(path), FixtureBytes("hand_edited_rewritten.ini"));
}

TEST_F(FastIniFileTest, ReadingAndRewritingSameValuesLeavesFileUntouched) {
  const QByteArray original = FixtureBytes("hand_edited.ini");
  const QString path = MakeFile(original);
  {
    TFastIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"App", "Main\\ToolbarOptions", "Untouched"}));
    for (const QString& section : sections) {
      QStringList values;
      ini.ReadSectionValues(section, values);
      EXPECT_FALSE(values.isEmpty());
    }
    // The value a key already has, comment or not, changes nothing.
    ini.WriteString("App", "BiDiMode", "7");
    ini.WriteString("Main\\ToolbarOptions", "Visible", "1");
    // The quotes are part of the text passed in, because WriteString compares with the stored text
    // before unquoting. Without them this would be a change.
    ini.WriteString("App", "Title", "\"Zentavo; personal\"");
    EXPECT_FALSE(ini.Modified());
  }
  // The store is gone by now, so this also shows that its destructor wrote nothing different.
  EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(FastIniFileTest, ListsSectionsKeysAndValuesInFileOrder) {
  const QString path = MakeFile(
      "[B]\r\nz=1\r\nodd line\r\na = \"two\" ; c\r\n[A]\r\nk=v\r\n[b]\r\nlast=1\r\n");
  TFastIniFile ini(path);
  QStringList list;
  ini.ReadSections(list);
  // Headers are listed as they stand, so a section that occurs twice under different case appears
  // twice.
  EXPECT_EQ(list, QStringList({"B", "A", "b"}));
  // "[b]" is the later header of the same section and wins lookups.
  ini.ReadSection("B", list);
  EXPECT_EQ(list, QStringList({"last"}));
  ini.ReadSection("A", list);
  EXPECT_EQ(list, QStringList({"k"}));
  ini.ReadSectionValues("A", list);
  EXPECT_EQ(list, QStringList({"k=v"}));
  ini.ReadSection("Missing", list);
  EXPECT_TRUE(list.isEmpty());
  // The key z stands under the first [B] header, which lookups by name do not reach.
  EXPECT_EQ(ini.ReadString("B", "z", "default"), "default");
}

TEST_F(FastIniFileTest, ValueTextRules) {
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"k=plain", "plain"},
      {"  k  =  spaced  ", "spaced"},
      {"k=value ; comment", "value"},
      {"k=\"a;b\"", "a;b"},
      {"k=\"a;b\" ; comment", "a;b"},
      {"k='a;b'", "'a"},  // single quotes give no protection
      {"k=\"quoted\"", "quoted"},
      {"k='single'", "single"},
      {"k=\"mismatched'", "\"mismatched'"},
      {"k=\"\"", ""},
      {"k=\"", "\""},
      {"k=a=b", "a=b"},
      {"k=;only a comment", ""},
      {"k=", ""},
      {"k=\t tab \t", "tab"},
  };
  for (const Case& c : cases) {
    const QString path = MakeFile(QByteArray("[S]\r\n") + c.line + "\r\n");
    TFastIniFile ini(path);
    // Checked separately because some cases expect an empty text, and presence is a different
    // matter from the value.
    EXPECT_TRUE(ini.ValueExists("S", "k")) << c.line;
    // Asks for K while the file has k, so each case also covers key names in another case.
    EXPECT_EQ(ini.ReadString("S", "K", "default"), QString::fromLatin1(c.expected)) << c.line;
  }
  // Without comment stripping the stored text comes back, less its quotes.
  const QString path = MakeFile("[S]\r\nk=value ; comment\r\n");
  TFastIniFile ini(path);
  ini.SetStripComments(false);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "value ; comment");
}

TEST_F(FastIniFileTest, EmptyValueIsPresentButTypedReadsGiveDefaults) {
  const QString path = MakeFile("[S]\r\nk=\r\n");
  TFastIniFile ini(path);
  // The key is there, so its empty text is returned and not the default.
  EXPECT_EQ(ini.ReadString("S", "k", "default"), "");
  EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
  // Tried with both defaults, so that a fixed answer could not pass.
  EXPECT_TRUE(ini.ReadBool("S", "k", true));
  EXPECT_FALSE(ini.ReadBool("S", "k", false));
  EXPECT_EQ(ini.ReadFloat("S", "k", 2.5), 2.5);
  EXPECT_EQ(ini.ReadFixedDateTime("S", "k", 3.0), 3.0);
}

TEST_F(FastIniFileTest, CommentColumnIsKeptWhenValuesChange) {
  const QString path = MakeFile("[S]\r\nk=abcdef    ; note\r\n");
  TFastIniFile ini(path);
  // The semicolon stands at index 10 of the value; "xy" is filled up with eight blanks to keep it
  // there.
  ini.WriteString("S", "k", "xy");
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=xy        ; note\r\n");
  // These 30 characters run past column 10, so one blank follows and the semicolon moves to index
  // 31.
  ini.WriteString("S", "k", "a value longer than the column");
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=a value longer than the column ; note\r\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "a value longer than the column");
}

TEST_F(FastIniFileTest, NewFileGetsHeadersKeysAndBlankLinesBetweenSections) {
  const QString path = PathOf("new.ini");
  {
    TFastIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");
  }
  // A read that finds nothing leaves the store unmodified, so the destructor creates no file.
  EXPECT_FALSE(QFileInfo::exists(path));
  {
    TFastIniFile ini(path);
    ini.WriteString("S", "k", "v");
  }
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=v\r\n");
  {
    TFastIniFile ini(path);
    ini.WriteString("T", "x", "1");
    // Written after section T was added, yet the key must land in S, directly below its last key
    // and above the blank line.
    ini.WriteString("S", "second", "2");
  }
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=v\r\nsecond=2\r\n\r\n[T]\r\nx=1\r\n");
  // A file already ending in a blank line gets no second one.
  WriteFileBytes(path, "[S]\r\nk=v\r\n\r\n");
  {
    TFastIniFile ini(path);
    ini.WriteString("T", "x", "1");
  }
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=v\r\n\r\n[T]\r\nx=1\r\n");
}

TEST_F(FastIniFileTest, WritingAnEmptyValueToANewKeyIsSaved) {
  const QString path = PathOf("empty.ini");
  {
    TFastIniFile ini(path);
    // The empty text equals the value of the key just added, so WriteString returns early; the
    // file is saved only because adding the key had already set the flag.
    ini.WriteString("S", "k", "");
  }
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=\r\n");
}

TEST_F(FastIniFileTest, LineBreaksSplitAndNulEndsTheText) {
  static constexpr char kText[] = "[S]\ra=1\nb=2\r\n\r\nc=3\0d=4\r\n";
  // The length is passed so that the NUL inside the text is kept; a plain C string would stop
  // after c=3. The 1 taken off is the terminator of the literal.
  const QString path = MakeFile(QByteArray(kText, sizeof kText - 1));
  TFastIniFile ini(path);
  EXPECT_EQ(ini.ReadString("S", "a", ""), "1");
  EXPECT_EQ(ini.ReadString("S", "b", ""), "2");
  EXPECT_EQ(ini.ReadString("S", "c", ""), "3");
  EXPECT_FALSE(ini.ValueExists("S", "d"));
  ini.WriteString("S", "a", "9");
  ini.UpdateFile();
  // One changed value rewrites the whole file: CR and LF alone become CR LF, and what followed the
  // NUL is gone.
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\na=9\r\nb=2\r\n\r\nc=3\r\n");
}

TEST_F(FastIniFileTest, HeaderAndCommentNeedTheirCharactersFirstAndLast) {
  const QString path = MakeFile(" [Indented]\r\n[Trailing] \r\n[Real]\r\n  ;indented=comment\r\nk=1\r\n");
  TFastIniFile ini(path);
  QStringList sections;
  ini.ReadSections(sections);
  // A blank before the bracket or after it turns a header into an ordinary line, so the first two
  // start no section.
  EXPECT_EQ(sections, QStringList({"Real"}));
  // An indented ";" line is an ordinary line; with "=" in it, it is a key.
  EXPECT_TRUE(ini.ValueExists("Real", ";indented"));
}

TEST_F(FastIniFileTest, ValuesCannotAddLinesOfTheirOwn) {
  const QString path = PathOf("inject.ini");
  {
    TFastIniFile ini(path);
    // The CR LF turns into two blanks and the single LF into one, which is why the expected line
    // has gaps of different width.
    ini.WriteString("App", "LastParams", "mailto:x\r\n[App]\nWantGecko=1");
  }
  EXPECT_EQ(ReadFileBytes(path), "[App]\r\nLastParams=mailto:x  [App] WantGecko=1\r\n");
}

TEST_F(FastIniFileTest, EraseSectionKeepsTheNextSectionsLeadingComment) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      // A comment and one blank line before the next header stay.
      {"[A]\r\nk=1\r\n\r\n; about B\r\n\r\n[B]\r\nx=1\r\n", "; about B\r\n\r\n[B]\r\nx=1\r\n"},
      // With two blank lines they go with the section.
      {"[A]\r\nk=1\r\n; about B\r\n\r\n\r\n[B]\r\nx=1\r\n", "[B]\r\nx=1\r\n"},
      // A comment inside the body goes; one directly above the header stays.
      {"; about A\r\n[A]\r\n; inside\r\nk=1\r\n\r\n[B]\r\nx=1\r\n", "; about A\r\n[B]\r\nx=1\r\n"},
      {"[Z]\r\nz=1\r\n\r\n[A]\r\nk=1\r\n", "[Z]\r\nz=1\r\n\r\n"},
  };
  for (const Case& c : cases) {
    const QString path = MakeFile(c.before);
    {
      TFastIniFile ini(path);
      // The name is given in lower case while the file has [A], so erasing ignores case too.
      ini.EraseSection("a");
      // Asked before the save, so the key must already be gone from memory.
      EXPECT_FALSE(ini.ValueExists("A", "k"));
      // Sections after the erased one still find their keys.
      if (QByteArray(c.after).contains("[B]")) {
        EXPECT_EQ(ini.ReadString("B", "x", ""), "1");
      }
    }
    // In the last case the blank line above the erased header belongs to [Z] and stays at the end
    // of the file.
    EXPECT_EQ(ReadFileBytes(path), QByteArray(c.after)) << c.before;
  }
}

TEST_F(FastIniFileTest, EmptyIdentEitherErasesOrSaves) {
  const QString path = MakeFile("[A]\r\nk=1\r\n[B]\r\nx=1\r\n");
  TFastIniFile ini(path);
  ini.WriteString("A", "", "not empty");  // does nothing
  EXPECT_FALSE(ini.Modified());
  // Erases the section in memory only; the file still has it until the save below.
  ini.WriteString("A", "", "");
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(ReadFileBytes(path), "[A]\r\nk=1\r\n[B]\r\nx=1\r\n");
  // With section, ident and value all empty the call saves, which clears the modified flag.
  ini.WriteString("", "", "");
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ReadFileBytes(path), "[B]\r\nx=1\r\n");
}

TEST_F(FastIniFileTest, DeleteKeyRemovesItsLineAndLaterSectionsStillWork) {
  const QString path = MakeFile("[A]\r\nk=1\r\nm=2\r\n[B]\r\nx=1\r\n");
  {
    TFastIniFile ini(path);
    ini.DeleteKey("A", "K");
    ini.DeleteKey("A", "missing");
    // The deleted line moved [B] up by one, so this read shows that the section's place was
    // adjusted.
    EXPECT_EQ(ini.ReadString("B", "x", ""), "1");
    ini.WriteString("B", "y", "2");
  }
  EXPECT_EQ(ReadFileBytes(path), "[A]\r\nm=2\r\n[B]\r\nx=1\r\ny=2\r\n");
}

// A file of one section holding the key "dup" twice and filler keys, with
// `others` key lines in all.
QByteArray DuplicateKeyFile(int others) {
  QByteArray text = "[S]\r\ndup=first\r\n";
  // Two lines are the duplicates themselves, so others - 2 fillers bring the count to others; the
  // header is not counted. For 3 there is one filler.
  for (int i = 0; i < others - 2; ++i) text += "filler" + QByteArray::number(i) + "=x\r\n";
  text += "DUP=last\r\n";
  return text;
}

TEST_F(FastIniFileTest, DuplicateKeysOnBothSidesOfTheIndexThreshold) {
  // Below 250 other lines per section keys are found by a scan: the first
  // duplicate counts. From 250 on, through the key index: the last one.
  struct Case {
    int others;
    bool indexed;
    const char* found;
  };
  // 249 and 250 sit directly on either side of the threshold; 3 and 600 lie well away from it.
  const Case cases[] = {{3, false, "first"}, {249, false, "first"}, {250, true, "last"}, {600, true, "last"}};
  for (const Case& c : cases) {
    const QString path = MakeFile(DuplicateKeyFile(c.others));
    TFastIniFile ini(path);
    // This first read loads the file, and only then does KeyIndexing below tell anything about it.
    EXPECT_EQ(ini.ReadString("S", "dup", ""), QString::fromLatin1(c.found)) << c.others;
    EXPECT_EQ(ini.KeyIndexing(), c.indexed) << c.others;
    // Writing changes the duplicate that reading finds.
    ini.WriteString("S", "dup", "changed");
    EXPECT_EQ(ini.ReadString("S", "dup", ""), "changed") << c.others;
    // Deleting always scans, so it removes the first duplicate.
    ini.DeleteKey("S", "dup");
    // With the index, the write changed the last duplicate and the deletion took the first, so
    // "changed" is left. Without it, both hit the first, and "last" comes into view.
    EXPECT_EQ(ini.ReadString("S", "dup", ""), c.indexed ? "changed" : "last") << c.others;
  }
}

TEST_F(FastIniFileTest, KeyIndexesFollowInsertionsAndDeletions) {
  // Two sections of 300 keys each: indexed. Changes in the first section move
  // the second; its index must still find the right lines.
  QByteArray text;
  for (const char* section : {"A", "B"}) {
    text += QByteArray("[") + section + "]\r\n";
    // The keys carry their section's letter and their number as value, so a lookup that lands on a
    // wrong line shows in the result.
    for (int i = 0; i < 300; ++i) text += section + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
  }
  const QString path = MakeFile(text);
  TFastIniFile ini(path);
  EXPECT_EQ(ini.ReadString("B", "B150", ""), "150");
  EXPECT_TRUE(ini.KeyIndexing());
  // Twenty new lines in A push all of B down by twenty.
  for (int i = 0; i < 20; ++i) ini.WriteInteger("A", "extra" + QString::number(i), i);
  EXPECT_EQ(ini.ReadString("B", "B150", ""), "150");
  // Thirty deletions pull B up again, ten lines above where it began, so the two shifts do not
  // cancel out.
  for (int i = 0; i < 30; ++i) ini.DeleteKey("A", "A" + QString::number(i));
  EXPECT_EQ(ini.ReadString("B", "B150", ""), "150");
  EXPECT_EQ(ini.ReadString("A", "extra7", ""), "7");
  EXPECT_FALSE(ini.ValueExists("A", "A5"));
  ini.EraseSection("A");
  // With A gone, B starts at the top of the file; its last key must still be found there.
  EXPECT_EQ(ini.ReadString("B", "B299", ""), "299");
  ini.UpdateFile();
  // The first store has just been saved and is not changed again, so its destructor will not write
  // over the file.
  TFastIniFile reread(path);
  QStringList keys;
  reread.ReadSection("B", keys);
  EXPECT_EQ(keys.size(), 300);
}

TEST_F(FastIniFileTest, TypedValuesRoundTripThroughTheFile) {
  const QString path = PathOf("typed.ini");
  // The length is given because the data begins with a NUL byte: three escaped bytes, a blank and
  // six letters make 10.
  const QByteArray binary("\x00\xFF\x10 binary", 10);
  // A day count with the time as a fraction: 13:05:07 is 47107 of the 86400 seconds in a day.
  const TDateTime when = 45000.0 + (13 * 3600 + 5 * 60 + 7) / 86400.0;
  {
    TFastIniFile ini(path);
    ini.WriteBool("T", "yes", true);
    ini.WriteBool("T", "no", false);
    ini.WriteInteger("T", "int", -123456);
    // Negative numbers are written as their 32-bit pattern, so -2 becomes $FFFFFFFE and must read
    // back as -2.
    ini.WriteHexInteger("T", "hex", -2);
    ini.WriteFloat("T", "float", -1234.0625);
    ini.WriteFloat("T", "tiny", 1.5e-7);
    ini.WriteFixedDateTime("T", "when", when);
    ini.WriteBinaryStream("T", "bytes", binary);
    ini.WriteString("T", "text", "Grüße, 日本");
  }
  EXPECT_EQ(ReadFileBytes(path),
            "[T]\r\nyes=1\r\nno=0\r\nint=-123456\r\nhex=$FFFFFFFE\r\nfloat=-1234.0625\r\n"
            "tiny=1.5E-7\r\nwhen=15-03-2023 13:05:07\r\nbytes=00FF102062696E617279\r\n" +
                QString("text=Grüße, 日本\r\n").toUtf8());
  TFastIniFile ini(path);
  EXPECT_TRUE(ini.ReadBool("T", "yes", false));
  EXPECT_FALSE(ini.ReadBool("T", "no", true));
  EXPECT_EQ(ini.ReadInteger("T", "int", 0), -123456);
  EXPECT_EQ(ini.ReadInteger("T", "hex", 0), -2);
  EXPECT_EQ(ini.ReadFloat("T", "float", 0), -1234.0625);
  EXPECT_EQ(ini.ReadFloat("T", "tiny", 0), 1.5e-7);
  // The text holds whole seconds, and a second is about 1.2e-5 of a day, so this tolerance allows
  // only for floating-point rounding.
  EXPECT_NEAR(ini.ReadFixedDateTime("T", "when", 0), when, 1e-9);
  EXPECT_EQ(ini.ReadBinaryStream("T", "bytes"), binary);
  EXPECT_EQ(ini.ReadString("T", "text", ""), "Grüße, 日本");
  // The text is not hexadecimal, and malformed data must read as an empty array.
  EXPECT_TRUE(ini.ReadBinaryStream("T", "text").isEmpty());
  EXPECT_TRUE(ini.ReadBool("T", "int", false));  // any non-zero value
}

TEST_F(FastIniFileTest, ValuesWrittenUnderOtherLocalesStillRead) {
  // Covers a decimal comma, dots between the parts of the time, and a 0x prefix where this class
  // itself writes a dollar sign.
  const QString path = MakeFile("[T]\r\nfloat=2,75\r\nwhen=15-03-2023 13.05.07\r\nhex=0x10\r\n");
  TFastIniFile ini(path);
  EXPECT_EQ(ini.ReadFloat("T", "float", 0), 2.75);
  EXPECT_NEAR(ini.ReadFixedDateTime("T", "when", 0), 45000.0 + (13 * 3600 + 5 * 60 + 7) / 86400.0, 1e-9);
  EXPECT_EQ(ini.ReadInteger("T", "hex", 0), 16);
}

TEST_F(FastIniFileTest, ReadsUtf8AndFallsBackToWindows1252) {
  // Both files must give the same names and values although their bytes differ, so one set of
  // expectations serves both.
  for (const char* fixture : {"utf8.ini", "windows1252.ini"}) {
    const QString path = MakeFile(FixtureBytes(fixture));
    {
      TFastIniFile ini(path);
      QStringList sections;
      ini.ReadSections(sections);
      EXPECT_EQ(sections, QStringList({"Café"})) << fixture;
      // The accented letter is in the other case as well, so ignoring case must reach beyond
      // ASCII.
      EXPECT_EQ(ini.ReadString("CAFÉ", "Name", ""), "José € œ") << fixture;
      ini.WriteString("Café", "Added", "ü");
    }
    // What this program writes is UTF-8.
    EXPECT_EQ(ReadFileBytes(path), QString("[Café]\r\nName=José € œ\r\nAdded=ü\r\n").toUtf8()) << fixture;
  }
}

TEST_F(FastIniFileTest, CompareStringsOrdersByCountThenFirstDifference) {
  // The file need not exist: comparing lists does not load it, and an unmodified store does not
  // write it.
  TFastIniFile ini(PathOf("unused.ini"));
  EXPECT_EQ(ini.CompareStrings({"a", "b"}, {"a"}), 1);
  EXPECT_EQ(ini.CompareStrings({"a"}, {"a", "b"}), -1);
  EXPECT_EQ(ini.CompareStrings({"a", "b"}, {"a", "c"}), -1);
  EXPECT_EQ(ini.CompareStrings({"a", "c"}, {"a", "b"}), 1);
  EXPECT_EQ(ini.CompareStrings({"a", "b"}, {"a", "b"}), 0);
}

TEST_F(FastIniFileTest, FailedSaveLeavesTheOldFileIntact) {
  const QByteArray original = "[S]\r\nk=old\r\n";
  const QString path = MakeFile(original);
  TFastIniFile ini(path);
  // Far longer than the 64 bytes allowed below, so the save is sure to break off.
  ini.WriteString("S", "k", QString(4096, u'n'));
  {
    const FileSizeLimit limit(64);  // the disk fills up half-way
    EXPECT_THROW(ini.UpdateFile(), EFileStreamError);
  }
  // The change is still held in memory, so the second UpdateFile, made after the limit has ended
  // with its block, can succeed.
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(ReadFileBytes(path), original);
  EXPECT_EQ(FolderEntries(), QStringList({"test.ini"}));  // no temporary file left
  ini.UpdateFile();
  EXPECT_EQ(TFastIniFile(path).ReadString("S", "k", "").size(), 4096);
}

TEST_F(FastIniFileTest, FailedSaveInAnUnwritableFolder) {
  if (geteuid() == 0) {
    // Permissions do not stop root; a folder that is really a file does.
    const QString blocker = MakeFile("not a folder", "blocker");
    // The path leads through a regular file, so the store finds nothing to load and starts empty;
    // only the save fails.
    TFastIniFile ini(blocker + "/settings.ini");
    ini.WriteString("S", "k", "v");
    EXPECT_THROW(ini.UpdateFile(), EFileStreamError);
    EXPECT_EQ(ReadFileBytes(blocker), "not a folder");
    return;
  }
  const QByteArray original = "[S]\r\nk=old\r\n";
  const QString path = MakeFile(original);
  // Takes away the right to create files in the folder. The settings file itself stays readable,
  // so loading works and only the temporary file for the save cannot be made.
  chmod(QFile::encodeName(dir_.path()).constData(), 0555);
  {
    TFastIniFile ini(path);
    ini.WriteString("S", "k", "new");
    EXPECT_THROW(ini.UpdateFile(), EFileStreamError);
  }  // the destructor's own attempt fails quietly
  // Given back only after the block, so that the destructor's attempt fails too, and early enough
  // for the temporary folder to be removed.
  chmod(QFile::encodeName(dir_.path()).constData(), 0700);
  EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(FastIniFileTest, DestructorSavesAndSurvivesAFailedSave) {
  const QByteArray original = "[S]\r\nk=old\r\n";
  const QString path = MakeFile(original);
  {
    // Declared before the store and so destroyed after it; the limit is still in force when the
    // store's destructor tries to save.
    const FileSizeLimit limit(8);
    TFastIniFile ini(path);
    ini.WriteString("S", "k", "a longer new value");
  }
  EXPECT_EQ(ReadFileBytes(path), original);
  {
    TFastIniFile ini(path);
    ini.WriteString("S", "k", "new");
  }
  EXPECT_EQ(ReadFileBytes(path), "[S]\r\nk=new\r\n");
}

TEST_F(FastIniFileTest, UnreadableFileRaises) {
  // A folder exists as far as LoadValues can tell, so it is opened and fails instead of being
  // taken for a missing file.
  TFastIniFile ini(dir_.path());  // a folder cannot be read as a file
  EXPECT_THROW(ini.ReadString("S", "k", ""), EFileStreamError);
}

}  // namespace

namespace {

// Everything the store shows of a file through its public reads.
QStringList VisibleContent(TFastIniFile& ini) {
  QStringList content;
  QStringList sections;
  ini.ReadSections(sections);
  for (const QString& section : sections) {
    QStringList values;
    // For a header that occurs twice this lists the section found by name both times. That suits
    // the comparison, as both stores are read in the same way.
    ini.ReadSectionValues(section, values);
    content.append("[" + section + "]");
    content.append(values);
  }
  return content;
}

TEST_F(FastIniFileTest, RandomChangesReadTheSameAfterSavingAndReopening) {
  // Random small files (below the index threshold) and random changes: what
  // the store shows in memory must be what a fresh store reads from the file.
  const char* const lineChoices[] = {"[A]", "[a]", "[B]", "[C]", "k1=x", "  k2 = y ; c", "K1=dup",
                                     "; comment", "", "  ; indented", "text", "k3=\"q;q\""};
  const QString sections[] = {"A", "b", "C", "D"};
  const QString keys[] = {"k1", "K2", "k3", "k4"};
  // A fixed seed repeats the same rounds on each run, so a failure can be looked into again.
  std::srand(12345);
  const QString path = PathOf("random.ini");
  for (int round = 0; round < 300; ++round) {
    QByteArray text;
    // Between 0 and 13 lines, so the empty file is covered as well.
    const int lineCount = std::rand() % 14;
    for (int i = 0; i < lineCount; ++i) {
      text += lineChoices[std::rand() % std::size(lineChoices)];
      text += (std::rand() % 3 == 0) ? "\n" : "\r\n";
    }
    WriteFileBytes(path, text);
    TFastIniFile ini(path);
    for (int change = 0; change < 6; ++change) {
      const QString& section = sections[std::rand() % std::size(sections)];
      const QString& key = keys[std::rand() % std::size(keys)];
      // Cases 2 to 4 all go to the default, so about three changes in five are writes. Section D
      // is in no starting file, and writing to it has to create it.
      switch (std::rand() % 5) {
        case 0: ini.DeleteKey(section, key); break;
        case 1: ini.EraseSection(section); break;
        default: ini.WriteString(section, key, "v" + QString::number(std::rand() % 50)); break;
      }
    }
    // Taken before the save, so that it shows the result of the changes and not of a reload.
    const QStringList inMemory = VisibleContent(ini);
    ini.UpdateFile();
    TFastIniFile reopened(path);
    // Stops at the first round that differs and prints its starting text, which together with the
    // seed is enough to repeat it.
    ASSERT_EQ(VisibleContent(reopened), inMemory) << "round " << round << ":\n" << text.toStdString();
  }
}

}  // namespace
