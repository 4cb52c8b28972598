/*
 * Turns a rich-text selection into clipboard data in several formats at once, and clipboard or
 * dropped data back into a document. For a paste, the offered kinds are listed from the formats
 * present, the best is picked by a fixed preference, and one kind is read. A drop without URLs
 * goes the same way; one with URLs is read file by file and link by link. Both readers fill a
 * separate document that starts with the target's styles and fields, and move it into the target
 * only on success, so a failure leaves the target as it was. HTML is offered and read only if the
 * host supplies an import hook.
 */
#include "platform/richtext/clipboard/rich_clipboard.h"

#include "base/codepage/codepage.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/picture.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/rtf/rich_rtf.h"

#include <QBuffer>
#include <QImageWriter>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QImage>
#include <QMimeData>

#include <algorithm>

namespace {

QString mime(const char* name)
{
    return QString::fromLatin1(name);
}

// The picture bytes a copy of one picture gives as they are.
constexpr const char* kPictureMimes[][2] = {
    {"image/png", "png"}, {"image/jpeg", "jpeg"}, {"image/gif", "gif"}, {"image/bmp", "bmp"}};

// The one picture a selection is, or null.
const RichItem* onlyPicture(const RichDocument& selection)
{
    const RichItem* found = nullptr;
    for (const RichItem& item : selection.items.items()) {
        // Empty text items beside the picture do not count as content.
        if (item.kind == ItemKind::Text && item.text.isEmpty())
            continue;
        // A second item of whatever kind ends the search, as does a picture without data.
        if (found != nullptr || (item.kind != ItemKind::Picture && item.kind != ItemKind::HotPicture)
            || item.picture.isEmpty())
            return nullptr;
        found = &item;
    }
    return found;
}

// The pixel count is taken in 64 bits, as the product of two int sides could overflow.
bool sizeWithinCap(QSize size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide
           && qint64(size.width()) * size.height() <= kMaxPicturePixels;
}

// The image data holds: picture bytes of a known format whose header states
// a size within the cap, else the decoded image of the platform (also
// within the cap). Null when there is none.
QImage heldImage(const QMimeData& data, Picture* raw)
{
    // Tried in the order of the table; a format that fails a check gives way to the next instead
    // of ending the search.
    for (const auto& [type, format] : kPictureMimes) {
        if (!data.hasFormat(mime(type)))
            continue;
        Picture picture{QString::fromLatin1(format), data.data(mime(type))};
        // The bytes must be of the format their type claims, and the size is checked before
        // decoding so that no oversized picture is unpacked.
        if (sniffPictureFormat(picture.data) != picture.format || !sizeWithinCap(pictureNaturalSize(picture)))
            continue;
        QImage image = decodePicture(picture);
        if (image.isNull())
            continue;
        // Filled only when picture bytes were used. For a platform image raw stays empty, and
        // readPaste then encodes the image anew.
        if (raw != nullptr)
            *raw = std::move(picture);
        return image;
    }
    if (data.hasImage()) {
        QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull() && sizeWithinCap(image.size()))
            return image;
    }
    return {};
}

// Looks at the formats only and decodes nothing, so a picture offered on this ground can still
// fail in readPaste.
bool hasImage(const QMimeData& data)
{
    for (const auto& entry : kPictureMimes)
        if (data.hasFormat(mime(entry[0])))
            return true;
    return data.hasImage();
}

QByteArray encodeImage(const QImage& image, const char* format, int quality, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    // A failed write gives an empty array, which readPaste reports as an error.
    if (!writer.write(image))
        return {};
    return bytes;
}

// Returns false in every case, so that a reader can set the message and leave in one statement.
// The error pointer may be null.
bool fail(QString* error, const QString& message)
{
    if (error != nullptr)
        *error = message;
    return false;
}

}  // namespace

QByteArray clipboardHtml(const RichDocument& selection, const ClipboardHooks& clipboard)
{
    HtmlOptions options;
    options.css = true;
    options.contentOnly = true;
    HtmlHooks hooks;
    hooks.hyperlinkTarget = clipboard.hyperlinkTarget;
    // Pictures are embedded as base64 data URIs, so the HTML needs no files beside it. A picture
    // without a format name is labelled png.
    hooks.picture = [](const HtmlPicture& picture) {
        const QString format = picture.picture.format.isEmpty() ? QStringLiteral("png") : picture.picture.format;
        return QStringLiteral("data:image/%1;base64,").arg(format)
               + QString::fromLatin1(picture.picture.data.toBase64());
    };
    return writeHtml(selection, options, hooks).html;
}

