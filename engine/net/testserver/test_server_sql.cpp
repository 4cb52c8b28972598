// The test server's SQL service: request 42 runs the client's text with the
// engine's own SQL processor in the signed-in session, with the parameter
// values, RequestLive and the read-only flag the client sent. The statements
// reach their tables through the component layer, so the session's engine
// session is handed to a database component of its own at the first SQL
// request (the cursor and session services go on using it, and a
// transaction spans both). A result is answered as a live server cursor on
// its table (open reply and each visible field's table field number) or as
// its table in the temporary table stream; a result that is a read-only
// cursor on a disk table, or whose table has columns it does not show (a
// hidden sort column), is copied into a temporary table of its visible
// fields first.
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/base/variant.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/core/temporary_database.h"
#include "engine/net/testserver/command_parameters.h"
#include "engine/net/testserver/served_session.h"
#include "engine/net/testserver/test_server.h"
#include "engine/sql/sql_command.h"
#include "engine/storage/arrays.h"

#include <memory>
#include <sstream>

namespace ruv {

using namespace testserver;

namespace test_server_parts {

// A database component whose engine session is the served session's own.
class TServedDatabase : public TRUVDatabase {
public:
    explicit TServedDatabase(std::unique_ptr<TRUVLocalSession> engine) : engine_(std::move(engine)) {}

protected:
    std::unique_ptr<TRUVBaseSession> CreateEngineSession() override
    {
        // The session can be handed over once; the component keeps it open.
        return std::move(engine_);
    }

private:
    std::unique_ptr<TRUVLocalSession> engine_;
};

struct TServedSQL {
    std::unique_ptr<TServedDatabase> Database;
    std::unique_ptr<TRUVQuery> Query;

    ~TServedSQL()
    {
        Query.reset();
        if (Database)
            Database->Close();
    }
};

}  // namespace test_server_parts

using test_server_parts::TServedDatabase;

TTestServer::TSession::TSession() = default;

TTestServer::TSession::~TSession() { SignOut(); }

void TTestServer::TSession::SignOut()
{
    Cursors.clear();
    SQL.reset();
    OwnEngine.reset();
    Engine = nullptr;
}

namespace {

// How the request log shows a parameter: its type, then its bytes in hex,
// "null", or for a BLOB only its length.
std::string describeParameter(const TRUVSQLParam& param)
{
    std::ostringstream text;
    text << " param " << param.Name << "=" << int(param.DataType) << ":";
    if (param.IsNull()) {
        text << "null";
    } else if (param.IsBLOB()) {
        text << "blob(" << param.DataSize << ")";
    } else {
        static const char digits[] = "0123456789abcdef";
        for (int32_t i = 0; i < param.DataSize; ++i)
            text << digits[param.Data[i] >> 4] << digits[param.Data[i] & 15];
    }
    return text.str();
}

// The session's SQL components, made at the first request.
TRUVQuery& servedQuery(TTestServer::TSession& session)
{
    if (!session.SQL) {
        auto sql = std::make_unique<TServedSQL>();
        TRUVLocalSession& engine = *session.Engine;
        const bool readOnly = engine.ReadOnly, exclusive = engine.Exclusive;
        sql->Database = std::make_unique<TServedDatabase>(std::move(session.OwnEngine));
        sql->Database->SetDatabaseName(MakeUniqueName("ZTSERVED_"));
        sql->Database->ReadOnly = readOnly;
        sql->Database->Exclusive = exclusive;
        sql->Database->Open();
        // The query binds the database as a prepared query does: the
        // statements' transactions go to it.
        sql->Query = std::make_unique<TRUVQuery>();
        sql->Query->SetDatabaseName(sql->Database->DatabaseName());
        sql->Query->SetSQL("/* the served statements */");
        sql->Query->Prepare();
        session.SQL = std::move(sql);
    }
    return *session.SQL->Query;
}

// A copy of the result's visible fields and records in a temporary table
// of its own session, which goes with the copy.
class TResultCopy {
public:
    explicit TResultCopy(TRUVCursor& source)
    {
        temp_.DatabaseName = "TEMP";
        temp_.SetConnected(true);
        cursor_.Session = &temp_;
        cursor_.Temporary = true;
        cursor_.TableName = MakeUniqueName("TEMPORARY_TABLE_");
        TRUVFieldDefs fields;
        for (int32_t i = 0; i < source.FieldDefs.GetCount(); ++i)
            fields.AddFieldDef()->Assign(*source.FieldDefs.GetFieldDef(i));
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
        cursor_.CreateTable(fields, indexes, constraints);
        cursor_.Open(nullptr, nullptr, nullptr);
        cursor_.InitFieldDefs();
        copyRecords(source);
    }
    ~TResultCopy()
    {
        cursor_.RecordBuffer = nullptr;
        try {
            cursor_.Close();
        } catch (...) {
            // The table goes with the temporary database's session anyway.
        }
    }
    TRUVLocalCursor& Cursor() { return cursor_; }

private:
    void copyRecords(TRUVCursor& source)
    {
        std::vector<uint8_t> from(size_t(source.RecordBufferSize)), to(size_t(cursor_.RecordBufferSize));
        uint8_t* const sourceBuffer = source.RecordBuffer;
        source.RecordBuffer = from.data();
        cursor_.RecordBuffer = to.data();
        struct TRestore {
            TRUVCursor& Source;
            uint8_t* Buffer;
            ~TRestore() { Source.RecordBuffer = Buffer; }
        } restore{source, sourceBuffer};
        source.SetToBOF();
        TRUVVariant value;
        while (source.GetRecord(CursorGetNext) == CursorRecordOK) {
            cursor_.InitRecord(to.data(), false);
            for (int32_t i = 0; i < source.FieldDefs.GetCount(); ++i) {
                if (IsBLOBBaseType(source.FieldDefs.GetFieldDef(i)->BaseType)) {
                    TRUVStream* in = source.OpenBlob(false, i, BlobModeRead);
                    TRUVStream* out = cursor_.OpenBlob(true, i, BlobModeWrite);
                    if (in->GetSize() > 0)
                        out->CopyFromStream(*in, in->GetSize(), 0);
                    out->Modified = 1;
                    source.CloseBlob(i);
                    cursor_.CloseBlob(i);
                    continue;
                }
                source.GetFieldValue(value, i, true, false);
                cursor_.SetFieldValue(value, i, to.data(), false);
            }
            cursor_.PostRecord(true);
            if (cursor_.ErrorCode != 0)
                throw ERUVException(cursor_.ErrorCode, cursor_.ErrorText);
        }
        source.SetToBOF();
    }

