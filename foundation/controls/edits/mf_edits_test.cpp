// The in-place edit family: required and focus colours, focus movement on
// Enter and Esc, the capital first letter, the button edit's click and
// glyphs, the underline style's pixels and screenshots.
#include "foundation/controls/edits/mf_edits.h"

#include "foundation/controls/edits/edits_test_support.h"
#include "foundation/controls/program_resources.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using MFEdits = EditsHost;

// One field goes through every state in order: empty and required, focused, filled, emptied again
// and left. Each check relies on the state before it, so the steps can't be reordered.
TEST_F(MFEdits, RequiredColourFollowsTheText)
{
    TMFEdit edit(&host);
    TMFEdit other(&host);
    edit.show();
    other.show();
    EXPECT_EQ(edit.Color(), clWindow);
    edit.SetRequired(true);
    EXPECT_EQ(edit.Color(), clYellow);
    EXPECT_EQ(edit.palette().color(QPalette::Base), ToQColor(clYellow));

    edit.setFocus();
    settle();
    EXPECT_EQ(edit.Color(), clWindow);  // the focused colour while it has the focus
    // Typing "x" and deleting it takes the text from empty to filled and back without a focus
    // change, so the yellow that follows can come only from the text becoming empty.
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.Color(), clWindow);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_TRUE(edit.hasFocus());
    EXPECT_EQ(edit.Color(), clYellow);  // at once, also while focused
    // The focus leaves while the text is still empty, so the required colour has to survive the
    // change back from the focused state.
    other.setFocus();
    settle();
    EXPECT_EQ(edit.Color(), clYellow);

    edit.setText(QStringLiteral("filled"));
    EXPECT_EQ(edit.Color(), clWindow);
    edit.clear();
    EXPECT_EQ(edit.Color(), clYellow);
    // Set while the field is empty and required, so the new colour must show without any further
    // edit.
    edit.SetRequiredColor(0x0000FF);
    EXPECT_EQ(edit.Color(), TColor(0x0000FF));
    edit.SetRequired(false);
    EXPECT_EQ(edit.Color(), clWindow);
}

TEST_F(MFEdits, FocusedColourAndSavedColour)
{
    TMFEdit edit(&host);
    TMFEdit other(&host);
    edit.show();
    other.show();
    // Differs from the default window colour, so the final check can tell a restored own colour
    // from a plain reset.
    edit.SetColor(0x00E0E0E0);
    edit.SetFocusedColor(0x00C0FFC0);
    edit.setFocus();
    settle();
    EXPECT_EQ(edit.Color(), TColor(0x00C0FFC0));
    // While the field is focused, Color() gives the focused colour and SavedColor() holds the one
    // to return to.
    EXPECT_EQ(edit.SavedColor(), TColor(0x00E0E0E0));
    edit.SetFocusedColor(0x00FFC0C0);  // changes the colour at once while focused
    EXPECT_EQ(edit.Color(), TColor(0x00FFC0C0));
    other.setFocus();
    settle();
    EXPECT_EQ(edit.Color(), TColor(0x00E0E0E0));
}

TEST_F(MFEdits, KeysMoveTheFocus)
{
    // Each row gives the enabled keys, the key pressed and the field that must end up focused.
    // With ksReturn, Return goes on to the last field (2). With 0 it stays in the middle (1).
    // ksReturn alone does not make Escape move, and the last row shows that the keypad's Enter
    // counts as Return.
    const struct {
        unsigned keys;
        Qt::Key key;
        int focused;  // 0 first, 1 middle, 2 last
    } cases[] = {
        {ksReturn, Qt::Key_Return, 2}, {0, Qt::Key_Return, 1}, {ksEscape, Qt::Key_Escape, 0},
        {0, Qt::Key_Escape, 1},        {ksReturn, Qt::Key_Escape, 1}, {ksReturn | ksEscape, Qt::Key_Enter, 2},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The three fields have no parent here. The layout hands them to the window, which deletes
        // them at the end of each pass, so every case starts with fresh widgets.
        QLineEdit* first = new QLineEdit;
        auto* middle = new TMFEdit;
        QLineEdit* last = new QLineEdit;
        layout->addWidget(first);
        layout->addWidget(middle);
        layout->addWidget(last);
        window.show();
        // QApplication::focusWidget() reports a widget only in an active window, so the window is
        // activated and settled before the key is sent.
        window.activateWindow();
        settle();
        middle->SetKeys(c.keys);
        middle->setText(QStringLiteral("text"));
        middle->setFocus();
        QTest::keyClick(middle, c.key);
        settle();
        QWidget* const expected[] = {first, middle, last};
        EXPECT_EQ(QApplication::focusWidget(), expected[c.focused]) << c.keys << " " << c.key;
        // Moving the focus, or refusing to, must leave the text as it was.
        EXPECT_EQ(middle->text(), QStringLiteral("text"));
    }
}

