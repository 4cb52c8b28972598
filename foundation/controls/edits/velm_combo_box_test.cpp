// TvelmComboBox: item index clamping, the moving keys, matching typed text,
// the drop-down window's size and place, choosing by mouse and keys, the
// wheel, and screenshots closed and dropped down.
#include "foundation/controls/edits/velm_combo_box.h"

#include "foundation/controls/edits/edits_test_support.h"
#include "foundation/controls/scrolling/wrappers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using VelmCombo = EditsHost;

// The tests drive a combo parented to the fixture's host through its setters and through
// synthesized key, mouse and wheel events, then read back the index, the text and the drop-down
// window's geometry. The item texts made here carry their own index, so "item 3" in the edit
// proves that item 3 was chosen. Table-driven cases mostly build a new combo per row, so that one
// row can't influence the next; the wheel table and the list-key table share one combo. Geometry
// is read after settle(), once a window has been shown or resized.
QStringList numbered(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QStringLiteral("item %1").arg(i);
    return items;
}

// The upper bound wins over the lower one: -5 gives 0 with five items, but -1 with none, because
// the last valid index is then 0 - 1. A plain -1 is kept as "no selection" and is not clamped up
// to 0. The text is compared only where an item ends up selected.
TEST_F(VelmCombo, SetItemIndexClamps)
{
    const struct {
        int count;
        int value;
        int expected;
    } cases[] = {
        {5, -5, 0}, {5, 7, 4}, {5, -1, -1}, {5, 2, 2}, {5, 4, 4}, {0, 3, -1}, {0, -5, -1}, {0, 0, -1},
    };
    for (const auto& c : cases) {
        TvelmComboBox combo(&host);
        combo.SetItems(numbered(c.count));
        combo.SetItemIndex(c.value);
        EXPECT_EQ(combo.ItemIndex(), c.expected) << c.count << " " << c.value;
        if (c.expected >= 0) {
            EXPECT_EQ(combo.text(), QStringLiteral("item %1").arg(c.expected));
        }
    }
}

// Page Down and End change the index in the csDropDownList rows only; with csDropDown they leave 8
// and 3 as they were, yet OnKeyDown is still expected once. In the list style Page Up goes from 5
// to 2, and from 1 it stops at 0. Down from -1 selects the first item. Left is the counterexample:
// it neither moves nor raises OnKeyDown.
TEST_F(VelmCombo, MovingKeysByStyle)
{
    const struct {
        TComboBoxStyle style;
        int start;
        Qt::Key key;
        int expected;
    } cases[] = {
        {csDropDownList, 8, Qt::Key_PageDown, 9}, {csDropDown, 8, Qt::Key_PageDown, 8},
        {csDropDownList, 5, Qt::Key_PageUp, 2},   {csDropDownList, 1, Qt::Key_PageUp, 0},
        {csDropDownList, 3, Qt::Key_End, 9},      {csDropDown, 3, Qt::Key_End, 3},
        {csDropDownList, 3, Qt::Key_Home, 0},     {csDropDown, -1, Qt::Key_Home, 0},
        {csDropDown, 3, Qt::Key_Up, 2},           {csDropDown, 0, Qt::Key_Up, 0},
        {csDropDown, 3, Qt::Key_Down, 4},         {csDropDown, 9, Qt::Key_Down, 9},
        {csDropDown, -1, Qt::Key_Down, 0},        {csDropDown, -1, Qt::Key_Left, -1},
    };
    for (const auto& c : cases) {
        TvelmComboBox combo(&host);
        combo.show();
        combo.SetItems(numbered(10));
        combo.SetStyle(c.style);
        combo.SetItemIndex(c.start);
        int keyDowns = 0;
        combo.OnKeyDown = [&](int, Qt::KeyboardModifiers) { ++keyDowns; };
        QTest::keyClick(&combo, c.key);
        EXPECT_EQ(combo.ItemIndex(), c.expected) << c.style << " " << c.start << " " << c.key;
        EXPECT_EQ(keyDowns, c.key == Qt::Key_Left ? 0 : 1);
    }
}

// The second SetItemIndex(1) sets the index already held, so the list style must count one change,
// not two. Text() gives the same answer in both styles here, although it reads the selected item
// in one and the edit in the other.
TEST_F(VelmCombo, ChangeHandlingRunsForTheListStyleOnly)
{
    for (TComboBoxStyle style : {csDropDown, csDropDownList}) {
        TvelmComboBox combo(&host);
        combo.SetItems(numbered(3));
        combo.SetStyle(style);
        int changes = 0;
        combo.OnChange = [&] { ++changes; };
        combo.SetItemIndex(1);
        combo.SetItemIndex(1);
        EXPECT_EQ(changes, style == csDropDownList ? 1 : 0);
        EXPECT_EQ(combo.Text(), QStringLiteral("item 1"));
        EXPECT_EQ(combo.isReadOnly(), style == csDropDownList);
    }
}

