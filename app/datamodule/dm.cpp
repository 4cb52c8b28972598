// The data module's life cycle and start-up settings (see dm.h).
#include "app/datamodule/dm.h"

#include "engine/base/constants.h"
#include "foundation/appstate/app_state.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/velm_registry.h"
#include "platform/folders/folders.h"


Tdm* dm = nullptr;

namespace {

TVelmPngImageList* newImageList(QObject* owner, int size)
{
    auto* list = new TVelmPngImageList(owner);
    list->Width = size;
    list->Height = size;
    return list;
}

}  // namespace

Tdm::Tdm(QObject* Owner)
    : QObject(Owner),
      ImageListSectionsSmall(newImageList(this, 16)),
      ImageListSectionsMedium(newImageList(this, 24)),
      ImageListSectionsLarge(newImageList(this, 32)),
      ImageListUsers(newImageList(this, 16)),
      ImageListSmall(newImageList(this, 16)),
      ImageListBrowser(newImageList(this, 16)),
      ImageListMain32(newImageList(this, 32)),
      ImageListMain24(newImageList(this, 24)),
      ImageListMain16(newImageList(this, 16)),
      ImageListFolders(newImageList(this, 16)),
      ImageListFlagMarkers(newImageList(this, 16))
{
    // Every page manager copies the cache size when it is made, so the
    // program's larger cache must be in place before any database opens.
    ruv::SetProgramPageCacheSize();
    dm = this;
    SetSectionHost(this);
    LoadSettings();
    LoadImageLists();
}

void Tdm::LoadImageLists()
{
    struct Series {
        TVelmPngImageList* list;
        const char* prefix;
        int lastIndex;
    };
    const Series series[] = {
        {ImageListSectionsSmall, "SCS_", 15}, {ImageListSectionsMedium, "SCM_", 15},
        {ImageListSectionsLarge, "SCL_", 15}, {ImageListUsers, "USR_", 199},
        {ImageListSmall, "IL1_", 557},        {ImageListBrowser, "WebBrowser_", 13},
        {ImageListMain32, "MainToolbar_", 43},
    };
    for (const Series& s : series)
        if (s.list->Count() == 0)
            LoadPngIconResources(s.list, QString::fromLatin1(s.prefix), s.lastIndex);
    if (ImageListMain24->Count() == 0)
        CopyPngImageListScaled(ImageListMain32, ImageListMain24);
    if (ImageListMain16->Count() == 0)
        CopyPngImageListScaled(ImageListMain32, ImageListMain16);
    if (ImageListFolders->Count() == 0)
        LoadSmallIconList(ImageListFolders, QStringLiteral("DEFL_"), 60);
    if (ImageListFlagMarkers->Count() == 0)
        LoadSmallIcon(ImageListFlagMarkers, QStringLiteral("FLAGMARK_0000"));
}

Tdm::~Tdm()
{
    if (dm == this)
        dm = nullptr;
    if (SectionHost() == this)
        SetSectionHost(nullptr);
}

TSectionImageLists Tdm::ImageLists() const
{
    return {ImageListSmall, ImageListSectionsSmall, ImageListSectionsMedium, ImageListSectionsLarge,
            ImageListMain16, ImageListMain24, ImageListMain32, ImageListUsers};
}

void Tdm::LoadSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(QStringLiteral("App"), false))
            return;
        if (registry.ValueExists(QStringLiteral("CheckDefaultMailClient")))
            CheckDefaultMailClient = registry.ReadBool(QStringLiteral("CheckDefaultMailClient"));
        if (registry.ValueExists(QStringLiteral("WantGecko")))
            WantGecko = registry.ReadBool(QStringLiteral("WantGecko"));
        registry.CloseKey();
    } catch (const EFileStreamError& e) {
        // The start-up has shown the user this failure when it read the file.
        qWarning("Data module settings not read: %s", e.what());
    }
}

void Tdm::SaveSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(QStringLiteral("App"), true))
        return;
    registry.WriteBool(QStringLiteral("CheckDefaultMailClient"), CheckDefaultMailClient);
    registry.WriteBool(QStringLiteral("WantGecko"), WantGecko);
    registry.CloseKey();
    registry.UpdateFile();
}
