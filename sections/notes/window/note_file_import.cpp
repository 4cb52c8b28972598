// Reading files as new notes (see note_file_import.h).
#include "sections/notes/window/note_file_import.h"

#include "base/codepage/codepage.h"
#include "platform/mime/mime_message.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/picture.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/htmlimport/html_import.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/rtf/rich_rtf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace {

// A note file read whole; larger files are refused rather than held twice.
constexpr qint64 kMaxImportFileSize = 256ll * 1024 * 1024;

// Both ways into HTML import, a page file and a mail part, get these same fonts, as appendHtml
// passes them on each call.
HtmlImportFonts importFonts()
{
    HtmlImportFonts fonts;
    fonts.name = QStringLiteral("Verdana");
    fonts.size = 10;
    fonts.fixedName = QStringLiteral("Courier New");
    fonts.fixedSize = 10;
    return fonts;
}

// The white stand-in of a picture that is not there, with a dotted frame
// along its border so the place shows.
Picture placeholderPicture(int& Width, int& Height)
{
    // Width and Height are the caller's own variables, so the default goes back to the importer as
    // well: an asked size of 0 by 20 becomes 32 by 20 there and in the image.
    if (Width <= 0)
        Width = 32;
    if (Height <= 0)
        Height = 32;
    // Only the bitmap is limited to kMaxPictureSide. Width and Height keep the asked size, so a
    // huge size written in a page does not allocate a bitmap that large.
    QImage image(std::min(Width, kMaxPictureSide), std::min(Height, kMaxPictureSide), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // A one-pixel outline reaches one pixel beyond its rectangle on the right and at the bottom,
    // so a 30 by 20 image gets a 29 by 19 rectangle to keep the whole frame inside.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Picture{QStringLiteral("png"), bytes};
}

// Brings the two spellings of a content id to one form: a source "cid:map" and a header "<map>"
// both become "map".
QString bareName(QString Source)
{
    Source.remove(QLatin1Char('<'));
    Source.remove(QLatin1Char('>'));
    Source.remove(QStringLiteral("cid:"), Qt::CaseInsensitive);
    return Source.trimmed();
}

// The picture format an attachment is read as: its file name's extension,
// else its content type; empty for anything else.
QString attachmentFormat(const MimePart& Part)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"jpg", "jpeg"}, {"jpe", "jpeg"}, {"jpeg", "jpeg"}, {"gif", "gif"},
        {"png", "png"},  {"bmp", "bmp"},  {"dib", "bmp"},
    };
    static const std::pair<const char*, const char*> kTypes[] = {
        {"image/jpeg", "jpeg"}, {"image/gif", "gif"}, {"image/png", "png"}, {"image/bmp", "bmp"}};
    // The extension decides first and the content type only when the extension is not in the
    // table: "photo.JPG" is jpeg whatever its type says, while "photo.dat" sent as image/png is
    // png.
    const QString extension = QFileInfo(Part.fileName).suffix().toLower();
    for (const auto& [name, format] : kNames)
        if (extension == QLatin1String(name))
            return QString::fromLatin1(format);
    for (const auto& [type, format] : kTypes)
        if (Part.contentType == QLatin1String(type))
            return QString::fromLatin1(format);
    return QString();
}

// The picture of the message's attachment that Source names, or none.
Picture attachmentPicture(const MimeMessage& Message, const QString& Source)
{
    const QString wanted = bareName(Source);
    // An empty name would equal the empty file name, content id or location of an attachment that
    // lacks one, and so pick an unrelated picture.
    if (wanted.isEmpty())
        return {};
    for (const MimePart& part : Message.parts()) {
        if (part.kind != MimePartKind::Attachment)
            continue;
        const QString location = part.headers.value("Content-Location").trimmed();
        // One match among file name, content id and location is enough, and the first attachment
        // in message order that has it is taken.
        if (wanted != part.fileName.trimmed() && wanted != bareName(part.contentId) && wanted != location)
            continue;
        Picture picture{attachmentFormat(part), part.body};
        // The bytes must really decode, not just carry a picture's name. A matching attachment
        // that fails ends the search with no picture, and the caller then draws the placeholder.
        if (picture.format.isEmpty() || decodePicture(picture).isNull())
            return {};
        return picture;
    }
    return {};
}

// The picture an HTML file names: a local file under Folder only.
Picture folderPicture(const QString& Folder, const QString& Source)
{
    if (Source.isEmpty() || Source.contains(QLatin1String("://")) || Source.startsWith(QLatin1String("data:")))
        return {};
    // Canonical paths have "..", "." and symbolic links resolved, so the comparison below is
    // between real places. They are empty for something that does not exist, which is refused too.
    const QString base = QDir(Folder).canonicalPath();
    const QString path = QFileInfo(QDir(Folder).filePath(Source)).canonicalFilePath();
    // The added slash makes the match end at a folder name: without it "/notes/page2/x.png" would
    // count as inside "/notes/page".
    if (base.isEmpty() || path.isEmpty() || !path.startsWith(base + QLatin1Char('/')))
        return {};
    QFile file(path);
    if (file.size() > kMaxImportFileSize || !file.open(QIODevice::ReadOnly))
        return {};
    // peek() leaves the read position at the start, so readAll() still returns the whole file. The
    // format comes from the first bytes, not from the extension.
    Picture picture{sniffPictureFormat(file.peek(64)), file.readAll()};
    if (picture.format.isEmpty() || decodePicture(picture).isNull())
        return {};
    return picture;
}

