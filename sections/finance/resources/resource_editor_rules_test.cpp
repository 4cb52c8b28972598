// The resource editor's plain rules: prices and costs, the working-time
// rules on every day, the page list of each kind, the thumbnail sizes, the
// tax code lines and captions, the reference number, the icon palette and
// the text limits; the calendar refresh after a save with its calls
// recorded.
#include "sections/finance/resources/resource_calendar_update.h"
#include "sections/finance/resources/resource_editor_rules.h"
#include "sections/finance/resources/resource_editor_values.h"

#include "base/datetime/datetime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every row goes through RecalculatePrices alone, which has to work out the tax, the gross price,
// the total cost, the profit and the margin in one call. In the fourth row 17.5 of tax on 100
// gives 117.5 gross, the cost of 17.5 leaves a profit of 100, and 100 / 117.5 is a margin of
// 85.11.
TEST(ResourcePrices, TaxGrossProfitAndMarginFollowThePrice)
{
    const struct {
        double net, rate, costs, tax, gross, profit, margin;
    } cases[] = {
        {100, 17.5, 0, 17.5, 117.5, 117.5, 100},
        {10, 5, 0, 0.5, 10.5, 10.5, 100},
        {0.3, 10, 0, 0.03, 0.33, 0.33, 100},
        {100, 17.5, 17.5, 17.5, 117.5, 100, 85.11},
        {0, 17.5, 5, 0, 0, -5, 0},      // gross 0: margin 0
        {-10, 10, 0, -1, -11, -11, 0},  // gross below 0: margin 0
        // Halves go to the even hundredth: 0.125 -> 0.12, 0.375 -> 0.38.
        {1.25, 10, 0, 0.12, 1.37, 1.37, 100},
        {3.75, 10, 0, 0.38, 4.13, 4.13, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.net << " at " << c.rate);
        TResourceCosts costs;
        costs.NetPrice = c.net;
        costs.TaxRate = c.rate;
        // The row's whole cost goes into one typed cost, and the location rows stay 0, so
        // TotalCost must equal it exactly.
        costs.Components = c.costs;
        RecalculatePrices(costs);
        // The results are sums and products of decimal fractions that binary doubles hold
        // inexactly, hence a tolerance far below a hundredth instead of equality.
        EXPECT_NEAR(costs.TaxValue, c.tax, 1e-9);
        EXPECT_NEAR(costs.GrossPrice, c.gross, 1e-9);
        EXPECT_NEAR(costs.TotalCost, c.costs, 1e-9);
        EXPECT_NEAR(costs.GrossProfit, c.profit, 1e-9);
        EXPECT_NEAR(costs.ProfitMargin, c.margin, 1e-9);
    }
    // The rounding is checked directly on two halves: 12.5 hundredths go down to the even 12, 13.5
    // go up to the even 14.
    EXPECT_DOUBLE_EQ(RoundHundredth(0.125), 0.12);
    EXPECT_DOUBLE_EQ(RoundHundredth(0.135), 0.14);
}

// One cell at a time is filled, so a cell that is skipped, counted twice or added to the wrong row
// shows up under its own trace. Row 0, cell 3 holds 13: row total 13, total cost 14 with the typed
// cost of 1, profit 186, margin 93.
TEST(ResourcePrices, EveryLocationCellCountsInItsRowAndTheTotal)
{
    for (int row = 0; row < 4; ++row)
        for (int cell = 0; cell < 4; ++cell) {
            SCOPED_TRACE(testing::Message() << "row " << row << " cell " << cell);
            TResourceCosts costs;
            // The gross price is set by hand because the location recalculation goes on to the
            // cost one, which reads GrossPrice but does not derive it from the net price. At 200
            // the margin in percent is simply half the profit.
            costs.GrossPrice = 200;
            costs.Components = 1;
            costs.Locations[size_t(row)][size_t(cell)] = 10 + cell;
            RecalculateLocations(costs);
            // The three rows left empty must come out as 0, not merely the filled one as its
            // value.
            for (int other = 0; other < 4; ++other)
                EXPECT_DOUBLE_EQ(costs.RowTotals[size_t(other)], other == row ? 10 + cell : 0);
            EXPECT_DOUBLE_EQ(costs.TotalCost, 11 + cell);
            EXPECT_DOUBLE_EQ(costs.GrossProfit, 200 - 11 - cell);
            EXPECT_NEAR(costs.ProfitMargin, RoundHundredth((200.0 - 11 - cell) / 2), 1e-9);
        }
}

