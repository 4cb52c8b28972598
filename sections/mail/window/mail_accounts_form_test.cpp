// The accounts window and the details dialog: the security boxes and their
// codes, an older code kept through an edit, the clipboard presets, the
// group rows, the include columns written at once, editing, deleting and the
// name rule of Save; the screenshots of both windows.
#include "sections/mail/window/mail_window_test_support.h"

#include "foundation/dialogs/dyna_mess.h"
#include "sections/mail/window/mail_accounts_form.h"
#include "foundation/keystore/key_store.h"
#include "foundation/launch/help_launcher.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QAction>
#include <QPointer>

using namespace mailtest;

namespace {

// Catches message dialogs while it is in scope: each text is recorded and Answer is returned in
// place of a user's click. The presenter's lambda holds this, so the log must stay where it was
// built and not be copied or moved.
struct DialogLog {
    explicit DialogLog(int Answer = mrYesSlot)
        : presenter([this, Answer](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    // Declared before the presenter, so the list exists before the lambda can run and is destroyed
    // only after the presenter has gone.
    QStringList texts;
    TScopedDynaMessPresenter presenter;
};

// Answers the details dialog for as long as it is in scope. The presenter is static, shared by
// every accounts window, and the destructor sets it back to empty rather than to an earlier one,
// so two of these must not be nested.
struct DetailsAnswer {
    explicit DetailsAnswer(std::function<int(TMailAccDetailsForm&)> Answer)
    {
        TMailAccountsForm::SetDetailsPresenter(std::move(Answer));
    }
    ~DetailsAnswer() { TMailAccountsForm::SetDetailsPresenter({}); }
};

QString screenshotFolder()
{
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

TEST(MailAccounts, SecurityBoxesGiveTheirCodes)
{
    // The four combinations of the two boxes. TLS wins over SSL: with both ticked the code is 5,
    // the same as for TLS alone.
    const struct {
        bool Ssl, Tls;
        int Code;
    } smtp[] = {{false, false, 0}, {true, false, 1}, {false, true, 5}, {true, true, 5}};
    for (const auto& c : smtp)
        EXPECT_EQ(mail::SmtpSecurityOf(c.Ssl, c.Tls), c.Code) << c.Ssl << c.Tls;
    EXPECT_EQ(mail::Pop3SecurityOf(true), 1);
    EXPECT_EQ(mail::Pop3SecurityOf(false), 0);
}

TEST(MailAccounts, TheClipboardPresetsAFeedOrANewName)
{
    // Every case is asked with three top-level rows, so text that is no address gives "New Account
    // 4". For a feed the name stops after the host, while the blanks around the second address
    // show that trimming comes before the prefix is tested.
    const struct {
        const char* Clipboard;
        bool Feed;
        const char* Name;
    } cases[] = {
        {"http://feeds.example.org/news/rss.xml", true, "http://feeds.example.org"},
        {"  https://blog.example.net/atom  ", true, "https://blog.example.net"},
        {"not a feed", false, "New Account 4"},
        {"", false, "New Account 4"},
    };
    for (const auto& c : cases) {
        const mail::TAccountPreset preset = mail::AccountPresetOf(QString::fromLatin1(c.Clipboard), 3);
        EXPECT_EQ(preset.Feed, c.Feed) << c.Clipboard;
        EXPECT_EQ(preset.Name, QString::fromLatin1(c.Name)) << c.Clipboard;
        if (c.Feed) {
            // The host field takes the whole trimmed address, path included; only the name is cut
            // to the root.
            EXPECT_EQ(preset.RecvHost, QString::fromLatin1(c.Clipboard).trimmed());
        }
    }
}

// Accounts are written and read back through the mail engine, so the checks see what reached the
// database and not the window's own copies.
class MailAccountsWindowTest : public MailWindowTest {
protected:
    // Stores one account and returns its id. Type goes into AccountOrder, which decides the group:
    // 0 is POP3, 2 a feed (which gets an address with a path as its host), 3 Hotmail.
    int account(const char* Name, int Type, int Pop3Security = 0, int SmtpSecurity = 0)
    {
        slice().EnsureDefaultMailFolders();
        mail::TMailAccItemData a;
        a.Name = QString::fromLatin1(Name);
        a.AccountOrder = Type;
        a.FromAddress = QString::fromLatin1(Name) + QStringLiteral("@example.org");
        a.POP3Host = Type == 2 ? QStringLiteral("http://feeds.example.org/rss") : QStringLiteral("pop.example.org");
        a.SMTPHost = QStringLiteral("smtp.example.org");
        a.POP3SSLType = Pop3Security;
        a.SMTPSSLType = SmtpSecurity;
        // Both authentication types are non-zero so that the reset to 0 made by an edit can be
        // seen.
        a.POP3AuthenticationType = 2;
        a.SMTPAuthenticationType = 3;
        int folder = 0;
        bool missing = false;
        return mail::InsertMailAccount(*module_, slice().Passwords, a, folder, -1, missing);
    }
    std::unique_ptr<mail::TMailAccItemData> stored(int Id)
    {
        return mail::LoadMailAccount(*module_, slice().Passwords, Id);
    }
    // Walks group rows and account rows alike; AccountOf gives null for a group, so the pointer is
    // tested before its id is read. Returns null when no row shows the account.
    QTreeWidgetItem* rowOf(TMailAccountsForm& Window, int Id)
    {
        QTreeWidgetItemIterator it(Window.vstAccounts);
        for (; *it; ++it)
            if (mail::TMailAccItemData* a = Window.AccountOf(*it); a && a->id == Id)
                return *it;
        return nullptr;
    }
};

TEST_F(MailAccountsWindowTest, GroupRowsIncludeColumnsAndTheNextName)
{
    // Four accounts of three kinds: alpha and beta share the POP3 group, which leaves three
    // top-level rows.
    const int first = account("alpha", 0);
    account("beta", 0);
    account("feed", 2);
    account("old", 3);
    TMailAccountsForm window;
    window.resize(640, 420);
    window.show();
    QStringList groups;
    for (int i = 0; i < window.vstAccounts->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = window.vstAccounts->topLevelItem(i);
        EXPECT_EQ(window.AccountOf(top), nullptr);
        groups << top->text(2);
    }
    // Sorted here so that the check does not depend on the order in which the window lists its
    // groups.
    groups.sort();
    EXPECT_EQ(groups, QStringList({"Hotmail E-mail Accounts", "POP3 E-mail Accounts", "XML Data Feeds"}));
    // The number counts groups, not accounts: three rows plus one gives 4, where the four accounts
    // would have given 5.
    EXPECT_EQ(mail::AccountPresetOf(QString(), window.vstAccounts->topLevelItemCount()).Name,
              QStringLiteral("New Account 4"));

    // A click on "Receive Mail" switches the account out and writes it.
    QTreeWidgetItem* row = rowOf(window, first);
    ASSERT_NE(row, nullptr);
    // Column 0 switches receiving and column 1 sending, each on its own. The account starts with
    // both on, so the first click on either clears its flag, and a second click on column 0 sets
    // Active again.
    window.ToggleInclude(row, 0);
    EXPECT_FALSE(stored(first)->Active);
    window.ToggleInclude(row, 1);
    EXPECT_FALSE(stored(first)->ActiveSend);
    window.ToggleInclude(row, 0);
    EXPECT_TRUE(stored(first)->Active);
    // A group row takes no click.
    window.ToggleInclude(window.vstAccounts->topLevelItem(0), 0);
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().toImage().save(screenshotFolder() + QStringLiteral("/mail-accounts.png")));
}

TEST_F(MailAccountsWindowTest, AnEditKeepsAnOlderCodeUnlessTheBoxesChangeAndResetsAuthentication)
{
    // Code 3 is none of the values the boxes can produce (0, 1 or 5), so finding it again after
    // the edit proves that it was kept and not worked out anew.
    const int id = account("older", 0, 3, 3);
    TMailAccountsForm window;
    // Editing acts on the current row, so it has to be selected first.
    window.vstAccounts->setCurrentItem(rowOf(window, id));
    {
        // Changes the address only and accepts directly, without passing through the Save button's
        // checks.
        DetailsAnswer answer([](TMailAccDetailsForm& Dialog) {
            Dialog.edMailAddress->setText(QStringLiteral("new@example.org"));
            return int(QDialog::Accepted);
        });
        window.actEditExecute();
    }
    std::unique_ptr<mail::TMailAccItemData> a = stored(id);
    EXPECT_EQ(a->FromAddress, QStringLiteral("new@example.org"));
    EXPECT_EQ(a->POP3SSLType, 3);
    EXPECT_EQ(a->SMTPSSLType, 3);
    // Authentication goes from 2 and 3 to 0 although the edit did not touch it; unlike the
    // security codes, it is not carried over.
    EXPECT_EQ(a->POP3AuthenticationType, 0);
    EXPECT_EQ(a->SMTPAuthenticationType, 0);
    {
        DetailsAnswer answer([](TMailAccDetailsForm& Dialog) {
            // Now both boxes differ from the state they were filled with, so the codes come from
            // the boxes: 5 for TLS, 1 for SSL on receiving.
            Dialog.cbSMTPUsesTLS->setChecked(true);
            Dialog.cbPOP3UsesSSL->setChecked(true);
            return int(QDialog::Accepted);
        });
        // The row is looked up again after the first edit instead of reusing an earlier pointer.
        window.vstAccounts->setCurrentItem(rowOf(window, id));
        window.actEditExecute();
    }
    a = stored(id);
    EXPECT_EQ(a->POP3SSLType, 1);
    EXPECT_EQ(a->SMTPSSLType, 5);
}

TEST_F(MailAccountsWindowTest, AddingFromTheDialogAndDeletingKeepsTheMessages)
{
    storeSamples();
    // The clipboard outlives a single test, so it is given plain text here; an address left on it
    // would propose a feed instead of "New Account 1".
    QGuiApplication::clipboard()->setText(QStringLiteral("plain words"));
    TMailAccountsForm window;
    {
        DetailsAnswer answer([](TMailAccDetailsForm& Dialog) {
            EXPECT_EQ(Dialog.edName->text(), QStringLiteral("New Account 1"));
            EXPECT_EQ(Dialog.edPOP3Port->text(), QStringLiteral("110"));
            EXPECT_EQ(Dialog.edSMTPPort->text(), QStringLiteral("25"));
            EXPECT_TRUE(Dialog.cbLeaveMessagesOnServer->isChecked());
            Dialog.edName->setText(QStringLiteral("Home"));
            Dialog.edRecvHost->setText(QStringLiteral(" pop.home.example "));
            Dialog.edSendHost->setText(QStringLiteral("smtp.home.example"));
            Dialog.cbSMTPUsesSSL->setChecked(true);
            Dialog.cbSMTPUsesTLS->setChecked(true);
            // Goes through the real Save, which trims the blanks around the receiving host. Its
            // result is handed back below, so a refused save would add no account.
            Dialog.velmButton1Click();
            return Dialog.result();
        });
        window.actAddExecute();
    }
    mail::TMailAccounts all;
    mail::LoadMailAccounts(*module_, slice().Passwords, all, nullptr);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->Name, QStringLiteral("Home"));
    EXPECT_EQ(all[0]->POP3Host, QStringLiteral("pop.home.example"));
    EXPECT_EQ(all[0]->SMTPSSLType, 5);
    EXPECT_EQ(all[0]->AccountOrder, 0);
    ASSERT_NE(rowOf(window, all[0]->id), nullptr);

    // Read before the deletion, so the last check looks for the very folder that existed while the
    // account did.
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    window.vstAccounts->setCurrentItem(rowOf(window, all[0]->id));
    // Answers Yes to the question asked before deleting; without a presenter the call would wait
    // for a user.
    DialogLog log;
    window.actDeleteExecute();
    ASSERT_EQ(log.texts.size(), 1);
    EXPECT_TRUE(log.texts[0].startsWith(QLatin1String("Are you sure you want to delete the selected Mail account?")));
    mail::LoadMailAccounts(*module_, slice().Passwords, all, nullptr);
    EXPECT_TRUE(all.empty());
    // Deleting removes the account row only: the six messages and the inbox are still there.
    EXPECT_EQ(module_->EmailList->GetRecordCount(), 6);
    EXPECT_GT(inbox, 0);
    EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(inbox)));
}

