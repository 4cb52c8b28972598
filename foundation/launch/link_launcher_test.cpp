// Launching links through a real xdg-open on a private desktop whose handler
// records what it is given; the data module's side through a recording host.
#include "foundation/launch/link_launcher.h"

#include "foundation/launch/launch_test_support.h"
#include "testing/support/outside_reference.h"

#include <QImage>

namespace {

class LinkLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdg-open").isEmpty())
            return MissingReference("xdg-open is not installed (package xdg-utils)");
        ASSERT_TRUE(desktop_.ready) << "xdg-mime could not register the recorder";
        ResetLaunchSwitches();
        png_ = desktop_.root + "/picture.png";
        ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(png_));
    }
    void TearDown() override { ResetLaunchSwitches(); }

    void AskNothing()
    {
        SetAskBeforeLaunchingURL(false);
        SetAskBeforeLaunchingMail(false);
        SetAskBeforeLaunchingFile(false);
        SetAskBeforeStartingDialer(false);
    }

    PrivateDesktop desktop_;
    QString png_;
};

TEST_F(LinkLauncherTest, AddressesMailAndFilesReachTheHandlerAsOneExactArgument)
{
    AskNothing();
    DialogRecorder dialogs;
    const struct {
        QString link;
        QString argument;
    } cases[] = {
        {"www.example.org", "http://www.example.org"},
        {"https://example.org/a b?c=$HOME;d", "https://example.org/a b?c=$HOME;d"},
        {"someone@example.org", "mailto:someone@example.org"},
        {png_, png_},
        {"file://" + png_, png_},
    };
    for (const auto& c : cases) {
        desktop_.ClearCalls();
        LaunchUrl(c.link);
        const QList<QStringList> calls = desktop_.WaitForCalls(1);
        ASSERT_EQ(calls.size(), 1) << c.link.toStdString();
        EXPECT_EQ(calls[0], QStringList{c.argument}) << c.link.toStdString();
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
}

TEST_F(LinkLauncherTest, HelpLinksNeverAsk)
{
    DialogRecorder dialogs;
    LaunchUrl("zthelp://Contacts");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(LinkLauncherTest, DontShowAgainClearsEachSwitchAndTheNextLaunchDoesNotAsk)
{
    const struct {
        const char* name;
        bool (*get)();
        std::function<void()> launch;
        QString question;
    } cases[] = {
        {"url", &AskBeforeLaunchingURL, [] { LaunchUrl("www.example.org"); }, "launch this hyperlink?"},
        {"mail", &AskBeforeLaunchingMail, [] { LaunchUrl("a@example.org"); }, "Mail client with this Mail address?"},
        {"file", &AskBeforeLaunchingFile, [this] { LaunchUrl(png_); }, "open this file/folder?"},
        {"dialer", &AskBeforeStartingDialer, [] { DialPhoneNumber("+1 555 0100"); }, "dial this number?"},
    };
    for (const auto& c : cases) {
        desktop_.ClearCalls();
        {
            DialogRecorder dialogs(mrYesSlot, true);
            c.launch();
            ASSERT_EQ(dialogs.messages.size(), 1) << c.name;
            EXPECT_TRUE(dialogs.messages[0].endsWith(c.question)) << dialogs.messages[0].toStdString();
            EXPECT_EQ(dialogs.captions[0], QString(c.get == &AskBeforeStartingDialer ? "&Start Dialer" : "&Launch"));
        }
        EXPECT_FALSE(c.get()) << c.name;
        EXPECT_EQ(desktop_.WaitForCalls(1).size(), 1) << c.name;
        desktop_.ClearCalls();
        DialogRecorder silent;
        c.launch();
        EXPECT_TRUE(silent.messages.isEmpty()) << c.name;
        EXPECT_EQ(desktop_.WaitForCalls(1).size(), 1) << c.name;
    }
}

TEST_F(LinkLauncherTest, CancelOpensNothingAndKeepsAsking)
{
    DialogRecorder dialogs(mrNoSlot, true);
    LaunchUrl("www.example.org");
    LaunchUrl("www.example.org");
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(AskBeforeLaunchingURL());
    EXPECT_EQ(dialogs.messages[0], "www.example.org\n\nAre you sure you want to launch this hyperlink?");
    QThread::msleep(300);
    EXPECT_TRUE(desktop_.Calls().isEmpty());
}

TEST_F(LinkLauncherTest, ProgramsScriptsAndDesktopEntriesAreRefused)
{
    AskNothing();
    const QString program = desktop_.root + "/tool";
    PrivateDesktop::writeFile(program, "\x7F" "ELF binary");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QString script = desktop_.root + "/script.png";  // no executable bit, a harmless name
    PrivateDesktop::writeFile(script, "#!/bin/sh\necho hi\n");
    const QString entry = desktop_.root + "/launcher.desktop";
    PrivateDesktop::writeFile(entry, "[Desktop Entry]\nType=Application\nName=x\nExec=/bin/true\n");
    const QString linkToProgram = desktop_.root + "/picture-link.png";
    QFile::link(program, linkToProgram);

    for (const QString& file : {program, script, entry, linkToProgram, "file://" + program}) {
        DialogRecorder dialogs;
        LaunchUrl(file);
        ASSERT_EQ(dialogs.messages.size(), 1) << file.toStdString();
        const QString shown = file.startsWith("file://") ? program : file;
        EXPECT_TRUE(dialogs.messages[0].contains(shown)) << dialogs.messages[0].toStdString();
        EXPECT_TRUE(dialogs.messages[0].contains("Links never start programs")) << dialogs.messages[0].toStdString();
    }
    // Even with every question switched off, a harmless file still opens and
    // it is the only thing that reached the handler.
    LaunchUrl(png_);
    desktop_.WaitForCalls(1);
    QThread::msleep(500);
    const QList<QStringList> calls = desktop_.Calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], QStringList{png_});
    EXPECT_FALSE(IsProgramFile(desktop_.root));  // folders are no programs
}

