// The full-text index database beside the main database (see dm.h).
#include "app/datamodule/dm.h"

#include "app/database/full_text_index.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/database.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QFile>

#include <exception>

bool Tdm::OpenFullTextIndex()
{
    if (!Connected() || VyrFT->GetConnected())
        return false;
    // A database on a server has no index.
    if (Zentv->Kind() != dbkLocal || !Zentv->GetLocalDatabase())
        return false;
    TVelmDB& index = *VyrFT;
    index.UseLocalEngine("VyrFT");
    index.SetConnected(false);
    index.SetLocalDatabase(true);
    const QString fileName = FullTextIndexFileName(EngineDatabaseFileName());
    index.SetDatabaseFileName(QFile::encodeName(fileName).toStdString());
    try {
        if (!index.EngineDatabase()->DatabaseExists())
            index.EngineDatabase()->CreateDatabase();
    } catch (const std::exception&) {
        DynaMessOK(mkError, QStringLiteral("Unable to create a new full search index file."));
        index.SetDatabaseFileName({});
        return false;
    }
    try {
        index.SetConnected(true);
    } catch (const std::exception&) {
    }
    if (!index.GetConnected()) {
        DynaMessOK(mkError, QStringLiteral("Unable to connect to full text index file."));
        return false;
    }
    FTLexicon->CreateLocalTable();
    CreateMissingFullTextTables(index);
    FTLexicon->SetActive(true);
    return index.GetConnected();
}
