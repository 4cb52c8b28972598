// The driver's mail accounts commands (see drive.h), on the accounts window
// as the data module's "Manage Mail/RSS Accounts..." makes it, kept open
// offscreen from the first command to "mailaccounts close"; the details
// dialog is filled from the command's values and saved at once:
//   mailaccounts route tools|dialog|check   the window opened modally the
//                       way a user gets there (the Tools entry, a
//                       no-account dialog's "Manage Accounts", "Check All
//                       Accounts" without an account and that button),
//                       "ACCOUNTS window <title>" for each window that
//                       opened, which is closed again
//   mailaccounts open   the window made anew
//   mailaccounts list   "ACCOUNT <name> receive=on|off send=on|off
//                       pop3=<host>:<port>/<code> smtp=<host>:<port>/<code>
//                       stored=<none|protected|plain|notkept>" per account
//   mailaccounts add KEY=VALUE...          a new account
//   mailaccounts edit NAME KEY=VALUE...    the account's details changed
//                       KEYs: name address pop3 pop3port user password ssl
//                       leave receive smtp smtpport smtpuser smtppassword
//                       smtpssl tls send feed (on|off for the switches)
//   mailaccounts switch NAME receive|send on|off   an include column clicked
//   mailaccounts delete NAME   the account deleted (its question answered)
//   mailaccounts help   the window's "&Help": "HELP <request>" as the help
//                       viewer is asked
//   mailaccounts screenshot PATH   the window's picture
//   mailaccounts close
// A NAME or VALUE may be written in double quotes.
#include "program/drive/drive.h"
#include "program/drive/drive_tool_window.h"
#include "program/drive/drive_words.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/keystore/key_store.h"
#include "foundation/launch/help_launcher.h"
#include "sections/mail/engine/mail_passwords.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/window/mail_accounts_form.h"
#include "sections/mail/window/mail_check_run.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

namespace {

QPointer<TMailAccountsForm>& openAccountsWindow()
{
    static QPointer<TMailAccountsForm> window;
    return window;
}

TMailAccountsForm* accountsWindow(TDriveContext& Context, bool Fresh)
{
    return DriveToolWindow(Context, openAccountsWindow(), QStringLiteral("TMailAccountsForm"),
                           dm && dm->EmailAccounts && dm->EmailAccounts->GetActive(), QStringLiteral("mailaccounts"),
                           Fresh);
}

QString unquoted(const QString& Text)
{
    const QString trimmed = Text.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('"')) && trimmed.endsWith(QLatin1Char('"')))
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

