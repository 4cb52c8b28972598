// The mail window's rule and sender-list commands (see mails_form.h): run
// the rules again over selected messages, check a folder for spam against
// the block lists, and put senders on the whitelist or the blacklist.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "app/settings/app_settings.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/desktop_checks.h"
#include "sections/mail/engine/block_lists.h"
#include "sections/mail/engine/mail_rule_run.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_sender_lists.h"
#include "sections/mail/window/mail_spam_scan.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSet>
#include <QTreeView>

#include <optional>
#include <set>

using namespace mail;

// Builds the mail window's rule, spam-check and sender-list commands, keeps their enabled state in
// step with the selection, and carries them out. The four sender commands differ in two flags and
// meet in changeSenderList, which edits the lists, updates the marks cached on the rows through
// SetSenderMarks, saves and reports. Running rules goes through the store and reloads the list
// when something changed. The spam check outlives its command: it copies ids and senders, hands a
// reader and a completion callback to a scan object, and FSpamScan stays set until that callback
// releases it.
void TMailsForm::buildRuleCommands()
{
    const auto make = [this](const char* Name, const char* Caption) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        addAction(action);
        return action;
    };
    actRunRules = make("actRunRules", "Run Rules on Selected Messages");
    actCheckMessageIsSpam = make("actCheckMessageIsSpam", "Check Folder For Spam");
    actAddToWhitelist = make("actAddToWhitelist", "Add Sender To Whitelist");
    actRemoveSenderFromWhitelist = make("actRemoveSenderFromWhitelist", "Remove Sender From Whitelist");
    actAddToBlacklist = make("actAddToBlacklist", "Add Sender To Blacklist");
    actRemoveSenderFromBlacklist = make("actRemoveSenderFromBlacklist", "Remove Sender From Blacklist");
    connect(actRunRules, &QAction::triggered, this, [this] { actRunRulesExecute(); });
    connect(actCheckMessageIsSpam, &QAction::triggered, this, [this] { actCheckMessageIsSpamExecute(); });
    connect(actAddToWhitelist, &QAction::triggered, this, [this] { actAddToWhitelistExecute(); });
    connect(actAddToBlacklist, &QAction::triggered, this, [this] { actAddToBlacklistExecute(); });
    connect(actRemoveSenderFromWhitelist, &QAction::triggered, this, [this] { actRemoveSenderFromWhitelistExecute(); });
    connect(actRemoveSenderFromBlacklist, &QAction::triggered, this, [this] { actRemoveSenderFromBlacklistExecute(); });

    smAddSenderTo = new QMenu(QStringLiteral("Add Sender To..."), this);
    smAddSenderTo->setObjectName(QStringLiteral("smAddSenderTo"));
    smAddSenderTo->addAction(actAddToWhitelist);
    smAddSenderTo->addAction(actRemoveSenderFromWhitelist);
    smAddSenderTo->addSeparator();
    smAddSenderTo->addAction(actAddToBlacklist);
    smAddSenderTo->addAction(actRemoveSenderFromBlacklist);
    if (auto* messages = findChild<QMenu*>(QStringLiteral("smMessages"))) {
        // "Check Folder For Spam" follows "Highlight Duplicates".
        const QList<QAction*> items = messages->actions();
        const qsizetype at = items.indexOf(actHighlightDuplicates);
        // insertAction with a null position appends, so the command goes last when Highlight
        // Duplicates is the final item or is not in the menu. With it at index 2 of 5 items, the
        // command goes in before items[3].
        messages->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, actCheckMessageIsSpam);
        messages->addSeparator();
        messages->addMenu(smAddSenderTo);
        messages->addAction(actRunRules);
    }
    // The list's pop-up carries the same submenu.
    auto* popupSubmenu = new QAction(QStringLiteral("Add Sender To...."), this);
    popupSubmenu->setObjectName(QStringLiteral("smAddSenderToPopup"));
    // Both places share one QMenu; the separate action lets the pop-up show its own caption.
    popupSubmenu->setMenu(smAddSenderTo);
    vstMailsList->addAction(popupSubmenu);
    vstMailsList->addAction(actRunRules);
    // Has to come after the actions are made, since it gives them their first enabled state.
    updateRuleCommands();
}