TEST_F(MailAccountsWindowTest, SaveWithAnEmptyNameProposesTheHostAndStaysOpen)
{
    TMailAccDetailsForm dialog;
    dialog.Preset(mail::AccountPresetOf(QString(), 0));
    dialog.edName->clear();
    dialog.edRecvHost->setText(QStringLiteral("  pop.example.org "));
    dialog.show();
    DialogLog log;
    // With the name empty, Save shows its message, puts the trimmed receiving host into the name
    // field and returns without closing.
    dialog.velmButton1Click();
    EXPECT_EQ(log.texts, QStringList({"You must enter a descriptive name for this account."}));
    EXPECT_EQ(dialog.edName->text(), QStringLiteral("pop.example.org"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The layout rules: the sending box enables its controls once a host is there.
    EXPECT_FALSE(dialog.edSMTPPort->isEnabled());
    // Setting the text is enough to enable the port: the dialog follows the change itself, with no
    // call to UpdateLayout here.
    dialog.edSendHost->setText(QStringLiteral("smtp.example.org"));
    EXPECT_TRUE(dialog.edSMTPPort->isEnabled());
    dialog.resize(720, 420);
    QApplication::processEvents();
    ASSERT_TRUE(dialog.grab().toImage().save(screenshotFolder() + QStringLiteral("/mail-account-details.png")));
    // The same click now succeeds, because the name field holds the host proposed by the refused
    // attempt.
    dialog.velmButton1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // A feed hides the sending box and names its fields for a feed.
    TMailAccDetailsForm feed;
    feed.Preset(mail::AccountPresetOf(QStringLiteral("http://feeds.example.org/rss"), 0));
    // Shown before the checks because isVisible is false for every child of a hidden window: the
    // check on the sending box would then pass for no reason.
    feed.show();
    EXPECT_TRUE(feed.rbTypeFeed->isChecked());
    EXPECT_FALSE(feed.gbSend->isVisible());
    EXPECT_TRUE(feed.velmButton2->isVisible());
    EXPECT_EQ(feed.labRecvHost->text(), QStringLiteral("Data Feed URL"));
    EXPECT_EQ(feed.labMailAddress->text(), QStringLiteral("Reference"));
    EXPECT_FALSE(feed.cbPOP3UsesSSL->isEnabled());
}

namespace {

// Closes the modal window that opens next and names it; repeats for each
// opening until the guard goes.
struct ModalCatcher {
    // The timer also fires inside the event loop of a modal window, so it can close that window
    // while the call that opened it is still waiting. The guard must therefore exist before the
    // opening call.
    ModalCatcher()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // A window already handled is skipped on later ticks. The QPointer turns null when
            // that window is destroyed, so a new one at the same address still counts.
            if (!modal || modal == last)
                return;
            last = modal;
            opened << modal->objectName() + QLatin1Char('|') + modal->windowTitle();
            // Only a QDialog can be rejected; a modal window of another kind would be recorded but
            // stay open.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        timer.start();
    }
    QTimer timer;
    QPointer<QWidget> last;
    QStringList opened;
};

}  // namespace

TEST_F(MailAccountsWindowTest, TheMailManagersRunOnlyWithTheirTables)
{
    // The program's own registration (RegisterMailSection in the fixture),
    // not a stand-in: every route opens the real window.
    QAction* accounts = module_->Action("actManageMailAccounts");
    QAction* rules = module_->Action("actManageMailRules");
    ASSERT_NE(accounts, nullptr);
    ASSERT_NE(rules, nullptr);
    // Brings the enabled state up to date with the open tables before it is checked.
    module_->UpdateActions();
    ASSERT_TRUE(accounts->isEnabled());
    const QString window = QStringLiteral("TMailAccountsForm|Mail Accounts");
    {
        ModalCatcher catcher;
        accounts->trigger();
        EXPECT_EQ(catcher.opened, QStringList{window});
    }
    {
        ModalCatcher catcher;
        rules->trigger();
        ASSERT_EQ(catcher.opened.size(), 1);
        EXPECT_TRUE(catcher.opened[0].startsWith(QLatin1String("TMailRulesForm|")));
    }
    {
        ModalCatcher catcher;
        ShowManageMailAccounts();
        EXPECT_EQ(catcher.opened, QStringList{window});
    }
    // "Check All Accounts" without an account: the dialog's "Manage
    // &Accounts" opens the window.
    {
        // The message goes to the presenter, which answers Yes, and not to the catcher, so the
        // catcher lists the accounts window alone.
        DialogLog log(mrYesSlot);
        ModalCatcher catcher;
        EXPECT_FALSE(StartCheckingMailsExecute(*module_, nullptr));
        ASSERT_EQ(log.texts.size(), 1);
        EXPECT_TRUE(log.texts[0].startsWith(QLatin1String("Unable to perform this operation")));
        EXPECT_EQ(catcher.opened, QStringList{window});
    }
    // A closed table keeps its manager shut.
    module_->EmailAccounts->SetActive(false);
    module_->EmailRules->SetActive(false);
    {
        DialogLog log;
        ModalCatcher catcher;
        accounts->trigger();
        rules->trigger();
        ShowManageMailAccounts();
        // Gives an opening that was only queued the chance to happen before the lists are checked
        // for being empty.
        QApplication::processEvents();
        EXPECT_TRUE(catcher.opened.isEmpty());
        EXPECT_TRUE(log.texts.isEmpty());
    }
}

TEST_F(MailAccountsWindowTest, BothHelpButtonsAskForTheAccountsPage)
{
    // Opens its own store on each call, so it reads what was saved and not a value held by the
    // test. The marker text keeps an absent key apart from an empty value.
    auto lastParams = [] {
        TKeyStore store;
        if (!store.OpenKey(HelpRequestKey(), false))
            return QStringLiteral("<no key>");
        return store.ReadString(QStringLiteral("LastParams"));
    };
    TMailAccountsForm window;
    DialogLog log;
    window.btnHelp->click();
    EXPECT_TRUE(lastParams().endsWith(QLatin1String("\"Managing Mailer Accounts\""))) << lastParams().toStdString();
    TKeyStore store;
    ASSERT_TRUE(store.OpenKey(HelpRequestKey(), true));
    // Clears the first click's request, and UpdateFile writes that out, so the second check can
    // pass only through the details dialog's own button.
    store.WriteString(QStringLiteral("LastParams"), QString());
    store.UpdateFile();
    TMailAccDetailsForm details;
    details.btnHelp->click();
    EXPECT_TRUE(lastParams().endsWith(QLatin1String("\"Managing Mailer Accounts\""))) << lastParams().toStdString();
    // Neither says the page is missing.
    EXPECT_TRUE(log.texts.isEmpty()) << log.texts.join('|').toStdString();
    EXPECT_TRUE(QFile::exists(QStringLiteral(ZT_SOURCE_DIR "/help/pages/managing-mailer-accounts.txt")));
}
