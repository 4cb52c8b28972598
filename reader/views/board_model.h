// The reader's notebook board without its window: the cells in drawing order,
// their defaults, the row arrangement, the content extent, the scroll-bar
// figures, hit testing with the 5-pixel edge bands and the press/release
// rules (double click on a clock that tests can set). The board widget owns
// one and hands it its client size. This is the reader's own small board: no
// connectors, grid, footers, moving or sizing.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace reader {

using TColor32 = std::uint32_t;  // alpha, red, green, blue

struct TBoardFont {
    QString Name;
    int Size = 8;  // points
    TColor32 Color = 0xFF000000u;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

enum class TCellHit { Outside, Inside, TopEdge, BottomEdge, LeftEdge, RightEdge };

// One cell of the board; coordinates are content pixels.
class TmmObjectBase {
public:
    int InternalId = 0;
    int Left = 0, Top = 0, Width = 100, Height = 75;
    QString Identifier;  // a new GUID without braces
    QString TitleText, DescriptionText;
    TBoardFont TitleFont, DescriptionFont;
    TColor32 TitleBackground = 0xFFFFFF00u;
    TColor32 BodyBackground = 0xFFFFFFFFu;
    TColor32 BorderColor = 0xFF000000u;
    TColor32 ShadowColor = 0xFF7F7F7Fu;
    int BorderWidth = 2;
    bool BorderVisible = true, ShadowVisible = false, ShowBackImage = false;
    bool TitleVisible = true, DescriptionVisible = true;
    int IconImageIndex = 0;
    int BackImageStyle = 0;  // 0 picture at the left of the body, 2 at its top
    QImage fBackImage;
    int ShadowOffsetX = 15, ShadowOffsetY = 15, ShadowBlur = 10, ShadowIntensity = 128;
    bool Selected = false;
    QImage ShadowPicture;  // built on first paint, then kept

    // Inside the rectangle, else the edge whose 5-pixel band outside it (along
    // the edge's length) holds the point, else Outside.
    TCellHit HitTest(int X, int Y) const;
    // The point lies within the cell's top-left 18 x 18 pixels.
    bool InCorner(int X, int Y) const;
};

// Figures of one scroll bar: range 0 (disabled, hidden) or the content size
// with the control size as page and step.
struct TBoardScrollBar {
    int Range = 0, Page = 0, Step = 1, Position = 0;
    bool Enabled = false;
};
TBoardScrollBar BoardScrollBarFor(int ContentSize, int ControlSize);

// The title font size of a cell filled from a note: the note's size when 1 to
// 499, else the contents tree's size.
int NoteTitleFontSize(int NoteSize, int TreeSize);
// A cell filled from a note whose stored Left or Top is below 1 is stacked:
// Left 50, Top (Height + 10) x CellsBefore + 5.
void StackUnplacedCell(TmmObjectBase& Cell, int CellsBefore);

class TMindscapeModel {
public:
    TMindscapeModel();
    virtual ~TMindscapeModel() = default;
    TMindscapeModel(const TMindscapeModel&) = delete;
    TMindscapeModel& operator=(const TMindscapeModel&) = delete;

    std::vector<std::unique_ptr<TmmObjectBase>> Cells;  // drawing order, last on top
    TmmObjectBase* FocusedCell = nullptr;
    int SelectedCount = 0;
    TColor32 fCanvasBackColor = 0xFFFFFFFFu;
    QImage fCanvasBackImage;
    int fCanvasBackDrawMode = 0;  // 0 tiled with content, 1 tiled to view, 2 centred, 3 stretched
    bool fCanvasBackDraw = false;
    bool AutoArrange = true;
    bool ReadOnly = false;
    int MarginLeft = 10, MarginRight = 10, MarginTop = 10, MarginBottom = 10;
    int SpacingHorizontal = 10, SpacingVertical = 10;
    int ContentWidth = 0, ContentHeight = 0;
    int ClientWidth = 0, ClientHeight = 0;  // set by the widget
    int ScrollX = 0, ScrollY = 0;           // scroll-bar positions

    // Milliseconds of a steady clock; tests replace it.
    std::function<std::uint32_t()> Clock;

    // Forgets the focus, frees the cells, empties the background picture and
    // restores its colour (0xFFFFFFFF), mode 0 and no picture.
    void ClearCells();
    // Appends a cell with the defaults ("Cell n", 100 x 75); X = -1 centres it
    // in the client area.
    TmmObjectBase& AddNoteBlock(int X, int Y);
    // Lays the cells out in rows within the client width.
    void ArrangeCells();
    // The content extent from the cells' bounding rectangle (0 x 0 without cells).
    void UpdateExtent();
    TBoardScrollBar HorizontalBar() const { return BoardScrollBarFor(ContentWidth, ClientWidth); }
    TBoardScrollBar VerticalBar() const { return BoardScrollBarFor(ContentHeight, ClientHeight); }
    void SelectAll(bool Value);
    void UpdateSelectedCount();
    // The topmost cell whose rectangle or edge bands hold the content point.
    TmmObjectBase* CellAt(int X, int Y, bool InsideOnly = false) const;

    // A press at a content point. Returns true when it was a double click (less
    // than 500 ms after the previous press): the double-click flag is set and
    // nothing else changes. Otherwise focus and selection follow the point.
    bool Press(int X, int Y);
    // A release. Returns false when it ended a double click (nothing fires);
    // else true (OnMouseUp fires) and FocusedChanged tells whether the point
    // lies in some cell's top-left corner.
    bool Release(int X, int Y, bool& FocusedChanged);
    bool DoubleClickFlag() const { return doubleClick_; }

private:
    int cellNumber_ = 0;
    std::uint32_t lastPress_ = 0;
    bool pressed_ = false;
    bool doubleClick_ = false;
};

}  // namespace reader
