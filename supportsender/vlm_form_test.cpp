// Sendora's window without a screen: its controls and screenshot, the focus
// rule, start and close with the settings file (read back by Python's
// configparser), "vlm.txt" and an in-memory keyring, sending through the
// buttons and the send picture, and the web site button.
#include "supportsender/vlm_form.h"

#include "foundation/controls/edits/velm_edit.h"
#include "foundation/controls/graytheme/skinned_controls.h"
#include "foundation/controls/scrolling/wrappers.h"
#include "foundation/launch/launch_test_support.h"
#include "testing/support/file_size_limit.h"
#include "testing/support/python_reference.h"
#include "supportsender/program/sendora_artwork.h"
#include "supportsender/vlm_test_support.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using vlm_test::MemoryCredentialStore;
using vlm_test::ReadBytes;
using vlm_test::WriteBytes;

// Runs the real window against a temporary folder and a keyring held in memory. A restart is
// played by closing one form and building another with a new settings object over the same files
// and store, so what the second form shows must have been saved. Dialogs are recorded where a test
// expects them, and sending goes to a test server. SetUp has to run before a form is made, because
// it supplies the pictures, the title and the data folder.
class VlmFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A proxy set in the developer's environment could otherwise catch the requests meant for
        // the test server. Both spellings are removed, since programs differ in which they read.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            environment_.Unset(name);
        folder_ = QString::fromStdString(dir_.path());
        // The form gives the sender DataFolder() and not a path from the settings object. This
        // variable makes that folder the same as folder_, where the send test looks for the files.
        environment_.Set("ZENTAVO_HOME", dir_.path());
        UseProgramResources(SendoraArtwork());
        AppTitlePrefix = QString::fromLatin1(kSendoraTitle);
    }

    QString settingsFile() const { return folder_ + "/VLM_Settings.ini"; }
    QString messageFile() const { return folder_ + "/vlm.txt"; }

    // Each call gives a new object over the same two files and the same store, which stands for a
    // new start of the program.
    std::unique_ptr<TVlmSettings> settings()
    {
        return std::make_unique<TVlmSettings>(settingsFile(), messageFile(), store_);
    }

    // The section "VLM" as Python's configparser reads it, "name=value" lines.
    std::string sectionWithConfigparser() const
    {
        // optionxform = str keeps the case of the names, which configparser would turn to lower
        // case, so that "edEmail=" can be found. Without interpolation a "%" in a value is plain
        // text. A missing section raises an error and so fails the exit code check.
        const ProgramResult python = RunProgram(
            {"/usr/bin/python3", "-c",
             "import configparser, sys\n"
             "p = configparser.ConfigParser(interpolation=None)\n"
             "p.optionxform = str\n"
             "p.read(sys.argv[1], encoding='utf-8')\n"
             "for k, v in p['VLM'].items(): print(k + '=' + v)\n",
             settingsFile().toStdString()});
        EXPECT_EQ(python.exitCode, 0);
        return python.output;
    }

    ScopedEnvironment environment_;
    TestTempDir dir_;
    QString folder_;
    // Part of the fixture, so the stored number outlives the settings objects that a test makes
    // one after another.
    MemoryCredentialStore store_;
};

