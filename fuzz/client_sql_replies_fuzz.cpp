// libFuzzer target: a server's reply to the SQL request of the client SQL
// processor, handed through a transport of the target's own into
// CheckReply and the reply's reading: the rows affected and the result
// flags, a live result's open reply and table field numbers, a copied
// result's temporary table stream (loaded into "TEMP" and opened). Any
// engine error is an answer; a crash, a leak, a read past the reply, an
// allocation the reply's sizes ask for without the bytes behind them, or a
// table left in "TEMP" is a fault.
#include "base/errors/errors.h"
#include "engine/core/cursor.h"
#include "engine/core/engine_databases.h"
#include "engine/core/local_session.h"
#include "engine/net/client_sql_processor.h"
#include "fuzz/replied_session.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

size_t tempTableCount()
{
    ruv::TRUVLocalSession temp;
    temp.DatabaseName = "TEMP";
    temp.SetConnected(true);
    std::vector<std::string> names;
    temp.GetTableNames(names);
    return names.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        ruv::StartEngineDatabases();
        return true;
    }();
    (void)started;
    const size_t tablesBefore = tempTableCount();
    {
        fuzz_support::TRepliedSession session;
        session.Reply.assign(data, data + size);
        session.MarkConnected();
        ruv::TRUVClientSQLProcessor processor(nullptr, &session);
        processor.SQLText = "SELECT * FROM T";
        processor.RequestLive = size > 0 && (data[size - 1] & 1) != 0;
        try {
            std::unique_ptr<ruv::TRUVCursor> result(processor.Execute());
            if (result != nullptr) {
                std::vector<uint8_t> record(size_t(result->RecordBufferSize > 0 ? result->RecordBufferSize : 0));
                result->RecordBuffer = record.empty() ? nullptr : record.data();
                if (result->RecordBuffer != nullptr && result->Temporary)
                    while (result->GetRecord(ruv::CursorGetNext) == ruv::CursorRecordOK) {
                    }
                result->RecordBuffer = nullptr;
                // A live cursor's close asks the server: its reply is gone.
                session.Reply.clear();
            }
        } catch (const ruv::ERUVException&) {
        }
    }
    if (tempTableCount() != tablesBefore)
        std::abort();
    return 0;
}
