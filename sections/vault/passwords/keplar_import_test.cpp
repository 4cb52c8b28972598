// The Keplar import into a local vault: files of every cipher (written by
// the Python writer with pycryptodome, Botan and plain RC4, and for RC5 and
// RC6 by the components) rebuild their folder levels under the top folder
// with every item's values, the secrets protected; refused files, a
// cancelled or wrong password change nothing; a file that ends early keeps
// what was read; the window's File > Import commands, also for CSV.
#include "sections/vault/passwords/passwords_form_test_support.h"

#include "data/front/velm_db_query.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/dialogs/passwd_form.h"
#include "testing/support/python_reference.h"
#include "foundation/utils/text_utils.h"
#include "sections/vault/passwords/keplar/keplar_test_files.h"
#include "sections/vault/passwords/keplar_import.h"
#include "sections/vault/passwords/vault_imports.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/vault/passwords/vault_item_pages.h"
#include "app/csv/csv_import_form.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <map>
#include <optional>

namespace {

using keplar::testing::KeplarFile;
using keplar::testing::TTestEntry;
using keplar::testing::TTestSection;

// Goes into the program's options in SetUp and into every file made here; the two must agree or
// the import refuses the file at its check block.
constexpr char kKeyText[] = "Test-Key-Text-16";
constexpr int kPasswordKey = 4242;

// Covers the cases the import treats differently: a date that is kept (45000.25 and 46000.5) and
// dates that count as none (1 and 0.5), an entry without notes, a folder without entries, and E at
// level 2 with no level 1 before it under D.
std::vector<TTestSection> levelsSample()
{
    TTestEntry giro;
    giro.Type = 30;
    giro.Name = "Giro \xe9";
    giro.UserName = "Current";
    giro.Password = "12345678";
    giro.Password2 = "40-01";
    giro.Fields = {"Ann", "1 High St", "555", "bank.example", "ann@bank.example"};
    giro.Created = 45000.25;
    giro.Expiry = 1;
    giro.Flags = {3, 10, 20, 30, 0x1FFFFFFF};
    giro.Notes = "Notes";
    giro.Comments = "Ask for Bob";
    TTestEntry forum;
    forum.Type = 70;
    forum.Name = "Forum";
    forum.Password = "pw";
    forum.Comments = "odd length text";
    TTestEntry inD;
    inD.Name = "In D";
    inD.UserName = "u";
    inD.Created = 0.5;
    inD.Expiry = 46000.5;
    return {{"A", -1, 0, {giro}}, {"B", -1, 1, {forum}}, {"C", -1, 1, {}}, {"D", -1, 0, {}}, {"E", -1, 2, {inD}}};
}

std::string jsonText(const std::string& Text)
{
    std::string out = "\"";
    // Taken as unsigned; as a signed char 0xE9 would be negative and print as more than four
    // digits.
    for (unsigned char c : Text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c >= 0x80 || c < 0x20) {
            // Six characters and the closing zero need seven bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// The Python writer's description of Sections.
std::string jsonOf(const std::vector<TTestSection>& Sections)
{
    // Writes the real texts only: a forced name or notes length in the structs does not reach the
    // script, so files with such lengths have to be made by KeplarFile.
    std::string out = "[";
    for (const TTestSection& section : Sections) {
        // Beyond the opening bracket the text is longer than one character only after a first
        // section, which is when a comma is needed.
        out += (out.size() > 1 ? ", " : "") + std::string("{\"name\": ") + jsonText(section.Name) +
               ", \"level\": " + std::to_string(section.Level) + ", \"entries\": [";
        bool first = true;
        for (const TTestEntry& e : section.Entries) {
            char dates[64];
            // 17 digits bring a double back exactly. The text for the expiry key sits between the
            // two numbers, so the buffer needs at most 24 + 12 + 24 characters and the closing
            // zero.
            std::snprintf(dates, sizeof dates, "%.17g, \"expiry\": %.17g", e.Created, e.Expiry);
            out += std::string(first ? "" : ", ") + "{\"type\": " + std::to_string(e.Type) + ", \"name\": " +
                   jsonText(e.Name) + ", \"user\": " + jsonText(e.UserName) + ", \"password\": " +
                   jsonText(e.Password) + ", \"password2\": " + jsonText(e.Password2) + ", \"fields\": [" +
                   jsonText(e.Fields[0]) + ", " + jsonText(e.Fields[1]) + ", " + jsonText(e.Fields[2]) + ", " +
                   jsonText(e.Fields[3]) + ", " + jsonText(e.Fields[4]) + "], \"created\": " + dates +
                   ", \"flags\": [" + std::to_string(e.Flags[0]) + ", " + std::to_string(e.Flags[1]) + ", " +
                   std::to_string(e.Flags[2]) + ", " + std::to_string(e.Flags[3]) + ", " +
                   std::to_string(e.Flags[4]) + "], \"notes\": " + jsonText(e.Notes) +
                   ", \"comments\": " + jsonText(e.Comments) + "}";
            first = false;
        }
        out += "]}";
    }
    return out + "]";
}

// A window test with a vault key, the vault's folders and the format's settings in place. Tests
// take the highest folder id before an import and look only at folders with higher ids, so several
// imports into one database stay apart.
class KeplarImport : public VaultWindowTest {
protected:
    void SetUp() override
    {
        // The base class has to come first, as the lines below already use its module_.
        VaultWindowTest::SetUp();
        makeKey();
        top_ = MakeVaultFolders(*module_);
        module_->Options.KeplarKeyText = QString::fromLatin1(kKeyText);
        module_->Options.KeplarPasswordKey = kPasswordKey;
    }
    static std::string scrambled(const char* Password)
    {
        // Uses the same function as the import, with the key that SetUp put into the options. The
        // conversion goes by the length, so a zero byte inside the result would be kept.
        return ScrambleString(QByteArray(Password), kPasswordKey).toStdString();
    }
    // A file of Cipher: through the Python writer for 1 to 7, the
    // components for RC5 and RC6.
    QString file(int Cipher, const std::vector<TTestSection>& Sections, const char* Password = "",
                 const char* Name = "passwords.kpf")
    {
        const QString path = dir_.path() + QLatin1Char('/') + QString::fromLatin1(Name);
        // An empty password is not scrambled; it leaves the field empty and the import then asks
        // nothing.
        const std::string password = *Password ? scrambled(Password) : std::string();
        if (Cipher >= 8) {
            const std::vector<std::uint8_t> bytes = KeplarFile(Cipher, kKeyText, password, Sections);
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
            return path;
        }
        std::string hex;
        // Unsigned for the same reason as in jsonText: a byte such as 0x92 must give two digits,
        // not eight.
        for (unsigned char c : password) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", c);
            hex += two;
        }
        const std::string fixtureText = "{\"out\": " + jsonText(path.toStdString()) + ", \"cipher\": " +
                                 std::to_string(Cipher) + ", \"key_text\": \"" + kKeyText +
                                 "\", \"password_hex\": \"" + hex + "\", \"sections\": " + jsonOf(Sections) + "}";
        const QString fixtureFile = path + QStringLiteral(".json");
        QFile out(fixtureFile);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(fixtureText.data(), qint64(fixtureText.size()));
        // Closed by hand because out is still alive when the script starts; otherwise part of the
        // JSON could still be waiting in its buffer.
        out.close();
        const ProgramResult written =
            RunProgram({"/bin/sh", "-c", "/usr/bin/python3 \"$0\" < \"$1\"",
                        std::string(ZT_SOURCE_DIR) + "/sections/vault/passwords/testdata/keplar_writer.py",
                        fixtureFile.toStdString()});
        EXPECT_EQ(written.exitCode, 0) << "cipher " << Cipher;
        return path;
    }
    // Runs the import with a scripted answer to the password question. Without an Answer the
    // question is cancelled. The names it was asked with are kept in asked_, which is cleared
    // first, so an empty list means that nothing was asked.
    TKeplarImportReport import(const QString& File, std::optional<const char*> Answer = std::nullopt)
    {
        asked_.clear();
        return ImportKeplarPasswords(*module_, File, KeplarKeysOf(module_->Options),
                                     [&](ruv::TSecureBuffer& Typed, const QString& Name) {
                                         asked_ << Name;
                                         if (!Answer)
                                             return false;
                                         Typed = ruv::TSecureBuffer(*Answer, std::strlen(*Answer));
                                         return true;
                                     });
    }
    // ztsql's answer over the file, as another reader of the database sees it.
    std::string sql(const char* Statement)
    {
        // A separate program opens the database file, so it sees what is really stored there and
        // not what the tables of this process hold in memory.
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Statement, file_});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
    std::string counts()
    {
        // The two outputs are joined as they come; the tests compare the text before and after an
        // import and don't read the numbers out of it.
        return sql("SELECT COUNT(*) AS n FROM Vault") + sql("SELECT COUNT(*) AS n FROM Folders");
    }
    // The vault folders made after Since: "name<parent name" each, in id order.
    QStringList tree(int Since)
    {
        TVelmDBQuery query(module_->Zentv.get());
        // Folders is joined with itself to get the parent's name, so B made in A is listed as
        // "B<A". Ids rise as folders are made, which gives the order of creation.
        query.GetSQL()->SetText(("SELECT f.id, f.Name, p.Name AS Parent FROM Folders f, Folders p WHERE p.id = f.ParentId "
                                 "AND f.FolderType = 1201 AND f.id > " + std::to_string(Since) + " ORDER BY f.id")
                                    .c_str());
        query.Open();
        QStringList out;
        for (query.First(); !query.GetEof(); query.Next())
            out << query.GetAsWideString("Name") + u'<' + query.GetAsWideString("Parent");
        return out;
    }
    // The first folder of that name made after Since, or 0 if there is none. The bound is needed
    // because each import of the sample makes another A, B, C and D.
    int folderId(const char* Name, int Since)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(("SELECT id FROM Folders WHERE Name = '" + std::string(Name) + "' AND id > " +
                                 std::to_string(Since) + " ORDER BY id")
                                    .c_str());
        query.Open();
        return query.GetEof() ? 0 : query.GetAsInteger("id");
    }
    // Taken just before an import, this is the Since for tree, folderId and expectLevelsSample.
    int maxFolderId()
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT MAX(id) AS m FROM Folders");
        query.Open();
        return query.GetAsInteger("m");
    }
    // The ids of the folder's items in the order they were added, read from the Vault table and
    // not from the folder's cached count.
    std::vector<int> itemsIn(int Folder)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(("SELECT id FROM Vault WHERE FolderId = " + std::to_string(Folder) + " ORDER BY id").c_str());
        query.Open();
        std::vector<int> ids;
        for (query.First(); !query.GetEof(); query.Next())
            ids.push_back(query.GetAsInteger("id"));
        return ids;
    }
    // The row Id with its secret columns deciphered ("Column=value" each);
    // every secret stored in the protector's form.
    std::map<std::string, QString> row(int Id)
    {
        // Locate moves the module's own vault table to the row, so all the reads below come from
        // that record.
        TVelmDBTable& table = *module_->Vault;
        EXPECT_TRUE(table.Locate("id", TVariant::FromInteger(Id)));
        std::map<std::string, QString> values;
        for (const char* plain : {"Name", "EntryID"})
            values[plain] = table.GetAsWideString(plain);
        for (const char* number : {"ItemType", "flag1", "flag2", "flag3", "flag4", "flag5"})
            values[number] = QString::number(table.GetAsInteger(number));
        // With up to 17 digits a date comes back as it was stored: 45000.25 reads "45000.25" and
        // no date reads "0".
        for (const char* date : {"CreationDate", "ExpiryDate"})
            values[date] = QString::number(table.GetAsDateTime(date), 'g', 17);
        for (const QString& column : vault::VaultSecretColumns()) {
            const QString stored = ReadVaultColumn(table, column.toStdString());
            // Empty values are stored as nothing, so only the others must carry the protected
            // form's prefix.
            if (!stored.isEmpty()) {
                EXPECT_TRUE(stored.startsWith(QStringLiteral("ztps1:"))) << column.toStdString();
            }
            bool unreadable = false;
            // The flag tells a value that can't be deciphered from one that is just empty; the
            // returned text alone would not show the difference.
            values[column.toStdString()] = vault::VaultDecipher(db(), stored, column, &unreadable);
            EXPECT_FALSE(unreadable) << column.toStdString();
        }
        return values;
    }
    // Checks what levelsSample() left after Since.
    void expectLevelsSample(int Since, const std::string& What)
    {
        // E is missing on purpose: it has no parent at level 1 under D, so no folder is made for
        // it and its entry is looked for in D below.
        EXPECT_EQ(tree(Since), (QStringList{"A<Vault", "B<A", "C<A", "D<Vault"})) << What;
        const int a = folderId("A", Since), b = folderId("B", Since), c = folderId("C", Since), d = folderId("D", Since);
        // A failed ASSERT leaves only this function, not the test that called it. It is still
        // needed here, because the first item of each list is used further down.
        ASSERT_EQ(itemsIn(a).size(), 1u) << What;
        ASSERT_EQ(itemsIn(b).size(), 1u) << What;
        EXPECT_TRUE(itemsIn(c).empty()) << What;
        ASSERT_EQ(itemsIn(d).size(), 1u) << What;
        auto giro = row(itemsIn(a)[0]);
        EXPECT_EQ(giro["Name"], QStringLiteral("Giro é")) << What;
        EXPECT_EQ(giro["ItemType"], "30") << What;
        EXPECT_EQ(giro["UserName"], "Current") << What;
        EXPECT_EQ(giro["Password"], "12345678") << What;
        EXPECT_EQ(giro["Password2"], "40-01") << What;
        EXPECT_EQ(giro["Field01"] + giro["Field02"] + giro["Field03"] + giro["Field04"] + giro["Field05"],
                  "Ann1 High St555bank.exampleann@bank.example")
            << What;
        EXPECT_EQ(giro["CreationDate"], "45000.25") << What;
        // The file holds 1 here, which is not above the limit for a real date, so it is stored as
        // none. The 0.5 in the entry from E ends the same way.
        EXPECT_EQ(giro["ExpiryDate"], "0") << What;
        // 536870911 is 0x1FFFFFFF, which shows that the large flag reached its column whole.
        EXPECT_EQ(giro["flag1"] + u' ' + giro["flag2"] + u' ' + giro["flag3"] + u' ' + giro["flag4"] + u' ' + giro["flag5"],
                  "3 10 20 30 536870911")
            << What;
        EXPECT_EQ(giro["Notes"], "Notes") << What;
        EXPECT_EQ(giro["Comments"], "Ask for Bob") << What;
        // A GUID without braces: 32 digits and four hyphens.
        EXPECT_EQ(giro["EntryID"].size(), 36) << What;
        auto forum = row(itemsIn(b)[0]);
        EXPECT_EQ(forum["ItemType"], "70") << What;
        EXPECT_TRUE(forum["Notes"].isEmpty()) << What;
        EXPECT_EQ(forum["Comments"], "odd length text") << What;
        // Each row gets an id of its own, not one shared by the whole import.
        EXPECT_NE(forum["EntryID"], giro["EntryID"]) << What;
        auto inD = row(itemsIn(d)[0]);
        EXPECT_EQ(inD["Name"], "In D") << What;
        EXPECT_EQ(inD["CreationDate"], "0") << What;
        EXPECT_EQ(inD["ExpiryDate"], "46000.5") << What;
        // Each folder's cached count.
        for (int folder : {a, b, d}) {
            ASSERT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(folder)));
            EXPECT_EQ(module_->Folders->GetAsInteger("NumOfItems"), 1) << What;
        }
    }

    int top_ = 0;
    QStringList asked_;
};