    TRUVLocalSession temp_;
    TRUVLocalCursor cursor_;
};

// Whether the cursor shows every field of its table in the table's order:
// the stream of its table is then the result (hidden sort columns are not).
bool showsItsTableWhole(const TRUVCursor& cursor)
{
    if (cursor.FieldDefs.GetCount() != cursor.TableFieldDefs.GetCount())
        return false;
    for (int32_t i = 0; i < cursor.FieldDefs.GetCount(); ++i)
        if (cursor.FieldDefs.GetFieldDef(i)->TableFieldNo != i)
            return false;
    return true;
}

// The temporary table stream of a result table.
void putTemporaryTable(std::vector<uint8_t>& reply, TRUVLocalCursor& cursor)
{
    auto* table = dynamic_cast<TRUVTemporaryTableData*>(cursor.TableData);
    if (table == nullptr)
        throw ERUVException(60055, "The result is not a temporary table");
    TRUVMemoryStream stream;
    table->SaveToStream(stream, 0, 0, 0);
    const auto* bytes = static_cast<const uint8_t*>(stream.Memory());
    reply.insert(reply.end(), bytes, bytes + stream.GetSize());
}

}  // namespace

std::vector<uint8_t> TTestServer::serveSQLCommand(TSession& session, const std::vector<uint8_t>& command)
{
    const uint8_t code = command[0];
    TParameters parameters(command);
    std::vector<uint8_t> reply = replyOf(code, replyDone);
    test_server_parts::TRequestLine log([&](const std::string& text) { logRequest(session, code, text); });
    std::ostringstream& logged = log.Logged;
    try {
        const std::string text = parameters.text();
        const bool requestLive = parameters.byte() != 0;
        const bool readOnly = parameters.byte() != 0;
        logged << " text=" << text << " live=" << int(requestLive) << " read-only=" << int(readOnly);
        if (!session.Engine) {
            log();
            throw ERUVException(60048, "The session has not signed in to a database");
        }
        auto processor = std::make_unique<TRUVLocalSQLProcessor>(&servedQuery(session));
        {
            const size_t size = parameters.left();
            const uint8_t* bytes = parameters.take(size);
            TRUVMemoryStream stream;
            if (size > 0)
                stream.Write(bytes, int32_t(size));
            stream.SetPosition(0);
            const int32_t count = ReadInt32FromStream(stream, 11189);
            if (count < 0 || count > stream.GetSize() - stream.GetPosition())
                throw ERUVException::Fmt(11189, "Invalid parameter count %d", int(count));
            logged << " params=" << count;
            for (int32_t i = 0; i < count; ++i) {
                TRUVSQLParam* param = processor->Params.AddParam();
                param->LoadFromStream(stream);
                logged << describeParameter(*param);
            }
        }
        log();
        processor->RequestLive = requestLive;
        processor->QueryReadOnly = readOnly;
        processor->SetSQLText(text.c_str());
        TRUVCursor* result = processor->Execute();
        putInt64(reply, processor->RowsAffected);
        putBool(reply, result != nullptr);
        if (result == nullptr)
            return reply;
        auto* local = dynamic_cast<TRUVLocalCursor*>(result);
        if (local == nullptr)
            throw ERUVException(60055, "The result is not a cursor of the engine");
        const bool live = requestLive && !processor->ReadOnlyResult && !local->Temporary;
        putBool(reply, live);
        if (!live) {
            if (local->Temporary && showsItsTableWhole(*local)) {
                putTemporaryTable(reply, *local);
            } else {
                TResultCopy copy(*local);
                putTemporaryTable(reply, copy.Cursor());
            }
            return reply;
        }
        // The live result stays open with the processor that holds it.
        auto served = std::make_unique<TServedCursor>();
        served->Cursor = local;
        if (local->RecordBufferSize <= 0)
            local->InitFieldDefs();
        served->Buffer.assign(size_t(local->RecordBufferSize), 0);
        local->RecordBuffer = served->Buffer.data();
        local->ReadOnly = readOnly;
        const int32_t id = session.NextCursorID++;
        PutOpenReply(reply, id, *local);
        for (int32_t i = 0; i < local->FieldDefs.GetCount(); ++i)
            putInt32(reply, local->FieldDefs.GetFieldDef(i)->TableFieldNo);
        served->Processor = std::move(processor);
        session.Cursors[id] = std::move(served);
        return reply;
    } catch (const std::exception& error) {
        log();
        return failureReply(code, error);
    }
}

}  // namespace ruv
