// RTF in and out of the formatted document model (rich_document.h), after the
// published Rich Text Format specification 1.9.1.
//
// The reader takes RTF from other programs: pasted, dropped, imported,
// attached to mail. It reads groups and destinations (unknown "\*"
// destinations skipped), code pages (\ansicpg, \fcharset, \cpg, converted
// through foundation/codepage), \uN with its \ucN fallback, the font, colour
// and style tables, character and paragraph formatting (turned into text and
// paragraph styles found or added in the sheet), lists (\listtable and the
// older \pn forms), tables with merged cells, pictures, HYPERLINK and
// INCLUDEPICTURE fields, bookmarks and the results of embedded objects.
// What it does not keep is listed in rtf_format.md beside this file.
//
// The input is never trusted: nesting depth, \bin lengths, picture data,
// table sizes, font, colour and style tables are bounded, and damage gives an
// error, never a crash or a hang. A picture that the content names by
// location is never read by this layer, from disk or the network: only the
// host's picture request may supply it. Embedded objects never run; only
// their stored result is read.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct RtfReadOptions {
    // The host's answer for a picture the content names by location (the
    // INCLUDEPICTURE field); an empty picture leaves it out. Unset: left out.
    std::function<Picture(const QString& location)> pictureRequest;
};

// Load: the document read from data replaces target (its sheet and items;
// the document fields are the defaults). Returns false with a message in
// *error (when given) and target unchanged when data does not begin with
// "{\rtf" or is damaged beyond reading.
bool loadRichRtf(const QByteArray& data, RichDocument& target, QString* error = nullptr,
                 const RtfReadOptions& options = {});

// Insert after top-level item `after` (-1: at the start), the styles merged
// into target's sheet (RichDocument::insertDocument): paste, drop, templates.
// Same failure rule as loadRichRtf.
bool insertRichRtf(const QByteArray& data, RichDocument& target, int after, QString* error = nullptr,
                   const RtfReadOptions& options = {});

// True when data begins with "{\rtf".
bool looksLikeRtf(const QByteArray& data);