TEST(ResourceTaxCodes, MenuLinesAndCaptions)
{
    const struct {
        const char* line;
        bool taken;
        const char* name;
        double rate;
    } lines[] = {
        {"Luxury=100.00%", true, "Luxury", 100},
        {"Precise=12.345%", true, "Precise", 12.345},
        {"Standard=17.50%", true, "Standard", 17.5},
        {"Odd=abc", true, "Odd", 0},
        {"No equals sign", false, "", 0},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.line);
        QString name;
        // The start value -1 is no rate in the table, so the 0 expected for "Odd=abc" must have
        // been written by the call and cannot be a leftover.
        double rate = -1;
        EXPECT_EQ(TaxCodeOfLine(QString::fromLatin1(l.line), name, rate), l.taken);
        // Name and rate are compared only for a line that was taken; for the others the return
        // value alone is checked.
        if (l.taken) {
            EXPECT_EQ(name, QLatin1String(l.name));
            EXPECT_DOUBLE_EQ(rate, l.rate);
        }
    }
    // Two lines carry the rate 5, written differently, so the caption shows both that rates are
    // compared as numbers and that the earlier line wins.
    const QStringList list{QStringLiteral("Standard=17.50%"), QStringLiteral("Reduced=5.00%"),
                           QStringLiteral("Also five=5%"), QStringLiteral("Zero=0.00%")};
    EXPECT_EQ(TaxCodeCaption(5, list), QStringLiteral("Reduced, 5%"));
    EXPECT_EQ(TaxCodeCaption(17.5, list), QStringLiteral("Standard, 17.5%"));
    EXPECT_EQ(TaxCodeCaption(0, list), QStringLiteral("Zero, 0%"));
    // No line has 8.25, so the caption falls back to "Custom" and keeps the rate's decimals.
    EXPECT_EQ(TaxCodeCaption(8.25, list), QStringLiteral("Custom, 8.25%"));
}

TEST(ResourceWorkingTime, StartAndEndRulesOnEveryDay)
{
    const double seven = TimeOfDayValue(7, 0), nine = TimeOfDayValue(9, 0), five = TimeOfDayValue(17, 0),
                 six = TimeOfDayValue(18, 0);
    // The three "All Same" flags keep their default of false here, so each rule acts on the day's
    // own times and nothing is carried over from Monday.
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        TWorkingWeek week;
        week.Begins.fill(nine);
        week.Ends.fill(five);
        // An end set before its start moves up to the start.
        week.Ends[size_t(day)] = seven;
        // Each rule moves only its own column. With 09:00 to 07:00 the end rule gives 09:00 to
        // 09:00; the start must not move to meet the end.
        ApplyEndRule(week);
        EXPECT_DOUBLE_EQ(week.Ends[size_t(day)], nine);
        EXPECT_DOUBLE_EQ(week.Begins[size_t(day)], nine);
        // A start set after its end moves back to the end.
        week.Ends[size_t(day)] = five;
        // The end is back at 17:00 before the start becomes 18:00, so the start rule meets a fresh
        // conflict and pulls the start back to 17:00.
        week.Begins[size_t(day)] = six;
        ApplyStartRule(week);
        EXPECT_DOUBLE_EQ(week.Begins[size_t(day)], five);
        EXPECT_DOUBLE_EQ(week.Ends[size_t(day)], five);
    }
}

