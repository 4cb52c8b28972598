// A check over TLS against a real dovecot on loopback: messages made by
// Python's email, the account entered through the details dialog, "Check All
// Accounts" with the progress window; every stored body equals its Maildir
// file, the list agrees with Python's email, a second check stores nothing,
// the server is empty afterwards (Python's poplib), and an untrusted
// certificate, a wrong password and a closed port each count one error and
// store nothing. A password that cannot be read is asked for.
#include "sections/mail/window/mail_window_test_support.h"

#include "foundation/dialogs/dyna_mess.h"
#include "sections/mail/engine/mail_check.h"
#include "sections/mail/window/mail_accounts_form.h"
#include "sections/mail/window/mail_check_run.h"
#include "sections/mail/window/mail_progress_form.h"
#include "testing/support/outside_reference.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mailtest;

namespace {

QByteArray python(const QString& Script, const QStringList& Arguments = {})
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), Script} + Arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// A loopback port held bound without listening while the object lives:
// every connection there is refused, and no other program can take the
// port meanwhile (a port only found free would be open to the next one).
class TClosedPort {
public:
    TClosedPort()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~TClosedPort()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TClosedPort(const TClosedPort&) = delete;
    TClosedPort& operator=(const TClosedPort&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The six messages, written by Python's email with CR LF line ends.
const char* kMakeMessages = R"(
import email.message, email.policy, email.utils, sys
folder = sys.argv[1]
policy = email.policy.SMTP
def save(n, m):
    open('%s/m%d.eml' % (folder, n), 'wb').write(m.as_bytes(policy=policy))
def base(subject, sender, hour):
    m = email.message.EmailMessage()
    m['From'] = sender
    m['To'] = 'Me <me@example.org>'
    m['Subject'] = subject
    m['Date'] = email.utils.format_datetime(email.utils.localtime().replace(hour=hour, minute=0, second=0, microsecond=0))
    m['Message-ID'] = email.utils.make_msgid(domain='example.org')
    return m
m = base('Plain text', 'Alice <alice@example.org>', 8); m.set_content('A plain body.'); save(1, m)
m = base('Html only', 'Bob <bob@example.org>', 9); m.set_content('<p>Only <b>html</b> here</p>', subtype='html'); save(2, m)
m = base('Both kinds', 'Carol <carol@example.org>', 10); m.set_content('Shown once'); m.add_alternative('<p>Shown once</p>', subtype='html'); save(3, m)
m = base('With a file', 'Dave <dave@example.org>', 11); m.set_content('See the file'); m.add_attachment(b'%PDF-1.4', maintype='application', subtype='pdf', filename='Übersicht.pdf'); save(4, m)
m = base('Тема письма', 'Ivan <ivan@example.org>', 12); m.set_content('Привет мир', charset='koi8-r', cte='8bit'); save(5, m)
m = base('Dots', 'Erin <erin@example.org>', 13); m.set_content('before\n.\n..\nafter\n'); save(6, m)
)";

}  // namespace

