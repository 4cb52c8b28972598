// TvelmRVPrintPreview: its in-place bars follow the page view's own bars in
// the preview's row (Range nMax + 2, Increment nPage, Position nPos), a
// moved bar scrolls by the preview's vertical step, panning scrolls by the
// offset, and the frame has the editor's lines and corner square.
#include "platform/richwrappers/rv_print_preview.h"

#include "foundation/controls/scrolling/scrolling_test_support.h"
#include "platform/richtext/print/rich_print.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace {

struct PrintPreviewWrapper : ShownHost {
    RichPrint print;
    // A preview of pageCount pages at 300 x 250 in the host, shown.
    std::unique_ptr<TvelmRVPrintPreview> makePreview(int pageCount);
};

RichDocument pages(int count)
{
    RichDocument document;
    for (int page = 1; page <= count; ++page) {
        const int at = document.items.addParagraph(QStringLiteral("page %1").arg(page), 0);
        document.items.setPageBreak(at, true);
    }
    return document;
}

std::unique_ptr<TvelmRVPrintPreview> PrintPreviewWrapper::makePreview(int pageCount)
{
    print.format(pages(pageCount));
    auto preview = std::make_unique<TvelmRVPrintPreview>(&host);
    preview->setGeometry(20, 20, 300, 250);
    preview->setPrint(&print);
    preview->setZoomPercent(100);
    preview->show();
    settle();
    return preview;
}

TEST_F(PrintPreviewWrapper, InPlaceBarsFollowThePreviewsRow)
{
    std::unique_ptr<TvelmRVPrintPreview> owned = makePreview(4);
    TvelmRVPrintPreview& preview = *owned;
    TvelmInplaceScrollBar* vert = preview.SubScrollBar()->VertBar();
    TvelmInplaceScrollBar* horz = preview.SubScrollBar()->HorzBar();
    ASSERT_FALSE(vert->isHidden());
    ASSERT_FALSE(horz->isHidden());
    const TScrollInfo v = OwnScrollInfo(*preview.verticalScrollBar());
    const TScrollInfo h = OwnScrollInfo(*preview.horizontalScrollBar());
    EXPECT_EQ(vert->Bar()->Range(), v.nMax + 2);
    EXPECT_EQ(vert->Bar()->Increment(), v.nPage);
    EXPECT_EQ(horz->Bar()->Range(), h.nMax + 2);
    EXPECT_EQ(horz->Bar()->Increment(), h.nPage);
    preview.nextPage();
    settle();
    EXPECT_EQ(vert->Bar()->Position(), preview.verticalPosition());
    EXPECT_GT(preview.verticalPosition(), 0);

    // A moved bar scrolls to Trunc(P / step), on either bar.
    preview.setVerticalStep(4);
    vert->Bar()->setSliderPosition(1003);
    EXPECT_EQ(preview.verticalPosition(), 1003 / 4);
    horz->Bar()->setSliderPosition(103);
    EXPECT_EQ(preview.horizontalPosition(), 103 / 4);
    settle();
    EXPECT_EQ(vert->Bar()->Position(), 1003 / 4);
}

TEST_F(PrintPreviewWrapper, PanningScrollsByTheOffset)
{
    std::unique_ptr<TvelmRVPrintPreview> owned = makePreview(3);
    TvelmRVPrintPreview& preview = *owned;
    preview.verticalScrollTo(200);
    preview.horizontalScrollTo(10);
    preview.setVerticalStep(5);
    preview.SubScrollBar()->OnPan(7, 23);
    EXPECT_EQ(preview.verticalPosition(), 200 + 23 / 5);
    EXPECT_EQ(preview.horizontalPosition(), 17);
    preview.SubScrollBar()->OnPan(0, -9);
    EXPECT_EQ(preview.verticalPosition(), 200 + 4 - 1);
}

TEST_F(PrintPreviewWrapper, FrameAndCornerSquare)
{
    std::unique_ptr<TvelmRVPrintPreview> owned = makePreview(3);
    TvelmRVPrintPreview& preview = *owned;
    const QImage shot = host.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 20), ToQColor(ThemePalette.BtnShadow).rgb());
    EXPECT_EQ(shot.pixel(21, 21), ToQColor(ThemePalette.BtnFace).rgb());
    EXPECT_EQ(shot.pixel(20 + 299, 20 + 100), ToQColor(ThemePalette.BtnHighlight).rgb());
    // The corner square between the two bars.
    ASSERT_FALSE(preview.SubScrollBar()->VertBar()->isHidden());
    ASSERT_FALSE(preview.SubScrollBar()->HorzBar()->isHidden());
    EXPECT_EQ(shot.pixel(20 + 299 - 8, 20 + 249 - 8), ToQColor(ThemePalette.BtnFace).rgb());
}

}  // namespace
