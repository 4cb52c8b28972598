// The table a list prints as: the visible columns of an item view over its
// model, a caption row, then every row of the model in tree order (collapsed
// branches included), the main column's text indented two blanks per level,
// and after the table the line "Total number of items: " with the count.
// The print preview's AddTreeTable puts it into its document; the rules
// live here so a test needs no window.
#pragma once

#include <optional>

class QAbstractItemView;
class RichDocument;

// Text styles of the preview's sheet the table uses: captions, cells, the
// total's words and its number.
inline constexpr int kTreeTableCaptionStyle = 2;
inline constexpr int kTreeTableCellStyle = 0;
inline constexpr int kTreeTableTotalStyle = 0;
inline constexpr int kTreeTableCountStyle = 1;

// Appends the table and the total line to Document (whose sheet has the
// styles above). Returns the number of rows listed (the count printed).
// A view without a model gives a table of no rows and a count of 0.
int AppendTreeTable(RichDocument& Document, const QAbstractItemView& View);

// The smallest text size, in points, FitTreeTableToWidth sets.
inline constexpr int kTreeTableLeastPoints = 4;

// A list of more columns than the page is wide: a copy of Document (margins
// left out, as the pages lay it out) whose text styles are set a point
// smaller at a time, down to kTreeTableLeastPoints, until it is at most Width
// pixels wide. Nothing when Document fits as it is.
std::optional<RichDocument> FitTreeTableToWidth(const RichDocument& Document, int Width);
