// The reports window over a settings file and a fixture database: the tree,
// a run, the parameter editor's rules as the file reads them back, the
// rights, the overview and the report toolbar's "Run Report" list.
#include "tools/reports/window/reports_form_test_support.h"

#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"

#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/locate.h"

#include <QAction>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

using ReportsForm = ReportsWindowTest;

// Keeps the order of the menu and writes a separator as "-", so that a test can compare captions
// and grouping in one list.
QStringList menuCaptions(QMenu* Menu)
{
    QStringList captions;
    for (QAction* action : Menu->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// Follows one report through its whole course: found in the tree, selected, run, stored and shown
// again. Selecting must come first, since the parameter tree, the actions and the document all
// belong to the current report.
TEST_F(ReportsForm, ListsTheReportsInTheirGroupsAndRunsTheSelectedOne)
{
    TReportsForm* window = open();
    EXPECT_EQ(window->windowTitle(), "Velm Zentavo  - Reports");
    EXPECT_EQ(window->TreeCaptions(kReportTreeRoot).size(), 10);
    EXPECT_EQ(window->ReportCaption(kReportTreeRoot), "ReportSettings");
    // Groups and reports share one numbering in the tree: a group is the negative of its table
    // kind, a report has its own positive number. -rpkTasks is therefore the tasks group, and 1 is
    // the report "Due This Week".
    EXPECT_EQ(window->TreeCaptions(-rpkTasks), (QStringList{"All Tasks", "Due This Week"}));
    EXPECT_EQ(window->TreeCaptions(-rpkContacts), (QStringList{"People"}));

    ASSERT_TRUE(window->SelectReportNode(1));
    EXPECT_EQ(window->CurrentReportNumber(), 1);
    EXPECT_EQ(window->CurrentTableKind(), rpkTasks);
    // The caption of a report that has not been run. After a run the text starts with "Last Run: "
    // instead, which is checked below.
    EXPECT_EQ(window->lbLastRun->text(), "Last Run on:");
    EXPECT_FALSE(window->OverviewShown());
    EXPECT_TRUE(window->ParamIndex(pnkCondition).isValid());
    // The index counts from 0, so this is the third column. The test that moves a column relies on
    // "Priority" standing there.
    EXPECT_EQ(window->ParamNodeAt(window->ParamIndex(pnkDataField, 2)).Field, "Priority");

    window->UpdateReportActions();
    // trigger() does nothing on a disabled action, so without this check a report that did not run
    // would show up only as missing text.
    ASSERT_TRUE(window->actCompileReport->isEnabled());
    window->actCompileReport->trigger();
    const QString text = DocumentText();
    EXPECT_TRUE(text.contains("Pay the rent")) << text.toStdString();
    EXPECT_TRUE(text.contains("Call the plumber"));
    EXPECT_FALSE(text.contains("Renew the passport"));
    EXPECT_TRUE(window->lbLastRun->text().startsWith("Last Run: "));
    EXPECT_TRUE(window->StatusBarCaption()->text().startsWith("Reported 3 matching record(s)"))
        << window->StatusBarCaption()->text().toStdString();
    // The number in the status bar is also stored with the report as NumOfItems, and both must
    // come from the same run.
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1']['NumOfItems'])"), "3");
    // The saved document comes back when the report is selected again.
    ASSERT_TRUE(window->SelectReportNode(2));
    // Report 2 has not been run yet, so the text of report 1 must be gone. Only then does its
    // return below prove that it was loaded for report 1 and had not simply stayed in the view.
    EXPECT_FALSE(DocumentText().contains("Pay the rent"));
    ASSERT_TRUE(window->SelectReportNode(1));
    EXPECT_TRUE(DocumentText().contains("Pay the rent"));
    // The stored document is named after the report's name and number: "Due This Week",
    // "_Report_", 1.
    EXPECT_TRUE(QFileInfo::exists(ReportsFolder() + "/Due This Week_Report_1.ztn"));
}

TEST_F(ReportsForm, ADoubleClickOnAReportRunsIt)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(2));
    const QModelIndex index = window->vstReps->currentIndex();
    // Sends the view's signal directly, so the test needs no mouse position. Report 2 is already
    // selected; the text below can only come from the run.
    emit window->vstReps->doubleClicked(index);
    EXPECT_TRUE(DocumentText().contains("Water the plants"));
}

