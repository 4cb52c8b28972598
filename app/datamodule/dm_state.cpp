// The data module's side of the per-database state file: the section of the
// main database and the signed-in user, and the calls the windows make.
#include "app/datamodule/dm.h"

#include "data/front/velm_db.h"
#include "foundation/settings/fast_ini_file.h"

#include <QtGlobal>

namespace {

// The file whose trees are kept: the engine's, which names the database
// being opened before the open finishes and the settings name it (the state
// keys take the same name). Without an engine file (no database, or a
// handle named by hand) the settings' name stands in.
QString stateFileName(const Tdm& module)
{
    const QString engine = module.EngineDatabaseFileName();
    if (!engine.isEmpty() || (module.Zentv && module.Zentv->Kind() == dbkMySQL))
        return engine;
    return module.Options.CurrentDatabaseFileName;
}

} // namespace

QString Tdm::DatabaseStateSectionName(const QString& DatabaseFileName) const
{
    return DatabaseStateSection(DatabaseFileName, FDatabaseName, CurrentUserId());
}

void Tdm::SaveDatabaseState(const QString& DatabaseFileName)
{
    SaveSectionTrees();
    // The switch is the settings file's; the state follows it as it is now.
    DatabaseState.SaveThemeColorPerDatabase = Options.SaveThemeColorPerDatabase;
    try {
        ::SaveDatabaseState(DatabaseStatesFile(), DatabaseStateSectionName(DatabaseFileName), DatabaseState);
    } catch (const EFileStreamError& e) {
        qWarning("Database state not saved: %s", e.what());
    }
}

void Tdm::LoadDatabaseState(const QString& DatabaseFileName)
{
    DatabaseState.SaveThemeColorPerDatabase = Options.SaveThemeColorPerDatabase;
    try {
        TDatabaseStateOptions loaded = DatabaseState;
        ::LoadDatabaseState(DatabaseStatesFile(), DatabaseStateSectionName(DatabaseFileName), loaded);
        DatabaseState = std::move(loaded);
    } catch (const EFileStreamError& e) {
        qWarning("Database state not read: %s", e.what());
    }
}

void Tdm::SaveTreeExpandedNodes(const QString& Key, const TStateTree* Tree)
{
    try {
        ::SaveTreeExpandedNodes(DatabaseStatesFile(), TreeStateSection(stateFileName(*this), FDatabaseName, CurrentUserId()),
                                Key, Tree);
    } catch (const EFileStreamError& e) {
        qWarning("Expanded folders not saved: %s", e.what());
    }
}

void Tdm::LoadTreeExpandedNodes(const QString& Key, TStateTree* Tree)
{
    try {
        ::LoadTreeExpandedNodes(DatabaseStatesFile(), TreeStateSection(stateFileName(*this), FDatabaseName, CurrentUserId()),
                                Key, Tree);
    } catch (const EFileStreamError& e) {
        qWarning("Expanded folders not read: %s", e.what());
    }
}
