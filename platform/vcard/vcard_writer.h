// The program's one writer of vCard 2.1 text, beside the reader
// (vcard_reader.h): one property line at a time, so the caller decides
// which properties a card holds and in what order.
//
// Values are written so that 2.1 readers and the 3.0 readers most address
// books use read them back alike: a backslash, ";" and "," inside a value
// are escaped with a backslash; a value holding a line break or a character
// outside ASCII, or one too long for a line of 76 characters, is written
// QUOTED-PRINTABLE in UTF-8 (with CHARSET=UTF-8), its lines broken softly
// ("=" at the end) as 2.1 breaks them. Every line ends with CR LF.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The longest physical line the writer makes, without its CR LF.
inline constexpr int kVCardLineLength = 76;

// Text with every backslash, ";" and "," escaped by a backslash.
QString EscapeVCardText(const QString& Text);

// The components of a structured value (N, ADR, ORG), each escaped, joined by ";".
QString VCardStructuredValue(const QStringList& Components);

// One property line ended by CR LF: Property (the name with its parameters,
// "TEL;WORK;VOICE") then ":" and Value, which the caller has escaped
// (EscapeVCardText, VCardStructuredValue). A value that stays plain is
// written as it is; one with a line break, a character outside ASCII or a
// line longer than kVCardLineLength gets ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE"
// after Property, its UTF-8 bytes encoded and its lines broken softly.
// REQUIRES: Property is ASCII and holds no ":".
QByteArray VCardLine(const QByteArray& Property, const QString& Value);
