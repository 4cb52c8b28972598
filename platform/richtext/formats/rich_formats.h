// The generic loader every document load falls back to: the native binary
// form by its mark, else RTF (data beginning "{\rtf"), else text, line ends
// making paragraphs. The XML form is not tried here; callers that keep XML
// try it first (see xml/rich_xml.h).
//
// Text is read as 8-bit Windows-1252 (through base/codepage), as
// UTF-16, or as a detection finds: a byte-order mark (UTF-16 either way
// round, UTF-8), else a test of the first 500 bytes for UTF-16. Content of
// only zero bytes, and no content at all, is an empty document.
#pragma once

#include "platform/richtext/rtf/rich_rtf.h"

#include <QByteArray>
#include <QString>

enum class TextLoadMode {
    EightBit,  // Windows-1252
    Utf16,     // UTF-16, little-endian unless a byte-order mark says otherwise
    Detect,    // a byte-order mark, else the test of the first 500 bytes
};

// Which form the generic loader reads data as.
enum class GenericForm { Empty, Native, Rtf, Text };
GenericForm genericFormOf(const QByteArray& data);

// The text of data under mode (no form test; a byte-order mark is dropped).
QString decodeLoadedText(const QByteArray& data, TextLoadMode mode);

// Load: the document replaces target. False with a message in *error and
// target unchanged when the native form or the RTF is damaged.
bool loadRichGeneric(const QByteArray& data, RichDocument& target, TextLoadMode mode, QString* error = nullptr,
                     const RtfReadOptions& rtf = {});

// Insert after top-level item `after`, styles merged; same rules.
bool insertRichGeneric(const QByteArray& data, RichDocument& target, int after, TextLoadMode mode,
                       QString* error = nullptr, const RtfReadOptions& rtf = {});
