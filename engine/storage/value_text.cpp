// Hexadecimal and Base64 texts of engine buffers.
#include "engine/storage/value_text.h"

#include "crypto/engine/text_coding.h"
#include "engine/base/memory.h"

#include <cstring>

namespace ruv {

namespace {

// Encodes buffers as hexadecimal text and decodes hexadecimal or Base64 text into new
// MemoryManager blocks, with both decoders sharing one helper that differs by format number.
constexpr int kHexadecimal = 16;
constexpr int kMimeBase64 = 4196;

void* DecodeToNewBuffer(const std::string& text, int formatId)
{
    const std::string bytes = ConvertFromTextCoding(text.data(), static_cast<int64_t>(text.size()), formatId);
    // Tested before allocating, so text that decodes to nothing yields nullptr and leaves no block
    // to free.
    if (bytes.empty())
        return nullptr;
    // Ownership passes to the caller, who must release the block through MemoryManager.
    void* block = MemoryManager.GetMem(static_cast<int32_t>(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

}  // namespace

std::string BufferToHex(const void* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 0)
        return std::string();
    return ConvertToTextCoding(buffer, size, kHexadecimal);
}

void* HexToNewBuffer(const std::string& text)
{
    return DecodeToNewBuffer(text, kHexadecimal);
}

void* Base64ToNewBuffer(const std::string& text)
{
    return DecodeToNewBuffer(text, kMimeBase64);
}

}  // namespace ruv
