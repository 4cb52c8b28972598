// Engine values written as text and read back: hexadecimal for binary
// values in SQL texts and scripts, MIME Base64 for BLOB literals. Both go
// through the protection layer's text codings (formats 16 and 4196).
#pragma once

#include <cstdint>
#include <string>

namespace ruv {

// The bytes as upper-case hexadecimal text; empty for no bytes.
std::string BufferToHex(const void* buffer, int32_t size);

// A new MemoryManager block holding exactly the decoded bytes (its size is
// MemoryManager.GetMemSize), or nullptr when the text decodes to nothing.
// Malformed text raises the text coding's error.
void* HexToNewBuffer(const std::string& text);
void* Base64ToNewBuffer(const std::string& text);

}  // namespace ruv
