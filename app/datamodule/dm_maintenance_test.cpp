// The maintenance commands on a real database file: the backup copy read
// back table by table through ztsql, its proposed names, a failing table and
// Cancel in the report, the encrypted copy; the update rules; repair of a
// damaged table, a repair that throws and a compaction whose index step
// fails; the password command's cases checked against the engine and the
// file's header; the orphaned mail bodies; and the screenshots of the
// report and of the password dialog with its cipher menu open.
#include "app/datamodule/dm_test_support.h"

#include "app/dialogs/passwd_change_form.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/components/database.h"
#include "engine/components/param_editors.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/passwd_form.h"
#include "foundation/dialogs/progress_forms.h"
#include "foundation/dialogs/file_dialog.h"
#include "base/dataset/definitions.h"
#include "base/dataset/fields.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

// Runs a program to its end, for five minutes at most, and returns standard output followed by
// standard error as one string. The exit code is not looked at, so a program that does not start
// gives an empty string and one that fails gives its error text. Callers therefore compare the
// text itself, and the error text shows up in a failed expectation.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(300000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Runs the ztsql built beside the tests as a separate process. The file is thus read back from
// disk and not through the components that wrote it.
QString dumpTable(const QString& file, const QString& table)
{
    return runTool(ZT_BINARY_DIR "/devtools/ztsql", {"-dump", table, file});
}

// The dump's statements with the rows' INSERTs in sorted order: the copy
// holds the same structure and rows, not necessarily in the same place.
QStringList sortedDump(const QString& file, const QString& table)
{
    // Splitting at ");\r\n" cuts that ending from each statement and leaves one last piece, empty
    // if the dump ends with a statement. That piece does not start with INSERT INTO, so it stays
    // among the structure.
    QStringList statements = dumpTable(file, table).split(");\r\n");
    // The partition must be stable: CREATE statements keep their order and so still count in the
    // comparison, while only the tail of INSERTs is sorted. For example CREATE, INSERT b, INSERT a
    // becomes CREATE, INSERT a, INSERT b.
    const auto rows = std::stable_partition(statements.begin(), statements.end(),
                                            [](const QString& s) { return !s.startsWith("INSERT INTO"); });
    std::sort(rows, statements.end());
    return statements;
}

// Returns the result as text, with each value on a line of its own. Tests look for a count with a
// newline on both sides, such as "\n8\n", so that 8 is not found inside 18 or 80.
QString sqlOf(const QString& file, const QString& text)
{
    return runTool(ZT_BINARY_DIR "/devtools/ztsql", {"-c", text, file});
}

// Reads the whole file through a handle of its own, so it also works while the module has the
// database open. Two equal digests mean that not one byte has changed.
QByteArray fileDigest(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The cipher byte of the file's header (offset 286), read by Python's struct.
int headerCipherOf(const QString& file)
{
    const QString script = QStringLiteral(
        "import struct, sys\n"
        "data = open(sys.argv[1], 'rb').read(294)\n"
        "print(struct.unpack_from('<B', data, 286)[0], end='')\n");
    // toInt() gives 0 for text that is not a number, for instance a Python error message, so a 0
    // from here does not by itself tell a plain file from a script that failed.
    return runTool("/usr/bin/python3", {"-c", script, file}).toInt();
}

// Reads one value of the side file with Python's configparser, independent of the code that wrote
// it. The key keeps its upper and lower case, percent signs are taken literally and repeated keys
// are allowed. An absent file, section or key gives the word "missing", which cannot be mistaken
// for a stored "0".
QString sideValue(const QString& file, const QString& section, const QString& key)
{
    const QString script = QStringLiteral(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "print(c.get(sys.argv[2], sys.argv[3], fallback='missing'), end='')\n");
    return runTool("/usr/bin/python3", {"-c", script, file, section, key});
}

// Fixture for the maintenance commands: every test gets a fresh template database in its own
// folder, and every dialog is answered by a presenter instead of a user. A test queues button
// slots in answers, runs a command of the module and then reads dialogs, FormProgress and the file
// itself.
class TdmMaintenance : public TdmTestBase {
protected:
    void SetUp() override
    {
        // The engine runs before the base fixture is set up, and TearDown releases the module
        // before it stops the engine, so the module does not outlive it.
        ruv::StartDatabaseEngine();
        TdmTestBase::SetUp();
        file = dir.path() + "/office.zt3";
        schema::WriteTemplate(file.toStdString());
        // Records title, folder and proposed name before answering, so that a test can check what
        // the command suggested. An empty fileAnswer counts as Cancel; otherwise the dialog
        // returns that path.
        previousFiles = SetFileDialogPresenter([this](TFileDialog& d) {
            fileTitles << d.Title + "|" + d.InitialDir + "|" + d.FileName;
            if (fileAnswer.isEmpty())
                return false;
            d.FileName = fileAnswer;
            return true;
        });
        // An unexpected password prompt must not wait for a user.
        SetPasswdPresenter([](TPasswdForm&) { return 2; });
    }
    void TearDown() override
    {
        // The presenters go first. Some of them hold references to local variables of the test
        // body, which no longer exist here, so none may be called while the module is taken down.
        SetFileDialogPresenter(previousFiles);
        SetPasswdChangePresenter({});
        SetPasswdPresenter({});
        // Either form may be left over from a test that stopped halfway. Where there is none the
        // pointer is null and the delete does nothing.
        delete FormProgress;
        delete DBProgressForm;
        module.reset();
        ClearTestClock();
        ruv::StopDatabaseEngine();
    }
    // Opens the given file, or the template when no name is passed, and brings the actions up to
    // date. The ASSERT macros return from this function only, so a test that cannot go on with a
    // closed database has to notice that itself.
    void open(const QString& name = {})
    {
        ASSERT_TRUE(module->OpenLocalDatabase(name.isEmpty() ? file : name));
        ASSERT_TRUE(module->DatabaseOpen);
        // The test calls OpenLocalDatabase directly, so it also enters the file's name in the
        // options itself before the actions are updated.
        module->Options.CurrentDatabaseFileName = name.isEmpty() ? file : name;
        module->UpdateActions();
    }
    // Runs one statement over the module's own connection, so that it belongs to a transaction the
    // module has started.
    void exec(const std::string& text)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(text);
        query.ExecSQL();
    }
    QString lastDialog() const { return dialogs.isEmpty() ? QString() : dialogs.last(); }
    // The password dialog answered with the three texts, the cipher item
    // and the auto-login box; OK pressed as a user does unless Bypass.
    void answerPasswordDialog(const QString& existing, const QString& fresh, const QString& again, int item,
                              bool autoLogin, bool bypass = false)
    {
        // Captured by value, because the presenter runs later, inside the command, when the
        // arguments of this call are gone.
        SetPasswdChangePresenter([=](TPasswdChangeForm& form) {
            form.TeEdit1->setText(existing);
            form.TeEdit2->setText(fresh);
            form.TeEdit3->setText(again);
            form.ChooseEncryption(item);
            form.cbAutoLogin->setChecked(autoLogin);
            // Accepting without OKClick passes over the dialog's own checks, so the texts reach
            // the command as they are and its own checks have to refuse them.
            if (bypass)
                return int(QDialog::Accepted);
            // OKClick returns false when the dialog refuses the texts. The answer is then
            // Rejected, as if the user had given up after the message.
            return form.OKClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
    }
    // The engine's answers for the file, asked by a component of its own.
    struct TFileCipher {
        bool encrypted = false;
        bool protectedByPassword = false;
        bool opensWith = false;
    };
    // Asks through a separate component, so that a password or cipher kept by the module's
    // connection cannot influence the answer. The first two questions come before the password is
    // set and thus depend on the file alone; CheckPassword then tries the given password without
    // opening the database.
    TFileCipher cipherOf(const QString& name, const std::string& password)
    {
        ruv::TRUVDatabase check;
        check.SetDatabaseName("CHECK");
        check.SetDatabaseFileName(name.toStdString());
        TFileCipher result;
        result.encrypted = check.IsEncrypted();
        result.protectedByPassword = check.IsPasswordProtected();
        check.CryptoParams.SetPassword(password);
        result.opensWith = check.CheckPassword();
        return result;
    }

    QString file;
    // The text of each message shown, in order. A command that asks and then reports adds two, so
    // the question is the last but one.
    QStringList dialogs;
    // Button slots for the coming messages, used from the front, one for each message. Once the
    // queue is empty the answer is mrYesSlot, so a test queues only the answer to the question and
    // the closing report takes the default.
    std::deque<int> answers;
    // Declared after dialogs and answers, which its lambda uses. Members are destroyed in reverse
    // order, so the presenter goes before the two containers.
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& d) {
        dialogs << d.MessageLabel->text();
        if (answers.empty())
            return int(mrYesSlot);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }};
    TFileDialogPresenter previousFiles;
    QStringList fileTitles;
    QString fileAnswer;
};

