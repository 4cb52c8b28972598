// The older product's files built by reader/testdata/makebook.py (from the
// published layout, not from our reader) and imported into a store that
// records what it is asked: the tree the levels give, jumps and climbs,
// passwords, the content kinds, the folder fonts and files cut short.
#include "sections/notes/window/older_notes_import.h"

#include "testing/support/python_reference.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// One row as the importer asked for it. The defaults show what was not asked: Order -1, HasFont
// false and HasBody false are values that AddFolder and SetNoteBody replace.
struct TFakeRow {
    int Parent = 0;
    int Type = 0;
    QString Name;
    int Order = -1;
    bool HasFont = false;
    TOlderFolderFont Font{};
    QByteArray Body{};
    bool HasBody = false;
};

// Keeps the rows in memory. AddNote is not overridden, so notes pass through the base class's
// AddFolder and SetNoteBody, and these tests cover that default as well.
class TFakeStore : public TOlderNotesStore {
public:
    int AddFolder(int ParentId, int FolderType, const QString& Name, int Order, const TOlderFolderFont* Font) override
    {
        // Ids start at 1000 and are not reused, even after a test clears Rows, so they cannot be
        // mistaken for the target folder 7 or for the "none made" value 0.
        const int id = FNext++;
        Rows[id] = TFakeRow{ParentId, FolderType, Name};
        Rows[id].Order = Order;
        // A null font and a font of default values are told apart by this flag, since Font alone
        // would look the same for both.
        Rows[id].HasFont = Font != nullptr;
        if (Font)
            Rows[id].Font = *Font;
        return id;
    }
    void SetNoteBody(int Id, const QByteArray& Body) override
    {
        // The row already exists, because the base AddNote calls this only with the id AddFolder
        // has just returned.
        Rows[Id].Body = Body;
        Rows[Id].HasBody = true;
    }
    // Begin and End are only counted, so a test can check that one import opens and closes exactly
    // once.
    void Begin() override { ++Begun; }
    void End() override { ++Ended; }
    // The id of the row named Name, 0 when none.
    int IdOf(const QString& Name) const
    {
        // The map is ordered by id, so of several rows with one name the oldest is found. After a
        // second import of the same book this still gives the row of the first.
        for (const auto& [id, row] : Rows)
            if (row.Name == Name)
                return id;
        return 0;
    }
    std::map<int, TFakeRow> Rows;
    int Begun = 0, Ended = 0;

private:
    int FNext = 1000;
};

// The folder the imports go under. It has no row in the store, so a top record is known by this
// parent.
constexpr int kTarget = 7;

// Each test builds its book files in a temporary folder and imports them into one store. The store
// and the list of password questions last for the whole test, so a test that imports several books
// clears them where it counts.
class OlderNotesImport : public ::testing::Test {
protected:
    // A book of Version with notes {level, kind, title, extra fields}.
    QString makeBook(const char* Name, const QString& Version, const QJsonArray& Notes, const QString& FilePassword = {})
    {
        QJsonObject layout;
        layout["version"] = Version;
        layout["notes"] = Notes;
        if (!FilePassword.isEmpty())
            layout["file_password"] = FilePassword;
        // The layout is written beside the book as Name.json, so books within one test need
        // different names.
        const QString json = dir_.filePath(QString::fromLatin1(Name) + ".json");
        QFile file(json);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(layout).toJson());
        // The file is closed before the script runs, so the script reads the whole layout and not
        // what had been flushed so far.
        file.close();
        const QString book = dir_.filePath(QString::fromLatin1(Name));
        const ProgramResult made = RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/reader/testdata/makebook.py", "book",
                                               book.toStdString(), "--layout", json.toStdString()});
        // EXPECT does not stop the test: if the script fails, the checks on the import that follow
        // fail as well.
        EXPECT_EQ(made.exitCode, 0);
        return book;
    }
    static QJsonObject note(int Level, int Kind, const QString& Title, const QJsonObject& More = {})
    {
        // The extra fields are copied first and the fixed ones set over them, so More cannot
        // replace the level, kind, title or id. Records of one level share an id, which the checks
        // do not use; they find rows by title.
        QJsonObject object = More;
        object["level"] = Level;
        object["kind"] = Kind;
        object["title"] = Title;
        object["id"] = 10 + Level;
        return object;
    }
    TOlderImportResult import(const QString& Book, const std::optional<QString>& Password = std::nullopt)
    {
        TOlderNotesOptions options;
        // Every question is recorded as "caption|file name", and the given password is the answer.
        // Without one the answer is empty, which the importer treats as Cancel.
        options.AskPassword = [this, Password](const QString& Caption, const QString& File) {
            asked_ << Caption + "|" + File;
            return Password;
        };
        return ImportOlderNotesFile(Book, kTarget, store_, options);
    }

    QTemporaryDir dir_;
    TFakeStore store_;
    QStringList asked_;
};

