// The page strip at the left of the print preview: a thumbnail of every page
// stacked from the top (rows of PageStripGeometry), the page numbers, the
// current page filled and framed, a frame round the page under the pointer,
// and a vertical range bar over page count x row height that scrolls it.
//
// Each page's thumbnail is rendered once per pagination (the paginator's
// format count) when it first comes into view, and kept; a repaint draws
// only the kept pictures, so long documents scroll and repaint quickly.
//
// TGaugeBar is the preview's "Go to page:" and "Zoom:" bars: a horizontal
// range bar with a minimum and a maximum. Main thread only.
#pragma once

#include "foundation/rangebar/range_bar.h"
#include "app/printing/preview_rules.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

class RichPrint;

class TGaugeBar : public TRangeBar {
public:
    explicit TGaugeBar(QWidget* parent = nullptr);
    // REQUIRES: Min <= Max. The position is brought inside.
    void SetMinMax(int Min, int Max);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetLargeChange(int Change) { setPageStep(Change); }
    int LargeChange() const { return pageStep(); }
    // From code: no OnChange.
    void SetValue(int Value);
    int Value() const { return Position() + min_; }
    // After the user moved the bar.
    std::function<void(int Value)> OnChange;

private:
    int min_ = 0, max_ = 100;
};

class TPageStrip : public QWidget {
public:
    explicit TPageStrip(RichPrint& Print, QWidget* parent = nullptr);

    // The bar that scrolls the strip (not owned; null: none).
    void SetRangeBar(TRangeBar* Bar);
    // After a pagination, a new current page or a scroll: the bar's range
    // and a repaint.
    void Refresh();
    void SetCurrentPage(int Page);
    int CurrentPage() const { return current_; }
    int HotPage() const { return hot_; }
    int Offset() const { return offset_; }
    void SetOffset(int Offset);
    TPageStripGeometry Geometry() const;
    // The strip as a repaint draws it, into a painter of Size.
    void PaintStrip(QPainter& Painter, QSize Size);
    // How many thumbnails were rendered since the strip was made.
    int RenderCount() const { return renders_; }
    // A click on a page's row.
    std::function<void(int Page)> OnPageClicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const QImage& Thumbnail(int Page, const TPageStripGeometry& Geometry);
    void UpdateBar();

    RichPrint& print_;
    TRangeBar* bar_ = nullptr;
    int seenFormat_ = -1;
    std::vector<QImage> thumbnails_;
    int current_ = 0, hot_ = 0, offset_ = 0, renders_ = 0;
};
