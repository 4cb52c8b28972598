// The remote connection dialog: its recent lists and edits survive closing
// (read back by Python's configparser), its two refusals, the password kept
// only in the keyring (this program runs itself again inside the keyring
// fixture, a private D-Bus session with its own gnome-keyring-daemon), and
// screenshots of it and of the about window.
#include "app/dialogs/about_form.h"
#include "app/dialogs/db_connection_form.h"
#include "crypto/engine/secure_buffer.h"

#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

// Drives the dialog without a user and checks what it leaves in the settings file and in the
// keyring. The fixture gives a test its own home folder, points the session bus at a socket in it
// that nobody serves, and answers message boxes while noting their texts. A test fills the edits
// of one form, closes it, then reads the file through Python or builds a second form to see what
// came back. The keyring half needs a real bus, so it is a disabled test that a plain test starts
// in a child process.
class DBConnectionFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before a test writes the settings file or builds a form, so both work in the
        // temporary folder.
        environment_.Set("ZENTAVO_HOME", home_.path());
        // No keyring answers here unless the test runs inside the fixture.
        if (!std::getenv("ZT_IN_KEYRING"))
            environment_.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.file("no-bus"));
        // Answers a message at once instead of waiting for a click, and keeps its text so a test
        // can compare the messages in order.
        messages_ = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            said_ << Dialog.MessageLabel->text();
            return int(mrYesSlot);
        });
    }

    std::string settingsFile() const { return MainSettingsFile().toStdString(); }
    std::string ini(const char* Key) const { return PythonIniValue(settingsFile(), "DBConnectionForm", Key); }
    void writeSettings(const std::string& Text) const
    {
        // Binary mode keeps the \r\n line ends exactly as the test wrote them.
        std::ofstream(settingsFile(), std::ios::binary) << Text;
    }

    // Declared first and so destroyed last: the folder outlives the environment settings and the
    // presenter below.
    TestTempDir home_;
    ScopedEnvironment environment_;
    std::unique_ptr<TScopedDynaMessPresenter> messages_;
    QStringList said_;
};

// Connects through the dialog with these texts.
void connectWith(const QString& Host, const QString& Database, const QString& Port = QStringLiteral("3306"))
{
    // A new form for each call reads what the form before it saved, so the lists grow through the
    // settings file and not in memory.
    TDBConnectionForm form;
    form.edHost->setText(Host);
    form.edDatabaseName->setText(Database);
    form.edPort->setText(Port);
    // In a helper a failed ASSERT leaves only the helper; the calling test records the failure and
    // goes on.
    ASSERT_TRUE(form.ConnectClick());
}

// After the loop the hosts stand gamma, beta, alpha. Connecting to beta again moves it up instead
// of adding it twice, giving beta, gamma, alpha, and delta then goes above them: four entries from
// five connections. The database names go the same way, Office above Zentavo until the last
// connection puts Zentavo back on top.
TEST_F(DBConnectionFormTest, TheRecentListsKeepTheirOrderAndANewHostGoesOnTop)
{
    for (const char* host : {"alpha.example", "beta.example", "gamma.example"})
        connectWith(QString::fromLatin1(host), QStringLiteral("Zentavo"));
    connectWith(QStringLiteral("beta.example"), QStringLiteral("Office"));
    connectWith(QStringLiteral("delta.example"), QStringLiteral("Zentavo"));
    EXPECT_EQ(ini("Hosts.itemcount"), "4");
    const char* order[] = {"delta.example", "beta.example", "gamma.example", "alpha.example"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ini(("Hosts.item." + std::to_string(i)).c_str()), order[i]) << i;
    EXPECT_EQ(ini("DatabaseNames.item.0"), "Zentavo");
    EXPECT_EQ(ini("DatabaseNames.item.1"), "Office");
    EXPECT_EQ(ini("Password.text"), "<none>");

    // The order must also survive being read back, since a form that reversed the list on loading
    // would still have left a correct file.
    TDBConnectionForm again;
    EXPECT_EQ(again.MRUHosts().Items(),
              QStringList({"delta.example", "beta.example", "gamma.example", "alpha.example"}));
    EXPECT_EQ(again.edHost->text(), "delta.example");
    // The drop-down lists the entries, then "Cancel"; an entry fills the edit.
    Q_EMIT again.HostsMenu()->aboutToShow();
    QStringList items;
    // Separators have no entry behind them, so only the texts a user can choose are compared.
    for (QAction* action : again.HostsMenu()->actions())
        if (!action->isSeparator())
            items << action->text();
    EXPECT_EQ(items, QStringList({"delta.example", "beta.example", "gamma.example", "alpha.example", "Cancel"}));
    // Action 2 counts from zero through delta, beta and gamma, so the entries must stay first in
    // the menu, with nothing before them.
    again.HostsMenu()->actions().at(2)->trigger();
    EXPECT_EQ(again.edHost->text(), "gamma.example");

    // At most 20 entries stay.
    for (int i = 0; i < 25; ++i)
        connectWith(QStringLiteral("host%1.example").arg(i), QStringLiteral("Zentavo"));
    // Of the 25 new hosts, host24 is the newest at index 0, and index 19 holds 24 - 19 = host5.
    // host0 to host4 and the four earlier names have dropped off the end.
    EXPECT_EQ(ini("Hosts.itemcount"), "20");
    EXPECT_EQ(ini("Hosts.item.0"), "host24.example");
    EXPECT_EQ(ini("Hosts.item.19"), "host5.example");
}

