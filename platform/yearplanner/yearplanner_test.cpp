// The year planner control with the mouse and the keyboard: a span selected
// by dragging, items selected by clicking (Ctrl adds), an item moved and its
// ends dragged by whole days, text typed on a span becoming a new item, each
// reported once through the item source; nothing of it in read-only mode;
// the item source's own reports; the year strip and the refused years; the
// item colours.
#include "platform/yearplanner/yearplanner.h"

#include "foundation/dialogs/dyna_mess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Saves and Deletes keep every callback in the order it came, so the tests compare whole vectors
// and a change reported twice fails them.
struct TReports {
    std::vector<std::pair<int, TYearPlannerSave>> Saves;
    std::vector<int> Deletes;
};

class YearPlannerControl : public ::testing::Test {
protected:
    // The size matters: 1000 pixels give day columns of (1000 - 40) / 37 = 25 pixels, and the
    // pixel offsets written into the tests rest on that. Both callbacks write into reports, which
    // therefore counts what the source tells and not what the planner claims.
    void SetUp() override
    {
        planner.resize(1000, 700);
        planner.SetItemSource(&source);
        planner.NewItemLink = QStringLiteral("zentv");
        planner.SetYear(2026);
        source.OnItemSave = [this](TYearPlannerItem& Item, TYearPlannerSave Kind) {
            reports.Saves.emplace_back(Item.Tag, Kind);
        };
        source.OnItemDelete = [this](TYearPlannerItem& Item) { reports.Deletes.push_back(Item.Tag); };
        planner.show();
    }

    // The year is fixed at 2026, so this works only while the planner shows that year. Rows grow
    // with their lanes, so a point has to be fetched after the items are added, not kept from
    // before.
    QPoint cellCentre(int Month, int Day) const
    {
        int row = 0, column = 0;
        EXPECT_TRUE(planner.Layout().CellOfDay(EncodeDate(2026, Month, Day), row, column));
        return planner.Layout().CellRect(row, column).center();
    }
    // The middle of Item's first bar, Dx pixels along.
    QPoint onItem(const TYearPlannerItem* Item, int Dx) const
    {
        // A bar names its item by the index in the source, so the pointer is turned into that
        // index first. The bars are looked up anew on each call because a drag changes them. Dx
        // decides the part that is hit: within the 4 pixels of kEndGrip it is an end, further in
        // it is the body.
        const int index = source.IndexOf(Item);
        for (const TYearPlannerBar& bar : planner.Layout().Bars())
            if (bar.Item == index)
                return QPoint(bar.Rect.left() + Dx, bar.Rect.center().y());
        ADD_FAILURE() << "no bar";
        return {};
    }
    // The pointer jumps to To in a single move, so the control has to work from the press and the
    // final point and cannot count on passing the days between.
    void drag(const QPoint& From, const QPoint& To, Qt::KeyboardModifiers Modifiers = {})
    {
        QTest::mousePress(&planner, Qt::LeftButton, Modifiers, From);
        QTest::mouseMove(&planner, To);
        QTest::mouseRelease(&planner, Qt::LeftButton, Modifiers, To);
    }
    // DayAfterLast is exclusive: addEvent(5, 3, 2, 7) covers 2 to 6 March, five columns or 125
    // pixels. The returned pointer lets a test read Start and End again after a drag.
    TYearPlannerItem* addEvent(int Tag, int Month, int FirstDay, int DayAfterLast)
    {
        return source.Add({QStringLiteral("zentv"), QStringLiteral("Event %1").arg(Tag), EncodeDate(2026, Month, FirstDay),
                           EncodeDate(2026, Month, DayAfterLast), 1, Tag});
    }

    // Declared before the planner that is given its address, so it is destroyed after it.
    TYearPlannerItemSource source;
    TYearPlanner planner;
    TReports reports;
};