TEST_F(OlderNotesImport, LevelsGiveTheTreeWithFoldersFontsAndOrder)
{
    const QJsonObject font{{"font_name", "Georgia"}, {"font_size", 14}, {"font_color", 0x0000C0},
                           {"style", QJsonArray{1, 0, 1, 1}}};
    // The levels run 0, 1, 1, 2, 0. Oslo and Fjords are children of Travel, Geiranger goes under
    // Fjords, and Budget climbs two levels back to the target. No step goes down by more than one,
    // so nothing is adjusted and there is no message.
    const QString book = makeBook("levels.plx", "2.1",
                                  {note(0, 0, "Travel", font), note(1, 2, "Oslo", {{"content_text", "-8 oslo"}}),
                                   note(1, 0, "Fjords"), note(2, 2, "Geiranger"), note(0, 2, "Budget")});
    const TOlderImportResult result = import(book);
    EXPECT_EQ(result.Status, TOlderImportStatus::Imported);
    EXPECT_EQ(result.Records, 5);
    // Of the five records Oslo, Geiranger and Budget have kind 2, so three are notes.
    EXPECT_EQ(result.Notes, 3);
    EXPECT_TRUE(result.Message.isEmpty()) << result.Message.toStdString();
    EXPECT_TRUE(asked_.isEmpty());
    const int travel = store_.IdOf("Travel"), fjords = store_.IdOf("Fjords");
    const auto& rows = store_.Rows;
    EXPECT_EQ(rows.at(travel).Parent, kTarget);
    EXPECT_EQ(rows.at(store_.IdOf("Oslo")).Parent, travel);
    EXPECT_EQ(rows.at(fjords).Parent, travel);
    EXPECT_EQ(rows.at(store_.IdOf("Geiranger")).Parent, fjords);
    EXPECT_EQ(rows.at(store_.IdOf("Budget")).Parent, kTarget);
    EXPECT_EQ(rows.at(travel).Type, 201);
    EXPECT_EQ(rows.at(store_.IdOf("Oslo")).Type, 202);
    // The order is the index in the file, not the place among siblings: Budget is the second top
    // record but the fifth of all.
    EXPECT_EQ(rows.at(store_.IdOf("Budget")).Order, 4);
    EXPECT_EQ(rows.at(store_.IdOf("Oslo")).Body, QByteArray("-8 oslo"));
    ASSERT_TRUE(rows.at(travel).HasFont);
    const TOlderFolderFont& travelFont = rows.at(travel).Font;
    EXPECT_EQ(travelFont.Name, QStringLiteral("Georgia"));
    EXPECT_EQ(travelFont.Size, 14);
    EXPECT_EQ(travelFont.Color, 0x0000C0);
    // The style list 1, 0, 1, 1 is bold, italic, underline and strike-out in that order. The
    // single 0 shows that the flags are not mixed up.
    EXPECT_TRUE(travelFont.Bold && !travelFont.Italic && travelFont.Underline && travelFont.StrikeOut);
    // Checked before the second import below, which would raise both counts to 2.
    EXPECT_EQ(store_.Begun, 1);
    EXPECT_EQ(store_.Ended, 1);

    // Imported again: made again, nothing merged.
    EXPECT_EQ(import(book).Records, 5);
    EXPECT_EQ(store_.Rows.size(), 10u);
}