class MailTlsCheckTest : public MailWindowTest {
protected:
    void SetUp() override
    {
        MailWindowTest::SetUp();
        // The server's own users must reach its folder below ours.
        ::chmod(dir_.path().toLocal8Bit().constData(), 0711);
        source_ = dir_.path() + QStringLiteral("/source");
        QDir().mkpath(source_);
        python(QString::fromUtf8(kMakeMessages), {source_});
        QStringList files;
        for (int n = 1; n <= 6; ++n)
            files << source_ + QStringLiteral("/m%1.eml").arg(n);
        pop_ = dir_.path() + QStringLiteral("/pop");
        server_.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QStringLiteral(ZT_SOURCE_DIR "/platform/mailtransfer/testdata/mail_peers.py"),
                                  QStringLiteral("pop3"), pop_, QStringLiteral("right-password")} +
                          files);
        ASSERT_TRUE(server_.waitForStarted());
        // The ports are written once the server answers on both (it may
        // take a while on a loaded machine); without dovecot it ends with 3.
        ASSERT_TRUE(pumpUntil([this] { return QFile::exists(pop_ + "/ports") || server_.state() == QProcess::NotRunning; },
                              240000));
        QFile ports(pop_ + "/ports");
        if (!ports.open(QIODevice::ReadOnly)) {
            if (server_.exitCode() == 3)
                return MissingReference("dovecot is not installed (Debian dovecot-pop3d)");
            QFile log(pop_ + "/dovecot.log");
            FAIL() << "dovecot did not start: " << (log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : "");
        }
        const QList<QByteArray> words = ports.readAll().split(' ');
        ASSERT_EQ(words.size(), 3);
        plain_ = words[0].toInt();
        tls_ = words[1].toInt();
        cert_ = QString::fromLocal8Bit(words[2]);
        module_->Options.HideMailCheckProgress = false;
        SetPasswordPresenter({});
    }
    void TearDown() override
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(15000);
        }
        qunsetenv("SSL_CERT_FILE");
        SetPasswordPresenter({});
        CloseMailProgress();
        QApplication::processEvents();
        MailWindowTest::TearDown();
    }
    // The account as a user enters it in the details dialog: a POP3
    // account, whatever the clipboard proposes.
    void addAccount(const QString& Host, int Port, bool Tls, const QString& Password)
    {
        TMailAccountsForm::SetDetailsPresenter([&](TMailAccDetailsForm& Dialog) {
            // The dialog proposes a feed when an address is on the clipboard
            // (an earlier test of this program may have left one there).
            Dialog.rbTypePOP3->setChecked(true);
            Dialog.edName->setText(QStringLiteral("Loopback"));
            Dialog.edMailAddress->setText(QStringLiteral("me@example.org"));
            Dialog.edRecvHost->setText(Host);
            Dialog.edPOP3Port->setText(QString::number(Port));
            Dialog.edPOP3UserName->setText(QStringLiteral("mailuser"));
            Dialog.edPOP3Password->setText(Password);
            Dialog.cbPOP3UsesSSL->setChecked(Tls);
            Dialog.cbLeaveMessagesOnServer->setChecked(false);
            Dialog.velmButton1Click();
            return Dialog.result();
        });
        TScopedDynaMessPresenter any([](TteDynaMess&) { return int(mrYesSlot); });
        TMailAccountsForm window;
        window.actAddExecute();
        TMailAccountsForm::SetDetailsPresenter({});
    }
    // "Check All Accounts" and its end: the counts the check reported.
    mail::TCheckCounts check()
    {
        std::optional<mail::TCheckCounts> counts;
        TMailsForm* mails = window_ ? window_ : open();
        QStringList dialogs;
        TScopedDynaMessPresenter any([&](TteDynaMess& Dialog) {
            dialogs << Dialog.MessageLabel->text();
            return int(mrCancelSlot);
        });
        const int before = int(module_->EmailList->GetRecordCount());
        mails->CheckAllAccounts();

        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join('|').toStdString();
        // The running flag clears in the step that handles the check's end.
        EXPECT_TRUE(pumpUntil([&] { return !slice().MailCheckRunning(); }));
        counts = mail::TCheckCounts{};
        counts->Stored = int(module_->EmailList->GetRecordCount()) - before;
        lastStatus_ = mails->tbStatusBar()->currentMessage();
        return *counts;
    }
    QString source_, pop_, cert_, lastStatus_;
    int plain_ = 0, tls_ = 0;
    QProcess server_;
};

TEST_F(MailTlsCheckTest, AllMessagesArriveByteForByteAndAgreeWithPythonsEmail)
{
    qputenv("SSL_CERT_FILE", cert_.toLocal8Bit());
    addAccount(QStringLiteral("localhost"), tls_, true, QStringLiteral("right-password"));
    mail::TMailAccounts accounts;
    mail::LoadMailAccounts(*module_, slice().Passwords, accounts, nullptr);
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0]->POP3SSLType, 1);
    EXPECT_FALSE(accounts[0]->KeepOnServer);

    EXPECT_EQ(check().Stored, 6) << lastStatus_.toStdString();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    show(inbox);
    EXPECT_EQ(staticText(inbox), QStringLiteral("(6, 6 unread)"));

    // Every body is its Maildir file, byte for byte.
    mail::TMailListQuery query;
    query.FolderType = mail::kMailInbox;
    query.FolderIds = {inbox};
    const std::vector<mail::TMailNodeData> rows = mail::LoadMailRows(*module_, query);
    ASSERT_EQ(rows.size(), 6u);
    QStringList listed;
    for (const mail::TMailNodeData& row : rows) {
        const QByteArray stored = mail::StoredMessageBytes(*module_, row.Id);
        bool matched = false;
        for (int n = 1; n <= 6 && !matched; ++n) {
            QFile file(source_ + QStringLiteral("/m%1.eml").arg(n));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            matched = file.readAll() == stored;
        }
        EXPECT_TRUE(matched) << row.Subject.toStdString();
        listed << row.Subject + QLatin1Char('|') + row.RawFrom + QLatin1Char('|') + row.RawTo + QLatin1Char('|') +
                      (row.HasAttachments ? QLatin1Char('1') : QLatin1Char('0'));
    }
    listed.sort();
    // Python's email reads the same messages.
    const QByteArray expected = python(QStringLiteral(R"(
import email, email.policy, sys
rows = []
for n in range(1, 7):
    m = email.message_from_bytes(open('%s/m%d.eml' % (sys.argv[1], n), 'rb').read(), policy=email.policy.default)
    attached = any(True for _ in m.iter_attachments())
    rows.append('%s|%s|%s|%d' % (m['Subject'], m['From'].addresses[0].addr_spec.lower(), m['To'].addresses[0].addr_spec.lower(), attached))
print('\n'.join(sorted(rows)))
)"),
                                       {source_});
    EXPECT_EQ(listed.join(QLatin1Char('\n')), QString::fromUtf8(expected).trimmed());

    // A second check stores nothing; the server holds nothing any more.
    EXPECT_EQ(check().Stored, 0);
    const QByteArray left = python(QStringLiteral(R"(
import poplib, ssl, sys
c = poplib.POP3_SSL('localhost', int(sys.argv[1]), context=ssl.create_default_context(cafile=sys.argv[2]))
c.user('mailuser'); c.pass_('right-password'); print(c.stat()[0]); c.quit()
)"),
                                   {QString::number(tls_), cert_});
    EXPECT_EQ(left.trimmed(), "0");
}

