// TvelmContactGrid: the business-card grid as a widget that the contacts,
// mail, bookmarks, resources, vault and home windows place and fill. It is
// the grid model (cardgrid_model.h: cards, properties, layout, bars' state)
// with a paint buffer drawn by PaintTo (cardgrid_painting.h), two themed
// range bars lying over its right and bottom edges, and the published
// events. Mouse, wheel and keys go through the rules of cardgrid_input.h.
#pragma once

#include "platform/cardgrid/cardgrid_input.h"
#include "platform/cardgrid/cardgrid_model.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class TRangeBar;

class TvelmContactGrid : public QWidget, public TcgGridModel, private TcgGridInputHost {
public:
    // Create: the model's defaults, both bars as children (16 pixels thick,
    // borderless, themed with the palette's face colour), arrow keys reaching
    // the control, hover feedback.
    explicit TvelmContactGrid(QWidget* Owner = nullptr);
    // Destroy: the bars with the widget, every card with its lines and links.
    ~TvelmContactGrid() override;

    // Raised when the pointer passes the drag threshold after a press on a
    // card (AutoArrange on, no edge armed): the owner starts its drag of the
    // selected cards here. The press ends with it.
    TNotifyEvent OnStartDrag;

    // The interaction state (double click, edges, panning, cursor, hint).
    const TcgGridInput& Input() const { return *input_; }
    // The clock of double clicks and of the pan timer: the real one unless a
    // test gives its own (kept alive by the caller; nullptr: the real one).
    void SetClock(TCanvasClock* Clock);

    TRangeBar* HorzScrollBar() const { return horzScrollBar_; }
    TRangeBar* VertScrollBar() const { return vertScrollBar_; }

    // The control took its size: with AutoArrange the cards are arranged
    // again (heights kept); the bars are updated and laid along the edges.
    void Resize();

    // TcgGridModel: repaint; bring the real bars in line with their states.
    void Invalidate() override;
    void BarsChanged() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeBars();
    // TcgGridInputHost.
    void TakeFocus() override;
    void SetCursor(TcgCursor Cursor) override;
    void ShowHint(const QString& Text, int X, int Y) override;
    void CancelHint() override;
    void BeginDrag() override;

    std::unique_ptr<TCanvasClock> realClock_;
    std::unique_ptr<TcgGridInput> input_;
    TRangeBar* horzScrollBar_ = nullptr;
    TRangeBar* vertScrollBar_ = nullptr;
    QImage buffer_;
    quint64 lastPressTimestamp_ = 0;
};
