// The home window offscreen: the welcome page and side panel without a
// database, the side picture from a folder, the splitter, and signing in to a
// database made from the template whose one administrator must sign in
// (wrong pair, right pair, Enter, an empty name), the remembered user name
// and password of section "Home" read back with Python's configparser, and
// the screenshots.
#include "tools/home/home_form.h"

#include "app/datamodule/dm.h"
#include "app/users/password_forms.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "foundation/folders/folders.h"
#include "platform/secrets/protector.h"
#include "tools/home/home_pages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

#include <unistd.h>
#include <set>

#include <gtest/gtest.h>

namespace {

using ruv::TSecretText;

const char kKeyText[] = "Hm4-uQ8_rT2yW6nE";

// Pictures go into the build folder and replace those of an earlier run. A picture that cannot be
// written fails the test but lets it run on.
void saveScreenshot(QWidget& Window, const QString& Name)
{
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(Window.grab().save(folder + QLatin1Char('/') + Name + QStringLiteral(".png")));
}

// Each test gets its own settings folder, engine and data module; the window is made only when a
// test calls show(), so options and database can be prepared first.
class HomeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        // The engine has to run before the data module is made and until after it is destroyed;
        // TearDown keeps the mirrored order.
        ruv::StartDatabaseEngine();
        module_ = std::make_unique<Tdm>();
        // The same key is returned for either value of the argument, so what one window of a test
        // enciphers can be read by the next.
        module_->UserPasswordKey = [](bool) { return std::optional<TSecretText>(TSecretText(kKeyText)); };
        // No Secret Service in these tests unless one says otherwise.
        savedKeyring_ = THomeForm::KeyringAnswers();
        // The function is shared by all windows of the process, so the previous one is kept and
        // put back in TearDown. The reason given here is the text a test later expects as the tool
        // tip of the disabled box.
        THomeForm::KeyringAnswers() = [](QString& Reason) {
            Reason = QStringLiteral("No keyring is available, so the password cannot be stored.");
            return false;
        };
    }
    // The window goes first because it works on the data module, and the database is closed while
    // the module still exists. The window is destroyed without a close event here, so a test that
    // wants its settings written calls closeWindow() itself.
    void TearDown() override
    {
        window_.reset();
        closeDatabase();
        module_.reset();
        ruv::StopDatabaseEngine();
        THomeForm::KeyringAnswers() = savedKeyring_;
    }

    THomeForm& show()
    {
        // The new window is constructed before an old one still held is destroyed. A test that
        // wants the new window to read what the old one saved must therefore call closeWindow()
        // first.
        window_ = std::make_unique<THomeForm>();
        window_->resize(900, 620);
        window_->show();
        // Lets the show and layout events take effect, so that visibility, focus and widths can be
        // checked right after the call.
        QApplication::processEvents();
        window_->RefreshHomePage();
        return *window_;
    }
    // A database from the template whose only user, an administrator, must
    // sign in.
    void openSignInDatabase()
    {
        file_ = (dir_.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(file_);
        // The database is opened twice: this time only to add the administrator and the mode, and
        // then again so that opening meets them as an existing database would present them.
        openFile();
        exec("INSERT INTO Resources (Username, Password, Status, Caption, ResourceID) VALUES ('boss', '"
             + users::HashPasswordWith(TSecretText("s3cret"), std::string(16, '\x22'), 1000)
             + "', 1, 'Boss', 'R-Boss');");
        module_->WriteDBValue(QStringLiteral("dbmode"), QStringLiteral("signin"));
        closeDatabase();
        openFile();
        // With this the callers may rely on starting signed out, with the panel in view.
        ASSERT_FALSE(module_->SignedIn());
    }
    void openFile()
    {
        // The order counts: engine and file name are set before connecting, and the tables are
        // opened only once the module knows its main database.
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_);
        db.SetConnected(true);
        module_->SetMainDatabase(QString::fromStdString(file_), QStringLiteral("Zentv"));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(module_->OpenTables());
    }
    void closeDatabase()
    {
        // May be called at any time: it does nothing without a module, as after a SetUp that
        // stopped early, or when the connection is already closed. openSignInDatabase and TearDown
        // both use it.
        if (!module_ || !module_->Zentv->GetConnected())
            return;
        module_->EndUserSession();
        // The tables are made inactive while the connection they read from is still there.
        for (TVelmDBTable* table : module_->ZentvTables())
            table->SetActive(false);
        module_->Zentv->SetConnected(false);
    }
    // For statements without a result set, run on the module's own connection, which must be open.
    void exec(const std::string& Sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.ExecSQL();
    }
    // Section "Home" of the settings file as Python's configparser reads it.
    std::string homeKey(const std::string& Key)
    {
        // A second, independent reader checks the file's format as well as its values. Setting
        // optionxform to str keeps the case of the keys, the raw parser leaves percent signs
        // alone, and the fallback tells an absent key, "<missing>", from one with an empty value.
        const ProgramResult result = RunProgram(
            {"/usr/bin/python3", "-c",
             "import configparser,sys\nc=configparser.RawConfigParser(strict=False)\nc.optionxform=str\n"
             "c.read(sys.argv[1], encoding='utf-8')\nprint(c.get('Home', sys.argv[2], fallback='<missing>'), end='')",
             MainSettingsFile().toStdString(), Key});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
    // The event is sent directly and handled before sendEvent returns, so the settings are written
    // by the time the window is destroyed. Destroying a widget alone sends no close event.
    void closeWindow()
    {
        QCloseEvent event;
        QApplication::sendEvent(window_.get(), &event);
        window_.reset();
    }

    // Declared first and so destroyed last: the folder stays until the module and the window are
    // gone.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    // Set by openSignInDatabase() and used again by openFile() for reopening; empty in tests
    // without a database.
    std::string file_;
    std::unique_ptr<Tdm> module_;
    std::unique_ptr<THomeForm> window_;
    std::function<bool(QString&)> savedKeyring_;
};