TEST_F(VelmCombo, TypingAnItemSelectsTheLastEqualOne)
{
    TvelmComboBox combo(&host);
    combo.show();
    combo.SetItems({QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue"), QStringLiteral("green")});
    combo.setFocus();
    // keyClicks sends a press and a release for each character, and the lookup runs on the
    // release. Four lookups have therefore failed before the index is checked.
    QTest::keyClicks(&combo, QStringLiteral("gree"));
    EXPECT_EQ(combo.ItemIndex(), -1);
    // "green" stands at 1 and 3, and the later one must win.
    QTest::keyClicks(&combo, QStringLiteral("n"));
    EXPECT_EQ(combo.ItemIndex(), 3);
    EXPECT_EQ(combo.text(), QStringLiteral("green"));
    QTest::keyClick(&combo, Qt::Key_Backspace);  // "gree" matches nothing and keeps the index
    EXPECT_EQ(combo.ItemIndex(), 3);
    // clear() sends no key release, so the index stays at 3. "Red" would select item 0 if case
    // were ignored, which is why 3 is still expected at the end.
    combo.clear();
    QTest::keyClicks(&combo, QStringLiteral("Red"));  // case counts
    EXPECT_EQ(combo.ItemIndex(), 3);
}

TEST_F(VelmCombo, DropDownRowsAndButton)
{
    // The window shows as many rows as there are items, up to the default of 8. An empty list is
    // the exception: it opens with 8 blank rows, not with a height of zero.
    const struct {
        int count;
        int rows;
        bool buttonEnabled;
    } cases[] = {{3, 3, true}, {0, 8, false}, {8, 8, true}, {20, 8, true}};
    for (const auto& c : cases) {
        TvelmComboBox combo(&host);
        combo.setGeometry(10, 10, 120, 22);
        combo.show();
        combo.SetItems(numbered(c.count));
        // Reading the items is what brings the button's enabled state up to date, so this call has
        // to come before the check although its result is dropped.
        combo.Items();
        EXPECT_EQ(combo.ComboButton()->isEnabled(), c.buttonEnabled);
        int opened = 0, closed = 0;
        combo.OnDropDown = [&] { ++opened; };
        combo.OnCloseUp = [&] { ++closed; };
        combo.DropDown();
        settle();
        ASSERT_TRUE(combo.DropWindow()->isVisible());
        EXPECT_EQ(combo.DropWindow()->height(), c.rows * combo.ItemHeight()) << c.count;
        EXPECT_EQ(combo.DropWindow()->width(), combo.width());
        const QPoint below = combo.mapToGlobal(QPoint(0, combo.height()));
        // The window overlaps the combo by two pixels: its corner lies two left of and two above
        // the combo's bottom left corner.
        EXPECT_EQ(combo.DropWindow()->geometry().topLeft(), below - QPoint(2, 2));
        EXPECT_EQ(combo.ListBox()->height(), c.rows * combo.ItemHeight());
        combo.CloseUp();
        EXPECT_FALSE(combo.DropWindow()->isVisible());
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(VelmCombo, OpensAboveNearTheBottomAndLeftAtTheRightEdge)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget window;
    // The combo's lower edge ends up less than ten pixels above the screen's bottom, too little
    // for five rows. Being 150 wide in a window that starts about 100 pixels from the right edge,
    // it also sticks out of the screen sideways. One opening thus tests both corrections.
    window.setGeometry(screen.right() - 100, screen.bottom() - 40, 100, 40);
    window.show();
    settle();
    TvelmComboBox combo(&window);
    combo.setGeometry(0, 10, 150, 22);
    combo.show();
    combo.SetItems(numbered(5));
    combo.DropDown();
    settle();
    const QPoint p = combo.mapToGlobal(QPoint(0, combo.height()));
    const QRect drop = combo.DropWindow()->geometry();
    // p is the combo's bottom left corner, so taking off its height gives its top, and five rows
    // more give the top of a list that ends right there.
    EXPECT_EQ(drop.top(), p.y() - combo.height() - 5 * combo.ItemHeight());
    EXPECT_LT(drop.bottom(), combo.mapToGlobal(QPoint(0, 0)).y());
    // The list is as wide as the combo, so this left edge puts its right edge exactly on the
    // screen's.
    EXPECT_EQ(drop.left(), screen.x() + screen.width() - combo.width());
    combo.CloseUp();
}

TEST_F(VelmCombo, ChoosingByMouseAndKeys)
{
    TvelmComboBox combo(&host);
    combo.setGeometry(10, 10, 120, 22);
    combo.show();
    combo.SetItems(numbered(5));
    combo.SetItemIndex(1);

    // A release on the list chooses the item under it.
    combo.DropDown();
    settle();
    QListWidget* list = combo.ListBox();
    // Opening marks the combo's current item in the list, which is also where the key moves below
    // start from.
    EXPECT_TRUE(list->item(1)->isSelected());
    const QRect row3 = list->visualItemRect(list->item(3));
    int clicks = 0;
    combo.OnListBoxClick = [&] { ++clicks; };
    // The click goes to the viewport because that is the widget that receives a list's mouse
    // events; visualItemRect is in its coordinates too.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row3.center());
    EXPECT_EQ(combo.ItemIndex(), 3);
    EXPECT_FALSE(combo.DropWindow()->isVisible());
    EXPECT_EQ(combo.text(), QStringLiteral("item 3"));

    const struct {
        Qt::Key key;
        int expected;
    } keys[] = {{Qt::Key_Escape, 3}, {Qt::Key_Return, 4}, {Qt::Key_Space, 4}};
    for (const auto& k : keys) {
        // Return and Space leave the index at 4, so each round starts again from 3. Down then
        // marks item 4 in the list only: Escape drops that move and leaves 3, the other two keys
        // take it over.
        combo.SetItemIndex(3);
        combo.DropDown();
        settle();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, k.key);
        EXPECT_EQ(combo.ItemIndex(), k.expected) << k.key;
        EXPECT_FALSE(combo.DropWindow()->isVisible());
    }

    // A drop-down-list combo opens on a left press, not on a right one.
    combo.SetStyle(csDropDownList);
    QTest::mousePress(&combo, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&combo, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(combo.DropWindow()->isVisible());
    // Only the press is sent, since the list has to be open before the button is released.
    QTest::mousePress(&combo, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(combo.DropWindow()->isVisible());
    combo.CloseUp();
    // Alt+Down opens without moving.
    const int before = combo.ItemIndex();
    QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(combo.DropWindow()->isVisible());
    EXPECT_EQ(combo.ItemIndex(), before);
    combo.CloseUp();
}

TEST_F(VelmCombo, WheelNotchMovesOneItem)
{
    TvelmComboBox combo(&host);
    combo.show();
    combo.SetItems(numbered(6));
    // The rows build on each other, starting from -1. A notch is 120 and a negative delta moves
    // down the list: -1, 0, 1, then two notches to 3, one back to 2. Six notches up stop at 0, and
    // half a notch moves nothing.
    const struct {
        int delta;
        int expected;
    } cases[] = {{-120, 0}, {-120, 1}, {-240, 3}, {120, 2}, {720, 0}, {-60, 0}};
    for (const auto& c : cases) {
        QWheelEvent wheel(QPointF(5, 5), combo.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&combo, &wheel);
        EXPECT_EQ(combo.ItemIndex(), c.expected) << c.delta;
    }
}

TEST_F(VelmCombo, MinimumHeightAndButtonPlace)
{
    TvelmComboBox combo(&host);
    combo.setGeometry(0, 0, 120, 5);
    combo.show();
    settle();
    EXPECT_GE(combo.height(), combo.MinimumComboHeight());
    combo.resize(120, 30);
    settle();
    const QRect button = combo.ComboButton()->geometry();
    // QRect::right() is the last column inside, so width - 3 leaves two columns free for the
    // frame: at 120 wide the button covers columns 103 to 117.
    EXPECT_EQ(button.right(), combo.width() - 3);
    EXPECT_EQ(button.width(), 15);
    EXPECT_EQ(button.top(), 2);
    EXPECT_EQ(button.height(), combo.height() - 4);
    // The text stops before the button.
    EXPECT_GE(combo.textMargins().right(), 15);
}

TEST_F(VelmCombo, Screenshots)
{
    TvelmComboBox combo(&host);
    combo.setGeometry(10, 10, 160, 22);
    combo.show();
    combo.SetItems({QStringLiteral("Blowfish"), QStringLiteral("AES 256"), QStringLiteral("Twofish")});
    combo.SetItemIndex(1);
    settle();
    saveScreenshot(combo, "velm-combo-closed.png");
    combo.DropDown();
    settle();
    // The dropped-down look: the combo and its list on one picture.
    QImage shot(160, 22 + combo.DropWindow()->height(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&shot);
        painter.drawPixmap(0, 0, combo.grab());
        painter.drawPixmap(0, 22, combo.DropWindow()->grab());
    }
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/velm-combo-dropped.png")));
    combo.CloseUp();
}

} // namespace
