// Converting a version-1 database written by the independent writer of the
// older formats (legacy/testdata/oldformats.py pim) with the columns that
// version had: the new file's name, every row and kind split, the widened
// columns and copied indexes read back through ztsql, the result opened as
// the user opens it, the old file untouched, the encrypted sample, Cancel,
// and the report window's screenshot.
#include "app/datamodule/dm_test_support.h"

#include "app/database/old_database_conversion.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/passwd_form.h"
#include "foundation/dialogs/progress_forms.h"
#include "legacy/dataset/database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

namespace {

// Returns standard output followed by standard error as one text, so a failing tool's own message
// ends up in the failed expectation. The program gets up to 120000 milliseconds, two minutes, to
// finish.
QString run(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (code)
        *code = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Hashes the whole content, so two equal digests before and after a conversion show that no byte
// of the file changed.
QByteArray digest(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Each test gets a running engine, a module and a folder of its own. The helpers write a version-1
// sample, read back what the sample should hold, and look into the converted file from a separate
// process.
class TdmConvert : public TdmTestBase {
protected:
    void SetUp() override
    {
        // The engine runs before the base sets up and stops last in TearDown, after the module and
        // its database objects are gone.
        ruv::StartDatabaseEngine();
        TdmTestBase::SetUp();
    }
    void TearDown() override
    {
        // ConvertOldDatabase leaves its report window standing and takes up a window it finds, so
        // each test removes its own. A test that never converted deletes a null pointer, which
        // does nothing.
        delete FormProgress;
        module.reset();
        ruv::StopDatabaseEngine();
    }
    // Has the Python writer create the old database and returns its path. The writer also leaves a
    // list of expected records beside it, which records() reads. An empty password gives a plain
    // file.
    QString sample(const QString& name, const QString& password = {})
    {
        const QString out = dir.path() + "/" + name;
        QStringList arguments{ZT_SOURCE_DIR "/legacy/testdata/oldformats.py", "pim", out};
        if (!password.isEmpty()) {
            QFile file(dir.path() + "/password");
            file.open(QIODevice::WriteOnly);
            file.write(password.toUtf8());
            // Closed before the script starts, so that the buffered password is in the file by the
            // time the script reads it.
            file.close();
            arguments << "--password-file" << file.fileName();
        }
        int code = -1;
        const QString output = run("/usr/bin/python3", arguments, &code);
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(code, 0) << output.toStdString();
        return out;
    }
    // The records the sample's writer wrote, from its expected lines.
    static QList<QJsonObject> records(const QString& sample)
    {
        QFile file(sample + ".expected.jsonl");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QJsonObject> found;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            // Lines of another kind are passed over. The empty piece after the last line break
            // parses to an empty object and drops out here too.
            if (object["kind"].toString() == "record")
                found << object;
        }
        // Guards the loops over this list: with no records they would pass without having checked
        // anything.
        EXPECT_EQ(found.size(), 47);
        return found;
    }
    // Picks a record by its id, its first wide text and its first whole number.
    static QString rowCondition(const QJsonObject& record)
    {
        QString where = QString("id = %1").arg(record["id"].toInt());
        const QJsonObject values = record["values"].toObject();
        bool text = false, number = false;
        // The object iterates in key order. With id 4 and the values A = "x€", B = 2.5, C = 7 the
        // result is "id = 4 AND A = 'x€' AND C = 7": toInt() gives 0 for 2.5, so B is no whole
        // number, and zero or negative numbers are not used either. A record without such values
        // is picked by its id alone.
        for (auto value = values.begin(); value != values.end(); ++value) {
            if (!text && value->isString() && value->toString().contains(QChar(0x20ac))) {
                where += QString(" AND %1 = '%2'").arg(value.key(), value->toString());
                text = true;
            } else if (!number && value->isDouble() && value->toDouble() == double(value->toInt()) &&
                       value->toInt() > 0) {
                where += QString(" AND %1 = %2").arg(value.key()).arg(value->toInt());
                number = true;
            }
        }
        return where;
    }
    // Asks the command line tool, so the answer comes from the file on disk and not from the
    // module's memory. The output is a header line and then one line for each row, with tabs
    // between columns, which is why counts are matched as "\n1\n": 10 or 11 would not fit.
    QString sql(const QString& file, const QString& text)
    {
        return run(ZT_BINARY_DIR "/devtools/ztsql", {"-c", text, file});
    }
    // Prints the table's structure as text, with column types and index names.
    QString dump(const QString& file, const QString& table)
    {
        return run(ZT_BINARY_DIR "/devtools/ztsql", {"-dump", table, file});
    }

    // Collects the text of each message the module would show; the presenter answers yes at once,
    // so no test waits for a user. Declared before the presenter, it outlives the lambda that
    // writes to it.
    QStringList dialogs;
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& d) {
        dialogs << d.MessageLabel->text();
        return int(mrYesSlot);
    }};
};