TEST(ResourceWorkingTime, AllSameBoxes)
{
    TWorkingWeek week = NewResourceWeek();
    EXPECT_DOUBLE_EQ(week.Ends[6], TimeOfDayValue(23, 59));
    const double half = TimeOfDayValue(17, 30);
    week.Ends.fill(half);
    // Thursday alone starts at 08:00 while Monday keeps 00:00; one differing day is enough to
    // leave the starts' box unchecked.
    week.Begins[3] = TimeOfDayValue(8, 0);
    week.WorkDay = {true, true, true, true, true, false, false};
    SetAllSameFromValues(week);
    EXPECT_TRUE(week.EndsAllSame);
    EXPECT_FALSE(week.StartsAllSame);
    EXPECT_FALSE(week.DaysAllSame);
    EXPECT_TRUE(AllSameHintShown(week));
    // Checking copies Monday's values; unchecking keeps them.
    SetStartsAllSame(week, true);
    // Monday's 00:00 has replaced Thursday's 08:00: checking a box overwrites the other days, and
    // the earlier value is not kept anywhere in the week.
    EXPECT_DOUBLE_EQ(week.Begins[3], 0);
    SetDaysAllSame(week, true);
    EXPECT_TRUE(week.WorkDay[6]);
    SetDaysAllSame(week, false);
    SetStartsAllSame(week, false);
    SetEndsAllSame(week, false);
    EXPECT_TRUE(week.WorkDay[6]);
    EXPECT_DOUBLE_EQ(week.Ends[4], half);
    EXPECT_FALSE(AllSameHintShown(week));
    // With "All Same" the rules carry Monday's value to every day.
    week.EndsAllSame = true;
    // Only Monday is changed, to 16:00, while the other days still end at 17:30. None of these
    // ends lies before its start of 00:00, so the change on the other days comes from the flag
    // alone.
    week.Ends[0] = TimeOfDayValue(16, 0);
    ApplyEndRule(week);
    for (double end : week.Ends)
        EXPECT_DOUBLE_EQ(end, TimeOfDayValue(16, 0));
    // 23:59 is 1439/1440 of a day, which a double cannot hold exactly, so the split must not lose
    // a minute on the way back. Hours and minutes are folded into one number, 23 * 100 + 59.
    int hours = 0, minutes = 0;
    SplitTimeOfDay(TimeOfDayValue(23, 59), hours, minutes);
    EXPECT_EQ(hours * 100 + minutes, 2359);
}

TEST(ResourcePages, ListByKind)
{
    // The list is flattened to one string so that order, level, caption and page are compared
    // together. A sub-entry gets two leading spaces and each entry a trailing one, which is why
    // three spaces stand before a sub-entry in the expected texts.
    const auto pages = [](int Kind, bool Administrator) {
        std::string text;
        for (const TResourcePageEntry& entry : ResourcePageList(Kind, Administrator))
            text += std::string(entry.Level ? "  " : "") + entry.Caption.toStdString() + "(" +
                    std::to_string(entry.Page) + ") ";
        return text;
    };
    EXPECT_EQ(pages(0, false), "Details(0) Comments(1) Calendar(2) Other(3) ");
    // Entries and pages are not one to one: "Permissions" and its first sub-entry both open page
    // 7.
    EXPECT_EQ(pages(0, true), "Details(0) Comments(1) Calendar(2) Other(3) Permissions(7)   Actions Allowed(7)   "
                              "Accessible Folders(8)   Accessible Calendars(9) ");
    // The list order is not the page number order, as Levels (5) comes before Prices (4). Being an
    // administrator adds nothing for this kind.
    EXPECT_EQ(pages(20, true), "Details(0)   Levels(5)   Prices(4)   Locations(6) Comments(1) Calendar(2) Other(3) ");
    EXPECT_EQ(pages(30, false), "Details(0)   Prices(4)   Locations(6) Comments(1) Calendar(2) Other(3) ");
    EXPECT_EQ(pages(10, true), "");
    // The last row is an unknown kind: apart from Known being false it must return the defaults of
    // TResourceKindLook, image -1 and the last visit shown.
    const struct {
        int kind;
        bool known;
        int image;
        bool status, dimensions, lastVisit;
    } looks[] = {{0, true, 543, false, false, true},
                 {20, true, 544, true, true, true},
                 {30, true, 542, true, false, false},
                 {10, false, -1, false, false, true}};
    for (const auto& l : looks) {
        const TResourceKindLook look = ResourceKindLook(l.kind);
        EXPECT_EQ(look.Known, l.known) << l.kind;
        EXPECT_EQ(look.ImageIndex, l.image) << l.kind;
        EXPECT_EQ(look.StatusShown, l.status) << l.kind;
        EXPECT_EQ(look.DimensionsShown, l.dimensions) << l.kind;
        EXPECT_EQ(look.LastVisitShown, l.lastVisit) << l.kind;
    }
}

