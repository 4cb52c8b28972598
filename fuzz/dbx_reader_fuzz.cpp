// libFuzzer target: damaged ".dbx" folder files fed to the reader (seeds in
// fuzz/corpus/dbx_reader). A crash, a leak, a read outside the input or a
// walk that never ends is a fault; so is more text than the file holds.
#include "sections/mail/dbx/dbx_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const mail::dbx::MemoryDbxSource source(std::string(reinterpret_cast<const char*>(data), size));
    const auto messages = mail::dbx::ReadDbxIndex(source);
    // Each message-info object takes 12 bytes at least, and is read once.
    if (messages.size() * 12 > size)
        __builtin_trap();
    for (const mail::dbx::Toe5_MessageInfo& info : messages)
        if (mail::dbx::ReadDbxMessageText(source, info.DataOffset).size() > size)
            __builtin_trap();
    return 0;
}
