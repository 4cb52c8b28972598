// libFuzzer target: a line list file as found in the Defaults or data folder
// (stamp formats, spam lists) in any encoding. Every byte string is a list,
// so decoding must never fail; each line is free of line ends, and the lines
// written back as UTF-8 decode to the same list.
#include "app/settings/list_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = DecodeListFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QByteArray utf8;
    for (const QString& line : lines) {
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            std::abort();
        utf8 += line.toUtf8() + '\n';
    }
    // Lone surrogates of UTF-16 input do not survive UTF-8; only compare
    // lists that are valid text.
    bool valid = true;
    for (const QString& line : lines)
        valid = valid && line.isValidUtf16();
    if (valid && !utf8.startsWith("\xEF\xBB\xBF") && DecodeListFile(utf8) != lines)
        std::abort();
    return 0;
}