// The limits are 24 columns and 199 conditions. The first half starts exactly at them and expects
// that nothing is added; the second starts one below and expects the last place to be filled.
TEST_F(ReportsForm, ColumnsAndConditionsStopAtTheirLimits)
{
    QByteArray text = "[ReportsConfig]\r\nNumOfReports=1\r\n[ReportsDefs_1]\r\nReportName=Full\r\nReportTable=Tasks\r\n"
                      "NumOfColumns=24\r\nNumOfConditions=199\r\n";
    for (int i = 1; i <= 24; ++i)
        text += QStringLiteral("[ReportsDefs_1_Column_%1]\r\nDataField=Subject\r\n").arg(i).toLatin1();
    for (int i = 1; i <= 199; ++i)
        text += QStringLiteral("[ReportsDefs_1_Condition_%1]\r\nFieldName=Subject\r\nConditionOperator=3\r\n")
                    .arg(i)
                    .toLatin1();
    WriteSettings(text);
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(1));
    window->AddColumn();
    window->AddCondition();
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1']['NumOfColumns'], c['ReportsDefs_1']['NumOfConditions'])"), "24 199");
    // Indexes count from 0, so 24 and 199 would be the 25th column and the 200th condition.
    EXPECT_FALSE(window->ParamIndex(pnkDataField, 24).isValid());
    EXPECT_FALSE(window->ParamIndex(pnkCondition, 199).isValid());

    // One fewer of each: the next one is added, written and focused.
    WriteSettings(text.replace("NumOfColumns=24", "NumOfColumns=23").replace("NumOfConditions=199", "NumOfConditions=198"));
    // The settings file was changed behind the window's back, so the tree has to be read again
    // before the lower counts take effect.
    window->BuildParameterTree();
    window->AddColumn();
    EXPECT_EQ(window->ParamNodeAt(window->vstRepParams->currentIndex()).Number, 24);
    window->AddCondition();
    EXPECT_EQ(window->ParamNodeAt(window->vstRepParams->currentIndex()).Number, 199);
    // The sections for column 24 and condition 199 were still in the file when the counts were
    // lowered, the condition with FieldName=Subject. The empty name shows that a new condition
    // starts afresh and does not take up what an earlier one left under its number.
    EXPECT_EQ(ReadBack("s = c['ReportsDefs_1_Condition_199']\n"
                       "print(c['ReportsDefs_1']['NumOfColumns'], c['ReportsDefs_1']['NumOfConditions'], "
                       "s['ConditionOperator'], repr(s['FieldName']), c['ReportsDefs_1_Column_24']['DataFieldOrder'])"),
              "24 199 3 '' 24");
}

// A name of blanks must be refused on both ways in, the window's own method and the editing in the
// tree, and neither the tree nor the file may change.
TEST_F(ReportsForm, RenamingAReportToBlanksKeepsItsName)
{
    TReportsForm* window = open();
    EXPECT_FALSE(window->RenameReportTo(2, "   "));
    EXPECT_EQ(window->ReportCaption(2), "All Tasks");
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_2']['ReportName'])"), "All Tasks");
    // Through the tree's own editing too.
    auto* model = static_cast<QStandardItemModel*>(window->vstReps->model());
    const QModelIndex index = FindItemById(*model, 2, false);
    ASSERT_TRUE(index.isValid());
    // Setting the EditRole is what the view's editor does when the user finishes typing. The model
    // takes the blanks first, so the window has to put the old caption back.
    model->setData(index, QStringLiteral("  "), Qt::EditRole);
    EXPECT_EQ(window->ReportCaption(2), "All Tasks");
    model->setData(index, QStringLiteral("Everything"), Qt::EditRole);
    EXPECT_EQ(window->ReportCaption(2), "Everything");
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_2']['ReportName'])"), "Everything");
    // The renamed report moves behind "Due This Week", where "All Tasks" stood before it: the
    // group stays sorted by name after a rename.
    EXPECT_EQ(window->TreeCaptions(-rpkTasks), (QStringList{"Due This Week", "Everything"}));
}