void TMailsForm::updateRuleCommands()
{
    // The actions are made together in buildRuleCommands, so a null actRunRules means that none of
    // them exist yet.
    if (!actRunRules)
        return;
    const bool selected = dm && dm->Connected() && dm->SignedIn() && !SelectedMessageIds().empty();
    const TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    const bool checking = slice && slice->MailCheckRunning();
    // Rules need a focused row besides the selection, and are held back while a mail check is
    // running.
    actRunRules->setEnabled(selected && focusedRow() != nullptr && !checking);
    // Enabled whatever the selection, because the scan takes the listed rows and not the selected
    // ones; the handler has its own guards.
    actCheckMessageIsSpam->setEnabled(true);
    for (QAction* action :
         {actAddToWhitelist, actAddToBlacklist, actRemoveSenderFromWhitelist, actRemoveSenderFromBlacklist})
        action->setEnabled(selected);
}

void TMailsForm::actRunRulesExecute()
{
    if (!dm || SelectedMessageIds().empty())
        return;
    const TRuleRunResult run = RunRulesOnMessages(*dm, SelectedMessageIds());
    // With nothing changed the reload is skipped, so the list keeps its rows and selection.
    if (run.Changed == 0)
        return;
    // The folders' nodes take the counts the store took; the list anew.
    applyCountChanges(run.Counts);
    if (TNavNode* folder = vstMailsTree->FocusedNode())
        LoadMessageList(folder->Data());
}