TEST_F(TdmConvert, ConvertsIntoTheNextFreeNameAndLeavesTheOldFileAsItWas)
{
    const QString old = sample("Family.zt");
    // Empty files take the first two names, so the conversion has to move on to "Family (3).zt3".
    for (const char* taken : {"/Family.zt3", "/Family (2).zt3"}) {
        QFile file(dir.path() + taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray before = digest(old);
    // The time catches a rewrite with the very same bytes, which the digest would miss.
    const QDateTime modified = QFileInfo(old).lastModified();
    module->ConvertOldDatabase(old);
    const QString created = dir.path() + "/Family (3).zt3";
    // A conversion that succeeds speaks through its report window alone and raises no message.
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join("|").toStdString();
    ASSERT_NE(FormProgress, nullptr);
    EXPECT_EQ(FormProgress->Label1->text(), "Created: " + created);
    EXPECT_EQ(FileModeOf(created), "0o600");
    EXPECT_EQ(FormProgress->Label2->text(), "Complete") << FormProgress->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(FormProgress->Memo1->toPlainText().startsWith("The conversion is complete."));
    EXPECT_EQ(FormProgress->CancelBtn->text(), "&Close");
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    EXPECT_TRUE(FormProgress->grab().save(ZT_BINARY_DIR "/screenshots/convert-report.png"));
    // The new file enters the recent list only when there were no errors, so this also confirms a
    // conversion without errors.
    EXPECT_EQ(module->Options.mruDatabases.Items(), QStringList{created});
    EXPECT_EQ(digest(old), before);
    EXPECT_EQ(QFileInfo(old).lastModified(), modified);

    // Every row of every table, found by its id and a text and a number of
    // its own; the kinds split between the two tables.
    for (const QJsonObject& record : records(old)) {
        const QString table = record["table"].toString();
        const QString where = rowCondition(record);
        // The old file kept both kinds in one table. "Call back" with kind 1 is looked for in
        // TaskEvents, "Dentist" with kind 0 stays in DayViewEvents.
        const QString home = table == "DayViewEvents" && record["values"].toObject()["EventKind"].toInt() == 1
                                 ? QStringLiteral("TaskEvents")
                                 : table;
        // Exactly one match is wanted, so a row copied twice fails just as a lost one does.
        EXPECT_TRUE(sql(created, "SELECT COUNT(*) FROM " + home + " WHERE " + where).contains("\n1\n"))
            << home.toStdString() << " " << where.toStdString();
    }
    EXPECT_EQ(sql(created, "SELECT Subject, EventKind FROM DayViewEvents ORDER BY Subject"),
              QString::fromUtf8("Subject\tEventKind\nDentist\t0\nLunch \xc3\xa0 deux\t0\n"));
    EXPECT_EQ(sql(created, "SELECT Subject, EventKind FROM TaskEvents ORDER BY Subject"),
              "Subject\tEventKind\nCall back\t1\nWrite report\t1\n");
    // The 8-bit memos became wide ones, the indexes were copied.
    const QString folders = dump(created, "Folders");
    EXPECT_TRUE(folders.contains("`Notes` WIDEMEMO")) << folders.toStdString();
    EXPECT_TRUE(folders.contains("ByParentId")) << folders.toStdString();
    // The tables that version lacked are there, and those the first open
    // makes, with the structure version.
    for (const char* table : {"Bookmarks", "Vault", "EMailRules", "EmailAccounts", "EmailList", "EmailBody",
                              "pop3UIDL", "FileLinkProperties", "SpreadSheets", "FinanceTrans"})
        EXPECT_TRUE(sql(created, QString("SELECT COUNT(*) FROM ") + table).contains("\n0\n")) << table;
    EXPECT_TRUE(sql(created, "SELECT WStringValue01 FROM dbBoss WHERE MsgId = 'dbStructureVersion'").contains("2.5"));

    // The result opens as the user opens it, with every folder of the old file.
    ASSERT_TRUE(module->OpenDatabase(created, true, false, {}, {}, 0, {}, {})) << module->LastOpenError.toStdString();
    EXPECT_TRUE(module->DatabaseOpen);
    EXPECT_EQ(module->Folders->GetRecordCount(), 11);
    module->CloseDatabase();
    // Looked at after closing, so that messages from the opening and from the closing both count.
    EXPECT_FALSE(dialogs.join("|").contains("Unable")) << dialogs.join("|").toStdString();
}

TEST_F(TdmConvert, AnEncryptedSampleGivesAnEncryptedResultThatAsksForItsPassword)
{
    const QString old = sample("Secret.zt", "Geheim");
    QStringList prompts;
    // Stands in for the password window: it notes the title and the file name shown, types the
    // password and accepts. The one before is kept so it can be put back.
    const TPasswdPresenter previous = SetPasswdPresenter([&](TPasswdForm& form) {
        prompts << form.windowTitle() + "|" + form.Label3->text();
        form.TeEdit1->setText("Geheim");
        return 1;
    });
    module->ConvertOldDatabase(old);
    const QString created = dir.path() + "/Secret.zt3";
    ASSERT_NE(FormProgress, nullptr);
    EXPECT_EQ(FormProgress->Label2->text(), "Complete") << FormProgress->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(FormProgress->Memo1->toPlainText().contains("encrypted with the password"));
    // Asked once only: the check that ends the conversion opens the new file with the password
    // already given.
    EXPECT_EQ(prompts, QStringList{"Zentavo - Enter Database Password|Secret.zt"});
    {
        // A handle of its own, closed and destroyed before the module opens the same file. Both
        // protection flags are read before any password is set.
        ruv::TRUVDatabase check;
        check.SetDatabaseName("CHECK");
        check.SetDatabaseFileName(created.toStdString());
        EXPECT_TRUE(check.IsEncrypted());
        EXPECT_TRUE(check.IsPasswordProtected());
        check.CryptoParams.SetPassword("Geheim");
        EXPECT_TRUE(check.CheckPassword());
        check.Open();
        EXPECT_TRUE(check.Connected());
        check.Close();
    }
    // Opening it asks for the password, takes the old one, and every row
    // of the old file is there.
    module->mruDatabasesClick(created);
    // Put back once the last prompt is through, because the lambda refers to prompts, which dies
    // with this test.
    SetPasswdPresenter(previous);
    // The outer parentheses keep the macro from taking the commas in the list for its own.
    EXPECT_EQ(prompts, (QStringList{"Zentavo - Enter Database Password|Secret.zt",
                                    "Zentavo - Enter Database Password|Secret.zt3"}));
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join("|").toStdString();
    ASSERT_TRUE(module->DatabaseOpen);
    for (const QJsonObject& record : records(old)) {
        const QString table = record["table"].toString();
        const QString home = table == "DayViewEvents" && record["values"].toObject()["EventKind"].toInt() == 1
                                 ? QStringLiteral("TaskEvents")
                                 : table;
        // The helper sql() passes no password, so the rows of this encrypted file are counted over
        // the module's open connection.
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(("SELECT COUNT(*) AS N FROM " + home + " WHERE " + rowCondition(record)).toStdString());
        query.Open();
        EXPECT_EQ(query.GetAsInteger("N"), 1) << home.toStdString();
        query.Close();
    }
    module->CloseDatabase();
}

// Stops once the first table is through.
class TCancelAfterFirst : public TConversionProgress {
public:
    void Step(const QString& Text) override { steps << Text; }
    void TablePercent(int) override {}
    void TablesDone(int Done, int) override { done = Done; }
    // False until TablesDone has reported one finished table, so the first table is copied in full
    // before the stop.
    bool CancelRequested() override { return done >= 1; }
    QStringList steps;
    int done = 0;
};

TEST_F(TdmConvert, CancelAfterTheFirstTableIsReportedAndTheOldFileStays)
{
    const QString old = sample("Family.zt");
    const QByteArray before = digest(old);
    // Both databases are opened by hand, much as ConvertOldDatabase does it, so that ConvertTables
    // can be given a progress object that cancels at a known point.
    ruv::legacy::TvelmDatabase source;
    source.SetDatabaseName("eDB");
    source.SetDatabaseFileName(old.toStdString());
    source.SetReadOnly(true);
    source.SetConnected(true);
    ruv::TRUVDatabase target;
    target.SetDatabaseName("aDB");
    target.SetDatabaseFileName((dir.path() + "/cancelled.zt3").toStdString());
    target.CreateDatabase();
    target.Open();
    TCancelAfterFirst progress;
    const QString errors = ConvertTables(source, target, progress);
    // ConvertOldDatabase searches the errors for this very text to decide that the partial file is
    // thrown away, so the wording matters.
    EXPECT_TRUE(errors.endsWith("Conversion aborted.")) << errors.toStdString();
    EXPECT_EQ(progress.done, 1);
    target.Close();
    source.Close();
    EXPECT_EQ(digest(old), before);
}

TEST_F(TdmConvert, AFileThatIsGoneOrNoOldDatabaseSaysSo)
{
    module->ConvertOldDatabase(dir.path() + "/gone.zt");
    // The name has the right suffix but the content is no database, so this call passes the
    // existence test and fails only on connecting.
    QFile junk(dir.path() + "/junk.zt");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    module->ConvertOldDatabase(junk.fileName());
    EXPECT_EQ(dialogs, (QStringList{"Unable to open and convert this database file because it doesn't exist.",
                                    "Unable to open and convert this database file."}));
    // The old file is connected before a name or a partial file for the new one is made, so a
    // failure there leaves nothing behind.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/junk.zt3"));
}

} // namespace
