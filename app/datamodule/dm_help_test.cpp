// The Help commands: the section's help topic, the support sender started
// through a recording starter, and the update check against a Python https
// server on the loopback with a test authority (answers compared, a
// redirect followed, error pages and plain http refused, nothing written
// beside the program).
#include "app/datamodule/dm_test_support.h"

#include "app/dialogs/about_form.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/test_certificates.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace {

// Runs the module with its outlets, program starter and message boxes replaced by recorders. They
// all write to one log, so a test compares both what happened and in which order.
class TdmHelp : public TdmTestBase {
protected:
    // The program folder is set before the base class makes the module, because the module looks
    // for the support sender while it is being made.
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid());
        SetProgramFolder(program.path());
        TdmTestBase::SetUp();
        module->HelpOutlet = [this](const QString& Topic) { log << "help " + Topic; };
        module->LaunchLinkOutlet = [this](const QString& Link) { log << "open " + Link; };
        // Reports success each time, so actSendVLMExecute does not go on to its error message.
        module->ProgramStarter = [this](const QString& Program, const QStringList& Arguments) {
            log << "start " + QFileInfo(Program).fileName() + " " + Arguments.join(' ');
            return true;
        };
        // Answers each message box at once with the current value of answer, so no test waits for
        // a click. The value is read when the box comes up, which lets a test change it between
        // steps.
        messages_ = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            log << "say " + Dialog.MessageLabel->text();
            return answer;
        });
    }
    // The module is freed while the program folder is still set; after that the folder is cleared,
    // so the next test does not inherit a temporary path.
    void TearDown() override
    {
        messages_.reset();
        module.reset();
        SetProgramFolder({});
    }
    QTemporaryDir program;
    QStringList log;
    // Cancel is the default, so a question opens no page unless a test asks for it.
    int answer = mrCancelSlot;
    std::unique_ptr<TScopedDynaMessPresenter> messages_;
};