TEST(ResourcePicture, ThumbnailSizes)
{
    // The 5000 by 3 row is the edge case: 3 * 128 / 5000 is about 0.08 and would round to 0, yet
    // the shorter side must stay at least 1. The 64 by 20 row shows that small pictures are not
    // enlarged.
    const struct {
        int w, h, tw, th;
    } cases[] = {{400, 100, 128, 32}, {100, 400, 32, 128}, {128, 128, 128, 128}, {64, 20, 64, 20},
                 {300, 200, 128, 85},   // 85.33
                 {256, 129, 128, 64},   // 64.5 goes to the even 64
                 {256, 131, 128, 66},   // 65.5 goes to the even 66
                 {200, 200, 128, 128}, {5000, 3, 128, 1}};
    for (const auto& c : cases) {
        int w = 0, h = 0;
        ThumbnailSize(c.w, c.h, w, h);
        EXPECT_EQ(w, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.th) << c.w << "x" << c.h;
    }
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    EXPECT_EQ(ShrinkPictureToThumbnail(wide).size(), QSize(128, 32));
    // The limit itself is still allowed, 2000 passes and 2001 does not, and either side alone can
    // rule a picture out.
    EXPECT_TRUE(PictureWithinLimit(QImage(2000, 10, QImage::Format_RGB32), kClipboardPictureLimit));
    EXPECT_FALSE(PictureWithinLimit(QImage(10, 2001, QImage::Format_RGB32), kClipboardPictureLimit));
    EXPECT_TRUE(IsJpegImage(EncodeThumbnail(wide, 35)));
    // The length is given explicitly, so exactly these four bytes are tested.
    EXPECT_FALSE(IsJpegImage(QByteArray("\x89PNG", 4)));
    EXPECT_FALSE(IsJpegImage(QByteArray()));
}

TEST(ResourceHeader, ReferenceNumberAndTextLimits)
{
    // A date and a time of day add up to one TDateTime. Each part is padded to two digits, so 3
    // February 2024, 14:05:09 gives 24 02 03 14 05 09.
    EXPECT_EQ(NewReferenceNumber(EncodeDate(2024, 2, 3) + EncodeTime(14, 5, 9, 0)), QStringLiteral("240203140509"));
    EXPECT_EQ(ResourceTextLimit("Caption"), 80);
    for (const char* column : {"ContactName", "Otherref1", "Customtext1", "Customtext5"})
        EXPECT_EQ(ResourceTextLimit(column), 64) << column;
    EXPECT_EQ(ResourceTextLimit("ShortDesc"), 250);
    EXPECT_EQ(ResourceTextLimit("Email"), 128);
}

TEST(ResourceIconPalette, CellsBeyondTheListAreBlank)
{
    EXPECT_EQ(IconPaletteIcon(0, 0, 45), 0);
    EXPECT_EQ(IconPaletteIcon(1, 19, 45), 39);
    // With 45 icons the last one is 44, at row 2, column 4 (2 * 20 + 4); the next cell is already
    // blank.
    EXPECT_EQ(IconPaletteIcon(2, 4, 45), 44);
    EXPECT_EQ(IconPaletteIcon(2, 5, 45), -1);  // the sixth cell of the third row
    EXPECT_EQ(IconPaletteIcon(9, 19, 200), 199);
    EXPECT_EQ(IconPaletteIcon(10, 0, 500), -1);
    // Row 0, column 20 would compute to 20, an existing icon that belongs to the next row, so the
    // column needs its own bound besides the icon count.
    EXPECT_EQ(IconPaletteIcon(0, 20, 500), -1);
}

// ---- The calendar after a save.

class RecordingCalendar : public TResourceCalendarHost {
public:
    // Steps are logged in call order, and the tests compare the whole list. The plain queries,
    // such as CalendarWindowOpen, are not logged.
    std::vector<std::string> Calls;
    bool Shown = true, WindowOpen = true, Manages = true, Busy = false, Reloading = false;
    // The logged name of the step that throws. While it is empty no step fails, since each one
    // logs a non-empty name.
    std::string FailAt;
    void call(const std::string& Name)
    {
        // Logged before the throw, so the failing step itself still appears in Calls.
        Calls.push_back(Name);
        if (Name == FailAt)
            throw std::runtime_error("the step failed");
    }
    bool UpdateSchedulerResource(const QString& Id, const QString& Name, int Color) override
    {
        call("lane " + Id.toStdString() + " " + Name.toStdString() + " " + std::to_string(Color));
        return Shown;
    }
    void UpdateResourceData(const QString& Id, const TResourceValues& Saved) override
    {
        call("data " + Id.toStdString() + " " + std::to_string(Saved.ImageIndex));
    }
    bool CalendarWindowOpen() const override { return WindowOpen; }
    void ApplyResourceWorkTimes() override { call("worktimes"); }
    void RelayoutScheduler() override { call("layout"); }
    void ShowSelectedItemDetails() override { call("details"); }
    bool ManagesResourceStates() const override { return Manages; }
    void SaveSchedulerResourceStates() override { call("save states"); }
    void RestoreSchedulerResourceStates() override { call("restore states"); }
    bool BusyCursor() const override { return Busy; }
    // The two flag setters write to Calls directly instead of going through call(), so FailAt
    // cannot make them throw while the flags are being put back.
    void SetBusyCursor(bool Value) override
    {
        Busy = Value;
        Calls.push_back(Value ? "busy" : "cursor back");
    }
    bool ReloadInProgress() const override { return Reloading; }
    void SetReloadInProgress(bool Value) override
    {
        Reloading = Value;
        Calls.push_back(Value ? "reloading" : "reload done");
    }
    void LoadSchedulerResources() override { call("resources"); }
    void LoadAppointmentsIntoScheduler() override { call("appointments"); }
    void LoadTasksIntoScheduler() override { call("tasks"); }
    void LoadBirthdaysIntoScheduler() override { call("birthdays"); }
    void LoadJournalsIntoScheduler() override { call("journals"); }
    void LoadExtraItemsIntoScheduler() override { call("extras"); }
    void MarkCalendarReloaded() override { call("reloaded"); }
};

