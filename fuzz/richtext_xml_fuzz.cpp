// libFuzzer target: damaged documents in the stored XML form fed to its reader
// (seeds in fuzz/corpus/richtext_xml). A refusal with an error is fine; a
// crash, an escaped exception, a leak or an allocation out of proportion to
// the input is a fault. What is read must be writable again; inserting into an
// empty document takes the style-merging path.
#include "platform/richtext/xml/rich_xml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RichDocument document;
    QString error;
    if (loadRichXml(input, document, &error))
        saveRichXml(document);
    RichDocument target;
    insertRichXml(input, target, 0, &error);
    return 0;
}
