// TComposedMessage: the message a message window composes, and mailtool's
// compose command with it. It holds the message object (a MIME builder with
// the header, priority, charset and file attachments the window was opened
// with or was given) and turns the window's fields and body into the MIME
// bytes that are stored in Drafts or the Outbox or sent.
//
// A build replaces every text part and every picture of the body with the
// structure the body needs (a single HTML part, "multipart/related" with the
// pictures, "multipart/alternative" with a plain rendition before the HTML
// when the plain setting is on, "multipart/mixed" around file attachments);
// the file attachments follow at the top level, so a draft saved again keeps
// them once and its body once. Fields from outside are header text only: a
// line break in them becomes a blank, so no field can add a header.
#pragma once

#include "platform/mime/mime_builder.h"

#include <QByteArray>
#include <QString>

#include <vector>

class RichDocument;
class Tdm;

namespace mail {

struct TStored;

// The kind of an attachment by its file name's extension (0 to 7: other,
// picture, text, document, program, archive, vCard, calendar) and the image
// of that kind in the data module's small image list.
int AttachmentKind(const QString& FileName);
int AttachmentImageIndex(int Kind);

// The MIME type of a picture by its format name ("png", "jpeg", ...) and the
// extension its file gets; both empty for a format mail cannot carry.
QString GraphicMimeType(const QString& Format);
QString GraphicExtension(const QString& Format);

// The MIME charset names of the charset menu, in menu order, with captions.
struct TCharsetEntry {
    const char* Charset;
    const char* Caption;
};
const std::vector<TCharsetEntry>& MessageCharsets();
// The charset a message goes out in when none was chosen.
inline constexpr const char* kDefaultMessageCharset = "utf-8";
// Text in the code page of the charset (a character it lacks becomes '?').
QByteArray TextInCharset(const QString& Text, const QByteArray& Charset);

inline constexpr const char* kMailerName = "Velm Zentavo v3.1 Mailer";

struct TComposeFields {
    QString From, To, Cc, Bcc, Subject;
};

struct TComposeBody {
    int Format = 0;                      // 0 rich, 1 plain
    const RichDocument* Rich = nullptr;  // REQUIRES: set for Format 0
    QString Plain;                       // Format 1
    bool IncludePlain = false;           // the plain rendition beside the HTML
    // A reply: a lone HTML part goes out with its plain rendition as a
    // "multipart/alternative", as replies always have (with IncludePlain).
    bool ReplyAlternative = false;
};

// A picture of the HTML body, as the build collected it.
struct THTMLImageItem {
    QByteArray Stream;
    QString FileName;     // "image" + number + "." + extension
    QString ContentType;
    QString ContentId;    // a GUID without braces
};

// One row of the attachments list.
struct TAttachmentRow {
    int PartIndex = 0;
    QString FileName;
    int Kind = 0;
    int ImageIndex = 0;
    QString ContentType;
};

// One row of the advanced headers list.
struct THeaderRow {
    int HeaderIndex = 0;
    QString Name;
    QString Line;
};

class TComposedMessage {
public:
    TComposedMessage() = default;

    // Takes over a stored or imported message: its header, priority,
    // charset and parts. False (the message emptied) when nothing could be
    // read.
    bool Load(const QByteArray& Bytes);
    // An empty message: no header, no parts, Normal priority, no charset.
    void Clear();

    // A file attachment from a file; False with Error when it cannot be read.
    bool AddAttachmentFile(const QString& Path, QString* Error = nullptr);
    // The file attachments (not the body's pictures), in part order; a part
    // without a name is named "Attachment " + its part index + 1. Rows leave
    // out "winmail.dat", which FileAttachmentCount still counts.
    std::vector<TAttachmentRow> AttachmentRows() const;
    int FileAttachmentCount() const;
    // REQUIRES: PartIndex names a file attachment. False otherwise.
    bool RemoveAttachment(int PartIndex);
    void RemoveAllAttachments();
    // The message's parts, in part order (PartIndex of a row names one).
    const QList<MimeBuildPart>& Parts() const { return FMessage.parts(); }
    // The header fields whose names begin with "X-" (letter case counting).
    std::vector<THeaderRow> XHeaders() const;

    MimePriority Priority() const { return FPriority; }
    void SetPriority(MimePriority Priority) { FPriority = Priority; }
    // The chosen charset (lower case); empty: the default.
    QByteArray Charset() const { return FCharset; }
    void SetCharset(const QByteArray& Charset) { FCharset = Charset.trimmed().toLower(); }
    QByteArray EffectiveCharset() const { return FCharset.isEmpty() ? QByteArray(kDefaultMessageCharset) : FCharset; }
    // The header of the message object (From, To, ... as last loaded or built).
    const MimeHeaders& Headers() const { return FMessage.headers(); }
    // A header of the message's own (In-Reply-To of a reply); empty removes it.
    void SetHeader(const QByteArray& Name, const QString& Text) { FMessage.setHeader(Name, Text); }
    QString HeaderText(const QByteArray& Name) const { return FMessage.headers().value(Name); }

    // The message object as MIME bytes as it stands (a loaded message
    // written back with its header and parts).
    QByteArray Bytes() const { return FMessage.write(); }
    // Builds the message from the fields and the body, dated DateSeconds
    // (seconds since 1970), and gives its MIME bytes; the message object
    // then holds what was built.
    QByteArray Build(const TComposeFields& Fields, const TComposeBody& Body, qint64 DateSeconds);
    // The body's pictures the last build collected.
    const std::vector<THTMLImageItem>& HtmlImages() const { return FHTMLImages; }

private:
    bool isFileAttachment(int Index) const;

    MimeBuilder FMessage;
    MimePriority FPriority = MimePriority::Normal;
    QByteArray FCharset;
    bool FTopRelated = false;  // the message itself is "multipart/related"
    std::vector<THTMLImageItem> FHTMLImages;
};

// Where a build goes: -1 or -2 Drafts, -3 the Outbox, 0 or more the Outbox
// and then the send through that sending account.
inline constexpr int kTargetDrafts = -2;
inline constexpr int kTargetOutbox = -3;

// Stores the composed bytes for Target: in Drafts as a new draft (MailType
// 1) while DraftId is below 0, else over that draft; in the Outbox (MailType
// 0) for every other target, always as a new row. Added says whether a new
// row was stored (so the folder's count grew). False when nothing was stored.
bool StoreComposedMessage(Tdm& Module, int Target, int DraftId, const QByteArray& Bytes, TStored& Stored,
                          bool& Added);

}  // namespace mail
