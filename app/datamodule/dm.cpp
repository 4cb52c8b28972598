// The data module's life cycle and start-up settings (see dm.h).
#include "app/datamodule/dm.h"

#include "engine/storage/constants.h"
#include "foundation/appstate/app_state.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/velm_registry.h"
#include "platform/folders/folders.h"


Tdm* dm = nullptr;

Tdm::Tdm(QObject* Owner) : QObject(Owner)
{
    // Every page manager copies the cache size when it is made, so the
    // program's larger cache must be in place before any database opens.
    ruv::SetProgramPageCacheSize();
    dm = this;
    LoadSettings();
}

Tdm::~Tdm()
{
    if (dm == this)
        dm = nullptr;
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
