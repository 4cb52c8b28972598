// The contacts window's file commands (see contacts_form.h): the selected
// contacts written as vCards into one file, a vCard, CSV or tab-separated
// file read into the current folder, the list exported as shown, and the
// import/export wizard's contact steps. What each hands over is
// contact_file_transfer.h; the card lines and the row a card gives are
// contact_vcard_card.h.
#include "sections/contacts/window/contacts_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/filesaving/file_saving.h"
#include "platform/vcard/vcard_reader.h"
#include "sections/contacts/window/contact_file_transfer.h"
#include "sections/contacts/window/contact_node_data.h"
#include "sections/contacts/window/contact_vcard_card.h"
#include "app/csv/csv_import_kinds.h"
#include "platform/outlook/outlook.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Numbers of the user's rights. Import step 13 below is a wizard step that merely has the same
// number.
constexpr int kImportContactsRight = 13;
constexpr int kExportContactsRight = 14;
// Must match the name the wizard is registered under, or its commands stay disabled.
const char kImportExportWizardWindow[] = "TImportExportForm";
const QString kUnreadableVCard = u"This file could not be read as a vCard."_s;

// False without a data module, so callers may ask before they have checked dm.
bool holdsRight(int Permission) { return dm && dm->HasPermission(Permission); }

bool contactsTableOpen() { return dm && dm->Contacts && dm->Contacts->GetActive(); }

// The action is a child of Owner, which frees it. The object name lets it be found by name.
QAction* transferAction(QWidget* Owner, const char* Name, const QString& Caption)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    Owner->addAction(action);
    return action;
}

// Shared by the three ways an import can find nothing usable: the file does not open, holds no
// card, or has only skipped ones.
void reportUnreadableVCard(const QString& Reason) { DynaMessOK(mkError, kUnreadableVCard + u"\r\n\r\n"_s + Reason); }

} // namespace

// Must run before updateTransferActions, which dereferences these actions.
void TContactsForm::buildTransferCommands()
{
    SpTBXItem75 = transferAction(this, "SpTBXItem75", u"Import from File..."_s);
    SpTBXItem76 = transferAction(this, "SpTBXItem76", u"Export Contact to vCard file..."_s);
    actImportFromOutlook = transferAction(this, "actImportFromOutlook", u"Import From Outlook..."_s);
    actExportContactDetails = transferAction(this, "actExportContactDetails", u"Export Contacts to Outlook..."_s);
    actExportContactComments = transferAction(this, "actExportContactComments", u"Export Contact Comments"_s);
    actExportContactsList = transferAction(this, "actExportContactsList", u"Export Contacts List"_s);
    // Kept for its place in the menus; there is nothing it could export.
    actExportContactComments->setEnabled(false);
    // Hidden as well as disabled, and left without a connection below.
    actExportContactComments->setVisible(false);
    connect(SpTBXItem75, &QAction::triggered, this, [this] { ImportContactsFromFile(); });
    connect(SpTBXItem76, &QAction::triggered, this, [this] { ExportContactsToVCard(); });
    // The argument is the wizard's step; RunImportExportWizard picks the right to check from it,
    // import for 13 and export for 23.
    connect(actImportFromOutlook, &QAction::triggered, this, [this] { RunImportExportWizard(13); });
    connect(actExportContactDetails, &QAction::triggered, this, [this] { RunImportExportWizard(23); });
    connect(actExportContactsList, &QAction::triggered, this, [this] { ExportContactsList(); });
}

void TContactsForm::updateTransferActions()
{
    // Visibility follows the user's right, enabling also the connection and, for Outlook, the
    // registered wizard. A user with the import right but no connection sees the import item
    // greyed.
    const bool connected = dm && dm->Connected();
    const bool importing = holdsRight(kImportContactsRight), exporting = holdsRight(kExportContactsRight);
    const bool wizard = IsToolWindowRegistered(QString::fromLatin1(kImportExportWizardWindow));
    SpTBXItem75->setVisible(importing);
    SpTBXItem75->setEnabled(connected && importing);
    actImportFromOutlook->setVisible(importing);
    actImportFromOutlook->setEnabled(connected && importing && wizard);
    for (QAction* action : {SpTBXItem76, actExportContactsList})
        action->setVisible(exporting);
    SpTBXItem76->setEnabled(connected && exporting);
    // Depends on the right alone, without the connection test of its neighbours.
    actExportContactsList->setEnabled(exporting);
    actExportContactDetails->setVisible(exporting);
    actExportContactDetails->setEnabled(connected && exporting && wizard);
    actExportContactComments->setEnabled(false);
    actExportContactComments->setVisible(false);
}