// ---- Backup.

TEST_F(TdmMaintenance, TheCopyOfAHundredThousandRowsDumpsAsItsSource)
{
    open();
    // 100,000 rows over five narrow tables, doubled into place by INSERT ...
    // SELECT (16,384 each, then 18,080 more links), in one transaction; and
    // a contact with text outside ASCII.
    exec("INSERT INTO Contacts (FirstName, LastName, JobTitle) VALUES ('Ann', 'Lee', 'caf\xc3\xa9 \xe2\x82\xac')");
    // One row in each of the five tables is the seed for the doubling: an INSERT ... SELECT from
    // an empty table would add nothing.
    exec("INSERT INTO Links (FromId, ToId, FromIdType, ToIdType) VALUES (1, 2, 202, 602)");
    exec("INSERT INTO pop3UIDL (MsgId) VALUES ('<m@x>')");
    exec("INSERT INTO AppCategories (Name, Color) VALUES ('Meeting \xe2\x82\xac', 255)");
    exec("INSERT INTO TaskCategories (Name, Color) VALUES ('Calls', 2)");
    exec("INSERT INTO FlagMarkers (Name, ImageIndex) VALUES ('Urgent', 1)");
    const std::vector<std::pair<std::string, std::string>> doubling = {
        {"Links", "FromId, ToId, FromIdType, ToIdType"},
        {"pop3UIDL", "MsgId"},
        {"AppCategories", "Name, Color"},
        {"TaskCategories", "Name, Color"},
        {"FlagMarkers", "Name, ImageIndex"},
    };
    module->StartTransaction();
    // Each round inserts a table into itself, so one row becomes 2, 4, 8 and after 14 rounds
    // 16,384. The id is left out of the columns, so that every new row gets its own.
    for (int round = 0; round < 14; ++round)
        for (const auto& [table, columns] : doubling)
            exec("INSERT INTO " + table + " (" + columns + ") SELECT " + columns + " FROM " + table);
    // The ids of Links run from 1 to 16,384 at this point. The first statement copies them all,
    // giving 32,768, and the second adds 1,696 more for a total of 34,464. With the other four
    // tables that makes 4 x 16,384 + 34,464 = 100,000 rows.
    for (const char* last : {"16384", "1696"})
        exec(std::string("INSERT INTO Links (FromId, ToId, FromIdType, ToIdType) SELECT FromId, ToId, FromIdType, "
                         "ToIdType FROM Links WHERE id <= ") +
             last);
    ASSERT_TRUE(module->CommitTransaction());
    int64_t rows = 0;
    // Counted through the module's own tables, which shows that the rows are visible to it after
    // the commit. The contact comes on top of the 100,000.
    for (TVelmDBTable* table : module->ZentvTables())
        rows += table->GetRecordCount();
    ASSERT_GE(rows, 100000);
    module->UpdateActions();
    ASSERT_TRUE(module->actBackupDatabase->isEnabled());

    const QString copy = dir.path() + "/copy.zt3";
    // The copy is made while the source is open in the module, as when a user starts the command.
    module->CopyDatabaseTo(copy);
    ASSERT_NE(FormProgress, nullptr);
    EXPECT_EQ(FormProgress->Label2->text(), "Complete") << FormProgress->Memo1->toPlainText().toStdString();
    EXPECT_EQ(FormProgress->Label1->text(), "Created: " + copy);
    EXPECT_EQ(FormProgress->CancelBtn->text(), "&Close");
    EXPECT_EQ(FormProgress->Memo1->toPlainText(),
              "The copying is complete. A new database has been created in the same folder. Your original database "
              "is left intact and has not changed.");
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    EXPECT_TRUE(FormProgress->grab().save(ZT_BINARY_DIR "/screenshots/backup-report.png"));

    // The table names come from the engine's list and not from the module's tables, so a table the
    // module has no component for is compared too. They are fetched before closing, since the
    // engine database is asked for them.
    std::vector<std::string> names;
    module->Zentv->EngineDatabase()->GetTableNames(&names);
    ASSERT_EQ(names.size(), 34u);
    module->CloseDatabase();
    for (const std::string& name : names) {
        const QString table = QString::fromStdString(name);
        const QStringList source = sortedDump(file, table);
        // An error message from ztsql would not be split into statements. Without this check, two
        // dumps that failed in the same way would pass as equal.
        EXPECT_GT(source.size(), 2) << name;
        EXPECT_EQ(sortedDump(copy, table), source) << name;
    }
    EXPECT_TRUE(sqlOf(copy, "SELECT COUNT(*) FROM Links").contains("\n34464\n"))
        << sqlOf(copy, "SELECT COUNT(*) FROM Links").toStdString();
    // The copy has its source's pages: the size in the header (bytes 14 and
    // 15) and no more bytes than the source.
    const auto pageSizeOf = [](const QString& name) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray head = f.read(16);
        return head.size() < 16 ? -1 : int(uint8_t(head[14])) | int(uint8_t(head[15])) << 8;
    };
    EXPECT_EQ(pageSizeOf(file), 32768);
    EXPECT_EQ(pageSizeOf(copy), pageSizeOf(file));
    EXPECT_LE(QFileInfo(copy).size(), QFileInfo(file).size());
}