TEST_F(VlmFormTest, TheWindowAsDesignedAndItsScreenshot)
{
    // Here and in the other tests the settings come before the form, which holds a reference to
    // them and saves through them when it closes.
    auto kept = settings();
    TForm1 form(*kept);
    EXPECT_EQ(form.windowTitle(), "Velm - Vantline Message");
    EXPECT_EQ(form.size(), QSize(461, 380));
    EXPECT_EQ(form.minimumSize(), QSize(461, 380));

    QStringList labels;
    // The two pictures are labels as well; they have no text and are left out.
    for (const QLabel* label : form.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            labels << label->text();
    for (const char* text :
         {"Send a Velm Vantline Message", "Your Registered &E-mail Address", "Software &Registration Number",
          "Su&bject of Message", "Enter the &message below:",
          "This will send your message directly to our support section. You must enter your valid registered email "
          "address and at least one of your software registration numbers.",
          "Only the text you see in the input boxes are transmitted to our server. We honor privacy and no other "
          "information is sent without you knowing about it."})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        // Without a buddy a QLabel shows the "&" itself and offers no shortcut.
        if (label->text().contains('&')) {
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
    }

    EXPECT_EQ(form.edEmail->toolTip(),
              "This should be the email address that you use to login to the Velm registered users area");
    EXPECT_EQ(form.edRegNum->toolTip(),
              "This should be at least one of your software registration numbers that is registered to you");
    EXPECT_EQ(form.SendImage->toolTip(), "Send VLM Message");
    EXPECT_EQ(form.SendImage->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form.SendImage->pixmap().size(), QSize(32, 32));
    EXPECT_FALSE(form.HeaderImage->pixmap().isNull());
    EXPECT_EQ(form.edMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_LT(form.PrivacyLabel->font().pointSizeF(), form.font().pointSizeF());
    EXPECT_TRUE(form.HeaderTitle->font().bold());
    EXPECT_EQ(form.btnWebSite->text(), "Velm Reg Users Web Site...");
    EXPECT_EQ(form.btnSend->text(), "&Send");
    EXPECT_TRUE(form.btnSend->font().bold());
    EXPECT_EQ(form.btnClose->text(), "&Close");
    EXPECT_FALSE(form.btnClose->font().bold());

    form.edEmail->setText("user@example.org");
    form.edSubject->setText("Question");
    form.edMemo->setPlainText("Hello,\nplease help.");
    form.show();
    // The layouts give the controls their final places once the window is shown and its events are
    // handled; the geometry checks below rely on that.
    QApplication::processEvents();
    // The header lies above the fields, the buttons below the message field.
    EXPECT_LT(form.HeaderPanel->geometry().bottom(), form.edEmail->mapTo(&form, QPoint(0, 0)).y());
    EXPECT_GT(form.BottomPanel->geometry().top(), form.edMemo->geometry().bottom());
    const QImage shot = form.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // QImage::save does not create folders.
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    EXPECT_TRUE(shot.save(ZT_BINARY_DIR "/screenshots/sendora.png"));
    // hide() sends no close event, so this test saves nothing.
    form.hide();
}

TEST_F(VlmFormTest, TheFocusGoesToTheFirstEmptyField)
{
    // The second row shows that the order of the fields decides: the address is empty and gets the
    // focus although the others are filled. The last row has no empty field, so the message gets
    // it.
    const struct {
        const char* email;
        const char* regNum;
        const char* subject;
        const char* focus;
    } cases[] = {
        {"", "", "", "edEmail"},
        {"", "1", "s", "edEmail"},
        {"a@b", "", "", "edRegNum"},
        {"a@b", "1", "", "edSubject"},
        {"a@b", "1", "s", "edMemo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        auto kept = settings();
        TForm1 form(*kept);
        // The fields are filled before show(), because the focus is chosen during the first show
        // only.
        form.edEmail->setText(c.email);
        form.edRegNum->setText(c.regNum);
        form.edSubject->setText(c.subject);
        form.show();
        QApplication::processEvents();
        ASSERT_NE(form.focusWidget(), nullptr);
        EXPECT_EQ(form.focusWidget()->objectName(), c.focus);
        form.hide();
    }
}

TEST_F(VlmFormTest, TextFieldsAndPlacementSurviveACloseAndANewStart)
{
    // Characters of two and three UTF-8 bytes and an empty line inside the text, so a wrong
    // encoding or a dropped line would show.
    const QString text = QStringLiteral("Zeile eins\n\u00dcber \u20ac und \u65e5\u672c\n\nEnde");
    {
        auto kept = settings();
        TForm1 form(*kept);
        form.show();
        form.move(40, 30);
        form.resize(600, 500);
        form.edEmail->setText("user@example.org");
        form.edRegNum->setText("AB-1234");
        form.edMemo->setPlainText(text);
        form.close();
    }
    // The file ends with one newline more than the field had; the new form below must show the
    // text without it.
    EXPECT_EQ(ReadBytes(messageFile()), text.toUtf8() + "\n");
    const std::string section = sectionWithConfigparser();
    for (const char* line : {"Maximized=0\n", "Width=600\n", "Height=500\n", "edEmail=user@example.org\n"})
        EXPECT_NE(section.find(line), std::string::npos) << line << section;
    // Only the presence of the position is checked, as a window system may place a window
    // elsewhere than asked.
    for (const char* key : {"Top=", "Left="})
        EXPECT_NE(section.find(key), std::string::npos) << key;
    // The number must be missing as a key and also anywhere in the bytes of the file; the keyring
    // alone holds it.
    EXPECT_EQ(section.find("edRegNum"), std::string::npos);
    EXPECT_EQ(ReadBytes(settingsFile()).indexOf("AB-1234"), -1);
    EXPECT_EQ(store_.Value, QString("AB-1234"));

    auto kept = settings();
    TForm1 again(*kept);
    EXPECT_EQ(again.edMemo->toPlainText(), text);
    EXPECT_EQ(again.edEmail->text(), "user@example.org");
    EXPECT_EQ(again.edRegNum->text(), "AB-1234");
    EXPECT_EQ(again.size(), QSize(600, 500));

    // Closed maximised, only that is new; a cleared number leaves the keyring.
    again.showMaximized();
    QApplication::processEvents();
    // An emptied field removes the entry: the store ends without a value, not with an empty one.
    again.edRegNum->clear();
    again.close();
    EXPECT_NE(sectionWithConfigparser().find("Maximized=1\n"), std::string::npos);
    EXPECT_FALSE(store_.Value.has_value());
}

// A write cut short (here a file size limit) is reported; the old message
// stays byte for byte and no temporary file is left.
TEST_F(VlmFormTest, AShortWriteKeepsTheOldMessage)
{
    TVlmState state;
    state.Email = "user@example.org";
    state.MessageText = "first";
    QString error;
    {
        // This first save creates the settings file, so the listing taken below already has both
        // files and a leftover temporary one would appear as an extra name.
        auto kept = settings();
        kept->Save(state, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    const QByteArray old = "old message\n";
    // Written past the settings object, so the bytes compared at the end differ from anything Save
    // was given.
    WriteBytes(messageFile(), old);
    const QStringList before = QDir(folder_).entryList(QDir::Files | QDir::Hidden);
    state.MessageText = QString(2000, QChar('m'));
    {
        auto kept = settings();
        // The limit lives only in this block. The message of 2000 characters cannot fit into 100
        // bytes.
        FileSizeLimit limit(100);
        kept->Save(state, error);
    }
    EXPECT_TRUE(error.contains(messageFile())) << error.toStdString();
    EXPECT_EQ(ReadBytes(messageFile()), old);
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden), before);
}

TEST_F(VlmFormTest, APlainNumberOfAnOlderFileIsUsedThenMovedToTheKeyring)
{
    WriteBytes(settingsFile(), "[VLM]\nedEmail=old@example.org\nedRegNum=OLD-42\nServiceAddress=https://x.example\n");
    // The keyring already holds another number, which shows the order of preference: the plain one
    // in the file wins on loading and replaces "stale" on closing.
    store_.Value = QString("stale");
    {
        auto kept = settings();
        TForm1 form(*kept);
        EXPECT_EQ(form.edRegNum->text(), "OLD-42");
        form.close();
    }
    EXPECT_EQ(store_.Value, QString("OLD-42"));
    const std::string section = sectionWithConfigparser();
    EXPECT_EQ(section.find("edRegNum"), std::string::npos) << section;
    // The window has no field for the service address, so saving must carry over keys it does not
    // edit.
    EXPECT_NE(section.find("ServiceAddress=https://x.example\n"), std::string::npos) << section;
    EXPECT_NE(section.find("edEmail=old@example.org\n"), std::string::npos) << section;
}

TEST_F(VlmFormTest, WithoutAKeyringTheNumberIsKeptNowhereAndTheCloseSaysSo)
{
    store_.Available = false;
    DialogRecorder dialogs;
    {
        auto kept = settings();
        TForm1 form(*kept);
        // Typed and never stored before, so the only places it could turn up are those the close
        // writes to.
        form.edRegNum->setText("NEW-7");
        form.close();
    }
    EXPECT_EQ(dialogs.messages, QStringList{QString::fromLatin1(vlm_text::kRegNumNotKept)});
    // Looks through each visible file of the folder, not just the settings, for the number.
    for (const QString& name : QDir(folder_).entryList(QDir::Files))
        EXPECT_EQ(ReadBytes(folder_ + "/" + name).indexOf("NEW-7"), -1) << name.toStdString();

    // An older plain number stays where it was until a keyring takes it.
    WriteBytes(settingsFile(), "[VLM]\nedRegNum=OLD-42\n");
    dialogs.messages.clear();
    {
        auto kept = settings();
        TForm1 form(*kept);
        // The plain number is loaded although the keyring cannot be used. The close then warns
        // once and leaves the line in the file, since removing it would lose the only copy.
        EXPECT_EQ(form.edRegNum->text(), "OLD-42");
        form.close();
    }
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_NE(sectionWithConfigparser().find("edRegNum=OLD-42\n"), std::string::npos);

    // Nothing to keep, nothing to say.
    dialogs.messages.clear();
    {
        auto kept = settings();
        TForm1 form(*kept);
        // The old number was loaded from the file just before. Emptying the field removes the
        // plain line even without a keyring, and no warning follows.
        form.edRegNum->clear();
        form.close();
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(sectionWithConfigparser().find("edRegNum"), std::string::npos);
}

TEST_F(VlmFormTest, SendingThroughTheButtonAndThePicture)
{
    vlm_test::ServiceServer server;
    ASSERT_GT(server.port, 0);
    // The acceptance code equals the text that the server is set to answer to the check, so the
    // later sends get as far as the post.
    WriteBytes(settingsFile(), "[VLM]\nServiceAddress=" + server.Address().toUtf8() + "\nAcceptanceCode=55555\n");
    server.Configure({{"check_body", "55555\r\n"}});
    DialogRecorder dialogs;
    auto kept = settings();
    TForm1 form(*kept);
    form.ConfigureSender = [](TVlmSender& sender) { sender.ReadTimeoutMs = 700; };
    form.show();
    QApplication::processEvents();

    // An empty field: its message and the focus, nothing sent.
    form.edEmail->setText("user@example.org");
    form.edMemo->setPlainText("Keep me");
    QTest::mouseClick(form.btnSend, Qt::LeftButton);
    // The subject is empty too, but only the number is named: one missing field is reported at a
    // time, and the focus goes to it.
    EXPECT_EQ(dialogs.messages, QStringList{"Please enter your Software Registration Number."});
    EXPECT_EQ(form.focusWidget(), form.edRegNum);
    EXPECT_TRUE(server.Requests().isEmpty());

    // A refused post keeps the text; a sent one empties the field.
    form.edRegNum->setText("R-1");
    form.edSubject->setText("S");
    // The check still succeeds and only the post fails with status 500, so the message must stay
    // in the field for another try.
    server.Configure({{"check_body", "55555"}, {"post_status", 500}});
    dialogs.messages.clear();
    QTest::mouseClick(form.btnSend, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList{"The message could not be sent. Please try again later."});
    EXPECT_EQ(form.edMemo->toPlainText(), "Keep me");
    // A failed send must also take back the wait cursor; one left on the stack would stay for the
    // whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    server.Configure({{"check_body", "55555"}});
    dialogs.messages.clear();
    // The simulated click presses and releases in the middle of the picture, so it passes the
    // position check in eventFilter and takes the same path as the button.
    QTest::mouseClick(form.SendImage, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList{"Message Was Sent."});
    EXPECT_EQ(form.edMemo->toPlainText(), "");
    EXPECT_EQ(server.Requests().size(), 2);
    // Both files are still there after the send, in the folder that ZENTAVO_HOME names.
    EXPECT_TRUE(QFile::exists(folder_ + "/tmp.$$$"));
    EXPECT_TRUE(QFile::exists(folder_ + "/tmp.$$2"));
    form.hide();
}

TEST_F(VlmFormTest, TheWebSiteButtonOpensTheRegisteredUsersPage)
{
    PrivateDesktop desktop;
    ASSERT_TRUE(desktop.ready);
    // The desktop has a root of its own, so the settings are given paths below it in place of the
    // fixture's folder; the keyring is still the fixture's.
    const QString file = desktop.root + "/zentavo/VLM_Settings.ini";
    DialogRecorder dialogs;
    {
        // The settings file has not been written yet, so there is no address: the click gives the
        // message for a missing one, not for a refused one.
        TVlmSettings kept(file, desktop.root + "/zentavo/vlm.txt", store_);
        TForm1 form(kept);
        form.btnWebSite->click();
        EXPECT_EQ(dialogs.messages, QStringList{"No support service address is set."});
    }
    // The address ends with a slash, yet the page opened below has just one before "regusers.php":
    // the slash is dropped before the name is added.
    WriteBytes(file, "[VLM]\nServiceAddress=https://support.example.com/\n");
    dialogs.messages.clear();
    // A new object, made after the file was written, so that the address is read from it.
    TVlmSettings kept(file, desktop.root + "/zentavo/vlm.txt", store_);
    TForm1 form(kept);
    form.btnWebSite->click();
    // The link is opened by another program, so the test waits for its call to be recorded before
    // it compares the address.
    const QList<QStringList> calls = desktop.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0], QStringList{"https://support.example.com/regusers.php"});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

}  // namespace
