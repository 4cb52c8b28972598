// libFuzzer target: damaged documents in the native binary form fed to its
// reader (seeds in fuzz/corpus/richtext_native). A refusal with an error is
// fine; a crash, an escaped exception, a leak or an allocation out of
// proportion to the input is a fault. What is read must be writable again.
#include "platform/richtext/native/rich_native.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RichDocument document;
    QString error;
    if (loadRichNative(input, document, &error))
        saveRichNative(document);
    return 0;
}
