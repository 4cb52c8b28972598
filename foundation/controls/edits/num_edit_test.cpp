// The numeric edit as a window: stepping by keys and spin buttons, the unit
// kept while typing, leaving clamps, paste only when allowed, the setters'
// limits, the gauge's drag and its pixels, and screenshots.
#include "foundation/controls/edits/num_edit.h"

#include "foundation/controls/edits/edits_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using NumEdit = EditsHost;

void useDot(TMFCustomNumEdit& edit)
{
    // The tests write "." numbers whatever the machine's settings.
    const_cast<TNumEditValues&>(edit.Values()).DecimalSeparator = u'.';
    // The separator is a plain field, so writing it runs no code of the edit; setting the stored
    // value again makes the edit build its text anew with the dot.
    edit.SetValue(edit.Values().StoredValue);
}

TEST_F(NumEdit, DefaultsAndSetterLimits)
{
    TMFNumEdit edit(&host);
    useDot(edit);
    EXPECT_EQ(edit.text(), QStringLiteral("0.00"));
    EXPECT_EQ(edit.Increment(), 1);
    EXPECT_EQ(edit.Precision(), 2);
    EXPECT_EQ(edit.GaugeHeight(), 3);
    EXPECT_EQ(edit.TrackBarWidth(), 125);
    EXPECT_FALSE(edit.EditorEnabled);
    // The width is held to 50 .. 300: 20 is raised to 50 and 900 is cut to 300, without an error.
    edit.SetTrackBarWidth(20);
    EXPECT_EQ(edit.TrackBarWidth(), 50);
    edit.SetTrackBarWidth(900);
    EXPECT_EQ(edit.TrackBarWidth(), 300);
    edit.SetPrecision(9);
    EXPECT_EQ(edit.Precision(), 6);
    // Anything below -1 ends at -1, which is not "no decimals" but the form with four significant
    // digits.
    edit.SetPrecision(-4);
    EXPECT_EQ(edit.Precision(), -1);
    edit.SetPrecision(1);
    EXPECT_EQ(edit.text(), QStringLiteral("0.0"));
}

TEST_F(NumEdit, SteppingByKeysAndSpinButtons)
{
    TMFNumEdit edit(&host);
    useDot(edit);
    edit.SetPrecision(0);
    edit.SetMaxValue(10);
    edit.SetIncrement(3);
    edit.show();
    edit.SetValue(6);
    // With limits 0 .. 10 and a step of 3, the keys give 6 + 3 = 9, then 9 + 3 = 12 cut to 10,
    // then 10 - 3 = 7. From 1 the step down lands on the lower limit 0 instead of -2.
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.GetValue(), 9);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.GetValue(), 10);
    EXPECT_EQ(edit.text(), QStringLiteral("10"));
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.GetValue(), 7);
    edit.SetValue(1);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.GetValue(), 0);

    // The spin buttons: upper half up, lower half down; the position goes
    // back to the middle and all text is selected.
    edit.SetValue(4);
    TMFNumEditUpDown* spin = edit.UpDown();
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, 2));
    EXPECT_EQ(edit.GetValue(), 7);
    // Waiting runs the event loop, so the check also holds when the spin goes back to its middle
    // only after the click has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spin->Position() == 50; }));
    EXPECT_EQ(edit.selectedText(), edit.text());
    QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, spin->height() - 2));
    EXPECT_EQ(edit.GetValue(), 4);
    EXPECT_TRUE(edit.hasFocus());

    // This edit keeps MaxValue at 0, which switches the limits off, and the default step of 1.
    TMFNumEdit free(&host);
    useDot(free);
    free.SetValue(-5);
    free.show();
    free.setFocus();
    QTest::keyClick(&free, Qt::Key_Down);
    EXPECT_EQ(free.GetValue(), -6);  // no limits: one step down, not up to the lower limit
}

TEST_F(NumEdit, UnitStaysWhileTyping)
{
    TMFNumEdit edit(&host);
    useDot(edit);
    edit.SetValueUnit(QStringLiteral("kg"));
    edit.SetValue(2);
    EXPECT_EQ(edit.text(), QStringLiteral("2.00 kg"));
    edit.show();
    edit.setFocus();
    settle();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, QStringLiteral("3"));
    // The typed 3 is filled up to two decimals and the unit comes back behind it. The caret has to
    // stay right after the 3, or the next key would land among the decimals or in the unit.
    EXPECT_EQ(edit.text(), QStringLiteral("3.00 kg"));
    EXPECT_EQ(edit.cursorPosition(), 1);
    EXPECT_EQ(edit.GetValue(), 3);
}

