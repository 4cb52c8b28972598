// A data module with a database for the planner window's tests: the
// program's pictures, a private settings folder, the administrator session
// on a fresh local file, the test clock in 2026, the window wired to the
// data module as ShowSection wires it, and helpers that make folders,
// planners and events through the window and read the rows back.
#pragma once

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/yearplanner/yearplanner.h"
#include "sections/planner/planner_data.h"
#include "sections/planner/planner_event_form.h"
#include "sections/planner/planner_form.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Each test gets its own folder, database file and data module, so nothing carries over between
// tests. The fixture owns the window and the module; tests reach them through window_ and module_,
// and window_ stays null until open() is called.
class PlannerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        // Set before the data module exists, so that whatever it reads or writes as settings lands
        // in the temporary folder.
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        // Noon on 10 February 2026, so that "today" and the current year are the same on every
        // run.
        SetTestClock(EncodeDate(2026, 2, 10) + 0.5);
        ruv::StartDatabaseEngine();
        const std::string file = (dir_.path() + "/planner.zt3").toStdString();
        // The database file has to exist with its schema before the connection is opened on it.
        schema::WriteTemplate(file);
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->StartAdministratorSession();
        // Deleting then asks first, which tests can answer through TMessageLog.
        module_->Options.ConfirmDeleteItem = true;
    }
    // Also runs when SetUp stopped at a failed assertion, so it has to cope with a null window and
    // module; delete and reset both accept null. The window goes first because it works on the
    // module, and the engine stops only after the module is gone.
    void TearDown() override
    {
        // The presenter is static, so one left behind by a test would otherwise answer the dialogs
        // of the next.
        TPlannerEventForm::SetPresenter(nullptr);
        delete window_;
        module_.reset();
        ruv::StopDatabaseEngine();
        ClearTestClock();
    }
    // A window as the data module makes one, shown.
    TPlannerForm* open()
    {
        // A second call replaces the window, so pointers to the old one's items are no longer
        // valid afterwards.
        delete window_;
        window_ = new TPlannerForm;
        // Closing keeps the object, so a test can close the window to save its settings and the
        // fixture still deletes it once.
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        module_->SectionWindows[7] = window_;
        window_->resize(1200, 760);
        window_->show();
        QApplication::processEvents();
        return window_;
    }
    // Processes the waiting events after selecting, so that what the window does in answer to the
    // selection is finished on return.
    void select(int Id)
    {
        module_->LoadAndSelectNodeById(window_->vstPlannersTree, Id);
        QApplication::processEvents();
    }
    // A folder under the top folder and a planner in it, the planner shown.
    int makePlanner(const QString& Folder = QStringLiteral("Projects"), const QString& Name = QStringLiteral("2026"))
    {
        select(module_->GetFolderIdByType(500));
        TNavNode* folder = window_->AddNavigatorNode(TPlannerAdd::SubFolder, Folder);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // -1 returned before the null pointer is used.
        EXPECT_NE(folder, nullptr);
        if (!folder)
            return -1;
        // New nodes are made under the selected one, so the folder is selected before the planner
        // is added.
        select(folder->Data()->Id);
        TNavNode* planner = window_->AddNavigatorNode(TPlannerAdd::Planner, Name);
        EXPECT_NE(planner, nullptr);
        if (!planner)
            return -1;
        const int id = planner->Data()->Id;
        select(id);
        return id;
    }
    // Appends straight to the table and returns the new record's id. The open window does not show
    // the event until the planner is loaded again.
    int addEvent(int Planner, const QString& Description, TDateTime Start, TDateTime End, int Type = 0,
                 const QString& Category = QStringLiteral("None"))
    {
        TPlannerEventValues values;
        values.Description = Description;
        values.StartDate = Start;
        values.EndDate = End;
        values.EventTypeIndex = Type;
        values.EventCategory = Category;
        return AppendPlannerEvent(*module_->PlannerRecs, Planner, values);
    }
    QPoint cellCentre(TDateTime Day) const
    {
        int row = 0, column = 0;
        // A day outside the shown layout is recorded as a failure.
        EXPECT_TRUE(window_->PlannerGrid->Layout().CellOfDay(Day, row, column));
        return window_->PlannerGrid->Layout().CellRect(row, column).center();
    }
    // Selects or drags as a user would, with real mouse events from the first day's cell to the
    // last's.
    void dragOver(TDateTime First, TDateTime Last)
    {
        TYearPlanner* grid = window_->PlannerGrid;
        QTest::mousePress(grid, Qt::LeftButton, {}, cellCentre(First));
        QTest::mouseMove(grid, cellCentre(Last));
        QTest::mouseRelease(grid, Qt::LeftButton, {}, cellCentre(Last));
        QApplication::processEvents();
    }
    // Returns the first item with this Tag, or null. Overlaid tasks carry their own ids as Tag, so
    // a task and an event may share a number.
    TYearPlannerItem* itemOf(int Tag) const
    {
        for (int i = 0; i < window_->SPPlannerSource1.Count(); ++i)
            if (window_->SPPlannerSource1.Item(i)->Tag == Tag)
                return window_->SPPlannerSource1.Item(i);
        return nullptr;
    }
    int count(const std::string& Sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.Open();
        query.First();
        // The query has to name its result "n", as in "select count(*) as n". No row at all gives
        // -1, which differs from a count of 0.
        return query.GetEof() ? -1 : query.GetAsInteger("n");
    }
    // Moves the cursor of the shared table and returns that same table, so a second call also
    // changes what an earlier reference reads.
    TVelmDBTable& event(int Id)
    {
        EXPECT_TRUE(module_->PlannerRecs->Locate("id", TVariant::FromInteger(Id)));
        return *module_->PlannerRecs;
    }

    // Declared first so that it is destroyed last: the folder is removed only after everything
    // that may use files in it.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::unique_ptr<Tdm> module_;
    TPlannerForm* window_ = nullptr;
};

// Answers every message dialog with Answer and keeps their texts.
class TMessageLog {
public:
    // Takes over the message dialogs for as long as the object lives, so a test keeps it in scope
    // around the action that asks.
    explicit TMessageLog(int Answer = mrYesSlot)
        : FPresenter([this, Answer](TteDynaMess& Dialog) {
              Texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    QStringList Texts;

private:
    // Declared after Texts and therefore destroyed before it, so the callback never writes to a
    // list that is already gone.
    TScopedDynaMessPresenter FPresenter;
};
