// libFuzzer target: damaged mbox files fed to the mbox reader (seeds in
// fuzz/corpus/mbox_reader). A crash, a leak, a message over the limit or a
// loop that never ends is a fault; every message read is quoted again and
// must unquote to itself.
#include "platform/mime/mbox.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    MboxReader reader(buffer, 4096);
    MboxMessage message;
    size_t count = 0;
    while (reader.next(message)) {
        if (message.bytes.size() > 4096 || ++count > size + 1)
            __builtin_trap();
        if (UnquoteMboxFromLines(QuoteMboxFromLines(message.bytes)) != message.bytes)
            __builtin_trap();
    }
    return 0;
}
