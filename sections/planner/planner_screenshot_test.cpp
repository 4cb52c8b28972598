// Pictures of the planner window for people to look at: a full year with
// twenty events of several types and the legend (planner-year.png), the
// third quarter (planner-quarter.png) and the event dialog
// (planner-event-dialog.png), in build/screenshots/. Each also checks that
// the picture shows what it should: the events' bars in their types' fills.
#include "sections/planner/planner_test_support.h"

#include "sections/planner/planner_legend.h"

#include <QDir>
#include <QImage>

namespace {

using PlannerPictures = PlannerWindowTest;

QString shotPath(const char* Name)
{
    // Saving does not create folders, so the folder is made first; mkpath also succeeds when it
    // already exists.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    return QStringLiteral(ZT_BINARY_DIR "/screenshots/%1.png").arg(QString::fromLatin1(Name));
}

// The colour in the middle of the first bar of item Tag, from a grab of the grid.
QColor barColour(const QImage& Grid, const TYearPlanner& Planner, int Index)
{
    // Index is the item's position in the source, not its Tag. The point lies near the bar's right
    // end: with left 100 and width 50 it is x = 146, two pixels below the top.
    for (const TYearPlannerBar& bar : Planner.Layout().Bars())
        if (bar.Item == Index)
            return Grid.pixelColor(bar.Rect.left() + bar.Rect.width() - 4, bar.Rect.top() + 2);
    // An invalid colour equals no real fill, so an item without a bar fails the caller's
    // comparison.
    return {};
}

// One window serves all three pictures, so the order matters: the year is checked before the
// layout changes to the quarter.
TEST_F(PlannerPictures, AFullYearAQuarterAndTheEventDialog)
{
    open();
    window_->resize(1280, 800);
    const int planner = makePlanner(QStringLiteral("Projects"), QStringLiteral("2026"));
    // Days is added to the start to give the end date: {1, 5, 5} runs from 5 January to 10
    // January.
    struct TSample {
        int Month, Day, Days, Type;
        const char* Text;
    };
    // The samples include bars that share days, such as "Production run" and "Press days" in June,
    // and one that ends on 1 January 2027, beyond the shown year.
    const TSample samples[] = {
        {1, 5, 5, 4, "Budget week"},      {1, 19, 3, 0, "Campaign launch"}, {2, 2, 5, 5, "Trade Show"},
        {2, 16, 10, 7, "Sales trip"},     {3, 2, 5, 5, "Trade Show II"},   {3, 9, 4, 1, "Line trial"},
        {3, 23, 12, 2, "Prototype"},      {4, 13, 5, 9, "Easter holiday"},  {5, 4, 3, 6, "Team dinner"},
        {5, 18, 8, 8, "Course"},          {6, 1, 14, 1, "Production run"},  {6, 8, 3, 0, "Press days"},
        {7, 6, 21, 9, "Summer vacation"}, {8, 10, 4, 3, "Shipping"},        {9, 7, 5, 5, "Autumn fair"},
        {9, 21, 6, 2, "Release"},         {10, 12, 3, 7, "Visit suppliers"}, {11, 2, 10, 4, "Audit"},
        {11, 23, 4, 6, "Party"},          {12, 21, 11, 9, "Holidays"},
    };
    for (const TSample& s : samples) {
        const TDateTime start = EncodeDate(2026, s.Month, s.Day);
        addEvent(planner, QString::fromLatin1(s.Text), start, start + s.Days, s.Type);
    }
    // The events went straight into the table; leaving the planner and selecting it again loads
    // them.
    select(module_->GetFolderIdByType(500));
    select(planner);
    ASSERT_EQ(window_->SPPlannerSource1.Count(), 20);
    // Type 5 is also the legend cell whose colour is sampled below.
    window_->SetLegendType(5);
    QApplication::processEvents();

    ASSERT_TRUE(window_->grab().toImage().save(shotPath("planner-year")));
    // RGB32 has no transparency, so the sampled pixels compare equal to the opaque fill colours.
    QImage grid = window_->PlannerGrid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < window_->SPPlannerSource1.Count(); ++i) {
        const TYearPlannerItem* item = window_->SPPlannerSource1.Item(i);
        QColor back, font;
        window_->PlannerGrid->ItemColors(*item, back, font);
        EXPECT_EQ(barColour(grid, *window_->PlannerGrid, i), back) << item->Caption.toStdString();
    }
    EXPECT_TRUE(window_->PanelLegend->isVisible());
    const QImage legend = window_->pb->grab().toImage();
    // The cell comes from the layout function with the widget's present size, so the check does
    // not depend on how wide the legend became.
    const QRect tradeShow = PlannerLegendCell(window_->pb->width(), window_->pb->height(), 5);
    EXPECT_EQ(legend.pixelColor(tradeShow.left() + 3, tradeShow.top() + 3), QColor(191, 223, 255));

    // This layout has three rows, one for each month, and its first row is July.
    window_->LayoutActions[2]->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(window_->grab().toImage().save(shotPath("planner-quarter")));
    EXPECT_EQ(window_->PlannerGrid->Layout().RowCount(), 3);
    EXPECT_EQ(window_->PlannerGrid->Layout().RowMonth(0), 7);

    // The dialog is filled through its setters and shown without being run modally, so the test
    // can grab it and go on.
    TPlannerEventForm form(window_->PlannerGrid, window_->actCustomizePlanner);
    form.SetDescription(QStringLiteral("Trade Show"));
    form.SetDays(EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 7));
    form.SetEventType(5);
    form.SetCommentsXml(QStringLiteral("Stand 14, hall B; bring the new brochures."));
    form.show();
    QApplication::processEvents();
    ASSERT_TRUE(form.grab().toImage().save(shotPath("planner-event-dialog")));
    // This is the name of type 5, not the description set above, which only happens to read the
    // same.
    EXPECT_EQ(form.smiEventType->text(), QStringLiteral("Trade Show"));
    EXPECT_EQ(form.size(), QSize(455, 426));
}

}  // namespace
