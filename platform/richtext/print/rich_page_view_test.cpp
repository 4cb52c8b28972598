// The page view offscreen: sizes at a zoom, whole-page mode, zoom limits,
// page navigation and a new layout after formatting again.
#include "platform/richtext/print/rich_page_view.h"

#include "platform/richtext/print/rich_print.h"

#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Each paragraph carries a page break, and the first one adds no blank page because the paginator
// breaks only a page that already holds something. So pages paragraphs give exactly that many
// pages.
RichDocument pagedDocument(int pages)
{
    RichDocument document;
    document.fields.backColor = RGBColor(255, 255, 255);
    for (int page = 1; page <= pages; ++page) {
        const int at = document.items.addParagraph(QStringLiteral("page %1").arg(page), 0);
        document.items.setPageBreak(at, true);
    }
    return document;
}

struct ViewFixture : ::testing::Test {
    // print stands before view, so the view is destroyed first and its pointer to the paginator
    // never dangles.
    RichPrint print;
    RichPageView view;
    void SetUp() override
    {
        print.format(pagedDocument(5));
        view.resize(500, 400);
        view.setBackgroundColor(RGBColor(0, 0, 128));
        view.setPageBorderColor(RGBColor(255, 0, 0));
        view.setPageShadowColor(RGBColor(0, 255, 0));
        view.setPrint(&print);
        view.show();
    }
};

TEST_F(ViewFixture, Zoom100ShowsAPageAtItsPixelSize)
{
    view.setZoomPercent(100);
    EXPECT_EQ(view.zoomPercent(), 100);
    const QRect paper = view.pageRect(1);
    EXPECT_EQ(paper.size(), print.pageSize());
    const QImage shot = view.viewport()->grab().toImage();
    // Paper inside, the red border one pixel outside it, background beyond.
    EXPECT_EQ(shot.pixelColor(paper.left(), paper.top() + 5), QColor(Qt::white));
    // The left edge is the one to probe: the shadow reaches right and down, so nothing but the
    // border lies between paper and background here.
    EXPECT_EQ(shot.pixelColor(paper.left() - 1, paper.top() + 5), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(paper.left() - 2, paper.top() + 5), QColor(0, 0, 128));
    // The page scrolls: vertical range covers five pages and their gaps.
    const int pitch = print.pageSize().height() + RichPageView::kPageGap;
    // The bar's maximum is the content's height less the viewport's. At 100 % an A4 page is 1123
    // pixels high, so the content is 10 + 5 * 1133 + 3 = 5678.
    EXPECT_EQ(view.verticalScrollBar()->maximum() + view.viewport()->height(),
              RichPageView::kPageGap + 5 * pitch + RichPageView::kShadowOffset);
    view.setZoomPercent(50);
    // Half of 794 x 1123 is 397 x 561.5, and the half pixel rounds up.
    EXPECT_EQ(view.pageRect(1).size(), QSize(397, 562));
}

TEST_F(ViewFixture, WholePageFitsTheWidgetAndFollowsItsSize)
{
    view.setWholePage(true);
    // The height limits the page in the first and the last size, the width in the tall middle one.
    for (QSize size : {QSize(500, 400), QSize(300, 900), QSize(900, 300)}) {
        view.resize(size);
        const QRect paper = view.pageRect(view.currentPage());
        const QRect client = view.viewport()->rect();
        EXPECT_TRUE(client.contains(paper)) << size.width() << "x" << size.height();
        // It fills the view in one direction, within the gaps.
        const int spareX = client.width() - paper.width(), spareY = client.height() - paper.height();
        // The smaller spare belongs to the direction that limits the zoom: two gaps, the shadow
        // and 2 pixels for rounding, 25 in all.
        EXPECT_LE(std::min(spareX, spareY), 2 * RichPageView::kPageGap + RichPageView::kShadowOffset + 2);
    }
    view.setZoomPercent(80);
    EXPECT_FALSE(view.wholePage());
}

TEST_F(ViewFixture, ZoomStaysWithinItsLimits)
{
    const std::pair<int, int> cases[] = {{4, 5}, {5, 5}, {-20, 5}, {250, 250}, {500, 500}, {501, 500}, {10000, 500}};
    for (auto [asked, got] : cases) {
        view.setZoomPercent(asked);
        EXPECT_EQ(view.zoomPercent(), got) << asked;
    }
    // A tiny view in whole-page mode still keeps 5 %.
    view.resize(30, 30);
    // A view of 30 pixels would need a zoom under 3 % for a page 1123 pixels high.
    view.setWholePage(true);
    EXPECT_EQ(view.zoomPercent(), 5);
}

TEST_F(ViewFixture, NavigationClampsAtBothEnds)
{
    view.setZoomPercent(50);
    int changes = 0;
    view.onPageChanged = [&] { ++changes; };
    EXPECT_EQ(view.currentPage(), 1);
    view.previousPage();
    EXPECT_EQ(view.currentPage(), 1);
    view.nextPage();
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_EQ(view.pageRect(2).top(), RichPageView::kPageGap);
    view.lastPage();
    EXPECT_EQ(view.currentPage(), 5);
    view.nextPage();
    EXPECT_EQ(view.currentPage(), 5);
    view.goToPage(99);
    EXPECT_EQ(view.currentPage(), 5);
    view.goToPage(-3);
    EXPECT_EQ(view.currentPage(), 1);
    view.firstPage();
    EXPECT_EQ(view.currentPage(), 1);
    // Only real changes count: 1 to 2, 2 to 5 and 5 to 1. The calls that were clamped to the page
    // already current report nothing.
    EXPECT_EQ(changes, 3);
    // Scrolling by hand makes the page at the middle current.
    view.verticalScrollTo(view.pageRect(3).top() + view.verticalPosition());
    // Page 3 now starts at the view's top and is 562 pixels high, so the middle of a view of at
    // most 400 lies on it.
    EXPECT_EQ(view.currentPage(), 3);
}

TEST_F(ViewFixture, FormattingAgainLaysTheViewOut)
{
    view.setZoomPercent(50);
    view.lastPage();
    const int before = view.verticalScrollBar()->maximum();
    print.format(pagedDocument(2));
    view.viewport()->grab();  // painting notices the new format
    EXPECT_EQ(view.pageCount(), 2);
    EXPECT_LT(view.verticalScrollBar()->maximum(), before);
    // Page 5 no longer exists, so the current page falls back to the new last one.
    EXPECT_EQ(view.currentPage(), 2);
    print.format(RichDocument());
    view.refresh();
    EXPECT_EQ(view.currentPage(), 0);
    // With no pages there is nothing to clamp to, and the current page has to stay 0.
    view.nextPage();
    EXPECT_EQ(view.currentPage(), 0);
}

}  // namespace
