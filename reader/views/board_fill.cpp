// Filling the board from a notebook; see board_fill.h.
#include "reader/views/board_fill.h"

#include "foundation/controls/palette.h"
#include "foundation/ebook/ebook_stream.h"
#include "reader/views/board_model.h"

#include <QColor>

namespace reader {

namespace {
// Setting the top byte makes the result opaque whatever alpha the conversion gave. The canvas and
// the title font use this, while the block colours of a cell are copied as stored.
TColor32 windowsColorToArgb(std::int32_t Color) { return ToQColor(static_cast<TColor>(Color)).rgba() | 0xFF000000u; }

// Kind 1, negative kinds and those above 5 get no cell.
bool shownOnBoard(std::int32_t Kind) { return Kind == 0 || (Kind >= 2 && Kind <= 5); }
}  // namespace

void FillBoardFromNotebook(TMindscapeModel& Board, const zt::ebook::Book& Book, int NotebookIndex) {
    Board.ClearCells();
    // A bad index ends here, with the board cleared and nothing else set.
    if (NotebookIndex < 0 || NotebookIndex >= int(Book.nodes.size())) return;
    const zt::ebook::BookNode& notebook = Book.nodes[NotebookIndex];
    const zt::ebook::TNodeDataV4& data = notebook.data;
    Board.AutoArrange = data.flowLayout == 1;
    // A stored 0 counts as no colour chosen and gives the window colour.
    Board.fCanvasBackColor = windowsColorToArgb(data.backgroundColor == 0 ? zt::ebook::kWindowColor : data.backgroundColor);
    Board.fCanvasBackDrawMode = data.backgroundDrawMode;
    if (!data.content.isEmpty()) {
        QImage picture;
        // Decoded into a local image first, so data that is not a PNG leaves the board's own image
        // untouched.
        if (picture.loadFromData(data.content, "PNG")) {
            Board.fCanvasBackImage = picture;
            Board.fCanvasBackDraw = true;
        }
    }

    const zt::ebook::TreeFont& tree = Book.treeFont;
    for (int childIndex : notebook.children) {
        const zt::ebook::TNodeDataV4& note = Book.nodes[childIndex].data;
        if (!shownOnBoard(note.kind)) continue;
        // Must be taken before AddNoteBlock adds to the count. Skipped children do not count: with
        // kinds 0, 1 and 2, the third child gets 1.
        const int cellsBefore = int(Board.Cells.size());
        TmmObjectBase& cell = Board.AddNoteBlock(-1, -1);
        cell.InternalId = note.id;
        cell.Width = note.cellWidth;
        cell.Height = note.cellHeight;
        cell.Left = note.cellLeft;
        cell.Top = note.cellTop;
        // Comes after the stored size and place are copied, which would otherwise overwrite the
        // position it sets.
        StackUnplacedCell(cell, cellsBefore);
        // A note without a font name of its own takes the tree's.
        cell.TitleFont.Name = note.fontName.isEmpty() ? tree.name : note.fontName;
        cell.TitleFont.Size = NoteTitleFontSize(note.fontSize, tree.size);
        cell.TitleFont.Color = windowsColorToArgb(note.fontColor);
        cell.TitleFont.Bold = note.bold != 0;
        cell.TitleFont.Italic = note.italic != 0;
        cell.TitleFont.Underline = note.underline != 0;
        cell.TitleFont.StrikeOut = note.strikeOut != 0;
        cell.TitleText = note.title;
        cell.DescriptionText = note.description;
        cell.IconImageIndex = note.imageIndex;
        if (note.kind == 3 || note.kind == 4) cell.BackImageStyle = 2;
        // The flag is set only when the picture decodes. Notes hold BMP data, unlike the PNG of
        // the notebook.
        if (!note.picture.isEmpty() && cell.fBackImage.loadFromData(note.picture, "BMP")) cell.ShowBackImage = true;
        cell.TitleBackground = note.cellTitleBackground;
        cell.BodyBackground = note.cellBodyBackground;
        cell.BorderColor = note.cellBorderColor;
        cell.BorderWidth = note.cellBorderWidth;
        cell.BorderVisible = note.cellBorderVisible != 0;
        cell.ShadowVisible = note.cellShadowVisible != 0;
        cell.ShadowColor = note.cellShadowColor;
        cell.ShadowOffsetX = note.cellShadowOffsetX;
        cell.ShadowOffsetY = note.cellShadowOffsetY;
        cell.ShadowBlur = note.cellShadowBlur;
        cell.ShadowIntensity = note.cellShadowIntensity;
    }
    // Arranging waits until every cell has its size, and the extent comes last because arranging
    // moves cells.
    if (Board.AutoArrange) Board.ArrangeCells();
    Board.UpdateExtent();
}

}  // namespace reader