// Order is kept in DataFieldOrder, apart from the numbers of the column sections. A move changes
// the order values of two columns and leaves the sections where they are.
TEST_F(ReportsForm, MovingTheThirdColumnUpRenumbersTheOrder)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(1));
    const QModelIndex first = window->ParamIndex(pnkDataField, 0);
    window->vstRepParams->setCurrentIndex(first);
    window->UpdateReportActions();
    // The first column can only go down and the last only up. The third is the last one here, so
    // its two actions are the reverse of the first's.
    EXPECT_FALSE(window->actMoveColumnUp->isEnabled());
    EXPECT_TRUE(window->actMoveColumnDown->isEnabled());
    window->vstRepParams->setCurrentIndex(window->ParamIndex(pnkDataField, 2));
    window->UpdateReportActions();
    EXPECT_TRUE(window->actMoveColumnUp->isEnabled());
    EXPECT_FALSE(window->actMoveColumnDown->isEnabled());
    window->actMoveColumnUp->trigger();
    // Column_3 goes from 3 to 2 and its neighbour Column_2 from 2 to 3, while Column_1 is
    // untouched.
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1_Column_3']['DataFieldOrder'], "
                       "c['ReportsDefs_1_Column_2']['DataFieldOrder'], c['ReportsDefs_1_Column_1']['DataFieldOrder'])"),
              "2 3 1");
    // The selection goes along with the moved column, so a second press of the command would move
    // the same column again.
    EXPECT_EQ(window->ParamNodeAt(window->vstRepParams->currentIndex()).Field, "Priority");
    // Read again, the order holds.
    window->BuildParameterTree();
    EXPECT_EQ(window->ParamNodeAt(window->ParamIndex(pnkDataField, 1)).Field, "Priority");
}

TEST_F(ReportsForm, ChoosingDueDateForANewColumnSetsItsLabel)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(2));
    window->AddColumn();
    // AddColumn() makes the new column the current row, which is how the test gets hold of it.
    const QModelIndex column = window->vstRepParams->currentIndex();
    ASSERT_EQ(window->ParamNodeAt(column).Kind, pnkDataField);
    // The menu is built without being shown, only to read its captions. It belongs to the caller,
    // hence the delete below.
    QMenu* menu = window->BuildParamMenu(column, pmnField);
    EXPECT_TRUE(menuCaptions(menu).contains("Due Date"));
    EXPECT_EQ(menuCaptions(menu).last(), "Cancel");
    delete menu;
    // Chooses by caption, the way a click on the menu would. The field is stored as "DueDate",
    // while the label takes the readable "Due Date".
    ASSERT_TRUE(window->ChooseParamMenuItem(column, pmnField, "Due Date"));
    EXPECT_EQ(ReadBack("s = c['ReportsDefs_2_Column_2']\nprint(s['DataField'], '|', s['ColumnTitle'])"),
              "DueDate | Due Date");
    // The label of the second column, counted from 0. Its value is checked in the node and in the
    // tree's second column, since the two are kept separately and must agree.
    const QModelIndex label = window->ParamIndex(pnkColumnLabel, 1);
    EXPECT_EQ(window->ParamNodeAt(label).Value, "Due Date");
    EXPECT_EQ(label.siblingAtColumn(1).data().toString(), "Due Date");
    EXPECT_EQ(column.siblingAtColumn(1).data().toString(), "Due Date");
}

TEST_F(ReportsForm, ADateConditionTakesDateWordsAndReadableDatesOnly)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(1));
    const QModelIndex condition = window->ParamIndex(pnkCondition);
    EXPECT_EQ(condition.data().toString(), "Due Date less or equal");
    // A date condition accepts a date word or a date that can be read. Refused text returns false
    // and leaves the stored "End of Week" as it was.
    EXPECT_FALSE(window->ParamNewText(condition, "sometime soon"));
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1_Condition_1']['ConditionValue'])"), "End of Week");
    EXPECT_TRUE(window->ParamNewText(condition, "End of Month"));
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1_Condition_1']['ConditionValue'])"), "End of Month");
    EXPECT_EQ(condition.siblingAtColumn(1).data().toString(), "End of Month");
    // The operator menu writes the operator.
    ASSERT_TRUE(window->ChooseParamMenuItem(condition, pmnOperator, "Greater Than"));
    // The operator is stored as a number, 8 for "Greater Than", and the condition's caption is
    // made from the field and the operator, so it changes with them.
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1_Condition_1']['ConditionOperator'])"), "8");
    EXPECT_EQ(condition.data().toString(), "Due Date greater than");
    // A margin that is not a number keeps the old one.
    const QModelIndex margin = window->ParamIndex(pnkLeftMargin);
    // Unlike the date condition, this returns true even though the text is not taken over, so only
    // the file tells whether the margin has changed.
    EXPECT_TRUE(window->ParamNewText(margin, "wide"));
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1']['LeftMargin'])"), "25");
}

