// TvelmRichViewEdit: a vertical step of one pixel from creation, the in-place
// bars following the caret as typing scrolls the editor, panning, and the
// editor's frame with its palette corner square.
#include "platform/richwrappers/rich_view_wrapper.h"

#include "foundation/controls/scrolling/scrolling_test_support.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using RichEditWrapper = ShownHost;

TEST_F(RichEditWrapper, StepsOnePixelAndTheBarsFollowTyping)
{
    TvelmRichViewEdit edit(&host);
    EXPECT_EQ(edit.verticalStep(), 1);
    EXPECT_EQ(edit.VerticalScrollStep(), 1);
    edit.setGeometry(20, 20, 300, 200);
    edit.show();
    edit.documentLoaded();
    edit.setFocus();
    settle();
    for (int i = 0; i < 40; ++i) {
        QTest::keyClicks(&edit, QStringLiteral("line %1").arg(i));
        QTest::keyClick(&edit, Qt::Key_Return);
    }
    settle();
    // The caret stays in view, so the editor scrolled down to it (the
    // bottom margin may stay below).
    EXPECT_GT(edit.verticalPosition(), 0);
    EXPECT_TRUE(edit.viewport()->rect().contains(edit.caretRect()));
    EXPECT_GE(edit.verticalPosition(), edit.verticalRange() - edit.document().fields.bottomMargin);
    TvelmInplaceScrollBar* vert = edit.SubScrollBar()->VertBar();
    ASSERT_FALSE(vert->isHidden());
    EXPECT_EQ(vert->Bar()->Position(), edit.verticalPosition());
    EXPECT_EQ(vert->Bar()->Increment(), 1);
    // Panning moves by the offset in one-pixel steps.
    edit.scrollTo(100);
    edit.SubScrollBar()->OnPan(3, 25);
    EXPECT_EQ(edit.verticalPosition(), 125);
}

TEST_F(RichEditWrapper, FrameHasThePaletteCornerAndFaceInnerLines)
{
    SetThemeBaseColor(RGBColor(180, 160, 140));
    TvelmRichViewEdit edit(&host);
    edit.setGeometry(20, 20, 200, 150);
    edit.show();
    edit.documentLoaded();
    settle();
    const QImage shot = host.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 20), ToQColor(ThemePalette.BtnShadow).rgb());
    EXPECT_EQ(shot.pixel(21, 21), ToQColor(ThemePalette.BtnFace).rgb());
    EXPECT_EQ(shot.pixel(20 + 199, 20 + 75), ToQColor(ThemePalette.BtnHighlight).rgb());
}

}  // namespace
