// The item editors the data module's commands open ("Add New Contact",
// "Edit Task", "Add Linked Resource", ...): the contact, task, bookmark,
// resource, vault item and the three finance transaction editors. Each
// section's issue brings its editor window, which derives from QWidget and
// from TItemEditor, and registers its factory here under the editor's class
// name ("TContactEditorForm", "TTaskEditorForm", "TURLForm",
// "TResourceItemEditor2Form", "TVaultItemForm",
// "TFinanceTransEditorGeneralForm", "TFinanceTransEditorForm",
// "TFinanceTransEditorBankForm"). The data module cannot include the
// sections, which stand above it, so it makes the editors through this
// registry and drives them through the interface; a class not registered yet
// makes its command say that it is not available.
//
// The registry also remembers the editors it made, in the order it made
// them, so that an edit command finds an editor already open for the same
// record (FindItemEditor) instead of opening a second one.
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QIODevice;
class QWidget;

// A new item to be linked to the item that was current when it was asked
// for (Tdm::AskLinkNewItem): the link kind of that item (0: nothing to
// link), its item kind and id, and the new item's own kind (2000 contact,
// 4000 task, 31000 bookmark, 71000 resource, 81000 transaction, ...). The
// editor adds the Links row (FromIdType, FromId) to (its new id, NewKind)
// through Tdm::AddLinkRecord when the new item is first saved, and then
// refreshes the related-links lists.
struct TItemLinkRequest {
    int LinkKind = 0;
    int FromIdType = 0;
    int FromId = 0;
    int NewKind = 0;
};

// The look of the sales and purchase editor for its transaction kind: 10
// sales, 20 purchases. ContactCaption (the contact chooser's label) is set
// before the editor is prepared; the rest after.
struct TTransactionLook {
    int Kind = 0;
    QString Caption;          // the window's caption
    int HelpPanelRed = 0, HelpPanelGreen = 0, HelpPanelBlue = 0;  // HlpPnl's colour
    QString KindMenuCaption;  // smiTransKind: "Sale" or "Purchase"
    QString KindPicture;      // the one of ImageGeneral, ImageSale, ImagePurchase shown
    QString ContactCaption;   // cbContact's label; empty: left as designed
};
// The look of kind 10 or 20; Kind 0 and empty texts for another kind.
TTransactionLook TransactionLookOf(int Kind);

class TItemEditor {
public:
    virtual ~TItemEditor() = default;

    // The record the editor holds: its row id, -1 for a new item.
    virtual int RecordId() const = 0;
    virtual void SetRecordId(int Id) = 0;
    // Prepares the editor for a new item (InitNewContact, InitNewTask,
    // InitNewBookmark, InitNewResource, InitNewTransaction).
    virtual void InitNewItem() = 0;
    // Loads the row of the held record id (LoadContact, LoadTask,
    // LoadBookmark, LoadResource, LoadItem, LoadTransaction).
    virtual void LoadItem() = 0;
    // Whether the editor works on row Id: its record, or (the bank editor)
    // any row of the transaction it shows.
    virtual bool HoldsRecord(int Id) const { return RecordId() == Id; }

    // What only some editors take; the others ignore it.
    // The link request of a new item (before InitNewItem).
    virtual void SetLinkRequest(const TItemLinkRequest& /*Request*/) {}
    // The text a new item starts with: the rich-text command's selection
    // (Tdm::NewItemSeedText), given before InitNewItem when there is one.
    virtual void SetSeedText(const QString& /*Text*/) {}
    // The task editor: the parent of a new sub-task (before InitNewItem).
    virtual void SetParentTask(int /*TaskId*/) {}
    // The sales and purchase editor: its kind and contact label before it is
    // prepared or loaded, the rest of its look after.
    virtual void SetTransactionKind(const TTransactionLook& /*Look*/) {}
    virtual void ApplyTransactionLook(const TTransactionLook& /*Look*/) {}
    // The vault item editor: whether passwords show as stars (before
    // LoadItem).
    virtual void SetHidePasswords(bool /*Hide*/) {}
    // The contact editor: fills a new contact from a vCard; False when the
    // stream holds none.
    virtual bool LoadFromVCard(QIODevice& /*Stream*/) { return false; }
    // The changed mark, which makes closing the editor unsaved ask.
    virtual bool Modified() const { return false; }
    virtual void SetModified(bool /*Value*/) {}
};

// The tax rates dialog ("TTaxRatesForm", registered as a tool window by the
// resources section): "Tax Rates" fills its list, then shows it modally.
class TTaxRatesDialog {
public:
    virtual ~TTaxRatesDialog() = default;
    virtual void FillRatesList() = 0;
};

// Makes a new, parentless editor window that is also a TItemEditor; the
// caller owns it (the data module lets it free itself when it closes).
using TItemEditorFactory = std::function<QWidget*()>;

// Registers (or replaces) the factory of ClassName; an empty factory
// unregisters it.
void RegisterItemEditor(const QString& ClassName, TItemEditorFactory Factory);
bool IsItemEditorRegistered(const QString& ClassName);
// A new editor of ClassName, remembered as the newest editor of that class;
// null when none is registered or the factory made no TItemEditor.
QWidget* MakeItemEditor(const QString& ClassName);
// The TItemEditor of a window, or null.
TItemEditor* AsItemEditor(QWidget* Window);
// The class name an editor was made under; empty for another window.
QString ItemEditorClass(const QWidget* Window);
// The open editor of ClassName holding RecordId (TItemEditor::HoldsRecord),
// searched from the newest to the oldest; null when none. A freed editor is
// forgotten.
QWidget* FindItemEditor(const QString& ClassName, int RecordId);
// The editors of ClassName that are not freed yet, oldest first.
QList<QWidget*> ItemEditorsOf(const QString& ClassName);
