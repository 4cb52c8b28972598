// The CSV line reader (see csv_line_reader.h).
#include "app/csv/csv_line_reader.h"

#include "base/codepage/codepage.h"

#include <QIODevice>

namespace {

// Judges a file's encoding in one pass and splits its bytes into a header and data lines in
// another; the first pass leaves the device at its end, so it must be rewound before the second.
// TCsvLineReader keeps its state in members between Feed calls, so a block may end inside a field,
// a quote pair or a character. Feed gathers bytes, endField decodes them and endLine hands the
// values on; Finish must come last to close an unterminated line.
constexpr int kDetectBlockSize = 32025;

// Checks UTF-8 a byte at a time, so a sequence may straddle two blocks.
class TUtf8Check {
public:
    // FNeed counts the continuation bytes still due, and FLow to FHigh is the range allowed for
    // the next one. C3 A9 sets FNeed to 1, then back to 0. After false the state is not reset, so
    // the caller stops feeding.
    bool Feed(unsigned char Byte)
    {
        if (FNeed == 0) {
            if (Byte < 0x80)
                return true;
            FLow = 0x80;
            FHigh = 0xBF;
            if (Byte >= 0xC2 && Byte <= 0xDF) {
                FNeed = 1;
            } else if (Byte == 0xE0) {
                FNeed = 2;
                // A smaller second byte would be an overlong form of a character below U+0800; the
                // 0x90 after F0 does the same for U+10000, and 0x8F after F4 caps at U+10FFFF.
                FLow = 0xA0;
            } else if ((Byte >= 0xE1 && Byte <= 0xEC) || Byte == 0xEE || Byte == 0xEF) {
                FNeed = 2;
            } else if (Byte == 0xED) {
                FNeed = 2;
                FHigh = 0x9F;  // no surrogates
            } else if (Byte == 0xF0) {
                FNeed = 3;
                FLow = 0x90;
            } else if (Byte >= 0xF1 && Byte <= 0xF3) {
                FNeed = 3;
            } else if (Byte == 0xF4) {
                FNeed = 3;
                FHigh = 0x8F;
            } else {
                return false;
            }
            return true;
        }
        if (Byte < FLow || Byte > FHigh)
            return false;
        FLow = 0x80;
        FHigh = 0xBF;
        --FNeed;
        return true;
    }
    bool Complete() const { return FNeed == 0; }

private:
    int FNeed = 0;
    unsigned char FLow = 0x80;
    unsigned char FHigh = 0xBF;
};

} // namespace

TCsvEncoding DetectCsvEncoding(QIODevice& Device)
{
    QByteArray block = Device.read(kDetectBlockSize);
    if (block.startsWith("\xEF\xBB\xBF")) {
        while (!Device.atEnd())
            Device.read(kDetectBlockSize);
        return TCsvEncoding::Utf8WithBom;
    }
    TUtf8Check check;
    bool valid = true;
    while (!block.isEmpty()) {
        // Reading goes on after an invalid byte so that the device still ends up at its end.
        for (char byte : std::as_const(block))
            if (valid && !check.Feed(static_cast<unsigned char>(byte)))
                valid = false;
        block = Device.read(kDetectBlockSize);
    }
    // An empty or pure ASCII file counts as UTF-8; one that ends in the middle of a sequence does
    // not.
    return valid && check.Complete() ? TCsvEncoding::Utf8 : TCsvEncoding::Windows1252;
}

TCsvLineReader::TCsvLineReader(const QString& Separator, TCsvEncoding Encoding, TLineHandler OnLine)
    : FEncoding(Encoding), FOnLine(std::move(OnLine))
{
    const QByteArray separator = Separator.toLatin1();
    FHasSeparator = Separator.size() == 1 && separator.size() == 1;
    if (FHasSeparator)
        FSeparator = separator[0];
    FBomLeft = Encoding == TCsvEncoding::Utf8WithBom ? 3 : 0;
}

// Decoding waits for the whole field, so a multi-byte character split between two blocks is intact
// again.
QString TCsvLineReader::decoded() const
{
    if (FEncoding == TCsvEncoding::Windows1252) {
        const std::u16string wide = ansiToUtf16(FField);
        return QString::fromStdU16String(wide);
    }
    return QString::fromUtf8(FField.data(), qsizetype(FField.size()));
}

void TCsvLineReader::measure(int Column, const QString& Value)
{
    const int width = 6 * int(Value.trimmed().size());
    int& current = FWidths[size_t(Column)];
    // A value too wide is ignored, not clamped: 83 characters give 498, while 84 give 504 and
    // leave the width as it was.
    if (width > current && width < kMaxCsvColumnWidth)
        current = width;
}

void TCsvLineReader::endField()
{
    const QString value = decoded();
    FField.clear();
    if (FInHeader) {
        FWidths.push_back(0);
        measure(int(FHeader.size()), value);
        FHeader.append(value);
        // Stopping here keeps endLine from running, so such a file yields a header and no data
        // lines.
        if (FHeader.size() >= kMaxCsvColumns)
            FStopped = true;
        return;
    }
    if (FColumn < int(FValues.size())) {
        measure(FColumn, value);
        FValues[size_t(FColumn)] = value;
        ++FColumn;
    } else {
        FLineTooLong = true;
    }
}

void TCsvLineReader::endLine()
{
    FLineOpen = false;
    FColumn = 0;
    if (FInHeader) {
        FInHeader = false;
        FValues.assign(size_t(FHeader.size()), QString());
        return;
    }
    // The handler gets the reader's own buffer, which is cleared below; it must copy what it wants
    // to keep.
    if (FOnLine)
        FOnLine(FValues);
    ++FLineCount;
    if (FLineTooLong)
        ++FLongLineCount;
    FLineTooLong = false;
    // Clearing keeps a short line from inheriting values: under a three-column header, the line
    // "1" gives "1" and two empty values.
    for (QString& value : FValues)
        value.clear();
}

void TCsvLineReader::Feed(const char* Data, int64_t Size)
{
    for (int64_t i = 0; i < Size && !FStopped; ++i) {
        const char byte = Data[i];
        if (FBomLeft > 0) {
            --FBomLeft;
            continue;
        }
        FLineOpen = true;
        if (FQuotePending) {
            FQuotePending = false;
            if (byte == '"') {
                FField += '"';
                continue;
            }
            // The pending quote was the closing one, so the current byte falls through and is
            // handled as unquoted.
            FInQuotes = false;
        }
        if (FInQuotes) {
            if (byte == '"')
                FQuotePending = true;
            else
                FField += byte;
            continue;
        }
        if (byte == '"') {
            FInQuotes = true;
        } else if (FHasSeparator && byte == FSeparator) {
            endField();
        } else if (byte == '\n') {
            endField();
            if (!FStopped)
                endLine();
        } else if (byte != '\r') {
            FField += byte;
        }
    }
}

void TCsvLineReader::Finish()
{
    // A quote left open at the end of the file is closed here, and the text gathered so far
    // becomes the last field.
    FQuotePending = false;
    FInQuotes = false;
    if (FStopped || !FLineOpen)
        return;
    endField();
    if (!FStopped)
        endLine();
}
