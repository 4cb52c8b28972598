// libFuzzer target: damaged mail fed to the MIME parser (seeds in
// fuzz/corpus/mime_message). A refusal with MimeError is fine; a crash, another
// escaped exception, a leak or an allocation out of proportion to the input is
// a fault. Every derived field and every part's text is read; the raw
// write-back must give the input exactly, and the message taken over by the
// builder must be written and read again.
#include "platform/mime/mime_builder.h"
#include "platform/mime/mime_message.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    MimeLimits limits;
    limits.maxDepth = 20;
    limits.maxParts = 500;
    for (MimeMode mode : {MimeMode::Raw, MimeMode::Decoded}) {
        try {
            const MimeMessage message = MimeMessage::parse(input, mode, limits);
            message.from().text();
            message.to().text();
            message.cc().count();
            message.subject();
            message.date();
            message.priority();
            message.mailer();
            for (const MimePart& part : message.parts())
                part.text();
            if (message.rawBytes() != input)
                __builtin_trap();
            if (mode == MimeMode::Decoded && size < 64 * 1024)
                MimeMessage::parse(MimeBuilder::fromMessage(message).write(), MimeMode::Raw, limits);
        } catch (const MimeError&) {
        }
    }
    return 0;
}
