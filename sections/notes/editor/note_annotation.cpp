// The annotation marker of the notes editor; see note_annotation.h.
#include "sections/notes/editor/note_annotation.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/embeddednote/embedded_note.h"

// Runs a small marker widget whose floating note is built on the first opening and afterwards
// hidden and shown again rather than rebuilt. The marker holds a shared AnnotationObject: typing
// in the popup writes the title and text into it, closing writes the popup's size, and changed()
// then passes the news to OnChange. Click flips open_, whether it comes from the mouse, the
// popup's close event or a caller. Painting takes its picture from shared lists in which the open
// variants stand ten places after the closed ones.
QString NewAnnotationTitle(const RichItem* Item)
{
    if (Item == nullptr)
        return QStringLiteral("Annotation");
    switch (Item->kind) {
    case ItemKind::Table:
        return QStringLiteral("Table Annotation");
    case ItemKind::Picture:
    case ItemKind::HotPicture:
        return QStringLiteral("Image Annotation");
    case ItemKind::Bullet:
    case ItemKind::Hotspot:
        return QStringLiteral("Bullet Annotation");
    case ItemKind::Control:
        return QStringLiteral("Object Annotation");
    case ItemKind::Text: {
        const QString text = Item->text.trimmed().left(30);
        return text.isEmpty() ? QStringLiteral("Annotation") : text;
    }
    default:
        return QStringLiteral("Annotation");
    }
}

