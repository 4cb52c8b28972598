// A data module of its own for each test: the program's pictures, a private
// settings folder (ZENTAVO_HOME) and a fresh Tdm.
#pragma once

#include "app/datamodule/dm.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "foundation/testsupport/scoped_environment.h"

#include <QTemporaryDir>

#include <memory>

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