void TMailsForm::actCheckMessageIsSpamExecute()
{
    // FSpamScan doubles as the busy flag: a second request while a scan runs is dropped without a
    // message.
    if (!dm || FSpamScan)
        return;
    // The rows as they stand now: the scan reads their messages by id, so a
    // list that changes meanwhile does not change what is scanned.
    const int count = FModel->Count();
    // An id of 0 stands for a row without data. The reader passes it over, so both vectors stay
    // aligned with the row numbers the scan uses.
    std::vector<int> ids(size_t(count), 0);
    std::vector<QString> senders(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        if (const TMailNodeData* data = FModel->RowAt(row)) {
            ids[size_t(row)] = data->Id;
            senders[size_t(row)] = data->RawFrom;
        }
    // Holds copies and looks at dm on each call, because the scan goes on after this function has
    // returned. An empty result passes the row over; that is how whitelisted senders, unreadable
    // messages and rows without an id stay out of the look-ups.
    auto reader = [ids, senders](int Row) -> std::optional<QStringList> {
        if (!dm || ids[size_t(Row)] <= 0)
            return std::nullopt;
        const TdmMail* slice = MailOf(*dm);
        if (slice && slice->FindInWhitelist(senders[size_t(Row)]) >= 0)
            return std::nullopt;
        TStoredMessage stored;
        try {
            if (!ReadStoredMessage(*dm, ids[size_t(Row)], stored))
                return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return MessageLines(stored.Bytes);
    };
    // Marked holds row numbers from the start of the scan, so they are turned into ids and matched
    // against the rows shown now. If row 2 with id 57 was marked and that message now stands at
    // row 0, row 0 gets selected. The second argument is ignored, so a cancelled scan also ends in
    // a report.
    auto finished = [this, ids](const std::vector<int>& Marked, bool) {
        std::set<int> found;
        for (int row : Marked)
            found.insert(ids[size_t(row)]);
        QItemSelection selection;
        int first = -1;
        for (int row = 0; row < FModel->Count(); ++row)
            if (const TMailNodeData* data = FModel->RowAt(row); data && found.count(data->Id)) {
                selection.select(FModel->index(row, 0), FModel->index(row, kMailColumnCount - 1));
                if (first < 0)
                    first = row;
            }
        vstMailsList->selectionModel()->clearSelection();
        vstMailsList->selectionModel()->select(selection, QItemSelectionModel::Select);
        if (first >= 0)
            vstMailsList->scrollTo(FModel->index(first, mcSubject), QAbstractItemView::PositionAtCenter);
        updateCommandActions();
        // The scan goes once this call has returned into it.
        mail::TMailSpamScan* scan = FSpamScan;
        // Cleared before the message is shown, so code that runs while it is up finds no scan in
        // progress.
        FSpamScan = nullptr;
        scan->deleteLater();
        DynaMessOK(mkInformation, SpamCheckReport(int(Marked.size())));
    };
    // Assigned before Start, so the callback would find FSpamScan set even if it were called from
    // within Start.
    FSpamScan = new TMailSpamScan(count, std::move(reader), BlockListNameServer(), DataFilesFolder(),
                                  std::move(finished), this);
    FSpamScan->Start();
}

// Writes a known answer onto the rows of one sender: Kind 0 is known contact, 1 whitelist, 2
// blacklist, and other values change nothing. The Checked flag is set along with the answer, so a
// false Value means "looked up, not on the list". Address must equal RawFrom exactly, and
// repainting is left to the caller.
void TMailsForm::SetSenderMarks(const QString& Address, int Kind, bool Value)
{
    for (int row = 0; row < FModel->Count(); ++row) {
        TMailNodeData* data = FModel->RowAt(row);
        if (!data || data->RawFrom != Address)
            continue;
        switch (Kind) {
        case 0:
            data->IsKnownContact = Value;
            data->KnownContactChecked = true;
            break;
        case 1:
            data->IsWhitelisted = Value;
            data->WhitelistChecked = true;
            break;
        case 2:
            data->IsBlacklisted = Value;
            data->BlacklistChecked = true;
            break;
        default:
            break;
        }
    }
}

// Drops the cached answers for the whitelist (1) or the blacklist (2), clearing both the answer
// and its Checked flag so that a row no longer counts as looked up.
void TMailsForm::ForgetSenderListMarks(int Kind)
{
    for (int row = 0; row < FModel->Count(); ++row)
        if (TMailNodeData* data = FModel->RowAt(row)) {
            if (Kind == 1)
                data->WhitelistChecked = data->IsWhitelisted = false;
            else if (Kind == 2)
                data->BlacklistChecked = data->IsBlacklisted = false;
        }
    vstMailsList->viewport()->update();
}

// Adds the selected senders to one list or removes them from it, and returns how many entries
// changed. Adding also takes the sender off the opposite list; removing leaves that list alone.
int TMailsForm::changeSenderList(bool Whitelist, bool Add)
{
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    if (!slice)
        return 0;
    TAddressList& list = Whitelist ? slice->Whitelist : slice->Blacklist;
    TAddressList& other = Whitelist ? slice->Blacklist : slice->Whitelist;
    QSet<QString> seen;
    QString last;
    int changed = 0;
    bool otherChanged = false;
    for (int id : SelectedMessageIds()) {
        const TMailNodeData* row = FModel->RowAt(FModel->RowOfId(id));
        const QString address = row ? row->RawFrom.trimmed() : QString();
        if (address.isEmpty() || seen.contains(address.toCaseFolded()))
            continue;
        seen.insert(address.toCaseFolded());
        const int kind = Whitelist ? 1 : 2;
        if (Add) {
            if (list.Add(address)) {
                ++changed;
                last = address;
                // Passes the untrimmed RawFrom, because SetSenderMarks compares with that field
                // exactly.
                SetSenderMarks(row->RawFrom, kind, true);
            }
            // Done even when the address was already on the target list, so it does not stay on
            // both. 3 - kind turns 1 into 2 and 2 into 1.
            if (other.Remove(address)) {
                otherChanged = true;
                SetSenderMarks(row->RawFrom, 3 - kind, false);
            }
        } else if (list.Remove(address)) {
            ++changed;
            last = address;
            SetSenderMarks(row->RawFrom, kind, false);
        }
    }
    QString error;
    const auto save = [&](bool White) {
        const bool saved = White ? slice->SaveWhitelist(error) : slice->SaveBlacklist(error);
        if (!saved)
            DynaMessOK(mkError, error);
    };
    if (changed > 0)
        save(Whitelist);
    // The opposite list is written just when an address left it, independently of whether the
    // target list changed.
    if (otherChanged)
        save(!Whitelist);
    vstMailsList->viewport()->update();
    bool& showAgain = Whitelist ? dm->Options.ConfirmWhiteList : dm->Options.ConfirmBlackList;
    // The text is empty when nothing changed, and then no message appears. The last address
    // matters when exactly one sender changed, as the text then names it.
    const QString text = SenderListConfirmation(Whitelist, Add, changed, last);
    if (!text.isEmpty())
        DynaMessOKDontShow(showAgain, mkInformation, text);
    return changed;
}

void TMailsForm::actAddToWhitelistExecute()
{
    changeSenderList(true, true);
    // The focused message is shown again, as its sender's new standing can change whether the
    // preview gets images.
    if (dm && dm->Options.GetMailerImagesIfWhitelist)
        if (const TMailNodeData* row = focusedRow())
            ShowMessagePreview(row->Id);
}

void TMailsForm::actAddToBlacklistExecute() { changeSenderList(false, true); }
void TMailsForm::actRemoveSenderFromWhitelistExecute() { changeSenderList(true, false); }
void TMailsForm::actRemoveSenderFromBlacklistExecute() { changeSenderList(false, false); }