// One window goes through both refusals and is then cancelled, which shows that the edits are
// saved on Cancel while the lists grow only on an accepted connection.
TEST_F(DBConnectionFormTest, CancelKeepsWhatWasTypedAndTheRefusalsKeepTheWindow)
{
    {
        TDBConnectionForm form;
        EXPECT_EQ(form.edHost->text(), "127.0.0.1");
        EXPECT_EQ(form.edPort->text(), "3306");
        EXPECT_EQ(form.edUsername->text(), "root");
        EXPECT_TRUE(form.velmCheckBox1->isChecked());
        // The window has to be on screen for the later isVisible check to prove that a refusal did
        // not close it.
        form.show();
        form.edHost->clear();
        // Host and database are both empty here, yet only the host message comes: the checks stop
        // at the first refusal.
        EXPECT_FALSE(form.ConnectClick());
        EXPECT_EQ(form.focusWidget(), form.edHost);
        form.edHost->setText(QStringLiteral("db.example"));
        EXPECT_FALSE(form.ConnectClick());
        EXPECT_EQ(form.focusWidget(), form.edDatabaseName);
        EXPECT_EQ(said_, QStringList({"Please enter the Host address where the database is located.",
                                      "Please enter the name of the database you want to connect to."}));
        EXPECT_TRUE(form.isVisible());
        form.edDatabaseName->setText(QStringLiteral("Office"));
        form.edUsername->setText(QStringLiteral("ann"));
        form.velmCheckBox1->setChecked(false);
        // Cancel closes the window and so saves the edits; the file is read after the block, when
        // the form is gone.
        form.ButtonCancel->click();
    }
    EXPECT_EQ(ini("Hosts.text"), "db.example");
    EXPECT_EQ(ini("DatabaseNames.text"), "Office");
    EXPECT_EQ(ini("Username.text"), "ann");
    EXPECT_EQ(ini("UseCompression"), "0");
    // Cancel adds nothing to the lists.
    EXPECT_EQ(ini("Hosts.itemcount"), "0");
    TDBConnectionForm again;
    EXPECT_EQ(again.edHost->text(), "db.example");
    EXPECT_FALSE(again.velmCheckBox1->isChecked());
    // An empty port is the caller's to replace.
    again.edPort->clear();
    again.edDatabaseName->setText(QStringLiteral("Office"));
    EXPECT_TRUE(again.ConnectClick());
}

TEST_F(DBConnectionFormTest, TheTypedPasswordMovesIntoAWipingBufferAndLeavesTheBoxEmpty)
{
    TDBConnectionForm form;
    // The text mixes one-, two- and three-byte UTF-8 characters, so its 9 characters must arrive
    // as 12 bytes. A conversion to Latin-1 on the way would lose the euro sign.
    form.edPassword->setText(QString::fromUtf8("p\xc3\xa4ss w\xe2\x82\xacrd"));
    ruv::TSecretText password;
    form.TakePassword(password);
    EXPECT_EQ(password.view(), "p\xc3\xa4ss w\xe2\x82\xacrd");
    EXPECT_TRUE(form.edPassword->text().isEmpty());
}