TEST_F(HomeWindow, WithoutADatabaseTheWelcomePageAndTheRecentDatabases)
{
    // Added oldest first. The page is expected to list them the other way round, with Club as
    // number 1.
    module_->Options.mruDatabases.Add(dir_.path() + "/Office.zt3");
    module_->Options.mruDatabases.Add(dir_.path() + "/Family.zt3");
    module_->Options.mruDatabases.Add(dir_.path() + "/Club.zt3");
    THomeForm& home = show();
    EXPECT_EQ(home.windowTitle(), "Velm Zentavo  - Home");
    EXPECT_TRUE(home.rveIntro()->isVisible());
    EXPECT_FALSE(home.SectionAccessPanel()->isVisible());
    EXPECT_TRUE(home.LabelDBName()->text().isEmpty());
    EXPECT_FALSE(home.Label9()->isVisible());
    EXPECT_EQ(home.pbHomeHead()->height(), 123);
    EXPECT_EQ(home.rveHome()->width(), 191);
    const QString side = home::DocumentText(home.rveHome()->document());
    // DocumentText starts a new line only where a paragraph starts. Number and link share one
    // paragraph, so "1. " and "Club" come out as "1. Club", without folder or extension.
    EXPECT_TRUE(side.contains("1. Club\n2. Family\n3. Office")) << side.toStdString();
    EXPECT_TRUE(home::DocumentText(home.rveIntro()->document()).contains("Thank you for choosing Velm Zentavo"));
    // This also shows that no feedback address or forum page is set here: either would add a link
    // of another scheme and fail the loop.
    for (const QString& link : home::DocumentLinks(home.rveHome()->document()) +
                                   home::DocumentLinks(home.rveIntro()->document()))
        EXPECT_TRUE(link.startsWith("ztsys://") || link.startsWith("zthelp://")) << link.toStdString();
    saveScreenshot(home, "home-welcome");

    // A link of the page goes to the dispatcher as the program's own: a
    // command runs at once, without the question a document's link gets; a
    // command whose action has not come yet says so.
    int runs = 0;
    // Stands in for showing the dialog: it counts the call and answers as if the user had
    // cancelled, so no setting is changed.
    module_->RunSettingsDialog = [&runs](QDialog&) {
        ++runs;
        return int(QDialog::Rejected);
    };
    QStringList said;
    {
        // Catches the program's messages instead of showing them and answers each with 1. It lasts
        // only to the end of the block.
        TScopedDynaMessPresenter presenter([&said](TteDynaMess& Dialog) {
            said << Dialog.MessageLabel->text();
            return 1;
        });
        // One run of the dialog and no message shows that the command ran without a question in
        // between.
        home.rveHome()->onJump("ztsys://Settings", {});
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(said.isEmpty()) << said.join("|").toStdString();
        home.rveHome()->onJump("ztsys://sendvlm", {});
    }
    // No support sender stands beside the test program: the command is off.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("cannot be used at the moment")) << said[0].toStdString();
    // The hook refers to the local counter, so it is removed before the counter goes out of scope;
    // the module lives on until TearDown.
    module_->RunSettingsDialog = nullptr;
}

