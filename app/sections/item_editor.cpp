// The item editors' registry (see item_editor.h).
#include "app/sections/item_editor.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

// Name of the dynamic property in which MakeItemEditor stores the class name and from which
// ItemEditorClass reads it back.
const char kEditorClassProperty[] = "itemEditorClass";

// The table is built on the first call, so a factory can be registered during static
// initialisation whatever order the source files are initialised in.
QHash<QString, TItemEditorFactory>& editorFactories()
{
    static QHash<QString, TItemEditorFactory> factories;
    return factories;
}

// The editors made so far, oldest first; entries of freed windows go null.
QList<QPointer<QWidget>>& madeEditors()
{
    static QList<QPointer<QWidget>> editors;
    return editors;
}

} // namespace

TTransactionLook TransactionLookOf(int Kind)
{
    TTransactionLook look;
    if (Kind == 10) {
        look.Kind = 10;
        look.Caption = QStringLiteral("Add/Edit Sales Transactions");
        look.HelpPanelRed = 0xE8;
        look.HelpPanelGreen = 0xF5;
        look.HelpPanelBlue = 0xDD;
        look.KindMenuCaption = QStringLiteral("Sale");
        look.KindPicture = QStringLiteral("ImageSale");
    } else if (Kind == 20) {
        look.Kind = 20;
        look.Caption = QStringLiteral("Add/Edit Purchase Transactions");
        look.HelpPanelRed = 0xFA;
        look.HelpPanelGreen = 0xE2;
        look.HelpPanelBlue = 0xDE;
        look.KindMenuCaption = QStringLiteral("Purchase");
        look.KindPicture = QStringLiteral("ImagePurchase");
        // Only purchases replace the contact label; for sales the text stays empty.
        look.ContactCaption = QStringLiteral("Choose Supplier from Contacts");
    }
    return look;
}

void RegisterItemEditor(const QString& ClassName, TItemEditorFactory Factory)
{
    // An empty std::function throws when called, so it is never stored: a class name found in the
    // table always has a factory that can be called.
    if (Factory)
        editorFactories().insert(ClassName, std::move(Factory));
    else
        editorFactories().remove(ClassName);
}

bool IsItemEditorRegistered(const QString& ClassName) { return editorFactories().contains(ClassName); }

// The cast goes across from the QWidget base to the TItemEditor base of the same object, so it
// needs the run-time type; a null window gives null.
TItemEditor* AsItemEditor(QWidget* Window) { return dynamic_cast<TItemEditor*>(Window); }

QWidget* MakeItemEditor(const QString& ClassName)
{
    const auto it = editorFactories().constFind(ClassName);
    if (it == editorFactories().constEnd())
        return nullptr;
    QWidget* window = (*it)();
    // A window without the editor interface is deleted here, because the caller gets null and
    // could not free it.
    if (window && !AsItemEditor(window)) {
        delete window;
        return nullptr;
    }
    if (!window)
        return nullptr;
    window->setProperty(kEditorClassProperty, ClassName);
    QList<QPointer<QWidget>>& editors = madeEditors();
    // Entries whose windows were freed have turned null and compare equal to an empty pointer.
    // Dropping them at each making keeps the list from growing with every editor opened.
    editors.removeAll(QPointer<QWidget>());
    editors.append(window);
    return window;
}

QString ItemEditorClass(const QWidget* Window)
{
    return Window ? Window->property(kEditorClassProperty).toString() : QString();
}

// With the default HoldsRecord, two unsaved editors of one class both hold -1, and a search for -1
// gives the newer one.
QWidget* FindItemEditor(const QString& ClassName, int RecordId)
{
    const QList<QPointer<QWidget>>& editors = madeEditors();
    for (auto it = editors.crbegin(); it != editors.crend(); ++it) {
        QWidget* window = it->data();
        // Null entries stay in the list until the next editor is made, so the search has to step
        // over them.
        if (!window || ItemEditorClass(window) != ClassName)
            continue;
        if (TItemEditor* editor = AsItemEditor(window); editor && editor->HoldsRecord(RecordId))
            return window;
    }
    return nullptr;
}

QList<QWidget*> ItemEditorsOf(const QString& ClassName)
{
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : madeEditors())
        if (window && ItemEditorClass(window) == ClassName)
            windows << window.data();
    return windows;
}
