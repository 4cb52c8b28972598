// The contacts window's record pane (see contacts_form.h): the details card
// made from the program folder's template and imported into rveContact, the
// Dial, Mail and Launch URL submenus it fills, the comments loaded into the
// comments editor with the question before unsaved ones are left, "Save" of
// the comments, and the printing of the selected contacts' details or
// comments, one contact per page. The card's texts are contact_preview.h.
#include "sections/contacts/window/contacts_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/item_comments.h"
#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/link_launcher.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/htmlimport/html_import.h"
#include "sections/contacts/window/contact_entries_model.h"
#include "sections/contacts/window/contact_preview.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/finance/frame/record_card_view.h"
#include "sections/notes/editor/note_edit_form.h"
#include "app/printing/print_prev.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// This right both opens the comments editor for typing, in RenderContactPreview, and lets "Save"
// appear, through CommentsSaveAllowed.
constexpr int kEditContactsRight = 35;
// The single mail-merge window (registered like the tool windows; the
// command stays disabled while none is).
constexpr char kMailMergeWindow[] = "TMultiMergePrint";

// The three tests stand in this order so that neither pointer is followed before it is known to be
// set. Callers use dm->Contacts straight after a true answer.
bool contactsOpen() { return dm && dm->Contacts && dm->Contacts->GetActive(); }

// Encodes the image as PNG into the picture's own bytes. A failed save may leave part of a file in
// the buffer, so the bytes are cleared and the caller's isEmpty test sees the failure.
Picture pngPicture(const QImage& Image)
{
    Picture picture;
    QBuffer buffer(&picture.data);
    buffer.open(QIODevice::WriteOnly);
    if (Image.save(&buffer, "PNG"))
        picture.format = QStringLiteral("png");
    else
        picture.data.clear();
    return picture;
}

}  // namespace

// Has to run before the other methods here, which use rveContact, the submenus and the actions
// without testing them. PanelTabs and tbRecordTabsToolbar must already exist.
void TContactsForm::buildRecordCommands()
{
    rveContact = AddRecordCardView(PanelTabs[0], QStringLiteral("rveContact"));

    TBXSubmenuItem8 = new QMenu(QStringLiteral("Dial"), this);
    TBXSubmenuItem8->setObjectName(QStringLiteral("TBXSubmenuItem8"));
    TBXSubmenuItem9 = new QMenu(QStringLiteral("Mail"), this);
    TBXSubmenuItem9->setObjectName(QStringLiteral("TBXSubmenuItem9"));
    TBXSubmenuItem11 = new QMenu(QStringLiteral("Launch URL"), this);
    TBXSubmenuItem11->setObjectName(QStringLiteral("TBXSubmenuItem11"));
    // QMenu hides the tool tips of its entries unless told otherwise, and the entries carry their
    // full number or address there.
    for (QMenu* menu : {TBXSubmenuItem8, TBXSubmenuItem9, TBXSubmenuItem11})
        menu->setToolTipsVisible(true);

    // Adding the action to the window itself lets its shortcut work even where no menu or toolbar
    // holds it. The window is also the parent and so deletes it.
    auto action = [this](const char* Name, const QString& Caption) {
        auto* item = new QAction(Caption, this);
        item->setObjectName(QString::fromLatin1(Name));
        addAction(item);
        return item;
    };
    actPrintPreviewContactDetails = action("actPrintPreviewContactDetails", QStringLiteral("Contact Details"));
    actPrintContactDetails = action("actPrintContactDetails", QStringLiteral("Contact Details"));
    // Ctrl+P prints, as in every window: here the selected contacts' details.
    actPrintContactDetails->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    // The key works while the focus is in this window or a child of it, so the same key in another
    // window does not compete with it.
    actPrintContactDetails->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actPrintPreviewContactComments = action("actPrintPreviewContactComments", QStringLiteral("Contact Comments"));
    actPrintContactComments = action("actPrintContactComments", QStringLiteral("Contact Comments"));
    // Mode 0 is the preview and mode 1 the printing. The number is captured by value because the
    // loop is over long before the action runs.
    for (int mode = 0; mode < 2; ++mode) {
        connect(mode == 0 ? actPrintPreviewContactDetails : actPrintContactDetails, &QAction::triggered, this,
                [this, mode] {
                    // The tab comes first, because RenderContactPreview decides by the record tab
                    // whether it fills the card or the comments.
                    RecordTabs->SetTabIndex(0);
                    PrintContactDocuments(rveContact, mode);
                });
        connect(mode == 0 ? actPrintPreviewContactComments : actPrintContactComments, &QAction::triggered, this,
                [this, mode] {
                    // The editor is fetched when the command runs and after the tab switch, not
                    // when the connection is made. Other methods here allow for it being null.
                    RecordTabs->SetTabIndex(1);
                    PrintContactDocuments(GetCommentsEditor(), mode);
                });
    }
    actPrintAddressLabels = action("actPrintAddressLabels", QStringLiteral("Address Labels and Letters"));
    connect(actPrintAddressLabels, &QAction::triggered, this, [] {
        if (!PrinterInstalled()) {
            DynaMessOK(mkError, QStringLiteral("A default printer must be defined first. Please consult the Windows "
                                               "help on setting up a default printer."));
            return;
        }
        if (dm)
            dm->ShowToolWindow(QString::fromLatin1(kMailMergeWindow));
    });
    actSaveComments = action("actSaveComments", QStringLiteral("Save"));
    actSaveComments->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    actSaveComments->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actSaveComments->setToolTip(QStringLiteral("Save comments to record"));
    connect(actSaveComments, &QAction::triggered, this, [this] { SaveComments(); });
    // "Save" goes in front of the first toolbar action. On an empty toolbar value(0) is null, and
    // insertAction then appends.
    tbRecordTabsToolbar->insertAction(tbRecordTabsToolbar->actions().value(0), actSaveComments);
    actShowFileAsFilter = action("actShowFileAsFilter", QStringLiteral("FileAs Filter Tabs"));
    actShowFileAsFilter->setCheckable(true);
    actShowFileAsFilter->setChecked(true);
    connect(actShowFileAsFilter, &QAction::triggered, this, [this] {
        // isVisibleTo asks whether the bar would show if the window did, so the toggle also works
        // while the window itself is hidden.
        ContactJumpBar->setVisible(!ContactJumpBar->isVisibleTo(this));
        UpdateContactActions();
    });
}

