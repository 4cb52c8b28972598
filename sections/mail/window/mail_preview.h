// What the mail window's preview shows of a stored message: its header
// lines, the text of its body and its attachments, worked out from the
// message's bytes. The window lays these into its header view, body view
// and attachments list; the message window shares the attachment kinds.
#pragma once

#include "platform/richtext/document/picture.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace mail {

// The kind (0 to 7) and small image of an attachment by its file name.
struct TAttachmentKind {
    int Kind = 0;
    int ImageIndex = 234;
};
TAttachmentKind AttachmentKindOf(const QString& FileName);

struct TAttachmentNodeData {
    int PartIndex = 0;
    QString FileName;
    int Kind = 0;
    int ImageIndex = 234;
    QString ContentType;
};

// The header lines and body settings of the App section that shape it.
struct TPreviewOptions {
    bool Date = true, Subject = true, From = true, To = true;
    bool CC = false, BCC = false, Mailer = false, CharSet = false;
    int DisplayType = 0;        // 1: the plain part of an alternative
    int RemoveBlankLines = 2;   // 0 keep, 1 all, 2 runs reduced to one
    // Not empty: every text part read in this charset's code page instead of
    // its own ("Switch Encoding ISO 8859 ...").
    QString CharsetOverride;
};

// One shown text part, in message order.
struct TPreviewBodyPart {
    bool Html = false;
    QString Text;
};

// A part an HTML body may show as a picture, by the names it is known by.
struct TPreviewPicture {
    QString FileName, ContentId, Location, ContentType;
    QByteArray Bytes;
};

// A line a feed item adds below its headers: a small image, a label
// ("Size:", "Type:") or none, the text, and the address a click opens (none
// for plain lines).
struct TPreviewFeedLine {
    int ImageIndex = -1;
    QString Label;
    QString Text;
    QString Link;
};

struct TMailPreview {
    bool Parsed = false;
    // Label ("Date:") and value of each header line, in order.
    std::vector<std::pair<QString, QString>> HeaderLines;
    // Feed items (MailType 2): the author, the enclosure, its size and type,
    // and the original article.
    std::vector<TPreviewFeedLine> FeedLines;
    // The body as lines of text (an HTML part as the text it shows).
    QStringList BodyLines;
    bool ShowsHtml = false, ShowsPlain = false;
    // The shown parts themselves: the window lays HTML ones out formatted.
    std::vector<TPreviewBodyPart> BodyParts;
    std::vector<TPreviewPicture> Pictures;
    std::vector<TAttachmentNodeData> Attachments;
    QString Charset, References;
};

// The text shown when a message does not parse.
QString PreviewErrorText();
// "To" and "CC" longer than 128 characters: the first 128, "...", the
// number of recipients and " recipients".
QString ShortenedRecipients(const QString& Text, int Count);

// The picture an HTML part's source names, from the message's own parts
// only: the source without "<", ">" and "cid:" equals a part's trimmed file
// name, its content id (the same characters removed) or its content
// location. JPEG, GIF, PNG and bitmap pictures (by the file name's
// extension, else the content type) that decode are given; anything else,
// and every address outside the message, gives an empty picture.
Picture PreviewPictureFor(const TMailPreview& Preview, const QString& Source);

// The text an HTML part shows (through the HTML importer; nothing it names
// is read).
QString HtmlPartText(const QString& Html);

// The preview of a stored message (its bytes as stored). An empty or
// unreadable message gives Parsed false.
TMailPreview BuildMailPreview(const QByteArray& Bytes, int MailType, const TPreviewOptions& Options);

}  // namespace mail
