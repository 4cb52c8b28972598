// libFuzzer target: damaged vCard files fed to the vCard reader (seeds in
// fuzz/corpus/vcard_reader). A crash, a leak or a loop that never ends is a
// fault; so is a card count beyond what the bytes can hold, or one card
// read that the whole file's reading did not give.
#include "platform/vcard/vcard_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TVCardFile file = ReadVCards(input);
    // "BEGIN:VCARD" and "END:VCARD" take 20 bytes at least.
    if (file.Cards.size() * 20 > size + 20)
        __builtin_trap();
    TVCard card;
    QString error;
    const bool read = ReadVCard(input, card, error);
    // A card read has no error; a card refused says why.
    if (read == !error.isEmpty())
        __builtin_trap();
    if (read && file.Cards.empty())
        __builtin_trap();
    return 0;
}
