// A feed through the program, as a user adds and reads one: "Add a New Feed
// Account..." with the feed's address on the clipboard, "Get New Messages
// for Selected Feed" against the loopback web server, the item selected and
// its preview's feed lines read and shot.
#include "program/drive/drive_test_support.h"

#include "sections/mail/engine/mail_test_peers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveMailFeed, AFeedAddedFromTheClipboardIsFetchedAndItsItemShowsItsLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    QDir().mkpath(dir.path() + "/web");
    FeedWebServer server(dir.path() + "/web");
    const QString url = server.Http(QStringLiteral("/feeds/rss092.xml"));

    ASSERT_TRUE(MakeQuietDriveHome(dir.path() + "/home"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), DriveScreenshotFolder());
    const TDriveRun run = RunDrive(dir.path() + "/home",
                                   "section 9\nmail feed " + url +
                                       "\nmail getfeed\nmail list\nmail select \"Episode one\"\nmail preview\n"
                                       "screenshot mail-feed-drive\nquit\n",
                                   {file, "-nosplash"}, environment);
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QString all = run.Lines.join('\n');
    const QStringList feed = run.LinesStartingWith("FEED ");
    ASSERT_EQ(feed.size(), 1) << all.toStdString();
    EXPECT_NE(feed[0], "FEED 0") << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("GETFEED done"))) << all.toStdString();
    EXPECT_TRUE(server.Requests().contains(QStringLiteral("/feeds/rss092.xml")));
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("COUNTS 2 2 2"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("FEEDLINE 532||http://radio.example.org/1.mp3|http://radio.example.org/1.mp3")))
        << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("FEEDLINE -1|Type:|audio/mpeg|"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("FEEDLINE 33||Original Article|http://radio.example.org/1")))
        << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT ").size(), 1);
}

}  // namespace
