// The embedded note control and its live object (see embedded_note.h).
#include "platform/richtext/embeddednote/embedded_note.h"

#include "platform/richtext/native/rich_native.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QResizeEvent>
#include <QMenu>

namespace {

// Puts the body's size in front of it as four bytes, low byte first: a body of 300 bytes (0x12C)
// starts 2C 01 00 00. readPrefixed undoes this.
QByteArray lengthPrefixed(const QByteArray& body)
{
    const auto n = static_cast<quint32>(body.size());
    QByteArray out;
    out.reserve(body.size() + 4);
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((n >> shift) & 0xFF));
    return out + body;
}

// Notes may hold notes. A document from another computer could nest them
// deep enough to exhaust the stack, so notes deeper than this stay unread
// (their bytes are kept as they came).
constexpr int kMaxNoteNesting = 8;
// Counts the readPrefixed calls now open on this thread. A note inside a note comes back to
// readPrefixed through loadRichNative and readProperties, so the count is the nesting depth.
thread_local int readingDepth = 0;

// Lowers the count on every way out of readPrefixed, an exception included. A copy would lower it
// twice for one raise, so copying is barred.
struct NestingGuard {
    NestingGuard() { ++readingDepth; }
    ~NestingGuard() { --readingDepth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// The document of a stored "VelmRVDocument" value: the length, then exactly
// that many bytes of the native form.
bool readPrefixed(const QByteArray& data, RichDocument& target)
{
    // The size test keeps data.size() - 4 below from going negative. Depths 0 to 7 pass, so eight
    // nested notes are read and the ninth is refused.
    if (data.size() < 4 || readingDepth >= kMaxNoteNesting)
        return false;
    const NestingGuard guard;
    quint32 n = 0;
    // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and set all
    // the higher bits of n.
    for (int i = 0; i < 4; ++i)
        n |= static_cast<quint32>(static_cast<unsigned char>(data[i])) << (8 * i);
    // Bytes beyond n are allowed and ignored: ten bytes of data may state a length of up to 6, and
    // 7 fails.
    if (n > static_cast<quint32>(data.size() - 4))
        return false;
    return loadRichNative(data.mid(4, static_cast<qsizetype>(n)), target);
}

}  // namespace

TVelmRVE::TVelmRVE(QWidget* parent) : RichEdit(parent)
{
    RichViewOptions o;
    o.allowSelection = true;
    o.doubleClickSelectsWord = true;
    o.rightClickDeselects = true;
    o.showPageBreaks = true;
    o.showCheckpoints = true;
    setOptions(o);
    documentLoaded();
}

QByteArray TVelmRVE::WriteDocument() const
{
    return lengthPrefixed(saveRichNative(document()));
}

bool TVelmRVE::ReadDocument(const QByteArray& data)
{
    // Reading into a local document keeps the shown one whole when the data is refused.
    // documentLoaded must follow the swap, since the editor is not told of an assignment through
    // document().
    RichDocument read;
    if (!readPrefixed(data, read))
        return false;
    document() = std::move(read);
    documentLoaded();
    return true;
}

void TVelmRVE::SetScrollBars(bool vertical, bool horizontal)
{
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TVelmRVE::SetBorderStyle(TBorderStyle style)
{
    setFrameStyle(style == bsNone ? QFrame::NoFrame : QFrame::StyledPanel | QFrame::Sunken);
}

void TVelmRVE::SetColor(TColor color)
{
    // The colour is held twice, by the widget and by the document's fields. ReadDocument later
    // replaces the document and with it this backColor.
    setColor(color);
    document().fields.backColor = color;
    viewport()->update();
}

void TVelmRVE::SetPopupMenu(QMenu* menu)
{
    // The menu is not owned. The QPointer turns null when the menu is deleted, and
    // contextMenuEvent then falls back to RichEdit's own handling.
    popupMenu_ = menu;
}

void TVelmRVE::ClearSelectionColors()
{
    // The colours belong to the document's sheet, so a document read later brings its own. The
    // selection itself stays.
    StyleSheet& sheet = document().style;
    sheet.selectionColor = sheet.inactiveSelectionColor = clNone;
    sheet.selectedTextColor = sheet.inactiveSelectedTextColor = clNone;
    viewport()->update();
}

QImage TVelmRVE::PaintToImage()
{
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        // A control never shown has not laid out its client area yet.
        QResizeEvent resize(size(), size());
        QApplication::sendEvent(this, &resize);
        // Clearing the flag keeps Qt from sending the same resize again when the control is first
        // shown.
        setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    return drawDocument(QRect(horizontalPosition(), scrollY(), viewport()->width(), viewport()->height()));
}

void TVelmRVE::contextMenuEvent(QContextMenuEvent* event)
{
    if (popupMenu_ != nullptr)
        popupMenu_->popup(event->globalPos());
    else
        RichEdit::contextMenuEvent(event);
}

void EmbeddedNoteObject::readProperties(const ControlProperties& properties)
{
    // Without the property the document stays as it was. A value that cannot be read also leaves
    // it, but its bytes go to unread for writeProperties.
    for (const auto& [name, value] : properties)
        if (name == QLatin1String(kEmbeddedNoteProperty)) {
            RichDocument read;
            if (readPrefixed(value, read)) {
                document = std::move(read);
                unread.clear();
            } else {
                unread = value;
            }
        }
    // An open editor works on its own copy, so it needs the new document as well.
    if (editor != nullptr) {
        editor->document() = document;
        editor->documentLoaded();
    }
}

ControlProperties EmbeddedNoteObject::writeProperties() const
{
    // The kept bytes go back only while no editor is open; with one open, what it shows is what
    // gets saved.
    if (editor == nullptr && !unread.isEmpty())
        return {{QString::fromLatin1(kEmbeddedNoteProperty), unread}};
    const RichDocument& shown = editor != nullptr ? editor->document() : document;
    return {{QString::fromLatin1(kEmbeddedNoteProperty), lengthPrefixed(saveRichNative(shown))}};
}

void RegisterEmbeddedNoteClass()
{
    ControlRegistry::instance().registerClass(QString::fromLatin1(kEmbeddedNoteClass),
                                              [] { return std::make_unique<EmbeddedNoteObject>(); });
}

QWidget* CreateEmbeddedNoteWidget(const RichItem& item, QWidget* parent)
{
    if (item.kind != ItemKind::Control || item.control.className != QLatin1String(kEmbeddedNoteClass))
        return nullptr;
    std::shared_ptr<EmbeddedNoteObject> object = std::dynamic_pointer_cast<EmbeddedNoteObject>(item.control.live);
    if (!object)
        return nullptr;
    auto* editor = new TVelmRVE(parent);
    // From here on writeProperties saves a document and no longer the kept bytes, even after the
    // widget is gone.
    object->unread.clear();
    editor->document() = object->document;
    editor->documentLoaded();
    object->editor = editor;
    // Each edit goes back into the object, which outlives the widget when the
    // item is undone and redone.
    std::weak_ptr<EmbeddedNoteObject> weak = object;
    // Set after documentLoaded, so loading cannot trigger it. The weak pointer keeps the widget
    // from prolonging the object's life. The plain editor pointer is sound because the callback is
    // a member of that editor. Each change copies the whole document.
    editor->onChange = [weak, editor] {
        if (std::shared_ptr<EmbeddedNoteObject> held = weak.lock())
            held->document = editor->document();
    };
    return editor;
}
