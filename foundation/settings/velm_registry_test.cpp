// TvelmRegistry: keys as sections, typed values, the quote escapes, values
// holding ";", the inert object on a missing folder, and the files it writes
// as Python's configparser reads them.

#include "foundation/settings/velm_registry.h"

#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/settings_test_support.h"
#include "testing/support/python_reference.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using settings_test::ReadFileBytes;
using settings_test::WriteFileBytes;

// The tests write settings through TvelmRegistry objects on one ini file in a temporary folder,
// then check them through a second object, the raw bytes on disk or Python. The objects share only
// that file, so a value seen by a later object has been through a save and a load. Several tests
// put a block around the writing object because its destruction brings pending changes to disk
// without an UpdateFile call. Values belong to the section opened last, so OpenKey comes before
// reads and writes.
class VelmRegistryTest : public ::testing::Test {
 protected:
  QString SettingsPath() const { return dir_.filePath("ZentavoSettings.ini"); }

  // Writes one string value through its own object, as callers do.
  void WriteOne(const QString& key, const QString& name, const QString& value) {
    TvelmRegistry registry(SettingsPath());
    // An ASSERT leaves only this function, so after a failed open the calling test still goes on.
    // gtest allows ASSERT only in functions returning void, which is why ReadOne uses EXPECT.
    ASSERT_TRUE(registry.OpenKey(key, true));
    registry.WriteString(name, value);
    registry.CloseKey();
  }
  QString ReadOne(const QString& key, const QString& name) {
    TvelmRegistry registry(SettingsPath());
    EXPECT_TRUE(registry.OpenKey(key, false));
    return registry.ReadString(name);
  }

  // gtest builds a new fixture for each test, so no test sees an ini file left by another.
  QTemporaryDir dir_;
};

TEST_F(VelmRegistryTest, StringsComeBackExactlyAsWritten) {
  const QString values[] = {
      "plain",
      "\"quoted from end to end\"",
      "'single quoted'",
      "it's \"mixed\"",
      "a;b",
      "; starts with a semicolon",
      "ends with a semicolon;",
      "say \"hi\"; then 'bye'",
      "x ; looks like a comment",
      "",
      "Grüße; 日本",
  };
  for (const QString& value : values) {
    WriteOne("Main\\Options", "Value", value);
    EXPECT_EQ(ReadOne("Main\\Options", "Value"), value) << value.toStdString();
  }
}

TEST_F(VelmRegistryTest, StoredFormsOfStrings) {
  struct Case {
    const char* value;
    const char* line;
  };
  // Escaping comes before wrapping: in the last case the inner quotes become |~quote~|, and then
  // the ";" puts real quotes around the whole text. In files written this way, real quotes at both
  // ends are therefore wrapping and not data.
  const Case cases[] = {
      {"plain", "Value=plain"},
      {"\"q\"", "Value=|~quote~|q|~quote~|"},
      {"it's", "Value=it|~squote~|s"},
      // A ";" would start a comment: such values are written inside quotes.
      {"a;b", "Value=\"a;b\""},
      {"say \"hi\"; ok", "Value=\"say |~quote~|hi|~quote~|; ok\""},
  };
  for (const Case& c : cases) {
    QFile::remove(SettingsPath());
    WriteOne("K", "Value", QString::fromUtf8(c.value));
    EXPECT_EQ(ReadFileBytes(SettingsPath()), QByteArray("[K]\r\n") + c.line + "\r\n") << c.value;
  }
}

TEST_F(VelmRegistryTest, RewritingASemicolonValueKeepsTheFileStable) {
  // Each call loads the file and saves it again. If loading kept the wrapping quotes as part of
  // the value, they would pile up; after three passes there must still be one pair.
  for (int i = 0; i < 3; ++i) WriteOne("K", "Value", "a;b");
  EXPECT_EQ(ReadFileBytes(SettingsPath()), "[K]\r\nValue=\"a;b\"\r\n");
  WriteOne("K", "Value", "c;d");
  EXPECT_EQ(ReadFileBytes(SettingsPath()), "[K]\r\nValue=\"c;d\"\r\n");
  EXPECT_EQ(ReadOne("K", "Value"), "c;d");
}

TEST_F(VelmRegistryTest, TheQuoteEscapeIsNotReversibleForItsOwnText) {
  // The text holds no real quote to escape, but reading turns the marker into one, so a value
  // containing the marker itself comes back changed.
  WriteOne("K", "Value", "a|~quote~|b");
  EXPECT_EQ(ReadOne("K", "Value"), "a\"b");
}