// Feedback and Customer Support have fixed topics; only actHelp depends on the section and the
// forms mode.
TEST_F(TdmHelp, HelpGoesToTheCurrentSectionsTopic)
{
    const struct {
        int section;
        int formsMode;
        const char* action;
        const char* logged;
    } cases[] = {
        {2, 0, "actHelp", "help Introduction to Contacts"},
        {1, 0, "actHelp", "help Introduction to Calendar"},
        {13, 0, "actHelp", "help Introduction to Resources"},
        {0, 0, "actHelp", "help "},  // home: the viewer's default topic
        {2, 1, "actHelp", "help "},  // multiple windows
        {2, 0, "actFeedback", "help Feedback"},
        {2, 0, "actCustomerSupport", "help Support"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the comparison below sees the one line this trigger
        // wrote.
        log.clear();
        // Section and mode are set before the trigger, as the topic is worked out when the action
        // fires.
        module->SetCurrentSection(c.section);
        module->SetFormsMode(c.formsMode);
        QAction* action = module->Action(QString::fromLatin1(c.action));
        ASSERT_TRUE(action) << c.action;
        action->trigger();
        EXPECT_EQ(log, QStringList{QString::fromLatin1(c.logged)}) << c.action << " " << c.section;
    }
    EXPECT_EQ(module->actHelp->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(module->actVelmWebSite->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    EXPECT_EQ(module->actRoughGuide->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F1));
    EXPECT_EQ(module->actHelp->property("category").toString(), "Help");
}

// Starts with both addresses unset, then sets one good and one refused address. The enabled state
// follows a change of Options only after UpdateActions, which is why it is called again after the
// settings change.
TEST_F(TdmHelp, TheAddressCommandsAreOffWithoutTheirSettings)
{
    module->UpdateActions();
    EXPECT_FALSE(module->actVelmWebSite->isEnabled());
    EXPECT_FALSE(module->actCheckForUpdates->isEnabled());
    module->Options.VelmWebSiteURL = QStringLiteral("https://velm.example/");
    module->Options.UpdateCheckURL = QStringLiteral("http://updates.example");  // plain http is no address
    module->UpdateActions();
    EXPECT_TRUE(module->actVelmWebSite->isEnabled());
    EXPECT_FALSE(module->actCheckForUpdates->isEnabled());
    module->actVelmWebSite->trigger();
    EXPECT_EQ(log, QStringList{"open https://velm.example/"});
    // The about window's button opens the same site.
    log.clear();
    // Stands in for running the window: it checks the version label, which is set before
    // presenting, and clicks the button that calls the site function.
    const TAboutPresenter previous = SetAboutPresenter([](TAbout& Form) {
        EXPECT_EQ(Form.Label1->text(), "Zentavo 3.1 (1 February 2008)");
        Form.MMButton1->click();
        return 0;
    });
    module->actAbout->trigger();
    // The presenter is not part of the module, so it is put back by hand or later tests would get
    // this one.
    SetAboutPresenter(previous);
    EXPECT_EQ(log, QStringList{"open https://velm.example/"});
}

// Covers both states in turn: first an empty program folder, then one with the sender in it.
TEST_F(TdmHelp, TheSupportSenderIsOfferedOnlyWhenItIsThere)
{
    EXPECT_FALSE(module->actSendVLM->isVisible());
    EXPECT_FALSE(module->actSendVLM->isEnabled());
    EXPECT_EQ(module->actSendVLM->text(), "VLM");
    EXPECT_EQ(module->actSendVLM->toolTip(), "Send a Velm Vantline Message");
    // The link can be opened although the action is off, so it must not start a missing program.
    // Only "start" is searched for, as the link may log something else.
    module->OpenLink(QStringLiteral("ztsys://sendvlm"), true, TLinkSource::Program);
    EXPECT_FALSE(log.join('\n').contains("start")) << log.join('\n').toStdString();

    // An empty file is enough: the module only asks whether a file of that name exists, and the
    // starter records the call without running it.
    QFile sender(program.path() + "/sendora");
    ASSERT_TRUE(sender.open(QIODevice::WriteOnly));
    sender.close();
    // The sender is looked for once per module, so the new file is seen only by a new one. That
    // module lacks the fixture's starter and gets its own below.
    module = std::make_unique<Tdm>();
    module->ProgramStarter = [this](const QString& Program, const QStringList& Arguments) {
        // The bar marks where the arguments begin, so "start sendora|" proves that none were
        // passed.
        log << "start " + QFileInfo(Program).fileName() + "|" + Arguments.join(' ');
        return true;
    };
    log.clear();
    EXPECT_TRUE(module->actSendVLM->isVisible());
    module->actSendVLM->trigger();
    module->OpenLink(QStringLiteral("ztsys://sendvlm"), true, TLinkSource::Program);
    EXPECT_EQ(log, QStringList({"start sendora|", "start sendora|"}));
}

// The update server: every path ends in "/checkversion.php"; its first part
// picks the answer, and a request without the right query is refused.
const char* const kUpdateServer = R"(
import http.server, socketserver, ssl, sys, threading
answers = {
    'same': (200, b'Zentavo 3.1 (1 February 2008)\r\n'),
    'lower': (200, b'zentavo 3.1 (1 february 2008)'),
    'newer': (200, b'  Zentavo 3.2 (1 March 2009)\n'),
    'missing': (404, b'<html><body>Not found</body></html>'),
    'page': (200, b'<html><body>Maintenance (back soon)</body></html>'),
}
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args): pass
    def do_GET(self):
        path, _, query = self.path.partition('?')
        first = path.strip('/').split('/')[0]
        if not path.endswith('/checkversion.php') or query != 'gapp=ZT&gver=3.1':
            status, body, extra = 400, b'bad request', []
        elif first == 'moved':
            status, body, extra = 302, b'', [('Location', '/newer/checkversion.php?' + query)]
        else:
            status, body = answers[first]
            extra = []
        self.send_response(status)
        self.send_header('Content-Length', str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
server = socketserver.ThreadingTCPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
threading.Thread(target=server.serve_forever, daemon=True).start()
print('PORT %d' % server.server_address[1], flush=True)
sys.stdin.read()
)";

// Each case names the first part of the server's path, which picks the answer. The server replies
// 400 unless the query is exactly "gapp=ZT&gver=3.1", so a wrongly built request shows up as a
// failed check.
TEST_F(TdmHelp, TheUpdateCheckReadsOnlyAVersionLineOverHttps)
{
    QTemporaryDir certificates;
    ASSERT_TRUE(certificates.isValid());
    ASSERT_TRUE(MakeTestCertificates(certificates.path().toStdString()));
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kUpdateServer), certificates.path() + "/server.pem",
                  certificates.path() + "/server.key"});
    // The script prints its port once it is listening, so waiting for output also makes sure the
    // first request finds a server.
    ASSERT_TRUE(server.waitForReadyRead(20000));
    // The script binds port 0 and the system picks a free one. A line "PORT 40123" gives 40123, as
    // the number starts after five characters.
    const QByteArray line = server.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("PORT ")) << line.toStdString();
    const QString base = QStringLiteral("https://127.0.0.1:%1/").arg(line.mid(5).toInt());
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Copied before the test authority is added, so the default can be restored at the end.
    const QSslConfiguration previous = configuration;
    // Without this authority the server's certificate would not verify, and the cases that expect
    // a version would end as failed checks.
    configuration.addCaCertificates(QSslCertificate::fromPath(certificates.path() + "/ca.pem"));
    QSslConfiguration::setDefaultConfiguration(configuration);

    const QString current = "You are using: \r\nZentavo 3.1 (1 February 2008). \r\n\r\n";
    const QString failed = "A connection cannot be established with the Velm server. It either timed out or busy. "
                           "Please try again later.";
    // The "moved" case answers yes, so it expects a second line for the opened page; the redirect
    // leads to the "newer" answer, whose surrounding blanks and line end are gone from the
    // message.
    const struct {
        const char* folder;
        int answer;
        QStringList logged;
    } cases[] = {
        {"same", mrCancelSlot, {"say " + current + "There is no new version available at this time."}},
        // The same version number in other letters is no update.
        {"lower", mrCancelSlot, {"say " + current + "There is no new version available at this time."}},
        {"moved", mrYesSlot,
         {"say " + current + "There is a new version available: \r\nZentavo 3.2 (1 March 2009)",
          "open https://downloads.example/zentavo_download.php"}},
        {"missing", mrCancelSlot, {"say " + failed}},
        {"page", mrCancelSlot, {"say " + failed}},
    };
    module->Options.UpdateDownloadURL = QStringLiteral("https://downloads.example/");
    for (const auto& c : cases) {
        log.clear();
        answer = c.answer;
        // The base ends in a slash, so "same" gives an address ending in "/same", to which the
        // request adds "checkversion.php" and the query.
        module->Options.UpdateCheckURL = base + QString::fromLatin1(c.folder);
        module->UpdateActions();
        ASSERT_TRUE(module->actCheckForUpdates->isEnabled());
        module->actCheckForUpdates->trigger();
        EXPECT_EQ(log, c.logged) << c.folder;
    }
    // A plain http address is refused before anything is asked.
    log.clear();
    module->Options.UpdateCheckURL = QStringLiteral("http://127.0.0.1:1/same");
    // Called directly, so the refusal is tested in the command itself and does not depend on
    // whether the action is enabled.
    module->actCheckForUpdatesExecute();
    EXPECT_EQ(log, QStringList{"say " + failed});
    // The default configuration is shared by the whole process, so the test authority must not
    // stay in it.
    QSslConfiguration::setDefaultConfiguration(previous);
    // The script waits in a read of its standard input; closing the channel ends that read, and
    // the server thread, a daemon, ends with the script.
    server.closeWriteChannel();
    server.waitForFinished(5000);
    // Nothing was written beside the program.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