TEST_F(YearPlannerControl, DraggingOverDaysSelectsTheSpanWithTheDayAfterTheLast)
{
    int changes = 0;
    planner.OnSelectionChange = [&changes] { ++changes; };
    std::vector<QPoint> released;
    planner.OnMouseUp = [&released](Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) { released.emplace_back(X, Y); };
    drag(cellCentre(3, 2), cellCentre(3, 6));
    EXPECT_EQ(planner.SelectionStart(), EncodeDate(2026, 3, 2));
    EXPECT_EQ(planner.SelectionEnd(), EncodeDate(2026, 3, 7));
    // A lower bound, since the selection is reported while it grows and the number of steps is
    // left open.
    EXPECT_GE(changes, 2);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], cellCentre(3, 6));
    // Backwards across a month end.
    drag(cellCentre(4, 2), cellCentre(3, 30));
    // The drag began on the later day, 2 April, yet the ends come out in order, and the exclusive
    // end is the day after the day pressed first.
    EXPECT_EQ(planner.SelectionStart(), EncodeDate(2026, 3, 30));
    EXPECT_EQ(planner.SelectionEnd(), EncodeDate(2026, 4, 3));
    // A press on no day clears it.
    QTest::mouseClick(&planner, Qt::LeftButton, {}, QPoint(20, cellCentre(5, 5).y()));
    // The click at x 20 falls in the 40 pixels of the month's name, where there is no day; -1 on
    // both ends means no span.
    EXPECT_EQ(planner.SelectionStart(), -1);
    EXPECT_EQ(planner.SelectionEnd(), -1);
    EXPECT_TRUE(reports.Saves.empty());
}

TEST_F(YearPlannerControl, ClicksSelectItemsAndCtrlAddsThem)
{
    TYearPlannerItem* first = addEvent(11, 3, 2, 7);
    TYearPlannerItem* second = addEvent(12, 5, 10, 12);
    // 30 pixels into a bar of 125 is its body, clear of both end grips.
    QTest::mouseClick(&planner, Qt::LeftButton, {}, onItem(first, 30));
    ASSERT_EQ(planner.SelectedCount(), 1);
    EXPECT_EQ(planner.SelectedItem(0), first);
    // Selecting an item leaves no span of days selected beside it.
    EXPECT_EQ(planner.SelectionStart(), -1);
    QTest::mouseClick(&planner, Qt::LeftButton, Qt::ControlModifier, onItem(second, 20));
    ASSERT_EQ(planner.SelectedCount(), 2);
    // The selection keeps the order of the clicks, so the item added with Ctrl comes second.
    EXPECT_EQ(planner.SelectedItem(1), second);
    // Without Ctrl the click reduces the selection to this item, although it was already selected.
    QTest::mouseClick(&planner, Qt::LeftButton, {}, onItem(second, 20));
    ASSERT_EQ(planner.SelectedCount(), 1);
    EXPECT_EQ(planner.SelectedItem(0), second);
    // Removing an item takes it out of the selection and reports it.
    source.Remove(second);
    EXPECT_EQ(planner.SelectedCount(), 0);
    EXPECT_EQ(reports.Deletes, std::vector<int>{12});
    EXPECT_TRUE(reports.Saves.empty());
}