// "Save" is disabled as well as hidden, so Ctrl+S does nothing while there is nothing to save. The
// check mark is read back from the bar itself, so it follows a change made elsewhere.
void TContactsForm::updateRecordActions()
{
    const bool save = CommentsSaveAllowed();
    actSaveComments->setEnabled(save);
    actSaveComments->setVisible(save);
    actPrintAddressLabels->setEnabled(IsToolWindowRegistered(QString::fromLatin1(kMailMergeWindow)));
    if (ContactJumpBar)
        actShowFileAsFilter->setChecked(ContactJumpBar->isVisibleTo(this));
}

// ---- Showing a contact

void TContactsForm::ShowContactPreview(int ContactId)
{
    // Runs before the id is tested. With an id of 0, or a contact that is no longer found, this is
    // all that happens to the view, and it is left without a card.
    ApplyRichViewTheme(*rveContact);
    // Locate makes the contact the table's current row, and RenderContactPreview and
    // GetPreviewFieldText read their fields from that row.
    if (ContactId > 0 && contactsOpen() && dm->Contacts->Locate("id", TVariant::FromInteger(ContactId))) {
        RenderContactPreview(FPreviewTemplatePath, ContactId);
        rveContact->format();
    }
    updateRecordActions();
}

// Line is the whole memo, not one line of it: "Mobile, tab, 5" and "Work, tab, 555 0101" on two
// lines give two entries. Lines under the minimum length give none. The number is copied into the
// connection, since the item is gone after the loop.
void TContactsForm::AddDialItem(const QString& Line)
{
    for (const TContactLinkItem& item : ContactLinkItems(Line, kDialItemMinLength)) {
        QAction* entry = TBXSubmenuItem8->addAction(item.Caption);
        entry->setToolTip(item.Hint);
        connect(entry, &QAction::triggered, this, [Number = item.Hint] { DialPhoneNumber(Number); });
    }
}

// Works like AddDialItem, but the hint is a bare address that gets "mailto:" in front when
// clicked. dm is tested at the click, which may come much later than the filling.
void TContactsForm::AddMailItem(const QString& Line)
{
    for (const TContactLinkItem& item : ContactLinkItems(Line, kMailItemMinLength)) {
        QAction* entry = TBXSubmenuItem9->addAction(item.Caption);
        entry->setToolTip(item.Hint);
        connect(entry, &QAction::triggered, this, [Address = item.Hint] {
            if (dm)
                dm->OpenLink(QStringLiteral("mailto:") + Address, true);
        });
    }
}