TEST_F(LinkLauncherTest, FilesTheDesktopCannotOpenShowTheNearestText)
{
    AskNothing();
    const QString pdf = desktop_.root + "/paper.pdf";
    PrivateDesktop::writeFile(pdf, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");
    const QString locked = desktop_.root + "/locked.png";
    QFile::copy(png_, locked);
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    const bool root = QFileInfo(locked).isReadable();  // root reads everything
    const struct {
        QString link;
        QString text;
    } cases[] = {
        {pdf, "There is no application associated with the given filename extension."},
        {desktop_.root + "/missing.png", "The specified file was not found."},
        {desktop_.root + "/no-folder/missing.png", "The specified path was not found."},
        {locked, root ? QString() : "The operating system denied access to the specified file."},
    };
    for (const auto& c : cases) {
        if (c.text.isEmpty())
            continue;
        DialogRecorder dialogs;
        LaunchUrl(c.link);
        ASSERT_EQ(dialogs.messages.size(), 1) << c.link.toStdString();
        EXPECT_EQ(dialogs.messages[0], c.link + "\n" + c.text);
    }
    EXPECT_EQ(ShellOpenErrorText(31), "There is no application associated with the given filename extension.");
    EXPECT_EQ(ShellOpenErrorText(4), "");
    QThread::msleep(300);
    EXPECT_TRUE(desktop_.Calls().isEmpty());
}

TEST_F(LinkLauncherTest, NotesAndDatabasesGoToTheDataModule)
{
    AskNothing();
    RecordingLaunchHost host;
    const QString open = desktop_.root + "/Data.zt3";
    const QString other = desktop_.root + "/DATA.zt3";  // another file on Linux
    const QString note = desktop_.root + "/memo.ZTN";
    for (const QString& file : {open, other, note})
        PrivateDesktop::writeFile(file, "x");
    QFile::link(open, desktop_.root + "/alias.zt3");
    host.openDatabase = open;

    LaunchUrl(open);
    LaunchUrl(desktop_.root + "/alias.zt3");
    LaunchUrl(desktop_.root + "/missing.zt3");
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(" | ").toStdString();

    LaunchUrl(note);
    LaunchUrl(other);
    EXPECT_EQ(host.calls, (QStringList{"OpenLink ztnote://" + note + " 1", "ConfirmDatabaseLink " + other,
                                       "ShowOpenProgress Opening ... " + other + " 78 0", "CloseDatabase",
                                       "OpenDatabaseFile " + other, "RememberDatabaseFile " + other,
                                       "CloseOpenProgress"}));

    host.calls.clear();
    host.openSucceeds = false;
    LaunchUrl(other);
    EXPECT_EQ(host.calls, (QStringList{"ConfirmDatabaseLink " + other, "ShowOpenProgress Opening ... " + other + " 78 0",
                                       "CloseDatabase", "OpenDatabaseFile " + other, "CloseDatabase",
                                       "CloseOpenProgress"}));

    // The database question is the only one, whatever the file switch says,
    // and a "no" (or a file that is no database) closes nothing.
    for (const bool askFiles : {false, true}) {
        SetAskBeforeLaunchingFile(askFiles);
        DialogRecorder dialogs;
        host.calls.clear();
        host.switchConfirmed = false;
        LaunchUrl(other);
        LaunchUrl("file://" + other);
        EXPECT_EQ(host.calls, (QStringList{"ConfirmDatabaseLink " + other, "ConfirmDatabaseLink " + other}));
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" | ").toStdString();
    }
    QThread::msleep(300);
    EXPECT_TRUE(desktop_.Calls().isEmpty());
}

