// The text page of a note: loading a note's content into a document by its
// content kind (25 block-compressed native or RTF, 35 RTF, any other through
// the generic loader), the one-line notice for pages this reader cannot show
// (the older products' own binary form), the zoom of the text styles, and the
// figures of the document information. Plain functions; the main window shows
// the document in its read-only view.
#pragma once

#include <QString>

#include <cstdint>

class RichDocument;
class StyleSheet;

namespace zt::ebook {
struct TNodeDataV4;
}

// The notice shown instead of a page that cannot be read.
extern const QString UnreadablePageNotice;  // "This page is stored in a format this reader cannot show."

// The page's own style sheet: text styles "Normal text", "Heading",
// "Subheading" (bold, navy), "Keywords", "Jump 1" and "Jump 2" (underlined
// blue links), all Unicode in "Verdana"; paragraph styles "Left", "Centered",
// "Right" and "Fulljustify".
StyleSheet ReaderPageStyleSheet();

// Loads the note's content into Document (replaced). Pages that bring a
// style sheet of their own (the native form, RTF) keep it; plain text and an
// empty content are shown in the page's style sheet. Content that does not
// load gives the one-line notice and false.
bool LoadNotePage(const zt::ebook::TNodeDataV4& Note, RichDocument& Document);

// The size of every text style at Zoom percent: the whole part of
// size x zoom / 100, and 4 when that is 4 or less.
int ZoomedFontSize(int Size, int Zoom);
void ApplyZoom(StyleSheet& Sheet, int Zoom);

// The figures of the shown page: paragraphs (items that start a line),
// hyperlinks (text items of a link style), words (CountWords) and characters
// of the trimmed text items.
struct TPageFigures {
  int64_t Paragraphs = 0, Hyperlinks = 0, Words = 0, Characters = 0;
};
TPageFigures CountPageFigures(const RichDocument& Document);
