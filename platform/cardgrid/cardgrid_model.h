// The business-card grid without its window: the cards in paint order, the
// grid's properties and the defaults of new cards, selection and focus, the
// layout in rows or columns, the hit test of a point against a card, the
// content size and the state of the two scroll bars (origin, range, page,
// position, enabled, visible). The grid widget (contact_grid.h) derives from
// it and carries the real bars; the mouse and key rules (cardgrid_input.h) and
// the painter (cardgrid_painting.h) work on it. Positions of cards are content
// coordinates; the view shows the content from the two scroll positions on.
#pragma once

#include "platform/cardgrid/cardgrid_cell.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

enum class TcgButton { Left, Right, Middle };

// Modifier keys and the mouse buttons held at an event.
struct TcgShiftState {
    bool Ctrl = false, Shift = false, Alt = false;
    bool Left = false, Right = false, Middle = false;
};

// The area of a card under a point, in the order the hit test tries them.
enum class TcgHitArea { None, ExpandBox, BottomEdge, TopEdge, LeftEdge, RightEdge, Footer, Body };

// One scroll bar. Positions are content coordinates of the view's edge and
// run from Origin to Origin + Range - Page.
struct TcgBarState {
    int Origin = 0;
    int Range = 0;
    int Page = 0;  // also the increment
    int Position = 0;
    bool Enabled = false;
    bool Visible = false;
    int MaxPosition() const { return Origin + (Range > Page ? Range - Page : 0); }
};

// The most columns the fixed-column layout keeps cursors for.
inline constexpr int MaxLayoutColumns = 1000;
// Thickness of the scroll bars.
inline constexpr int CardGridBarSize = 16;

class TcgGridModel {
public:
    // Create: the defaults below, the card counter reset, the arrow pictures.
    TcgGridModel();
    virtual ~TcgGridModel();
    TcgGridModel(const TcgGridModel&) = delete;
    TcgGridModel& operator=(const TcgGridModel&) = delete;

    // Cards in paint order (later ones lie above) and keyboard order.
    std::vector<std::unique_ptr<TcgCellObject>> Cells;
    TcgCellObject* FocusedCell = nullptr;
    int SelectedCount = 0;
    int Orientation = 0;  // 0 rows, 1 columns
    bool AutoArrange = true;
    bool FixedColumns = false;
    int ColumnCount = 0;
    int MarginLeft = 10, MarginRight = 10, MarginTop = 10, MarginBottom = 10;
    int SpacingH = 10, SpacingV = 10;
    int GridStep = 10;
    int SnapDistance = 5;
    bool SnapToGrid = false;
    bool ShowGridLines = false;
    bool ResizeLeft = true, ResizeTop = true, ResizeRight = true, ResizeBottom = true;
    bool ResizeAllCells = false;
    bool SyncCardWidth = false;
    bool AutoHeight = false;
    int BorderWidth = 2;
    TColor32 BackColor;  // clNone: the palette window colour
    QImage BackPicture;
    bool ShowBackPicture = true;
    int BackPictureMode = 0;  // 0 tiled with the content, 1 tiled from the view, 2 centred, 3 stretched
    QImage HeaderPicture;
    bool UseHeaderPicture = false;
    bool ShowArrows = true;
    bool ShowSelection = true;
    bool PaintDraggedCells = false;
    bool AutoHideScrollBars = true;
    bool ShowHorzScrollBar = true;
    bool Modified = false;
    int UpdateLock = 0;
    int DefCellWidth = 100, DefCellHeight = 75;
    TColor32 DefHeaderColor = 0xFFFFFF00u;
    TColor32 DefBodyColor;
    TColor32 DefBorderColor = 0xFF000000u;
    int DefBorderWidth = 2;
    bool DefShowBorder = true;
    bool DefShowShadow = false;
    TColor32 DefShadowColor = 0xFF7F7F7Fu;
    int DefShadowOffsetX = 5, DefShadowOffsetY = 5;
    int DefShadowBlur = 5;
    int DefShadowAlpha = 128;
    TVelmPngImageList* DefImages = nullptr;   // not owned
    TVelmPngImageList* DefImages2 = nullptr;  // not owned

    // The state between calls.
    int ContentWidth = 0, ContentHeight = 0;
    // The control's size; the bars lie over its right and bottom edges.
    int ClientWidth = 0, ClientHeight = 0;
    TcgBarState HorzBar, VertBar;
    // An edge drag is under way: the cards marked Dragging are being resized.
    bool Sizing = false;
    // The expand and collapse arrows (premultiplied ARGB).
    QImage ArrowUp, ArrowDown;