// The new object has no owner yet: the caller must hand it on or delete it. The plain text comes
// from the caller and is not derived from the selection here.
QMimeData* makeRichMimeData(const RichDocument& selection, const QString& text, const ClipboardHooks& hooks)
{
    auto* data = new QMimeData;
    data->setData(mime(kRichNativeMime), saveRichNative(selection));
    RtfWriteHooks rtf;
    rtf.hyperlinkTarget = hooks.hyperlinkTarget;
    data->setData(mime(kRtfMime), saveRichRtf(selection, rtf));
    data->setHtml(QString::fromUtf8(clipboardHtml(selection, hooks)));
    data->setText(text);
    // A selection that is just one picture is also offered as an image. Its original bytes go
    // along when the format is in the table, so a paste need not encode them again.
    if (const RichItem* picture = onlyPicture(selection)) {
        QImage image = decodePicture(picture->picture);
        if (!image.isNull()) {
            data->setImageData(image);
            for (const auto& [type, format] : kPictureMimes)
                if (picture->picture.format == QLatin1String(format))
                    data->setData(mime(type), picture->picture.data);
        }
    }
    return data;
}

// One text gives two kinds and one image gives three, because readPaste converts to the kind asked
// for.
std::vector<PasteKind> offeredPasteKinds(const QMimeData& data, const ClipboardHooks& hooks)
{
    std::vector<PasteKind> kinds;
    if (data.hasFormat(mime(kRichNativeMime)))
        kinds.push_back(PasteKind::Native);
    if (data.hasFormat(mime(kRtfMime)))
        kinds.push_back(PasteKind::Rtf);
    if (data.hasHtml() && hooks.htmlImport)
        kinds.push_back(PasteKind::Html);
    if (data.hasText()) {
        kinds.push_back(PasteKind::Text8Bit);
        kinds.push_back(PasteKind::UnicodeText);
    }
    if (hasImage(data)) {
        kinds.push_back(PasteKind::Bitmap);
        kinds.push_back(PasteKind::Jpeg);
        kinds.push_back(PasteKind::Png);
    }
    return kinds;
}

std::optional<PasteKind> bestPasteKind(const QMimeData& data, const ClipboardHooks& hooks)
{
    const std::vector<PasteKind> offered = offeredPasteKinds(data, hooks);
    // Richer content comes first, and a picture goes before plain text: data with text and an
    // image but no native, RTF or HTML form gives Bitmap. Text8Bit, Jpeg and Png are never picked
    // here, only on request.
    for (PasteKind kind : {PasteKind::Native, PasteKind::Rtf, PasteKind::Html, PasteKind::Bitmap, PasteKind::UnicodeText})
        if (std::find(offered.begin(), offered.end(), kind) != offered.end())
            return kind;
    return std::nullopt;
}

