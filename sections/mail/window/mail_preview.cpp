/*
 * Turns the stored bytes of a message into the plain data a preview needs, without touching a
 * window. BuildMailPreview parses the bytes, gathers the header lines and then walks the parts
 * once, sending shown text to the body and the rest to the pictures and attachments. HTML text is
 * kept twice, as source in BodyParts and, through HtmlPartText, as lines in BodyLines.
 * PreviewPictureFor works afterwards on the Pictures collected by that walk, so it needs a
 * finished preview. Nothing is kept between calls; the results are all in the returned
 * TMailPreview.
 */
#include "sections/mail/window/mail_preview.h"

#include "base/codepage/charsetmap.h"
#include "base/datetime/datetime_format.h"
#include "platform/mime/mime_message.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/htmlimport/html_import.h"
#include "sections/mail/engine/mail_compose.h"
#include "sections/mail/engine/mail_store.h"

#include <QFileInfo>
#include <QImage>

#include <map>
#include <optional>

namespace mail {

TAttachmentKind AttachmentKindOf(const QString& FileName)
{
    const int kind = AttachmentKind(FileName);
    return {kind, AttachmentImageIndex(kind)};
}

QString PreviewErrorText()
{
    return QStringLiteral("Unable to preview this message because it contains errors [this may be a mail virus, "
                          "malformed or corrupted mail message]");
}

QString ShortenedRecipients(const QString& Text, int Count)
{
    if (Text.size() <= 128)
        return Text;
    // The cut counts characters and may fall inside an address. 300 characters for 12 recipients
    // become the first 128 followed by "...12 recipients".
    return Text.left(128) + QStringLiteral("...") + QString::number(Count) + QStringLiteral(" recipients");
}

namespace {

// Text marked as an attachment is no body text. BuildMailPreview gives it a row in the attachments
// instead.
bool isShownText(const MimePart& Part)
{
    return Part.kind == MimePartKind::Text && Part.disposition != QLatin1String("attachment");
}

// A guess from the text, used for parts whose type names neither HTML nor plain text. A bare
// "<html>" counts only together with its closing tag.
bool looksLikeHtml(const QString& Text)
{
    return Text.contains(QLatin1String("type: text/html"), Qt::CaseInsensitive) ||
           Text.contains(QLatin1String("<!DOCTYPE HTML"), Qt::CaseInsensitive) ||
           (Text.contains(QLatin1String("<html>"), Qt::CaseInsensitive) &&
            Text.contains(QLatin1String("</html>"), Qt::CaseInsensitive));
}

// Takes out header lines that stand inside the HTML text, where they would be shown as words. Only
// these wordings go, in any case.
QString htmlSource(QString Html)
{
    Html.remove(QStringLiteral("Content-Type: text/html; charset=\"us-ascii"), Qt::CaseInsensitive);
    Html.remove(QStringLiteral("Content-Transfer-Encoding: 8bit"), Qt::CaseInsensitive);
    return Html;
}

// Brings both sides of the content id comparison to one form: "<logo@x>" from a part's header and
// "cid:logo@x" from an HTML source both become "logo@x".
QString bareSource(QString Source)
{
    Source.remove(QLatin1Char('<'));
    Source.remove(QLatin1Char('>'));
    Source.remove(QStringLiteral("cid:"), Qt::CaseInsensitive);
    return Source.trimmed();
}

// The picture kind of an attachment: its file name's extension, else its
// content type; empty when it is none of the four.
QString pictureKind(const TPreviewPicture& Part)
{
    const QString extension = QFileInfo(Part.FileName).suffix().toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpe") || extension == QLatin1String("jpeg"))
        return QStringLiteral("jpeg");
    if (extension == QLatin1String("gif") || extension == QLatin1String("png") || extension == QLatin1String("bmp"))
        return extension;
    if (extension == QLatin1String("dib"))
        return QStringLiteral("bmp");
    // An extension outside the list settles it, whatever the content type says: "a.txt" sent as
    // image/png is no picture, while "a" sent as image/png is.
    if (!extension.isEmpty())
        return QString();
    static const std::pair<const char*, const char*> kTypes[] = {
        {"image/jpeg", "jpeg"}, {"image/gif", "gif"}, {"image/png", "png"}, {"image/bmp", "bmp"}};
    for (const auto& [type, kind] : kTypes)
        if (Part.ContentType == QLatin1String(type))
            return QString::fromLatin1(kind);
    return QString();
}

QStringList linesOf(const QString& Text)
{
    QString text = Text;
    // The pair has to go first. Replacing single carriage returns before it would turn "\r\n" into
    // two line ends and add an empty line after each line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The Unicode paragraph and line separators end a line as well.
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// The part an "alternative" container shows: its HTML part, or its plain
// part when it has none or the plain one is preferred.
int alternativeChoice(const QList<MimePart>& Parts, int Container, bool PreferPlain)
{
    int html = -1, plain = -1, first = -1;
    // Starts behind the container, so it relies on children standing after their parent in the
    // list. Only direct children are considered.
    for (int j = Container + 1; j < Parts.size(); ++j) {
        if (Parts[j].parent != Container || !isShownText(Parts[j]))
            continue;
        if (first < 0)
            first = j;
        if (html < 0 && Parts[j].contentType == QLatin1String("text/html"))
            html = j;
        if (plain < 0 && Parts[j].contentType == QLatin1String("text/plain"))
            plain = j;
    }
    // The preference for plain text holds only if there is a plain part; an alternative with HTML
    // alone still shows its HTML. The first shown child is the last resort when neither type
    // occurs.
    if (html >= 0 && !(PreferPlain && plain >= 0))
        return html;
    return plain >= 0 ? plain : first;
}

void removeBlankLines(QStringList& Lines, int Mode)
{
    if (Mode != 1 && Mode != 2)
        return;
    QStringList kept;
    for (int i = 0; i < Lines.size(); ++i) {
        // A line of spaces counts as empty. In mode 2 the lines "a", "", " ", "b" become "a", "",
        // "b": the first empty line is dropped because another follows, the second is kept as a
        // truly empty one.
        const bool empty = Lines[i].trimmed().isEmpty();
        if (!empty) {
            kept << Lines[i];
            continue;
        }
        // Of a run of empty lines the last one stays.
        if (Mode == 2 && (i + 1 == Lines.size() || !Lines[i + 1].trimmed().isEmpty()))
            kept << QString();
    }
    Lines = kept;
}

}  // namespace

Picture PreviewPictureFor(const TMailPreview& Preview, const QString& Source)
{
    const QString wanted = bareSource(Source);
    // An empty name would equal the empty file name, content id or location of some part and bring
    // up an unrelated picture.
    if (wanted.isEmpty())
        return Picture();
    for (const TPreviewPicture& part : Preview.Pictures) {
        // The comparison is exact, including case, and the first part that matches decides.
        if (wanted != part.FileName && wanted != part.ContentId && wanted != part.Location)
            continue;
        Picture picture{pictureKind(part), part.Bytes};
        // The decoding is a trial only; the picture returned still holds the original bytes. If it
        // fails, the search ends here and later parts with the same name are not tried.
        if (picture.format.isEmpty() || decodePicture(picture).isNull())
            return Picture();
        return picture;
    }
    return Picture();
}

QString HtmlPartText(const QString& Html)
{
    HtmlViewer viewer;
    // A source the viewer does not accept yields the message text in place of the body, so the
    // caller gets something to show either way.
    if (!viewer.LoadFromString(Html))
        return QString::fromLatin1(kHtmlTooLargeMessage);
    TvyrImportHTMLViewer importer;
    // Leaves the picture it is handed untouched, so images add no data to a document that is only
    // read for its text.
    importer.OnImageRequest = [](const QString&, Picture&, int&, int&) {};
    RichDocument document;
    importer.Import(viewer, document);
    return plainText(document);
}

namespace {

std::vector<TPreviewFeedLine> feedLines(const MimeMessage& Message)
{
    std::vector<TPreviewFeedLine> lines;
    const MimeHeaders& headers = Message.headers();
    const QString author = headers.value("X-AuthorName").trimmed();
    if (!author.isEmpty())
        lines.push_back({533, QString(), author, author});
    const QString enclosure = headers.value("X-EnclosureURL").trimmed();
    const QString type = headers.value("X-EnclosureType").trimmed();
    if (!enclosure.isEmpty()) {
        // 534 stands unless the declared type begins with video or audio; a missing type keeps it
        // too.
        int image = 534;
        if (type.startsWith(QLatin1String("video"), Qt::CaseInsensitive))
            image = 531;
        else if (type.startsWith(QLatin1String("audio"), Qt::CaseInsensitive))
            image = 532;
        // Only the visible text is shortened: an address of 40 characters shows 30 and "...",
        // while the link keeps all of it.
        const QString shown = enclosure.size() > 30 ? enclosure.left(30) + QStringLiteral("...") : enclosure;
        lines.push_back({image, QString(), shown, enclosure});
    }
    const QString length = headers.value("X-EnclosureLength").trimmed();
    if (!length.isEmpty()) {
        bool number = false;
        // A length that is not a whole number is shown as it was sent instead of being formatted
        // as a size.
        const qint64 bytes = length.toLongLong(&number);
        lines.push_back({-1, QStringLiteral("Size:"), number ? FormatByteSize(bytes) : length, QString()});
    }
    if (!type.isEmpty())
        lines.push_back({-1, QStringLiteral("Type:"), type, QString()});
    const QString article = headers.value("X-ArticleLink").trimmed();
    if (!article.isEmpty())
        lines.push_back({33, QString(), QStringLiteral("Original Article"), article});
    return lines;
}

// Decodes the raw bytes anew. It has to be given a part's body, not its text, which has already
// been through a charset.
QString textInCharset(const QByteArray& Bytes, const QString& Charset)
{
    const int32_t codePage = CharsetToCodePage(Charset.toStdString());
    return QString::fromStdU16String(CodePageStringToWide(std::string_view(Bytes.constData(), size_t(Bytes.size())), codePage));
}

}  // namespace

TMailPreview BuildMailPreview(const QByteArray& Bytes, int MailType, const TPreviewOptions& Options)
{
    TMailPreview preview;
    if (Bytes.isEmpty())
        return preview;
    // Held in an optional so that the message can be made inside the try block and still live
    // after it. Only MimeError is turned into an unparsed preview; other exceptions reach the
    // caller.
    std::optional<MimeMessage> parsed;
    try {
        parsed = MimeMessage::parse(Bytes, MimeMode::Decoded);
    } catch (const MimeError&) {
        return preview;
    }
    const MimeMessage& message = *parsed;
    if (message.parts().isEmpty())
        return preview;
    preview.Parsed = true;
    preview.Charset = message.charset();
    preview.References = message.references();
    // A line needs both its option switched on and a value that is not blank, so no label stands
    // alone.
    auto line = [&preview](bool On, const char* Label, const QString& Value) {
        if (On && !Value.trimmed().isEmpty())
            preview.HeaderLines.emplace_back(QString::fromLatin1(Label), Value);
    };
    const TDateTime date = message.date();
    line(Options.Date && date > 1, "Date:", QString::fromStdString(FormatDateTime("dddddd tt", date)));
    // The MIME layer's subject is final text: it is not decoded again.
    line(Options.Subject, "Subject:", message.subject());
    line(Options.From, "From:", message.from().text());
    const MimeAddressList to = message.to(), cc = message.cc();
    line(Options.To, "To:", ShortenedRecipients(to.text(), to.count()));
    line(Options.CC, "CC:", ShortenedRecipients(cc.text(), cc.count()));
    line(Options.BCC, "BCC:", message.bcc().text());
    // Feed items (type 2) get no mailer line. For other messages a plain "Mailer" header steps in
    // when the parser finds no mailer.
    if (MailType != 2) {
        QString mailer = message.mailer();
        if (mailer.isEmpty())
            mailer = message.headers().value("Mailer");
        line(Options.Mailer, "Mailer:", mailer);
    }
    line(Options.CharSet, "CharSet:", message.charset());
    if (MailType == 2)
        preview.FeedLines = feedLines(message);

    const QList<MimePart>& parts = message.parts();
    // Remembers the choice per container, since the loop meets each of its children in turn and
    // they must all be measured against the same answer.
    std::map<int, int> chosen;  // alternative container -> the part it shows
    const bool preferPlain = Options.DisplayType == 1;
    for (int i = 0; i < parts.size(); ++i) {
        const MimePart& part = parts[i];
        if (isShownText(part)) {
            // Once one HTML and one plain part are shown, further shown text adds nothing. Several
            // parts of a single kind are all shown, one after the other.
            if (preview.ShowsHtml && preview.ShowsPlain)
                continue;
            const int parent = part.parent;
            if (parent >= 0 && parts[parent].contentType == QLatin1String("multipart/alternative")) {
                auto found = chosen.find(parent);
                if (found == chosen.end())
                    found = chosen.emplace(parent, alternativeChoice(parts, parent, preferPlain)).first;
                // The siblings that were not chosen are dropped here and do not turn up as
                // attachments either.
                if (found->second != i)
                    continue;
            }
            const QString text = Options.CharsetOverride.isEmpty() ? part.text()
                                                                    : textInCharset(part.body, Options.CharsetOverride);
            // A declared HTML type decides at once. Text that opens with an HTML content-type line
            // also counts, but only until an HTML part has been shown.
            bool html = part.contentType.contains(QLatin1String("text/html"), Qt::CaseInsensitive) ||
                        (!preview.ShowsHtml &&
                         text.trimmed().startsWith(QLatin1String("content-type: text/html"), Qt::CaseInsensitive));
            // Text declared as plain is not examined for tags. Other types go by their content or
            // by the type of the whole message.
            if (!html && !part.contentType.contains(QLatin1String("text/plain"), Qt::CaseInsensitive))
                html = looksLikeHtml(text) || message.contentType().contains(QLatin1String("text/html"));
            if (html) {
                const QString source = htmlSource(text);
                preview.BodyLines << linesOf(HtmlPartText(source));
                preview.BodyParts.push_back({true, source});
                preview.ShowsHtml = true;
            } else {
                preview.BodyLines << linesOf(text);
                preview.BodyParts.push_back({false, text});
                preview.ShowsPlain = true;
            }
            continue;
        }
        if (part.kind == MimePartKind::Attachment) {
            // The values are given by position and the first four are all strings, so they must
            // follow the field order of TPreviewPicture; a swap would still compile. The content
            // id passes through bareSource to match what PreviewPictureFor looks for.
            TPreviewPicture picture{part.fileName.trimmed(), bareSource(part.contentId),
                                    part.headers.value("Content-Location").trimmed(), part.contentType, part.body};
            if (!pictureKind(picture).isEmpty())
                preview.Pictures.push_back(std::move(picture));
        }
        // A picture goes on from here and gets its attachment row as well. Parts that are neither
        // attachment nor text end here.
        if (part.kind != MimePartKind::Attachment && !(part.kind == MimePartKind::Text))
            continue;
        QString name = part.fileName;
        // The number is the place among all parts, containers included: an unnamed file at index 2
        // is called "Attachment 3".
        if (name.isEmpty())
            name = QStringLiteral("Attachment %1").arg(i + 1);
        if (name.compare(QLatin1String("winmail.dat"), Qt::CaseInsensitive) == 0)
            continue;
        TAttachmentNodeData row;
        // An index into the message's part list, not the row number; skipped parts make the two
        // differ.
        row.PartIndex = i;
        row.FileName = name;
        const TAttachmentKind kind = AttachmentKindOf(name);
        row.Kind = kind.Kind;
        row.ImageIndex = kind.ImageIndex;
        row.ContentType = part.contentType;
        preview.Attachments.push_back(row);
    }
    // Trailing line ends of a part give one empty line too many.
    while (!preview.BodyLines.isEmpty() && preview.BodyLines.back().trimmed().isEmpty())
        preview.BodyLines.removeLast();
    // Runs after the trailing empty lines are gone, because mode 2 would otherwise keep one of
    // them at the end. The trimming above applies in mode 0 too.
    removeBlankLines(preview.BodyLines, Options.RemoveBlankLines);
    return preview;
}

}  // namespace mail
