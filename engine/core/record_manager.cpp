// The base behaviour of a record store; engines override it.
#include "engine/core/record_manager.h"

namespace ruv {

bool TRUVBaseRecordManager::UpdateRecord(uint8_t*, const TRUVRecordID&, int32_t) { return false; }

bool TRUVBaseRecordManager::DeleteRecord(TRUVRecordID&, int32_t) { return false; }

bool TRUVBaseRecordManager::RemoveAddedRecord(const TRUVRecordID& recordID, int32_t sessionID)
{
    // DeleteRecord may move the ID it is given to a neighbour, so it works on a copy and the
    // caller's ID stays as it was.
    TRUVRecordID id = recordID;
    return DeleteRecord(id, sessionID);
}

void TRUVBaseRecordManager::ScanRecords(TRUVNavigationRequest& request, TRUVRecordVisit visit)
{
    // Each read leaves the request on the record it found, so the next pass goes on from there.
    // With three records after the start, the fourth read gives EOF and visit is not called.
    request.Mode = grmNext;
    for (;;) {
        NavigateRecordID(request);
        if (request.Result != nrRecordRead || !visit())
            return;
    }
}

void TRUVBaseRecordManager::LoadFromStream(TRUVStream&) {}

void TRUVBaseRecordManager::SaveToStream(TRUVStream&) {}

void TRUVBaseRecordManager::LoadRecord(const uint8_t*, TRUVRecordID&) {}

}  // namespace ruv
