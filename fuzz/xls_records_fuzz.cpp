// libFuzzer target: workbook streams (seeds in fuzz/corpus/xls_records).
// The records are walked into a book; a crash, a hang or an escaped
// exception other than the reader's own refusal is a fault.
#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/xls/xls_read_error.h"
#include "sections/finance/xls/xls_record_reader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace zentavo::finance::xls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray stream(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    zentavo::spreadsheet::SheetBook book;
    try {
        XlsRecordReader(&book, XlsReadOptions()).read(stream);
    } catch (const XlsReadError&) {
    }
    return 0;
}