TEST_F(TdmMaintenance, TheFirstBackupProposesTheDatabasesFolderAndASecondInTheSameSecondCountsOn)
{
    QDir().mkpath(dir.path() + "/db");
    const QString inFolder = dir.path() + "/db/office.zt3";
    // The database moves into a subfolder, so the folder of the database and the default backup
    // folder are different places and the proposal shows which one was taken.
    QFile::rename(file, inFolder);
    open(inFolder);
    // A new installation: the setting holds its default, the data folder.
    ASSERT_TRUE(QFileInfo(module->Options.LastBackupPath).isDir()) << module->Options.LastBackupPath.toStdString();
    // The clock counts in days, so 10:15:30 is 36,930 seconds divided by 86,400. It stands still
    // from here on, which puts both backups in the same second and forces the second name to
    // differ.
    SetTestClock(EncodeDate(2026, 12, 20) + (10 * 3600 + 15 * 60 + 30) / 86400.0);
    const QString first = dir.path() + "/db/office (12-20-2026 10-15-30 AM).zt3";
    const QString second = dir.path() + "/db/office (12-20-2026 10-15-30 AM) 2.zt3";
    for (const QString& expected : {first, second}) {
        // One slot is enough, as the command shows a single message on this path; the result
        // appears in FormProgress.
        answers = {mrNoSlot};  // "&Make Backup"
        module->actBackupDatabaseExecute();
        EXPECT_EQ(dialogs.last(), dir.path() + "/db\n" + QFileInfo(expected).fileName() +
                                      "\n\nAre you sure you want to create a backup copy of your database.");
        EXPECT_TRUE(QFileInfo::exists(expected)) << expected.toStdString();
        ASSERT_NE(FormProgress, nullptr);
        EXPECT_EQ(FormProgress->Label2->text(), "Complete");
        // The form stays after a copy until it is deleted. Removing it makes the check for a form
        // in the next round, and the check for none after the refused target, speak for their own
        // command.
        delete FormProgress;
    }
    EXPECT_EQ(module->Options.LastBackupPath, dir.path() + "/db");

    // A folder that has gone falls back to the database's; the save dialog
    // refuses the open database as its target.
    module->Options.LastBackupPath = dir.path() + "/gone";
    // In this message the Yes slot leads to the save dialog, which returns fileAnswer, here the
    // open database itself. The refusal is a second message and takes the default answer.
    answers = {mrYesSlot};
    fileAnswer = inFolder;
    module->actBackupDatabaseExecute();
    EXPECT_EQ(module->Options.LastBackupPath, dir.path() + "/db");
    ASSERT_FALSE(fileTitles.isEmpty());
    EXPECT_TRUE(fileTitles.last().startsWith("Velm Zentavo  - Create A New Backup Database File|" + dir.path() + "/db|office ("))
        << fileTitles.last().toStdString();
    EXPECT_EQ(lastDialog(), inFolder + "\n\nYou can't overwrite a database that is open.");
    EXPECT_EQ(FormProgress, nullptr);
    // Cancel copies nothing.
    const int before = QDir(dir.path() + "/db").count();
    answers = {mrCancelSlot};
    module->actBackupDatabaseExecute();
    // A new QDir is made for each count, because a QDir object keeps the listing it has read.
    EXPECT_EQ(QDir(dir.path() + "/db").count(), before);
}