TEST_F(OlderNotesImport, AJumpDownIsAChildOfTheRecordBeforeAndIsTold)
{
    // The file goes from level 0 to 3 and then 4. Deep is placed under Top and counted; Deeper is
    // one level below Deep in the file, so it follows without being counted.
    const QString book = makeBook("jump.plx", "1.5", {note(0, 0, "Top"), note(3, 2, "Deep"), note(4, 2, "Deeper")});
    const TOlderImportResult result = import(book);
    EXPECT_EQ(result.Status, TOlderImportStatus::Imported);
    EXPECT_EQ(result.Records, 3);
    EXPECT_EQ(result.Adjusted, 1);
    EXPECT_EQ(store_.Rows.at(store_.IdOf("Deep")).Parent, store_.IdOf("Top"));
    EXPECT_EQ(store_.Rows.at(store_.IdOf("Deeper")).Parent, store_.IdOf("Deep"));
    EXPECT_TRUE(result.Message.startsWith(QStringLiteral("1 notes stood at a level"))) << result.Message.toStdString();
    // Version 1.5 has no fonts: the rows keep theirs.
    EXPECT_FALSE(store_.Rows.at(store_.IdOf("Top")).HasFont);
}

TEST_F(OlderNotesImport, FilePasswordsAreAskedAndCompared)
{
    // A 4.0 file without a password is imported with no question asked. Its level is above 3.6, so
    // its row gets no font.
    const QString open40 = makeBook("open.plx", "4.0", {note(0, 2, "Open")});
    EXPECT_EQ(import(open40).Status, TOlderImportStatus::Imported);
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_FALSE(store_.Rows.at(store_.IdOf("Open")).HasFont);

    const QString locked = makeBook("locked.plx", "2.5", {note(0, 2, "Secret plans")}, "Tromsø");
    // The row of the first book is removed, so an empty store below means that the locked file
    // made nothing.
    store_.Rows.clear();
    // The typed word differs from the real password only in the case of its first letter, so the
    // comparison is shown to be case-sensitive, with a letter outside ASCII in it.
    const TOlderImportResult wrong = import(locked, QStringLiteral("tromsø"));
    EXPECT_EQ(wrong.Status, TOlderImportStatus::WrongPassword);
    EXPECT_EQ(wrong.Message, QStringLiteral("The password you entered was incorrect."));
    EXPECT_TRUE(store_.Rows.empty());
    EXPECT_EQ(asked_, QStringList{QStringLiteral("Enter the Plennick Data File Password|locked.plx")});
    // No answer is Cancel, which gives NotImported, unlike a wrong answer, which gives
    // WrongPassword. Neither makes a row.
    EXPECT_EQ(import(locked, std::nullopt).Status, TOlderImportStatus::NotImported);
    EXPECT_TRUE(store_.Rows.empty());
    EXPECT_EQ(import(locked, QStringLiteral("Tromsø")).Status, TOlderImportStatus::Imported);
    EXPECT_EQ(store_.Rows.size(), 1u);

    const QString pro = makeBook("pro.plx", "4.0", {note(0, 2, "Pro")}, "key");
    // The three imports of the locked file have each left a question in the list, so it is emptied
    // before the one caption of the 4.0 file is compared.
    asked_.clear();
    EXPECT_EQ(import(pro, QStringLiteral("key")).Status, TOlderImportStatus::Imported);
    EXPECT_EQ(asked_, QStringList{QStringLiteral("Enter the Plennick Pro Data File Password|pro.plx")});
}

