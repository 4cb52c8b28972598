// The page view: the pages of a paginator (rich_print.h) stacked from the top
// on a background, each with a border and a shadow, at a zoom in percent or
// fitted whole into the view. The print preview window and the mail merge's
// live preview show their pages in it; TvelmRVPrintPreview
// (platform/richwrappers) is the themed wrapper with the palette's
// bars.
//
// Both scroll bars count pixels; moving the vertical bar a step moves the
// view verticalStep() pixels. The current page is the one navigated to last,
// or after a scroll the one at the middle of the view. The view lays itself
// out again when its paginator has formatted again (format count). Main
// thread only.
#pragma once

#include "foundation/controls/palette.h"

#include <QAbstractScrollArea>

#include <functional>

class RichPrint;

class RichPageView : public QAbstractScrollArea {
public:
    static constexpr int kMinZoom = 5;
    static constexpr int kMaxZoom = 500;
    // Room around and between the pages.
    static constexpr int kPageGap = 10;
    // How far a page's shadow reaches right and down.
    static constexpr int kShadowOffset = 3;

    explicit RichPageView(QWidget* parent = nullptr);
    RichPageView(const RichPageView&) = delete;
    RichPageView& operator=(const RichPageView&) = delete;

    // The paginator shown (not owned; it must outlive the binding); null
    // shows no pages. The first page becomes current.
    void setPrint(RichPrint* print);
    RichPrint* print() const { return print_; }
    // Lays the pages out again (after the paginator formatted, the view's
    // size or the zoom changed); the current page stays where it can.
    void refresh();

    // The zoom in percent, within kMinZoom..kMaxZoom; setting it leaves the
    // whole-page mode. In whole-page mode the zoom fits a page into the view.
    void setZoomPercent(int percent);
    int zoomPercent() const;
    void setWholePage(bool on);
    bool wholePage() const { return wholePage_; }

    int pageCount() const;
    // 0 without pages.
    int currentPage() const { return current_; }
    // Each clamped to the pages; the page's top comes into view.
    void goToPage(int page);
    void firstPage() { goToPage(1); }
    void lastPage() { goToPage(pageCount()); }
    void previousPage() { goToPage(current_ - 1); }
    void nextPage() { goToPage(current_ + 1); }
    // Called after the current page changed.
    std::function<void()> onPageChanged;

    void setBackgroundColor(TColor color);
    TColor backgroundColor() const { return background_; }
    void setPageBorderColor(TColor color);
    TColor pageBorderColor() const { return border_; }
    void setPageBorderWidth(int width);
    int pageBorderWidth() const { return borderWidth_; }
    void setPageShadowColor(TColor color);
    TColor pageShadowColor() const { return shadow_; }

    // Pixels per step of the vertical bar (at least 1; 1 at start).
    void setVerticalStep(int pixels);
    int verticalStep() const { return step_; }
    int verticalPosition() const;
    int horizontalPosition() const;
    // Scroll to pixel positions (within the ranges).
    void verticalScrollTo(int y);
    void horizontalScrollTo(int x);

    // The page in client coordinates at the current scroll position (its
    // paper, without border and shadow).
    QRect pageRect(int page) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double zoom() const;
    QSize zoomedPage() const;
    int pitch() const;
    void updateBars();
    void setCurrent(int page);
    void checkFormat();

    RichPrint* print_ = nullptr;
    int seenFormat_ = -1;
    double zoom_ = 100;
    bool wholePage_ = false;
    int current_ = 0;
    int step_ = 1;
    bool navigating_ = false;
    TColor background_ = clBtnShadow;
    TColor border_ = SystemColorReference(COLOR_3DDKSHADOW);
    TColor shadow_ = SystemColorReference(COLOR_3DDKSHADOW);
    int borderWidth_ = 1;
};
