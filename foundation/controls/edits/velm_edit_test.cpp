// TvelmEdit: Enter, the typed setters that leave an equal value alone, the
// selection on leaving, the frame's pixels and a screenshot.
#include "foundation/controls/edits/velm_edit.h"

#include "foundation/controls/edits/edits_test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using VelmEdit = EditsHost;

// The tests type into, assign to and focus real edits on the fixture's host and check the text,
// the caret and the painted pixels. Enter and Return must add no character, a typed setter given
// the value already shown must not touch the edit, and leaving must move the caret to the start
// unless the edit is read-only.
TEST_F(VelmEdit, EnterInsertsNothing)
{
    TvelmEdit edit(&host);
    edit.show();
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Enter);
    QTest::keyClicks(&edit, QStringLiteral("c"));
    EXPECT_EQ(edit.text(), QStringLiteral("abc"));
}

TEST_F(VelmEdit, TypedReadingsAndEqualValuesLeaveTextAndCaret)
{
    TvelmEdit edit(&host);
    // One trailing letter makes the whole text no number; the leading 12 is not used.
    edit.setText(QStringLiteral("12a"));
    EXPECT_EQ(edit.asinteger(), 0);

    edit.setText(QStringLiteral("12"));
    edit.setCursorPosition(1);
    // The spy starts after the text is set, so it counts only what the typed setters do.
    QSignalSpy changes(&edit, &QLineEdit::textChanged);
    edit.setAsinteger(12);
    edit.setAsfloat(12);
    edit.setAsstring(QStringLiteral("12"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(edit.cursorPosition(), 1);

    edit.setAsinteger(-3);
    EXPECT_EQ(edit.text(), QStringLiteral("-3"));
    EXPECT_EQ(changes.count(), 1);

    edit.setAsdate(46000);
    const QString dateText = edit.text();
    edit.setCursorPosition(2);
    // The half is a time of day, which the date text doesn't hold, so the same text results and
    // reads back as 46000.
    edit.setAsdate(46000.5);  // the same day
    EXPECT_EQ(edit.text(), dateText);
    EXPECT_EQ(edit.asdate(), 46000);
}

TEST_F(VelmEdit, LeavingCollapsesTheSelectionUnlessReadOnly)
{
    for (bool readOnly : {false, true}) {
        TvelmEdit edit(&host);
        TvelmEdit other(&host);
        edit.show();
        other.show();
        edit.setText(QStringLiteral("hello world"));
        edit.setReadOnly(readOnly);
        edit.setFocus();
        // Selecting four characters from 3 leaves the caret at 7, the position a read-only edit is
        // expected to keep.
        edit.setSelection(3, 4);
        other.setFocus();
        settle();
        // Qt drops the selection of every edit that loses the focus; the caret
        // goes back to the start unless the edit is read-only.
        EXPECT_FALSE(edit.hasSelectedText());
        EXPECT_EQ(edit.cursorPosition(), readOnly ? 7 : 0);
    }
}

TEST_F(VelmEdit, FrameIsThePaletteFrameAndColourIsWindow)
{
    TvelmEdit edit(&host);
    edit.resize(80, 22);
    EXPECT_EQ(edit.Color(), ThemePalette.Window);
    const QImage image = edit.grab().toImage();
    // The size is taken from the grabbed picture, as its pixels can differ in number from the
    // widget's.
    const int w = image.width(), h = image.height();
    EXPECT_EQ(image.pixel(0, 0), rgbOf(ThemePalette.BtnShadow));
    EXPECT_EQ(image.pixel(w / 2, 0), rgbOf(ThemePalette.BtnShadow));
    EXPECT_EQ(image.pixel(0, h / 2), rgbOf(ThemePalette.BtnShadow));
    EXPECT_EQ(image.pixel(w - 1, h / 2), rgbOf(ThemePalette.BtnHighlight));
    EXPECT_EQ(image.pixel(w / 2, h - 1), rgbOf(ThemePalette.BtnHighlight));
    EXPECT_EQ(image.pixel(1, 1), rgbOf(ThemePalette.BtnFace));
    EXPECT_EQ(image.pixel(w - 2, h - 2), rgbOf(ThemePalette.BtnFace));
    // Row h - 3 is the first one above the two-pixel frame, so the window colour must already show
    // there.
    EXPECT_EQ(image.pixel(3, h - 3), rgbOf(ThemePalette.Window));

    edit.SetTextAlign(taRightJustify);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    edit.setText(QStringLiteral("Edit text"));
    saveScreenshot(edit, "velm-edit.png");
}

} // namespace