// The address is opened as it was entered, with no scheme added. A line as short as "a, tab, bc"
// gives no entry.
void TContactsForm::AddURLItem(const QString& Line)
{
    for (const TContactLinkItem& item : ContactLinkItems(Line, kURLItemMinLength)) {
        QAction* entry = TBXSubmenuItem11->addAction(item.Caption);
        entry->setToolTip(item.Hint);
        connect(entry, &QAction::triggered, this, [URL = item.Hint] {
            if (dm)
                dm->OpenLink(URL, true);
        });
    }
}

// Reads the table's current row, so the contact must have been located first. Today's date goes
// along for texts that depend on it, such as a birthday on 20 March read on 14 March: "Due in 6
// days."
QString TContactsForm::GetPreviewFieldText(const QString& Name) const
{
    return contactsOpen() ? ContactPreviewFieldText(*dm->Contacts, Name, Today()) : QString();
}

// Expects the table to stand on ContactId's row. The submenus are filled whichever record tab is
// open; after that tab 1 loads the comments, tab 0 makes the card, and another tab does nothing
// more.
void TContactsForm::RenderContactPreview(const QString& TemplatePath, int ContactId)
{
    if (!contactsOpen())
        return;
    TVelmDBTable& contacts = *dm->Contacts;
    // 1 and 2: the submenus from the three multi-value texts.
    for (QMenu* menu : {TBXSubmenuItem8, TBXSubmenuItem9, TBXSubmenuItem11})
        menu->clear();
    // Pairs each column with the method that fills its submenu. The menus must have been cleared
    // before, since those methods only append.
    const std::pair<const char*, void (TContactsForm::*)(const QString&)> lists[] = {
        {"TelephoneNumbers", &TContactsForm::AddDialItem},
        {"EmailAddresses", &TContactsForm::AddMailItem},
        {"URLs", &TContactsForm::AddURLItem},
    };
    for (const auto& [column, add] : lists)
        (this->*add)(contacts.GetWideMemo(column));
    // 3: the comments.
    if (RecordTabsTag == 1) {
        // The editor already holds this contact's comments. Loading them again would throw away
        // what has been typed since.
        if (CommentsContactId == ContactId)
            return;
        // Must come before CommentsContactId changes, because SaveComments writes the editor's
        // text to the contact with that id, which is still the one being left.
        askSaveComments();
        // The question's save moved the table: the row is found again.
        if (!contacts.Locate("id", TVariant::FromInteger(ContactId)))
            return;
        // From here on SaveComments writes to this contact, so the id changes only once its row
        // has been found.
        CommentsContactId = ContactId;
        if (CommentsEditor) {
            loadComments(contacts.GetWideMemo("Body"));
            if (TvelmRichViewEdit* editor = GetCommentsEditor())
                editor->setReadOnly(!dm->HasPermission(kEditContactsRight));
        }
        // The save command may still be showing for the previous contact's text, so its state is
        // worked out again.
        updateRecordActions();
        return;
    }
    // 4: the details card.
    if (RecordTabsTag != 0)
        return;
    QString page;
    if (QFileInfo::exists(TemplatePath)) {
        // The field text is fetched by name as the template is filled. "|~Field=FileAs~|" becomes
        // the contact's File As, and an unknown name such as Shoesize gives "Unknown
        // Field:Shoesize".
        page = FillContactPreview(ReadPreviewTemplateLines(TemplatePath),
                                  [this](const QString& Name) { return GetPreviewFieldText(Name); });
    } else {
        ApplyRichViewTheme(*rveContact);
        page = MissingPreviewTemplatePage(TemplatePath);
    }
    // The picture of the contact the card is made for (printing makes cards
    // of contacts other than the current one), read before the import.
    FCardPicture = ItemBlobBytes(contacts, "ContactImage");
    // Override cursors stack up, so this one needs the restore at the end. A return put in between
    // would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    // Adapts the argument order: the importer passes the picture before the sizes, the method
    // takes it last. The sizes are read but not changed.
    const HtmlImageRequest request = [this](const QString& Source, Picture& Graphic, int& Width, int& Height) {
        rvhiContactImageRequired2(Source, Width, Height, Graphic);
    };
    // A failed import is only logged, and the view is still formatted and the cursor restored.
    if (!importHtml(page.toUtf8(), rveContact->document(), RecordCardFonts(), request, &error))
        qWarning("The contact's card could not be shown: %s", qPrintable(error));
    rveContact->format();
    QApplication::restoreOverrideCursor();
}