TEST_F(HomeWindow, TheSplitterSteps)
{
    THomeForm& home = show();
    // 16 is the smallest width that still shrinks, to 8, while 15 stays as it is. These are the
    // two sides of the limit in ReducedSideWidth.
    home.SetSidePanelWidth(16);
    home.ReduceSplitterWidth();
    EXPECT_EQ(home.SidePanelWidth(), 8);
    home.SetSidePanelWidth(15);
    home.ReduceSplitterWidth();
    EXPECT_EQ(home.SidePanelWidth(), 15);
    home.SetSidePanelWidth(191);
    // One step adds 8, so 191 becomes 199. The window is 900 wide, far from the limit where
    // IncreasedSideWidth refuses.
    home.IncreaseSplitterWidth();
    EXPECT_EQ(home.SidePanelWidth(), 199);
    EXPECT_EQ(home.rveHome()->width(), 199);
    // Shrinking hides the panel but must not forget its width: the same 199 comes back afterwards.
    home.SetSidePanelShrunken(true);
    EXPECT_LE(home.rveHome()->width(), 1);
    home.SetSidePanelShrunken(false);
    EXPECT_EQ(home.rveHome()->width(), 199);
}

TEST_F(HomeWindow, SigningInThroughThePanel)
{
    openSignInDatabase();
    int repaints = 0;
    // Counts from the start, so the zero after the failed attempt shows that only a successful
    // sign-in asks for a repaint.
    module_->MiniBarRepaint = [&repaints] { ++repaints; };
    THomeForm& home = show();
    EXPECT_TRUE(home.SectionAccessPanel()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), home.sapUserName());
    EXPECT_EQ(home.SignInUserName(), home.sapUserName());
    // The file is office.zt3; a local database is captioned by its name without folder and
    // extension.
    EXPECT_EQ(home.LabelDBName()->text(), "office");
    saveScreenshot(home, "home-signin");

    QStringList messages;
    TScopedDynaMessPresenter presenter([&messages](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return 1;
    });
    // An empty user name: nothing, not even a message.
    home.sapPassword()->setText("s3cret");
    // The password is filled in, so it is the missing user name alone that stops the attempt.
    home.sapOK()->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(module_->SignedIn());

    // A wrong pair: the message, both texts kept.
    home.sapUserName()->setText("boss");
    home.sapPassword()->setText("wrong");
    home.sapOK()->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "The user name or password you have entered is not recognized. Either try again or "
                           "consult the administrator.");
    EXPECT_EQ(home.sapUserName()->text(), "boss");
    EXPECT_EQ(home.sapPassword()->text(), "wrong");
    EXPECT_TRUE(home.SectionAccessPanel()->isVisible());
    EXPECT_FALSE(module_->SignedIn());
    EXPECT_EQ(repaints, 0);

    // Enter in the password edit signs in.
    home.sapPassword()->setText("s3cret");
    home.sapPassword()->setFocus();
    // The message count stays at one, left from the wrong pair, so this attempt succeeded without
    // a message of its own.
    QTest::keyClick(home.sapPassword(), Qt::Key_Return);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(module_->SignedIn());
    EXPECT_EQ(module_->CurrentUser.Caption, "Boss");
    EXPECT_FALSE(home.SectionAccessPanel()->isVisible());
    EXPECT_TRUE(home.Label9()->isVisible());
    EXPECT_TRUE(home.Label9()->text().startsWith("Signed in since ")) << home.Label9()->text().toStdString();
    EXPECT_GT(module_->SignInTime, 0);
    EXPECT_GE(repaints, 1);
    // Neither box for remembering was ticked, so a successful sign-in empties both edits. The test
    // of the remembered name shows the other case.
    EXPECT_TRUE(home.sapUserName()->text().isEmpty());
    EXPECT_TRUE(home.sapPassword()->text().isEmpty());
    EXPECT_EQ(home.SignInUserName(), nullptr);
    saveScreenshot(home, "home-signed-in");
}