TEST_F(ReportsForm, TheRightsHideTheirGroupsAndCommands)
{
    // Each row is one set of rights. The rows without Change, and those with only one right or
    // few, show that each right governs its own groups and commands and does not take others with
    // it.
    const struct {
        bool Change, Print, Create, Delete, Export;
    } cases[] = {
        {true, true, true, true, true},
        {false, true, true, true, true},
        {true, false, false, false, false},
        {false, false, false, true, false},
    };
    for (const auto& c : cases) {
        TReportsForm* window = open();
        TReportRights rights = TReportRights::All();
        // Starts from all rights and then sets the five under test, so any other right stays
        // granted and cannot explain a hidden item.
        rights.Change = c.Change;
        rights.Print = c.Print;
        rights.Create = c.Create;
        rights.Delete = c.Delete;
        rights.Export = c.Export;
        window->SetRights(rights);
        ASSERT_TRUE(window->SelectReportNode(1));
        window->UpdateReportActions();
        EXPECT_EQ(window->ParamGroupShown(pnkColumns), c.Change);
        EXPECT_EQ(window->ParamGroupShown(pnkReportSettings), c.Change);
        EXPECT_EQ(window->ParamGroupShown(pnkPrintSettings), c.Print);
        // Conditions and sorting depend on none of the five rights, so they have to be shown in
        // every row of the table.
        EXPECT_TRUE(window->ParamGroupShown(pnkConditions));
        EXPECT_TRUE(window->ParamGroupShown(pnkSorting));
        // These actions must vanish, not just turn grey, so visibility is checked here and not
        // whether they are enabled.
        for (QAction* action : {window->actAddColumn, window->actRemoveColumn, window->actMoveColumnUp,
                                window->actMoveColumnDown, window->actAddCondition, window->actRemoveCondition,
                                window->actRenameReport})
            EXPECT_EQ(action->isVisible(), c.Change) << action->objectName().toStdString();
        EXPECT_EQ(window->actPrintReport->isVisible(), c.Print);
        EXPECT_EQ(window->actPrintPreview->isVisible(), c.Print);
        EXPECT_EQ(window->actAddReport->isVisible(), c.Create);
        EXPECT_EQ(window->actDuplicateReport->isVisible(), c.Create);
        EXPECT_EQ(window->actRemoveReport->isVisible(), c.Delete);
        EXPECT_EQ(window->actExportReport->isVisible(), c.Export);
        // Without the change right a new column is refused too.
        window->AddColumn();
        // AddColumn() was called directly, past the hidden action, so the method has to check the
        // right itself. The fixture's 3 columns become 4 only where Change is granted.
        EXPECT_EQ(ReadBack("print(c['ReportsDefs_1']['NumOfColumns'])"), c.Change ? "4" : "3");
        // Puts the fixture's settings back, since a granted case has added a column and the next
        // one again expects to start from 3.
        WriteSettings(ReportsFixtureSettings());
    }
}

// Selecting a group shows the overview canvas in place of a report, with one cell per report in
// it. The cell's internal id is the report's number, which is how a double click finds its way
// back to the tree.
TEST_F(ReportsForm, TheTasksGroupShowsOneBlockPerReportAndABlockSelectsItsReport)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(-rpkTasks));
    EXPECT_EQ(window->CurrentTableKind(), rpkTasks);
    EXPECT_TRUE(window->OverviewShown());
    TMindscape* canvas = window->mmOverview;
    ASSERT_EQ(canvas->Cells.size(), 2u);
    TmmObjectBase* due = canvas->FindCellByInternalId(1);
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(due->TitleText, "Due This Week");
    // The description is built line by line and each line ends with a carriage return and line
    // feed, the last one too.
    EXPECT_EQ(due->DescriptionText, "Tasks due this week\r\nWhat must be done by Sunday\r\n");
    EXPECT_EQ(canvas->FindCellByInternalId(2)->DescriptionText, "Every task\r\n");

    // After a run the block tells of it.
    ASSERT_TRUE(window->SelectReportNode(1));
    window->CompileReport();
    ASSERT_TRUE(window->SelectReportNode(-rpkTasks));
    // The cell is looked up again instead of being read through due, so the check does not depend
    // on the old cell still being there once the overview has been shown anew.
    EXPECT_TRUE(canvas->FindCellByInternalId(1)->DescriptionText.contains("Num of reported items: 3"));

    // The double click acts on the focused cell, so the focus is set by hand before the handler is
    // called.
    canvas->FocusedCell = canvas->FindCellByInternalId(2);
    ASSERT_TRUE(canvas->OnDoubleClick);
    canvas->OnDoubleClick(*canvas);
    EXPECT_EQ(window->CurrentReportNumber(), 2);
    EXPECT_EQ(window->vstReps->currentIndex().data().toString(), "All Tasks");
    EXPECT_FALSE(window->OverviewShown());
}