// Answers the importer's request for a picture. The contact's picture is given in its own size, so
// a 24 by 24 picture stays that size where the template asks for 40 by 30. Another source, an
// empty blob or bytes that cannot be decoded give the placeholder in the size asked for.
void TContactsForm::rvhiContactImageRequired2(const QString& Source, int Width, int Height, Picture& Graphic)
{
    if (Source.contains(QLatin1String(kContactImageSource))) {
        QImage image;
        if (!FCardPicture.isEmpty() && image.loadFromData(FCardPicture)) {
            Graphic = pngPicture(image);
            if (!Graphic.isEmpty())
                return;
        }
    }
    // A missing size becomes 100 and a large one is cut to 4096, which bounds the memory a
    // template can ask for: 10000 by 0 gives 4096 by 100.
    const QSize size(Width > 0 ? Width : 100, Height > 0 ? Height : 100);
    Graphic = pngPicture(PreviewPlaceholderPicture(QSize(std::min(size.width(), 4096), std::min(size.height(), 4096))));
}

// ---- Comments

void TContactsForm::loadComments(const QString& Body)
{
    // Body is a wide memo: the document's XML (written ASCII-only) as the
    // contact editor stores it, or plain text from an import.
    if (Body.startsWith(QLatin1String("<?xml")) || Body.isEmpty()) {
        // An empty Body takes this way too, so the previous contact's text does not stay in the
        // editor.
        CommentsEditor->LoadFromXMLStringClean(Body.toStdString());
        return;
    }
    CommentsEditor->LoadFromXMLStringClean(std::string());
    if (TvelmRichViewEdit* editor = GetCommentsEditor()) {
        // Items left by the load are removed first, so that the document holds Body's text alone.
        editor->document().items.clear();
        appendPlainText(editor->document().items, Body);
        editor->format();
    }
    // Filling the editor is not an edit. Without this the window would offer to save, and ask
    // about, text nobody typed.
    CommentsEditor->setIsModified(false);
}

// The one test behind the button's state, the question and the save itself, so the three agree. A
// negative CommentsContactId fails it, and the editor is tested for null before it is asked.
bool TContactsForm::CommentsSaveAllowed() const
{
    return CommentsContactId >= 0 && CommentsEditor && CommentsEditor->IsModified() && dm &&
           dm->HasPermission(kEditContactsRight);
}

// Stays silent when there is nothing to save or the right is missing. An answer other than "Save
// Comments" leaves the table untouched.
void TContactsForm::askSaveComments()
{
    if (CommentsSaveAllowed() &&
        DynaMessCustom2(mkConfirmation, QStringLiteral("Do you want to save changes to the Comments"), QString(),
                        QStringLiteral("&Save Comments"), QStringLiteral("Do &Not Save")) == mrYesSlot)
        SaveComments();
}

// Writes to the contact in CommentsContactId, which may differ from the table's current row;
// callers that need their own row must locate it again. On failure it returns before the modified
// mark is cleared, so the text can be saved again.
void TContactsForm::SaveComments()
{
    if (!CommentsSaveAllowed() || !contactsOpen())
        return;
    QString document, error;
    CommentsEditor->SaveToXMLString(document);
    if (!WriteItemComments(*dm, *dm->Contacts, QStringLiteral("Contacts"), CommentsContactId, "Body", document, error)) {
        // A write can fail without a text, and then no message is shown.
        if (!error.isEmpty())
            showEngineError(error);
        return;
    }
    CommentsEditor->setIsModified(false);
    updateRecordActions();
}

void TContactsForm::showEngineError(const QString& Text) { DynaMessOK(mkError, Text); }

// ---- Printing

void TContactsForm::PrintContactDocuments(QWidget* View, int Mode)
{
    TRecordCardPrint print;
    print.Owner = this;
    print.View = View;
    print.Ids = SelectedContactIds();
    // Each contact is put into the pane through the same path as a selection. With the comments
    // open, that includes the question about unsaved ones.
    print.ShowItem = [this](int Id) { ShowContactPreview(Id); };
    print.ItemWord = QStringLiteral("Contact");
    print.ShowHints = true;
    // The pane keeps the last contact printed.
    PrintRecordCards(print, Mode);
}
