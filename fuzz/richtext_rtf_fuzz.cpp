// libFuzzer target: RTF fed to its reader (seeds in fuzz/corpus/richtext_rtf).
// A refusal with an error is fine; a crash, an escaped exception, a leak, a
// hang or an allocation out of proportion to the input is a fault. What is
// read is written as RTF and must read again; the same bytes also go through
// the generic loader.
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/rtf/rich_rtf.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RichDocument document;
    QString error;
    RtfReadOptions options;
    options.pictureRequest = [](const QString&) { return Picture(); };
    // What is read must be writable and readable again.
    if (loadRichRtf(input, document, &error, options)) {
        RichDocument again;
        if (!loadRichRtf(saveRichRtf(document), again, &error))
            __builtin_trap();
    }
    RichDocument generic;
    loadRichGeneric(input, generic, TextLoadMode::Detect, &error);
    insertRichRtf(input, generic, generic.items.count() - 1, &error);
    return 0;
}
