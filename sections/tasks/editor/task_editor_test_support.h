// A data module with a fresh local database for the task editor's tests:
// the program's pictures, a private settings folder (ZENTAVO_HOME), the
// administrator session, a tasks folder, and every message dialog written
// down and answered from a queue.
#pragma once

#include "app/datamodule/dm_local_database_test_support.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

// Every message dialog's text, answered from Answers (then Default).
struct TaskDialogLog {
    explicit TaskDialogLog(int Default = mrYesSlot)
        : presenter([this, Default](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              if (answers.empty())
                  return Default;
              const int answer = answers.front();
              answers.pop_front();
              return answer;
          })
    {
    }
    QStringList texts;
    std::deque<int> answers;
    TScopedDynaMessPresenter presenter;
};

class TasksDatabaseTest : public TdmLocalDatabaseTest {
protected:
    TasksDatabaseTest() : TdmLocalDatabaseTest(QStringLiteral("tasks.zt3")) {}
    void SetUp() override
    {
        TdmLocalDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        top_ = module_->GetFolderIdByType(300);
        if (!top_)
            top_ = module_->AddFolder(0, 300, QString(), 0, 0, 1, QStringLiteral("Tasks"));
        folder_ = module_->AddFolder(top_, 301, QString(), 1, 0, 2, QStringLiteral("Work"));
    }

    int top_ = 0;
    int folder_ = 0;
};
