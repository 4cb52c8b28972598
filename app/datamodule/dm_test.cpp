// The data module's life cycle and its start-up settings.
#include "app/datamodule/dm.h"

#include "engine/base/constants.h"
#include "foundation/appstate/app_state.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/startup/program/zentavo_artwork.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/testsupport/scoped_environment.h"

namespace {

// The data module loads its pictures from the program's set, as in Zentavo.
[[maybe_unused]] const bool zentavoPictures = (UseProgramResources(ZentavoArtwork()), true);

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

TEST(Tdm, FillsTheSharedPictureListsOnceAtCreation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    const struct {
        TVelmPngImageList* list;
        int count;
        int size;
    } expected[] = {
        {module.ImageListSmall, 558, 16},          {module.ImageListSectionsSmall, 16, 16},
        {module.ImageListSectionsMedium, 16, 24},  {module.ImageListSectionsLarge, 16, 32},
        {module.ImageListUsers, 200, 16},          {module.ImageListBrowser, 14, 16},
        {module.ImageListMain32, 44, 32},          {module.ImageListMain24, 44, 24},
        {module.ImageListMain16, 44, 16},          {module.ImageListFolders, 61, 16},
        {module.ImageListFlagMarkers, 1, 16},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(e.list->Count(), e.count);
        QSize size;
        e.list->GetImageSize(e.list->Count() - 1, size);
        EXPECT_EQ(size, QSize(e.size, e.size)) << e.count;
    }
    module.LoadImageLists();
    for (const auto& e : expected)
        EXPECT_EQ(e.list->Count(), e.count);
}

} // namespace