TEST_F(ReportsForm, AReportChosenFromTheRunReportDropDownIsSelectedAndRun)
{
    TReportsForm* window = open();
    QMenu* dropDown = window->smRunReportDropDown;
    // Qt sends this signal before a menu opens. Emitting it gives the window its chance to fill
    // the list without putting a menu on the screen.
    emit dropDown->aboutToShow();
    QAction* chosen = nullptr;
    // The reports stand one level down, in a submenu for each group, so the search goes through
    // the "Tasks" group only. If nothing is found the assertion prints the captions of the top
    // level.
    for (QAction* group : dropDown->actions())
        if (group->menu() && group->text() == "Tasks")
            for (QAction* item : group->menu()->actions())
                if (item->text() == "All Tasks")
                    chosen = item;
    ASSERT_NE(chosen, nullptr) << menuCaptions(dropDown).join(',').toStdString();
    chosen->trigger();
    EXPECT_EQ(window->CurrentReportNumber(), 2);
    EXPECT_EQ(window->vstReps->currentIndex().data().toString(), "All Tasks");
    // "Renew the passport" is in report 2 but not in report 1, so the text proves which report was
    // run.
    EXPECT_TRUE(DocumentText().contains("Renew the passport"));
}

TEST_F(ReportsForm, DeletingAReportAsksAndHidesIt)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(2));
    {
        // The recorder answers the question with No and keeps its text. Each recorder lives in a
        // block of its own, so that only one answer is in force at a time.
        TReportMessages messages(mrNoSlot);
        window->RemoveReport();
        EXPECT_EQ(messages.Texts, QStringList{"Are you sure you want to delete this report?"});
    }
    EXPECT_EQ(window->TreeCaptions(-rpkTasks).size(), 2);
    {
        TReportMessages messages(mrYesSlot);
        window->RemoveReport();
    }
    EXPECT_EQ(window->TreeCaptions(-rpkTasks), QStringList{"Due This Week"});
    // With its report gone the window has no current one, which is the number 0. The next removal
    // therefore needs a new selection first.
    EXPECT_EQ(window->CurrentReportNumber(), 0);
    // Deleting only marks the section: it stays in the file with State set to Deleted, and the
    // tree leaves it out.
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_2']['State'])"), "Deleted");
    // With the shared confirmation off nothing is asked.
    module_->Options.ConfirmDeleteItem = false;
    ASSERT_TRUE(window->SelectReportNode(1));
    // Stands ready to catch a question, so the empty list below shows that none was asked.
    TReportMessages none;
    window->RemoveReport();
    EXPECT_TRUE(none.Texts.isEmpty());
    EXPECT_TRUE(window->TreeCaptions(-rpkTasks).isEmpty());
}

TEST_F(ReportsForm, CreatingAndDuplicatingMakeTheNewReportCurrent)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(-rpkTasks));
    window->UpdateReportActions();
    ASSERT_TRUE(window->actAddReport->isEnabled());
    window->AddReport();
    // The fixture has reports 1 to 3, so the new one gets 4, and its default name is made of the
    // group's name and that number.
    EXPECT_EQ(window->CurrentReportNumber(), 4);
    EXPECT_EQ(window->ReportCaption(4), "Tasks Report 4");
    window->DuplicateReport();
    EXPECT_EQ(window->CurrentReportNumber(), 5);
    // A duplicate keeps the name of its source and gets only a new number, so two reports may
    // share a caption and have to be told apart by number.
    EXPECT_EQ(window->ReportCaption(5), "Tasks Report 4");
    EXPECT_EQ(window->vstReps->currentIndex().data(kItemIdRole).toInt(), 5);
}

