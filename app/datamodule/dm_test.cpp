// The data module's life cycle and its start-up settings.
#include "app/datamodule/dm.h"

#include "engine/storage/constants.h"
#include "foundation/appstate/app_state.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/testsupport/scoped_environment.h"

namespace {

TEST(Tdm, RaisesThePageCacheBeforeAnyDatabaseOpens)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    ruv::DefaultPageCacheSize = 30;
    Tdm module;
    EXPECT_EQ(ruv::DefaultPageCacheSize, 4096);
}

TEST(Tdm, LoadsAtCreationSavesOnRequestAndUnregistersOnDestruction)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    {
        QFile settings(dir.path() + "/ZentavoSettings.ini");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[App]\r\nWantGecko=1\r\n");
    }
    CheckDefaultMailClient = true;  // absent from the file: stays
    WantGecko = false;
    {
        Tdm module;
        EXPECT_EQ(dm, &module);
        EXPECT_TRUE(WantGecko);
        EXPECT_TRUE(CheckDefaultMailClient);
        CheckDefaultMailClient = false;
        module.SaveSettings();
    }
    EXPECT_EQ(dm, nullptr);
    QFile settings(dir.path() + "/ZentavoSettings.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("CheckDefaultMailClient=0")) << text.constData();
    EXPECT_TRUE(text.contains("WantGecko=1")) << text.constData();
    WantGecko = false;
}

TEST(Tdm, AnUnreadableSettingsFileLeavesTheStartValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir(dir.path()).mkdir("ZentavoSettings.ini"));
    CheckDefaultMailClient = true;
    WantGecko = true;
    Tdm module;
    EXPECT_TRUE(CheckDefaultMailClient);
    EXPECT_TRUE(WantGecko);
    WantGecko = false;
}

} // namespace