TEST_F(MFEdits, FirstCharUpperCase)
{
    TMFEdit edit(&host);
    edit.show();
    edit.setFocus();
    edit.SetFirstCharUpperCase(true);
    // Two letters are typed to show that the first is raised and the second is left alone.
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    EXPECT_EQ(edit.text(), QStringLiteral("Ab"));
    edit.clear();
    // The event carries the letter in its text alone, with Key_unknown as the key code, so the
    // change to a capital has to work from the text and beyond ASCII.
    QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u00e4"));
    QApplication::sendEvent(&edit, &umlaut);
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.text(), QStringLiteral("\u00c4x"));

    TMFComboEdit combo(&host);
    combo.setEditable(true);
    combo.show();
    combo.setFocus();
    combo.SetFirstCharUpperCase(true);
    settle();
    // The keys go to the combo's inner line edit, so the setting made on the combo has to reach
    // that child.
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("mo"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Mo"));

    TMFEdit plain(&host);
    plain.show();
    plain.setFocus();
    QTest::keyClicks(&plain, QStringLiteral("ab"));
    EXPECT_EQ(plain.text(), QStringLiteral("ab"));
}

TEST_F(MFEdits, ButtonClickFollowsTheEvent)
{
    TMFButtonEdit edit(&host);
    edit.resize(120, 21);
    edit.show();
    int clicks = 0;
    bool inside = false;
    QObject* sender = nullptr;
    // The flag is read inside the handler because it is true just for the duration of the call;
    // after the click it must be false again.
    edit.SetOnButtonClick([&](QObject* s) {
        ++clicks;
        inside = edit.InButtonClick();
        sender = s;
    });
    QTest::mouseClick(edit.Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(inside);
    EXPECT_EQ(sender, edit.Button());
    EXPECT_FALSE(edit.InButtonClick());
    // With the handler removed, a click must do nothing, so the count stays at 1.
    edit.SetOnButtonClick(nullptr);
    QTest::mouseClick(edit.Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    // Layout: the button's width follows the height, the text keeps clear of it.
    EXPECT_EQ(edit.Button()->width(), edit.height() - 1);
    // QRect::right() is left + width - 1, so a button flush with the edge of a 120 pixel edit ends
    // at 119.
    EXPECT_EQ(edit.Button()->geometry().right(), edit.width() - 1);
    EXPECT_EQ(edit.textMargins().right(), edit.Button()->width());
    EXPECT_EQ(edit.Button()->cursor().shape(), Qt::ArrowCursor);
    edit.setEnabled(false);
    EXPECT_FALSE(edit.Button()->isEnabled());
}

TEST_F(MFEdits, GlyphStyles)
{
    UseProgramResources(ZentavoArtwork());
    TMFButtonEdit edit(&host);
    EXPECT_TRUE(edit.Button()->icon().isNull());  // gsDefault
    // Relies on the styles from gsCheck to gsTime being consecutive values; a style added after
    // gsTime would not be covered.
    for (int style = gsCheck; style <= gsTime; ++style) {
        edit.SetGlyphStyle(static_cast<TGlyphStyle>(style));
        EXPECT_FALSE(edit.Button()->icon().isNull()) << style;
    }
    const QIcon custom(QPixmap(8, 8));
    edit.SetGlyph(custom);
    edit.SetGlyphStyle(gsCustom);
    // Copies of a QIcon share their cache key, so equal keys prove that the button shows this very
    // icon and not a similar one.
    EXPECT_EQ(edit.Button()->icon().cacheKey(), custom.cacheKey());
    edit.SetGlyphStyle(gsDefault);
    EXPECT_TRUE(edit.Button()->icon().isNull());
}

TEST_F(MFEdits, LineStyleOnlyInTheUnderlineStyle)
{
    TMFEdit edit(&host);
    edit.SetLineStyle(bsLowered);
    EXPECT_EQ(edit.LineStyle(), bsRaised);
    edit.SetEditStyle(esUnderline);
    // The bsLowered set before the underline style was chosen is dropped, not kept for later.
    EXPECT_EQ(edit.LineStyle(), bsRaised);
    EXPECT_TRUE(edit.ParentColor());
    edit.SetLineStyle(bsLowered);
    EXPECT_EQ(edit.LineStyle(), bsLowered);

    TMFDateTimeEdit date(&host);
    date.SetLineStyle(bsLowered);
    date.SetEditStyle(esUnderline);
    EXPECT_EQ(date.LineStyle(), bsRaised);
    // The date edit refuses the underline style, so its line style stays at the default too.
    EXPECT_EQ(date.EditStyle(), esCtl3D);
}

TEST_F(MFEdits, UnderlinePixels)
{
    const QRgb light = ToQColor(clBtnHighlight).rgb();
    const QRgb dark = ToQColor(clBtnShadow).rgb();
    for (TBevelStyle line : {bsRaised, bsLowered}) {
        TMFEdit edit(&host);
        // A width of 101 gives an exact middle column: 0, 50 and 100 are checked, so a line that
        // stops short at either end is noticed.
        edit.resize(101, 21);
        edit.SetEditStyle(esUnderline);
        edit.SetLineStyle(line);
        TMFComboEdit combo(&host);
        combo.resize(101, 21);
        combo.SetEditStyle(esUnderline);
        combo.SetLineStyle(line);
        for (QWidget* widget : {static_cast<QWidget*>(&edit), static_cast<QWidget*>(&combo)}) {
            const QImage image = widget->grab().toImage();
            // Sizes are taken from the image, because a grab is measured in device pixels and may
            // be larger than the widget.
            const int h = image.height();
            for (int x : {0, 50, image.width() - 1}) {
                EXPECT_EQ(image.pixel(x, h - 2), line == bsRaised ? light : dark) << x;
                EXPECT_EQ(image.pixel(x, h - 1), line == bsRaised ? dark : light) << x;
            }
        }
    }
}

TEST_F(MFEdits, AlignmentReachesEveryKind)
{
    TMFEdit edit(&host);
    edit.SetAlignment(taRightJustify);
    // alignment() can hold a vertical flag as well, so the bit is tested instead of the whole
    // value.
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    TMFComboEdit combo(&host);
    combo.setEditable(true);
    combo.SetAlignment(taCenter);
    EXPECT_TRUE(combo.lineEdit()->alignment() & Qt::AlignHCenter);
    TMFDateTimeEdit date(&host);
    date.SetAlignment(taRightJustify);
    EXPECT_TRUE(date.alignment() & Qt::AlignRight);
}

TEST_F(MFEdits, Screenshots)
{
    UseProgramResources(ZentavoArtwork());
    QWidget panel;
    panel.resize(220, 15 * 24 + 60);
    auto* layout = new QVBoxLayout(&panel);
    layout->setSpacing(2);
    // Indexed by the enum value. The loop starts at gsDefault, so "gsCustom" is there to keep the
    // other names at their places.
    const char* names[] = {"gsCustom", "gsDefault", "gsCheck", "gsDate", "gsDirectory", "gsDropDown", "gsEllipsis",
                           "gsFile", "gsHelp", "gsHome", "gsMail", "gsOpen", "gsSave", "gsSearch", "gsTime"};
    for (int style = gsDefault; style <= gsTime; ++style) {
        auto* edit = new TMFButtonEdit;
        edit->SetGlyphStyle(static_cast<TGlyphStyle>(style));
        edit->setText(QString::fromLatin1(names[style]));
        edit->setFixedHeight(21);
        layout->addWidget(edit);
    }
    auto* underline = new TMFEdit;
    underline->SetEditStyle(esUnderline);
    underline->setText(QStringLiteral("Underline style"));
    layout->addWidget(underline);
    auto* required = new TMFEdit;
    required->SetRequired(true);
    layout->addWidget(required);
    panel.show();
    settle();
    saveScreenshot(panel, "mf-button-edits.png");
}

} // namespace
