// libFuzzer target: a server's reply to one request of the networked
// cursor. Byte 0 picks the request (open, get record, post, delete, locate,
// seek, BLOB, record count, record number, by its value modulo 9); the rest
// is the reply buffer, handed through a transport of the target's own into
// ReceiveMessage, CheckReply and that request's reading. The cursor stands
// open on a table of an integer, a text and a BLOB field, except for the
// open, which reads its definitions from the reply. Any engine error is an
// answer; a crash, a leak, a read past the reply or an allocation the
// reply's sizes ask for without the bytes behind them is a fault.
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/base/variant.h"
#include "engine/net/client_cursor.h"
#include "engine/net/client_session.h"
#include "fuzz/replied_session.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzz_support::TRepliedSession;

void openOnFixedTable(ruv::TRUVClientCursor& cursor)
{
    struct Field {
        const char* name;
        uint8_t type;
        int32_t size;
    };
    for (const Field& f : {Field{"ID", 7, 0}, Field{"S", 2, 20}, Field{"BL", 31, 0}}) {
        ruv::TRUVFieldDef* field = cursor.TableFieldDefs.AddFieldDef();
        field->Name = f.name;
        field->SetDataType(f.type, f.size);
    }
    cursor.FieldDefs.Assign(cursor.TableFieldDefs);
    for (int32_t i = 0; i < cursor.FieldDefs.GetCount(); ++i)
        cursor.FieldDefs.GetFieldDef(i)->TableFieldNo = i;
    cursor.InitFieldDefs();
    cursor.ServerCursorID = 1;
    cursor.IsOpen = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int request = data[0] % 9;
    TRepliedSession session;
    session.Reply.assign(data + 1, data + size);
    session.MarkConnected();
    try {
        ruv::TRUVClientCursor cursor;
        cursor.Session = &session;
        cursor.TableName = "T";
        if (request == 0) {
            cursor.Open(nullptr, nullptr, nullptr);
            cursor.InitFieldDefs();
            return 0;
        }
        openOnFixedTable(cursor);
        std::vector<uint8_t> record(size_t(cursor.RecordBufferSize), 0);
        std::vector<uint8_t> key(size_t(cursor.KeyBufferSize), 0);
        cursor.RecordBuffer = record.data();
        cursor.SearchKeyBuffer = key.data();
        switch (request) {
            case 1: cursor.GetRecord(ruv::CursorGetNext); break;
            case 2: cursor.PostRecord(true); break;
            case 3: cursor.DeleteRecord(); break;
            case 4: {
                ruv::TRUVVariant value;
                cursor.Locate({"ID"}, {&value}, 0);
                break;
            }
            case 5: cursor.SeekKey(1); break;
            case 6: {
                ruv::TRUVStream* stream = cursor.OpenBlob(false, 2, ruv::BlobModeRead);
                std::vector<uint8_t> bytes(64);
                stream->Read(bytes.data(), int32_t(bytes.size()));
                cursor.CloseBlob(2);
                break;
            }
            case 7: cursor.GetRecordCount(); break;
            default:
                cursor.Bof = cursor.Eof = false;
                cursor.GetRecNo();
                break;
        }
        cursor.RecordBuffer = nullptr;
        cursor.SearchKeyBuffer = nullptr;
        session.Reply.clear();
    } catch (const ruv::ERUVException&) {
    }
    return 0;
}