// All nine rounds go into one database, which grows by four folders and three items each time. A
// new Since for each round keeps the check to what that round added.
TEST_F(KeplarImport, EveryCiphersFileRebuildsItsFolderLevelsWithEveryValue)
{
    for (int cipher = 1; cipher <= 9; ++cipher) {
        const int since = maxFolderId();
        const TKeplarImportReport report = import(file(cipher, levelsSample()));
        EXPECT_EQ(report.Result, TKeplarImportResult::Imported) << cipher;
        EXPECT_TRUE(report.Message.isEmpty()) << cipher;
        EXPECT_EQ(report.Items, 3) << cipher;
        EXPECT_TRUE(asked_.isEmpty()) << cipher;
        // Four folders from five sections, as E gets none; its entry is still among the three
        // items.
        ASSERT_EQ(report.Folders.size(), 4u) << cipher;
        // B lies in A, so it is one step below the folders directly under the top, which count as
        // 0.
        EXPECT_EQ(report.Folders[1].Depth, 1);
        EXPECT_EQ(report.Folders[3].Name, "D");
        expectLevelsSample(since, "cipher " + std::to_string(cipher));
    }
    // Name and ItemType are plain for every other reader of the file.
    const std::string names = sql("SELECT Name, ItemType, UserName FROM Vault WHERE ItemType = 70");
    EXPECT_NE(names.find("Forum"), std::string::npos) << names;
    EXPECT_EQ(names.find("Current"), std::string::npos) << names;
}