TEST_F(TdmMaintenance, ATableThatFailsIsNamedAndCancelStopsAfterTheFirstTable)
{
    open();
    // Throws for one table only, so the report has to name Contacts and the copying has to go on
    // to its end with the others.
    module->CopyTableHook = [](const QString& table) {
        if (table == "Contacts")
            throw ruv::ERUVException(30000, "injected while copying");
    };
    const QString broken = dir.path() + "/broken.zt3";
    module->CopyDatabaseTo(broken);
    ASSERT_NE(FormProgress, nullptr);
    EXPECT_EQ(FormProgress->Label2->text(), "Completed, but with errors");
    const QString report = FormProgress->Memo1->toPlainText();
    EXPECT_TRUE(report.startsWith("Errors while copying:\nTable 'Contacts' was skipped ")) << report.toStdString();
    EXPECT_TRUE(report.contains("injected while copying")) << report.toStdString();
    EXPECT_TRUE(report.endsWith("Your original database is left intact and has not changed."));
    EXPECT_TRUE(sqlOf(broken, "SELECT COUNT(*) FROM Folders").contains("\n"));
    delete FormProgress;

    // Cancel pressed once the first table is done (a hook that fails
    // nothing keeps the copy table by table).
    module->CopyTableHook = [](const QString&) {};
    // Made before the copy, so that the test can connect to its progress bars in time.
    // CopyDatabaseTo takes an existing form over, which the assertion after the call confirms.
    auto* form = new TFormProgress();
    // Indicator2 counts finished tables, so the value 1 arrives after the first one. The click
    // happens inside the signal, in the middle of the copy, and the copy has to notice it before
    // the next table.
    QObject::connect(form->Indicator2, &QProgressBar::valueChanged, form, [form](int value) {
        if (value == 1)
            form->CancelBtnClick();
    });
    module->CopyDatabaseTo(dir.path() + "/cancelled.zt3");
    ASSERT_EQ(FormProgress, form);
    EXPECT_EQ(form->Label2->text(), "Completed, but with errors");
    EXPECT_EQ(form->Memo1->toPlainText(), "Errors while copying:\n\nConversion aborted.\nYour original database is "
                                          "left intact and has not changed.");
    delete form;

    // Cancel pressed while the pages are copied: the same report, and no
    // file takes the name.
    module->CopyTableHook = {};
    form = new TFormProgress();
    // Shows that the handler really met the copying phase. Without it, a copy that never showed
    // "Copying" could end with errors for another reason and still look cancelled.
    bool copying = false;
    const QString stopped = dir.path() + "/stopped.zt3";
    QObject::connect(form->Indicator, &QProgressBar::valueChanged, form, [form, &copying](int) {
        // The same bar may move in other phases, so the label decides whether the pages are being
        // copied at that moment.
        if (form->Label1->text() == "Copying") {
            copying = true;
            form->CancelBtnClick();
        }
    });
    module->CopyDatabaseTo(stopped);
    ASSERT_EQ(FormProgress, form);
    EXPECT_TRUE(copying);
    EXPECT_EQ(form->Label2->text(), "Completed, but with errors");
    EXPECT_EQ(form->Memo1->toPlainText(), "Errors while copying:\n\nConversion aborted.\nYour original database is "
                                          "left intact and has not changed.");
    EXPECT_FALSE(QFileInfo::exists(stopped));
    // Hidden files are listed as well, so that a temporary file with the target's name in it would
    // be found even if it begins with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter("stopped").size(), 0);
}

TEST_F(TdmMaintenance, TheCopyOfAnEncryptedDatabaseAsksForTheSamePassword)
{
    open();
    answers = {mrYesSlot};
    // Item 0 is the first in the cipher menu, Rijndael 128. An empty existing password is right
    // here, since the template has none.
    answerPasswordDialog("", "Geheim", "Geheim", 0, true);
    module->actSetDatabasePasswordExecute();
    ASSERT_EQ(lastDialog(), "Database options have been set successfully.");
    const QString copy = dir.path() + "/secret copy.zt3";
    module->CopyDatabaseTo(copy);
    ASSERT_NE(FormProgress, nullptr);
    EXPECT_EQ(FormProgress->Label2->text(), "Complete") << FormProgress->Memo1->toPlainText().toStdString();
    module->CloseDatabase();
    const TFileCipher cipher = cipherOf(copy, "Geheim");
    EXPECT_TRUE(cipher.encrypted);
    EXPECT_TRUE(cipher.protectedByPassword);
    EXPECT_TRUE(cipher.opensWith);
    // The same word in lower case must fail: the copy checks the password exactly and does not
    // merely report that it has one.
    EXPECT_FALSE(cipherOf(copy, "geheim").opensWith);
    QStringList prompts;
    SetPasswdPresenter([&](TPasswdForm& form) {
        prompts << form.Label3->text();
        form.TeEdit1->setText("Geheim");
        return 1;
    });
    EXPECT_TRUE(module->OpenLocalDatabase(copy));
    // Compares the whole list, so it checks two things: the prompt names the file without its
    // folder, and it appears exactly once.
    EXPECT_EQ(prompts, QStringList{"secret copy.zt3"});
    EXPECT_TRUE(module->DatabaseOpen);
}

// ---- The update rules.

