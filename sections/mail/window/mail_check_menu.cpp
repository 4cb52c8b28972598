// The check-mail menus, the one-account check and the timer; see
// mail_check_menu.h.
#include "sections/mail/window/mail_check_menu.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/launch/web_request.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_support.h"
#include "sections/mail/window/mail_check_run.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>

using namespace mail;

namespace {

constexpr int kCheckReceiveRight = 80;
// The account that would be the twentieth item of a level opens the next level instead;
// FillCheckMailMenu compares its running count with this.
constexpr int kCheckMenuLevelItems = 20;

// Kept in a function so that it is built on first use; the reference lets
// SetInternetConnectedAnswer replace what MailCheckerTimerTimer asks. An empty function means that
// InternetConnected() is asked.
std::function<bool()>& connectedAnswer()
{
    static std::function<bool()> answer;
    return answer;
}

std::function<void(const QString&)>& statusOutlet()
{
    static std::function<void(const QString&)> outlet;
    return outlet;
}

// An index outside the list, or a call before the data module and its images exist, gives an empty
// icon, so the menu item still appears, without a picture.
QIcon checkMenuIcon(int Index)
{
    if (!dm || !dm->ImageListSmall || Index < 0 || Index >= dm->ImageListSmall->Count())
        return {};
    return dm->ImageListSmall->Icon(Index);
}

// Kind is the AccountOrder value of the account's row. An unknown kind gives -1, which
// checkMenuIcon turns into an empty icon.
int kindImage(int Kind)
{
    switch (Kind) {
    case 0:
        return 26;
    case 1:
        return 45;
    case 2:
        return 52;
    default:
        return -1;
    }
}

// The menu items, the timer tick and the update of the check action all ask this one question, so
// a change here alters the three together.
bool mayReceive(Tdm& Module)
{
    return Module.SignedIn() && Module.HasPermission(kCheckReceiveRight);
}

}  // namespace

void FillCheckMailMenu(QMenu& Menu, Tdm& Module, QAction* CheckAll)
{
    // The check action made in InstallMailCheckCommands belongs to the data module, so clearing
    // takes it off the menu without destroying it, and it can be added again.
    Menu.clear();
    if (CheckAll) {
        Menu.addAction(CheckAll);
        Menu.setDefaultAction(CheckAll);
    }
    if (QAction* manage = Module.Action(QStringLiteral("actManageMailAccounts")))
        Menu.addAction(manage);
    Menu.addSeparator();
    QMenu* level = &Menu;
    const bool receive = mayReceive(Module);
    if (Module.Connected()) {
        try {
            TVelmDBQuery query(Module.Zentv.get());
            query.GetSQL()->SetText("SELECT * FROM EmailAccounts ORDER BY AccountOrder,Name");
            query.Open();
            int count = 0;
            for (; !query.GetEof(); query.Next()) {
                // Accounts left out here are skipped before the count, so they take no place on a
                // level.
                if (!query.GetAsBoolean("Active") || query.GetAsWideString("POP3Host").trimmed().isEmpty())
                    continue;
                // With 45 usable accounts, items 1 to 19 stay on the first level. Item 20 brings
                // the count to 20, opens "More..." and is added there uncounted, so that level
                // holds 20 to 39, and item 40 opens the next one inside it.
                if (++count == kCheckMenuLevelItems) {
                    level->addSeparator();
                    level = level->addMenu(QStringLiteral("More..."));
                    count = 0;
                }
                QString caption = query.GetAsWideString("Name");
                // Qt reads a single "&" in a caption as the mark of a shortcut letter, so "A & B"
                // has to be passed as "A && B".
                caption.replace(QLatin1Char('&'), QLatin1String("&&"));
                QAction* item = level->addAction(checkMenuIcon(kindImage(query.GetAsInteger("AccountOrder"))), caption);
                const int id = query.GetAsInteger("id");
                item->setData(id);
                item->setEnabled(receive);
                // The id is captured by value because the query has moved on by the time of the
                // click. Module as the context object ends the connection when the module is
                // destroyed.
                QObject::connect(item, &QAction::triggered, &Module, [&Module, id] { CheckAccMailClick(Module, id); });
            }
        } catch (const std::exception&) {
            // An account list that cannot be read leaves the fixed items.
        }
    }
    // From here on items go to the deepest level reached, not to the top menu: with 25 accounts
    // the support item and "Cancel" stand inside "More...".
    level->addSeparator();
    QAction* support = level->addAction(checkMenuIcon(53), QStringLiteral("Velm Support VLM"));
    support->setData(kSupportAccountId);
    support->setEnabled(receive && Module.Options.CanReceiveVLM && SupportFeedAvailable());
    QObject::connect(support, &QAction::triggered, &Module,
                     [&Module] { CheckAccMailClick(Module, kSupportAccountId); });
    level->addSeparator();
    // Nothing is connected to this item; choosing it just closes the menu.
    level->addAction(QStringLiteral("Cancel"));
}