// Checks the right and the table itself, since it can be called without going through the action's
// enabled state.
void TContactsForm::ExportContactsToVCard()
{
    if (!dm || !holdsRight(kExportContactsRight) || !vstContactsTree->FocusedNode())
        return;
    // Taken before the dialog opens, so the export covers what was selected when the command
    // started.
    const std::vector<int> ids = SelectedContactIds();
    if (ids.empty() || !contactsTableOpen())
        return;
    TFileDialog& dialog = dm->sd;
    // The save dialog is shared through the data module. The prompt setting is put back whether or
    // not a file was chosen; the title, filter and extension stay as set here.
    const bool overwritePrompt = dialog.OverwritePrompt;
    SetUpVCardExportDialog(dialog);
    const bool chosen = dialog.Execute();
    dialog.OverwritePrompt = overwritePrompt;
    if (!chosen)
        return;
    QByteArray cards;
    QString failure;
    {
        // The block ends the busy cursor before a message is shown.
        TBusyCursor busy;
        TVelmDBTable& contacts = *dm->Contacts;
        for (int id : ids) {
            if (id <= 0)
                continue;
            // Locate returns false both for a missing row and for a database error. Clearing
            // LastError first tells them apart: a contact deleted meanwhile is passed over, an
            // error stops the export. With ids 5, 7 and 9 and 7 gone, the file gets 5 and 9.
            dm->Zentv->LastError.clear();
            if (contacts.Locate("id", TVariant::FromInteger(id))) {
                cards += ContactVCard(ContactCardValues(contacts));
            } else if (!dm->Zentv->LastError.empty()) {
                failure = QString::fromStdString(dm->Zentv->LastError);
                break;
            }
        }
        // Every card goes into the file at once, so a failure leaves the file
        // that was there before.
        if (failure.isEmpty() && !cards.isEmpty())
            saveFileAtomically(dialog.FileName, cards, &failure);
    }
    // Tested before the cards, which may hold those read up to the failure.
    if (!failure.isEmpty())
        DynaMessOK(mkError, failure);
    else if (cards.isEmpty())
        DynaMessOK(mkInformation, u"None of the selected contacts exists any more; nothing was written."_s);
}

void TContactsForm::ImportContactsFromFile()
{
    // A folder id of 0 or less means no contacts folder is current, so there would be nowhere to
    // import to and no file is asked for.
    if (!dm || !dm->Connected() || !holdsRight(kImportContactsRight) || dm->DatabaseState.LastContactFolderId <= 0)
        return;
    TFileDialog& dialog = dm->od;
    SetUpContactImportDialog(dialog, dm->Options.LastImportTextPath);
    if (!dialog.Execute())
        return;
    // Remembered as soon as a file is chosen, even if the import then fails.
    const QString folder = QFileInfo(dialog.FileName).absolutePath();
    dialog.InitialDir = folder;
    dm->Options.LastImportTextPath = folder;
    dm->Options.LastImportFilterIndex = dialog.FilterIndex;
    update();
    const int contactsFolder = dm->DatabaseState.LastContactFolderId;
    switch (ContactImportKind(dialog.FilterIndex)) {
    case TContactImportKind::CommaSeparated:
    case TContactImportKind::TabSeparated: {
        TCsvImportRequest request;
        request.Kind = TCsvImportKind::Contacts;
        request.FileName = dialog.FileName;
        request.FolderId = contactsFolder;
        // Two filters share this case, so the kind is asked again to pick the separator.
        request.TabSeparated = ContactImportKind(dialog.FilterIndex) == TContactImportKind::TabSeparated;
        request.Fields = ContactCsvImportFields();
        // Any result but 1, such as a cancelled dialog, leaves the list as it is.
        if (RunCsvImport(*dm, request, this) == 1)
            ReloadContactList();
        return;
    }
    case TContactImportKind::VCard:
        // The count is not needed here: reloading after a failed import shows the same contacts
        // again.
        ImportVCardFile(dialog.FileName);
        ReloadContactList();
        return;
    case TContactImportKind::None:
        return;
    }
}

