// The full-text index database beside the main database (see dm.h).
//
// The index holds the words of every note and mail, so it is kept under the
// main database's cipher: a new index file is made with the main database's
// cipher parameters, and an existing one whose cipher differs is enciphered
// again with them before it is used. An index file that the main database's
// key cannot read is replaced by an empty one (the index is rebuilt from the
// database by the index commands; nothing else is lost).
#include "app/datamodule/dm.h"

#include "app/database/full_text_index.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/database.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QFile>

#include <exception>

namespace {

bool sameCipher(const ruv::TRUVCryptoParamsEditor& A, const ruv::TRUVCryptoParamsEditor& B)
{
    if (A.CryptoAlgorithm() == ruv::craNone || B.CryptoAlgorithm() == ruv::craNone)
        return A.CryptoAlgorithm() == B.CryptoAlgorithm();
    return A.CryptoAlgorithm() == B.CryptoAlgorithm() && A.CryptoMode() == B.CryptoMode() &&
           A.Password() == B.Password();
}

// Brings an existing index file under the main database's cipher. Engine
// errors pass to the caller.
void settleIndexCipher(ruv::TRUVDatabase& Index, const ruv::TRUVCryptoParamsEditor& Main)
{
    Index.CryptoParams.Assign(Main);
    if (!Index.CheckPassword()) {
        // Enciphered under a key this database does not hold.
        Index.DeleteDatabase();
        Index.CreateDatabase();
        return;
    }
    Index.Open();
    // Opening reads the file's own cipher into the parameters.
    const bool differs = !sameCipher(Index.CryptoParams, Main);
    Index.Close();
    if (!differs) {
        Index.CryptoParams.Assign(Main);
        return;
    }
    Index.Exclusive = true;
    try {
        Index.ChangeDatabaseSettings(&Index.Options, &Main);
    } catch (...) {
        Index.Exclusive = false;
        throw;
    }
    Index.Exclusive = false;
    Index.CryptoParams.Assign(Main);
}

}  // namespace

bool Tdm::OpenFullTextIndex()
{
    if (!Connected() || VyrFT->GetConnected())
        return false;
    // A database on a server has no index.
    if (Zentv->Kind() != dbkLocal || !Zentv->GetLocalDatabase())
        return false;
    forgetFullTextWords();
    TVelmDB& index = *VyrFT;
    index.UseLocalEngine("VyrFT");
    index.SetConnected(false);
    index.SetLocalDatabase(true);
    const QString fileName = FullTextIndexFileName(EngineDatabaseFileName());
    index.SetDatabaseFileName(QFile::encodeName(fileName).toStdString());
    ruv::TRUVDatabase& engine = *index.EngineDatabase();
    const ruv::TRUVCryptoParamsEditor& mainCipher = Zentv->EngineDatabase()->CryptoParams;
    try {
        if (!engine.DatabaseExists()) {
            engine.CryptoParams.Assign(mainCipher);
            engine.CreateDatabase();
            // The index tells what the database holds: it takes its mode.
            QFile::setPermissions(fileName, QFile(EngineDatabaseFileName()).permissions());
        }
    } catch (const std::exception&) {
        DynaMessOK(mkError, QStringLiteral("Unable to create a new full search index file."));
        index.SetDatabaseFileName({});
        return false;
    }
    try {
        settleIndexCipher(engine, mainCipher);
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