// KEY=VALUE pairs, a value in double quotes may hold blanks.
QList<std::pair<QString, QString>> pairsOf(const QString& Text)
{
    QList<std::pair<QString, QString>> pairs;
    static const QRegularExpression pair(QStringLiteral(R"((\w+)=("[^"]*"|\S*))"));
    for (auto it = pair.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pairs.push_back({match.captured(1), unquoted(match.captured(2))});
    }
    return pairs;
}

// The first word (or quoted words) and the rest.
std::pair<QString, QString> nameAndRest(const QString& Text)
{
    const QString trimmed = Text.trimmed();
    if (trimmed.startsWith(QLatin1Char('"'))) {
        const qsizetype end = trimmed.indexOf(QLatin1Char('"'), 1);
        if (end > 0)
            return {trimmed.mid(1, end - 1), trimmed.mid(end + 1).trimmed()};
    }
    return DriveFirstWord(trimmed);
}

bool fillDetails(TDriveContext& Context, TMailAccDetailsForm& Dialog, const QString& Values)
{
    const std::pair<const char*, QLineEdit*> edits[] = {
        {"name", Dialog.edName},         {"address", Dialog.edMailAddress},   {"pop3", Dialog.edRecvHost},
        {"pop3port", Dialog.edPOP3Port}, {"user", Dialog.edPOP3UserName},     {"password", Dialog.edPOP3Password},
        {"smtp", Dialog.edSendHost},     {"smtpport", Dialog.edSMTPPort},     {"smtpuser", Dialog.edSMTPUserName},
        {"smtppassword", Dialog.edSMTPPassword}};
    const std::pair<const char*, QAbstractButton*> boxes[] = {
        {"ssl", Dialog.cbPOP3UsesSSL},  {"leave", Dialog.cbLeaveMessagesOnServer}, {"receive", Dialog.cbCanReceive},
        {"smtpssl", Dialog.cbSMTPUsesSSL}, {"tls", Dialog.cbSMTPUsesTLS},          {"send", Dialog.cbCanSend},
        {"feed", Dialog.rbTypeFeed}};
    for (const auto& [key, value] : pairsOf(Values)) {
        bool known = false;
        for (const auto& [name, edit] : edits)
            if (key == QLatin1String(name)) {
                edit->setText(value);
                known = true;
            }
        for (const auto& [name, box] : boxes)
            if (key == QLatin1String(name)) {
                box->setChecked(value == QLatin1String("on"));
                if (box == Dialog.rbTypeFeed && value != QLatin1String("on"))
                    Dialog.rbTypePOP3->setChecked(true);
                known = true;
            }
        if (!known) {
            Context.Fail(QStringLiteral("mailaccounts: unknown value \"%1\"").arg(key));
            return false;
        }
    }
    Dialog.UpdateLayout();
    return true;
}

// Runs Work with the details dialog answered by Values and saved.
void withDetails(TDriveContext& Context, const QString& Values, const std::function<void()>& Work)
{
    bool filled = true;
    TMailAccountsForm::SetDetailsPresenter([&](TMailAccDetailsForm& Dialog) {
        if (!fillDetails(Context, Dialog, Values)) {
            filled = false;
            return int(QDialog::Rejected);
        }
        Dialog.velmButton1Click();
        return Dialog.result();
    });
    Work();
    TMailAccountsForm::SetDetailsPresenter({});
    (void)filled;
}

QTreeWidgetItem* rowOf(TMailAccountsForm& Window, const QString& Name)
{
    QTreeWidgetItemIterator it(Window.vstAccounts);
    for (; *it; ++it)
        if (mail::TMailAccItemData* account = Window.AccountOf(*it); account && account->Name == Name)
            return *it;
    return nullptr;
}

QString formName(const std::string& Stored)
{
    switch (mail::PasswordFormOf(Stored)) {
    case mail::TPasswordForm::None: return QStringLiteral("none");
    case mail::TPasswordForm::Protected: return QStringLiteral("protected");
    case mail::TPasswordForm::Plain: return QStringLiteral("plain");
    case mail::TPasswordForm::NotKept: return QStringLiteral("notkept");
    }
    return {};
}

void listAccounts(TDriveContext& Context, TMailAccountsForm& Window)
{
    QTreeWidgetItemIterator it(Window.vstAccounts);
    for (; *it; ++it) {
        const mail::TMailAccItemData* a = Window.AccountOf(*it);
        if (!a)
            continue;
        Context.Print(QStringLiteral("ACCOUNT %1 receive=%2 send=%3 pop3=%4:%5/%6 smtp=%7:%8/%9 stored=%10")
                          .arg(a->Name, a->Active ? "on" : "off", a->ActiveSend ? "on" : "off", a->POP3Host)
                          .arg(a->POP3port)
                          .arg(a->POP3SSLType)
                          .arg(a->SMTPHost)
                          .arg(a->SMTPport)
                          .arg(a->SMTPSSLType)
                          .arg(formName(a->StoredPOP3password)));
    }
}

// Each modal accounts window that opens while Route runs is named and
// closed again.
void catchRoute(TDriveContext& Context, const std::function<void()>& Route)
{
    QTimer catcher;
    catcher.setInterval(20);
    QPointer<QWidget> last;
    int opened = 0;
    QObject::connect(&catcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last || !dynamic_cast<TMailAccountsForm*>(modal))
            return;
        last = modal;
        ++opened;
        Context.Print(QStringLiteral("ACCOUNTS window ") + modal->windowTitle());
        static_cast<QDialog*>(modal)->reject();
    });
    catcher.start();
    Route();
    QApplication::processEvents();
    if (opened == 0)
        Context.Print(QStringLiteral("ACCOUNTS window none"));
}

}  // namespace