namespace {

// A sheet of paper with a folded corner in one of ten colours; an open note
// shows its lines of text.
QByteArray markerPicture(int Colour, bool Open, int Height)
{
    static const QColor colours[10] = {QColor(255, 230, 90),  QColor(120, 200, 255), QColor(140, 225, 120),
                                       QColor(255, 160, 160), QColor(210, 170, 255), QColor(255, 190, 100),
                                       QColor(200, 200, 200), QColor(100, 220, 210), QColor(255, 140, 220),
                                       QColor(190, 160, 120)};
    // The 16-pixel marker is 10 wide with a fold of 10 / 3 = 3; the 10-pixel one is 8 wide with a
    // fold of 2, so its corner is cut from (5, 0) to (7, 2).
    const int width = Height == 16 ? 10 : 8;
    QImage image(width, Height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int fold = width / 3;
    const QPolygon sheet({QPoint(0, 0), QPoint(width - 1 - fold, 0), QPoint(width - 1, fold), QPoint(width - 1, Height - 1),
                          QPoint(0, Height - 1)});
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(colours[Colour % 10]);
    painter.drawPolygon(sheet);
    painter.drawLine(width - 1 - fold, 0, width - 1 - fold, fold);
    painter.drawLine(width - 1 - fold, fold, width - 1, fold);
    // At height 16 the text lines fall at y = 6, 8, 10 and 12; at height 10 there is room for 5
    // and 7.
    if (Open)
        for (int y = fold + 3; y < Height - 2; y += 2)
            painter.drawLine(2, y, width - 3, y);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

TVelmPngImageList* markerList(int Height)
{
    auto* list = new TVelmPngImageList();
    // Closed pictures take indexes 0 to 9 and open ones 10 to 19, the order ShownImageIndex relies
    // on when it adds 10.
    for (int open = 0; open < 2; ++open)
        for (int n = 0; n < 10; ++n)
            list->AddPngStream(markerPicture(n, open != 0, Height));
    return list;
}

}  // namespace

TVelmPngImageList* AnnotationImages16()
{
    // Built on the first call and then shared by the callers, who must not delete it.
    static TVelmPngImageList* const list = markerList(16);
    return list;
}

TVelmPngImageList* AnnotationImagesSmall()
{
    static TVelmPngImageList* const list = markerList(10);
    return list;
}

TVelmRVAnnotate::TVelmRVAnnotate(std::shared_ptr<AnnotationObject> Object, QWidget* Parent)
    : QWidget(Parent), object_(std::move(Object))
{
    // A stored size of zero or less is replaced by 200. This bypasses changed(), so merely showing
    // a marker does not count as an edit.
    if (object_->LastWidth <= 0)
        object_->LastWidth = 200;
    if (object_->LastHeight <= 0)
        object_->LastHeight = 200;
    resize(10, 16);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setObjectName(QStringLiteral("Annotation"));
}

TVelmRVAnnotate::~TVelmRVAnnotate()
{
    // The title edit and the editor are children of the popup and go with it. If the popup is
    // already gone the QPointer is null and the delete does nothing.
    delete popup_;
}

void TVelmRVAnnotate::changed()
{
    object_->MarkChanged();
    if (OnChange)
        OnChange();
}

void TVelmRVAnnotate::SetTitleCaption(const QString& Value)
{
    // A typed title arrives here with the edit already equal, so setText is skipped and the text
    // cursor stays put; a title set by code is copied into the edit. QLineEdit emits textEdited
    // for typing and not for setText, so this does not call itself again.
    if (titleEdit_ && titleEdit_->text() != Value)
        titleEdit_->setText(Value);  // stores it through the edit's handler
    if (object_->TitleCaption == Value)
        return;
    object_->TitleCaption = Value;
    if (popup_)
        popup_->setWindowTitle(Value);
    changed();
}

void TVelmRVAnnotate::SetImageIndexOpen(int Index)
{
    // Index is the closed picture; with 3 stored, an open marker shows 13.
    if (object_->ImageIndexOpen == Index)
        return;
    object_->ImageIndexOpen = Index;
    changed();
    update();
}

void TVelmRVAnnotate::makePopup()
{
    if (popup_)
        return;
    // A floating tool window of its own (no parent: it may stand outside the
    // editor), deleted with the marker.
    auto* popup = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    popup->setAttribute(Qt::WA_ShowWithoutActivating);
    popup->setObjectName(QStringLiteral("AnnotationPopup"));
    popup->setWindowTitle(object_->TitleCaption);
    popup->installEventFilter(this);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLineEdit(object_->TitleCaption, popup);
    title->setObjectName(QStringLiteral("AnnotationTitle"));
    // ReadOnly is read while the popup is built, so it has to be set before the first opening to
    // take effect.
    title->setReadOnly(ReadOnly);
    connect(title, &QLineEdit::textEdited, this, [this](const QString& Text) { SetTitleCaption(Text); });
    layout->addWidget(title);
    layout->addSpacing(6);
    auto* editor = new TVelmRVE(popup);
    editor->setObjectName(QStringLiteral("AnnotationEditor"));
    editor->document() = object_->Note;
    editor->documentLoaded();
    editor->setReadOnly(ReadOnly || object_->NoteDamaged);
    // The test of editor_, which is filled in below, keeps changes reported while the popup is
    // still being built from counting as edits.
    editor->onChange = [this] {
        if (editor_) {
            object_->SetNote(editor_->document());
            changed();
        }
    };
    layout->addWidget(editor, 1);
    popup_ = popup;
    titleEdit_ = title;
    editor_ = editor;
    // Called once per popup, after the fields are set, so the handler can already use Popup and
    // Editor.
    if (OnEditorMade)
        OnEditorMade(editor);
}

void TVelmRVAnnotate::Click()
{
    if (open_) {
        if (popup_) {
            // The size is compared before hiding, so opening and closing a note without resizing
            // it leaves the document unchanged.
            if (popup_->width() != object_->LastWidth || popup_->height() != object_->LastHeight) {
                object_->LastWidth = popup_->width();
                object_->LastHeight = popup_->height();
                changed();
            }
            if (popup_->isVisible())
                popup_->hide();
        }
        open_ = false;
    } else {
        // A damaged note is turned away before makePopup, so no editor exists that could overwrite
        // its stored bytes.
        if (object_->NoteDamaged) {
            DynaMessOK(mkError, QStringLiteral("The note of this annotation is damaged and cannot be opened."));
            return;
        }
        makePopup();
        popup_->resize(object_->LastWidth, object_->LastHeight);
        // The popup is a top-level window, so the marker's lower left corner is converted to
        // screen coordinates.
        popup_->move(mapToGlobal(QPoint(0, height())));
        if (!popup_->isVisible())
            popup_->show();
        open_ = true;
        QToolTip::hideText();
    }
    update();
}

bool TVelmRVAnnotate::eventFilter(QObject* Watched, QEvent* Event)
{
    // Closing the note through its frame acts as a click on the marker.
    if (Watched == popup_ && Event->type() == QEvent::Close && open_) {
        // The close is refused because Click hides the window itself; that way the size is kept
        // and the popup stays for the next opening.
        Event->ignore();
        Click();
        return true;
    }
    return false;
}

QString TVelmRVAnnotate::HintText() const
{
    if (open_)
        return {};
    const QString title = object_->TitleCaption.isEmpty() && popup_ ? popup_->windowTitle() : object_->TitleCaption;
    // Once an editor exists its document is used, otherwise the stored note.
    const QString hint = AnnotationHintText(plainText(editor_ ? editor_->document() : object_->Note));
    return title.isEmpty() ? hint : title + QLatin1Char('\n') + hint;
}

void TVelmRVAnnotate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TVelmPngImageList* list = height() == 16 ? Images16 : ImagesSmall;
    const int index = ShownImageIndex();
    if (list != nullptr && index >= 0 && index < list->Count())
        list->Draw(painter, 0, 0, index);
    if (hovered_) {
        painter.setPen(palette().color(QPalette::Highlight));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws on the right and bottom edges of the given size, so 10 x 16 is
        // reduced to 9 x 15 to stay inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TVelmRVAnnotate::mouseReleaseEvent(QMouseEvent* Event)
{
    // Letting the button go outside the marker cancels the click.
    if (Event->button() != Qt::LeftButton || !rect().contains(Event->position().toPoint()))
        return;
    // OnClick follows mouse clicks alone; closing through the popup's frame or calling Click from
    // code does not raise it.
    Click();
    if (OnClick)
        OnClick();
}

void TVelmRVAnnotate::contextMenuEvent(QContextMenuEvent* Event)
{
    if (PopupMenu == nullptr)
        return;
    // The menu is told which marker it was opened for through this property, since it is not owned
    // by the marker.
    PopupMenu->setProperty("annotation", QVariant::fromValue<QObject*>(this));
    PopupMenu->popup(Event->globalPos());
}

void TVelmRVAnnotate::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    const QString hint = HintText();
    if (!hint.isEmpty())
        QToolTip::showText(mapToGlobal(QPoint(4, 4)), hint, this);
    update();
}

void TVelmRVAnnotate::leaveEvent(QEvent*)
{
    hovered_ = false;
    QToolTip::hideText();
    update();
}
