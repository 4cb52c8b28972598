// The byte-level reader of comma- and tab-separated files that the CSV
// import dialog (csv_import_form.h) feeds block by block, first to preview
// the file and then to import it. It never holds more than one line.
//
// Rules, byte by byte:
//   - a double quote outside quotes starts quoting (also in the middle of a
//     field) and is dropped; inside quotes a doubled quote is one quote and
//     any other quote ends the quoting, so fields quoted the standard way
//     (RFC 4180) read as every other program reads them;
//   - inside quotes every byte, separators and line breaks included, belongs
//     to the field;
//   - outside quotes the separator ends a field, a line feed ends the line
//     and carriage returns are dropped;
//   - the first line is the header: its fields name the columns, at most
//     kMaxCsvColumns (the file ends there when the header reaches them);
//   - a data line has one value per header column, missing ones empty;
//     fields beyond the header's count are dropped and the line counted;
//   - text after the last line feed is one more line.
// The separator is one byte; a longer separator text never matches.
//
// Field bytes are decoded as UTF-8 or as Windows-1252, as the whole file was
// judged beforehand (DetectCsvEncoding): a byte-order mark or bytes that are
// valid UTF-8 mean UTF-8.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QIODevice;

inline constexpr int kMaxCsvColumns = 200;
// Widths measured for the preview stay below this many pixels.
inline constexpr int kMaxCsvColumnWidth = 500;

enum class TCsvEncoding { Utf8, Utf8WithBom, Windows1252 };

// Reads Device from its current position to its end in blocks and judges
// its bytes (see above); the device is left at its end.
TCsvEncoding DetectCsvEncoding(QIODevice& Device);

class TCsvLineReader {
public:
    // Called for every data line with one value per header column.
    using TLineHandler = std::function<void(const std::vector<QString>& Values)>;

    TCsvLineReader(const QString& Separator, TCsvEncoding Encoding, TLineHandler OnLine);

    // Feeds the next bytes of the file. Nothing more is read once Stopped().
    void Feed(const char* Data, int64_t Size);
    // Ends the file: a line still open is handled.
    void Finish();
    // The header reached kMaxCsvColumns fields: the rest of the file is not
    // read.
    bool Stopped() const { return FStopped; }

    const QStringList& Header() const { return FHeader; }
    // Widths measured per column (6 pixels a character of the trimmed
    // value, the largest below kMaxCsvColumnWidth), one per header field.
    const std::vector<int>& Widths() const { return FWidths; }
    // Data lines handled so far.
    int LineCount() const { return FLineCount; }
    // Data lines that had more fields than the header.
    int LongLineCount() const { return FLongLineCount; }

private:
    void endField();
    void endLine();
    void measure(int Column, const QString& Value);
    QString decoded() const;

    char FSeparator = 0;
    bool FHasSeparator = false;
    TCsvEncoding FEncoding;
    TLineHandler FOnLine;
    bool FInQuotes = false;
    // A quote came inside quotes: the next byte tells whether it was doubled.
    bool FQuotePending = false;
    bool FInHeader = true;
    bool FLineOpen = false;
    bool FLineTooLong = false;
    bool FStopped = false;
    // Bytes of a byte-order mark still to skip at the start.
    int FBomLeft = 0;
    int FColumn = 0;
    std::string FField;
    QStringList FHeader;
    std::vector<QString> FValues;
    std::vector<int> FWidths;
    int FLineCount = 0;
    int FLongLineCount = 0;
};
