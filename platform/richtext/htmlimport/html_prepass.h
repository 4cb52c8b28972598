// The pass over outside HTML that runs before Qt's HTML reader sees it.
//
// Qt's reader drops what it does not draw (form controls, the start number
// of an ordered list, the look of a horizontal rule) and its cost grows with
// the square of the nesting depth, so a page of ten thousand nested elements
// would hold the program for minutes. This pass walks the tags once, in
// linear time, and hands the reader a page it can take:
// - form controls become their text in brackets ("[" text "]"): a text box
//   its value, a password box one "*" per character, a check box or radio
//   button "X" or a blank, a button its caption, a choice list its chosen
//   entry, a text area its text; hidden fields give nothing;
// - an ordered list's start number rides along as its number prefix
//   ("#zt" N "#"), which the importer reads back (startFromPrefix);
// - each horizontal rule gets its running number as its width, and its
//   shading, thickness and colour go into rules (ruleIndex);
// - the body's background picture source is kept (bodyBackground);
// - elements nested deeper than kMaxHtmlNesting, and tables nested deeper
//   than kMaxHtmlTableNesting, lose their tags (their text stays).
// Comments, processing instructions and declarations are dropped; style and
// script contents pass through untouched. Nothing here is ever fetched.
#pragma once

#include "foundation/controls/palette.h"

#include <QString>

#include <optional>
#include <vector>

// Open elements kept, counted from the page's outermost.
inline constexpr int kMaxHtmlNesting = 256;
// Tables inside table cells, levels (the stored forms read as many).
inline constexpr int kMaxHtmlTableNesting = 32;

struct HtmlRule {
    bool shaded = true;   // false for "noshade"
    int size = 2;         // thickness in pixels
    TColor color = clNone;
};

struct PreparedHtml {
    QString html;                 // what Qt's reader gets
    std::vector<HtmlRule> rules;  // by running number
    // The body's background attribute (Qt keeps it only on the runs).
    QString bodyBackground;
};

PreparedHtml prepareHtml(const QString& html);

// The start number a list's number prefix carries, if it carries one.
std::optional<int> startFromPrefix(const QString& prefix);
// The running number a rule's width carries, if it is one of rules.
std::optional<size_t> ruleIndex(double width, const std::vector<HtmlRule>& rules);
