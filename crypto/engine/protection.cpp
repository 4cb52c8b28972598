// The protection chain and the stream, file and string operations every
// cipher, hash and generator inherits.
#include "crypto/engine/protection.h"

#include "crypto/engine/secure_buffer.h"
#include "crypto/engine/secure_stream.h"
#include "crypto/engine/text_coding.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ruv {

namespace {

// Links protection objects into a chain and drives coding over streams, files and strings.
// CodeFile opens the files and CodeString wraps its bytes in a memory stream; both then hand over
// to CodeStream, which cuts the data into chunks and puts one StartCoding and one FinishCoding
// around the run of CodeBuffer calls. The base versions of those three calls only forward to the
// object in protection_, so a derived class adds its own work by overriding them.
constexpr int64_t kStreamChunk = 4096;

// An empty string counts as blank too. The cast keeps bytes from 0x80 up, as in UTF-8 names, from
// comparing as negative and passing for blanks where char is signed.
bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

TProtection::TProtection(TProtectionRef protection)
{
    SetProtection(std::move(protection));
}

TProtection::~TProtection() = default;

void TProtection::SetProtection(TProtectionRef protection)
{
    if (protection == protection_)
        return;
    // The walk starts at the new object itself, so linking an object to itself is caught at the
    // first step. It ends because each accepted link has passed this same check, which leaves no
    // circle to run round in.
    for (const TProtection* link = protection.get(); link != nullptr; link = link->protection_.get())
        if (link == this)
            throw EProtection("Circular Protection detected, Protection Object is invalid.");
    protection_ = std::move(protection);
}

void TProtection::StartCoding(TCodeAction action)
{
    if (protection_)
        protection_->StartCoding(action);
}

void TProtection::FinishCoding(TCodeAction action)
{
    if (protection_)
        protection_->FinishCoding(action);
}

void TProtection::CodeBuffer(void* buffer, int64_t size, TCodeAction action)
{
    CodeChained(buffer, size, action);
}

void TProtection::CodeChained(void* buffer, int64_t size, TCodeAction action)
{
    if (protection_)
        protection_->CodeBuffer(buffer, size, action);
}

void TProtection::CodeStream(std::iostream* source, std::iostream* dest, int64_t dataSize, TCodeAction action)
{
    if (source == nullptr)
        return;
    if (dest == nullptr)
        dest = source;
    if (dataSize < 0) {
        // Seeking and tellg fail on a stream whose fail bit is still set from an earlier read, so
        // the state is cleared before measuring.
        source->clear();
        source->seekg(0, std::ios::end);
        dataSize = static_cast<int64_t>(source->tellg());
        source->seekg(0, std::ios::beg);
    }
    StartCoding(action);
    // The chunk may hold deciphered data: it is wiped when it goes.
    TSecureBuffer chunk(static_cast<size_t>(kStreamChunk));
    try {
        // Source and dest may be one stream, and a file stream has a single position for both
        // directions. The two offsets are therefore kept here and sought again before each read
        // and write.
        std::streamoff readPos = source->tellg();
        std::streamoff writePos = action == caCalc ? 0 : static_cast<std::streamoff>(dest->tellp());
        int64_t done = 0;
        while (done < dataSize) {
            const int64_t want = std::min(kStreamChunk, dataSize - done);
            source->clear();
            source->seekg(readPos);
            source->read(reinterpret_cast<char*>(chunk.data()), want);
            const int64_t got = source->gcount();
            // The source may end before dataSize bytes were read; the run then stops normally and
            // is still finished.
            if (got <= 0)
                break;
            // A short last read sets the eof and fail bits, which would make the write to the same
            // stream fail.
            source->clear();
            readPos += got;
            CodeBuffer(chunk.data(), got, action);
            if (action != caCalc) {
                dest->clear();
                dest->seekp(writePos);
                dest->write(reinterpret_cast<const char*>(chunk.data()), got);
                if (!*dest)
                    throw std::ios_base::failure("Stream write error");
                writePos += got;
            }
            done += got;
        }
    } catch (...) {
        FinishCoding(action);
        throw;
    }
    FinishCoding(action);
}

void TProtection::CodeFile(const std::string& sourceName, const std::string& destName, TCodeAction action)
{
    // Linux file names differ by case, so only equal names mean the same file.
    const bool separate = sourceName != destName && (!IsBlank(destName) || action == caCalc);
    if (separate) {
        std::fstream source(sourceName, std::ios::in | std::ios::binary);
        if (!source)
            throw std::ios_base::failure("Cannot open file " + sourceName);
        if (action == caCalc) {
            CodeStream(&source, nullptr, -1, action);
            return;
        }
        // Truncation comes after the source has opened, so a missing source file leaves an
        // existing destination as it was.
        std::fstream dest(destName, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
        if (!dest)
            throw std::ios_base::failure("Cannot create file " + destName);
        CodeStream(&source, &dest, -1, action);
        return;
    }
    std::fstream file(sourceName, std::ios::in | std::ios::out | std::ios::binary);
    if (!file)
        throw std::ios_base::failure("Cannot open file " + sourceName);
    CodeStream(&file, nullptr, -1, action);
}

std::string TProtection::CodeString(const std::string& source, TCodeAction action, int formatId)
{
    if (source.empty())
        return {};
    // Plain bytes (the source when encoding, the result when decoding) only
    // pass through self-wiping buffers here.
    TSecureBuffer bytes;
    if (action == caDecode) {
        std::string coded = ConvertFromTextCoding(source.data(), static_cast<int64_t>(source.size()), formatId);
        bytes = TSecureBuffer(coded.data(), coded.size());
    } else {
        bytes = TSecureBuffer(source.data(), source.size());
    }
    // The stream works directly on bytes, so after CodeStream the coded result is read from there;
    // its length is unchanged.
    TSecureStream stream(bytes);
    CodeStream(&stream, nullptr, -1, action);
    if (action == caDecode)
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return ConvertToTextCoding(bytes.data(), static_cast<int64_t>(bytes.size()), formatId);
}

int64_t TProtection::CodeBufferComplete(void* buffer, int64_t size, TCodeAction action)
{
    StartCoding(action);
    try {
        CodeBuffer(buffer, size, action);
    } catch (...) {
        FinishCoding(action);
        throw;
    }
    FinishCoding(action);
    return size;
}

}  // namespace ruv
