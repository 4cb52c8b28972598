// A data module with its quotes-and-phrases database open (made afresh in a
// private folder) for the phrases window's tests.
#pragma once

#include "app/datamodule/dm_test_support.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"

#include <gtest/gtest.h>

class TPhrasesTestBase : public TdmTestBase {
protected:
    void SetUp() override
    {
        ruv::StartDatabaseEngine();
        TdmTestBase::SetUp();
        ASSERT_TRUE(module->OpenPhrasesDatabase()) << module->PhrasesOpenError.toStdString();
    }
    void TearDown() override
    {
        module.reset();
        ruv::StopDatabaseEngine();
    }
    int FolderIdByName(const QString& Name)
    {
        return module->PhraseFolders->Locate("Name", TVariant::FromWideString(Name.toStdU16String()))
                   ? module->PhraseFolders->GetAsInteger("id")
                   : 0;
    }
};
