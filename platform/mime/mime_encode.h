// The writing side of MIME: transfer encodings of bodies (base64 in
// 76-character lines, quoted-printable), header text (RFC 2047 encoded words
// in UTF-8, address lists with quoted or encoded display names, RFC 2231
// parameters) and header lines folded at 78 characters. The message builder
// (mime_builder.h) and the header edits of a loaded message
// (MimeHeaders::set) write through here; mime_decode.h is the reverse.
//
// Every header line made here is safe to place in a header block: a CR or LF
// in a value is folded into a blank, so no value can start a header of its
// own.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class MimeAddressList;

// Base64 in lines of 76 characters, each ended by lineEnd.
QByteArray EncodeBase64Lines(const QByteArray& data, const QByteArray& lineEnd = "\r\n");

// Quoted-printable body text. Line breaks of the input (CR LF, LF or CR) are
// hard breaks and become lineEnd; longer lines get soft breaks so that no
// output line passes 76 characters.
QByteArray EncodeQuotedPrintable(const QByteArray& text, const QByteArray& lineEnd = "\r\n");

// True when the bytes may travel as 7bit: ASCII without NUL, no CR or LF
// outside line breaks, no line longer than 76 characters.
bool IsSevenBitText(const QByteArray& text);

// Every line break (CR LF, LF or CR) made lineEnd.
QByteArray NormalizeLineEnds(const QByteArray& text, const QByteArray& lineEnd = "\r\n");

// Unstructured header text (Subject, X- headers): printable ASCII as it
// stands; text with other characters (or with "=?", which a reader would
// take for an encoded word) as a series of RFC 2047 "B" words in UTF-8,
// separated by blanks where a fold may go. Line breaks become blanks.
QByteArray EncodeHeaderText(const QString& text);

// An address list as header bytes: "name <address>" items joined by ", ";
// names that are not ASCII as encoded words, names with specials quoted.
QByteArray EncodeAddressList(const MimeAddressList& list);

// A header's text encoded by its kind: address headers (From, To, Cc, Bcc,
// Reply-To, Sender) are parsed as comma-separated address lists and written
// through EncodeAddressList, every other header through EncodeHeaderText.
QByteArray EncodeHeaderValue(const QByteArray& name, const QString& text);

// "Name: value" ending in lineEnd, folded at blanks so that lines stay within
// 78 characters where the value allows it. CR and LF inside the value (with
// the blanks that follow them) become one blank first.
QByteArray FormatHeaderLine(const QByteArray& name, const QByteArray& value, const QByteArray& lineEnd = "\r\n");

// A value with every CR LF / LF / CR (and the blanks after it) made one
// blank.
QByteArray UnfoldLineBreaks(const QByteArray& value);

// A MIME parameter list after a content type or disposition:
// "; name=value" for each, quoted where needed. Values that are not ASCII
// are written in RFC 2231 form ("name*=utf-8''%XX", split into numbered
// sections when long).
QByteArray EncodeMimeParams(const QList<QPair<QByteArray, QString>>& params);

// An RFC 5322 date ("Thu, 17 Dec 2026 15:17:28 +0100") of the instant in the
// given offset from UTC, with English day and month names.
QByteArray FormatMailDate(qint64 unixSeconds, int offsetSeconds);
// The same in the local time zone's offset at that instant.
QByteArray FormatMailDateLocal(qint64 unixSeconds);

// The date of an mbox "From " line in local time, with English names
// whatever the locale: "Thu Dec 17 15:17:28 2026".
QByteArray FormatMboxDate(qint64 unixSeconds);

// A new Message-ID "<random@domain>" (domain "localhost" when empty).
QByteArray NewMessageId(const QByteArray& domain);
