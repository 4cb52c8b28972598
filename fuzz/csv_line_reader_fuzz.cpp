// libFuzzer target: damaged CSV files fed to the CSV import's line reader
// (seeds in fuzz/corpus/csv_line_reader), the first byte choosing the
// separator and the block size. A crash, a leak, a loop that never ends, a
// header beyond its limit or a line of another width than the header is a
// fault.
#include "app/csv/csv_line_reader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool tabs = (data[0] & 1) != 0;
    const int block = 1 + (data[0] >> 1);
    QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    const TCsvEncoding encoding = DetectCsvEncoding(buffer);
    int width = -1;
    TCsvLineReader reader(tabs ? QStringLiteral("\t") : QStringLiteral(","), encoding,
                          [&width](const std::vector<QString>& Values) {
                              if (width >= 0 && int(Values.size()) != width)
                                  __builtin_trap();
                              width = int(Values.size());
                          });
    for (qsizetype at = 0; at < input.size() && !reader.Stopped(); at += block)
        reader.Feed(input.constData() + at, std::min<qsizetype>(block, input.size() - at));
    reader.Finish();
    if (reader.Header().size() > kMaxCsvColumns || (width >= 0 && width != reader.Header().size()))
        __builtin_trap();
    return 0;
}
