// libFuzzer target: a server's reply to one session request of the client
// session. Byte 0 picks the request (1 and 3-15, by its value modulo 14);
// the rest is the reply buffer, handed to the session through a transport
// of the target's own, so it goes through ReceiveMessage, CheckReply and
// that request's result reading. Any engine error is an answer; a crash, a
// leak or a read past the reply is a fault.
#include "base/errors/errors.h"
#include "engine/net/client_session.h"
#include "fuzz/replied_session.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzz_support::TRepliedSession;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t codes[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const uint8_t code = codes[data[0] % sizeof codes];
    TRepliedSession session;
    session.Reply.assign(data + 1, data + size);
    session.DatabaseName = "fuzz.zt3";
    if (code != 1)
        session.MarkConnected();
    try {
        std::vector<std::string> names;
        switch (code) {
            case 1: session.SetConnected(true); break;
            case 3: session.DatabaseFileExists(); break;
            case 4: session.GetTableNames(names); break;
            case 5: session.TableExists("Folders"); break;
            case 6: session.GetFormatVersion(); break;
            case 7: session.GetPageCount(); break;
            case 8: session.GetFreePageCount(); break;
            case 9: session.IsEncrypted(); break;
            case 10: session.HasPassword(); break;
            case 11: session.CheckPassword(); break;
            case 12: session.InTransaction(); break;
            case 13: session.StartTransaction(); break;
            case 14: session.Commit(true); break;
            default: session.Rollback(); break;
        }
    } catch (const ruv::ERUVException&) {
    }
    return 0;
}
