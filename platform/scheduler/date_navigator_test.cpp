// The month calendar alone: the months that fit its size, the first and
// last dates it shows, the week's first day and the week numbers, clicks
// with Ctrl and Shift and a drag over days, the hit test at a day's corner
// pixels, the current date brought into view, and the owner's drawing.
#include "platform/scheduler/date_navigator.h"

#include "foundation/controls/palette.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

TDateTime day(int Year, int Month, int Day)
{
    return EncodeDate(Year, Month, Day);
}

class DateNavigatorWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        navigator_.Model().SetStartOfWeek(2);
        navigator_.SetDate(day(2031, 1, 15));
        navigator_.Model().SetFirstMonth(day(2031, 1, 1));
        sizeFor(1, 3);
        navigator_.OnSelectionChanged = [this] { ++selectionChanges_; };
        navigator_.OnPeriodChanged = [this] { ++periodChanges_; };
        navigator_.show();
    }
    // The widget sized for Rows x Columns months.
    void sizeFor(int Rows, int Columns)
    {
        const QSize month = navigator_.Model().MonthSize();
        const int gap = navigator_.Model().Metrics().Gap;
        navigator_.resize(gap + Columns * (month.width() + gap), gap + Rows * (month.height() + gap));
    }
    QPoint centreOf(TDateTime Day) const { return navigator_.Model().DayRectOf(Day).center(); }
    void click(TDateTime Day, Qt::KeyboardModifiers Keys = Qt::NoModifier)
    {
        QTest::mouseClick(&navigator_, Qt::LeftButton, Keys, centreOf(Day));
    }

    TDateNavigator navigator_;
    int selectionChanges_ = 0;
    int periodChanges_ = 0;
};

TEST_F(DateNavigatorWidget, ShowsAsManyMonthsAsFitItsSize)
{
    struct Case {
        int rows, columns;
    };
    for (const Case& c : {Case{1, 1}, Case{1, 3}, Case{2, 2}, Case{3, 1}}) {
        sizeFor(c.rows, c.columns);
        EXPECT_EQ(navigator_.Model().Rows(), c.rows) << c.rows << "x" << c.columns;
        EXPECT_EQ(navigator_.Model().Columns(), c.columns) << c.rows << "x" << c.columns;
    }
    // A pixel short of a second column keeps one.
    sizeFor(1, 2);
    navigator_.resize(navigator_.width() - 1, navigator_.height());
    EXPECT_EQ(navigator_.Model().Columns(), 1);
    // Too small for even one month still shows one.
    navigator_.resize(10, 10);
    EXPECT_EQ(navigator_.Model().MonthCount(), 1);
}

TEST_F(DateNavigatorWidget, FirstAndLastShownDatesFollowTheWeeksFirstDay)
{
    // January to March 2031; 1 January is a Wednesday, 1 March a Saturday.
    struct Case {
        int startOfWeek;
        TDateTime first, last;
        int firstWeekDay;
    };
    for (const Case& c : {Case{2, day(2030, 12, 30), day(2031, 4, 6), 2}, Case{1, day(2030, 12, 29), day(2031, 4, 5), 1}}) {
        navigator_.SetStartOfWeek(c.startOfWeek);
        EXPECT_EQ(navigator_.FirstDate(), c.first) << c.startOfWeek;
        EXPECT_EQ(navigator_.LastDate(), c.last) << c.startOfWeek;
        EXPECT_EQ(navigator_.Model().WeekDayOfColumn(0), c.firstWeekDay);
    }
    // The months in between show only their own days: 1 February lies in
    // January's grid but only February shows it.
    EXPECT_FALSE(navigator_.Model().ShowsDay(0, day(2031, 2, 1)));
    EXPECT_TRUE(navigator_.Model().ShowsDay(1, day(2031, 2, 1)));
    EXPECT_TRUE(navigator_.Model().ShowsDay(0, day(2030, 12, 29)));
    EXPECT_FALSE(navigator_.Model().ShowsDay(1, day(2031, 1, 31)));
}

TEST_F(DateNavigatorWidget, WeekNumbersFollowTheSettings)
{
    // ISO weeks (Monday, first week with four days): the weeks of the rows
    // from 30 December 2030 are 1 .. 6 of 2031 (Python's isocalendar).
    navigator_.SetStartOfWeek(2);
    navigator_.SetFirstWeekOfYear(3);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(navigator_.Model().WeekNumber(0, row), row + 1) << row;
    // February's first row starts on 27 January: ISO week 5.
    EXPECT_EQ(navigator_.Model().WeekNumber(1, 0), 5);
    // Sunday weeks, the week holding 1 January first: 29 December is week 1.
    navigator_.SetStartOfWeek(1);
    navigator_.SetFirstWeekOfYear(0);
    EXPECT_EQ(navigator_.Model().WeekNumber(0, 0), 1);
    // The column shows and goes with the setting, and the days move with it.
    const int withNumbers = navigator_.Model().ContentRect(0).left();
    navigator_.SetShowWeekNumbers(false);
    EXPECT_EQ(navigator_.Model().ContentRect(0).left(), withNumbers - navigator_.Model().Metrics().WeekNumberWidth);
}

