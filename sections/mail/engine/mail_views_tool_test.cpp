// The mail tool's commands over the list's views: "list --date N --today
// DAY" keeps the rows the list keeps for that date tab on that day, and
// "groups COLUMN" gives the list's groups with their counts.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_test_peers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MailViewsTool, ListByDateAndGroupsFollowTheList)
{
    UseProgramResources(ZentavoArtwork());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    // Keeps the program's home inside the temporary folder for this test.
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    const QString file = dir.path() + "/office.zt3";
    ruv::StartDatabaseEngine();
    mail::RegisterMailEngine();
    schema::WriteTemplate(file.toStdString());
    {
        // The module lives in its own block, so it is destroyed before the database engine is
        // stopped below.
        Tdm module;
        module.Zentv->UseLocalEngine("Zentv");
        module.Zentv->SetDatabaseFileName(file.toStdString());
        module.Zentv->SetConnected(true);
        ASSERT_TRUE(module.OpenTables());
        module.StartAdministratorSession();
        // The default folders have to exist before their ids are looked up in the next lines.
        mail::MailOf(module)->EnsureDefaultMailFolders();
        const int inbox = mail::SpecialMailFolderId(module, mail::kMailInbox);
        const int deleted = mail::SpecialMailFolderId(module, mail::kMailDeleted);
        struct Row {
            int Folder;
            const char* Subject;
            const char* From;
            TDateTime Sent;
        };
        // 21 December 2026 is a Monday, so the rows sit on the edges of that week: its first
        // moment, its last millisecond, the millisecond before it and the first moment after it.
        // The fifth lies inside the week, on Tuesday at noon, but in Deleted, so it can only be
        // dropped for its folder.
        const Row rows[] = {
            {inbox, "Monday early", "ann@example.org", EncodeDate(2026, 12, 21)},
            {inbox, "Sunday late", "bob@example.org", EncodeDate(2026, 12, 27) + EncodeTime(23, 59, 59, 999)},
            {inbox, "Sunday before", "ann@example.org", EncodeDate(2026, 12, 20) + EncodeTime(23, 59, 59, 999)},
            {inbox, "Next Monday", "ann@example.org", EncodeDate(2026, 12, 28)},
            {deleted, "Deleted this week", "cy@example.org", EncodeDate(2026, 12, 22) + 0.5},
        };
        for (const Row& row : rows) {
            TVelmDBQuery insert(module.Zentv.get());
            insert.GetSQL()->SetText("INSERT INTO EmailList (FolderId, Subject, RawSentFrom, SentFrom, EmailSentDate, "
                                     "HasReadMU, EmailSize, MailType, Priority, FlagId, SpamIndex) "
                                     "VALUES (:F, :S, :R, :R2, :D, 0, 10, 0, 2, 0, 0)");
            insert.ParamByName("F").SetAsInteger(row.Folder);
            insert.ParamByName("S").SetAsWideString(QString::fromUtf8(row.Subject).toStdU16String());
            insert.ParamByName("R").SetAsWideString(QString::fromUtf8(row.From).toStdU16String());
            insert.ParamByName("R2").SetAsWideString(QString::fromUtf8(row.From).toStdU16String());
            insert.ParamByName("D").SetAsDateTime(row.Sent);
            insert.ExecSQL();
        }
        // The tool opens the same file from another process, so the database is closed and the
        // engine stopped before its first run.
        module.CloseDatabase();
    }
    ruv::StopDatabaseEngine();

    const QString tool = QStringLiteral(MAILTOOL);
    int status = -1;
    // Runs the tool and gives the subjects in the order printed, one JSON object to a line. The
    // exit status lands in the shared variable, so a check after a call sees the latest run. Empty
    // output still splits into one empty piece, which is skipped, so no rows give an empty list.
    auto subjects = [&](const QStringList& Arguments) {
        QStringList found;
        const QByteArray out = RunTool(tool, QStringList{file} + Arguments, {}, status);
        for (const QByteArray& line : out.trimmed().split('\n'))
            if (!line.isEmpty())
                found << QJsonDocument::fromJson(line).object().value("subject").toString();
        return found;
    };
    // "This Week" on a Wednesday: Monday 00:00 through Sunday 23:59:59.999,
    // the top folder without Deleted.
    EXPECT_EQ(subjects({"list", "--date", "3", "--today", "2026-12-23"}), (QStringList{"Monday early", "Sunday late"}));
    EXPECT_EQ(status, 0);
    // "Today" on the Sunday, the Inbox alone.
    EXPECT_EQ(subjects({"list", "--folder", "1310", "--date", "1", "--today", "2026-12-27"}),
              QStringList{"Sunday late"});
    // "Yesterday" on the next Monday.
    EXPECT_EQ(subjects({"list", "--date", "2", "--today", "2026-12-28"}), QStringList{"Sunday late"});
    // "ALL": everything outside Deleted and Spam.
    EXPECT_EQ(subjects({"list", "--date", "0", "--today", "2026-12-28"}).size(), 4);
    // The day must be in ISO form. The tool refuses this one with status 2 before it lists
    // anything.
    RunTool(tool, {file, "list", "--date", "3", "--today", "23.12.2026"}, {}, status);
    EXPECT_EQ(status, 2);

    // Three of the four Inbox rows are from ann and one from bob. The row from cy is in Deleted
    // and makes no group.
    EXPECT_EQ(RunTool(tool, {file, "groups", "From Sender", "--folder", "1310"}, {}, status),
              QByteArray("ann@example.org\t3\nbob@example.org\t1\n"));
    EXPECT_EQ(status, 0);
    // A number picks the column by its index and a caption by its text, and both ways are tried
    // here. Without a folder argument the top folder is grouped, which leaves out the Deleted row,
    // hence 4 and not 5.
    EXPECT_EQ(RunTool(tool, {file, "groups", "2"}, {}, status), QByteArray("No File Attachments\t4\n"));
    EXPECT_EQ(RunTool(tool, {file, "groups", "Folder"}, {}, status), QByteArray("Inbox\t4\n"));
    // A caption that matches no column gives status 2 as well, so a mistyped name can be told from
    // a list without groups.
    RunTool(tool, {file, "groups", "Nowhere"}, {}, status);
    EXPECT_EQ(status, 2);
}

}  // namespace