TEST_F(LinkLauncherTest, OwnBrowserWhenAskedForAndPresent)
{
    AskNothing();
    RecordingLaunchHost host;
    SetLaunchURLsInOwnBrowser(true);
    LaunchUrl("www.example.org");
    EXPECT_EQ(host.calls, QStringList{"OpenInOwnBrowser http://www.example.org"});
    LaunchLink("www.example.org", true);  // "Open In External Browser"
    host.hasBrowser = false;                 // no browser window yet
    LaunchUrl("https://example.org");
    const QList<QStringList> calls = desktop_.WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2);
    QStringList arguments{calls[0][0], calls[1][0]};
    arguments.sort();
    EXPECT_EQ(arguments, (QStringList{"http://www.example.org", "https://example.org"}));

    host.browserUrl = "https://shown.example/";
    EXPECT_EQ(GetBrowserURL("ztBrowser"), "https://shown.example/");
    EXPECT_EQ(GetBrowserURL("Firefox"), "");
    EXPECT_FALSE(DdeOpenUrl("Firefox", "http://example.org"));
}

TEST_F(LinkLauncherTest, ItemAddressesAndBlankLinksStayInside)
{
    DialogRecorder dialogs;
    for (const char* link : {"", "   ", "contact://12", "note://4", "plennick://id.9", "file://server/share/x"})
        LaunchUrl(link);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    QThread::msleep(300);
    EXPECT_TRUE(desktop_.Calls().isEmpty());
}

TEST_F(LinkLauncherTest, DiallingThroughTelOrCallto)
{
    AskNothing();
    DialogRecorder dialogs;
    DialPhoneNumber("+1 555 0100");
    const QList<QStringList> calls = desktop_.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], QStringList{"tel:+15550100"});
    EXPECT_TRUE(dialogs.messages.isEmpty());

    SetUseSystemDefaultDialer(false);  // callto links: nothing handles them here
    DialPhoneNumber("+1 555 0100");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], "Dialling phone numbers is not available on this system.");
}

TEST(RunProgramWithArgs, ArgumentsAreSplitByTheCommandLineRules)
{
    TestTempDir dir;
    const QString out = QString::fromStdString(dir.file("out"));
    const QString script = QString::fromStdString(dir.file("args.sh"));
    PrivateDesktop::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" " +
                                          out.toUtf8() + "\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    ASSERT_TRUE(RunProgramWithArgs(script, "-a \"two words\" $HOME;x \"\" `id`"));
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(out) && timer.elapsed() < 10000)
        QThread::msleep(20);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "-a\ntwo words\n$HOME;x\n`id`\n");
    EXPECT_FALSE(RunProgramWithArgs(QString::fromStdString(dir.file("missing")), ""));
}

} // namespace
