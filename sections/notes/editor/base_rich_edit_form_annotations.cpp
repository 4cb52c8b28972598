// The window's annotation markers: their widgets, their menu and their
// opening from the keyboard.
#include "sections/notes/editor/base_rich_edit_form.h"

#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/notes/editor/note_annotation.h"

#include <QMenu>
#include <QPointer>

namespace {

// The top-level item holding the live object, or -1.
int itemOfObject(const RichItems& Items, const RichControl* Object)
{
    // Objects are compared by address, so two annotations with equal contents are still told
    // apart.
    for (int n = 0; n < Items.count(); ++n)
        if (Items[n].kind == ItemKind::Control && Items[n].control.live.get() == Object)
            return n;
    return -1;
}

}  // namespace

// Returns null for everything that is not a live annotation, which lets the control factory go on
// to the embedded notes.
QWidget* TBaseRichEditForm::CreateAnnotationWidget(const RichItem& Item, QWidget* Parent)
{
    if (Item.kind != ItemKind::Control || Item.control.className != QLatin1String(kAnnotationClass))
        return nullptr;
    std::shared_ptr<AnnotationObject> object = std::dynamic_pointer_cast<AnnotationObject>(Item.control.live);
    if (!object)
        return nullptr;
    auto* marker = new TVelmRVAnnotate(object, Parent);
    if (Item.control.width > 0 && Item.control.height > 0)
        marker->resize(Item.control.width, Item.control.height);
    marker->Images16 = AnnotationImages16();
    marker->ImagesSmall = AnnotationImagesSmall();
    marker->PopupMenu = pmAnnotation;
    marker->ReadOnly = !rve->canChange();
    marker->OnChange = [this] { editorChanged(); };
    // The address serves only for comparison and is not dereferenced, so the handler does not keep
    // the object alive. The item number is looked up at each click because edits before the marker
    // shift it.
    const RichControl* key = object.get();
    marker->OnClick = [this, key] {
        const int n = itemOfObject(rve->document().items, key);
        if (n >= 0)
            rve->selectItem(rve->document().items, n);
    };
    marker->OnEditorMade = [this](TVelmRVE* Editor) {
        Editor->onJump = [this](const QString& Target, const ItemHit&) { LaunchTarget(Target); };
    };
    return marker;
}

// ItemNo counts within the caret's level, not within the whole document. The widget is found
// through the object it shows: a direct child of the viewport whose Object() is the item's live
// object. With no such widget the user gets a message.
void TBaseRichEditForm::OpenAnnotationItem(int ItemNo)
{
    const RichItems& level = rve->caretLevel();
    if (ItemNo < 0 || ItemNo >= level.count())
        return;
    TVelmRVAnnotate* marker = nullptr;
    if (level[ItemNo].kind == ItemKind::Control && level[ItemNo].control.live)
        for (QWidget* child : rve->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* shown = dynamic_cast<TVelmRVAnnotate*>(child); shown && &shown->Object() == level[ItemNo].control.live.get())
                marker = shown;
    if (marker == nullptr) {
        DynaMessOK(mkError, QStringLiteral("This annotation cannot be opened."));
        return;
    }
    marker->Click();
}

// Must run before the control factory makes its first marker, since CreateAnnotationWidget hands
// pmAnnotation to each one.
void TBaseRichEditForm::MakeAnnotationMenu()
{
    pmAnnotation = new QMenu(this);
    pmAnnotation->setObjectName(QStringLiteral("pmAnnotation"));
    QMenu* icons = pmAnnotation->addMenu(QStringLiteral("Change Annotation Icon"));
    icons->setObjectName(QStringLiteral("ChangeAnnotationIcon"));
    // Two palettes of ten: the large icons (markers 16 pixels high) and the
    // small ones (10 pixels).
    for (const int tag : {16, 10}) {
        TVelmPngImageList* list = tag == 16 ? AnnotationImages16() : AnnotationImagesSmall();
        icons->addSection(tag == 16 ? QStringLiteral("Large") : QStringLiteral("Small"));
        for (int index = 0; index < 10; ++index) {
            // Labels count from 1, names and handler from 0: the third large icon reads "3", is
            // named AnnotationIcon16_2 and calls ChangeAnnotationIcon(16, 2).
            QAction* cell = icons->addAction(list->Icon(index), QString::number(index + 1));
            cell->setObjectName(QStringLiteral("AnnotationIcon%1_%2").arg(tag).arg(index));
            connect(cell, &QAction::triggered, this, [this, tag, index] { ChangeAnnotationIcon(tag, index); });
        }
    }
}

// Takes the marker from the menu's "annotation" property; an empty property casts to null and
// nothing happens. Tag is both the palette and the marker's height in pixels.
void TBaseRichEditForm::ChangeAnnotationIcon(int Tag, int Index)
{
    auto* marker = qobject_cast<QWidget*>(pmAnnotation->property("annotation").value<QObject*>());
    auto* annotation = dynamic_cast<TVelmRVAnnotate*>(marker);
    if (annotation == nullptr || !rve->canChange() || Index < 0 || Index >= 10)
        return;
    annotation->SetImageIndexOpen(Index);
    // Within the same size only the image changes, so no item edit is made.
    if (annotation->height() == Tag)
        return;
    // The marker's height is the item's: changed as an edit, then laid out.
    const int n = itemOfObject(rve->document().items, &annotation->Object());
    if (n < 0)
        return;
    // The range is half-open, so Items holds just this one item. Tag 16 gives a marker 10 wide and
    // 16 high, tag 10 one 8 wide and 10 high.
    rve->changeItems(n, n + 1, [Tag](RichItems& Items) {
        Items[0].control.height = Tag;
        Items[0].control.width = Tag == 16 ? 10 : 8;
    });
}
