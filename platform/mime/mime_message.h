// The MIME message object: the mail section, the full-text indexer and the
// imports read stored and received mail through it.
//
// A message is loaded whole from bytes (a file, a BLOB, a POP3 retrieval):
// no dot terminator and no dot-unstuffing (those belong to POP3), CR LF, bare
// LF and mixed line ends accepted. Two modes: Raw keeps every body as it stood
// (for storing unchanged), Decoded undoes base64 and quoted-printable (for
// showing and indexing). Header texts are final in both modes: RFC 2047
// encoded words are decoded once, here, so callers must not decode them again.
//
// The parts form a flat list in document order; part 0 is the message itself
// (parent -1), every other part names its parent's index. A message/rfc822
// part is one attachment holding the inner message's bytes. Charsets are read
// through the charset map (base/codepage/charsetmap.h); the dates
// through foundation/datetime.
//
// Every size limit is a parameter (MimeLimits); a message beyond one is
// refused with a MimeError that names the limit, and no object is returned.
// Nothing is allocated from a size the message declares.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

#include "base/datetime/datetime.h"

// Why a message was refused.
class MimeError : public std::runtime_error {
 public:
  enum Kind { MessageTooLarge, TooManyHeaders, HeaderBlockTooLarge, NestedTooDeep, TooManyParts };
  MimeError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

struct MimeLimits {
  qint64 maxMessageBytes = 100ll * 1024 * 1024;
  int maxHeadersPerBlock = 10000;
  qint64 maxHeaderBlockBytes = 1024 * 1024;
  int maxDepth = 50;
  int maxParts = 10000;
};

enum class MimeMode { Raw, Decoded };

// One header as it arrived.
struct MimeHeader {
  QByteArray name;   // as written
  QByteArray value;  // unfolded, leading blanks dropped, not decoded
  QByteArray raw;    // the original bytes, folds and line ends included
};

// An ordered header block; names compare without regard to case and
// repeated names are kept.
class MimeHeaders {
 public:
  // The first value of the name, unfolded and undecoded; empty when absent.
  QByteArray rawValue(const QByteArray& name) const;
  // The first value as text: RFC 2047 words decoded, 8-bit bytes read as
  // UTF-8 when valid, else Windows-1252.
  QString value(const QByteArray& name) const;
  QList<QByteArray> rawValues(const QByteArray& name) const;
  bool contains(const QByteArray& name) const;
  // Replaces the first header of the name in its place (appends when
  // absent) and removes the others of that name. The value is header bytes
  // as they go out (already encoded); its line breaks become blanks, so it
  // can never start a header of its own. The new line is folded at 78
  // characters and ends as the block's other lines end (CR LF when none).
  // Every other header keeps its raw bytes.
  void set(const QByteArray& name, const QByteArray& value);
  // Appends a header (see set).
  void add(const QByteArray& name, const QByteArray& value);
  // set and add with text: encoded as EncodeHeaderValue does (RFC 2047
  // words in UTF-8 where needed; address lists for address headers).
  void setText(const QByteArray& name, const QString& text);
  void addText(const QByteArray& name, const QString& text);
  void remove(const QByteArray& name);
  // "\r\n", or "\n" when the block's first header ends in a bare LF.
  QByteArray lineEnd() const;
  const QList<MimeHeader>& all() const { return headers_; }
  void append(MimeHeader header) { headers_.append(std::move(header)); }