TEST_F(MailTlsCheckTest, AnUntrustedCertificateAWrongPasswordAndAClosedPortEachFail)
{
    const struct {
        const char* Name;
        bool Trust;
        int Port;  // 0 the TLS port, -1 a closed one
        const char* Password;
    } cases[] = {{"untrusted", false, 0, "right-password"},
                 {"wrong password", true, 0, "wrong"},
                 {"closed port", true, -1, "right-password"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Trust)
            qputenv("SSL_CERT_FILE", cert_.toLocal8Bit());
        else
            qputenv("SSL_CERT_FILE", (dir_.path() + QStringLiteral("/none.pem")).toLocal8Bit());
        const TClosedPort closed;
        const int port = c.Port < 0 ? closed.Port() : tls_;
        mail::TMailAccounts old;
        mail::LoadMailAccounts(*module_, slice().Passwords, old, nullptr);
        for (const auto& account : old)
            mail::DeleteMailAccount(*module_, slice().Passwords, account->id);
        addAccount(QStringLiteral("localhost"), port, true, QString::fromLatin1(c.Password));
        EXPECT_EQ(check().Stored, 0);
        EXPECT_TRUE(lastStatus_.startsWith(QLatin1String("Loopback: "))) << lastStatus_.toStdString();
        EXPECT_EQ(lastStatus_.count(QStringLiteral("Loopback: ")), 1) << lastStatus_.toStdString();
        EXPECT_FALSE(lastStatus_.contains(QString::fromLatin1(c.Password))) << lastStatus_.toStdString();
    }
}

TEST_F(MailTlsCheckTest, APasswordThatCannotBeReadIsAskedForAndSignsIn)
{
    qputenv("SSL_CERT_FILE", cert_.toLocal8Bit());
    addAccount(QStringLiteral("localhost"), tls_, true, QStringLiteral("right-password"));
    // A later run: the password kept for the last run only is gone.
    slice().Passwords.Wipe();
    QStringList asked;
    SetPasswordPresenter([&](const mail::TMailAccItemData& Account, bool Smtp) -> std::optional<ruv::TSecretText> {
        asked << Account.Name + QLatin1Char('|') + (Smtp ? Account.SMTPHost : Account.POP3Host);
        ruv::TSecretText secret;
        secret.Assign("right-password");
        return secret;
    });
    EXPECT_EQ(check().Stored, 6) << lastStatus_.toStdString();
    EXPECT_EQ(asked, QStringList({"Loopback|localhost"}));
    EXPECT_TRUE(PasswordPromptText().contains(QLatin1String("please enter it again")));
}

// Without a keyring: a wrong answer at the prompt is refused once and
// asked for again at the next check, the right one signs in; the server
// saw one refused sign-in and one login.
TEST_F(MailTlsCheckTest, AWrongTypedPasswordIsAskedForAgainAndTheRightOneSignsIn)
{
    ScopedEnvironment noKeyring;
    noKeyring.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    qputenv("SSL_CERT_FILE", cert_.toLocal8Bit());
    addAccount(QStringLiteral("localhost"), tls_, true, QStringLiteral("right-password"));
    mail::TMailAccounts accounts;
    mail::LoadMailAccounts(*module_, slice().Passwords, accounts, nullptr);
    ASSERT_EQ(accounts.size(), 1u);
    ASSERT_EQ(accounts[0]->StoredPOP3password, "ztps0:");
    slice().Passwords.Wipe();
    QStringList asked;
    QString answer = QStringLiteral("wrong-password");
    SetPasswordPresenter([&](const mail::TMailAccItemData& Account, bool) -> std::optional<ruv::TSecretText> {
        asked << Account.Name;
        ruv::TSecretText secret;
        secret.Assign(answer.toStdString());
        return secret;
    });
    EXPECT_EQ(check().Stored, 0);
    EXPECT_EQ(asked.size(), 1);
    answer = QStringLiteral("right-password");
    EXPECT_EQ(check().Stored, 6) << lastStatus_.toStdString();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(check().Stored, 0);
    EXPECT_EQ(asked.size(), 2);  // the accepted one is kept for the run
    QFile log(pop_ + "/dovecot.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count(QStringLiteral("auth failed")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Login: user=<mailuser>")), 2) << text.toStdString();
}