// Every file is a changed copy of one good file, apart from the workbook and the missing one. The
// changes reach different checks, yet the user gets the same message for all but the missing file.
TEST_F(KeplarImport, RefusedFilesChangeNothing)
{
    const QString good = file(3, levelsSample());
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // Works on a copy of the bytes and writes it under its own name. The file is closed when the
    // function returns, before the import opens it.
    const auto variant = [&](const char* Name, const std::function<void(QByteArray&)>& Change) {
        QByteArray changed = bytes;
        Change(changed);
        const QString path = dir_.path() + QLatin1Char('/') + QString::fromLatin1(Name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(changed);
        return path;
    };
    const QString files[] = {
        variant("cipher0.kpf", [](QByteArray& f) { f[23] = 0; }),
        variant("cipher10.kpf", [](QByteArray& f) { f[23] = 10; }),
        variant("short.kpf", [](QByteArray& f) { f.truncate(158); }),
        variant("header.kpf", [](QByteArray& f) { f[0] = 'v'; }),
        variant("check.kpf", [](QByteArray& f) { f[170] = char(f[170] ^ 0x40); }),
        variant("random.kpf",
                [](QByteArray& f) {
                    // A fixed formula gives the same disorder in each run, so a failure can be
                    // repeated. The first byte is 13, which already differs from the header.
                    for (qsizetype n = 0; n < f.size(); ++n)
                        f[n] = char((n * 7919 + 13) % 251);
                }),
        // A workbook: the compound document signature, then nothing Keplar.
        variant("book.xls",
                [](QByteArray& f) {
                    // 512 bytes are enough to pass the size check, so this file has to be refused
                    // for its header.
                    f = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
                }),
        dir_.path() + QStringLiteral("/missing.kpf"),
    };
    // Counted after the files are made and before the first import; the same text at the end means
    // that neither a row nor a folder was left behind.
    const std::string before = counts();
    Messages messages;
    for (const QString& refused : files) {
        const TKeplarImportReport report = import(refused);
        EXPECT_EQ(report.Result, TKeplarImportResult::Refused) << refused.toStdString();
        // The refusal says why, and that nothing was imported.
        EXPECT_EQ(report.Message, refused.endsWith(QStringLiteral("missing.kpf"))
                                      ? QStringLiteral("The file missing.kpf could not be opened. Nothing was imported.")
                                      : QStringLiteral("The file is not a Keplar password file or is damaged. "
                                                       "Nothing was imported."))
            << refused.toStdString();
    }
    EXPECT_EQ(counts(), before);
    // The import puts its message in the report and opens no window of its own; showing it is left
    // to the caller.
    EXPECT_TRUE(messages.Texts.empty());
}

// Three attempts on one locked file: cancelled, wrong, right. The first two must leave the counts
// as they were, and the third shows that they did not spoil the file for a later import.
TEST_F(KeplarImport, ThePasswordIsAskedWithTheFilesNameAndComparedScrambled)
{
    const QString locked = file(4, levelsSample(), "S3cret!", "locked.kpf");
    const std::string before = counts();
    TKeplarImportReport report = import(locked);
    EXPECT_EQ(report.Result, TKeplarImportResult::Cancelled);
    EXPECT_TRUE(report.Message.isEmpty());
    // The question gets the name without its folder, as that is what the user is shown.
    EXPECT_EQ(asked_, QStringList{"locked.kpf"});
    // Differs from the password only in the case of the first letter, so the lengths agree and the
    // content has to decide.
    report = import(locked, "s3cret!");
    EXPECT_EQ(report.Result, TKeplarImportResult::WrongPassword);
    EXPECT_EQ(report.Message, QStringLiteral("The password you entered was incorrect."));
    EXPECT_EQ(counts(), before);
    const int since = maxFolderId();
    report = import(locked, "S3cret!");
    EXPECT_EQ(report.Result, TKeplarImportResult::Imported);
    expectLevelsSample(since, "with a password");
}

// The cut falls 1,000 bytes into the third entry of the second folder. What was complete before it
// stays: one item in First and two in Second, with both folders.
TEST_F(KeplarImport, AFileCutInsideAnEntryKeepsTheItemsBefore)
{
    TTestEntry entry;
    entry.Name = "kept";
    entry.Password = "p";
    entry.Notes = "n";
    const QString whole = file(2, {{"First", -1, 0, {entry}}, {"Second", -1, 0, {entry, entry, entry}}});
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // Inside the third entry of the second section.
    const QByteArray cut = in.readAll().left(192 + 136 + 3329 + 136 + 2 * 3329 + 1000);
    // The length cut to is made of 192 bytes before the first folder, 136 for each folder record
    // with its entries length, 3,329 for each entry (3,328 and one character of notes) and the
    // last 1,000: 11,451 in all.
    const QString path = dir_.path() + QStringLiteral("/cut.kpf");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(cut);
    // Closed before the import, which opens the file by its name and must find all bytes written.
    out.close();
    const int since = maxFolderId();
    const TKeplarImportReport report = import(path);
    EXPECT_EQ(report.Result, TKeplarImportResult::EndedEarly);
    EXPECT_EQ(report.Message,
              QStringLiteral("The file ends before all of its items were read; the items read so far are kept."));
    EXPECT_EQ(report.Items, 3);
    EXPECT_EQ(tree(since), (QStringList{"First<Vault", "Second<Vault"}));
    EXPECT_EQ(itemsIn(folderId("Second", since)).size(), 2u);
    // The last entry before the cut still has its password, so the row was written completely and
    // can be deciphered.
    EXPECT_EQ(row(itemsIn(folderId("Second", since))[1])["Password"], "p");
}

// The import doesn't look for folders or items that are already there: the second run makes a
// second A beside the first and puts its B and C into that one.
TEST_F(KeplarImport, ImportingAFileTwiceAddsEverythingTwice)
{
    const QString path = file(7, levelsSample());
    const int since = maxFolderId();
    EXPECT_EQ(import(path).Result, TKeplarImportResult::Imported);
    EXPECT_EQ(import(path).Result, TKeplarImportResult::Imported);
    EXPECT_EQ(tree(since), (QStringList{"A<Vault", "B<A", "C<A", "D<Vault", "A<Vault", "B<A", "C<A", "D<Vault"}));
    TVelmDBQuery query(module_->Zentv.get());
    query.GetSQL()->SetText("SELECT COUNT(*) AS n FROM Vault");
    query.Open();
    // Counts the whole table, which works because the vault is empty at the start: twice the three
    // items of the sample.
    EXPECT_EQ(query.GetAsInteger("n"), 6);
}

// Runs Step on the CSV dialog once it shows (modal).
void whenCsvDialogShows(std::function<void(TImportCSVForm&)> Step)
{
    // The dialog runs its own event loop and the caller waits in it, so the step can't simply
    // follow the call. The timer still fires inside that loop and looks for the visible dialog
    // every 20 milliseconds.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, Step] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TImportCSVForm*>(window); form && form->isVisible()) {
                // Stopped before the step, which may itself run events and would otherwise be
                // started again. The timer is deleted later because its own signal is still being
                // handled here.
                timer->stop();
                timer->deleteLater();
                Step(*form);
                return;
            }
    });
    timer->start();
}