TEST_F(VelmRegistryTest, TypedValuesRoundTrip) {
  // 45351 is 29 February 2024, counted in days from 30 December 1899, and the fraction is
  // 23:59:58. Two seconds before midnight, coarse rounding would slip into the next day.
  const TDateTime when = 45351.0 + (23 * 3600 + 59 * 60 + 58) / 86400.0;
  {
    TvelmRegistry registry(SettingsPath());
    registry.SetRootKey(0x80000001);  // HKEY_CURRENT_USER; has no effect
    ASSERT_TRUE(registry.OpenKey("App", true));
    EXPECT_EQ(registry.RootKey(), 0u);
    EXPECT_EQ(registry.CurrentPath(), "App");
    registry.WriteBool("WantSplashGraphic", true);
    registry.WriteBool("WantGecko", false);
    registry.WriteInteger("BiDiMode", 7);
    registry.WriteInteger("Negative", -42);
    registry.WriteFloat("Zoom", 1.25);
    registry.WriteDateTime("LastRun", when);
    registry.CloseKey();
    EXPECT_EQ(registry.CurrentPath(), "");
  }
  TvelmRegistry registry(SettingsPath());
  // Written as "App" and opened as "app": section names match without regard to case.
  ASSERT_TRUE(registry.OpenKey("app", false));
  EXPECT_TRUE(registry.ReadBool("WantSplashGraphic"));
  EXPECT_FALSE(registry.ReadBool("WantGecko"));
  EXPECT_EQ(registry.ReadInteger("BiDiMode"), 7);
  EXPECT_EQ(registry.ReadInteger("Negative"), -42);
  EXPECT_EQ(registry.ReadFloat("Zoom"), 1.25);
  // 1e-9 of a day is about 0.09 milliseconds, so the stored text must keep the seconds exactly
  // while tiny rounding in the fraction is allowed.
  EXPECT_NEAR(registry.ReadDateTime("LastRun"), when, 1e-9);
  // Absent values give the defaults.
  EXPECT_FALSE(registry.ValueExists("Missing"));
  EXPECT_EQ(registry.ReadString("Missing"), "");
  EXPECT_EQ(registry.ReadInteger("Missing"), 0);
  EXPECT_FALSE(registry.ReadBool("Missing"));
  EXPECT_EQ(registry.ReadFloat("Missing"), 0.0);
  EXPECT_EQ(registry.ReadDateTime("Missing"), 0.0);
}

TEST_F(VelmRegistryTest, HexadecimalIntegersWrittenByOtherCodeAreRead) {
  WriteFileBytes(SettingsPath(), "[K]\r\nA=$FF\r\nB=0x10\r\nC=12\r\n");
  TvelmRegistry registry(SettingsPath());
  ASSERT_TRUE(registry.OpenKey("K", false));
  EXPECT_EQ(registry.ReadInteger("A"), 255);
  EXPECT_EQ(registry.ReadInteger("B"), 16);
  EXPECT_TRUE(registry.ReadBool("C"));
}

TEST_F(VelmRegistryTest, AbsentSectionOpensWithNoValues) {
  WriteOne("Other", "x", "1");
  TvelmRegistry registry(SettingsPath());
  // OpenKey succeeds on an absent section even without the create flag, so its result doesn't tell
  // whether the section exists; KeyExists does.
  ASSERT_TRUE(registry.OpenKey("Software\\Velm\\Nothing", false));
  EXPECT_FALSE(registry.ValueExists("x"));
  // Opening creates nothing; the first value does, before any save.
  EXPECT_FALSE(registry.KeyExists("Software\\Velm\\Nothing"));
  EXPECT_TRUE(registry.KeyExists("other"));
  registry.WriteInteger("y", 1);
  EXPECT_TRUE(registry.KeyExists("Software\\Velm\\Nothing"));
}

TEST_F(VelmRegistryTest, DeletedValuesLeaveTheFileAndTheirNeighbours) {
  WriteOne("VLM", "edEmail", "a@example.org");
  WriteOne("VLM", "edRegNum", "1234");
  // The same name in another section shows that a delete stays within the open key.
  WriteOne("Other", "edRegNum", "stays");
  {
    TvelmRegistry registry(SettingsPath());
    ASSERT_TRUE(registry.OpenKey("VLM", false));
    EXPECT_TRUE(registry.DeleteValue("edRegNum"));
    EXPECT_FALSE(registry.DeleteValue("edRegNum"));
    EXPECT_FALSE(registry.DeleteValue("Missing"));
  }
  EXPECT_FALSE(ReadFileBytes(SettingsPath()).contains("1234"));
  EXPECT_EQ(ReadOne("VLM", "edEmail"), "a@example.org");
  EXPECT_EQ(ReadOne("Other", "edRegNum"), "stays");
  TvelmRegistry inert(dir_.filePath("no such folder/x.ini"));
  EXPECT_FALSE(inert.DeleteValue("x"));
}