// On success the target holds the pasted items alone; its former items are replaced, not added to.
bool readPaste(const QMimeData& data, PasteKind kind, RichDocument& target, const PasteOptions& options, QString* error)
{
    RichDocument out;
    // Starting from the target's styles keeps the style numbers in the options meaningful for the
    // new items.
    out.style = target.style;
    out.fields = target.fields;
    switch (kind) {
    case PasteKind::Native:
        if (!data.hasFormat(mime(kRichNativeMime)))
            return fail(error, QStringLiteral("The clipboard holds no note content."));
        if (!insertRichNative(data.data(mime(kRichNativeMime)), out, -1, error))
            return false;
        break;
    case PasteKind::Rtf:
        if (!data.hasFormat(mime(kRtfMime)))
            return fail(error, QStringLiteral("The clipboard holds no RTF."));
        // Pictures the RTF names by location are left out: nothing is fetched.
        if (!insertRichRtf(data.data(mime(kRtfMime)), out, -1, error))
            return false;
        break;
    case PasteKind::Html:
        if (!data.hasHtml())
            return fail(error, QStringLiteral("The clipboard holds no HTML."));
        if (!options.hooks.htmlImport)
            return fail(error, QStringLiteral("HTML cannot be pasted here."));
        if (!options.hooks.htmlImport(data.html().toUtf8(), out))
            return fail(error, QStringLiteral("The HTML could not be read."));
        break;
    case PasteKind::Text8Bit:
    case PasteKind::UnicodeText: {
        if (!data.hasText())
            return fail(error, QStringLiteral("The clipboard holds no text."));
        QString text = data.text();
        if (kind == PasteKind::Text8Bit) {
            // The way through the 8-bit code page and back reduces the text to what that page can
            // hold; UnicodeText skips this step.
            const std::u16string wide = ansiToUtf16(utf16ToAnsi(text.toStdU16String()));
            text = QString::fromStdU16String(wide);
        }
        appendPlainText(out.items, text, options.textStyle, options.paraStyle);
        break;
    }
    case PasteKind::Bitmap:
    case PasteKind::Jpeg:
    case PasteKind::Png: {
        Picture raw;
        const QImage image = heldImage(data, &raw);
        if (image.isNull())
            return fail(error, QStringLiteral("The clipboard holds no picture that can be read."));
        Picture picture;
        // JPEG has no transparency, hence the conversion to RGB32, and the quality is held within
        // 1 to 100. Bitmap keeps PNG bytes as they came and encodes everything else as PNG, while
        // Png encodes in every case. Quality 0 means strong compression for PNG, not loss.
        if (kind == PasteKind::Jpeg)
            picture = Picture{QStringLiteral("jpeg"), encodeImage(image.convertToFormat(QImage::Format_RGB32), "JPEG",
                                                                   std::clamp(options.jpegQuality, 1, 100),
                                                                   options.jpegProgressive)};
        else if (kind == PasteKind::Png || raw.format != QLatin1String("png"))
            picture = Picture{QStringLiteral("png"), encodeImage(image, "PNG", 0)};
        else
            picture = std::move(raw);
        if (picture.isEmpty())
            return fail(error, QStringLiteral("The picture could not be encoded."));
        out.items.append(RichItem::makePicture(picture), true, options.paraStyle);
        break;
    }
    // offeredPasteKinds does not list this kind, but a caller can still ask for it by name.
    case PasteKind::Metafile:
        return fail(error, QStringLiteral("Metafile pictures are not available on this system."));
    }
    // A reader can succeed without adding an item, and that counts as a failure too.
    if (out.items.isEmpty())
        return fail(error, QStringLiteral("There is nothing to paste."));
    target = std::move(out);
    return true;
}

namespace {

// Largest dropped file read: the readers are bounded, this keeps a huge
// file from being read into memory at all.
constexpr qint64 kMaxDroppedFile = 64ll * 1024 * 1024;

// An empty result stands for a file that is too large, cannot be opened or is empty. The read is
// capped again in case the file grows after its size was checked.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (file.size() > kMaxDroppedFile || !file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxDroppedFile);
}

// A dropped local file read into out; false when it is not a kind the
// layer inserts (then it is not opened).
bool readDroppedFile(const QString& path, RichDocument& out, const PasteOptions& options)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList kPictures = {"png", "jpg", "jpeg", "gif", "bmp"};
    static const QStringList kDocuments = {"rtf", "txt", "rvf"};
    // The suffix only selects this branch; the format stored comes from the bytes, so a JPEG named
    // .png is kept as jpeg. The size is taken from the data without a full decode.
    if (kPictures.contains(suffix)) {
        Picture picture;
        picture.data = readSmallFile(path);
        picture.format = sniffPictureFormat(picture.data);
        if (picture.format.isEmpty() || !sizeWithinCap(pictureNaturalSize(picture)))
            return false;
        out.items.append(RichItem::makePicture(picture), true, options.paraStyle);
        return true;
    }
    if (kDocuments.contains(suffix)) {
        const QByteArray bytes = readSmallFile(path);
        if (suffix == QLatin1String("txt")) {
            appendPlainText(out.items, decodeLoadedText(bytes, TextLoadMode::Detect), options.textStyle, options.paraStyle);
            return true;
        }
        // The bytes must match the suffix, otherwise the file counts as not insertable. The
        // position passed below is the last item's index, so content follows what earlier files of
        // the drop brought; for an empty document it is -1.
        if (suffix == QLatin1String("rtf") ? !looksLikeRtf(bytes) : !looksLikeNative(bytes))
            return false;
        // Pictures the content names by location are left out (not fetched).
        return insertRichGeneric(bytes, out, out.items.count() - 1, TextLoadMode::Detect);
    }
    return false;
}

