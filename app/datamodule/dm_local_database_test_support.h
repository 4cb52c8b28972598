// A data module on a fresh local database of its own for each test: the
// program's pictures, a private settings folder (ZENTAVO_HOME), the
// database file FileName made from the schema template in that folder, its
// tables open and the administrator signed in. A section's fixture derives
// from it and adds its folders in its own SetUp after this one's.
#pragma once

#include "app/datamodule/dm_test_support.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"

#include <QString>

class TdmLocalDatabaseTest : public ::testing::Test {
protected:
    explicit TdmLocalDatabaseTest(QString FileName) : FFileName(std::move(FileName)) {}
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        file_ = dir_.path() + QLatin1Char('/') + FFileName;
        schema::WriteTemplate(file_.toStdString());
        module_ = std::make_unique<Tdm>();
        ASSERT_TRUE(OpenLocalTestDatabase(*module_, file_.toStdString()));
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

private:
    QString FFileName;
};