TEST_F(NumEdit, BadTextRevertsAndLeavingClamps)
{
    TMFNumEdit edit(&host);
    TMFEdit other(&host);
    useDot(edit);
    edit.SetMaxValue(10);
    edit.SetValue(4);
    edit.show();
    other.show();
    // Two separators make Parse throw, so CurrentValue falls back to the stored 4. The text
    // shrinks from five characters to four, and the caret is expected to move back by one with it,
    // from 4 to 3.
    edit.setText(QStringLiteral("1.2.3"));
    edit.setCursorPosition(4);
    EXPECT_EQ(edit.CurrentValue(), 4);
    EXPECT_EQ(edit.text(), QStringLiteral("4.00"));
    EXPECT_EQ(edit.cursorPosition(), 3);

    edit.setFocus();
    settle();
    // 25 reads well as a number but counts as bad because Clamp changes it. The edit then shows
    // the stored 4 again, not the limit 10.
    edit.setText(QStringLiteral("25"));
    other.setFocus();
    settle();
    EXPECT_EQ(edit.text(), QStringLiteral("4.00"));  // out of range: the last good value
    EXPECT_EQ(edit.GetValue(), 4);
}

TEST_F(NumEdit, PasteAndCutOnlyWithEditorEnabled)
{
    TMFNumEdit edit(&host);
    useDot(edit);
    edit.show();
    edit.setFocus();
    settle();
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    // Everything is selected, so a paste that got through would show 7 and a cut would take the
    // whole text away.
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("0.00"));
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("0.00"));
    edit.EditorEnabled = true;
    edit.selectAll();
    // Same selection, key and clipboard as before; only the flag differs, so it alone decides.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.GetValue(), 7);
}

TEST_F(NumEdit, SpinFollowsEnabled)
{
    TMFNumEdit edit(&host);
    edit.show();
    edit.setEnabled(false);
    EXPECT_FALSE(edit.UpDown()->isEnabled());
    edit.setEnabled(true);
    EXPECT_TRUE(edit.UpDown()->isEnabled());
}

TEST_F(NumEdit, GaugeDragAndPixels)
{
    TMFNumEdit edit(&host);
    useDot(edit);
    edit.resize(102, 24);
    edit.SetMaxValue(100);
    edit.show();
    settle();
    TMFNumEditGauge* gauge = edit.Gauge();
    // The mouse positions and pixel columns below are worked out for 98 columns; with another
    // width they would test something else, so the test stops here.
    ASSERT_EQ(gauge->width(), 98);
    // x = 47 is the 48th column of 98 - 2 = 96 usable ones: 100 * 48 / 96 = 50.
    QTest::mousePress(gauge, Qt::LeftButton, {}, QPoint(47, 1));
    EXPECT_EQ(edit.GetValue(), 50);
    QTest::mouseRelease(gauge, Qt::LeftButton, {}, QPoint(47, 1));
    EXPECT_TRUE(edit.hasFocus());

    // Intensity round(50 * 256 / 100 + 1) = 129: 129 * 255 / 256 = 128.
    edit.SetGaugeBeginColor(RGBColor(0, 0, 0));
    // Between black and white each channel shows the intensity directly, so one grey value checks
    // the blend.
    edit.SetGaugeEndColor(RGBColor(255, 255, 255));
    edit.SetValue(50);
    QImage image = gauge->grab().toImage();
    // For 50 the fill ends before column round(50 * 97 / 100 + 1) = 50, so column 10 is filled and
    // column 80 is not. Pixel (0, 0) lies in a filled column too, yet must show the button face:
    // the fill may not paint over the border.
    EXPECT_EQ(image.pixel(10, 2), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(80, 2), rgbOf(edit.Color()));  // beyond the value
    EXPECT_EQ(image.pixel(0, 0), rgbOf(clBtnFace));
    EXPECT_EQ(image.pixel(97, 4), rgbOf(clBtnFace));
    saveScreenshot(edit, "num_edit_gauge.png");

    // Centre mode: -100 .. 100 around 0; -50 fills from the value to the
    // centre line, which is drawn in the window-frame colour.
    edit.SetMinValue(-100);
    edit.SetGaugeAroundCenter(0);
    edit.SetValue(-50);
    image = gauge->grab().toImage();
    const int centre = edit.Values().GaugeFill(-50, 98).CenterX;
    EXPECT_EQ(centre, 50);  // round(100 * 97 / 200 + 1) = round(49.5), halves to even
    EXPECT_EQ(image.pixel(centre, 2), rgbOf(SystemColorReference(COLOR_WINDOWFRAME)));
    // The fill runs from round(50 * 97 / 200 + 1) = 25 up to the centre at 50. Column 35 is inside
    // it, 10 lies before it and 70 past the centre. The intensity counts from the centre: 50 * 256
    // / 100 + 1 = 129.
    EXPECT_EQ(image.pixel(35, 2), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(10, 2), rgbOf(edit.Color()));
    EXPECT_EQ(image.pixel(70, 2), rgbOf(edit.Color()));
    saveScreenshot(edit, "num_edit_gauge_centre.png");
}