ZT_DRIVE_COMMAND(mailaccounts)
{
    const auto [verb, rest] = DriveFirstWord(Argument.trimmed());
    if (verb == QLatin1String("route")) {
        if (!dm)
            return Context.Fail(QStringLiteral("mailaccounts route: no data module"));
        if (rest == QLatin1String("tools")) {
            catchRoute(Context, [] {
                dm->UpdateActions();
                if (QAction* action = dm->Action(QStringLiteral("actManageMailAccounts")))
                    action->trigger();
            });
        } else if (rest == QLatin1String("dialog")) {
            catchRoute(Context, [] { ShowManageMailAccounts(); });
        } else if (rest == QLatin1String("check")) {
            Context.Answers.push_front(mrYesSlot);
            catchRoute(Context, [] { StartCheckingMailsExecute(*dm, nullptr); });
        } else {
            Context.Fail(QStringLiteral("mailaccounts route: tools, dialog or check"));
        }
        return;
    }
    TMailAccountsForm* window = accountsWindow(Context, verb == QLatin1String("open"));
    if (!window)
        return;
    if (verb == QLatin1String("open")) {
        Context.Print(QStringLiteral("ACCOUNTS open ") + window->windowTitle());
    } else if (verb == QLatin1String("list")) {
        listAccounts(Context, *window);
    } else if (verb == QLatin1String("add")) {
        withDetails(Context, rest, [window] { window->actAddExecute(); });
        listAccounts(Context, *window);
    } else if (verb == QLatin1String("edit")) {
        const auto [name, values] = nameAndRest(rest);
        QTreeWidgetItem* row = rowOf(*window, name);
        if (!row)
            return Context.Fail(QStringLiteral("mailaccounts edit: no account \"%1\"").arg(name));
        window->vstAccounts->setCurrentItem(row);
        withDetails(Context, values, [window] { window->actEditExecute(); });
        listAccounts(Context, *window);
    } else if (verb == QLatin1String("switch")) {
        const auto [name, more] = nameAndRest(rest);
        const auto [which, state] = DriveFirstWord(more);
        QTreeWidgetItem* row = rowOf(*window, name);
        if (!row || (which != QLatin1String("receive") && which != QLatin1String("send")))
            return Context.Fail(QStringLiteral("mailaccounts switch needs an account, receive or send, on or off"));
        mail::TMailAccItemData* account = window->AccountOf(row);
        const bool now = which == QLatin1String("receive") ? account->Active : account->ActiveSend;
        if (now != (state == QLatin1String("on")))
            window->ToggleInclude(row, which == QLatin1String("receive") ? 0 : 1);
        listAccounts(Context, *window);
    } else if (verb == QLatin1String("delete")) {
        QTreeWidgetItem* row = rowOf(*window, unquoted(rest));
        if (!row)
            return Context.Fail(QStringLiteral("mailaccounts delete: no account \"%1\"").arg(unquoted(rest)));
        window->vstAccounts->setCurrentItem(row);
        Context.Answers.push_front(mrYesSlot);
        window->actDeleteExecute();
        listAccounts(Context, *window);
    } else if (verb == QLatin1String("help")) {
        window->btnHelp->click();
        TKeyStore store;
        const QString request =
            store.OpenKey(HelpRequestKey(), false) ? store.ReadString(QStringLiteral("LastParams")) : QString();
        Context.Print(QStringLiteral("HELP ") + request);
    } else if (verb == QLatin1String("screenshot")) {
        window->resize(std::max(window->width(), 640), std::max(window->height(), 420));
        QApplication::processEvents();
        if (!window->grab().save(rest.trimmed()))
            return Context.Fail(QStringLiteral("mailaccounts screenshot: cannot write \"%1\"").arg(rest.trimmed()));
        Context.Print(QStringLiteral("SCREENSHOT ") + rest.trimmed());
    } else if (verb == QLatin1String("close")) {
        window->close();
        delete window;
        Context.Print(QStringLiteral("ACCOUNTS closed"));
    } else {
        Context.Fail(QStringLiteral("mailaccounts: unknown command \"%1\"").arg(verb));
    }
    QApplication::processEvents();
}
