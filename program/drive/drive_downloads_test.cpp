// The download window and "Clear Download Cache" through the program, with
// pages of a web server on 127.0.0.1 (Python's http.server).
#include "program/drive/drive_test_support.h"

#include "platform/webfetch/webfetch_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives one run of the program that downloads four addresses, lists the cache, clears it through
// the menu action and lists it again. The script's order carries the test: the first listing must
// show the two served files, the second none. A local test server answers the requests, and the
// printed lines are compared by their prefixes.
TEST(DriveDownloads, TheDownloadWindowFillsTheCacheAndTheToolsMenuEmptiesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    TFetchTestServer server(FetchTestServerScript(), dir.path() + "/sent");
    ASSERT_TRUE(server.Running());
    QProcessEnvironment environment;
    // Handed over empty, so that a proxy set on the machine does not stand between the program and
    // the local server.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        environment.insert(name, QString());
    // The number in an address is the size served: 2048 is shown as "2 kb", 10 as "10 b". The star
    // is not part of the second address, and the fourth, which ends in a slash without a file
    // name, gets no ITEM line.
    const QString urls = server.Url("/ok/2048/one.gif") + " *" + server.Url("/ok/10/two.png") + " " +
                         server.Url("/missing/three.gif") + " " + server.Url("/folder/");
    const TDriveRun run = RunDrive(home,
                                   "downloads " + urls +
                                       "\n"
                                       "downloads cache\n"
                                       "action actClearDownloadCache\n"
                                       "downloads cache\nquit\n",
                                   {"-nosplash"}, environment);
    ASSERT_EQ(run.ExitCode, 0) << (run.Lines.join('\n') + run.ErrorOutput).toStdString();
    EXPECT_EQ(run.LinesStartingWith("ITEM "),
              (QStringList{"ITEM 1 " + server.Url("/ok/2048/one.gif") + " one.gif 2 kb",
                           "ITEM 2 " + server.Url("/ok/10/two.png") + " two.png 10 b",
                           "ITEM 3 " + server.Url("/missing/three.gif") + " three.gif Unable to download (404)"}));
    // One failed download does not turn the result into a cancel.
    EXPECT_EQ(run.LinesStartingWith("RESULT "), QStringList{"RESULT OK"});
    EXPECT_EQ(run.LinesStartingWith("CACHED "), (QStringList{"CACHED one.gif 2048", "CACHED two.png 10"}));
    EXPECT_EQ(run.LinesStartingWith("ACTION "), QStringList{"ACTION actClearDownloadCache enabled"});
    EXPECT_EQ(run.LinesStartingWith("CACHE "), (QStringList{"CACHE files=2", "CACHE files=0"}));
}

} // namespace
