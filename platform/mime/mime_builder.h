// The message builder: the writing half of the message object. The message
// window composes drafts and outgoing mail with it, the feed reader turns
// items into messages with it; a loaded message (a draft opened again, an
// imported file) can be taken over with its headers and parts and edited.
//
// The builder holds headers (already encoded, see mime_encode.h), the
// message's content type, charset and priority, and either a single body or
// a list of parts: containers, text parts and attachments, each naming its
// parent container (-1: the message itself). write() gives the message as
// MIME: MIME-Version, a Date (now) and a Message-ID when none was set, header
// lines folded at 78 characters with text that is not ASCII in RFC 2047
// words in UTF-8, text parts 7bit or quoted-printable, attachments base64,
// boundaries that no part contains, CR LF line ends throughout.
//
// Received and imported messages are stored as they came
// (MimeMessage::rawBytes), never through the builder.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

#include "platform/mime/mime_message.h"

using MimeParamList = QList<QPair<QByteArray, QString>>;

enum class MimeDisposition { Inline, Attachment };

// One part of a message being built.
struct MimeBuildPart {
  MimePartKind kind = MimePartKind::Text;
  int parent = -1;          // index of a container in parts(); -1 the message
  QByteArray contentType;   // "type/subtype"
  MimeParamList params;     // further Content-Type parameters ("type" of related)
  QByteArray charset;       // text parts: the charset of body
  QByteArray body;          // text: bytes in charset; attachment: the content
  QString fileName;         // attachments
  QByteArray contentId;     // "<id>" or empty
  MimeDisposition disposition = MimeDisposition::Attachment;
};

class MimeBuilder {
 public:
  MimeBuilder() = default;

  // Takes over a message loaded in Decoded mode: its headers (less
  // MIME-Version and the Content- headers, which write() makes anew), its
  // charset and content type, and its body or its parts with their decoded
  // bodies. A part of the message that is a message/rfc822 attachment stays
  // one attachment.
  static MimeBuilder fromMessage(const MimeMessage& message);

  // Address headers from comma-separated address texts; an empty text
  // removes the header.
  void setFrom(const QString& text) { setHeader("From", text); }
  void setTo(const QString& text) { setHeader("To", text); }
  void setCc(const QString& text) { setHeader("Cc", text); }
  void setBcc(const QString& text) { setHeader("Bcc", text); }
  void setReplyTo(const QString& text) { setHeader("Reply-To", text); }
  void setSubject(const QString& text) { headers_.setText("Subject", text); }
  // The Date header, in the local time zone's offset.
  void setDate(qint64 unixSeconds);
  // "X-Priority" 1-5 for every level but Normal; Normal removes it.
  void setPriority(MimePriority priority);
  // The charset of the single body (and of the message's text/* type).
  void setCharset(const QByteArray& charset) { charset_ = charset; }
  QByteArray charset() const { return charset_; }
  // The message's own content type; for a message with parts "multipart/..."
  // with its parameters (a boundary is added when written). Empty: text/plain
  // for a single body, multipart/mixed for parts.
  void setContentType(const QByteArray& type, const MimeParamList& params = {});

  // Replaces a header by text (encoded by its kind, see EncodeHeaderValue);
  // an empty text removes it.
  void setHeader(const QByteArray& name, const QString& text);
  void addHeader(const QByteArray& name, const QString& text) { headers_.addText(name, text); }
  void removeHeader(const QByteArray& name) { headers_.remove(name); }
  const MimeHeaders& headers() const { return headers_; }

  // The single body: bytes already in the message's charset. With parts as
  // well, it is written as the first text part (text/plain in the charset).
  void setBody(const QByteArray& bytes) { body_ = bytes; }
  const QByteArray& body() const { return body_; }

  // Each returns the new part's index. REQUIRES: parent is -1 or the index of
  // a container.
  int addContainer(const QByteArray& type, const MimeParamList& params = {}, int parent = -1);
  int addText(const QByteArray& body, const QByteArray& type, const QByteArray& charset, int parent = -1);
  int addAttachment(const QByteArray& data, const QString& fileName, const QByteArray& type,
                    const QByteArray& contentId = {}, MimeDisposition disposition = MimeDisposition::Attachment,
                    int parent = -1);
  // Reads the file (no more than maxBytes); -1 with *error set when it
  // cannot. The file name is the file's own unless fileName is given; the
  // type "application/octet-stream" unless given.
  int addAttachmentFile(const QString& path, QString* error, const QString& fileName = {},
                        const QByteArray& type = {}, const QByteArray& contentId = {},
                        MimeDisposition disposition = MimeDisposition::Attachment, int parent = -1,
                        qint64 maxBytes = 512ll * 1024 * 1024);

  // Removes one part, the parts inside it with it.
  void removePart(int index);
  // Removes every text part and every container (the body structure of a
  // draft); attachments stay and move to the top level.
  void removeTextParts();
  // Removes every attachment.
  void removeAttachments();
  // Removes every part and the single body.
  void clearBody();
  const QList<MimeBuildPart>& parts() const { return parts_; }

  // The message as MIME bytes (see above).
  QByteArray write() const;

 private:
  // Drops the parts whose index the test names; the parts inside a dropped
  // container go with it, or with keepChildren move up to the nearest kept
  // container.
  void removeWhere(const std::function<bool(int)>& drop, bool keepChildren);

  MimeHeaders headers_;
  QByteArray charset_;
  QByteArray contentType_;
  MimeParamList contentParams_;
  QByteArray body_;
  QList<MimeBuildPart> parts_;
};
