// TMindscape: the mind-map canvas as a widget that the windows place and
// configure. It is the canvas model (mindscape_model.h: cells, settings,
// layout, extent and scroll positions, under the names the windows use) with
// a paint buffer drawn by RenderTo (mindmap_painting.h), two themed range bars
// (foundation/rangebar) lying over its right and bottom edges, and the
// published events. Mouse, wheel and keys go through the interaction rules
// (mindscape_input.h); the cells' editors lie over the canvas as children.
#pragma once

#include "platform/canvas/mindscape_input.h"
#include "platform/canvas/mindscape_model.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class TRangeBar;

class TMindscape : public QWidget, public TMindscapeModel, private TMindscapeInputHost {
public:
    // Create: the model's defaults, both bars as children (16 pixels thick,
    // vertical increment 8, default style), arrow keys reaching the control.
    explicit TMindscape(QWidget* Owner = nullptr);
    // Destroy: the bars, the focus references, every cell and the back picture.
    ~TMindscape() override;

    // A plain notification with the canvas as sender.
    using TNotifyEvent = std::function<void(TMindscape& Sender)>;
    TNotifyEvent OnModified;            // cells moved or sized by the mouse
    TNotifyEvent OnDoubleClick;         // a second press within 500 ms
    TNotifyEvent OnFocusedCellChanged;  // released over a cell's top-left 18 x 18 pixels
    TNotifyEvent OnPickingCell;         // a click ended connecting mode
    TNotifyEvent OnScroll;              // the user moved a scroll bar

    // The inherited mouse events, fired before the canvas's own handling
    // (window coordinates).
    using TMouseEvent = std::function<void(TMindscape& Sender, TmmButton Button, TmmShiftState Shift, int X, int Y)>;
    using TMouseMoveEvent = std::function<void(TMindscape& Sender, TmmShiftState Shift, int X, int Y)>;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Each fires its event; nothing without a handler.
    void DoModified() override;
    void DoDoubleClick() override;
    void DoFocusedCellChanged() override;
    void DoPickingCell() override;

    // The interaction state (double click, drags, panning, cursor, hint).
    const TMindscapeInput& Input() const { return *input_; }
    // The clock of double clicks and of the pan timer: the real one unless a
    // test gives its own (kept alive by the caller; nullptr: the real one).
    void SetClock(TCanvasClock* Clock);
    // The canvas's popup menu, also shown by the cells' editors.
    void SetPopupMenu(QMenu* Menu);
    QMenu* PopupMenu() const;
    QWidget* EditorParent() override { return this; }
    QMenu* EditorPopupMenu() const override { return PopupMenu(); }

    TRangeBar* HorzScrollBar() const { return horzScrollBar_; }
    TRangeBar* VertScrollBar() const { return vertScrollBar_; }

    // The model's ranges and positions (extent plus 100 pixels), then the
    // bars: enabled, range, increment and visibility, the palette's style and
    // colours. No scroll event fires while this runs.
    void UpdateScrollBars() override;
    void SetHorzPosition(int Value) override;
    void SetVertPosition(int Value) override;
    // The control took its size: with AutoArrange the cells are arranged
    // again; the bars are updated and laid along the edges.
    void Resize();
    // The editors of the cells are placed by the interaction layer: no effect here.
    void LayoutEditors() {}
    // The user moved a bar: repaint, LayoutEditors, OnScroll (not while the
    // bars are being updated).
    void HorzScrollChange();
    void VertScrollChange();
    // Saves the whole map as a picture or web page (mindmap_export.h).
    void ExportImage(int Kind, const QString& FileName);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void syncBar(TRangeBar& Bar, int Range, int Window, int Position);
    // TMindscapeInputHost.
    void TakeFocus() override;
    void DoMouseDown(TmmButton Button, TmmShiftState Shift, int X, int Y) override;
    void DoMouseMove(TmmShiftState Shift, int X, int Y) override;
    void DoMouseUp(TmmButton Button, TmmShiftState Shift, int X, int Y) override;
    void ShowCellEditor(TmmObjectBase& Cell) override;
    void SetCursor(TmmCursor Cursor) override;

    std::unique_ptr<TCanvasClock> realClock_;
    std::unique_ptr<TMindscapeInput> input_;
    QPointer<QMenu> popupMenu_;

    TRangeBar* horzScrollBar_ = nullptr;
    TRangeBar* vertScrollBar_ = nullptr;
    int updatingBars_ = 0;
    QImage buffer_;
};

// The two ways the windows set the canvas up: the mind maps window's map
// editor (free layout, connect handle, cell editors), and the block views of
// folders and items (arranged, fixed, only right-edge sizing of all cells).
void UseMapEditorSettings(TMindscapeModel& Canvas);
void UseBlockViewSettings(TMindscapeModel& Canvas);