 private:
  QList<MimeHeader> headers_;
};

struct MimeAddress {
  QString name;     // display name, decoded; may be empty
  QString address;  // bare address
  // "name <address>" (the name quoted when it needs it), or the address.
  QString text() const;
};

class MimeAddressList {
 public:
  QList<MimeAddress> items;
  QString text() const;  // full texts joined by ", "
  QStringList addresses() const;
  int count() const { return items.size(); }
};

// In the order of the priority commands; Normal when nothing says otherwise.
enum class MimePriority { Highest = 0, High = 1, Normal = 2, Low = 3, Lowest = 4 };

enum class MimePartKind { Container, Text, Attachment };

struct MimeParam {
  QByteArray name;  // lower case
  QString value;    // continuations joined, charsets and encoded words decoded
};

struct MimePart {
  int parent = -1;
  int depth = 0;
  MimePartKind kind = MimePartKind::Text;
  MimeHeaders headers;
  QString contentType;  // lower case "type/subtype"; "text/plain" when missing or unreadable
  QList<MimeParam> contentTypeParams;
  QString charset;            // as written; empty when none
  QString transferEncoding;   // lower case
  QString disposition;        // lower case "inline", "attachment" or empty
  QString fileName;           // see MimeMessage; empty when none
  QString contentId;          // the header's text, trimmed
  QString description;
  QByteArray body;            // decoded or raw, after the mode

  QString param(const QByteArray& name) const;
  // The body read through the charset map with the part's charset.
  QString text() const;
};

class MimeMessage {
 public:
  // Parses bytes. THROWS MimeError when a limit is passed; damaged input
  // otherwise gives what can be read (a partial tree), never an error.
  static MimeMessage parse(const QByteArray& bytes, MimeMode mode, const MimeLimits& limits = {});

  const MimeHeaders& headers() const { return parts_.front().headers; }
  // The top header block, for edits before a raw write-back.
  MimeHeaders& headers() { return parts_.front().headers; }

  // The message as it was loaded, in either mode: the input's bytes exactly
  // (an mbox "From " line in front included) when nothing was edited; after
  // header edits only the edited header lines differ. The body is never
  // encoded again.
  QByteArray rawBytes() const;
  const QList<MimePart>& parts() const { return parts_; }
  // The top part's body (the whole body of a single-part message).
  const QByteArray& body() const { return parts_.front().body; }

  MimeAddress from() const;
  MimeAddressList to() const { return addresses("To"); }
  MimeAddressList cc() const { return addresses("Cc"); }
  MimeAddressList bcc() const { return addresses("Bcc"); }
  MimeAddressList replyTo() const { return addresses("Reply-To"); }
  MimeAddressList addresses(const QByteArray& headerName) const;
  QString subject() const { return headers().value("Subject"); }
  // Local time; 0 when missing or unreadable.
  TDateTime date() const;
  // Seconds since 1970 UTC; false when missing or unreadable.
  bool dateUtc(qint64& seconds) const;
  QString messageId() const { return headers().value("Message-ID").trimmed(); }
  QString references() const { return headers().value("References").trimmed(); }
  MimePriority priority() const;
  QString contentType() const { return parts_.front().contentType; }
  QString charset() const { return parts_.front().charset; }
  // The first non-empty of "X-Mailer" and "User-Agent".
  QString mailer() const;

 private:
  QList<MimePart> parts_;
  QByteArray leading_;    // an mbox "From " line before the headers
  QByteArray separator_;  // the empty line between headers and body
  QByteArray rawBody_;    // the top body as it came
};

// RFC 2047 words decoded; other 8-bit bytes UTF-8 when valid, else
// Windows-1252.
QString DecodeHeaderText(const QByteArray& raw);

// RFC 5322 address lists: quoted names, comments, groups, "address (name)".
MimeAddressList ParseAddressList(const QByteArray& raw);

// An RFC 822 / 2822 / 5322 date with named, numeric or military zone; false
// when unreadable. A missing zone counts as UTC.
bool ParseMailDate(const QByteArray& text, qint64& unixSeconds);

// Writes the part's body into a new private folder (mode 0700, unique name)
// under the system's temporary folder, as the part's file name reduced to a
// safe base name. Returns the file's path; empty with *error set on failure.
// The caller removes the file and its folder.
QString SavePartToPrivateTempFile(const MimePart& part, QString* error = nullptr);

// The file name reduced to a base name without path parts, control
// characters or a leading dot; "attachment" when nothing is left.
QString SafeBaseFileName(const QString& name);