TEST_F(DBConnectionFormTest, WithoutAKeyringAnOldPasswordKeyIsDroppedAndNothingIsKept)
{
    // With a keyring answering, the old password would be moved and shown again, the opposite of
    // what is checked here.
    if (std::getenv("ZT_IN_KEYRING"))
        GTEST_SKIP() << "runs outside the keyring fixture";
    writeSettings("[DBConnectionForm]\r\nHosts.text=db.example\r\nPassword.text=secret-1\r\n");
    {
        TDBConnectionForm form;
        EXPECT_EQ(form.edPassword->text(), "");
        // Read while the form is still open, so the key must have gone during loading and not
        // first at the closing save.
        EXPECT_EQ(ini("Password.text"), "<none>");
        form.edPassword->setText(QStringLiteral("typed"));
    }
    EXPECT_EQ(ini("Password.text"), "<none>");
    QFile file(MainSettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The raw bytes are searched because a lookup by key would miss a password written under
    // another key or section.
    EXPECT_FALSE(text.contains("secret-1"));
    EXPECT_FALSE(text.contains("typed"));
}

// The half that runs inside the keyring fixture (disabled, so ordinary runs
// leave it out).
TEST_F(DBConnectionFormTest, DISABLED_InsideTheKeyringAnOldPasswordMovesIntoIt)
{
    // Host, port and user are all given because the keyring entry is named after them: ann,
    // db.example and 3307 make the name looked up below.
    writeSettings("[DBConnectionForm]\r\nHosts.text=db.example\r\nPort.text=3307\r\nUsername.text=ann\r\n"
                  "Password.text=secret-1\r\n");
    {
        TDBConnectionForm form;
        EXPECT_EQ(form.edPassword->text(), "secret-1");
        EXPECT_EQ(ini("Password.text"), "<none>");
        // A separate program asks the keyring, so the check does not rest on the dialog's own
        // reading.
        const ProgramResult lookup = RunProgram(
            {"secret-tool", "lookup", "application", "zentavo", "name", "remote-database:ann@db.example:3307"});
        EXPECT_EQ(lookup.output, "secret-1");
        // A new password typed is what the keyring keeps.
        form.edPassword->setText(QStringLiteral("secret-2"));
        form.ButtonCancel->click();
    }
    TDBConnectionForm again;
    EXPECT_EQ(again.edPassword->text(), "secret-2");
    QFile file(MainSettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The common part of both passwords is searched, which covers the old one and the newly typed
    // one.
    EXPECT_FALSE(file.readAll().contains("secret"));
}

TEST(DBConnectionKeyring, AnOldPasswordMovesIntoTheKeyring)
{
    // readlink adds no closing zero, so the buffer starts zeroed and its last byte is held back
    // from the call.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    TestTempDir dir;
    // ZT_IN_KEYRING keeps SetUp in the child from replacing the bus address the fixture provides.
    // The filter spells out the start of the disabled test's name, so the two have to change
    // together.
    const std::string run = "ZT_IN_KEYRING=1 QT_QPA_PLATFORM=offscreen '" KEYRING_FIXTURE "' '" + dir.file("keyring") +
                            "' '" + self +
                            "' --gtest_filter=DBConnectionFormTest.DISABLED_InsideTheKeyring* "
                            "--gtest_also_run_disabled_tests";
    ASSERT_EQ(std::system(run.c_str()), 0);
}

TEST_F(DBConnectionFormTest, ScreenshotsOfTheDialogAndTheAboutWindow)
{
    // Registered before the windows are built, as they take their pictures from the program's
    // resources; the about window's picture is checked below.
    UseProgramResources(ZentavoArtwork());
    connectWith(QStringLiteral("db.example"), QStringLiteral("Office"));
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    {
        TDBConnectionForm form;
        form.show();
        EXPECT_EQ(form.windowTitle(), "Connect to Remote Zentavo Database");
        EXPECT_EQ(form.edHost->text(), "db.example");
        EXPECT_EQ(form.edDatabaseName->text(), "Office");
        EXPECT_TRUE(form.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/remote-connection.png")));
        form.ButtonCancel->click();
    }
    bool opened = false;
    // The callback stands for opening the link, so the click can be checked without starting a
    // browser.
    TAbout about(nullptr, [&] { opened = true; });
    about.Label1->setText(ZentavoVersionText());
    about.show();
    EXPECT_EQ(about.windowTitle(), "Velm Zentavo - About");
    EXPECT_EQ(about.size(), QSize(469, 312));
    EXPECT_EQ(about.Label1->text(), "Zentavo 3.1 (1 February 2008)");
    EXPECT_FALSE(about.Image1->pixmap().isNull());
    EXPECT_TRUE(about.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/about.png")));
    about.MMButton1->click();
    EXPECT_TRUE(opened);
    // Without an address the link and the button are off.
    TAbout bare(nullptr, {});
    EXPECT_FALSE(bare.MMButton1->isEnabled());
    EXPECT_FALSE(bare.Label4->isEnabled());
}

}  // namespace