// Html appended to Document as its own paragraphs, the styles it brings
// merged into Document's sheet.
bool appendHtml(const QByteArray& Html, RichDocument& Document, const HtmlImageRequest& Request, QString* Error)
{
    // The page is read into a document of its own, so a failed import leaves Document as it was.
    // It starts from Document's sheet, so the page's styles are added to those already there.
    RichDocument page;
    page.style = Document.style;
    if (!importHtml(Html, page, importFonts(), Request, Error))
        return false;
    if (Document.items.isEmpty()) {
        // The sheet moves together with the items because their style numbers refer to it.
        Document.style = page.style;
        Document.items = std::move(page.items);
    } else {
        // Document has at least one item in this branch, so count() - 1 is a valid index.
        Document.insertDocument(std::move(page), Document.items.count() - 1);
    }
    Document.items.normalize();
    return true;
}

// An opening html tag alone does not count, as plain text may mention it; the closing tag must be
// there too. A document type or a content type line is enough by itself.
bool looksLikeHtmlText(const QString& Text)
{
    return Text.contains(QLatin1String("type: text/html"), Qt::CaseInsensitive) ||
           Text.contains(QLatin1String("<!DOCTYPE HTML"), Qt::CaseInsensitive) ||
           (Text.contains(QLatin1String("<html>"), Qt::CaseInsensitive) &&
            Text.contains(QLatin1String("</html>"), Qt::CaseInsensitive));
}

// A text file's text: UTF-16 or UTF-8 by its mark or its bytes, else the
// 8-bit code page.
QString plainFileText(const QByteArray& Bytes)
{
    const bool marked = Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF") || Bytes.startsWith("\xEF\xBB\xBF");
    // The test for zero bytes is needed because they are valid UTF-8: "A" in UTF-16 without a mark
    // is 41 00 and would pass the UTF-8 check. Bytes that are not valid UTF-8 go the same way, so
    // only unmarked, valid UTF-8 reaches the lines below.
    if (marked || Bytes.contains('\0') || !isValidUtf8(std::string_view(Bytes.constData(), size_t(Bytes.size()))))
        return decodeLoadedText(Bytes, TextLoadMode::Detect);
    const std::u16string wide = decodeUtf8OrAnsi(std::string_view(Bytes.constData(), size_t(Bytes.size())));
    return QString::fromStdU16String(wide);
}

QString unrecognisedMessage(const QString& FileName)
{
    return QFileInfo(FileName).fileName() +
           QStringLiteral("\n\nThis file could not be recognized as a valid EML or MHT file.");
}

}  // namespace

// The order of the entries is a contract with TNoteImportFilter: the dialog's index is what
// ReadNoteFile switches on, so an entry moved or added here needs the same change in the enum.
QString NoteImportFilter()
{
    return QStringLiteral(
        "RTF files(*.rtf)|*.rtf|Text files (*.txt)|*.txt|Zentavo Note files (*.ztn)|*.ztn|Plennick Data files "
        "(*.plx)|*.plx|Plennick Template/Note files (*.pln)|*.pln|Plennick eBook Publication files (*.plp)|*.plp|HTML "
        "files (*.htm,*.html)|*.htm;*.html|EML Mail Message files (eml)|*.eml|MHT Single File HTML (mht)|*.mht|");
}

// Index 5, the older template, is not among them: ReadNoteFile loads it in the native form.
bool IsOlderNotesFilter(int FilterIndex)
{
    return FilterIndex == nifOlderData || FilterIndex == nifOlderBook;
}

void MakeNotesImportSheet(StyleSheet& Sheet)
{
    // Clearing first makes the numbers follow the order of the calls below, so "Normal text" is 0.
    // Plain text is appended with style numbers 0, 0 and depends on that.
    Sheet.textStyles.clear();
    auto text = [&Sheet](const char* Name, bool Bold, bool Italic, bool Underline, TColor Color, bool Link) {
        TextStyle style;
        style.name = QString::fromLatin1(Name);
        style.fontName = QStringLiteral("Arial");
        style.color = Color;
        style.bold = Bold;
        style.italic = Italic;
        style.underline = Underline;
        style.hyperlink = Link;
        Sheet.addTextStyle(style);
    };
    text("Normal text", false, false, false, clWindowText, false);
    text("Heading", true, false, false, RGBColor(0, 0, 255), false);
    text("Subheading", true, false, false, RGBColor(0, 0, 128), false);
    text("Keywords", false, true, false, RGBColor(128, 0, 0), false);
    text("Jump 1", false, false, true, RGBColor(0, 128, 0), true);
    text("Jump 2", false, false, true, RGBColor(0, 128, 0), true);
    Sheet.paraStyles.clear();
    ParaStyle paragraph;
    paragraph.name = QStringLiteral("Paragraph Style");
    Sheet.addParaStyle(paragraph);
    // The same object is renamed and changed for the second style, so a setting made on it for the
    // first carries over.
    paragraph.name = QStringLiteral("Centered");
    paragraph.alignment = ParaAlignment::Center;
    Sheet.addParaStyle(paragraph);
}

