// The mail slice reads the spam checks' sender lists from "whitelist.txt"
// and "blacklist.txt" of the data files folder when it is made, and writes
// them back whole; the Tools menu opens them for editing.
#include "sections/mail/window/mail_window_test_support.h"

#include "app/settings/app_settings.h"
#include "foundation/launch/launch_test_support.h"
#include "sections/mail/window/mail_sender_list_files.h"

#include <QAction>
#include <QMenu>

namespace {

class MailSenderLists : public mailtest::MailWindowTest {};

TEST_F(MailSenderLists, TheSliceReadsAndWritesTheListFiles)
{
    const QString folder = DataFilesFolder();
    QDir().mkpath(folder);
    auto write = [](const QString& Path, const QByteArray& Bytes) {
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    };
    write(folder + "/whitelist.txt", "friend@example.org\nboss@example.org\n");
    write(folder + "/blacklist.txt", "spam@example.com");
    mail::TdmMail fresh(*module_);
    EXPECT_EQ(fresh.Whitelist.Entries(), (QStringList{"friend@example.org", "boss@example.org"}));
    EXPECT_EQ(fresh.Blacklist.Entries(), QStringList{"spam@example.com"});
    EXPECT_EQ(fresh.FindInBlacklist(QStringLiteral("Spam@Example.com")), 0);
    EXPECT_EQ(fresh.FindInWhitelist(QStringLiteral("BOSS@example.org")), 1);
    EXPECT_EQ(fresh.FindInWhitelist(QStringLiteral("spam@example.com")), -1);
    EXPECT_EQ(fresh.FindInWhitelist(QString()), -1);

    ASSERT_TRUE(fresh.Whitelist.Add(QStringLiteral("new@example.net")));
    QString error;
    ASSERT_TRUE(fresh.SaveWhitelist(error)) << error.toStdString();
    mail::TdmMail again(*module_);
    EXPECT_EQ(again.Whitelist.Count(), 3);
    EXPECT_EQ(again.FindInWhitelist(QStringLiteral("NEW@example.net")), 2);
}

}  // namespace

namespace {

// The Tools menu's two list entries open the list files in the desktop's
// text editor (a recording one here) and the program reads a list again
// when its file changes on disk.
class MailSenderListFiles : public mailtest::MailWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.ready);
        MailWindowTest::SetUp();
        QProcess mime;
        mime.start("xdg-mime", {"default", "recorder.desktop", "text/plain"});
        ASSERT_TRUE(mime.waitForFinished(15000) && mime.exitCode() == 0);
    }
    QAction* entry(const QString& Caption) const
    {
        for (QAction* item : module_->ToolsSubmenuItem->actions())
            if (item->text() == Caption)
                return item;
        return nullptr;
    }
    PrivateDesktop desktop;
    DialogRecorder dialogs;
};

TEST_F(MailSenderListFiles, TheToolsEntriesOpenTheListFilesAndAnEditCountsAtOnce)
{
    // Before the mail section registers them the two entries are stand-ins.
    ASSERT_NE(entry("Edit Mailer White List"), nullptr);
    EXPECT_FALSE(entry("Edit Mailer White List")->isEnabled());
    InstallSenderListEditing(*module_);
    InstallSenderListEditing(*module_);
    QAction* white = entry("Edit Mailer White List");
    QAction* black = entry("Edit Black List");
    ASSERT_NE(white, nullptr);
    ASSERT_NE(black, nullptr);
    EXPECT_TRUE(white->isEnabled());
    EXPECT_TRUE(black->isEnabled());
    EXPECT_EQ(module_->ToolsSubmenuItem->actions().indexOf(black),
              module_->ToolsSubmenuItem->actions().indexOf(white) + 1);

    // A list without a file is written from what the slice holds, then opened.
    const QString whitelist = DataFilesFolder() + "/whitelist.txt";
    const QString blacklist = DataFilesFolder() + "/blacklist.txt";
    QFile::remove(whitelist);
    QFile::remove(blacklist);
    slice().Whitelist.Assign({"friend@example.org"});
    white->trigger();
    QFile written(whitelist);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("friend@example.org\r\n"));
    written.close();
    QList<QStringList> calls = desktop.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], QStringList{whitelist});

    // The user's edit is read back while the program runs.
    PrivateDesktop::writeFile(whitelist, "friend@example.org\r\nnew@example.net\r\n");
    EXPECT_TRUE(mailtest::pumpUntil([this] { return slice().FindInWhitelist("NEW@example.net") == 1; }, 10000));

    // An editor that saves by replacing the file is followed too.
    // An empty list is a blank line, so the desktop takes it for text.
    black->trigger();
    QFile empty(blacklist);
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_EQ(empty.readAll(), QByteArray("\r\n"));
    empty.close();
    EXPECT_EQ(slice().Blacklist.Count(), 0);
    EXPECT_EQ(desktop.WaitForCalls(2).value(1), QStringList{blacklist});
    PrivateDesktop::writeFile(blacklist + ".new", "spam@example.com\n");
    ASSERT_TRUE(QFile::remove(blacklist));
    ASSERT_TRUE(QFile::rename(blacklist + ".new", blacklist));
    EXPECT_TRUE(mailtest::pumpUntil([this] { return slice().FindInBlacklist("spam@example.com") == 0; }, 10000));
    PrivateDesktop::writeFile(blacklist, "spam@example.com\r\nmore@example.com\r\n");
    EXPECT_TRUE(mailtest::pumpUntil([this] { return slice().Blacklist.Count() == 2; }, 10000));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
}

}  // namespace
