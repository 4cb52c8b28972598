// The colours dialog on a shown planner: auto apply against Apply (probed
// on the planner's pixels), a type's colour previewed on its edit, the
// application defaults of the types, the user's defaults reaching a new
// planner's row, Apply then Cancel storing nothing, and its picture.
#include "sections/planner/planner_test_support.h"

#include "platform/colorchoice/color_choice_button.h"
#include "sections/planner/planner_colors_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

namespace {

using PlannerColours = PlannerWindowTest;

// The colour of the planner's cell of Day, a little inside its top right.
QColor cellColour(TYearPlanner& Planner, TDateTime Day)
{
    int row = 0, column = 0;
    // CellOfDay fills row and column, which CellRect needs next.
    EXPECT_TRUE(Planner.Layout().CellOfDay(Day, row, column));
    const QRect cell = Planner.Layout().CellRect(row, column);
    // grab() paints the control anew, so the pixel shows its present colours without waiting for a
    // paint event.
    return Planner.grab().toImage().pixelColor(cell.right() - 2, cell.top() + 2);
}

int storedColour(Tdm& Module, int Planner, const char* Column)
{
    // Locate moves the table to the planner's row and GetAsInteger reads from the current row, so
    // this must come first.
    Module.PlannerProperties->Locate("PlannerId", TVariant::FromInteger(Planner));
    return Module.PlannerProperties->GetAsInteger(Column);
}

TEST_F(PlannerColours, AutoApplyRecoloursAtOnceAndOtherwiseOnlyApplyDoes)
{
    open();
    makePlanner();
    TYearPlanner& grid = *window_->PlannerGrid;
    // Tuesday 10 February: an even month's weekday.
    const TDateTime day = EncodeDate(2026, 2, 10);
    const QColor before = cellColour(grid, day);
    EXPECT_EQ(before, QColor(255, 255, 204));
    TfrmPlannerColors dialog(window_);
    dialog.Planner = &grid;
    dialog.LoadFromPlanner();
    // Picker 31 is grid colour 0, the even months. February is month 2 and the day is no weekend,
    // so the cell shows this very colour.
    EXPECT_EQ(dialog.PickerColor(31), RGBColor(255, 255, 204));
    EXPECT_EQ(dialog.ColorPickerButtons[31]->toolTip(), QStringLiteral("Background Color"));

    dialog.ChoosePickerColor(31, RGBColor(10, 200, 30));
    EXPECT_EQ(cellColour(grid, day), before) << "without auto apply the planner waits";
    dialog.ApplyClick();
    EXPECT_EQ(cellColour(grid, day), QColor(10, 200, 30));

    // Ticking the box applies nothing by itself; the next grid choice does.
    dialog.TeCheckBox1->setChecked(true);
    dialog.ChoosePickerColor(31, RGBColor(200, 10, 30));
    EXPECT_EQ(cellColour(grid, day), QColor(200, 10, 30));

    // A type's colour shows on its edit at once, on the planner at Apply.
    dialog.ChoosePickerColor(1, RGBColor(1, 2, 250));
    EXPECT_EQ(dialog.Edits[1]->palette().color(QPalette::Base), QColor(1, 2, 250));
    // The box is still ticked here, so this shows that type pickers stay out of auto apply.
    EXPECT_NE(grid.EventTypes[0].BackColor, RGBColor(1, 2, 250));
    // Picker 16 is the text colour of type 1 (16 - 15), so the same edit changes again and keeps
    // its new back colour.
    dialog.ChoosePickerColor(16, RGBColor(250, 250, 0));
    EXPECT_EQ(dialog.Edits[1]->palette().color(QPalette::Text), QColor(250, 250, 0));
    dialog.ApplyClick();
    EXPECT_EQ(grid.EventTypes[0].BackColor, RGBColor(1, 2, 250));
    EXPECT_EQ(grid.EventTypes[0].FontColor, RGBColor(250, 250, 0));
}

TEST_F(PlannerColours, TheApplicationTypesAndTheUsersDefaultsReachANewPlanner)
{
    open();
    makePlanner();
    TfrmPlannerColors dialog(window_);
    dialog.Planner = window_->PlannerGrid;
    dialog.LoadFromPlanner();
    dialog.ChoosePickerColor(1, RGBColor(9, 9, 9));
    // A changed name on the last type lets the reset prove that it restores names as well as
    // colours, and reaches type 15.
    dialog.Edits[15]->setText(QStringLiteral("Spare"));
    {
        // Answers the question with a slot other than the yes slot. The block ends this log before
        // the next one is made.
        TMessageLog refuse(mrNoSlot);
        dialog.ResetTypesToApplicationDefaults();
        EXPECT_EQ(dialog.EditBackColor(1), RGBColor(9, 9, 9)) << "refused: nothing changes";
    }
    TMessageLog answers;
    dialog.ResetTypesToApplicationDefaults();
    // Comparing the whole list also proves that the question was asked exactly once.
    EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("Are you sure you want to reset the planner titles, back and "
                                                        "text colors to the application defaults.")});
    EXPECT_EQ(dialog.Edits[1]->text(), QStringLiteral("Marketing"));
    EXPECT_EQ(dialog.Edits[1]->palette().color(QPalette::Base), QColor(28, 96, 151));
    EXPECT_EQ(dialog.Edits[1]->palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(dialog.Edits[15]->text(), QStringLiteral("Unused 5"));
    EXPECT_EQ(dialog.Edits[15]->palette().color(QPalette::Base), QColor(214, 214, 214));
    EXPECT_EQ(dialog.Edits[15]->palette().color(QPalette::Text), QColor(Qt::black));
    // The picker must follow the edit: a later change of the text colour reads the back colour
    // from the picker again.
    EXPECT_EQ(dialog.PickerColor(1), RGBColor(28, 96, 151));

    dialog.Edits[1]->setText(QStringLiteral("Launches"));
    dialog.ChoosePickerColor(1, RGBColor(40, 50, 60));
    dialog.SaveTypesAsMyDefaults();
    // Picker 32 is the odd months' colour. It is saved from the picker without any Apply, and
    // checked in OddMonthColor below.
    dialog.ChoosePickerColor(32, RGBColor(1, 99, 1));
    dialog.SaveGridAsMyDefaults();
    // The options in memory change at once, and a planner added later in this test starts from
    // them.
    EXPECT_EQ(module_->Options.PlannerEventTypes[0].Caption, QStringLiteral("Launches"));

    // 500 is the type of the planners' top folder, selected here before the new planner is added.
    select(module_->GetFolderIdByType(500));
    TNavNode* fresh = window_->AddNavigatorNode(TPlannerAdd::Planner, QStringLiteral("Next"));
    ASSERT_NE(fresh, nullptr);
    TVelmDBTable& row = *module_->PlannerProperties;
    ASSERT_TRUE(row.Locate("PlannerId", TVariant::FromInteger(fresh->Data()->Id)));
    EXPECT_EQ(row.GetAsWideString("et01Name"), QStringLiteral("Launches"));
    EXPECT_EQ(row.GetAsInteger("et01BackColor"), int(RGBColor(40, 50, 60)));
    // 16777215 is 255 + 255 * 256 + 255 * 65536, white: the application's text colour, which the
    // reset set and nothing changed before the save.
    EXPECT_EQ(row.GetAsInteger("et01FontColor"), 16777215);
    EXPECT_EQ(row.GetAsWideString("et15Name"), QStringLiteral("Unused 5"));
    EXPECT_EQ(row.GetAsInteger("OddMonthColor"), int(RGBColor(1, 99, 1)));

    // "Reset to my defaults" gives them back.
    dialog.ResetTypesToApplicationDefaults();
    // The reset to the application's defaults just before turns the name back into "Marketing", so
    // only this call can bring "Launches" back. The message log still in scope answers both
    // questions.
    dialog.ResetTypesToMyDefaults();
    EXPECT_EQ(dialog.Edits[1]->text(), QStringLiteral("Launches"));
}