TEST_F(TdmMaintenance, TheUpdateRulesFollowTheUserAndTheRights)
{
    open();
    struct TCase {
        const char* name;
        bool signedIn;
        bool administrator;
        std::vector<int> permissions;
        bool backup, repair, compact, password, orphans;
    };
    // Backup needs right 15 and no administrator. Repair and compact need an administrator who
    // also has 17 or 18 respectively, while the password and the orphan clean-up need only the
    // administrator. That is why a user with all four rights still gets backup alone.
    const TCase cases[] = {
        {"nobody signed in", false, false, {}, false, false, false, false, false},
        {"a user without rights", true, false, {}, false, false, false, false, false},
        {"a user with backup and restore", true, false, {15, 16}, true, false, false, false, false},
        {"a user with every right", true, false, {15, 16, 17, 18}, true, false, false, false, false},
        {"an administrator without 17 and 18", true, true, {15}, true, false, false, true, true},
        {"an administrator with 17", true, true, {17}, false, true, false, true, true},
        {"an administrator with 18", true, true, {18}, false, false, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        module->UserSignedIn = c.signedIn;
        module->CurrentUser.IsAdministrator = c.administrator;
        // Starts each case from 308 zero bytes, so no right is carried over from the case before.
        module->CurrentUser.Permissions = QByteArray(308, '\0');
        // Right p is stored at byte 3 + p, for example right 15 at byte 18 and right 18 at byte
        // 21.
        for (int p : c.permissions)
            module->CurrentUser.Permissions[3 + p] = 1;
        module->UpdateActions();
        const auto expect = [](QAction* action, bool on) {
            EXPECT_EQ(action->isEnabled(), on) << action->objectName().toStdString();
            EXPECT_EQ(action->isVisible(), on) << action->objectName().toStdString();
        };
        expect(module->actBackupDatabase, c.backup);
        // Restore stays off in every case, right 16 included.
        expect(module->actRestoreDatabase, false);
        expect(module->actRepairDatabase, c.repair);
        expect(module->actCompactDatabase, c.compact);
        expect(module->actSetDatabasePassword, c.password);
        // Only the enabled state is checked here, whereas the other actions are also hidden when
        // they are not allowed.
        EXPECT_EQ(module->actFixOrphanedRecords->isEnabled(), c.orphans);
    }
    // Every action is found by name, and the orphan clean-up sits in the
    // Tools menu's "Admin" submenu.
    for (const char* name : {"actBackupDatabase", "actRestoreDatabase", "actRepairDatabase", "actCompactDatabase",
                             "actSetDatabasePassword", "actFixOrphanedRecords"})
        EXPECT_NE(module->Action(name), nullptr) << name;
    ASSERT_NE(module->AdminSubmenuItem, nullptr);
    EXPECT_TRUE(module->AdminSubmenuItem->actions().contains(module->actFixOrphanedRecords));
    module->CloseDatabase();
    module->UpdateActions();
    EXPECT_FALSE(module->actBackupDatabase->isEnabled());
}

// ---- Repair and compact.

// A table RECORDS whose fifth record's chain of pages is damaged in the
// file, as the engine's repair tests damage theirs.
void addDamagedRecords(const QString& file)
{
    int32_t pageSize = 0;
    {
        ruv::TRUVDatabase database;
        database.SetDatabaseName("MAKE");
        database.SetDatabaseFileName(file.toStdString());
        database.Open();
        pageSize = database.Options.PageSize();
        ruv::TRUVTable table;
        table.SetDatabaseName("MAKE");
        table.SetTableName("RECORDS");
        table.FieldDefs().Add("ID", ftAutoInc, 0, true);
        // Three pages wide, so that a record cannot fit into one page and has to be stored as a
        // chain.
        table.FieldDefs().Add("BODY", ftFixedChar, 3 * pageSize, false);
        table.IndexDefs().Add("PK_RECORDS", "ID", ixPrimary);
        table.CreateTable();
        table.Open();
        for (int i = 1; i <= 9; ++i) {
            table.Append();
            // The marker stands behind pageSize + 100 letters, so it lies beyond the first page of
            // its record. The number at its end tells the nine records apart, and the whole text
            // of 2 x pageSize + 106 bytes fits the field.
            table.FieldByName("BODY")->SetAsString(std::string(size_t(pageSize) + 100, 'a') + "MARK0" +
                                                   std::to_string(i) + std::string(size_t(pageSize), 'b'));
            table.Post();
        }
        table.Close();
        database.Close();
    }
    // Read only after the block above has closed and destroyed the components, so the file is
    // complete and nothing writes over the damage later.
    std::string bytes = ruv::testsupport::FileBytes(file.toStdString());
    const size_t at = bytes.find("MARK05");
    ASSERT_NE(at, std::string::npos);
    // Looks backwards from the marker for the nearest "ACSP", the mark in the header of the page
    // that holds it. Bytes 8 and 9 after it are then overwritten.
    const size_t page = bytes.rfind("ACSP", at);
    ASSERT_NE(page, std::string::npos);
    bytes[page + 8] = '\x7f';
    bytes[page + 9] = '\x7f';
    ruv::testsupport::WriteFileBytes(file.toStdString(), bytes);
}

TEST_F(TdmMaintenance, ARepairedDatabaseOpensWithEveryTable)
{
    addDamagedRecords(file);
    open();
    answers = {mrYesSlot};
    // Passing the action as sender gives the wording for a user who chose the command; a null
    // sender, used further down, gives the wording for a repair the program asks for itself.
    module->actRepairDatabaseExecute(module->actRepairDatabase);
    // The question and the result must both be there before the last but one is read.
    ASSERT_GE(dialogs.size(), 2);
    EXPECT_TRUE(dialogs[dialogs.size() - 2].startsWith("This will attempt to fix index errors"));
    EXPECT_EQ(lastDialog(), "Repair finished successfully.");
    EXPECT_TRUE(module->Connected());
    EXPECT_TRUE(module->DatabaseOpen);
    EXPECT_FALSE(module->MaintenanceBusy);
    for (TVelmDBTable* table : module->ZentvTables())
        EXPECT_TRUE(table->GetActive());
    EXPECT_EQ(DBProgressForm, nullptr);
    module->CloseDatabase();
    // Nine records were written and the one with the damaged chain is lost, so 8 remain: the
    // repair keeps what it can still read.
    EXPECT_TRUE(sqlOf(file, "SELECT COUNT(*) FROM RECORDS").contains("\n8\n")) << sqlOf(file, "SELECT ID FROM RECORDS").toStdString();

    // Asked without a sender, the question says why.
    open();
    answers = {mrCancelSlot};
    module->actRepairDatabaseExecute(nullptr);
    EXPECT_TRUE(lastDialog().startsWith("It appears your database requires a repair to fix index errors"));
    EXPECT_TRUE(lastDialog().endsWith("make a duplicate copy of your database file."));
}

TEST_F(TdmMaintenance, AModeTheOwnerWidenedStaysThroughRepairAndCompactionAndTheJournalTakesIt)
{
    // Fixes the mask for this process, so the result does not depend on the shell the test runs
    // from. A file newly created with 0666 would come out as 0644 under it, so 0640 can only mean
    // that the owner's mode was carried over.
    const mode_t previous = ::umask(022);
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    open();
    module->StartTransaction();
    exec("INSERT INTO Links (FromId) VALUES (1)");
    EXPECT_TRUE(module->CommitTransaction());
    // The journal is checked after a commit, as a write is what brings it about. The second check,
    // after repair and compaction, shows that a journal of the replaced file takes the mode as
    // well.
    EXPECT_EQ(FileModeOf(file + "-journal"), "0o640");
    answers = {mrYesSlot};
    module->actRepairDatabaseExecute(module->actRepairDatabase);
    EXPECT_EQ(lastDialog(), "Repair finished successfully.");
    EXPECT_EQ(FileModeOf(file), "0o640");
    answers = {mrYesSlot};
    module->actCompactDatabaseExecute();
    EXPECT_EQ(lastDialog(), "Compacting has finished.");
    EXPECT_EQ(FileModeOf(file), "0o640");
    module->StartTransaction();
    exec("INSERT INTO Links (FromId) VALUES (2)");
    EXPECT_TRUE(module->CommitTransaction());
    EXPECT_EQ(FileModeOf(file + "-journal"), "0o640");
    module->CloseDatabase();
    ::umask(previous);
}

TEST_F(TdmMaintenance, ARepairThatThrowsLeavesTheDatabaseDisconnected)
{
    open();
    // Taken after opening, so anything the opening itself writes is already included and the
    // comparison concerns the repair alone.
    const QByteArray before = fileDigest(file);
    // The hook is called with the name of each step and throws at "engine", which puts the failure
    // inside the repair, after the question has been answered.
    module->MaintenanceStepHook = [](const QString& step) {
        if (step == "engine")
            throw ruv::ERUVException(30000, "injected repair failure");
    };
    answers = {mrYesSlot};
    module->actRepairDatabaseExecute(module->actRepairDatabase);
    EXPECT_EQ(lastDialog(), "Error occurred while repairing the database file. Original database is restored.");
    EXPECT_FALSE(module->Connected());
    EXPECT_FALSE(module->DatabaseOpen);
    EXPECT_FALSE(module->MaintenanceBusy);
    EXPECT_EQ(fileDigest(file), before);
    // It opens again from the File menu.
    module->MaintenanceStepHook = {};
    // Opening again shows more than the equal digest: the failed repair has left no state behind
    // in the module that blocks the file.
    open();
}

TEST_F(TdmMaintenance, ACompactionWhoseIndexStepFailsReportsOnlyThatAndStaysOpen)
{
    open();
    // The index must be connected, otherwise the hook below would sit on a component the
    // compaction might not reach.
    ASSERT_TRUE(module->VyrFT->GetConnected());
    // Set on the engine database of the index and not on the main one, so the main file is
    // compacted normally and only the second part fails.
    module->VyrFT->EngineDatabase()->OperationStepHook = [](const std::string& step) {
        if (step == "open")
            throw ruv::ERUVException(30000, "injected index failure");
    };
    answers = {mrYesSlot};
    module->actCompactDatabaseExecute();
    EXPECT_EQ(lastDialog(), "Error occurred while compacting the search index file. Original index is restored.");
    // Searches all messages and not only the last, since a false report about the main file could
    // have come before the one about the index.
    EXPECT_FALSE(dialogs.join("|").contains("compacting the database file"));
    EXPECT_TRUE(module->Connected());
    EXPECT_TRUE(module->DatabaseOpen);
    EXPECT_TRUE(module->Folders->GetActive());
    // Taken off before the second half, which needs a compaction that succeeds for both files.
    module->VyrFT->EngineDatabase()->OperationStepHook = {};
    module->VyrFT->SetConnected(false);

    // Without a failure both files are compacted and everything is open.
    module->CloseDatabase();
    open();
    answers = {mrYesSlot};
    module->actCompactDatabaseExecute();
    EXPECT_EQ(lastDialog(), "Compacting has finished.");
    EXPECT_TRUE(module->VyrFT->GetConnected());
    EXPECT_TRUE(module->FTLexicon->GetActive());
    EXPECT_TRUE(module->DatabaseOpen);
}

// ---- The database password.

TEST_F(TdmMaintenance, ThePasswordCommandEnciphersWithTheChosenAlgorithm)
{
    // Pairs the place in the menu with the engine's constant, as the two are numbered separately.
    // The caption ties the place to the algorithm by name.
    const struct {
        int item;  // in the cipher menu
        const char* caption;
        int cipher;
    } cases[] = {
        {1, "Rijndael 256", ruv::craRijndael_256},
        {5, "Square", ruv::craSquare},
        {11, "DES Triple 24", ruv::craDES_Triple_24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        // Writes a new template over the file, so each cipher starts from a plain database without
        // a password; "" is then the right existing password in every round.
        schema::WriteTemplate(file.toStdString());
        open();
        ASSERT_EQ(TPasswdChangeForm::EncryptionItemCaption(c.item), c.caption);
        answers = {mrYesSlot};
        answerPasswordDialog("", "Geheim 1", "Geheim 1", c.item, true);
        module->actSetDatabasePasswordExecute();
        EXPECT_EQ(lastDialog(), "Database options have been set successfully.");
        EXPECT_TRUE(module->DatabaseOpen);
        // The cipher is checked in four places: the open connection, the header on disk, a
        // separate component and, further down, a connection opened afresh. A value changed only
        // in memory would pass the first and fail the others.
        EXPECT_EQ(int(module->Zentv->EngineDatabase()->CryptoParams.CryptoAlgorithm()), c.cipher);
        module->CloseDatabase();
        EXPECT_EQ(headerCipherOf(file), c.cipher);
        const TFileCipher cipher = cipherOf(file, "Geheim 1");
        EXPECT_TRUE(cipher.encrypted);
        EXPECT_TRUE(cipher.protectedByPassword);
        EXPECT_TRUE(cipher.opensWith);
        // The next open asks for it, and the engine reports the algorithm.
        int asked = 0;
        SetPasswdPresenter([&](TPasswdForm& form) {
            ++asked;
            form.TeEdit1->setText("Geheim 1");
            return 1;
        });
        // Calls the module directly instead of open(), as only the prompt and the cipher matter
        // here and not the actions.
        ASSERT_TRUE(module->OpenLocalDatabase(file));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(int(module->Zentv->EngineDatabase()->CryptoParams.CryptoAlgorithm()), c.cipher);
        module->CloseDatabase();
        SetPasswdPresenter({});
    }
}

TEST_F(TdmMaintenance, RemovingThePasswordGivesAPlainFile)
{
    open();
    answers = {mrYesSlot};
    answerPasswordDialog("", "Geheim", "Geheim", 0, true);
    module->actSetDatabasePasswordExecute();
    ASSERT_EQ(lastDialog(), "Database options have been set successfully.");
    answers = {mrYesSlot};
    // Two empty new passwords ask for removal, and this time the existing one has to be right.
    answerPasswordDialog("Geheim", "", "", 0, true);
    module->actSetDatabasePasswordExecute();
    EXPECT_EQ(lastDialog(), "Database options have been set successfully.");
    module->CloseDatabase();
    // The engine's answer and the header byte are both asked, as a file could lose its password
    // and still be enciphered.
    EXPECT_FALSE(cipherOf(file, "").encrypted);
    EXPECT_EQ(headerCipherOf(file), 0);
    int asked = 0;
    SetPasswdPresenter([&](TPasswdForm&) {
        ++asked;
        return 2;
    });
    open();
    // A prompt would be declined and make open() fail; the count states plainly that there was
    // none.
    EXPECT_EQ(asked, 0);
}

TEST_F(TdmMaintenance, OnlyTheAutoLoginBoxWritesTheSideFileAndLeavesTheDatabase)
{
    open();
    const QString side = file + ".ini";
    // The file is opened and closed once before the digest, so changes made by a first opening are
    // not blamed on the command. Both digests are taken with the file closed.
    module->CloseDatabase();
    const QByteArray before = fileDigest(file);
    open();
    answers = {mrYesSlot};
    // Three empty texts on a database without a password change nothing there, which leaves the
    // cleared box as the only wish.
    answerPasswordDialog("", "", "", 0, false);
    module->actSetDatabasePasswordExecute();
    EXPECT_EQ(sideValue(side, "Database", "AutoDBLogin"), "0");
    module->CloseDatabase();
    EXPECT_EQ(fileDigest(file), before);
    QFile sideFile(side);
    ASSERT_TRUE(sideFile.open(QIODevice::ReadOnly));
    // Compared in lower case, so the word is found in any spelling. The setting may be kept beside
    // the database, but nothing named after a password.
    EXPECT_FALSE(sideFile.readAll().toLower().contains("password"));

    // The box starts as the side file says.
    open();
    // Starts as true, the opposite of what is expected, so the test also fails if the dialog is
    // never shown.
    bool shownChecked = true;
    SetPasswdChangePresenter([&](TPasswdChangeForm& form) {
        shownChecked = form.cbAutoLogin->isChecked();
        EXPECT_TRUE(form.encLabel->isVisibleTo(&form));
        EXPECT_TRUE(form.tbEnc->isVisibleTo(&form));
        EXPECT_EQ(form.windowTitle(), "Zentavo - Database Password Options and Encryption");
        EXPECT_EQ(form.smEnc->text(), "Rijndael 128");
        return int(QDialog::Rejected);
    });
    answers = {mrYesSlot};
    module->actSetDatabasePasswordExecute();
    EXPECT_FALSE(shownChecked);
}

TEST_F(TdmMaintenance, TheEnginesDefaultPasswordCountsAsNone)
{
    {
        ruv::TRUVDatabase plain;
        plain.SetDatabaseName("PLAIN");
        plain.SetDatabaseFileName(file.toStdString());
        plain.Exclusive = true;
        ruv::TRUVCryptoParamsEditor crypto;
        crypto.SetCryptoAlgorithm(ruv::craRijndael_128);
        crypto.SetPassword(ruv::EngineDefaultPassword().view());
        ruv::TRUVOptionsEditor options;
        ASSERT_TRUE(plain.ChangeDatabaseSettings(&options, &crypto));
    }
    // Makes sure that the file really is enciphered; on a plain file the rest of the test would
    // prove nothing.
    ASSERT_TRUE(cipherOf(file, "").encrypted);
    // Opening asks, as for any password; the command then counts it as none.
    SetPasswdPresenter([](TPasswdForm& form) {
        form.TeEdit1->setText(QString::fromStdString(std::string(ruv::EngineDefaultPassword().view())));
        return 1;
    });
    open();
    answers = {mrYesSlot};
    // The existing password is left empty although the file has been opened with one: the command
    // must treat the engine's default like no password, and "Neu" must then replace it.
    answerPasswordDialog("", "Neu", "Neu", 0, true);
    module->actSetDatabasePasswordExecute();
    EXPECT_EQ(lastDialog(), "Database options have been set successfully.");
    module->CloseDatabase();
    EXPECT_TRUE(cipherOf(file, "Neu").opensWith);
}

TEST_F(TdmMaintenance, ThePasswordChecksRefuseWithTheirMessages)
{
    open();
    answers = {mrYesSlot};
    answerPasswordDialog("", "Geheim", "Geheim", 0, true);
    module->actSetDatabasePasswordExecute();
    ASSERT_EQ(lastDialog(), "Database options have been set successfully.");
    module->CloseDatabase();
    SetPasswdPresenter([](TPasswdForm& form) {
        form.TeEdit1->setText("Geheim");
        return 1;
    });
    open();
    // One digest serves all four cases, since none of them may touch the database. It is compared
    // only at the end, after closing.
    const QByteArray before = fileDigest(file);
    // A null message stands for one that is checked only for the letters it complains about. In
    // the Cyrillic texts the literal is broken before the "1", because a hexadecimal escape takes
    // every hexadecimal digit that follows and would read \x8c1 as one character.
    const struct {
        const char* name;
        const char* existing;
        const char* fresh;
        const char* again;
        const char* message;
    } cases[] = {
        {"different new passwords", "Geheim", "one", "One", "Both of the NEW passwords must be the same."},
        {"a wrong existing password", "geheim", "one", "one",
         "You must enter the EXISTING password in order to make any changes."},
        {"Cyrillic letters", "Geheim", "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c" "1",
         "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c" "1", nullptr},
        {"the same password with another cipher", "Geheim", "Geheim", "Geheim",
         "The password has not changed, so the database was not enciphered again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, so a side file found afterwards was written by that case and
        // not by an earlier one.
        QFile::remove(file + ".ini");
        answers = {mrYesSlot};
        // The dialog's own OK is bypassed so that the command's checks count.
        answerPasswordDialog(QString::fromUtf8(c.existing), QString::fromUtf8(c.fresh), QString::fromUtf8(c.again), 5,
                             false, true);
        module->actSetDatabasePasswordExecute();
        if (c.message)
            EXPECT_EQ(lastDialog(), c.message);
        else
            EXPECT_TRUE(lastDialog().contains(QString::fromUtf8("\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c")))
                << lastDialog().toStdString();
        // A refusal must not cost the user the open database.
        EXPECT_TRUE(module->DatabaseOpen);
        // Only the unchanged password still writes the side file.
        EXPECT_EQ(QFileInfo::exists(file + ".ini"), c.message && QByteArray(c.message).startsWith("The password has"));
    }
    module->CloseDatabase();
    EXPECT_EQ(fileDigest(file), before);
    EXPECT_TRUE(cipherOf(file, "Geheim").opensWith);
    // The dialog itself refuses in the same words.
    TPasswdChangeForm form;
    form.CheckExistingPassword = [](const QString& typed) { return typed == "Geheim"; };
    form.TeEdit1->setText("wrong");
    form.TeEdit2->setText("a");
    form.TeEdit3->setText("b");
    EXPECT_FALSE(form.OKClick());
    EXPECT_EQ(lastDialog(), "Both of the NEW passwords must be the same.");
}

TEST_F(TdmMaintenance, ThePasswordDialogShowsItsCipherMenu)
{
    open();
    SetPasswdChangePresenter([](TPasswdChangeForm& form) {
        form.show();
        form.adjustSize();
        QMenu* menu = form.smEnc->menu();
        // The lower left corner of the button in the dialog's coordinates. It serves twice, to
        // open the menu on the screen and to draw it at the same place in the picture.
        const QPoint at = form.smEnc->mapTo(&form, QPoint(0, form.smEnc->height()));
        menu->popup(form.mapToGlobal(at));
        // Gives the dialog and the menu a chance to be laid out and painted before they are
        // grabbed.
        QCoreApplication::processEvents();
        // Twelve entries match the items 0 to 11 that ChooseEncryption is given in the other
        // tests, with DES Triple 24 as item 11.
        EXPECT_EQ(menu->actions().size(), 12);
        EXPECT_EQ(menu->actions().first()->text(), "Rijndael 128");
        EXPECT_EQ(menu->actions().last()->text(), "DES Triple 24");
        // The menu is a window of its own: it is drawn over the dialog.
        QPixmap picture = form.grab();
        const QPixmap popup = menu->grab();
        // The menu may reach beyond the dialog to the right or below, so the picture takes the
        // larger extent of the two and is filled white where neither draws.
        QPixmap whole(std::max(picture.width(), at.x() + popup.width()),
                      std::max(picture.height(), at.y() + popup.height()));
        whole.fill(Qt::white);
        QPainter painter(&whole);
        painter.drawPixmap(0, 0, picture);
        painter.drawPixmap(at, popup);
        // The painter must let go of the pixmap before it is saved.
        painter.end();
        QDir().mkpath(ZT_BINARY_DIR "/screenshots");
        EXPECT_TRUE(whole.save(ZT_BINARY_DIR "/screenshots/database-password.png"));
        menu->hide();
        EXPECT_TRUE(form.Label7->text().endsWith("office.zt3"));
        return int(QDialog::Rejected);
    });
    answers = {mrYesSlot};
    module->actSetDatabasePasswordExecute();
}

// ---- Orphaned mail bodies.

TEST_F(TdmMaintenance, OnlyTheOrphanedBodiesGoWhateverTheirSize)
{
    open();
    // Bodies 1 (size 10) and 2 (size 0) are referenced, 3 and 4 are not;
    // four messages, one without a body, so the counts are equal.
    for (int size : {10, 0, 5, 0})
        exec("INSERT INTO EmailBody (MsgId, SizeOfEmail) VALUES ('m', " + std::to_string(size) + ")");
    // Body 2 is used by two messages and must still be kept once. The NULL matters because in SQL
    // a NOT IN over a list with a NULL in it is never true, so a deletion written that way would
    // remove nothing.
    for (const char* body : {"1", "2", "2", "NULL"})
        exec(std::string("INSERT INTO EmailList (Subject, BodyId) VALUES ('s', ") + body + ")");
    exec("INSERT INTO pop3UIDL (MsgId) VALUES ('kept')");
    ASSERT_EQ(module->EmailBody->GetRecordCount(), module->EmailList->GetRecordCount());
    const QString bodies = "SELECT id FROM EmailBody ORDER BY id";

    // A statement that fails deletes nothing and says so.
    module->Zentv->WriteFailureHook = [](const std::string& operation) { return operation != "ExecSQL"; };
    answers = {mrYesSlot};
    module->actFixOrphanedRecordsExecute();
    // Taken off at once, so the second run below meets no failure.
    module->Zentv->WriteFailureHook = {};
    EXPECT_TRUE(lastDialog().startsWith("The orphaned records could not be removed; nothing was deleted."))
        << lastDialog().toStdString();
    EXPECT_EQ(module->EmailBody->GetRecordCount(), 4);

    answers = {mrYesSlot};
    module->actFixOrphanedRecordsExecute();
    EXPECT_EQ(lastDialog(), "Repair finished successfully. You may Compact the database now to reduce the database "
                            "file size on disk.");
    EXPECT_EQ(DBProgressForm, nullptr);
    // Reads the ids that are left in order, since a count of 2 would not show whether the right
    // bodies stayed.
    TVelmDBQuery query(module->Zentv.get());
    query.GetSQL()->SetText("SELECT id FROM EmailBody ORDER BY id");
    query.Open();
    QStringList left;
    for (query.First(); !query.GetEof(); query.Next())
        left << QString::number(query.GetAsInteger("id"));
    query.Close();
    EXPECT_EQ(left, (QStringList{"1", "2"}));
    // The known UIDL survives as long as there are messages; the next step shows it going when
    // there are none.
    EXPECT_EQ(module->pop3UIDL->GetRecordCount(), 1);

    // With no message at all every body goes, and so do the known UIDLs.
    exec("DELETE FROM EmailList");
    answers = {mrYesSlot};
    module->actFixOrphanedRecordsExecute();
    EXPECT_EQ(module->EmailBody->GetRecordCount(), 0);
    EXPECT_EQ(module->pop3UIDL->GetRecordCount(), 0);
    // "&Cancel" touches nothing.
    answers = {mrCancelSlot};
    // The question itself adds one message. Exactly one more means that no report followed, so the
    // command ended at Cancel.
    const int shown = dialogs.size();
    module->actFixOrphanedRecordsExecute();
    EXPECT_EQ(dialogs.size(), shown + 1);
}

}  // namespace
