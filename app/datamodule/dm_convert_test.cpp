// Converting a version-1 database written by the independent writer of the
// older formats (legacy/testdata/oldformats.py pim): the new file's name,
// every row and kind split, the widened columns and copied indexes read back
// through ztsql, the old file untouched, the encrypted sample, Cancel, and
// the report window's screenshot.
#include "app/datamodule/dm_test_support.h"

#include "app/database/old_database_conversion.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

namespace {

QString run(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (code)
        *code = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

QByteArray digest(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class TdmConvert : public TdmTestBase {
protected:
    void SetUp() override
    {
        ruv::StartDatabaseEngine();
        TdmTestBase::SetUp();
    }
    void TearDown() override
    {
        delete FormProgress;
        module.reset();
        ruv::StopDatabaseEngine();
    }
    QString sample(const QString& name, const QString& password = {})
    {
        const QString out = dir.path() + "/" + name;
        QStringList arguments{ZT_SOURCE_DIR "/legacy/testdata/oldformats.py", "pim", out};
        if (!password.isEmpty()) {
            QFile file(dir.path() + "/password");
            file.open(QIODevice::WriteOnly);
            file.write(password.toUtf8());
            file.close();
            arguments << "--password-file" << file.fileName();
        }
        int code = -1;
        const QString output = run("/usr/bin/python3", arguments, &code);
        EXPECT_EQ(code, 0) << output.toStdString();
        return out;
    }
    QString sql(const QString& file, const QString& text)
    {
        return run(ZT_BINARY_DIR "/devtools/ztsql", {"-c", text, file});
    }
    QString dump(const QString& file, const QString& table)
    {
        return run(ZT_BINARY_DIR "/devtools/ztsql", {"-dump", table, file});
    }

    QStringList dialogs;
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& d) {
        dialogs << d.MessageLabel->text();
        return int(mrYesSlot);
    }};
};

TEST_F(TdmConvert, ConvertsIntoTheNextFreeNameAndLeavesTheOldFileAsItWas)
{
    const QString old = sample("Family.zt");
    for (const char* taken : {"/Family.zt3", "/Family (2).zt3"}) {
        QFile file(dir.path() + taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray before = digest(old);
    const QDateTime modified = QFileInfo(old).lastModified();
    module->ConvertOldDatabase(old);
    const QString created = dir.path() + "/Family (3).zt3";
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join("|").toStdString();
    ASSERT_NE(FormProgress, nullptr);
    EXPECT_EQ(FormProgress->Label1->text(), "Created: " + created);
    EXPECT_EQ(FormProgress->Label2->text(), "Complete") << FormProgress->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(FormProgress->Memo1->toPlainText().startsWith("The conversion is complete."));
    EXPECT_EQ(FormProgress->CancelBtn->text(), "&Close");
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    EXPECT_TRUE(FormProgress->grab().save(ZT_BINARY_DIR "/screenshots/convert-report.png"));
    EXPECT_EQ(module->Options.mruDatabases.Items(), QStringList{created});
    EXPECT_EQ(digest(old), before);
    EXPECT_EQ(QFileInfo(old).lastModified(), modified);

    // Every row of every table, the kinds split between the two tables.
    for (const QString& table : ConvertedTableNames()) {
        if (table == "DayViewEvents" || table == "Contacts")
            continue;
        EXPECT_TRUE(sql(created, "SELECT COUNT(*) FROM " + table).contains("\n2\n")) << table.toStdString();
    }
    EXPECT_EQ(sql(created, "SELECT Subject, EventKind FROM DayViewEvents ORDER BY Subject"),
              QString::fromUtf8("Subject\tEventKind\nDentist\t0\nLunch \xc3\xa0 deux\t0\n"));
    EXPECT_EQ(sql(created, "SELECT Subject, EventKind FROM TaskEvents ORDER BY Subject"),
              "Subject\tEventKind\nCall back\t1\nWrite report\t1\n");
    EXPECT_TRUE(sql(created, "SELECT COUNT(*) FROM Contacts").contains("\n5\n"));
    const QString contacts = sql(created, "SELECT Name, Age, Title, Money FROM Contacts ORDER BY Age");
    EXPECT_TRUE(contacts.contains(QString::fromUtf8("anna\t41\tGr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xe4\xb8\xad")))
        << contacts.toStdString();
    // Wide fixed text became variable text of the same length, memos wide.
    const QString folders = dump(created, "Folders");
    EXPECT_TRUE(folders.contains("WIDESTRING")) << folders.toStdString();
    EXPECT_FALSE(folders.contains("WIDECHAR")) << folders.toStdString();
    EXPECT_TRUE(folders.contains("WIDEMEMO")) << folders.toStdString();
    EXPECT_TRUE(folders.contains("BySampleCaption")) << folders.toStdString();
    EXPECT_TRUE(dump(created, "Contacts").contains("ByBorn"));
    // The tables that version lacked are there.
    for (const char* table : {"dbBoss", "Bookmarks", "Vault", "EMailRules", "EmailAccounts", "EmailList", "EmailBody"})
        EXPECT_TRUE(sql(created, QString("SELECT COUNT(*) FROM ") + table).contains("\n0\n")) << table;
}

TEST_F(TdmConvert, AnEncryptedSampleGivesAnEncryptedResultThatAsksForItsPassword)
{
    const QString old = sample("Secret.zt", "Geheim");
    QStringList prompts;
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
    EXPECT_EQ(prompts, QStringList{"Zentavo - Enter Database Password|Secret.zt"});
    {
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
    // Opening it asks for the password and takes the old one. (The sample's
    // tables carry made-up columns, which the upgrade of the open then
    // refuses; a real version-1 file has the columns the upgrade expects.)
    module->mruDatabasesClick(created);
    SetPasswdPresenter(previous);
    EXPECT_EQ(prompts, (QStringList{"Zentavo - Enter Database Password|Secret.zt",
                                    "Zentavo - Enter Database Password|Secret.zt3"}));
    EXPECT_FALSE(dialogs.join("|").contains("The password you have entered is incorrect."));
    module->CloseDatabase();
}

// Stops once the first table is through.
class TCancelAfterFirst : public TConversionProgress {
public:
    void Step(const QString& Text) override { steps << Text; }
    void TablePercent(int) override {}
    void TablesDone(int Done, int) override { done = Done; }
    bool CancelRequested() override { return done >= 1; }
    QStringList steps;
    int done = 0;
};

TEST_F(TdmConvert, CancelAfterTheFirstTableIsReportedAndTheOldFileStays)
{
    const QString old = sample("Family.zt");
    const QByteArray before = digest(old);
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
    EXPECT_TRUE(errors.endsWith("Conversion aborted.")) << errors.toStdString();
    EXPECT_EQ(progress.done, 1);
    target.Close();
    source.Close();
    EXPECT_EQ(digest(old), before);
}

TEST_F(TdmConvert, AFileThatIsGoneOrNoOldDatabaseSaysSo)
{
    module->ConvertOldDatabase(dir.path() + "/gone.zt");
    QFile junk(dir.path() + "/junk.zt");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    module->ConvertOldDatabase(junk.fileName());
    EXPECT_EQ(dialogs, (QStringList{"Unable to open and convert this database file because it doesn't exist.",
                                    "Unable to open and convert this database file."}));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/junk.zt3"));
}

} // namespace