TEST_F(PlannerColours, ApplyThenCancelLeavesTheColoursOnScreenAndStoresNothing)
{
    open();
    const int planner = makePlanner();
    // Read before the dialog runs, as the value that must survive Apply and Cancel.
    const int stored = storedColour(*module_, planner, "EvenMonthColor");
    // Counts the presenter's calls; without it the checks inside the lambda would pass unnoticed
    // if the dialog never came up.
    int runs = 0;
    TfrmPlannerColors::SetPresenter([&runs](TfrmPlannerColors& Dialog) {
        ++runs;
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Customize Planner"));
        EXPECT_EQ(Dialog.size(), QSize(507, 435));
        Dialog.ChoosePickerColor(31, RGBColor(90, 90, 200));
        Dialog.ApplyClick();
        Dialog.CancelClick();
    });
    // The action runs the dialog and its presenter before trigger() returns, so the results can be
    // checked straight away.
    window_->actCustomizePlanner->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(window_->PlannerGrid->Colors.EvenMonth, RGBColor(90, 90, 200));
    EXPECT_EQ(storedColour(*module_, planner, "EvenMonthColor"), stored);

    // OK stores the look.
    TfrmPlannerColors::SetPresenter([](TfrmPlannerColors& Dialog) {
        // Picker 38 is the last grid colour, the day headings, kept in the HeadingBackColor
        // column.
        Dialog.ChoosePickerColor(38, RGBColor(5, 6, 7));
        Dialog.OKClick();
    });
    window_->actCustomizePlanner->trigger();
    // The presenter is static and would outlast this test, so it is cleared.
    TfrmPlannerColors::SetPresenter(nullptr);
    EXPECT_EQ(storedColour(*module_, planner, "HeadingBackColor"), int(RGBColor(5, 6, 7)));
    // The colour applied before the Cancel was still on the control, so this OK stores it along
    // with the new heading colour.
    EXPECT_EQ(storedColour(*module_, planner, "EvenMonthColor"), int(RGBColor(90, 90, 200)));
}

TEST_F(PlannerColours, TheDialogsPicture)
{
    open();
    makePlanner();
    TfrmPlannerColors dialog(window_);
    dialog.Planner = window_->PlannerGrid;
    dialog.LoadFromPlanner();
    // The picture shows only the current tab, and the edits probed below are on the second one.
    dialog.PageControl1->setCurrentIndex(1);
    dialog.show();
    QApplication::processEvents();
    // QImage::save doesn't create missing folders.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    const QImage picture = dialog.grab().toImage();
    ASSERT_TRUE(picture.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/planner-colours-dialog.png")));
    EXPECT_EQ(dialog.Edits[1]->text(), QStringLiteral("Marketing"));
    EXPECT_EQ(dialog.Edits[6]->text(), QStringLiteral("Trade Show"));
    // The first edit shows its type's fill.
    const QPoint inside = dialog.Edits[1]->mapTo(&dialog, QPoint(dialog.Edits[1]->width() - 4, 4));
    // The point was mapped into the dialog's coordinates, which are those of the grabbed picture.
    // It lies near the edit's right end, clear of the short name at the left.
    EXPECT_EQ(picture.pixelColor(inside), QColor(28, 96, 151));
}

}  // namespace