    // Events.
    using TNotifyEvent = std::function<void(TcgGridModel& Sender)>;
    using TCellMouseClickUpEvent = std::function<void(TcgGridModel& Sender, TcgButton Button, TcgShiftState Shift,
                                                      int X, int Y, TcgCellObject* oRec)>;
    using TCellDataLaunchHyperLinkEvent =
        std::function<void(TcgGridModel& Sender, const QString& URL, TcgCellObject* oRec, TcgCellData* cRec)>;
    TNotifyEvent OnModified;
    TNotifyEvent OnDoubleClick;
    TNotifyEvent OnFocusedCellChanged;
    TCellMouseClickUpEvent OnMouseClickUp;
    TNotifyEvent OnScroll;
    TCellDataLaunchHyperLinkEvent OnLaunchHyperLink;

    // The palette's window colour as opaque ARGB.
    static TColor32 PaletteWindowColor();
    // A palette colour as opaque ARGB.
    static TColor32 PaletteColor(TColor Entry);

    // A card at (X, Y) with the grid's defaults, appended; X = -1 centres a
    // default-sized card on the control. Snapped with SnapToGrid. No repaint.
    TcgCellObject* AddCell(int X, int Y);
    // Gives a card made unfilled (TcgCellObject::Filled false) its notes and
    // lines; called once per such card, just before the card is first
    // measured or painted, so that a grid of many cards reads the content
    // of the cards in view only. Null: cards are made whole.
    std::function<void(TcgCellObject& Card)> FillCell;
    // Runs FillCell for Card unless it is filled already (it is marked
    // filled first, so a FillCell that fails leaves it empty, not retried).
    void FillCard(TcgCellObject& Card) const;
    // Frees every card, the back picture; BackColor, BackPictureMode and
    // ShowBackPicture back to their cleared values; card counter reset; refresh.
    void ClearCells();
    // Frees the selected cards; re-arranges (heights recalculated) with AutoArrange; refresh.
    void DeleteSelectedCells();

    void SelectAll(bool Selected);
    // Nothing for a null card.
    void SetCellSelected(TcgCellObject* Card, bool Selected);
    // Selects the cards at list positions FromIndex..ToIndex, deselects the rest.
    void SelectRange(int FromIndex, int ToIndex);
    void RecountSelection();
    int FirstSelectedIndex() const;
    int IndexOfCell(const TcgCellObject* Card) const;
    TcgCellObject* FirstCell() const;
    TcgCellObject* LastCell() const;
    TcgCellObject* PrevCell(const TcgCellObject* Card) const;
    TcgCellObject* NextCell(const TcgCellObject* Card) const;
    // Scrolls so that the card's top-left corner shows when any corner lies
    // outside the view; refreshes in every case.
    void ScrollIntoView(const TcgCellObject* Card);

    // The union of all cards' rectangles from (MaxInt, MaxInt, 0, 0).
    TcgRect GetCellsBounds() const;
    TcgRect GetSelectionBounds() const;
    void UpdateContentSize();
    // The bars' states from the content (no scroll events meanwhile); the
    // widget then brings its real bars in line (BarsChanged).
    void UpdateScrollBars();
    void Refresh();
    void ArrangeCells(bool RecalcHeights);
    // The card's content height (AutoHeight), else its height; 0 for none.
    int MeasureCell(TcgCellObject* Card) const;

    // The area of Card under the content point (X, Y).
    static TcgHitArea HitTestCell(const TcgCellObject& Card, int X, int Y);
    // The hyperlink line of an expanded card under the content point, or nullptr.
    static TcgCellData* HyperlinkAt(const TcgCellObject& Card, int X, int Y);
    // The topmost visible card under the content point, with its area.
    TcgCellObject* CardAt(int X, int Y, TcgHitArea* Area = nullptr) const;

    // Sets a scroll position from code, clamped to the bar (no OnScroll).
    void SetHorzPosition(int Value);
    void SetVertPosition(int Value);
    // The user moved a bar: repaint and OnScroll (not while the bars are updated).
    void UserScrolled();
    // Snaps Value to the nearest multiple of GridStep when within SnapDistance.
    int Snapped(int Value) const;

    bool UpdatingBars() const { return updatingBars_ > 0; }

    // Called when the view must be painted again, and after the bars' states
    // changed; the widget overrides both.
    virtual void Invalidate() {}
    virtual void BarsChanged() {}

    int InvalidateCount = 0;  // for tests

private:
    void updateBar(TcgBarState& Bar, int Content, int Size, int BoundsStart, bool MayShow);
    void setPosition(TcgBarState& Bar, int Value);
    int updatingBars_ = 0;
};
