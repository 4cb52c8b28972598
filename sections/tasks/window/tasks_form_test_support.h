// A data module with a database for the tasks window's tests: the program's
// pictures, a private settings folder, the administrator session, rows of
// Folders and TaskEvents made directly, and the window wired to the data
// module as ShowSection wires it.
#pragma once

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/tasks/window/tasks_form.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TasksWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        const std::string file = (dir_.path() + "/tasks.zt3").toStdString();
        schema::WriteTemplate(file);
        module_ = std::make_unique<Tdm>();
        ASSERT_TRUE(OpenLocalTestDatabase(*module_, file));
        today_ = Today();
    }
    void TearDown() override
    {
        delete window_;
        module_.reset();
        ruv::StopDatabaseEngine();
    }
    // A window as the data module makes one, shown.
    TTasksForm* open()
    {
        delete window_;
        window_ = new TTasksForm;
        ShowTestSectionWindow(*module_, 3, window_, QSize(1100, 720), false);
        return window_;
    }
    // The tasks top folder, made as the window makes it when there is none.
    int topFolder()
    {
        const int id = module_->GetFolderIdByType(300);
        return id ? id : module_->AddFolder(0, 300, QString(), 0, 0, 17, QStringLiteral("Tasks"));
    }
    int folder(int Parent, const char* Name, int Order = 0)
    {
        return AddTestFolder(*module_, 301, Parent, Name, Order);
    }
    int task(int Folder, const char* Subject, const char* Status = "Not Started", TDateTime Due = 0, bool Done = false,
             int Parent = 0, double Percent = 0)
    {
        TVelmDBTable& tasks = *module_->TaskEvents;
        tasks.Append();
        tasks.SetAsInteger("FolderId", Folder);
        tasks.SetAsInteger("ParentID", Parent);
        tasks.SetAsWideString("Subject", QString::fromUtf8(Subject));
        tasks.SetAsWideString("Status", QString::fromUtf8(Status));
        tasks.SetAsWideString("Priority", QStringLiteral("Normal"));
        tasks.SetAsDateTime("DueDate", Due);
        tasks.SetAsBoolean("Done", Done);
        tasks.SetAsFloat("PercentComplete", Percent);
        tasks.SetAsInteger("EventKind", 1);
        tasks.Post();
        return int(tasks.GetLastAutoIncValue("id"));
    }
    TVelmDBTable& row(int Id)
    {
        EXPECT_TRUE(module_->TaskEvents->Locate("id", TVariant::FromInteger(Id)));
        return *module_->TaskEvents;
    }
    void show(int FolderId)
    {
        module_->SelectNodeById(window_->vstTasksTree, FolderId);
        QApplication::processEvents();
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::unique_ptr<Tdm> module_;
    TTasksForm* window_ = nullptr;
    TDateTime today_ = 0;
};