TEST_F(ReportsForm, TheQuickSearchFindsInTheDocumentAndKeepsItsHistory)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(2));
    window->CompileReport();
    window->edQuickSearchTerm->setText("plumber");
    TReportMessages messages;
    window->FindFirst();
    EXPECT_TRUE(messages.Texts.isEmpty());
    // The hit is left selected in the document, so the next search has a place to go on from. The
    // word occurs once, which is why FindNextMatch() finds nothing more.
    EXPECT_EQ(window->tmprve->selectedText(), "plumber");
    window->FindNextMatch();
    EXPECT_EQ(messages.Texts, QStringList{"No more results found."});
    // The prefix "regex:" turns the rest into a regular expression. The open bracket makes it
    // invalid, which must give a message of its own and not the one for no results.
    window->edQuickSearchTerm->setText("regex:(unclosed");
    window->FindFirst();
    EXPECT_EQ(messages.Texts.last(), "There is an error in the regular expression search syntax.");
    window->edQuickSearchTerm->setText("regex:p[a-z]+nts");
    window->FindFirst();
    EXPECT_EQ(window->tmprve->selectedText(), "plants");
    window->edQuickSearchTerm->setText("elephant");
    window->FindFirst();
    // The recorder keeps collecting over the whole test, so only the last text belongs to this
    // search.
    EXPECT_EQ(messages.Texts.last(), "No results were found in this current report.");
    // The newest term stands first, and a term goes into the history even when it was not found.
    EXPECT_EQ(window->SearchHistory().first(), "elephant");
    EXPECT_TRUE(window->SearchHistory().contains("plumber"));
    // The history and the box survive closing the window, in UTF-8.
    window->edQuickSearchTerm->setText(QStringLiteral("Grüße"));
    window->FindFirst();
    // Writes the state without closing the window, so that the second window below reads it from
    // the file.
    window->SaveWindowState();
    TReportsForm* again = open();
    EXPECT_EQ(again->SearchHistory().first(), QStringLiteral("Grüße"));
    EXPECT_EQ(again->edQuickSearchTerm->text(), QStringLiteral("Grüße"));
    again->ClearSearchHistory();
    EXPECT_TRUE(again->SearchHistory().isEmpty());
}

// Checks which settings outlive the window. The short day name, the current report and the folded
// groups are stored; the long date format is switched on here to show that it is not.
TEST_F(ReportsForm, TheWindowKeepsItsSettingsInSectionReports)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(1));
    window->actShowDOWinDate->setChecked(true);
    window->actUseLongDateFormat->setChecked(true);
    window->vstRepParams->collapse(window->ParamIndex(pnkSorting));
    // Closing is what writes the settings, so the file may be read only after this line.
    window->close();
    const QString ini = dir_.path() + "/ZentavoSettings.ini";
    // Flags are stored as 1 and 0. The last value asks whether the key exists at all, so False
    // means that the long date format was not written, not that it was written as off.
    EXPECT_EQ(ReadWithConfigParser(ini, "s = c['Reports']\nprint(s['CurrentReportNumber'], s['ShowDOWinDate'], "
                                        "s['Node_Sorting.expanded'], s['Node_DataColumns.expanded'], "
                                        "s['mmfolder.DefaultCell_Width'], 'UseLongDateFormat' in s)"),
              "1 1 0 1 250 False");
    TReportsForm* again = open();
    EXPECT_EQ(again->CurrentReportNumber(), 1);
    EXPECT_TRUE(again->actShowDOWinDate->isChecked());
    // Since it was not stored, the long date format is off again in the new window, although it
    // was on when the first one closed.
    EXPECT_FALSE(again->actUseLongDateFormat->isChecked());
    EXPECT_FALSE(again->vstRepParams->isExpanded(again->ParamIndex(pnkSorting)));
    EXPECT_TRUE(again->vstRepParams->isExpanded(again->ParamIndex(pnkColumns)));
}


