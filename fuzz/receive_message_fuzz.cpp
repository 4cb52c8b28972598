// Server messages reaching a networked database component: any buffer gives
// a handled message or an engine error, and nothing is read or allocated past
// the buffer.
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/components/session.h"
#include "engine/components/stand_in_session.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

ruv::StandInNetworkedDatabase& database()
{
    static ruv::StandInNetworkedDatabase* instance = [] {
        ruv::StartDatabaseEngine();
        auto* made = new ruv::StandInNetworkedDatabase;
        made->OnReceiveTextMessage = [](const std::string& text) {
            volatile size_t keep = text.size();
            (void)keep;
        };
        made->OnReceiveBinaryMessage = [](const uint8_t* data, int32_t size) {
            volatile uint8_t keep = 0;
            for (int32_t i = 0; data != nullptr && i < size; ++i)
                keep = keep ^ data[i];
        };
        made->OnReceiveStreamMessage = [](ruv::TRUVStream& stream) {
            volatile int64_t keep = stream.GetSize();
            (void)keep;
        };
        made->Open();
        return made;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        database().ReceiveMessage(data, static_cast<int64_t>(size));
    } catch (const ruv::ERUVException&) {
    }
    return 0;
}