TEST_F(NumEdit, MinimumHeightKeepsTheTextAboveTheGauge)
{
    TMFNumEdit edit(&host);
    edit.resize(100, 5);
    EXPECT_GE(edit.height(), edit.MinimumHeight());
    const int before = edit.MinimumHeight();
    edit.SetGaugeHeight(8);
    // The gauge grows from its default 3 to 8 pixels, and the minimum height must grow by the same
    // 5.
    EXPECT_EQ(edit.MinimumHeight(), before + 5);
}

// Hands the event straight to target, whatever widget lies under the point, as happens while a
// button is held down. Both positions come from one global point, so a move may lie far outside
// target. The last argument is the button state after the event: left for press and move, none for
// release.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST_F(NumEdit, TrackBarWhileTheDropButtonIsHeld)
{
    TMFNumEdit edit(&host);
    useDot(edit);
    edit.resize(120, 24);
    edit.SetMinValue(10);
    edit.SetMaxValue(20);
    edit.SetValue(15);
    edit.show();
    settle();
    QToolButton* drop = edit.DropButton();
    ASSERT_TRUE(drop->isVisible());
    EXPECT_FALSE(edit.DroppedDown());
    const QPoint press = drop->mapToGlobal(QPoint(5, 5));
    sendMouse(drop, QEvent::MouseButtonPress, press, Qt::LeftButton);
    settle();
    TMFNumEditPopupForm* popup = edit.PopupForm();
    EXPECT_TRUE(edit.DroppedDown());
    ASSERT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    // (15 - 10) * 1000 / 10 = 500, the middle of the track.
    EXPECT_EQ(popup->TrackBar()->value(), 500);
    EXPECT_EQ(popup->width(), 125);
    EXPECT_TRUE(drop->isDown());
    const QRect thumb = popup->ThumbRect();
    EXPECT_LE(std::abs(thumb.center().x() - press.x()), 1);  // the thumb under the press point
    saveScreenshot(*popup, "num_edit_trackbar.png");

    const QRect channel = popup->ChannelRect();
    // The moves go to the button that was pressed, not to the popup. Offsets beyond either end of
    // the channel are held to it, so they give exactly the limits 20 and 10.
    sendMouse(drop, QEvent::MouseMove, QPoint(channel.right() + 50, press.y()), Qt::LeftButton);
    EXPECT_EQ(edit.GetValue(), 20);
    EXPECT_EQ(popup->TrackBar()->value(), 1000);
    sendMouse(drop, QEvent::MouseMove, QPoint(channel.left() - 50, press.y()), Qt::LeftButton);
    EXPECT_EQ(edit.GetValue(), 10);
    EXPECT_EQ(popup->TrackBar()->value(), 0);
    sendMouse(drop, QEvent::MouseMove, thumb.center() + QPoint(0, 0), Qt::LeftButton);
    // A pixel is a coarse step, 0.1 on a channel 100 pixels long, so the thumb's centre gives 15
    // only roughly.
    EXPECT_NEAR(edit.GetValue(), 15, 0.3);

    sendMouse(drop, QEvent::MouseButtonRelease, press, Qt::NoButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(edit.DroppedDown());
    EXPECT_FALSE(drop->isDown());
    EXPECT_EQ(edit.selectedText(), edit.text());

    edit.SetTrackBarOrientation(trVertical);
    EXPECT_EQ(popup->TrackBar()->orientation(), Qt::Vertical);
    // The track bar's width setting is its length, so in the vertical form the same 125 becomes
    // the popup's height.
    EXPECT_EQ(popup->height(), 125);
    edit.SetTrackBarEnabled(false);
    EXPECT_FALSE(drop->isVisible());
}

} // namespace
