// The mail window's printing and exporting (see mails_form.h): the list
// previewed or printed as a table, the selected messages previewed or
// printed one after the other (each from a new page), the list exported as
// comma- or tab-separated text and the selected messages exported as their
// stored raw texts (mail_export.h). While the list or the messages are laid
// out FPrinting is set: the list's texts take their printed forms and the
// preview arms no read timer and leaves the attachments list alone.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_tree.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/winutils/desktop_checks.h"
#include "sections/mail/engine/mail_export.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/window/mail_list_model.h"
#include "app/printing/print_prev.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

using namespace mail;

namespace {

// Permission numbers for HasPermission. Printing and exporting are granted separately, so a user
// may have one and not the other.
constexpr int kMailPrintRight = 19;
constexpr int kMailExportRight = 14;

// Both message-printing methods show this one text, so the wording can't drift apart. The string
// is built at the first call and lives until the program ends, which keeps the returned reference
// valid.
const QString& noPrinterMessage()
{
    static const QString text = QStringLiteral(
        "A default printer must be defined first. Please consult the Windows help on setting up a default printer.");
    return text;
}

// Appends Part to Target; a part that begins a message after the first
// starts on a new page, any other follows on the same page.
void appendMessagePart(RichDocument& Target, const RichDocument& Part, bool NewPage)
{
    // Parts are added at the end, so the count before the call is the index of the new part's
    // first item.
    const int before = Target.items.count();
    AppendPrintPart(Target, Part);
    // With 12 items before and 3 added, the count is 15 and the page break of item 12 is taken
    // off. With 0 before there is nothing to follow, and when the part added no items index 12
    // would lie past the end, so both cases are left alone.
    if (!NewPage && before > 0 && before < Target.items.count())
        Target.items.setPageBreak(before, false);
}

}  // namespace

// The list's printed texts and FPrinting for as long as it lives.
class TMailsForm::TPrintingMark {
public:
    // The context is filled before RowChanged, so texts read in answer to it are already the
    // printed ones. Whether contacts are marked is settled here for the whole printing.
    explicit TPrintingMark(TMailsForm& Window) : FWindow(Window)
    {
        FWindow.FPrinting = true;
        FWindow.FModel->Context().Printing = true;
        FWindow.FModel->Context().MarkKnownContacts = FWindow.knownContactMarksShown();
        FWindow.FModel->RowChanged(-1);
    }
    // Runs on an exception too, so the list can't be left with its printed texts. It sets the
    // flags to false and doesn't restore earlier values, so marks must not be nested: the inner
    // one would end the outer one's printing.
    ~TPrintingMark()
    {
        FWindow.FPrinting = false;
        FWindow.FModel->Context().Printing = false;
        FWindow.FModel->Context().MarkKnownContacts = false;
        FWindow.FModel->RowChanged(-1);
    }
    // A copy would end the printing when it is destroyed, while the first mark is still in use.
    TPrintingMark(const TPrintingMark&) = delete;
    TPrintingMark& operator=(const TPrintingMark&) = delete;

private:
    // The window is only referred to, so it has to outlive the mark.
    TMailsForm& FWindow;
};