TEST_F(HomeWindow, TheSidePictureFromAFolderChangesAndAVanishedFileFallsBack)
{
    openSignInDatabase();
    QDir(dir_.path()).mkdir("pictures");
    for (int i = 0; i < 3; ++i) {
        // The widths 10, 11 and 12 tell the three files apart once they are in the document.
        QImage picture(10 + i, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(dir_.path() + QStringLiteral("/pictures/p%1.png").arg(i)));
    }
    module_->DatabaseState.CustomHomePageImage = dir_.path() + "/pictures";
    // Without the quotation the side document holds the picture's table and nothing else, which
    // sideWidth relies on.
    module_->DatabaseState.ShowPhraseOnHomePage = false;
    THomeForm& home = show();
    // Follows the structure buildPictureTable makes, a table with one cell holding one picture,
    // and decodes the picture's data to get its width.
    const auto sideWidth = [&home] {
        const RichDocument& document = home.rveHome()->document();
        EXPECT_EQ(document.items.count(), 1);
        const Picture& picture = document.items[0].table->cell(0, 0).items[0].picture;
        return QImage::fromData(picture.data).width();
    };
    std::set<int> seen;
    // The choice is random, so the page is rebuilt until two different pictures were seen. With
    // even odds among three, 40 equal picks in a row have a chance of one in 3 to the power of 39.
    for (int i = 0; i < 40 && seen.size() < 2; ++i) {
        home.BuildIntroPage();
        seen.insert(sideWidth());
    }
    EXPECT_GE(seen.size(), 2u);
    EXPECT_TRUE(*seen.begin() >= 10 && *seen.rbegin() <= 12);

    // The path is neither a file nor a folder, so ChooseSidePictureFile returns an empty name and
    // the form falls back.
    module_->DatabaseState.CustomHomePageImage = dir_.path() + "/gone.png";
    home.BuildIntroPage();
    EXPECT_EQ(sideWidth(), 150);  // the built-in picture

    // Image and quotation are now both off, so BuildIntroDocument adds nothing at all.
    module_->DatabaseState.ShowHomePageImage = false;
    home.BuildIntroPage();
    EXPECT_TRUE(home.rveHome()->document().items.isEmpty());
}

TEST_F(HomeWindow, TheRememberedUserNameAndThePasswordWithoutAKeyring)
{
    openSignInDatabase();
    THomeForm& home = show();
    EXPECT_FALSE(home.cbRememberPassword()->isEnabled());
    EXPECT_EQ(home.cbRememberPassword()->toolTip(), "No keyring is available, so the password cannot be stored.");
    home.cbRememberUsername()->setChecked(true);
    home.sapUserName()->setText("boss");
    home.sapPassword()->setText("s3cret");
    home.sapOK()->click();
    ASSERT_TRUE(module_->SignedIn());
    // The ticked box keeps the name in the edit after signing in, while the password is emptied
    // because its box could not be ticked.
    EXPECT_EQ(home.sapUserName()->text(), "boss");
    EXPECT_TRUE(home.sapPassword()->text().isEmpty());
    closeWindow();

    const std::string userName = homeKey("UserName");
    EXPECT_FALSE(userName.empty());
    EXPECT_NE(userName, "boss");
    // homeKey gives "<missing>" for an absent key, so the empty string means the key is there
    // without a value.
    EXPECT_EQ(homeKey("Password"), "");
    EXPECT_EQ(homeKey("RememberUsername"), "1");
    EXPECT_EQ(homeKey("RememberPassword"), "0");
    EXPECT_EQ(homeKey("HomeLeft.width"), "191");

    // A new window reads the name back.
    module_->EndUserSession();
    THomeForm& again = show();
    EXPECT_EQ(again.sapUserName()->text(), "boss");
    EXPECT_TRUE(again.sapPassword()->text().isEmpty());
}