// The trigger of an action carries no account, so the id travels in the slice's
// CheckOnlyAccountId, which must be set before the check is started.
void CheckAccMailClick(Tdm& Module, int AccountId)
{
    TdmMail* slice = MailOf(Module);
    if (!slice)
        return;
    QAction* action = Module.Action(QStringLiteral("actStartCheckingMails"));
    // A disabled action ignores its trigger, and its state may still be the
    // one from before the last change (a check that has just ended, an
    // account just added): it is brought up to date first, and a click that
    // cannot start says why.
    if (action)
        Module.UpdateActions();
    if (action && !action->isEnabled()) {
        ShowMailStatusText(slice->MailCheckRunning() ? MailBusyText()
                                                     : QStringLiteral("Checking mail is not possible now."));
        return;
    }
    slice->CheckOnlyAccountId.store(AccountId);
    // The connected slot runs inside trigger(), so the test of MailCheckRunning below already sees
    // whether the check started. Without an installed action the same function is called directly.
    if (action)
        action->trigger();
    else
        StartCheckingMailsExecute(Module, nullptr);
    // A click that started nothing leaves no account behind for the next check.
    if (!slice->MailCheckRunning())
        slice->CheckOnlyAccountId.store(-1);
}

void SetInternetConnectedAnswer(std::function<bool()> Answer) { connectedAnswer() = std::move(Answer); }

// A tick that finds a condition unmet ends silently. The running check and send are tested here as
// well because StartCheckingMailsExecute would answer them with the busy text, which nobody asked
// for on a timer.
bool MailCheckerTimerTimer(Tdm& Module)
{
    TdmMail* slice = MailOf(Module);
    if (!slice || !Module.Options.AutoCheckMail || Module.Options.DoNotDisturb)
        return false;
    // Asked only after the settings allow a check, so a switched-off timer never queries the
    // connection.
    const bool online = connectedAnswer() ? connectedAnswer()() : InternetConnected();
    if (!online || Module.MaintenanceBusy || slice->MailSendRunning.load() || slice->MailCheckRunning() ||
        !slice->Ready() || !mayReceive(Module))
        return false;
    return StartCheckingMailsExecute(Module, nullptr);
}

void SetMailStatusTextOutlet(std::function<void(const QString&)> SetStatusText)
{
    statusOutlet() = std::move(SetStatusText);
}

void ShowMailStatusText(const QString& Text)
{
    if (statusOutlet()) {
        statusOutlet()(Text);
        return;
    }
    // Without an outlet the text stands in the mail window's status bar for five seconds; with no
    // mail window either, it is dropped.
    if (TMailsForm* window = MailsForm())
        window->tbStatusBar()->showMessage(Text, 5000);
}

void InstallMailCheckCommands(Tdm& Module, std::function<void(const QString&)> SetStatusText)
{
    // The outlet is replaced on every call, even when the action exists already and the rest is
    // skipped; a second pass through the rest would connect the timer twice.
    SetMailStatusTextOutlet(std::move(SetStatusText));
    if (Module.Action(QStringLiteral("actStartCheckingMails")))
        return;
    auto* check = new QAction(QStringLiteral("Check All Accounts For New Messages"), &Module);
    check->setObjectName(QStringLiteral("actStartCheckingMails"));
    check->setIcon(checkMenuIcon(248));
    QObject::connect(check, &QAction::triggered, &Module, [&Module] { StartCheckingMailsExecute(Module, nullptr); });
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("smiCheckMail"));
    // The menu is created without a parent, so it is deleted by hand when the module goes.
    QObject::connect(&Module, &QObject::destroyed, menu, [menu] { delete menu; });
    // Filling at the moment of opening makes the items follow the accounts, rights and options as
    // they are then.
    QObject::connect(menu, &QMenu::aboutToShow, &Module, [&Module, menu, check] {
        FillCheckMailMenu(*menu, Module, check);
    });
    check->setMenu(menu);
    Module.RegisterSliceAction(check);
    // While a check runs the command stays visible but disabled. A running send does not disable
    // it; a click then gets the busy text from StartCheckingMailsExecute.
    Module.ActionUpdates.push_back([&Module, check] {
        TdmMail* slice = MailOf(Module);
        const bool usable = slice && Module.EmailList && Module.EmailList->GetActive() && mayReceive(Module);
        check->setVisible(usable);
        check->setEnabled(usable && !slice->MailCheckRunning());
    });
    QObject::connect(Module.MailCheckerTimer, &QTimer::timeout, &Module, [&Module] { MailCheckerTimerTimer(Module); });
    // Calling start() on a running QTimer would begin its interval again and put off the next
    // tick.
    if (!Module.MailCheckerTimer->isActive())
        Module.MailCheckerTimer->start();
}
