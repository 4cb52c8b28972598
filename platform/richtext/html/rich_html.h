// HTML out of a formatted document: the plain writer (formatting in tags and
// attributes) and the CSS writer (a style sheet in the head, or declarations
// in `style` attributes). Used by the HTML exports, "Copy as HTML", the HTML
// body of rich mail and report exports.
//
// Either writer gives a whole page (title, head with its UTF-8 charset) or
// only the content. Every text, tag, name and title from the document is
// escaped, so document content never becomes markup. Pictures go to files in
// a folder chosen by the caller, or entirely through the host's picture hook.
// File names taken from the document are reduced to a clean base name inside
// that folder and made unique; nothing is ever written outside it.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

struct HtmlOptions {
    bool css = false;            // false: the plain writer; true: the CSS writer
    bool inlineCss = false;      // CSS writer: declarations in style attributes, no sheet
    bool contentOnly = false;    // no html/head/body framing
    QString title;               // the page's title (escaped)
    bool checkpointAnchors = false;  // checkpoints as <a name> anchors
    bool imageSizes = false;         // width and height on every img
    bool noLinkedImageBorders = false;  // border 0 on pictures inside links
    // Picture files (when no picture hook is given): written into folder as
    // prefix + running number + the format's extension.
    QString folder;
    QString imagePrefix = QStringLiteral("img");
    bool overwriteImages = false;    // false: numbers of existing files are skipped
    bool useItemPictureNames = false;  // the item's own name (cleaned) where it has one
};

// A picture the writer is about to put into the page: the item, and the
// picture as it would be written (GIF and PNG as they are, other formats as
// PNG; bullets and hotspots as PNG from the owner's image list).
struct HtmlPicture {
    const RichItem* item = nullptr;
    Picture picture;
    int width = 0, height = 0;  // as shown
};

struct HtmlHooks {
    // Extra content for the head (written as given, once); pages only.
    std::function<QString()> extraHead;
    // The target of a link item; by default the tag, or the text when the
    // tag is empty. An empty result writes no link.
    std::function<QString(const RichItem&)> hyperlinkTarget;
    // When set, every picture goes through it: it returns the location to
    // put into src (written as given, escaped) and the writer writes no file.
    // An empty location leaves the picture out.
    std::function<QString(const HtmlPicture&)> picture;
    // The owner's image list: the picture at index of list, or a null image.
    std::function<QImage(const QString& imageList, int index)> imageList;
};

struct HtmlResult {
    bool ok = false;
    QByteArray html;           // UTF-8
    QString error;             // when !ok: what failed (a picture file)
    QStringList writtenFiles;  // full paths of the picture files written
};

// Writes the document. Never throws; a picture file that cannot be written
// fails the whole write with its path in error (files already written stay).
HtmlResult writeHtml(const RichDocument& document, const HtmlOptions& options, const HtmlHooks& hooks = {});

// A clean file name from a name taken from a document: its base name only
// (either slash separates), without characters file names cannot hold and
// without leading or trailing dots and spaces; empty when nothing usable is
// left (then the caller numbers the file).
QString cleanPictureFileName(const QString& name);

// Escapes & < > " ' for text and attribute values.
QString escapeHtml(const QString& text);
