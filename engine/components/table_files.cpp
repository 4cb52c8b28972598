// TRUVTable table files: a whole table saved to a stream or file as one
// memory-table stream of the engine (engine/core/memory_table_stream.cpp
// holds the layout and the reader that trusts nothing it reads) and loaded
// back. The e-book reader keeps its word tables this way beside its program
// file. Both directions share the frame of the structure operations
// (table_structure.cpp): a closed table, a cursor made for the call and the
// database bound only while it runs.
#include "engine/components/table.h"

#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/components/component_defs.h"
#include "engine/core/cursor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace ruv {

namespace {

constexpr int32_t TableFileLoadFailure = 10923;
constexpr int32_t TableFileSaveFailure = 10924;

// The engine's reason, raised again under the table operation's number so a
// caller tells a refused file by one code whatever step refused it.
[[noreturn]] void RaiseUnder(int32_t code, const std::string& what, const std::exception& reason)
{
    throw ERUVException(code, what + ": " + reason.what());
}

// A private name beside fileName for the file being written.
std::string TemporarySibling(const std::string& fileName, int& descriptor)
{
    const size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : fileName.substr(0, slash);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::string pattern = folder + "/." + base + ".XXXXXX";
    descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        throw ERUVException::Fmt(10104, "Cannot create file. FileName = %s", fileName.c_str());
    // The file it replaces keeps its mode; a new one is its owner's alone.
    struct stat existing {};
    ::fchmod(descriptor, ::stat(fileName.c_str(), &existing) == 0 ? existing.st_mode & 0777 : 0600);
    return pattern;
}

}  // namespace

void TRUVTable::LoadFromStream(TRUVStream& stream)
{
    CheckInactive();
    RunOnFreshCursor(TableFileLoadFailure, false, false, [&](TRUVCursor& cursor) {
        try {
            cursor.LoadFromStream(stream);
        } catch (const ERUVException& reason) {
            RaiseUnder(TableFileLoadFailure, "Error - cannot load table '" + tableName_ + "' from stream", reason);
        }
        tableName_ = cursor.TableName;
    });
}

void TRUVTable::LoadFromFile(const std::string& fileName)
{
    CheckInactive();
    TRUVFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TRUVTable::SaveToStream(TRUVStream& stream, TCompressionAlgorithm algorithm, int32_t value, uint8_t mode)
{
    CheckInactive();
    RunOnFreshCursor(TableFileSaveFailure, false, false, [&](TRUVCursor& cursor) {
        try {
            cursor.SaveToStream(stream, CompressionToEngineNumber(algorithm), value, mode);
        } catch (const ERUVException& reason) {
            RaiseUnder(TableFileSaveFailure, "Error - cannot save table '" + tableName_ + "' to stream", reason);
        }
    });
}

void TRUVTable::SaveToFile(const std::string& fileName, TCompressionAlgorithm algorithm, int32_t value, uint8_t mode)
{
    CheckInactive();
    int descriptor = -1;
    const std::string temporary = TemporarySibling(fileName, descriptor);
    try {
        {
            TRUVFileStream file(descriptor, temporary);
            SaveToStream(file, algorithm, value, mode);
            if (::fsync(file.Handle()) != 0)
                throw ERUVException::Fmt(10104, "Cannot create file. FileName = %s", fileName.c_str());
        }
        if (std::rename(temporary.c_str(), fileName.c_str()) != 0)
            throw ERUVException::Fmt(10104, "Cannot create file. FileName = %s", fileName.c_str());
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

}  // namespace ruv