TEST_F(OlderNotesImport, ContentKindsAndNotePasswords)
{
    const QByteArray rtf = "{\\rtf1\\ansi Fjord {\\b walks}.}";
    // Four records cover the ways a body can go: kind 25 is expanded, kinds 35 and 7 are kept byte
    // for byte, and the bytes of a notebook are dropped.
    const QString book = makeBook(
        "kinds.plx", "3.6",
        {note(0, 2, "Packed", {{"content_text", "-8 packed page text"}, {"compress", true}, {"content_kind", 25}}),
         note(0, 2, "Rich", {{"content_text", QString::fromLatin1(rtf)}, {"content_kind", 35}, {"password", "inner"}}),
         note(0, 2, "Other", {{"content_text", "kept as it is"}, {"content_kind", 7}}),
         note(0, 0, "Notebook with bytes", {{"content_text", "ignored"}})});
    const TOlderImportResult result = import(book);
    EXPECT_EQ(result.Status, TOlderImportStatus::Imported);
    EXPECT_EQ(store_.Rows.at(store_.IdOf("Packed")).Body, QByteArray("-8 packed page text"));
    EXPECT_EQ(store_.Rows.at(store_.IdOf("Rich")).Body, rtf);
    EXPECT_EQ(store_.Rows.at(store_.IdOf("Other")).Body, QByteArray("kept as it is"));
    // The importer makes notebooks with AddFolder alone, so the store is not asked for a body.
    EXPECT_FALSE(store_.Rows.at(store_.IdOf("Notebook with bytes")).HasBody);
    // Only Rich carries a password. It is counted and told, and the body checked above is stored
    // in full all the same.
    EXPECT_EQ(result.Protected, 1);
    EXPECT_NE(result.Message.indexOf(QStringLiteral("1 notes of this file were protected by a password")), -1);
}

TEST_F(OlderNotesImport, AFileCutInARecordKeepsTheNotesBeforeIt)
{
    // The third body is 400 characters long, so a cut of 208 bytes from the end stays within the
    // third record and leaves the first two whole.
    const QString book = makeBook("cut.plx", "2.1",
                                  {note(0, 2, "First", {{"content_text", "one"}}),
                                   note(0, 2, "Second", {{"content_text", "two"}}),
                                   note(0, 2, "Third", {{"content_text", QString(400, QLatin1Char('x'))}})});
    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Into the third record's content.
    ASSERT_TRUE(file.resize(file.size() - 8 - 200));
    file.close();
    const TOlderImportResult result = import(book);
    // The file still loads as a book, but marked as damaged. The two whole records are made, and
    // the message counts them.
    EXPECT_EQ(result.Status, TOlderImportStatus::Damaged);
    EXPECT_EQ(result.Records, 2);
    EXPECT_EQ(result.Message, QStringLiteral("This file is damaged; 2 notes were imported."));
    EXPECT_NE(store_.IdOf("Second"), 0);
    EXPECT_EQ(store_.IdOf("Third"), 0);

    // Cut inside the header part: nothing, and said.
    const QString header = makeBook("header.plx", "3.0", {note(0, 2, "Only")});
    // The sum keeps the first 200 bytes, which end before any record.
    ASSERT_TRUE(QFile::resize(header, 23 + 129 + 4 + 4 + 40));
    store_.Rows.clear();
    const TOlderImportResult early = import(header);
    EXPECT_EQ(early.Status, TOlderImportStatus::Damaged);
    EXPECT_EQ(early.Message, QStringLiteral("This file is damaged; 0 notes were imported."));
    EXPECT_TRUE(store_.Rows.empty());
}

TEST_F(OlderNotesImport, TheOldestVersionsKeepTheirBodiesAndOthersAreRefused)
{
    // The body of a 1.0 file must arrive unchanged, like those of later versions.
    const QString book = makeBook("old.plx", "1.0", {note(0, 2, "Ancient", {{"content_text", "-8 oldest"}})});
    EXPECT_EQ(import(book).Status, TOlderImportStatus::Imported);
    EXPECT_EQ(store_.Rows.at(store_.IdOf("Ancient")).Body, QByteArray("-8 oldest"));
    QFile other(dir_.filePath("other.plx"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // The text resembles a book's opening but names a version the loader does not accept. The
    // result is NotImported, not Damaged, so no damage is reported for a file that is not a book.
    other.write("Velm - Plennick v9.9 - and more bytes after it");
    other.close();
    EXPECT_EQ(import(other.fileName()).Status, TOlderImportStatus::NotImported);
    // A missing file gives the same status, but from the importer's own check before the loader
    // runs.
    EXPECT_EQ(import(dir_.filePath("missing.plx")).Status, TOlderImportStatus::NotImported);
}

}  // namespace
