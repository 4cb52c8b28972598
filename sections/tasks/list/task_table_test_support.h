// A TaskEvents table of its own for the tests of the task classes: a new
// database file from the program's template in a scratch folder, the table
// made and opened, the engine stopped again at the end.
#pragma once

#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/base/test_support.h"
#include "engine/components/session.h"

#include <gtest/gtest.h>

#include <memory>

class TaskTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruv::StartDatabaseEngine();
        schema::WriteTemplate(folder_.File("tasks.zt3"));
        db_ = std::make_unique<TVelmDB>("Zentv");
        db_->UseLocalEngine("Zentv");
        db_->SetDatabaseFileName(folder_.File("tasks.zt3"));
        db_->SetConnected(true);
        tasks_ = std::make_unique<TVelmDBTable>(db_.get(), false, "TaskEvents");
        tasks_->CreateLocalTable();
        tasks_->SetActive(true);
    }
    void TearDown() override
    {
        tasks_.reset();
        db_.reset();
        ruv::StopDatabaseEngine();
    }

    ruv::testsupport::ScratchFolder folder_;
    std::unique_ptr<TVelmDB> db_;
    std::unique_ptr<TVelmDBTable> tasks_;
};
