// The colour button: automatic, palette and dialog choices reach the owner
// as the stored colour values, and code that sets a colour reports nothing.
#include "platform/colorchoice/color_choice_button.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(ColorChoiceButton, ChoicesGiveTheStoredValuesAndReportEachUserChange)
{
    TColorChoiceButton button;
    int changes = 0;
    button.OnChanged = [&] { ++changes; };
    EXPECT_TRUE(button.IsAutomatic());
    EXPECT_EQ(button.text(), QStringLiteral("Automatic Color"));

    button.SetColor(RGBColor(10, 20, 30));
    EXPECT_EQ(button.Color(), RGBColor(10, 20, 30));
    EXPECT_EQ(changes, 0);
    // A stored 0 and a system colour both mean no colour.
    button.SetColor(0);
    EXPECT_EQ(button.Color(), clNone);
    button.SetColor(SystemColorReference(5));
    EXPECT_EQ(button.Color(), clNone);

    button.ChoosePalette(13);
    EXPECT_EQ(button.Color(), TColorChoiceButton::PaletteColors()[13]);
    EXPECT_EQ(changes, 1);
    for (TColor color : TColorChoiceButton::PaletteColors())
        EXPECT_NE(color, 0u);

    button.ChooseMore = [](TColor& Color) {
        EXPECT_EQ(Color, TColorChoiceButton::PaletteColors()[13]);
        Color = RGBColor(1, 2, 3);
        return true;
    };
    button.ChooseMoreColor();
    EXPECT_EQ(button.Color(), RGBColor(1, 2, 3));
    EXPECT_EQ(changes, 2);
    button.ChooseMore = [](TColor&) { return false; };
    button.ChooseMoreColor();
    EXPECT_EQ(changes, 2);

    QAction* automatic = button.Menu()->findChild<QAction*>(QStringLiteral("AutomaticColorItem"));
    ASSERT_NE(automatic, nullptr);
    automatic->trigger();
    EXPECT_EQ(button.Color(), clNone);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(button.Menu()->findChildren<QToolButton*>().size(), 40);
    ASSERT_NE(button.Menu()->findChild<QAction*>(QStringLiteral("MoreColorsItem")), nullptr);
}