// Goes through the menu commands, so it also covers what lies around the imports: the file dialog
// and its filter, the password window, the refreshed list and tree, and the rights. The presenters
// stand in for the dialogs and answer at once.
TEST_F(KeplarImport, TheWindowsImportMenuRunsBothImportsIntoTheVault)
{
    open();
    const int general = module_->DatabaseState.LastPasswordFolderId;
    show(general);
    ASSERT_NE(window_->smImport, nullptr);
    EXPECT_EQ(window_->smImport->title(), QStringLiteral("Import"));
    window_->UpdateFrameActions();
    EXPECT_TRUE(window_->SpTBXItem37->isEnabled());
    EXPECT_EQ(window_->SpTBXItem38->text(), QStringLiteral("Import from Keplar..."));

    // CSV: a file written by Python's csv module, three columns mapped.
    const QString csv = dir_.path() + QStringLiteral("/vault.csv");
    const ProgramResult written = RunProgram(
        {"/usr/bin/python3", "-c",
         "import csv,sys\nw=csv.writer(open(sys.argv[1],'w',newline='',encoding='cp1252'))\n"
         "w.writerow(['Site','Login','Secret'])\n"
         "w.writerow(['Mail box','zoë','pass, with comma'])\n"
         "w.writerow(['Shop','yan','s\"q'])",
         csv.toStdString()});
    ASSERT_EQ(written.exitCode, 0);
    QStringList titles;
    // The earlier presenter is kept so that it can be put back; the new one refers to variables of
    // this test and must not stay in place after it.
    TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        titles << Dialog.Title + u'|' + Dialog.Filter;
        Dialog.FileName = csv;
        return true;
    });
    QStringList fields;
    // Has to be set up before the command is triggered, because the trigger returns only after the
    // dialog has been closed.
    whenCsvDialogShows([&fields](TImportCSVForm& Form) {
        for (const TDBFieldsMap& field : Form.Fields())
            fields << field.FieldName + u'=' + field.Caption;
        const std::pair<int, const char*> map[] = {{0, "Name"}, {1, "UserName"}, {2, "Password"}};
        for (const auto& [column, name] : map) {
            // The field menu works on the column that was clicked last, so the column is set
            // before the entry for it is triggered.
            Form.ClickedColumn = column;
            if (QAction* entry = Form.FieldMenuEntry(Form.FieldIndexOf(QString::fromLatin1(name))))
                entry->trigger();
            else
                ADD_FAILURE() << name;
        }
        Form.btnOK->click();
    });
    Messages messages;
    window_->SpTBXItem37->trigger();
    EXPECT_EQ(fields.join(u','), QStringLiteral("Name=Name,UserName=UserName,Password=Password,Password2=Password2,"
                                                "CreationDate=CreationDate,ExpiryDate=ExpiryDate,Notes=Notes"));
    const std::vector<int> imported = itemsIn(general);
    // Both rows are used below, so the test can't go on without them. The comma and the quote
    // inside the values show that quoted fields are taken apart correctly.
    ASSERT_EQ(imported.size(), 2u);
    auto mail = row(imported[0]), shop = row(imported[1]);
    EXPECT_EQ(mail["Name"] + u'|' + mail["UserName"] + u'|' + mail["Password"] + u'|' + mail["ItemType"],
              QStringLiteral("Mail box|zoë|pass, with comma|0"));
    EXPECT_EQ(shop["Password"], QStringLiteral("s\"q"));
    // The list in the window shows the new items without being opened again.
    EXPECT_EQ(model().Count(), 2);
    // The folder of the chosen file is remembered, not the file itself.
    EXPECT_EQ(module_->Options.LastImportTextPath, dir_.path());

    // Keplar: the password window, then the tree shows the new folders.
    const QString kpf = file(1, levelsSample(), "pw", "menu.kpf");
    SetFileDialogPresenter([&](TFileDialog& Dialog) {
        titles << Dialog.Title + u'|' + Dialog.Filter;
        Dialog.FileName = kpf;
        return true;
    });
    QStringList prompts;
    // Stands for the user typing the password and pressing OK. The window's title and label are
    // noted first, to check that it names the file.
    const TPasswdPresenter previousPassword = SetPasswdPresenter([&](TPasswdForm& Form) {
        prompts << Form.windowTitle() + u'|' + Form.Label3->text();
        Form.TeEdit1->setText(QStringLiteral("pw"));
        return 1;
    });
    const int since = maxFolderId();
    window_->SpTBXItem38->trigger();
    SetPasswdPresenter(previousPassword);
    SetFileDialogPresenter(previous);
    // One title for each command, in the order they were triggered, with the filter behind it.
    EXPECT_EQ(titles, (QStringList{"Velm Zentavo  - Import Passwords from CSV|Comma Separated Values|*.csv",
                                   "Velm Zentavo  - Import Velm Keplar Passwords|Keplar Passwords file|*.kpf"}));
    EXPECT_EQ(prompts, QStringList{"Enter the Keplar Data File Password|menu.kpf"});
    // The text after the check is only evaluated when it fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front().toStdString();
    expectLevelsSample(since, "through the window");
    // The tree is read from the window's own model, so the new folders must be there without a
    // restart.
    TNavNode* root = window_->NavTree->Model()->FirstRoot();
    ASSERT_NE(root, nullptr);
    QStringList shown;
    for (int i = 0; i < root->Count(); ++i)
        shown << root->ChildAt(i)->Data()->Name;
    EXPECT_TRUE(shown.contains(QStringLiteral("A")) && shown.contains(QStringLiteral("D"))) << shown.join(u',').toStdString();

    // A wrong password is told; a locked vault or a user without the
    // importing right imports nothing.
    SetFileDialogPresenter([&](TFileDialog& Dialog) {
        Dialog.FileName = kpf;
        return true;
    });
    SetPasswdPresenter([](TPasswdForm& Form) {
        // Again only the case differs from the file's password.
        Form.TeEdit1->setText(QStringLiteral("PW"));
        return 1;
    });
    const std::string before = counts();
    window_->SpTBXItem38->trigger();
    // The list was empty until now, so this is exactly one message, from the wrong password.
    EXPECT_EQ(messages.Texts, std::vector<QString>{QStringLiteral("The password you entered was incorrect.")});
    restrictTo({kAddVault});
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->SpTBXItem38->isEnabled());
    // A disabled menu item does nothing when triggered, so the handler and the import function are
    // called directly. Both must check the right themselves.
    window_->SpTBXItem38Click();
    EXPECT_FALSE(window_->ImportKeplarFile(kpf));
    // Covers the wrong password as well as the two calls without the right, since the counts were
    // taken before all of them.
    EXPECT_EQ(counts(), before);
    SetPasswdPresenter(previousPassword);
    SetFileDialogPresenter(previous);
}

}  // namespace