TEST_F(YearPlannerControl, DraggingAnItemMovesItAndDraggingAnEndStretchesIt)
{
    TYearPlannerItem* item = addEvent(5, 3, 2, 7);  // 2 .. 6 March
    // Grabbed at its third day, dropped seven days later.
    drag(onItem(item, 2 * planner.Layout().ColumnWidth() + 10), cellCentre(3, 11));
    // The press 2 * 25 + 10 = 60 pixels in is on 4 March and the drop on 11 March, so both ends
    // move by seven days. The item does not jump to start under the pointer.
    EXPECT_EQ(item->Start, EncodeDate(2026, 3, 9));
    EXPECT_EQ(item->End, EncodeDate(2026, 3, 14));
    // The finish end two days on.
    drag(onItem(item, 5 * planner.Layout().ColumnWidth() - 2), cellCentre(3, 15));
    // 5 * 25 - 2 = 123 is inside the finish grip of the 125 pixel bar. The day dropped on becomes
    // the last day covered, so End is one later, 16 March.
    EXPECT_EQ(item->Start, EncodeDate(2026, 3, 9));
    EXPECT_EQ(item->End, EncodeDate(2026, 3, 16));
    // The start end one day back.
    drag(onItem(item, 1), cellCentre(3, 8));
    EXPECT_EQ(item->Start, EncodeDate(2026, 3, 8));
    // The start end past the last day stops on it.
    drag(onItem(item, 1), cellCentre(3, 25));
    // The last day is 15 March, so the start is held there and the item keeps one day instead of
    // turning round.
    EXPECT_EQ(item->Start, EncodeDate(2026, 3, 15));
    EXPECT_EQ(item->End, EncodeDate(2026, 3, 16));
    // One report for each drag, made of a press, a move and a release, with the kind telling a
    // move from a stretch.
    const std::vector<std::pair<int, TYearPlannerSave>> expected = {
        {5, TYearPlannerSave::Moved}, {5, TYearPlannerSave::Resized}, {5, TYearPlannerSave::Resized},
        {5, TYearPlannerSave::Resized}};
    EXPECT_EQ(reports.Saves, expected);
    // A click without moving changes and reports nothing.
    QTest::mouseClick(&planner, Qt::LeftButton, {}, onItem(item, 10));
    EXPECT_EQ(reports.Saves.size(), 4u);
}

TEST_F(YearPlannerControl, TextTypedOnASpanBecomesANewItemOnEnter)
{
    drag(cellCentre(6, 8), cellCentre(6, 10));
    QTest::keyClicks(&planner, QStringLiteral("Fair"));
    // Takes the "r" off again, so the letters typed next complete "Fair " with a space that must
    // survive until more text follows.
    QTest::keyClick(&planner, Qt::Key_Backspace);
    QTest::keyClicks(&planner, QStringLiteral("r "));
    // Letters beyond ASCII arrive as key text.
    for (const QString& letter : {QStringLiteral("\u00e9"), QStringLiteral("t"), QStringLiteral("\u00e9")}) {
        // The key code says nothing here, so the control can only get the letter from the event's
        // text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
        QApplication::sendEvent(&planner, &press);
    }
    // Typing alone adds nothing to the source; the item appears with Enter.
    EXPECT_EQ(source.Count(), 0);
    QTest::keyClick(&planner, Qt::Key_Return);
    ASSERT_EQ(source.Count(), 1);
    const TYearPlannerItem* item = source.Item(0);
    EXPECT_EQ(item->Caption, QStringLiteral("Fair \u00e9t\u00e9"));
    EXPECT_EQ(item->Link, QStringLiteral("zentv"));
    // A new item carries -1 as its tag.
    EXPECT_EQ(item->Tag, -1);
    EXPECT_EQ(item->Start, EncodeDate(2026, 6, 8));
    EXPECT_EQ(item->End, EncodeDate(2026, 6, 11));
    ASSERT_EQ(reports.Saves.size(), 1u);
    EXPECT_EQ(reports.Saves[0].second, TYearPlannerSave::Created);
    ASSERT_EQ(planner.SelectedCount(), 1);
    // Escape drops what was typed.
    drag(cellCentre(7, 1), cellCentre(7, 1));
    QTest::keyClicks(&planner, QStringLiteral("gone"));
    QTest::keyClick(&planner, Qt::Key_Escape);
    // Enter with nothing left to add must not create an empty item.
    QTest::keyClick(&planner, Qt::Key_Return);
    EXPECT_EQ(source.Count(), 1);
}

TEST_F(YearPlannerControl, ReadOnlyAllowsSelectingButNoChange)
{
    TYearPlannerItem* item = addEvent(8, 3, 2, 7);
    planner.SetReadOnly(true);
    drag(onItem(item, 30), cellCentre(3, 20));
    drag(onItem(item, 1), cellCentre(3, 1));
    EXPECT_EQ(item->Start, EncodeDate(2026, 3, 2));
    EXPECT_EQ(item->End, EncodeDate(2026, 3, 7));
    // Pressing the item still selects it, though both drags left its dates alone.
    EXPECT_EQ(planner.SelectedCount(), 1);
    drag(cellCentre(6, 8), cellCentre(6, 10));
    QTest::keyClicks(&planner, QStringLiteral("x"));
    QTest::keyClick(&planner, Qt::Key_Return);
    // The call from code is refused just as the mouse is, and says so by its result.
    EXPECT_FALSE(planner.MoveItem(item, 3));
    EXPECT_EQ(source.Count(), 1);
    EXPECT_TRUE(reports.Saves.empty());
}

