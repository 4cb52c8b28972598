// The client SQL processor: request 42 and the two kinds of result cursor.
#include "engine/net/client_sql_processor.h"

#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/net/client_cursor.h"
#include "engine/net/client_session.h"
#include "engine/storage/arrays.h"

namespace ruv {

namespace {

// A copied result: a temporary table of "TEMP" on a session of its own,
// which it frees after closing (the table goes with the close).
class TRUVClientResultCursor : public TRUVLocalCursor {
public:
    TRUVClientResultCursor() : temp_(std::make_unique<TRUVLocalSession>())
    {
        temp_->DatabaseName = "TEMP";
        temp_->SetConnected(true);
        Session = temp_.get();
        Temporary = true;
    }
    ~TRUVClientResultCursor() override
    {
        try {
            Close();
        } catch (...) {
            // A destructor reports nothing; the table goes with the session.
        }
    }

private:
    std::unique_ptr<TRUVLocalSession> temp_;
};

}  // namespace

TRUVClientSQLProcessor::TRUVClientSQLProcessor(TRUVQuery* query, TRUVClientSession* session)
    : TRUVSQLProcessor(query), Session(session)
{
}

void TRUVClientSQLProcessor::WriteParams() { Params.SaveToStream(*Session->RequestStream); }

TRUVCursor* TRUVClientSQLProcessor::Execute()
{
    TRUVSQLProcessor::Execute();
    ReadOnlyResult = false;
    if (SQLText.empty())
        throw ERUVException(11172, "Query text is empty");
    if (Session == nullptr)
        throw ERUVException(11170, "Nil pointer occured");
    TRUVClientSession& client = *Session;
    client.BeginRequest(rqExecuteSQL);
    client.WriteString(SQLText, 11170, 11171);
    client.WriteBoolean(RequestLive, 11173);
    client.WriteBoolean(QueryReadOnly, 11174);
    WriteParams();
    client.ExchangeOrRaise();
    client.CheckReply(ReplyDone);
    std::unique_ptr<TRUVCursor> result;
    try {
        TRUVStream& reply = *client.ReplyStream;
        const int64_t rowsAffected = ReadInt64FromStream(reply, 11175);
        const bool hasResult = ReadUInt8FromStream(reply, 11176) != 0;
        bool live = false;
        if (hasResult) {
            live = ReadUInt8FromStream(reply, 11177) != 0;
            result = live ? MakeLiveCursor() : MakeResultCursor();
            result->ReadOnly = !live;
            result->OwnedByQuery = true;
            ReadOnlyResult = !live;
        }
        RowsAffected = rowsAffected;
    } catch (...) {
        client.ReplyStream->SetSize(0);
        throw;
    }
    client.ReplyStream->SetSize(0);
    return result.release();
}

std::unique_ptr<TRUVCursor> TRUVClientSQLProcessor::MakeLiveCursor()
{
    auto cursor = std::make_unique<TRUVClientCursor>();
    cursor->Session = Session;
    cursor->TableName = MakeUniqueName("TEMPORARY_TABLE_");
    try {
        cursor->ReadOpenReply();
        cursor->ReadFieldNumbers();
    } catch (...) {
        // The server's cursor is closed before the error goes on.
        Session->ReplyStream->SetSize(0);
        try {
            cursor->Close();
        } catch (...) {
            // The refusal of the reply is what the caller hears.
        }
        throw;
    }
    return cursor;
}

std::unique_ptr<TRUVCursor> TRUVClientSQLProcessor::MakeResultCursor()
{
    auto cursor = std::make_unique<TRUVClientResultCursor>();
    cursor->LoadFromStream(*Session->ReplyStream);
    try {
        cursor->Open(nullptr, nullptr, nullptr);
        cursor->InitFieldDefs();
    } catch (...) {
        // No table of the result stays in "TEMP".
        try {
            cursor->Close();
            cursor->DeleteTable(false);
        } catch (...) {
            // The first error is what the caller hears.
        }
        throw;
    }
    if (cursor->IndexDefs.GetCount() > 0) {
        const TRUVIndexDef& first = *cursor->IndexDefs.GetIndexDef(0);
        cursor->SetIndexName(first.Name);
        cursor->CurrentIndexID = first.ObjectID;
    }
    return cursor;
}

}  // namespace ruv