// Answering No must leave everything as it was. Answering Yes marks the section as deleted, and
// the remaining columns close the gap in the order.
TEST_F(ReportsForm, RemovingAColumnOrAConditionAsksAndMarksItDeleted)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(1));
    window->vstRepParams->setCurrentIndex(window->ParamIndex(pnkDataField, 0));
    {
        TReportMessages messages(mrNoSlot);
        window->RemoveColumn();
        EXPECT_EQ(messages.Texts, QStringList{"Are you sure you want to remove this data column from the report?"});
    }
    // Index 2 is the third column, so its presence means that all three are still there.
    EXPECT_TRUE(window->ParamIndex(pnkDataField, 2).isValid());
    {
        TReportMessages messages(mrYesSlot);
        window->RemoveColumn();
    }
    // Two columns are left, at indexes 0 and 1. Their sections keep the names Column_2 and
    // Column_3 and only their order values drop to 1 and 2.
    EXPECT_FALSE(window->ParamIndex(pnkDataField, 2).isValid());
    // The others are renumbered from 1.
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1_Column_1']['State'], c['ReportsDefs_1_Column_2']['DataFieldOrder'], "
                       "c['ReportsDefs_1_Column_3']['DataFieldOrder'])"),
              "Deleted 1 2");
    window->vstRepParams->setCurrentIndex(window->ParamIndex(pnkCondition));
    {
        TReportMessages messages(mrYesSlot);
        window->RemoveCondition();
        EXPECT_EQ(messages.Texts, QStringList{"Are you sure you want to remove this condition?"});
    }
    EXPECT_FALSE(window->ParamIndex(pnkCondition).isValid());
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1_Condition_1']['State'])"), "Deleted");
}

// The dialog gets the stored colour and gives back the chosen one through the same argument. Its
// return value tells whether the choice counts.
TEST_F(ReportsForm, TheColourDialogsChoiceIsStoredAsHex)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(1));
    // Starts at a value that is no colour, so a dialog that was never called would be noticed
    // below.
    int32_t offered = -1;
    module_->RunColorDialog = [&offered](int32_t& Color) {
        offered = Color;
        Color = 0x0000FF;
        return true;
    };
    const QModelIndex border = window->ParamIndex(pnkBorderColor);
    window->EditParamColor(border);
    EXPECT_EQ(offered, 0xEEEEEE);
    // The colour is written as a dollar sign and eight hex digits, so 0x0000FF is padded to
    // "$000000FF".
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1']['TableBorderColor'])"), "$000000FF");
    EXPECT_EQ(window->ParamNodeAt(border).Value, "$000000FF");
    // Returning false is a cancelled dialog; the colour chosen before must stay in the file.
    module_->RunColorDialog = [](int32_t&) { return false; };
    window->EditParamColor(border);
    EXPECT_EQ(ReadBack("print(c['ReportsDefs_1']['TableBorderColor'])"), "$000000FF");
    // Takes the test's function off the module again, so that it does not outlast the test.
    module_->RunColorDialog = {};
}


// A single-note window that keeps the files it is given.
class TNoteRecorder : public QWidget, public TSingleNoteWindow {
public:
    // Only a reference is kept, so the caller's list must outlive every window that was given it.
    explicit TNoteRecorder(QStringList& Loaded) : FLoaded(Loaded) {}
    bool LoadFromFile(const QString& FileName) override
    {
        // Notes the name without opening the file and reports success, so the test sees which file
        // it was handed.
        FLoaded << FileName;
        return true;
    }

private:
    QStringList& FLoaded;
};

// The command depends on whether a window is registered for the single-note class. It is checked
// first with an empty registration and then with one that makes a recorder.
TEST_F(ReportsForm, EditAsZtNoteOpensTheDocumentOnceTheSingleNoteWindowExists)
{
    TReportsForm* window = open();
    ASSERT_TRUE(window->SelectReportNode(2));
    window->CompileReport();
    // An empty factory counts as no window, so the action has to be disabled.
    // UpdateReportActions() must run after each change of the registration for the action to
    // follow.
    RegisterToolWindow(kSingleNoteWindowClass, {});
    window->UpdateReportActions();
    EXPECT_FALSE(window->actEditWithZtNote->isEnabled());
    QStringList loaded;
    RegisterToolWindow(kSingleNoteWindowClass, [&loaded]() -> QWidget* { return new TNoteRecorder(loaded); });
    window->UpdateReportActions();
    ASSERT_TRUE(window->actEditWithZtNote->isEnabled());
    window->actEditWithZtNote->trigger();
    // Comparing the whole list shows that the stored document was opened, and opened once.
    EXPECT_EQ(loaded, QStringList{ReportsFolder() + "/All Tasks_Report_2.ztn"});
    // The factory refers to the local list, so it is taken out of the registration before the list
    // goes out of scope.
    RegisterToolWindow(kSingleNoteWindowClass, {});
    // The recorder was made without a parent, so it is found among the top-level widgets and
    // deleted here, while the list it refers to still exists. topLevelWidgets() returns a list of
    // its own, so deleting a widget does not disturb the loop.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (dynamic_cast<TNoteRecorder*>(top))
            delete top;
}

}  // namespace
