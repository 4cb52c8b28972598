// The note body store of the data module's tables (see module_note_store.h).
#include "sections/notes/window/module_note_store.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"

// Builds the body store for either notes or journal pages from the global data module's tables and
// fills its hooks with that module's transaction and full-text calls, leaving tables null and
// hooks empty when there is no module.
std::unique_ptr<TNoteBodyStore> MakeModuleNoteStore(bool Journal)
{
    TVelmDBTable* properties = dm ? (Journal ? dm->DiaryProperties.get() : dm->NoteProperties.get()) : nullptr;
    auto store = std::make_unique<TNoteBodyStore>(dm ? dm->Folders.get() : nullptr, properties,
                                                  Journal ? "DiaryId" : "NoteId",
                                                  Journal ? QStringLiteral("DiaryProperties")
                                                          : QStringLiteral("NoteProperties"));
    if (dm) {
        TNoteStoreCalls& calls = store->Calls;
        // The hooks read the global dm when they run instead of capturing it, so it must still
        // exist at each Save.
        calls.StartTransaction = [] { dm->StartTransaction(); };
        calls.Commit = [] { return dm->CommitTransaction(); };
        calls.Rollback = [] { dm->RollbackTransaction(); };
        calls.BodyWritten = [](const QString& Table, int Id) {
            dm->MarkFullTextChange(Table, Now());
            if (dm->Options.IndexBuildMode == 1)
                dm->UpdateFullTextIndex(Table, Id, true);
        };
    }
    return store;
}
