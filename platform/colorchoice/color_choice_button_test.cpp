// The colour button: automatic, palette and dialog choices reach the owner
// as the stored colour values, and code that sets a colour reports nothing.
#include "platform/colorchoice/color_choice_button.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

// Drives the button through its public methods and through menu actions found by object name, then
// checks the stored colour and a counter raised by OnChanged. The first test covers the form with
// the automatic entry, the second the form that keeps each value as given. Within a test the
// button's colour and the counter carry over from step to step, so a moved step changes what later
// checks expect.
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
    // A palette colour of 0 would be folded into clNone and its swatch would act as the automatic
    // entry.
    for (TColor color : TColorChoiceButton::PaletteColors())
        EXPECT_NE(color, 0u);

    button.ChooseMore = [](TColor& Color) {
        // The dialog has to start from the current colour, here the swatch chosen above.
        EXPECT_EQ(Color, TColorChoiceButton::PaletteColors()[13]);
        Color = RGBColor(1, 2, 3);
        return true;
    };
    button.ChooseMoreColor();
    EXPECT_EQ(button.Color(), RGBColor(1, 2, 3));
    EXPECT_EQ(changes, 2);
    // A cancelled dialog must leave the count at 2.
    button.ChooseMore = [](TColor&) { return false; };
    button.ChooseMoreColor();
    EXPECT_EQ(changes, 2);

    QAction* automatic = button.Menu()->findChild<QAction*>(QStringLiteral("AutomaticColorItem"));
    ASSERT_NE(automatic, nullptr);
    automatic->trigger();
    EXPECT_EQ(button.Color(), clNone);
    EXPECT_EQ(changes, 3);
    // The search goes through nested children, so it counts the swatches in the grid: five rows of
    // eight.
    EXPECT_EQ(button.Menu()->findChildren<QToolButton*>().size(), 40);
    ASSERT_NE(button.Menu()->findChild<QAction*>(QStringLiteral("MoreColorsItem")), nullptr);
}

TEST(ColorChoiceButton, TheOtherColorFormKeepsEveryColourAndOpensTheDialogFirst)
{
    TColorChoiceButton button(nullptr, TColorChoiceEntry::OtherColor);
    EXPECT_FALSE(button.IsAutomatic());
    EXPECT_EQ(button.Menu()->findChild<QAction*>(QStringLiteral("AutomaticColorItem")), nullptr);
    // Black and the system colours are colours of their own here.
    for (TColor colour : {TColor(0), clBtnFace, RGBColor(28, 96, 151)}) {
        // The last colour of this loop stays on the button and is the one the dialog is offered
        // below.
        button.SetColor(colour);
        EXPECT_EQ(button.Color(), colour);
        EXPECT_TRUE(button.text().isEmpty());
    }
    int changes = 0;
    button.OnChanged = [&] { ++changes; };
    // Starts at a value other than the expected colour, so the check below also fails when the
    // callback is not called.
    TColor offered = 1;
    button.ChooseMore = [&offered](TColor& Colour) {
        offered = Colour;
        Colour = RGBColor(255, 237, 213);
        return true;
    };
    QAction* other = button.Menu()->findChild<QAction*>(QStringLiteral("OtherColorItem"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->text(), QStringLiteral("Other Color..."));
    other->trigger();
    EXPECT_EQ(offered, RGBColor(28, 96, 151));
    EXPECT_EQ(button.Color(), RGBColor(255, 237, 213));
    EXPECT_EQ(changes, 1);
    ASSERT_NE(button.Menu()->findChild<QAction*>(QStringLiteral("MoreColorsItem")), nullptr);
}
