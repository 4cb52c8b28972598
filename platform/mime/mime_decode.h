// Content transfer decodings of MIME bodies and encoded words: base64 and
// quoted-printable, lenient as mail needs (a damaged encoding decodes what it
// can, never fails).
#pragma once

#include <QByteArray>

// 0..15 for a hex digit of either case, else -1.
int HexValue(char c);

// Base64; characters outside the alphabet and padding are skipped, a
// trailing incomplete group is dropped.
QByteArray DecodeBase64(const QByteArray& text);

// Quoted-printable body text: "=XX" escapes, "=" at a line's end joins it to
// the next, blanks at line ends are dropped, line ends become "\n"; a bad
// escape stays as it stands.
QByteArray DecodeQuotedPrintable(const QByteArray& text);

// The "Q" form of an RFC 2047 word: quoted-printable with "_" for a blank.
QByteArray DecodeQuotedPrintableWord(const QByteArray& text);

// The body after its Content-Transfer-Encoding (lower case): base64 and
// quoted-printable decoded, anything else unchanged.
QByteArray DecodeTransfer(const QByteArray& body, const QByteArray& encoding);