// The base is clamped to the styles there are: with three styles, 7 becomes 2. The sheet must hold
// at least one. An equal style already in the sheet is reused, so several dropped links share one.
int hyperlinkStyle(RichDocument& doc, int base)
{
    TextStyle style = doc.style.textStyles.at(std::clamp(base, 0, int(doc.style.textStyles.size()) - 1));
    style.hyperlink = true;
    style.underline = true;
    style.color = TColor(0x00FF0000);  // blue (0x00BBGGRR)
    style.standard = false;
    return doc.style.findOrAddTextStyle(style);
}

}  // namespace

// URLs are accepted unseen, so readDrop can still find nothing to insert.
bool canDrop(const QMimeData& data, const ClipboardHooks& hooks)
{
    return data.hasUrls() || bestPasteKind(data, hooks).has_value();
}

bool readDrop(const QMimeData& data, RichDocument& target, const DropOptions& options, QString* error)
{
    // URLs take precedence: text or HTML that comes with them is not read.
    if (!data.hasUrls()) {
        const auto kind = bestPasteKind(data, options.paste.hooks);
        if (!kind)
            return fail(error, QStringLiteral("Nothing that can be inserted was dropped."));
        return readPaste(data, *kind, target, options.paste, error);
    }
    RichDocument out;
    out.style = target.style;
    out.fields = target.fields;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            // A file that could not be inserted is handed to the host, if it has set a hook, and
            // adds nothing here. A drop of only such files therefore still returns false after the
            // calls.
            if (!readDroppedFile(path, out, options.paste) && options.otherFile)
                options.otherFile(path);
            continue;
        }
        // An address without a scheme is skipped, as it would not lead anywhere by itself.
        if (!url.isValid() || url.scheme().isEmpty())
            continue;
        const QString address = url.toString();
        // The address serves both as the visible text and as the tag of the link.
        RichItem link = RichItem::makeText(address, hyperlinkStyle(out, options.paste.textStyle));
        link.tag = address;
        out.items.append(std::move(link), out.items.isEmpty(), options.paste.paraStyle);
    }
    if (out.items.isEmpty())
        return fail(error, QStringLiteral("Nothing that can be inserted was dropped."));
    target = std::move(out);
    return true;
}

QString pasteKindTitle(PasteKind kind)
{
    // Without a default case, compilers that check switches over enums can point out a kind added
    // without a title.
    switch (kind) {
    case PasteKind::Native: return QStringLiteral("Plennick Note Content");
    case PasteKind::Rtf: return QStringLiteral("Rich Text Format (RTF)");
    case PasteKind::Text8Bit: return QStringLiteral("Plain Text");
    case PasteKind::UnicodeText: return QStringLiteral("Unicode Text");
    case PasteKind::Bitmap: return QStringLiteral("Bitmap Image");
    case PasteKind::Metafile: return QStringLiteral("Metafile Image");
    case PasteKind::Html: return QStringLiteral("HTML Text");
    case PasteKind::Jpeg: return QStringLiteral("JPG Image");
    case PasteKind::Png: return QStringLiteral("PNG Image");
    }
    return {};
}

namespace {

// Serves both directions of the lookup. Each kind stands here once, so a name from pasteKindName
// leads back to the same kind.
constexpr std::pair<const char*, PasteKind> kKindNames[] = {
    {"native", PasteKind::Native}, {"rtf", PasteKind::Rtf},          {"html", PasteKind::Html},
    {"text8", PasteKind::Text8Bit}, {"text", PasteKind::UnicodeText}, {"bitmap", PasteKind::Bitmap},
    {"jpeg", PasteKind::Jpeg},     {"png", PasteKind::Png},          {"metafile", PasteKind::Metafile}};

}  // namespace

std::optional<PasteKind> pasteKindByName(const QString& name)
{
    // Case does not matter, so "PNG" finds Png as well; an unknown name gives nothing.
    for (const auto& [text, kind] : kKindNames)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

QString pasteKindName(PasteKind kind)
{
    for (const auto& [text, named] : kKindNames)
        if (named == kind)
            return QString::fromLatin1(text);
    return {};
}
