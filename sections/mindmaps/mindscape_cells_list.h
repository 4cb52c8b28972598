// The rules of the mind maps window's "List" tab and of its in-place title
// editor, without widgets: which rows the cells list holds (one per block in
// the canvas's list order, under each one row per connector whose target
// still exists), their texts, their pictures and their order, and where the
// title editor lies over the canvas and when scrolling takes it away. The
// window (mindscape_form_list.cpp) fills its tree and places its editor
// from these. Indexes are indexes of the canvas's Cells.
#pragma once

#include <QRect>
#include <QString>

#include <vector>

class TMindscapeModel;
class TmmObjectBase;

// The small images of the data module a row shows beside its block.
inline constexpr int kCellImageBoth = 184;      // connectors out and in
inline constexpr int kCellImageOutgoing = 185;  // connectors of its own
inline constexpr int kCellImageIncoming = 186;  // another block connects to it

struct TCellsListRow {
    int Index = -1;
    std::vector<int> Children;  // the targets' indexes, one per connector
};

// The rows in the canvas's list order; a connector whose target is gone
// gives no child.
std::vector<TCellsListRow> CellsListRows(const TMindscapeModel& Canvas);

// "3: Budget"; an index outside the list as its number alone.
QString CellsListText(const TMindscapeModel& Canvas, int Index);

// kCellImageBoth, kCellImageOutgoing, kCellImageIncoming or -1 for a block
// that has no connectors either way (or an index outside the list).
int CellsListImage(const TMindscapeModel& Canvas, int Index);

// CellsListImage of every block at once (one pass over the connectors).
std::vector<int> CellsListImages(const TMindscapeModel& Canvas);

// Whether the title of block A sorts before that of block B: not
// case-sensitive, by the program's text order; equal titles keep the list
// order (stable).
bool CellsListTitleLess(const TMindscapeModel& Canvas, int A, int B);

// Rows sorted by title, ascending or descending, children under each row
// sorted the same way.
void SortCellsListRows(const TMindscapeModel& Canvas, std::vector<TCellsListRow>& Rows, bool Descending);

// ---- The in-place title editor. CanvasLeft and CanvasTop are the canvas's
// position in the editor's parent.

// The editor's rectangle over Cell's title: 16 pixels in from the block's
// left (its icon), as high as Height, as wide as the block less 16.
QRect TitleEditorRect(const TMindscapeModel& Canvas, const TmmObjectBase& Cell, int CanvasLeft, int CanvasTop,
                      int Height);

// Whether canvas point (X, Y) of the control (scroll positions applied)
// lies in Cell's 20-pixel title strip.
bool InTitleStrip(const TMindscapeModel& Canvas, const TmmObjectBase& Cell, int X, int Y);

// Whether the title, scrolled where the canvas now shows it, lies outside
// the canvas's client area for an editor of EditorWidth x EditorHeight: the
// editing then ends.
bool TitleLeftCanvas(const TMindscapeModel& Canvas, const TmmObjectBase& Cell, int EditorWidth, int EditorHeight);
