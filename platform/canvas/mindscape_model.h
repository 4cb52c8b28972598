// The mind-map canvas without its window: the list of cells in drawing order,
// the default styles of new cells and connectors, selection and focus, the
// layout operations, the content extent and the two scroll positions, clamped
// the way the scroll bars clamp them. The canvas widget owns one and hands it
// its client size.
#pragma once

#include "mindmap_cell.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct TmmRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TmmRect&, const TmmRect&) = default;
};

class TVelmPngImageList;
class QMenu;
class QWidget;

// An ARGB colour as a plain colour of the controls ($00BBGGRR), alpha dropped.
std::uint32_t PlainColor(TColor32 Color);

class TMindscapeModel {
public:
    // The defaults of a new canvas; InternalIdCounter := 0.
    TMindscapeModel();
    virtual ~TMindscapeModel() = default;
    TMindscapeModel(const TMindscapeModel&) = delete;
    TMindscapeModel& operator=(const TMindscapeModel&) = delete;

    int UpdateCount = 0;
    bool Modified = false;
    int DefaultCell_Width = 100, DefaultCell_Height = 75;
    TColor32 DefaultCell_TitleBackground = 0xFFFFFF00u;
    TColor32 DefaultCell_BodyBackground = 0xFFFFFFFFu;
    TColor32 DefaultCell_BorderColor = 0xFF000000u;
    std::uint32_t DefaultCell_BorderWidth = 2;
    bool DefaultCell_BorderVisible = true;
    bool DefaultCell_ShadowVisible = false;
    TColor32 DefaultCell_ShadowColor = 0xFF7F7F7Fu;
    int DefaultCell_ShadowOffsetX = 15, DefaultCell_ShadowOffsetY = 15;
    int DefaultCell_ShadowBlur = 10;
    int DefaultCell_ShadowIntensity = 128;
    TColor32 DefConnector_LineColor = 0;
    int DefConnector_LineWidth = 0, DefConnector_ConnectorType = 0;
    bool DefConnector_StaticFromPos = false;
    int DefConnector_iFromPos = 0;
    bool DefConnector_StaticToPos = false;
    int DefConnector_iToPos = 0;
    int DefConnector_ToArrowHeadSize = 0, DefConnector_ToArrowHeadTailSize = 0, DefConnector_ToArrowHeadType = 0;
    TColor32 DefConnector_ToArrowColor = 0;
    int DefConnector_FromArrowHeadSize = 0, DefConnector_FromArrowHeadTailSize = 0,
        DefConnector_FromArrowHeadType = 0;
    TColor32 DefConnector_FromArrowColor = 0;
    bool SizeSetsDefaultWidth = false, SizeAllCells = false, ShowSizeHandles = true,
         ShowConnectHandle = false;
    bool ConnectorPointsValid = false;
    bool CanMoveCells = true;
    int ContentWidth = 0, ContentHeight = 0;
    std::vector<std::unique_ptr<TmmObjectBase>> Cells;  // drawing order, last on top
    // Fills the Unfilled cells a picture is about to show, all of one
    // picture in one call (their flags are cleared first); unset: nothing is
    // filled. A long list of cells thus reads only what comes into view.
    std::function<void(const std::vector<TmmObjectBase*>& Cells)> FillCells;
    TmmObjectBase* FocusedCell = nullptr;
    TmmObjectBase* HotCell = nullptr;
    TmmConnector* FocusedConnector = nullptr;
    TmmObjectBase* FocusedConnectorOwner = nullptr;
    TmmConnector* HotConnector = nullptr;
    int SelectedCount = 0;
    int GridSize = 16, SnapDistance = 4;
    bool ShowGrid = false, SnapToGrid = false, AutoArrange = true;
    int PageMarginLeft = 10, PageMarginRight = 10, PageMarginTop = 10, PageMarginBottom = 10;
    int CellSpacingH = 10, CellSpacingV = 10;
    bool CanSizeLeft = true, CanSizeTop = true, CanSizeRight = true, CanSizeBottom = true;
    TColor32 CanvasColor;
    int BackDrawMode = 0;
    bool BackDraw = true, FullDragPaint = false, UseCellEditors = false, ReadOnly = false,
         Connecting = false;
    void* EditorOwner = nullptr;
    // The canvas's back picture (BackDraw, BackDrawMode).
    QImage BackImage;
    // The image lists of the title bars (not owned): cell images by
    // ImageIndex, flag icons by IconImageIndex, and the small icons (the
    // connect handle is image 48).
    TVelmPngImageList* CellImages = nullptr;
    TVelmPngImageList* FlagImages = nullptr;
    TVelmPngImageList* SmallImages = nullptr;
    // A sizing drag is under way: the cells marked Moving are being sized.
    bool Sizing = false;