TEST(ResourceCalendarRefresh, UnchangedVisibilityUpdatesTheLaneOnly)
{
    TResourceValues saved;
    saved.ResourceID = QStringLiteral("R1");
    saved.Caption = QStringLiteral("Ann");
    saved.DayColor = 255;
    saved.ImageIndex = 4;
    saved.Visible = true;
    RecordingCalendar calendar;
    UpdateCalendarLane(calendar, saved);
    // The stored lane comes first, because its result decides whether the other steps run at all.
    EXPECT_EQ(calendar.Calls, (std::vector<std::string>{"lane R1 Ann 255", "data R1 4", "worktimes", "layout", "details"}));
    // Without the calendar window only the store and the records follow.
    calendar.Calls.clear();
    calendar.WindowOpen = false;
    UpdateCalendarLane(calendar, saved);
    EXPECT_EQ(calendar.Calls, (std::vector<std::string>{"lane R1 Ann 255", "data R1 4"}));
    // A resource the calendar does not show changes nothing more.
    calendar.Calls.clear();
    // The lane step now returns false, and the missing "data" entry proves the stop, since that
    // step ran above even with the window closed.
    calendar.Shown = false;
    UpdateCalendarLane(calendar, saved);
    EXPECT_EQ(calendar.Calls, (std::vector<std::string>{"lane R1 Ann 255"}));
    calendar.Calls.clear();
    saved.Visible = false;
    UpdateCalendarLane(calendar, saved);
    // A hidden resource does not even reach the lane step.
    EXPECT_TRUE(calendar.Calls.empty());
}

TEST(ResourceCalendarRefresh, ChangedVisibilityReloadsInOrder)
{
    // The reload flag covers the loading steps and is cleared last, after the cursor is back.
    const std::vector<std::string> reload{"busy",     "reloading", "resources", "appointments", "tasks", "birthdays",
                                          "journals", "extras",    "reloaded",  "cursor back",  "reload done"};
    RecordingCalendar administrator;
    ReloadCalendarAfterVisibilityChange(administrator);
    // Saving and restoring the states encloses the whole reload, and it happens only when the host
    // manages them; the second host gets the bare reload.
    std::vector<std::string> expected{"save states"};
    expected.insert(expected.end(), reload.begin(), reload.end());
    expected.push_back("restore states");
    EXPECT_EQ(administrator.Calls, expected);
    RecordingCalendar restricted;
    restricted.Manages = false;
    ReloadCalendarAfterVisibilityChange(restricted);
    EXPECT_EQ(restricted.Calls, reload);
}

TEST(ResourceCalendarRefresh, AFailingStepPutsCursorAndFlagBack)
{
    // Both starting states are tried because the earlier values must come back, not plain false: a
    // reload begun under a busy cursor has to leave it busy.
    for (const bool before : {false, true}) {
        RecordingCalendar calendar;
        calendar.FailAt = "tasks";
        calendar.Busy = calendar.Reloading = before;
        EXPECT_THROW(ReloadCalendarAfterVisibilityChange(calendar), std::runtime_error);
        EXPECT_EQ(calendar.Busy, before);
        EXPECT_EQ(calendar.Reloading, before);
        // The last logged call is the reload flag being put back. When it was already set, that
        // writes true again and is logged as "reloading".
        EXPECT_EQ(calendar.Calls.back(), before ? "reloading" : "reload done");
        // After a failure the exception leaves before the restore step, so the saved states are
        // not applied to a half-loaded calendar.
        EXPECT_EQ(std::count(calendar.Calls.begin(), calendar.Calls.end(), "restore states"), 0);
    }
}

}  // namespace
