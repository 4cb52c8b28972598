// RTF in and out of the formatted document model (rich_document.h), after the
// published Rich Text Format, version 1.9.1.
//
// The reader takes RTF from other programs: pasted, dropped, imported,
// attached to mail. It reads groups and destinations (unknown "\*"
// destinations skipped), code pages (\ansicpg, \fcharset, \cpg, converted
// through base/codepage), \uN with its \ucN fallback, the font, colour
// and style tables, character and paragraph formatting (turned into text and
// paragraph styles found or added in the sheet), lists (\listtable and the
// older \pn forms), tables (nested ones too) with merged cells, pictures, HYPERLINK and
// INCLUDEPICTURE fields, bookmarks and the results of embedded objects.
// The writer gives the same features back (the RTF export of every rich-text
// view, the clipboard's RTF, notes sent as RTF). What either side does not
// keep is listed in rtf_format.md beside this file.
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
#include <QImage>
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

struct RtfWriteHooks {
    // The target of a link item (a text item of a hyperlink style, a hot
    // picture, a hotspot), asked once per item; by default the tag, or the
    // text when the tag is empty. An empty result writes no link.
    std::function<QString(const RichItem&)> hyperlinkTarget;
    // When set, asked for every picture before the writer's own form: true
    // with the RTF text to write in rtf, false for the writer's form.
    std::function<bool(const RichItem& item, const Picture& picture, QByteArray& rtf)> picture;
    // The owner's image list: the picture of bullets and hotspots, or a null
    // image (then the item writes nothing).
    std::function<QImage(const QString& imageList, int index)> imageList;
};

// The whole document / a range of it as RTF: "\rtf1\ansi\ansicpg1252", the
// font, colour and style tables, the list tables, then the items. Text
// outside Windows-1252 goes as \uN with a "?" fallback. Never throws.
QByteArray saveRichRtf(const RichDocument& document, const RtfWriteHooks& hooks = {});
QByteArray saveRichRtf(const RichDocument& document, const DocumentRange& range, const RtfWriteHooks& hooks = {});

// A picture in the one form the writer uses for PNG and JPEG data:
// "{\pict\<blip>\picwW\pichH", "\picscalexN" only when ownWidth > 0 and
// "\picscaleyN" only when ownHeight > 0 (own size x 100 / picture size,
// rounded), "\picwgoalG\pichgoalG" (the picture size in twips, 15 a pixel),
// a space, the bytes in hexadecimal, "}".
QByteArray rtfPicture(const char* blip, const QByteArray& data, QSize size, int ownWidth, int ownHeight);
