// A data module with a fresh local database for the contact editor's tests:
// the program's pictures, a private settings folder (ZENTAVO_HOME), the
// administrator session, and a contacts folder.
#pragma once

#include "app/datamodule/dm_local_database_test_support.h"
#include "data/front/velm_db_table.h"
#include "sections/contacts/editor/contact_record.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ContactsDatabaseTest : public TdmLocalDatabaseTest {
protected:
    ContactsDatabaseTest() : TdmLocalDatabaseTest(QStringLiteral("contacts.zt3")) {}
    void SetUp() override
    {
        TdmLocalDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        top_ = module_->GetFolderIdByType(600);
        if (!top_)
            top_ = module_->AddFolder(0, 600, QString(), 0, 0, 1, QStringLiteral("Contacts"));
        folder_ = module_->AddFolder(top_, 601, QString(), 1, 0, 2, QStringLiteral("Friends"));
    }

    int top_ = 0;
    int folder_ = 0;
};
