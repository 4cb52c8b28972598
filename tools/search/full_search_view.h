// What the full search writes into the results view: its six text styles
// coloured from the palette, the numbered results with their pictures,
// flags, extracts and web addresses, the index-needed page and a plain
// status page; and the word underlines drawn over each painted text box.
#pragma once

#include "tools/search/full_search_results.h"

#include <functional>

class QImage;
class QPainter;
class QRect;
class RichDocument;
struct RichItem;
class StyleSheet;

// The text styles: 0 Normal, 1 TextExtract, 2 Subheading, 3 ItemNumber,
// 4 TitleLink, 5 URL ("Segoe UI" 8), coloured from the theme palette.
enum TFullSearchStyle { fssNormal, fssTextExtract, fssSubheading, fssItemNumber, fssTitleLink, fssURL };
void SetFullSearchStyles(StyleSheet& Sheet);

// The pictures a result shows: its folder or mail picture, and the flag's
// (null: none).
struct TResultPictures {
    std::function<const QImage*(const TFullSearchResult& Result)> Picture;
    std::function<const QImage*(int FlagId)> Flag;
};

// The document emptied and the results written in order.
void WriteFullSearchResults(RichDocument& Document, const QList<TFullSearchResult>& Results,
                            const TResultPictures& Pictures);
// The index-needed page: two paragraphs, and for an administrator the
// sentence and the "Build Complete Full Text Index" link. FirstOnly: the
// first paragraph alone (a database on a server).
void WriteIndexNeeded(RichDocument& Document, bool Administrator, bool FirstOnly = false);
// One paragraph of text (a status or a refused statement).
void WriteViewText(RichDocument& Document, const QString& Text);

// The colour of word Index: red, green, blue, olive, fuchsia in turn.
QColor WordColor(int Index);
// Draws the underlines of the words in one painted text box: Text is the
// box's text, Start where it begins in the item's text, Rect its rectangle.
void PaintWordUnderlines(const RichItem& Item, const StyleSheet& Sheet, const QString& Text, int Start,
                         const QRect& Rect, QPainter& Painter, const QStringList& Words);
