// The test server's reading of a command's parameters and writing of its
// reply, shared by its session and cursor services.
#pragma once

#include "base/errors/errors.h"
#include "crypto/engine/crypto_front.h"
#include "engine/base/byte_order.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace ruv::testserver {

constexpr uint8_t replyDone = 3, replyYes = 1, replyNo = 0, replyFailed = 4;

// Reads the parameters of a command, refusing to read past its end.
class TParameters {
public:
    explicit TParameters(const std::vector<uint8_t>& command) : bytes_(command), at_(12) {}

    const uint8_t* take(size_t count)
    {
        if (count > bytes_.size() - at_)
            throw ERUVException(60047, "The request's parameters end early");
        const uint8_t* data = bytes_.data() + at_;
        at_ += count;
        return data;
    }
    int32_t int32() { return LoadInt32LE(take(4)); }
    int64_t int64() { return LoadInt64LE(take(8)); }
    size_t left() const { return bytes_.size() - at_; }
    uint8_t byte() { return *take(1); }
    std::string text()
    {
        const int32_t length = int32();
        if (length < 0)
            throw ERUVException(60047, "The request's parameters end early");
        const uint8_t* data = take(size_t(length));
        return std::string(reinterpret_cast<const char*>(data), size_t(length));
    }
    // The crypto settings in their stream form (password, key and key size
    // included).
    TRUVCryptoInfo crypto()
    {
        TRUVCryptoInfo info;
        const int32_t length = int32();
        if (length < 0)
            throw ERUVException(60047, "The request's parameters end early");
        const uint8_t* password = take(size_t(length));
        info.Password.Assign(std::string_view(reinterpret_cast<const char*>(password), size_t(length)));
        std::memcpy(info.Key.data(), take(kCryptoKeyBytes), kCryptoKeyBytes);
        info.KeySize = LoadUInt16LE(take(2));
        std::memcpy(info.InitVector.data(), take(info.InitVector.size()), info.InitVector.size());
        info.CryptoAlgorithm = byte();
        info.CryptoMode = byte();
        info.UseInitVector = byte() != 0 ? 1 : 0;
        return info;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_;
};

inline std::vector<uint8_t> replyOf(uint8_t code, uint8_t replyCode)
{
    std::vector<uint8_t> reply(12);
    reply[0] = code;
    reply[1] = replyCode;
    return reply;
}

inline void putInt32(std::vector<uint8_t>& bytes, int32_t value)
{
    uint8_t word[4];
    StoreInt32LE(word, value);
    bytes.insert(bytes.end(), word, word + 4);
}

inline void putInt64(std::vector<uint8_t>& bytes, int64_t value)
{
    uint8_t word[8];
    StoreInt64LE(word, value);
    bytes.insert(bytes.end(), word, word + 8);
}

inline void putBool(std::vector<uint8_t>& bytes, bool value) { bytes.push_back(value ? 255 : 0); }

inline void putText(std::vector<uint8_t>& bytes, const std::string& text)
{
    putInt32(bytes, int32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The failure reply of a refused request: the engine's native error (-1
// for another exception) and the message.
inline std::vector<uint8_t> failureReply(uint8_t code, const std::exception& error)
{
    const auto* engine = dynamic_cast<const ERUVException*>(&error);
    std::vector<uint8_t> reply = replyOf(code, replyFailed);
    putInt32(reply, engine != nullptr ? engine->NativeError() : -1);
    putText(reply, error.what());
    return reply;
}

}  // namespace ruv::testserver
