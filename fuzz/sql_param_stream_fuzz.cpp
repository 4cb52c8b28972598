// libFuzzer target: the query parameter list's stream form, read parameter by
// parameter as a server reads a client's command. Engine errors are the
// expected answer to bad bytes; anything else (a crash, a sanitizer report,
// an allocation the stream cannot back) is a finding.
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/sql/sql_params.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    ruv::TRUVMemoryStream stream;
    stream.Write(data, static_cast<int32_t>(size));
    stream.SetPosition(0);
    try {
        const int32_t count = ruv::ReadInt32FromStream(stream, 11190);
        ruv::TRUVSQLParams params;
        for (int32_t i = 0; i < count && stream.GetPosition() < stream.GetSize(); ++i)
            params.AddParam()->LoadFromStream(stream);
        ruv::TRUVMemoryStream copy;
        params.SaveToStream(copy);
    } catch (const ruv::ERUVException&) {
    }
    return 0;
}
