// A data module with a fresh local database for the task editor's tests:
// the program's pictures, a private settings folder (ZENTAVO_HOME), the
// administrator session, a tasks folder, and every message dialog written
// down and answered from a queue.
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "foundation/testsupport/scoped_environment.h"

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

class TasksDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        file_ = dir_.path() + QStringLiteral("/tasks.zt3");
        schema::WriteTemplate(file_.toStdString());
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_.toStdString());
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->StartAdministratorSession();
        top_ = module_->GetFolderIdByType(300);
        if (!top_)
            top_ = module_->AddFolder(0, 300, QString(), 0, 0, 1, QStringLiteral("Tasks"));
        folder_ = module_->AddFolder(top_, 301, QString(), 1, 0, 2, QStringLiteral("Work"));
    }
    void TearDown() override
    {
        module_.reset();
        ruv::StopDatabaseEngine();
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    QString file_;
    std::unique_ptr<Tdm> module_;
    int top_ = 0;
    int folder_ = 0;
};