// Returns the number of contacts added, 0 on each failure, after telling the user the reason
// unless the table was not open. Reloading the list is left to the caller.
int TContactsForm::ImportVCardFile(const QString& FileName)
{
    if (!dm || !contactsTableOpen())
        return 0;
    const int folder = dm->DatabaseState.LastContactFolderId;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        reportUnreadableVCard(file.errorString());
        return 0;
    }
    // Every card that reads comes in, read and written one at a time; those
    // that do not are counted and named after the import, which is all or
    // nothing only for writing.
    TVelmDBTable& contacts = *dm->Contacts;
    std::vector<int> added;
    QString failure;
    // The transaction starts with the first card that reads, so a file without one leaves the
    // database untouched.
    bool started = false;
    TVCardFile read;
    {
        TBusyCursor busy;
        read = ReadVCardsFrom(file, [&](TVCard&& Card) {
            // Starts once and keeps the result. If starting fails, started stays false and nothing
            // is rolled back below.
            if (!started && !(started = StartContactCardTransaction(*dm, failure)))
                return false;
            if (!PostContactCardRow(*dm->Zentv, contacts, ContactRowFromVCard(Card), folder, failure))
                return false;
            // Read straight after the row is posted, before the next insert replaces the value.
            added.push_back(int(contacts.GetLastAutoIncValue("id")));
            return true;
        });
        if (started) {
            // One row that cannot be written undoes the earlier ones too. A failed commit fills
            // failure as well, with a general sentence if the database gave none, so the check
            // below reports it.
            if (!failure.isEmpty())
                dm->RollbackTransaction();
            else if (!dm->CommitTransaction())
                failure = dm->Zentv->LastError.empty() ? u"The transaction could not be written."_s
                                                       : QString::fromStdString(dm->Zentv->LastError);
        }
    }
    file.close();
    // Returns before added is used, because its ids belong to rows that were not kept.
    if (!failure.isEmpty()) {
        DynaMessOK(mkError, u"The contacts of this vCard file could not be added; nothing was imported."_s +
                                u"\r\n\r\n"_s + failure);
        return 0;
    }
    // No failure and no contact: either the file has no card at all, or its cards were all
    // skipped, and the reason differs accordingly.
    if (added.empty()) {
        reportUnreadableVCard(read.SkippedCards == 0
                                  ? u"It holds no complete card (BEGIN:VCARD to END:VCARD)."_s
                                  : SkippedVCardsText(read.SkippedCards));
        return 0;
    }
    // Only reached after the commit, so the index and the folder's count cover rows that exist.
    dm->MarkFullTextChange(u"Contacts"_s, Now());
    // In mode 1 each contact is indexed at once; otherwise only the change mark is left.
    if (dm->Options.IndexBuildMode == 1)
        for (int id : added)
            dm->UpdateFullTextIndex(u"Contacts"_s, id, false);
    dm->AddToFolderItemCount(folder, int(added.size()));
    // An import without skipped cards ends silently. Three added and one skipped gives "3 contacts
    // were added from the vCard file." and then the skip text.
    if (read.SkippedCards > 0)
        DynaMessOK(mkInformation, (added.size() == 1 ? u"1 contact was added from the vCard file. "_s
                                                     : u"%1 contacts were added from the vCard file. "_s.arg(added.size())) +
                                      SkippedVCardsText(read.SkippedCards));
    return int(added.size());
}

void TContactsForm::ExportContactsList()
{
    // The export's own dialog offers only comma-separated files.
    if (!dm || !holdsRight(kExportContactsRight))
        return;
    // The export works from the list, so rows not yet loaded have to come in first.
    LoadWholeList();
    dm->CallExportTreeListToCSV(vstContactsList, 1);
}

void TContactsForm::RunImportExportWizard(int Step)
{
    // Step 23 needs the export right; any other step is treated as an import.
    if (!dm || !dm->Connected() || !holdsRight(Step == 23 ? kExportContactsRight : kImportContactsRight))
        return;
    // The wizard's Outlook road could only say this from its start page.
    DynaMessOK(mkInformation, OutlookUnavailableText());
}
