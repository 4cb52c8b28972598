// Texts taken out of a formatted document: the plain text, the text wrapped
// at a line width (UTF-16 or 8-bit), the words one by one, and item counts.
//
// Plain text rules, shared by every function here:
// - a paragraph start or a new line inside a paragraph gives CR LF (none
//   before the first item);
// - text items give their text; any other item inside a line is set off from
//   its neighbours by one space (a picture between two words keeps them
//   apart), and gives no text of its own;
// - a table gives its cells row by row, cell by cell, each cell's text as a
//   paragraph of its own (covered cells give nothing).
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QByteArray>
#include <QString>

#include <functional>

QString plainText(const RichItems& items);
QString plainText(const RichDocument& document);
QString plainText(const RichDocument& document, const DocumentRange& range);

// The plain text with every line longer than lineWidth broken at the last
// space before the width (the space goes); a word longer than the width
// stands on a line of its own. A horizontal line becomes lineWidth "-" (at
// least one, at most 1024). lineWidth 1 thus puts every word on a line of its own.
QString wrappedText(const RichItems& items, int lineWidth);
// The same as Windows-1252 bytes (a character the code page lacks is '?').
QByteArray wrappedText8Bit(const RichItems& items, int lineWidth);

// Append text as paragraphs of text style styleNo and paragraph style paraNo:
// CR LF, LF and CR each end a paragraph; an empty text adds nothing.
void appendPlainText(RichItems& items, const QString& text, int styleNo = 0, int paraNo = 0);

// One word of the enumerator: its text, the item list, item and UTF-16
// offset where it begins.
struct DocumentWord {
    QString text;
    const RichItems* level = nullptr;
    int item = 0;
    int offset = 0;
};

// Deliver every word in document order, table cells included (row by row,
// cell by cell). A word is a longest run of letters, digits and combining
// marks (characters outside the Basic Multilingual Plane included), with an
// apostrophe (' or U+2019) inside it when letters stand on both sides. A word
// may run over several text items of one line (a word partly in bold is one
// word); any other item, a line break and a paragraph break end it.
void enumerateWords(const RichItems& items, const std::function<void(const DocumentWord&)>& visit);

// The counts of items that the statistics and the reader's status take,
// table cells included.
struct DocumentCounts {
    int paragraphs = 0;  // items starting a paragraph
    int hyperlinks = 0;  // text items of a hyperlink style
    int pictures = 0;    // pictures, hot pictures and bullets
    int lines = 0;       // horizontal lines
    int controls = 0;    // controls
    int hotspots = 0;
    int tables = 0;
};
DocumentCounts countItems(const RichDocument& document);
