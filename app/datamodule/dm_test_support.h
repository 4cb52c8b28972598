// A data module of its own for each test: the program's pictures, a private
// settings folder (ZENTAVO_HOME) and a fresh Tdm.
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "foundation/testsupport/scoped_environment.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

#include <gtest/gtest.h>

class TdmTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir.isValid());
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        module = std::make_unique<Tdm>();
    }
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
};

// Connects Module to the local database File (made already, from the
// schema template say), opens its tables and signs the administrator in.
// REQUIRES: the engine runs (ruv::StartDatabaseEngine).
inline ::testing::AssertionResult OpenLocalTestDatabase(Tdm& Module, const std::string& File)
{
    TVelmDB& db = *Module.Zentv;
    db.UseLocalEngine("Zentv");
    db.SetDatabaseFileName(File);
    db.SetConnected(true);
    if (!Module.OpenTables())
        return ::testing::AssertionFailure() << "the tables of " << File << " did not open";
    Module.StartAdministratorSession();
    return ::testing::AssertionSuccess();
}
