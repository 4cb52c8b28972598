// The data module's life cycle and start-up settings (see dm.h).
#include "app/datamodule/dm.h"

#include "foundation/appstate/app_state.h"
#include "foundation/settings/velm_registry.h"
#include "platform/folders/folders.h"


Tdm* dm = nullptr;

Tdm::Tdm(QObject* Owner) : QObject(Owner)
{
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
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(QStringLiteral("App"), false))
        return;
    if (registry.ValueExists(QStringLiteral("CheckDefaultMailClient")))
        CheckDefaultMailClient = registry.ReadBool(QStringLiteral("CheckDefaultMailClient"));
    if (registry.ValueExists(QStringLiteral("WantGecko")))
        WantGecko = registry.ReadBool(QStringLiteral("WantGecko"));
    registry.CloseKey();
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
