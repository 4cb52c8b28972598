// The stored XML form of formatted documents: root element "rvxml", written
// ASCII-only. Its element layout is described in xml_format.md beside this
// file; the writer and the reader follow that note.
//
// Every formatted text the database keeps goes through here (note and journal
// bodies in BLOB fields, comments in memo fields), so both paths matter: the
// text is plain ASCII (each other character a decimal character reference), so
// it reads the same whatever 8-bit code page a memo path widens and narrows it
// with. Characters that XML 1.0 cannot carry even as references are written in
// a form of our own (the "-x" attributes of the note).
//
// The reader takes documents from the database, files, the clipboard and
// other computers: it accepts no document type declaration (so no entities
// beyond the predefined five), bounds nesting, element counts, table sizes and
// Base64 sizes, creates controls only through the control registry, and on any
// error leaves the target document untouched.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QByteArray>
#include <QString>

// The error every reader failure of "not one of our documents" gives; callers
// take any error as "another form" and fall back.
inline constexpr const char* kNoRootElement = "No root element";

// The whole document (styles, background, items, pictures, controls).
// Callers drop unused styles first when they want them gone.
QByteArray saveRichXml(const RichDocument& document);
// A range of the document with the same choices (styles, background).
QByteArray saveRichXml(const RichDocument& document, const DocumentRange& range);

// Load: the document read from xml replaces target (its sheet, background and
// items). Returns false with a message in *error (when given) and target
// unchanged when xml is not one of our documents ("No root element") or is
// damaged.
bool loadRichXml(const QByteArray& xml, RichDocument& target, QString* error = nullptr);

// Insert: the items read from xml go into target after top-level item
// `after` (-1: at the start; target.items.count() - 1: at the end), the first
// of them starting a paragraph. Their styles are merged into target's sheet
// (an equal style is reused, others added) and the items renumbered; the
// background of xml is ignored. Same failure rule as loadRichXml.
bool insertRichXml(const QByteArray& xml, RichDocument& target, int after, QString* error = nullptr);

// True when data begins with "<?xml" (the test the block texts make).
bool looksLikeXml(const QByteArray& data);