TNoteFileRead ReadMimeNote(const QByteArray& Bytes, const QString& FileName, RichDocument& Document)
{
    TNoteFileRead read;
    MimeMessage message;
    try {
        message = MimeMessage::parse(Bytes, MimeMode::Decoded);
    } catch (const MimeError&) {
        read.Message = unrecognisedMessage(FileName);
        return read;
    }
    // Bytes that parse but yield no header at all are not taken for a message, and get the same
    // text as a parse error.
    if (message.headers().all().isEmpty()) {
        read.Message = unrecognisedMessage(FileName);
        return read;
    }
    // Holds message by reference, so it must not outlive this call; the importer uses it only
    // inside the appendHtml calls below.
    const HtmlImageRequest pictures = [&message](const QString& Source, Picture& Graphic, int& Width, int& Height) {
        Graphic = attachmentPicture(message, Source);
        if (Graphic.isEmpty())
            Graphic = placeholderPicture(Width, Height);
    };
    const bool htmlMessage = message.contentType().contains(QLatin1String("text/html"));
    bool tookHtml = false, tookPlain = false;
    const QList<MimePart>& parts = message.parts();
    // Part 0 is passed over here and used further down only when it is the sole part. The loop
    // stops once both an HTML and a plain part have been met, and an empty part counts as met.
    for (int i = 1; i < parts.size() && !(tookHtml && tookPlain); ++i) {
        const MimePart& part = parts.at(i);
        if (part.kind != MimePartKind::Text)
            continue;
        const QString text = part.text();
        // A part that cannot be read is left out; the others still come.
        if (part.contentType.contains(QLatin1String("text/html"))) {
            tookHtml = true;
            if (!text.isEmpty())
                appendHtml(text.toUtf8(), Document, pictures, nullptr);
        } else if (part.contentType.contains(QLatin1String("text/plain"))) {
            tookPlain = true;
            if (!text.isEmpty())
                appendPlainText(Document.items, text, 0, 0);
        } else if (looksLikeHtmlText(text) || htmlMessage) {
            appendHtml(text.toUtf8(), Document, pictures, nullptr);
        }
    }
    // With a single part the loop above never ran, so the body is read here, as HTML or plain text
    // by the message's own type.
    if (!tookHtml && !tookPlain && parts.size() == 1 && !message.body().isEmpty()) {
        const QString body = parts.front().text();
        if (htmlMessage)
            appendHtml(body.toUtf8(), Document, pictures, nullptr);
        else
            appendPlainText(Document.items, body, 0, 0);
    }
    // Set even if no part gave any text: a message holding only attachments counts as read and
    // leaves the document empty.
    read.Read = true;
    return read;
}

TNoteFileRead ReadNoteFile(const QString& FileName, int FilterIndex, RichDocument& Document)
{
    TNoteFileRead read;
    // Cleared before the file is opened, so the early returns below leave no text from an earlier
    // read.
    Document.clear();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Both values go in through one arg() call, so a "%2" inside the file name is not taken
        // for a place to fill.
        read.Message = QStringLiteral("%1\n\nThe file could not be opened: %2").arg(FileName, file.errorString());
        return read;
    }
    if (file.size() > kMaxImportFileSize) {
        read.Message = QStringLiteral("%1\n\nThe file is too large to import.").arg(FileName);
        return read;
    }
    const QByteArray bytes = file.readAll();
    QString error;
    switch (FilterIndex) {
    case nifRtf:
        read.Read = loadRichRtf(bytes, Document, &error);
        break;
    // Text has no failing case: whatever the bytes are, they are decoded somehow and the read
    // counts as done.
    case nifText:
        appendPlainText(Document.items, plainFileText(bytes), 0, 0);
        read.Read = true;
        break;
    case nifNote:
    case nifOlderTemplate:
        read.Read = loadRichNative(bytes, Document, &error);
        break;
    case nifHtml: {
        const QString folder = QFileInfo(FileName).absolutePath();
        const HtmlImageRequest pictures = [folder](const QString& Source, Picture& Graphic, int& Width, int& Height) {
            Graphic = folderPicture(folder, Source);
            if (Graphic.isEmpty())
                Graphic = placeholderPicture(Width, Height);
        };
        read.Read = appendHtml(bytes, Document, pictures, &error);
        break;
    }
    // Returns at once because ReadMimeNote words its own message, which must not be wrapped in the
    // general one below.
    case nifEml:
    case nifMht:
        return ReadMimeNote(bytes, FileName, Document);
    // The older data and book filters end here as well, since their files belong to another
    // importer, as does an index outside the enum.
    default:
        error = QStringLiteral("This kind of file is not imported here.");
        break;
    }
    if (!read.Read)
        read.Message = QStringLiteral("%1\n\nThe file could not be read: %2").arg(FileName, error);
    return read;
}