// Run by the test below inside a private D-Bus session with gnome-keyring.
TEST_F(HomeWindow, DISABLED_InsideKeyringTheRememberedPassword)
{
    // Undoes the refusal set in SetUp, so the form asks the keyring of the session this test runs
    // in.
    THomeForm::KeyringAnswers() = savedKeyring_;
    openSignInDatabase();
    {
        THomeForm& home = show();
        ASSERT_TRUE(home.cbRememberPassword()->isEnabled());
        home.cbRememberUsername()->setChecked(true);
        home.cbRememberPassword()->setChecked(true);
        home.sapUserName()->setText("boss");
        home.sapPassword()->setText("s3cret");
        home.sapOK()->click();
        ASSERT_TRUE(module_->SignedIn());
        EXPECT_EQ(home.sapPassword()->text(), "s3cret");
        // The window is closed only after the last use of the reference to it, and the file can be
        // read only after that.
        closeWindow();
    }
    std::string stored = homeKey("Password");
    EXPECT_TRUE(secrets::IsProtectedSecret(stored)) << stored;
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(show().sapPassword()->text(), "s3cret");
    closeWindow();

    // The form earlier runs wrote, the data module's user-text encipherment,
    // is read into the edit and protected at the next close.
    QString older;
    ASSERT_TRUE(module_->EncryptUserPassword("0ld-pw", older));
    {
        // Opening for writing empties the file, so the section written here is all the next window
        // finds. The block ends before show() so that the data is flushed and the file closed.
        QFile settings(MainSettingsFile());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(("[Home]\nRememberPassword=1\nPassword=" + older + "\n").toUtf8());
    }
    EXPECT_EQ(show().sapPassword()->text(), "0ld-pw");
    closeWindow();
    stored = homeKey("Password");
    EXPECT_TRUE(secrets::IsProtectedSecret(stored)) << stored;
    EXPECT_NE(QString::fromStdString(stored), older);

    // A protected value that no longer opens leaves the edit empty and is
    // gone after the next close.
    {
        QFile settings(MainSettingsFile());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[Home]\nRememberPassword=1\nPassword=ztps1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n");
    }
    EXPECT_TRUE(show().sapPassword()->text().isEmpty());
    closeWindow();
    // The key itself remains, with an empty value; a removed key would read as "<missing>".
    EXPECT_EQ(homeKey("Password"), "");
}

TEST(HomeWindowKeyring, TheRememberedPasswordInAPrivateKeyring)
{
    char self[4096] = {};
    // readlink adds no terminating zero. The buffer is zeroed and one byte is held back, so the
    // path is always terminated.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Runs this same program again under the keyring fixture, with the filter narrowed to the one
    // disabled test. The filter is plain text, so renaming that test means changing it here. The
    // single quotes keep paths with spaces in one piece.
    const std::string run = "'" KEYRING_FIXTURE "' '" + (dir.path() + "/keyring").toStdString() + "' '" + self
        + "' --gtest_filter=HomeWindow.DISABLED_InsideKeyring* --gtest_also_run_disabled_tests";
    // The inner run ends with a nonzero code when its test fails, which is how the failure reaches
    // this test.
    ASSERT_EQ(std::system(run.c_str()), 0);
}

}  // namespace