TEST_F(YearPlannerControl, TheSourceReportsOnlySavesAndRemovals)
{
    source.BeginUpdate();
    TYearPlannerItem* a = addEvent(1, 1, 5, 6);
    addEvent(2, 1, 7, 9);
    source.EndUpdate();
    // The field is written directly, so the source learns of it only through Changed(), which must
    // not count as a save.
    a->Caption = QStringLiteral("Renamed");
    source.Changed();
    EXPECT_EQ(planner.Layout().Bars().size(), 2u);
    source.Clear();
    EXPECT_EQ(source.Count(), 0);
    EXPECT_TRUE(reports.Saves.empty());
    // Clear() empties the source without reporting deletions, unlike Remove(), which reports the
    // item's tag.
    EXPECT_TRUE(reports.Deletes.empty());
}

TEST_F(YearPlannerControl, TheYearStripStepsTheYearAndYearsOutsideAreRefused)
{
    QStringList told;
    // The lambda receives the dialog in place of a user, notes its text and answers 1.
    TScopedDynaMessPresenter presenter([&told](TteDynaMess& Dialog) {
        told << Dialog.MessageLabel->text();
        return 1;
    });
    // x 5 lies in the strip's "previous" area, 0 to 10, and x 35 in its "next" area, 30 to 40; the
    // three clicks go 2025, 2026, 2027.
    QTest::mouseClick(&planner, Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_EQ(planner.Year(), 2025);
    QTest::mouseClick(&planner, Qt::LeftButton, {}, QPoint(35, 6));
    QTest::mouseClick(&planner, Qt::LeftButton, {}, QPoint(35, 6));
    EXPECT_EQ(planner.Year(), 2027);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_FALSE(planner.SetYear(2101));
    EXPECT_FALSE(planner.SetYear(1899));
    EXPECT_EQ(planner.Year(), 2027);
    ASSERT_TRUE(planner.SetYear(2100));
    QTest::mouseClick(&planner, Qt::LeftButton, {}, QPoint(35, 6));
    EXPECT_EQ(planner.Year(), 2100);
    // One message for each refusal: 2101, 1899 and the click past 2100, the last year accepted.
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0], QStringLiteral("Invalid year value"));
}

TEST_F(YearPlannerControl, ItemsTakeTheirTypesColoursOrTheirOwn)
{
    planner.EventTypes[3] = {RGBColor(10, 20, 30), RGBColor(200, 210, 220), QStringLiteral("Three")};
    planner.EventTypes[15] = {RGBColor(1, 2, 3), RGBColor(4, 5, 6), QString()};
    struct TCase {
        int Type;
        QColor Back, Font;
    };
    // A colour given in the item itself brings no font colour, so the theme's window text is
    // expected there and for an item without colour.
    const QColor text = ToQColor(ThemePalette.WindowText);
    // Type has two meanings: 3 and 15 pick entries of EventTypes, while the RGB value is taken as
    // the background itself.
    const TCase cases[] = {
        {3, QColor(10, 20, 30), QColor(200, 210, 220)},
        {15, QColor(1, 2, 3), QColor(4, 5, 6)},
        {int(RGBColor(0, 128, 255)), QColor(0, 128, 255), text},
        {kPlannerNoColour, QColor(Qt::white), text},
    };
    for (const TCase& c : cases) {
        TYearPlannerItem item;
        item.Type = c.Type;
        QColor back, font;
        planner.ItemColors(item, back, font);
        EXPECT_EQ(back, c.Back) << c.Type;
        EXPECT_EQ(font, c.Font) << c.Type;
    }
}

}  // namespace
