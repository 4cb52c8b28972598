// The password window and AskPassword: the layout's texts, what the presenter
// sees, the Windows-1252 form of the entered text, Cancel leaving the
// password as it was, and a screenshot of the window.
#include "foundation/dialogs/passwd_form.h"

#include "crypto/engine/secure_buffer.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the password window directly and through AskPassword, with presenters that stand in for
// the user by filling the edit and returning a modal result. Presenters and the help handler are
// global to the process, so a test that installs one restores or clears it before it ends. Results
// are compared as raw bytes, because the buffer holds Windows-1252 and not Unicode.
std::string bytes(const ruv::TSecureBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

TEST(PasswdForm, ShowsTheCaptionsOfItsLayout)
{
    TPasswdForm form;
    EXPECT_EQ(form.windowTitle(), "Enter Password");
    EXPECT_EQ(form.LabelHeader->text(), "Please enter the required password to access this file.");
    EXPECT_EQ(form.Label1->text(), "Enter the password:");
    EXPECT_EQ(form.Label3->text(), "FILENAME");
    EXPECT_TRUE(form.Label3->font().bold());
    EXPECT_EQ(form.TeEdit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.TeButton1->text(), "&OK");
    EXPECT_TRUE(form.TeButton1->isDefault());
    EXPECT_EQ(form.TeButton2->text(), "&Cancel");
    EXPECT_EQ(form.TeButton3->text(), "&Help");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(PasswdForm, HelpRunsTheInstalledHandler)
{
    int calls = 0;
    SetPasswdHelpHandler([&calls] { ++calls; });
    TPasswdForm form;
    form.TeButton3->click();
    SetPasswdHelpHandler({});
    // This click comes after the handler was cleared, so a count still at 1 shows that an empty
    // handler is skipped.
    form.TeButton3->click();
    EXPECT_EQ(calls, 1);
}

TEST(AskPassword, OkGivesTheTypedTextInWindows1252)
{
    // The euro sign U+20AC must become 0x80, which tells a real code page conversion from a cut to
    // the low byte, 0xAC. The literals are split before "e" and "b" because a hex escape would
    // take those letters as further digits.
    struct Case {
        QString typed;
        std::string expected;
    } cases[] = {
        {"secret", "secret"},
        {QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"), "Gr\xfc\xdf" "e \x80"},
        {QString::fromUtf8("a\xf0\x9f\x98\x80" "b"), "a?b"},  // one '?' for a pair of surrogates
        {"", ""},
    };
    for (const Case& c : cases) {
        QString caption, fileName;
        // The lambda refers to locals of this round, so it has to be uninstalled before the round
        // ends.
        TPasswdPresenter old = SetPasswdPresenter([&](TPasswdForm& form) {
            caption = form.windowTitle();
            fileName = form.Label3->text();
            form.TeEdit1->setText(c.typed);
            return 1;
        });
        // Starting with other contents lets the empty case prove that the old password is
        // replaced.
        ruv::TSecureBuffer password("old", 3);
        EXPECT_TRUE(AskPassword(password, "Zentavo - Enter Database Password", "data.zt3"));
        SetPasswdPresenter(old);
        EXPECT_EQ(bytes(password), c.expected) << c.typed.toStdString();
        EXPECT_EQ(caption, "Zentavo - Enter Database Password");
        EXPECT_EQ(fileName, "data.zt3");
    }
}

TEST(AskPassword, CancelKeepsThePassword)
{
    // Text is typed before the 2 is returned, so the test also shows that typed text does not leak
    // into the password on Cancel.
    TPasswdPresenter old = SetPasswdPresenter([](TPasswdForm& form) {
        form.TeEdit1->setText("typed");
        return 2;
    });
    ruv::TSecureBuffer password("kept", 4);
    EXPECT_FALSE(AskPassword(password, "Caption", "file"));
    SetPasswdPresenter(old);
    EXPECT_EQ(bytes(password), "kept");
}

TEST(PasswdForm, TakingThePasswordEmptiesTheEdit)
{
    TPasswdForm form;
    form.TeEdit1->setText("abc");
    ruv::TSecureBuffer password;
    form.TakePassword(password);
    EXPECT_EQ(bytes(password), "abc");
    EXPECT_TRUE(form.TeEdit1->text().isEmpty());
}

TEST(PasswdForm, Screenshot)
{
    TPasswdForm form;
    form.setWindowTitle("Zentavo - Enter Database Password");
    form.Label3->setText("Household.zt3");
    form.TeEdit1->setText("abcdef");
    form.show();
    // save() creates no folders, so the path has to exist first.
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    const QPixmap shot = form.grab();
    ASSERT_TRUE(shot.save(ZT_BINARY_DIR "/screenshots/password-window.png"));
    // The pixmap's size is in device pixels, so the two agree at a pixel ratio of 1.
    EXPECT_EQ(shot.size(), form.size());
}

} // namespace