// Makes the actions, connects them and puts three submenus at the top of the File menu. It is
// meant to run once per window; a second call would add a second set. The last step sets the
// visible and enabled states, so the menus start out right.
void TMailsForm::buildPrintCommands()
{
    // The window owns each action and also carries it, which lets a shortcut work without a menu
    // being open. The object name lets findChild reach the action.
    auto make = [this](const char* Name, const QString& Caption) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(QString::fromLatin1(Name));
        addAction(action);
        return action;
    };
    actPrintPreview = make("actPrintPreview", QStringLiteral("List of Mails..."));
    actPrintPreview->setToolTip(QStringLiteral("Print Preview..."));
    actPrint = make("actPrint", QStringLiteral("List of Mails..."));
    actPrint->setToolTip(QStringLiteral("Print..."));
    actPrintPreviewMessages = make("actPrintPreviewMessages", QStringLiteral("Mail Messages..."));
    actPrintMessages = make("actPrintMessages", QStringLiteral("Mail Messages..."));
    actPrintMessagesPopup = make("actPrintMessagesPopup", QStringLiteral("Print Messages..."));
    // Only one of the two message-printing actions gets the key, because Qt runs neither when two
    // active actions share a shortcut. The context set below limits it to the focus being in the
    // window or one of its children.
    actPrintMessagesPopup->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    actPrintMessagesPopup->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actExportList = make("actExportList", QStringLiteral("List of Mails"));
    actExportMessages = make("actExportMessages", QStringLiteral("Mail Messages..."));
    // Throughout these commands mode 0 means preview and mode 1 means print.
    connect(actPrintPreview, &QAction::triggered, this, [this] { PrintList(0); });
    connect(actPrint, &QAction::triggered, this, [this] { PrintList(1); });
    connect(actPrintPreviewMessages, &QAction::triggered, this, [this] { printMessagesFromMenu(0); });
    connect(actPrintMessages, &QAction::triggered, this, [this] { printMessagesFromMenu(1); });
    connect(actPrintMessagesPopup, &QAction::triggered, this, [this] { printMessagesFromMenu(1); });
    connect(actExportList, &QAction::triggered, this, [this] { ExportList(); });
    connect(actExportMessages, &QAction::triggered, this, [this] { ExportMessages(); });

    QMenu* file = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smFile"));
    if (!file)
        file = tbMainMenu()->addMenu(QStringLiteral("&File"));
    smPrintPreviewMails = new QMenu(QStringLiteral("Print Preview"), this);
    smPrintPreviewMails->setObjectName(QStringLiteral("smPrintPreviewMails"));
    smPrintPreviewMails->addAction(actPrintPreview);
    smPrintPreviewMails->addAction(actPrintPreviewMessages);
    smPrintMails = new QMenu(QStringLiteral("Print"), this);
    smPrintMails->setObjectName(QStringLiteral("smPrintMails"));
    smPrintMails->addAction(actPrint);
    smPrintMails->addAction(actPrintMessages);
    smExportMails = new QMenu(QStringLiteral("Export"), this);
    smExportMails->setObjectName(QStringLiteral("smExportMails"));
    smExportMails->addAction(actExportList);
    smExportMails->addAction(actExportMessages);
    // Each insertion goes before the same old first entry, so the order becomes Print Preview,
    // Print, Export, separator, then the former entries. In an empty menu this is null and Qt
    // appends instead.
    QAction* first = file->actions().value(0);
    file->insertMenu(first, smPrintPreviewMails);
    file->insertMenu(first, smPrintMails);
    file->insertMenu(first, smExportMails);
    file->insertSeparator(first);
    // Rights and selection may have changed since the last update, so the states are worked out
    // again just before a submenu opens.
    for (QMenu* menu : {smPrintPreviewMails, smPrintMails, smExportMails})
        connect(menu, &QMenu::aboutToShow, this, [this] { updatePrintCommands(); });
    vstMailsList->addAction(actPrintMessagesPopup);
    updatePrintCommands();
}

void TMailsForm::updatePrintCommands()
{
    // The actions are null until buildPrintCommands has run, and an update before that has nothing
    // to set.
    if (!actPrintPreview)
        return;
    // The tests stop at the first that fails, so a missing or unconnected data module is never
    // asked about permissions.
    const bool signedIn = dm && dm->Connected() && dm->SignedIn();
    const bool print = signedIn && dm->HasPermission(kMailPrintRight);
    const bool exportRight = signedIn && dm->HasPermission(kMailExportRight);
    const bool focused = focusedRow() != nullptr;
    const bool selected = !SelectedMessageIds().empty();
    for (QAction* action : {actPrintPreview, actPrint, actPrintPreviewMessages, actPrintMessages, actPrintMessagesPopup})
        action->setVisible(print);
    // Previewing the list needs only the right, printing it also a focused row, and the message
    // commands a selection. With the right but no row focused or selected, the list preview is the
    // one print command left enabled.
    actPrintPreview->setEnabled(print);
    actPrint->setEnabled(print && focused);
    for (QAction* action : {actPrintPreviewMessages, actPrintMessages, actPrintMessagesPopup})
        action->setEnabled(print && selected);
    for (QAction* action : {actExportList, actExportMessages})
        action->setVisible(exportRight);
    actExportList->setEnabled(exportRight);
    actExportMessages->setEnabled(exportRight && selected);
}

// Either the window's own setting or a checked "actShowIfKnownContact" action turns the marks on.
// An action that doesn't exist counts as unchecked.
bool TMailsForm::knownContactMarksShown() const
{
    const QAction* shown = findChild<QAction*>(QStringLiteral("actShowIfKnownContact"));
    return FMarkKnownContactsWhenPrinting || (shown && shown->isChecked());
}

// Goes through the list and looks up the senders not checked so far, skipping rows without a
// message id. An id of 0 or more means the address has a contact; -1 means it has none.
void TMailsForm::lookUpKnownContacts()
{
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    if (!slice)
        return;
    for (int row = 0; row < FModel->Count(); ++row) {
        const TMailNodeData* data = FModel->RowAt(row);
        if (!data || data->Id <= 0 || data->KnownContactChecked)
            continue;
        const QString address = data->RawFrom;
        SetSenderMarks(address, 0, slice->FindContactIdByAddress(address) >= 0);
    }
}

void TMailsForm::PrintList(int Mode)
{
    if (!dm || !dm->SignedIn() || !dm->HasPermission(kMailPrintRight))
        return;
    try {
        // The lookup comes before the printing mark, so the stars are known when the table's texts
        // are read. If it fails, the error is shown and nothing is printed.
        if (knownContactMarksShown())
            lookUpKnownContacts();
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return;
    }
    // Has to live through the call below, which is when the list's texts are read.
    TPrintingMark printing(*this);
    dm->CallPrintTreeList(vstMailsList, Mode);
}