TEST_F(DateNavigatorWidget, TheFirstAndLastMonthsOfTheCalendarPaintWithTheirWeekNumbers)
{
    // December 9999 and January of year 1 show days of the years beyond in
    // their rows; painting them once ended the program. ISO weeks: the
    // rows of December 9999 from 29 November are weeks 48 .. 52 and then
    // week 1 of the year after; those of January 1 from 1 January
    // (a Monday) weeks 1 .. 6 (Python's isocalendar for the days it knows).
    navigator_.SetStartOfWeek(2);
    navigator_.SetFirstWeekOfYear(3);
    sizeFor(1, 1);
    navigator_.SetDate(day(9999, 12, 31));
    ASSERT_EQ(navigator_.Model().MonthStart(0), day(9999, 12, 1));
    EXPECT_FALSE(navigator_.grab().isNull());
    std::vector<int> weeks;
    for (int row = 0; row < 6; ++row)
        weeks.push_back(navigator_.Model().WeekNumber(0, row));
    EXPECT_EQ(weeks, (std::vector<int>{48, 49, 50, 51, 52, 1}));
    navigator_.SetDate(day(1, 1, 1));
    ASSERT_EQ(navigator_.Model().MonthStart(0), day(1, 1, 1));
    EXPECT_FALSE(navigator_.grab().isNull());
    weeks.clear();
    for (int row = 0; row < 6; ++row)
        weeks.push_back(navigator_.Model().WeekNumber(0, row));
    EXPECT_EQ(weeks, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Sunday weeks beginning with the week of 1 January: the grid of
    // January 1 starts on Sunday 31 December of year 0, in week 1.
    navigator_.SetStartOfWeek(1);
    navigator_.SetFirstWeekOfYear(0);
    EXPECT_EQ(navigator_.Model().WeekNumber(0, 0), 1);
    EXPECT_FALSE(navigator_.grab().isNull());
}

TEST_F(DateNavigatorWidget, ClicksWithCtrlAndShiftKeepAnOrderedSelection)
{
    click(day(2031, 1, 20));
    EXPECT_EQ(navigator_.Model().Selection(), std::vector<TDateTime>{day(2031, 1, 20)});
    EXPECT_EQ(navigator_.Date(), day(2031, 1, 20));
    click(day(2031, 1, 10), Qt::ControlModifier);
    click(day(2031, 2, 3), Qt::ControlModifier);
    EXPECT_EQ(navigator_.Model().Selection(),
              (std::vector<TDateTime>{day(2031, 1, 10), day(2031, 1, 20), day(2031, 2, 3)}));
    // Ctrl on a selected day takes it away.
    click(day(2031, 1, 20), Qt::ControlModifier);
    EXPECT_EQ(navigator_.Model().Selection(), (std::vector<TDateTime>{day(2031, 1, 10), day(2031, 2, 3)}));
    // Shift: from the last clicked day (20 January) to the day.
    click(day(2031, 1, 17), Qt::ShiftModifier);
    EXPECT_EQ(navigator_.Model().Selection(),
              (std::vector<TDateTime>{day(2031, 1, 17), day(2031, 1, 18), day(2031, 1, 19), day(2031, 1, 20)}));
    // Ctrl and Shift: that range beside what was there.
    click(day(2031, 1, 5));
    click(day(2031, 1, 7), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(navigator_.Model().Selection(),
              (std::vector<TDateTime>{day(2031, 1, 5), day(2031, 1, 6), day(2031, 1, 7)}));
    EXPECT_EQ(selectionChanges_, 7);
    // A click on the selected day alone changes nothing and says nothing.
    click(day(2031, 1, 9));
    const int changes = selectionChanges_;
    click(day(2031, 1, 9));
    EXPECT_EQ(selectionChanges_, changes);
}

TEST_F(DateNavigatorWidget, ADragOverDaysSelectsThemWithOneNotice)
{
    QTest::mousePress(&navigator_, Qt::LeftButton, Qt::NoModifier, centreOf(day(2031, 3, 4)));
    for (int d = 5; d <= 8; ++d) {
        QMouseEvent move(QEvent::MouseMove, centreOf(day(2031, 3, d)), navigator_.mapToGlobal(centreOf(day(2031, 3, d))),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&navigator_, &move);
    }
    QTest::mouseRelease(&navigator_, Qt::LeftButton, Qt::NoModifier, centreOf(day(2031, 3, 8)));
    EXPECT_EQ(navigator_.Model().Selection().size(), 5u);
    EXPECT_EQ(navigator_.Model().Selection().front(), day(2031, 3, 4));
    EXPECT_EQ(navigator_.Model().Selection().back(), day(2031, 3, 8));
    EXPECT_EQ(selectionChanges_, 1);
}

TEST_F(DateNavigatorWidget, HitTestAtADaysCornerPixels)
{
    const TDateTime target = day(2031, 2, 12);
    const QRect cell = navigator_.Model().DayRectOf(target);
    ASSERT_FALSE(cell.isEmpty());
    for (const QPoint& corner : {cell.topLeft(), cell.topRight(), cell.bottomLeft(), cell.bottomRight()})
        EXPECT_EQ(navigator_.HitTest(corner), std::optional<TDateTime>(target)) << corner.x() << "," << corner.y();
    // One pixel out: the neighbours.
    EXPECT_EQ(navigator_.HitTest(cell.topRight() + QPoint(1, 0)), std::optional<TDateTime>(target + 1));
    EXPECT_EQ(navigator_.HitTest(cell.bottomLeft() + QPoint(0, 1)), std::optional<TDateTime>(target + 7));
    EXPECT_EQ(navigator_.HitTest(cell.topLeft() - QPoint(1, 0)), std::optional<TDateTime>(target - 1));
    // The caption, the weekday row and a grey day of another month's grid
    // in the middle month are no day.
    EXPECT_FALSE(navigator_.HitTest(navigator_.Model().CaptionRect(1).center()));
    EXPECT_FALSE(navigator_.HitTest(navigator_.Model().WeekDayRect(1, 3).center()));
    EXPECT_FALSE(navigator_.HitTest(navigator_.Model().DayRect(1, 0).center()));  // 27 January in February
    EXPECT_FALSE(navigator_.HitTest(QPoint(0, 0)));
}

TEST_F(DateNavigatorWidget, TheCurrentDateIsBroughtIntoView)
{
    periodChanges_ = 0;
    navigator_.SetDate(day(2031, 2, 20));  // shown already
    EXPECT_EQ(navigator_.Model().FirstMonth(), day(2031, 1, 1));
    EXPECT_EQ(periodChanges_, 0);
    navigator_.SetDate(day(2031, 6, 2));  // after: June becomes the last month
    EXPECT_EQ(navigator_.Model().FirstMonth(), day(2031, 4, 1));
    navigator_.SetDate(day(2030, 11, 30));  // before: the first
    EXPECT_EQ(navigator_.Model().FirstMonth(), day(2030, 11, 1));
    EXPECT_EQ(periodChanges_, 2);
    EXPECT_EQ(navigator_.Model().Selection(), std::vector<TDateTime>{day(2030, 11, 30)});
    // The arrows move the months by one.
    QTest::mouseClick(&navigator_, Qt::LeftButton, Qt::NoModifier, navigator_.Model().CaptionRect(2).topRight() + QPoint(-3, 3));
    EXPECT_EQ(navigator_.Model().FirstMonth(), day(2030, 12, 1));
    // The keys: a week on, then Shift extends.
    navigator_.setFocus();
    QTest::keyClick(&navigator_, Qt::Key_Down);
    EXPECT_EQ(navigator_.Date(), day(2030, 12, 7));
    QTest::keyClick(&navigator_, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(navigator_.Model().Selection(), (std::vector<TDateTime>{day(2030, 12, 7), day(2030, 12, 8)}));
}

TEST_F(DateNavigatorWidget, TheOwnerPaintsContentAndDaysAndMarksStayUnique)
{
    EXPECT_TRUE(navigator_.Model().AddMark(day(2031, 1, 3)));
    EXPECT_FALSE(navigator_.Model().AddMark(day(2031, 1, 3) + 0.5));
    EXPECT_EQ(navigator_.Model().Marked().size(), 1u);
    int contents = 0;
    int marked = 0;
    navigator_.OnCustomDrawContent = [&](TDateNavigatorContentDraw& Draw) {
        ++contents;
        Draw.Canvas->fillRect(Draw.Rect, QColor(10, 200, 30));
        Draw.Done = true;
    };
    navigator_.OnCustomDrawDayNumber = [&](TDateNavigatorDayDraw& Draw) {
        if (!navigator_.Model().IsMarked(Draw.Day))
            return;
        ++marked;
        Draw.Canvas->fillRect(Draw.Rect, QColor(200, 10, 30));
        Draw.Done = true;
    };
    const QImage picture = navigator_.grab().toImage();
    EXPECT_EQ(contents, 3);
    EXPECT_EQ(marked, 1);
    const QRect cell = navigator_.Model().DayRectOf(day(2031, 1, 3));
    EXPECT_EQ(picture.pixelColor(cell.center()), QColor(200, 10, 30));
    // A corner of an unmarked, unselected cell keeps the owner's background.
    EXPECT_EQ(picture.pixelColor(navigator_.Model().DayRectOf(day(2031, 1, 22)).topLeft() + QPoint(1, 1)),
              QColor(10, 200, 30));
}

}  // namespace