    // The control's client area (the scroll bars lie over its right and
    // bottom edges), and the scroll bars' state: positions within 0 .. range
    // less the visible part. A bar is visible exactly when its range is above 0.
    int ClientWidth = 0, ClientHeight = 0;
    int HorzPosition = 0, VertPosition = 0;
    int HorzRange = 0, VertRange = 0;

    // The window the cells' editors lie on and the popup menu they show;
    // a canvas without a window (nullptr) makes no editors.
    virtual QWidget* EditorParent() { return nullptr; }
    virtual QMenu* EditorPopupMenu() const { return nullptr; }

    // Called by RefreshView (the widget repaints); may be empty.
    std::function<void()> OnRefresh;
    // Called when a cell's editor has just been made (TmmObjectBase::Editor);
    // may be empty.
    std::function<void(TmmObjectBase& Cell)> OnEditorMade;
    // Reads a cell's stored description text into its document
    // (TmmObjectBase::SetStoredDescription) when the document is first
    // wanted; may be empty (the text is then not read).
    std::function<void(TmmObjectBase& Cell, const QString& Text)> OnReadDescription;

    // The palette's window colour as opaque ARGB.
    static TColor32 PaletteWindowColor();
    // A palette entry (a TColor of foundation/controls/palette.h) as opaque ARGB.
    static TColor32 PaletteColor(std::uint32_t Entry);

    // Copies the DefConnector_ style into C (all but LinkToId and the points).
    void CopyDefConnectorStyle(TmmConnector& C) const;
    void Clear();
    // A new note block at (X, Y), centred on the client area when X is -1.
    TmmObjectBase* AddNoteBlock(int X, int Y);
    // A note block made of a dropped or pasted text; result 0.
    int AddTextCell(int X, int Y, const QString& Text);
    void SelectAll(bool Value);
    void SetCellSelected(TmmObjectBase* Cell, bool Value);
    void UpdateSelectedCount();
    int IndexOfCell(const TmmObjectBase* Cell) const;
    int IndexOfInternalId(int Id) const;
    TmmObjectBase* FindCellByInternalId(int Id) const;
    // Topmost cell whose region at (X, Y) is the body, or nullptr.
    TmmObjectBase* CellAt(int X, int Y) const;
    void MoveCell(TmmObjectBase* Cell, int NewIndex);
    void BringToFront();
    void SendToBack();
    void BeginUpdate() { ++UpdateCount; }
    void EndUpdate();
    void UpdateView();
    void RefreshView();
    void UpdateExtent();
    // Ranges and positions from the content; the widget also updates its bars.
    virtual void UpdateScrollBars();
    TmmRect GetContentRect() const;
    TmmRect GetSelectionRect() const;
    void ArrangeCells();
    void ScrollCellIntoView(const TmmObjectBase* Cell);
    void ScrollToContentOrigin(int Offset);
    // Snaps Y, then X, to the grid when within Distance; true when either moved.
    bool SnapPoint(int Distance, int& Y, int& X) const;
    // Sets the positions, clamped to 0 .. range less the client size.
    // The widget also moves its bars.
    virtual void SetHorzPosition(int Value);
    virtual void SetVertPosition(int Value);

    // Thickness of the two scroll bars: the scroll corner is the square of
    // this size in the bottom right corner of the client area.
    static constexpr int ScrollBarSize = 16;

    int RefreshCount = 0;  // number of RefreshView calls, for the widget and tests

private:
    void ClearFocus();
    // InternalIdCounterResets() when this canvas last raised the counter
    // above the ids it holds (-1: never).
    int FIdsCheckedAt = -1;
};