void TMailsForm::printMessagesFromMenu(int Mode)
{
    if (!dm || !dm->SignedIn() || !dm->HasPermission(kMailPrintRight))
        return;
    // Checked before the tab changes, so without a printer the window stays as it is.
    if (!PrinterInstalled()) {
        DynaMessOK(mkError, noPrinterMessage());
        return;
    }
    if (RecordTabs && RecordTabs->TabIndex() != 0)
        RecordTabs->SetTabIndex(0);
    PrintMessages(Mode);
    // The focus ends on the list. Going by way of the tree makes the list receive it anew even
    // when it had it before.
    vstMailsTree->setFocus();
    vstMailsList->setFocus();
}

// Each selected message is loaded into the window's own preview, and its header and body are
// copied from there into the print document. The visible preview therefore changes along the way
// and is restored at the end.
void TMailsForm::PrintMessages(int Mode)
{
    if (!dm)
        return;
    if (!PrinterInstalled()) {
        DynaMessOK(mkError, noPrinterMessage());
        return;
    }
    const std::vector<int> ids = SelectedMessageIds();
    if (ids.empty())
        return;
    // Kept now, because the loop below shows other messages in the preview.
    const int shown = FPreviewMailId;
    {
        // The mark ends with this block, before the former message is shown again, so that last
        // display runs with FPrinting off.
        TPrintingMark printing(*this);
        TPrintPreviewOpenMark previewOpen(*dm);
        TPrintPrev preview(this, *dm);
        // Held in an optional so the busy cursor can end before the dialog opens, yet still ends
        // by itself if something throws.
        std::optional<TBusyCursor> busy(std::in_place);
        RichDocument& target = preview.prve->document();
        target.clear();
        target.style = rvMail->document().style;
        const bool header = dm->Options.MailPreviewMsgHeaderVisible;
        bool firstMessage = true;
        for (int id : ids) {
            if (id <= 0)
                continue;
            try {
                ShowMessagePreview(id);
                // With headers and two messages the values are false, false, true, false: the
                // second header opens a new page and its body follows it. Without headers the
                // second body gets true.
                bool newPage = !firstMessage;
                if (header) {
                    appendMessagePart(target, rvMailHdr->document(), newPage);
                    newPage = false;
                }
                appendMessagePart(target, rvMail->document(), newPage);
                // Set after the parts are in, so if the first message can't be shown, the next one
                // still begins without a break.
                firstMessage = false;
            } catch (const std::exception& error) {
                qWarning("Message %d left out of the printing: %s", id, error.what());
            }
        }
        // Pages are made once, after the last message is in the document.
        preview.PreparePages();
        busy.reset();
        if (Mode == 0)
            preview.exec();
        else
            preview.TBItem8Click();
    }
    // The preview shows the message it showed before.
    ShowMessagePreview(shown);
}

void TMailsForm::ExportList()
{
    // The separator is the filter number the shared save dialog holds at this moment; no dialog is
    // opened here.
    if (dm && dm->SignedIn() && dm->HasPermission(kMailExportRight))
        dm->CallExportTreeListToCSV(vstMailsList, dm->sd.FilterIndex);
}

void TMailsForm::ExportMessages()
{
    if (!dm || !dm->SignedIn() || !dm->HasPermission(kMailExportRight))
        return;
    const std::vector<int> ids = SelectedMessageIds();
    if (ids.empty())
        return;
    TFileDialog& dialog = dm->sd;
    // The dialog is shared through the data module, so its name, title and filters from the last
    // use are replaced before it opens.
    dialog.FileName.clear();
    dialog.Title = QStringLiteral("Velm Zentavo  - Export Selected Mail Messages to a File");
    dialog.DefaultExt = QStringLiteral("txt");
    dialog.Filter = QStringLiteral("Plain text files (*.txt)|*.txt|EMail message files (*.eml)|*.eml");
    dialog.FilterIndex = 1;
    if (!dialog.Execute())
        return;
    // The next use of the shared dialog starts in the folder chosen here.
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    QString error;
    bool written = false;
    {
        TBusyCursor busy;
        // Filter numbers start at 1, so 2 is the ".eml" entry. The index is read after Execute and
        // holds the user's choice.
        if (dialog.FilterIndex == 2) {
            QStringList files;
            written = ExportMessagesAsEml(*dm, ids, dialog.FileName, files, error);
        } else {
            // The text export returns a number and reports failure as a negative one, so 0 still
            // counts as written.
            written = ExportMessagesAsText(*dm, ids, dialog.FileName, error) >= 0;
        }
    }
    // The busy cursor has ended with its block before the message appears. Both values go into one
    // arg call, so a "%2" in the file name is not taken for a placeholder.
    if (!written)
        DynaMessOK(mkError, QStringLiteral("The messages could not be written to %1: %2").arg(dialog.FileName, error));
}
