/*
 * Turns the fields and body of a message being composed into MIME bytes and hands such bytes to
 * the mail store. One message object lives across loads, edits and builds: Load fills it from
 * stored bytes, the attachment methods work on its part list, and Build keeps its files while
 * making the body parts anew. Rows, count, removals and Build all rest on one test that tells a
 * file from a body picture, and that test reads a flag for the top level that Load and Build set.
 * The storing function parses the finished bytes again before it writes them to Drafts or the
 * Outbox.
 */
#include "sections/mail/engine/mail_compose.h"

#include "base/codepage/charsetmap.h"
#include "sections/mail/engine/mail_store.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/picture.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/html/rich_html.h"

#include <QFileInfo>
#include <QUuid>

#include <string>

namespace mail {

namespace {

// Build drops these before it sets the new header. A loaded message may bring them along, but its
// delivery traces do not hold for a message written anew, and the old content type and transfer
// encoding describe a body that is about to go.
const char* const kRemovedHeaders[] = {"X-UIDL", "Delivered-To", "Received", "Content-Type",
                                       "Content-Transfer-Encoding"};

struct TKindRow {
    int Kind;
    int Image;
    std::initializer_list<const char*> Extensions;
};

// Extensions are written in lower case with their dot, because AttachmentKind compares a lowered
// extension that still has its dot. The first row that holds the extension wins. Kind 0 has no
// row, so each lookup supplies its own fallback.
const TKindRow kKinds[] = {
    {1, 370, {".bmp", ".dib", ".png", ".gif", ".tif", ".jpg", ".ico", ".jpeg"}},
    {2, 253, {".txt"}},
    {3, 238, {".htm", ".html", ".eml", ".mht", ".rtf", ".rvf", ".php", ".pas", ".h", ".cpp", ".xml", ".ztn"}},
    {4, 254, {".exe", ".com", ".scr", ".js"}},
    {5, 437, {".rar", ".zip", ".arc", ".gz"}},
    {6, 436, {".vcf", ".vcard"}},
    {7, 187, {".vcs", ".ics"}},
};

bool isWinmail(const QString& FileName)
{
    return FileName.compare(QLatin1String("winmail.dat"), Qt::CaseInsensitive) == 0;
}

}  // namespace

int AttachmentKind(const QString& FileName)
{
    // Only the last dot counts: "backup.tar.gz" gives ".gz" and kind 5, while "notes." gives "."
    // alone, which no row holds, and so ends as 0.
    const int dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    const QString extension = FileName.mid(dot).toLower();
    for (const TKindRow& row : kKinds)
        for (const char* candidate : row.Extensions)
            if (extension == QLatin1String(candidate))
                return row.Kind;
    return 0;
}

int AttachmentImageIndex(int Kind)
{
    for (const TKindRow& row : kKinds)
        if (row.Kind == Kind)
            return row.Image;
    return 234;
}

QString GraphicMimeType(const QString& Format)
{
    const QString format = Format.toLower();
    if (format == QLatin1String("jpeg") || format == QLatin1String("jpg"))
        return QStringLiteral("image/jpeg");
    if (format == QLatin1String("bmp"))
        return QStringLiteral("image/bmp");
    if (format == QLatin1String("ico"))
        return QStringLiteral("image/x-icon");
    // Metafiles are carried under the general binary type, so a non-empty result means that the
    // picture can be sent, not that its type begins with "image/".
    if (format == QLatin1String("wmf") || format == QLatin1String("emf"))
        return QStringLiteral("application/octet-stream");
    if (format == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (format == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    return {};
}

QString GraphicExtension(const QString& Format)
{
    if (GraphicMimeType(Format).isEmpty())
        return {};
    const QString format = Format.toLower();
    return format == QLatin1String("jpeg") ? QStringLiteral("jpg") : format;
}

const std::vector<TCharsetEntry>& MessageCharsets()
{
    static const std::vector<TCharsetEntry> charsets = {
        {"us-ascii", "English (US-ASCII)"},
        {"iso-8859-1", "Western (ISO-8859-1)"},
        {"iso-8859-2", "Central European (ISO-8859-2)"},
        {"iso-8859-3", "South European (ISO-8859-3)"},
        {"iso-8859-4", "Baltic (ISO-8859-4)"},
        {"iso-8859-9", "Turkish (ISO-8859-9)"},
        {"iso-8859-10", "Nordic (ISO-8859-10)"},
        {"iso-8859-13", "Baltic (ISO-8859-13)"},
        {"iso-8859-14", "Celtic (ISO-8859-14)"},
        {"iso-8859-15", "Western (ISO-8859-15)"},
        {"iso-8859-16", "Romanian (ISO-8859-16)"},
        {"windows-1250", "Central European (Windows-1250)"},
        {"windows-1252", "Western (Windows-1252)"},
        {"windows-1254", "Turkish (Windows-1254)"},
        {"windows-1257", "Baltic (Windows-1257)"},
        {"iso-2022-jp", "Japanese (ISO-2022-JP)"},
        {"shift_jis", "Japanese (Shift_JIS)"},
        {"euc-jp", "Japanese (EUC-JP)"},
        {"big5", "Chinese Traditional (Big5)"},
        {"big5-hkscs", "Chinese Traditional (Big5-HKSCS)"},
        {"x-euc-tw", "Chinese Traditional (EUC-TW)"},
        {"gb2312", "Chinese Simplified (GB2312)"},
        {"hz-gb-2312", "Chinese Simplified (HZ)"},
        {"x-gbk", "Chinese Simplified (GBK)"},
        {"iso-2022-cn", "Chinese Simplified (ISO-2022-CN)"},
    };
    return charsets;
}

QByteArray TextInCharset(const QString& Text, const QByteArray& Charset)
{
    const int32_t codePage = CharsetToCodePage(Charset.toStdString());
    const std::string bytes =
        WideToCodePageString(std::u16string_view(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size())),
                             codePage);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

bool TComposedMessage::Load(const QByteArray& Bytes)
{
    // Emptied first, so a failed load does not leave the former message behind; the catch clears
    // again so that nothing half taken over remains.
    Clear();
    if (Bytes.isEmpty())
        return false;
    try {
        const MimeMessage message = MimeMessage::parse(Bytes, MimeMode::Decoded);
        FMessage = MimeBuilder::fromMessage(message);
        FPriority = message.priority();
        FTopRelated = message.contentType().startsWith(QLatin1String("multipart/related"));
        QString charset = message.charset();
        // The message's own charset goes first; failing that, the first text part that names one
        // decides. If none does, EffectiveCharset falls back to the default.
        for (const MimePart& part : message.parts())
            if (charset.isEmpty() && part.kind == MimePartKind::Text)
                charset = part.charset;
        SetCharset(charset.toLatin1());
    } catch (const MimeError&) {
        Clear();
        return false;
    }
    return true;
}

void TComposedMessage::Clear()
{
    FMessage = MimeBuilder();
    FPriority = MimePriority::Normal;
    FCharset.clear();
    FTopRelated = false;
    FHTMLImages.clear();
}

bool TComposedMessage::AddAttachmentFile(const QString& Path, QString* Error)
{
    return FMessage.addAttachmentFile(Path, Error) >= 0;
}

// Tells a file from a picture of the HTML body. A part is a picture only if it is inline, has a
// content ID and sits in a "multipart/related"; lacking one of these it counts as a file, so an
// inline image in "multipart/mixed" is kept. Index must lie within the part list.
bool TComposedMessage::isFileAttachment(int Index) const
{
    const QList<MimeBuildPart>& parts = FMessage.parts();
    const MimeBuildPart& part = parts[Index];
    if (part.kind != MimePartKind::Attachment)
        return false;
    if (part.disposition != MimeDisposition::Inline || part.contentId.isEmpty())
        return true;
    // A picture of an HTML body lives beside it in "multipart/related"; it
    // comes back from the body at each build.
    const bool related = part.parent >= 0 ? parts[part.parent].contentType.startsWith("multipart/related")
                                          : FTopRelated;
    return !related;
}

std::vector<TAttachmentRow> TComposedMessage::AttachmentRows() const
{
    std::vector<TAttachmentRow> rows;
    for (int i = 0; i < FMessage.parts().size(); ++i) {
        if (!isFileAttachment(i))
            continue;
        const MimeBuildPart& part = FMessage.parts()[i];
        TAttachmentRow row;
        // The position among all parts, not among the rows: with the text at 0, "winmail.dat" at 1
        // and an unnamed file at 2, the first row has PartIndex 2 and the name "Attachment 3".
        row.PartIndex = i;
        row.FileName = part.fileName.isEmpty() ? QStringLiteral("Attachment %1").arg(i + 1) : part.fileName;
        if (isWinmail(row.FileName))
            continue;
        row.Kind = AttachmentKind(row.FileName);
        row.ImageIndex = AttachmentImageIndex(row.Kind);
        row.ContentType = QString::fromLatin1(part.contentType);
        rows.push_back(row);
    }
    return rows;
}

int TComposedMessage::FileAttachmentCount() const
{
    int count = 0;
    for (int i = 0; i < FMessage.parts().size(); ++i)
        count += isFileAttachment(i) ? 1 : 0;
    return count;
}

bool TComposedMessage::RemoveAttachment(int PartIndex)
{
    if (PartIndex < 0 || PartIndex >= FMessage.parts().size() || !isFileAttachment(PartIndex))
        return false;
    FMessage.removePart(PartIndex);
    return true;
}

void TComposedMessage::RemoveAllAttachments()
{
    // Runs from the back, so removing a part does not shift the indexes still to be visited.
    for (int i = int(FMessage.parts().size()) - 1; i >= 0; --i)
        if (isFileAttachment(i))
            FMessage.removePart(i);
}

std::vector<THeaderRow> TComposedMessage::XHeaders() const
{
    std::vector<THeaderRow> rows;
    const QList<MimeHeader>& all = FMessage.headers().all();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].name.startsWith("X-"))
            rows.push_back({i, QString::fromLatin1(all[i].name),
                            QString::fromLatin1(all[i].name) + QStringLiteral(": ") +
                                DecodeHeaderText(all[i].value)});
    return rows;
}

QByteArray TComposedMessage::Build(const TComposeFields& Fields, const TComposeBody& Body, qint64 DateSeconds)
{
    for (const char* name : kRemovedHeaders)
        FMessage.removeHeader(name);
    FMessage.setHeader("X-Mailer", QString::fromLatin1(kMailerName));
    FMessage.setDate(DateSeconds);
    FMessage.setTo(Fields.To);
    FMessage.setCc(Fields.Cc);
    FMessage.setBcc(Fields.Bcc);
    FMessage.setFrom(Fields.From);
    FMessage.setSubject(Fields.Subject);
    FMessage.setReplyTo(Fields.From);
    FMessage.setPriority(FPriority);
    FHTMLImages.clear();

    // The file attachments wait while the body's parts are made anew, then
    // follow them at the top level.
    const bool withFiles = !AttachmentRows().empty();
    QList<MimeBuildPart> files;
    // Must run before clearBody and before FTopRelated is reset, since isFileAttachment looks at
    // the old parts' parents and at the old flag. The parts are copied whole, so they survive the
    // clearing.
    for (int i = 0; i < FMessage.parts().size(); ++i)
        if (isFileAttachment(i))
            files.append(FMessage.parts()[i]);
    FMessage.clearBody();
    FMessage.setCharset({});
    FTopRelated = false;
    const QByteArray charset = EffectiveCharset();

    if (Body.Format == 1) {
        const QByteArray type = "charset=\"" + charset + '"';
        FMessage.setBody(TextInCharset(Body.Plain, charset));
        if (withFiles) {
            // The plain body is then the mixed message's first part.
            FMessage.setContentType("multipart/mixed;\t" + type);
            FMessage.setCharset(charset);
        } else {
            FMessage.setContentType("text/plain;\t" + type);
        }
    } else {
        HtmlOptions options;
        options.css = true;
        options.inlineCss = true;
        options.contentOnly = true;
        options.imageSizes = true;
        options.noLinkedImageBorders = true;
        options.checkpointAnchors = true;
        int number = 1;
        HtmlHooks hooks;
        // Called while writeHtml runs, for a picture it meets; the text returned is the picture's
        // address in the HTML. Item and address share one fresh GUID, by which a mail reader finds
        // the part for the image.
        hooks.picture = [this, &number](const HtmlPicture& Shown) -> QString {
            // The picture's own bytes (a JPEG stays a JPEG); bullets and the
            // like have only what the writer drew.
            Picture picture = Shown.picture;
            if (Shown.item && !Shown.item->picture.isEmpty())
                picture = Shown.item->picture;
            QString format = picture.format.isEmpty() ? sniffPictureFormat(picture.data) : picture.format;
            // The number is taken before the picture is judged, so a refused one leaves a gap: if
            // the first has an unknown format, a PNG after it becomes "image2.png".
            const int n = number++;
            const QString type = GraphicMimeType(format);
            if (type.isEmpty() || picture.data.isEmpty())
                return {};
            THTMLImageItem item;
            item.Stream = picture.data;
            item.FileName = QStringLiteral("image%1.%2").arg(n).arg(GraphicExtension(format));
            item.ContentType = type;
            item.ContentId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            FHTMLImages.push_back(item);
            return QStringLiteral("cid:") + item.ContentId;
        };
        const HtmlResult written = writeHtml(*Body.Rich, options, hooks);
        const QByteArray html = TextInCharset(QString::fromUtf8(written.html), charset);
        // Can be asked only after writeHtml, because the hook fills FHTMLImages during that call.
        const bool pictures = !FHTMLImages.empty();
        const QByteArray plain =
            Body.IncludePlain ? TextInCharset(wrappedText(Body.Rich->items, 80), charset) : QByteArray();
        // The plain text goes in first because mail readers prefer the last form they understand
        // (RFC 2046), so the HTML must stay behind it. A Parent of -1 means the top level.
        auto addAlternative = [&](int Parent) {
            const int alternative = FMessage.addContainer("multipart/alternative", {}, Parent);
            FMessage.addText(plain, "text/plain", charset, alternative);
            FMessage.addText(html, "text/html", charset, alternative);
        };
        // Inline, with a content ID and inside "multipart/related", these parts are the ones
        // isFileAttachment leaves out, so the next build replaces them instead of doubling them.
        auto addPictures = [&](int Parent) {
            for (const THTMLImageItem& item : FHTMLImages)
                FMessage.addAttachment(item.Stream, item.FileName, item.ContentType.toLatin1(),
                                       item.ContentId.toLatin1(), MimeDisposition::Inline, Parent);
        };
        // Without pictures and files the plain setting alone is not enough: only with
        // ReplyAlternative too are both forms sent, otherwise the next branch makes a single HTML
        // part.
        if (!pictures && !withFiles && Body.IncludePlain && Body.ReplyAlternative) {
            FMessage.setContentType("multipart/alternative");
            FMessage.addText(plain, "text/plain", charset);
            FMessage.addText(html, "text/html", charset);
        } else if (!pictures && !withFiles) {
            FMessage.setContentType("text/html");
            FMessage.addText(html, "text/html", charset);
        } else if (!Body.IncludePlain) {
            // With both pictures and files the top level is "multipart/related", and the files
            // later join the pictures there. The "type" parameter names the type of the root part
            // to which the pictures belong.
            FMessage.setContentType(pictures ? "multipart/related" : "multipart/mixed",
                                    pictures ? MimeParamList{{"type", QStringLiteral("text/html")}} : MimeParamList{});
            FMessage.addText(html, "text/html", charset);
            addPictures(-1);
        } else if (pictures && !withFiles) {
            FMessage.setContentType("multipart/related", {{"type", QStringLiteral("multipart/alternative")}});
            addAlternative(-1);
            addPictures(-1);
        } else if (!pictures) {
            FMessage.setContentType("multipart/mixed");
            addAlternative(-1);
        } else {
            FMessage.setContentType("multipart/mixed");
            const int related =
                FMessage.addContainer("multipart/related", {{"type", QStringLiteral("multipart/alternative")}});
            addAlternative(related);
            addPictures(related);
        }
        // True in just the branches that give a "multipart/related" top level: pictures without
        // plain text, or pictures with plain text and no files. With all three the related part is
        // nested, and its pictures are recognised by their parent.
        FTopRelated = pictures && (!Body.IncludePlain || !withFiles);
    }
    for (const MimeBuildPart& part : files)
        FMessage.addAttachment(part.body, part.fileName, part.contentType, part.contentId, part.disposition);
    return FMessage.write();
}

bool StoreComposedMessage(Tdm& Module, int Target, int DraftId, const QByteArray& Bytes, TStored& Stored,
                          bool& Added)
{
    Stored = {};
    Added = false;
    MimeMessage message;
    try {
        message = MimeMessage::parse(Bytes, MimeMode::Raw);
    } catch (const MimeError&) {
        return false;
    }
    if (Target == -1 || Target == kTargetDrafts) {
        if (DraftId > 0) {
            // Saving over a draft succeeds with Added still false, because no row was added; a
            // failed update does not fall back to a new row.
            if (!UpdateStoredMessage(Module, DraftId, 1, message))
                return false;
            Stored.ListId = DraftId;
            return true;
        }
        Added = StoreNewMessage(Module, Stored, SpecialMailFolderId(Module, kMailDrafts), 1, -1, false, 0, message);
        return Added;
    }
    // DraftId plays no part here, so the draft's row stays as it is. Targets from 0 up also end
    // here; the sending itself is left to the caller.
    Added = StoreNewMessage(Module, Stored, SpecialMailFolderId(Module, kMailOutbox), 0, -1, false, 0, message);
    return Added;
}

}  // namespace mail
