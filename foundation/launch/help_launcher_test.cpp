// Help requests in two processes: a stand-in viewer holding the viewer's
// instance name, a stand-in viewer program in a temporary program folder, and
// neither.
#include "foundation/launch/help_launcher.h"

#include "foundation/launch/launch_test_support.h"
#include "foundation/keystore/key_store.h"

namespace {

// The record a stand-in viewer writes, once it is whole: the viewer creates
// the file before it writes its lines, each ended by a line break.
QString readWhenWritten(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray written;
    do {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            written = file.readAll();
        if (written.endsWith('\n'))
            return QString::fromUtf8(written);
        QThread::msleep(20);
    } while (timer.elapsed() < 15000);
    return written.isEmpty() ? QString("<nothing written>") : QString::fromUtf8(written);
}

QString lastParams()
{
    TKeyStore store;
    if (!store.OpenKey(HelpRequestKey(), false))
        return "<no key>";
    return store.ReadString("LastParams");
}

TEST(HelpTopic, CleanedAsTheViewerExpects)
{
    const struct {
        const char* topic;
        const char* cleaned;
    } cases[] = {
        {"", "Welcome"},
        {"Contacts.html", "Contacts"},
        {"Notes.htm", "Notes"},
        {"Notes.HTML", "Notes.HTML"},  // exact case only
        {"Say \"hi\".html#x", "Say hi#x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanHelpTopic(c.topic), c.cleaned) << c.topic;
}

class HelpLauncherTest : public ::testing::Test {
protected:
    PrivateDesktop desktop_;
};

TEST_F(HelpLauncherTest, ARunningViewerIsHandedTheRequest)
{
    const QString record = desktop_.root + "/viewer-record";
    QProcess viewer;
    viewer.start(HELP_VIEWER_PROBE, {record});
    ASSERT_TRUE(viewer.waitForReadyRead(15000)) << viewer.readAllStandardError().toStdString();
    ASSERT_EQ(viewer.readLine().trimmed(), "ready");

    EXPECT_EQ(ShowHelpTopic(""), 0);
    EXPECT_EQ(readWhenWritten(record), "-goto\nWelcome\n");
    EXPECT_EQ(lastParams(), "-goto \"Welcome\"");
    ASSERT_TRUE(viewer.waitForFinished(15000));
    EXPECT_EQ(viewer.exitCode(), 0);

    QFile::remove(record);
    viewer.start(HELP_VIEWER_PROBE, {record});
    ASSERT_TRUE(viewer.waitForReadyRead(15000));
    EXPECT_EQ(ShowHelpSearch("find \"exact\" words"), 0);
    EXPECT_EQ(readWhenWritten(record), "-search\nfind exact words\n");
    EXPECT_EQ(lastParams(), "-search \"find exact words\"");
    ASSERT_TRUE(viewer.waitForFinished(15000));
}

TEST_F(HelpLauncherTest, WithoutARunningViewerTheViewerProgramIsStarted)
{
    const QString record = desktop_.root + "/started-record";
    QDir().mkpath(desktop_.root + "/program/Help");
    const QString program = desktop_.root + "/program/Help/zthelp";
    PrivateDesktop::writeFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + record.toUtf8() +
                                           ".tmp\nmv " + record.toUtf8() + ".tmp " + record.toUtf8() + "\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

    EXPECT_EQ(ShowHelpTopic("Address Book.html"), 1);
    EXPECT_EQ(readWhenWritten(record), "-nosplash\n-goto\nAddress Book\n");
    EXPECT_EQ(lastParams(), "-goto \"Address Book\"");

    QFile::remove(record);
    EXPECT_EQ(ShowHelpSearch("$HOME; `id`"), 1);
    EXPECT_EQ(readWhenWritten(record), "-nosplash\n-search\n$HOME; `id`\n");
}

TEST_F(HelpLauncherTest, NeitherViewerNorProgramGivesZero)
{
    EXPECT_EQ(ShowHelpTopic("Welcome"), 0);
    EXPECT_EQ(lastParams(), "-goto \"Welcome\"");
}

} // namespace
