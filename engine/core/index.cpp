// The two index operations with a base behaviour: taking a copy of the
// definition the index is created or opened on.
#include "engine/core/index.h"

#include "engine/base/metadata_defs.h"

namespace ruv {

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

void TRUVIndex::OpenIndex(const TRUVIndexDef& indexDef)
{
    KeepDefinition(indexDef);
}

void TRUVIndex::KeepDefinition(const TRUVIndexDef& indexDef)
{
    auto copy = std::make_unique<TRUVIndexDef>();
    copy->Assign(indexDef);
    IndexDef = std::move(copy);
    Temporary = indexDef.Temporary;
}

}  // namespace ruv
