// The clipboard forms of formatted documents, shared by the read-only views
// and the editors: what a copy puts on the clipboard and what a paste takes
// from it, on plain QMimeData so that it is the same for the clipboard and
// for dragging.
//
// A copy gives our own form (kRichNativeMime, the native binary form), RTF
// ("text/rtf"), HTML (the CSS writer, content only, pictures inline as data
// addresses), plain text (UTF-8) and, when the selection is one picture, the
// image. A paste reads the best form held in this order: native, RTF, HTML
// (only through the host's import hook), an image, text; "Paste As" offers
// each kind the data holds (PasteKind, in the dialog's order).
//
// Pasted and dropped data come from other programs: they are read only by
// the bounded readers of the native form and RTF, pictures are checked
// against the layer's size cap before use, a location named in the content
// is never fetched, and nothing in the data is ever run.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QMimeData;

inline constexpr char kRichNativeMime[] = "application/x-zentavo-richtext";
inline constexpr char kRtfMime[] = "text/rtf";

// The paste kinds with the numbers the Paste As dialog keeps in its settings.
enum class PasteKind {
    Native = 1,
    Rtf = 2,
    Text8Bit = 3,
    UnicodeText = 4,
    Bitmap = 5,
    Metafile = 6,  // not available on this system: never offered
    Html = 7,
    Jpeg = 8,
    Png = 9,
};

struct ClipboardHooks {
    // The host's HTML import: reads html (UTF-8) into target, whose sheet is
    // the editor's, true when it read something. Unset: HTML is never pasted.
    std::function<bool(const QByteArray& html, RichDocument& target)> htmlImport;
    // The same for the Paste As preview, which may show other fonts.
    // Unset: the preview uses htmlImport.
    std::function<bool(const QByteArray& html, RichDocument& target)> htmlPreviewImport;
    // The target the HTML and RTF copy forms give a link item (by default the
    // tag, or the text when the tag is empty).
    std::function<QString(const RichItem& item)> hyperlinkTarget;
};

// The copy forms of a selection taken out as a document of its own
// (RichEdit::selectedDocument); text is the selection's plain text. The
// caller owns the result (QClipboard::setMimeData takes it).
QMimeData* makeRichMimeData(const RichDocument& selection, const QString& text, const ClipboardHooks& hooks = {});
// The HTML the copy gives: the CSS writer's content, pictures as data addresses.
QByteArray clipboardHtml(const RichDocument& selection, const ClipboardHooks& hooks = {});

// The kinds data can be pasted as, in the dialog's order (native, RTF, HTML,
// 8-bit text, Unicode text, bitmap, JPEG, PNG); HTML only with the hook.
std::vector<PasteKind> offeredPasteKinds(const QMimeData& data, const ClipboardHooks& hooks = {});
// The kind a plain paste uses, nothing when data holds nothing pasteable.
std::optional<PasteKind> bestPasteKind(const QMimeData& data, const ClipboardHooks& hooks = {});

struct PasteOptions {
    int textStyle = 0, paraStyle = 0;  // the styles pasted text takes
    int jpegQuality = 75;              // the JPEG kind
    bool jpegProgressive = true;
    ClipboardHooks hooks;
};
// Reads data as kind into target (whose sheet should be the receiving
// editor's, so styles merge into it). False with a message in *error (when
// given) and target unchanged when data does not hold the kind or its
// content cannot be read; the metafile kind always answers that it is not
// available.
bool readPaste(const QMimeData& data, PasteKind kind, RichDocument& target, const PasteOptions& options = {},
               QString* error = nullptr);

// ---- dropping ----
struct DropOptions {
    PasteOptions paste;
    // A dropped local file of a kind not inserted (not a picture, not a
    // document the layer reads): handed to the host, nothing inserted.
    std::function<void(const QString& path)> otherFile;
};
// Reads what a drop brings into target (whose sheet should be the
// receiving editor's): local files (pictures as pictures; ".rtf", ".txt"
// and native-form files as their content; any other file only goes to
// otherFile, never opened), other URLs as hyperlinks whose target is the
// URL (never fetched), else the best paste kind. False (target unchanged)
// when nothing is inserted.
bool readDrop(const QMimeData& data, RichDocument& target, const DropOptions& options = {}, QString* error = nullptr);
// True when a drop of data can insert something (the drag is accepted).
bool canDrop(const QMimeData& data, const ClipboardHooks& hooks = {});

// The dialog's row title of a kind ("Rich Text Format (RTF)"...).
QString pasteKindTitle(PasteKind kind);
// The kind of a probe or settings name: "native", "rtf", "html", "text8",
// "text", "bitmap", "jpeg", "png", "metafile".
std::optional<PasteKind> pasteKindByName(const QString& name);
QString pasteKindName(PasteKind kind);
