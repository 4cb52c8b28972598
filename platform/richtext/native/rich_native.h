// The native binary form of formatted documents, described in
// native_format.md beside this file: "-8", a magic and a version, then the
// sheet, the document fields and the items, little-endian, field by field,
// every variable part preceded by its length.
//
// Notes sent from other computers arrive in this form and may be opened at
// once, so the reader checks every length against the bytes that remain,
// caps counts, table sizes and nesting, creates live objects only for
// registered control classes, and on any error leaves the target untouched.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QByteArray>
#include <QString>

// The whole document / a range of it.
QByteArray saveRichNative(const RichDocument& document);
QByteArray saveRichNative(const RichDocument& document, const DocumentRange& range);

// Load: the document read replaces target. False with a message in *error
// and target unchanged when data is not in this form or is damaged.
bool loadRichNative(const QByteArray& data, RichDocument& target, QString* error = nullptr);

// Insert after top-level item `after`, styles merged (RichDocument::
// insertDocument); the document fields of data are ignored.
bool insertRichNative(const QByteArray& data, RichDocument& target, int after, QString* error = nullptr);

// True when data begins with the "-8" mark.
bool looksLikeNative(const QByteArray& data);