TEST_F(VelmRegistryTest, MissingFolderMakesTheObjectInert) {
  const QString path = dir_.filePath("no such folder/ZentavoSettings.ini");
  {
    TvelmRegistry registry(path);
    // The create flag covers the section, not the folder: OpenKey fails, later writes are dropped
    // and reads give their defaults.
    EXPECT_FALSE(registry.OpenKey("App", true));
    registry.WriteString("x", "1");
    registry.WriteInteger("y", 1);
    EXPECT_FALSE(registry.ValueExists("x"));
    EXPECT_FALSE(registry.KeyExists("App"));
    EXPECT_EQ(registry.ReadString("x"), "");
    EXPECT_EQ(registry.ReadInteger("y"), 0);
    registry.UpdateFile();
  }
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("no such folder")));
}

TEST_F(VelmRegistryTest, UpdateFileReportsAFailedWriteAndKeepsTheOldFile) {
  WriteOne("K", "x", "old");
  const QByteArray original = ReadFileBytes(SettingsPath());
  TvelmRegistry registry(SettingsPath());
  ASSERT_TRUE(registry.OpenKey("K", true));
  registry.WriteString("x", QString(1000, u'n'));
  {
    const settings_test::FileSizeLimit limit(100);
    EXPECT_THROW(registry.UpdateFile(), EFileStreamError);
  }
  EXPECT_EQ(ReadFileBytes(SettingsPath()), original);
  // The limit ended with its block, and the failed save left the new value in memory, so the same
  // object can try again. ReadOne uses a second object, so the 1000 characters it counts come from
  // the file.
  registry.UpdateFile();
  EXPECT_EQ(ReadOne("K", "x").size(), 1000);
}

TEST_F(VelmRegistryTest, FilesWeWriteReadBackWithConfigparser) {
  const TDateTime when = 45000.0 + (13 * 3600 + 5 * 60 + 7) / 86400.0;
  {
    TvelmRegistry registry(SettingsPath());
    ASSERT_TRUE(registry.OpenKey("App", true));
    registry.WriteString("LastParams", "mailto:someone@example.org");
    registry.WriteString("Note", "a;b");
    registry.WriteString("Unicode", "Grüße 日本");
    registry.WriteBool("WantSplashGraphic", true);
    registry.WriteInteger("BiDiMode", 1);
    registry.WriteFloat("Ratio", -1234.0625);
    registry.WriteFloat("Small", 1.5e-7);
    registry.WriteDateTime("LastRun", when);
    // Opening another key without CloseKey moves the object on: Height lands in the new section
    // and the App values are kept.
    ASSERT_TRUE(registry.OpenKey("Main\\ToolbarOptions", true));
    registry.WriteInteger("Height", 24);
  }
  const ProgramResult python = RunPythonFile(ZT_TEST_DATA_DIR "/read_with_configparser.py",
                                             {SettingsPath().toStdString(), "float:App:Ratio", "float:App:Small",
                                              "date:App:LastRun"});
  ASSERT_EQ(python.exitCode, 0) << python.output;
  const std::string& output = python.output;
  const QJsonObject result = QJsonDocument::fromJson(QByteArray::fromStdString(output)).object();
  EXPECT_TRUE(result["crlf"].toBool());
  const QJsonObject sections = result["sections"].toObject();
  EXPECT_EQ(sections.keys(), QStringList({"App", "Main\\ToolbarOptions"}));
  const QJsonObject app = sections["App"].toObject();
  EXPECT_EQ(app["LastParams"].toString(), "mailto:someone@example.org");
  // configparser does not strip quotes, so other readers see the wrapping quotes as part of the
  // value.
  EXPECT_EQ(app["Note"].toString(), "\"a;b\"");
  EXPECT_EQ(app["Unicode"].toString(), "Grüße 日本");
  EXPECT_EQ(app["WantSplashGraphic"].toString(), "1");
  EXPECT_EQ(app["BiDiMode"].toString(), "1");
  EXPECT_EQ(sections["Main\\ToolbarOptions"].toObject()["Height"].toString(), "24");
  const QJsonObject decoded = result["decoded"].toObject();
  // Compared exactly, so the written text needs enough digits to give back the same double; 1.5e-7
  // has no exact binary form and would show a digit too few.
  EXPECT_EQ(decoded["App/Ratio"].toDouble(), -1234.0625);
  EXPECT_EQ(decoded["App/Small"].toDouble(), 1.5e-7);
  EXPECT_NEAR(decoded["App/LastRun"].toDouble(), when, 1e-9);
}

}  // namespace
