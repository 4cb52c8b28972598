// TvelmRichView: the in-place bars show the view's range, window and position
// for a long document and scroll it when dragged, panning scrolls by the
// pointer's offset, the frame lines follow Align; ApplyRichViewTheme leaves
// an empty themed document.
#include "platform/richwrappers/rich_view_wrapper.h"

#include "foundation/controls/scrolling/scrolling_test_support.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using RichWrappers = ShownHost;

QRgb rgbOf(TColor color)
{
    return ToQColor(color).rgb();
}

void fill(RichView& view, int paragraphs)
{
    for (int i = 0; i < paragraphs; ++i)
        view.document().items.addParagraph(QStringLiteral("Paragraph %1 of a long document").arg(i), 0);
    ParaStyle wide;
    wide.noWrap = true;
    view.document().items.addParagraph(QString(150, QLatin1Char('W')), 0, view.document().style.addParaStyle(wide));
    view.format();
}

TEST_F(RichWrappers, InPlaceBarsShowTheViewsRangeWindowAndPosition)
{
    TvelmRichView view(&host);
    view.setGeometry(20, 20, 300, 200);
    view.show();
    view.setVerticalStep(7);
    fill(view, 150);
    settle();
    TvelmInplaceScrollBar* vert = view.SubScrollBar()->VertBar();
    TvelmInplaceScrollBar* horz = view.SubScrollBar()->HorzBar();
    ASSERT_FALSE(vert->isHidden());
    ASSERT_FALSE(horz->isHidden());
    const int clientHeight = view.viewport()->height(), clientWidth = view.viewport()->width();
    TRangeBar* bar = vert->Bar();
    EXPECT_EQ(bar->Range(), view.verticalRange() * 7 + clientHeight);
    EXPECT_GE(bar->Range(), view.documentHeight());
    EXPECT_EQ(bar->Window(), clientHeight);
    EXPECT_EQ(bar->Increment(), 7);
    EXPECT_EQ(horz->Bar()->Range(), view.horizontalRange() + clientWidth);
    EXPECT_EQ(horz->Bar()->Window(), clientWidth);
    EXPECT_EQ(horz->Bar()->Increment(), 7);

    view.scrollTo(500);
    settle();
    EXPECT_EQ(bar->Position(), view.verticalPosition() * 7);
    EXPECT_EQ(view.verticalPosition(), 500 / 7);
    view.horizontalScrollTo(33);
    settle();
    EXPECT_EQ(horz->Bar()->Position(), 33);

    // Dragging the bars scrolls the view: Trunc(P / step) steps, P pixels.
    bar->setSliderPosition(1000);
    EXPECT_EQ(view.verticalPosition(), 1000 / 7);
    EXPECT_EQ(view.scrollY(), 1000 / 7 * 7);
    horz->Bar()->setSliderPosition(12);
    EXPECT_EQ(view.horizontalPosition(), 12);
    settle();
    EXPECT_EQ(bar->Position(), 1000 / 7 * 7);
}

TEST_F(RichWrappers, MiddleButtonPanningScrollsByTheOffsetInSteps)
{
    TvelmRichView view(&host);
    view.setGeometry(20, 20, 300, 200);
    view.show();
    fill(view, 150);
    settle();
    view.scrollToStep(20);
    QWidget* client = view.viewport();
    const QPoint start(100, 100);
    QTest::mousePress(client, Qt::MiddleButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(4, 35)), client->mapToGlobal(QPointF(start + QPoint(4, 35))),
                     Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(client, &move);
    ASSERT_TRUE(view.SubScrollBar()->Panning());
    // The pan timer ticks every 100 ms; on a busy machine the first tick can
    // come late, so wait for it rather than for a fixed time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.verticalPosition() > 20; }, 10000));
    QTest::mouseRelease(client, Qt::MiddleButton, {}, start + QPoint(4, 35));
    EXPECT_FALSE(view.SubScrollBar()->PanTimerActive());
    // Each tick moves 35 / 10 = 3 steps down and 4 pixels across.
    const int ticks = (view.verticalPosition() - 20) / 3;
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(view.verticalPosition(), 20 + 3 * ticks);
    EXPECT_EQ(view.horizontalPosition(), 4 * ticks);
    // Upwards the steps round toward zero: -15 / 10 is one step.
    const int before = view.verticalPosition();
    view.SubScrollBar()->OnPan(0, -15);
    EXPECT_EQ(view.verticalPosition(), before - 1);
}

TEST_F(RichWrappers, FrameLinesFollowAlign)
{
    TvelmRichView view(&host);
    view.setGeometry(20, 20, 200, 150);
    view.show();
    view.format();
    settle();
    QImage shot = host.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 20), rgbOf(ThemePalette.BtnShadow));
    EXPECT_EQ(shot.pixel(21, 21), rgbOf(ThemePalette.BtnFace));
    EXPECT_EQ(shot.pixel(20 + 199, 20 + 75), rgbOf(ThemePalette.BtnHighlight));
    view.SetAlign(alClient);
    settle();
    shot = host.grab().toImage();
    EXPECT_EQ(shot.pixel(21, 21), rgbOf(ThemePalette.DkShadow3D));
}

TEST_F(RichWrappers, ApplyRichViewThemeLeavesAnEmptyThemedDocument)
{
    SetThemeBaseColor(RGBColor(190, 170, 150));
    TvelmRichView view(&host);
    view.setGeometry(20, 20, 200, 150);
    view.show();
    RichDocument& document = view.document();
    TextStyle bold = document.style.textStyles[0];
    bold.bold = true;
    const int boldNo = document.style.addTextStyle(bold);
    ParaStyle centred;
    centred.alignment = ParaAlignment::Center;
    const int centredNo = document.style.addParaStyle(centred);
    document.style.addListStyle(ListStyle{QStringLiteral("list"), {ListLevel{}}});
    document.items.addParagraph(QStringLiteral("old text"), boldNo, centredNo);
    document.fields.backStyle = BackgroundStyle::Tiled;
    document.fields.backPicture = Picture{QStringLiteral("png"), QByteArray("not really")};
    document.fields.backColor = RGBColor(1, 2, 3);
    document.style.selectionColor = RGBColor(9, 9, 9);
    view.setColor(RGBColor(4, 5, 6));
    view.format();

    ApplyRichViewTheme(view);
    settle();
    EXPECT_TRUE(document.items.isEmpty());
    EXPECT_EQ(document.style.textStyles.size(), 1u);
    EXPECT_EQ(document.style.paraStyles.size(), 1u);
    EXPECT_TRUE(document.style.listStyles.empty());
    EXPECT_EQ(document.fields.backStyle, BackgroundStyle::None);
    EXPECT_TRUE(document.fields.backPicture.isEmpty());
    EXPECT_EQ(view.color(), ThemePalette.Window);
    EXPECT_EQ(document.fields.backColor, ThemePalette.Window);
    EXPECT_EQ(document.style.selectionColor, ThemePalette.Highlight);
    EXPECT_EQ(document.style.inactiveSelectionColor, ThemePalette.Highlight);
    EXPECT_EQ(document.style.selectedTextColor, ThemePalette.HighlightText);
    EXPECT_EQ(document.style.inactiveSelectedTextColor, ThemePalette.HighlightText);
    EXPECT_EQ(document.style.pageBreakColor, ThemePalette.BtnShadow);
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2), rgbOf(ThemePalette.Window));
}

}  // namespace
