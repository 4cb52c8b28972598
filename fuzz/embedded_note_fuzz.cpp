// libFuzzer target: documents in the native binary form holding embedded
// notes, whose stored "VelmRVDocument" values are read again as documents
// (seeds in fuzz/corpus/embedded_note). A refusal is fine; a crash, an
// escaped exception, a leak or runaway nesting is a fault. What is read must
// be writable again.
#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/native/rich_native.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterEmbeddedNoteClass();
        return true;
    }();
    (void)registered;
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RichDocument document;
    QString error;
    if (loadRichNative(input, document, &error))
        saveRichNative(document);
    return 0;
}
