// libFuzzer target: RTF fed to its reader (seeds in fuzz/corpus/richtext_rtf).
// A refusal with an error is fine; a crash, an escaped exception, a leak, a
// hang or an allocation out of proportion to the input is a fault. The same
// bytes go through the generic loader, which must pick the same reader.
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
    loadRichRtf(input, document, &error, options);
    RichDocument generic;
    loadRichGeneric(input, generic, TextLoadMode::Detect, &error);
    insertRichRtf(input, generic, generic.items.count() - 1, &error);
    return 0;
}
