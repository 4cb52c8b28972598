// The two index operations with a base behaviour: taking a copy of the
// definition the index is created or opened on.
#include "engine/core/index.h"

#include "engine/base/metadata_defs.h"
#include "engine/core/local_cursor.h"
#include "engine/core/table_data.h"

namespace ruv {

// Supplies what TRUVIndex can do without a concrete tree. Creating and opening both end in
// KeepDefinition, which stores a private copy of the definition, while the optional operations
// answer false or do nothing, so that a caller takes its general route instead.
// ReadRecordsForBuild stands beside the class and feeds a build with the table's records through a
// local cursor of its own.
TRUVIndex::TRUVIndex(TRUVBaseIndexManager* indexManager) : IndexManager(indexManager) {}

TRUVIndex::~TRUVIndex() = default;

bool TRUVIndex::StepFromKnownPlace(int32_t, TRUVNavigationRequest&) { return false; }

bool TRUVIndex::FindFirstEqual(int32_t, const TRUVScanSearchCondition&, bool&, TRUVRecordID&) { return false; }

bool TRUVIndex::VisitKeyRuns(int32_t, int32_t, const TRUVScanSearchCondition*, const TRUVScanSearchCondition*,
                             uint8_t*, TRUVKeyRunVisitor&)
{
    return false;
}

void TRUVIndex::CreateIndex(TRUVCursor*, const TRUVIndexDef& indexDef)
{
    KeepDefinition(indexDef);
}

void ReadRecordsForBuild(TRUVTableData& table, TRUVCursor* cursor,
                         const std::function<void(const uint8_t* recordBuffer, const TRUVRecordID& recordID)>& take)
{
    TRUVLocalCursor reader;
    if (cursor != nullptr) {
        reader.Session = cursor->Session;
        reader.TableName = cursor->TableName;
        reader.InMemory = cursor->InMemory;
    } else {
        reader.TableName = table.TableName;
    }
    reader.OpenOnTableData(&table);
    // Declared after reader and so destroyed before it: the buffer goes back to a cursor that
    // still exists, also when take throws.
    struct Buffer {
        TRUVLocalCursor& owner;
        uint8_t* bytes;
        ~Buffer() { owner.FreeRecordBuffer(bytes); }
    } buffer{reader, reader.AllocRecordBuffer()};
    reader.RecordBuffer = buffer.bytes;
    reader.Bof = true;
    reader.Eof = false;
    // Any result other than nrRecordRead ends the walk, so an empty table never calls take.
    while (reader.GetRecord(grmNext) == nrRecordRead)
        take(reader.RecordBuffer, reader.CurrentRecordID);
}

bool TRUVIndex::StartBuild(TRUVCursor*, const TRUVIndexDef&) { return false; }

void TRUVIndex::AddBuildRecord(const uint8_t*, const TRUVRecordID&) {}

void TRUVIndex::FinishBuild() {}

void TRUVIndex::OpenIndex(const TRUVIndexDef& indexDef)
{
    KeepDefinition(indexDef);
}

void TRUVIndex::KeepDefinition(const TRUVIndexDef& indexDef)
{
    // The copy is filled before it replaces IndexDef, so a failing Assign leaves the former
    // definition in place.
    auto copy = std::make_unique<TRUVIndexDef>();
    copy->Assign(indexDef);
    IndexDef = std::move(copy);
    Temporary = indexDef.Temporary;
}

}  // namespace ruv
