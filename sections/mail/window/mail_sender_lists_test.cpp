// The mail slice reads the spam checks' sender lists from "whitelist.txt"
// and "blacklist.txt" of the data files folder when it is made, and writes
// them back whole.
#include "sections/mail/window/mail_window_test_support.h"

#include "app/settings/app_settings.h"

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
