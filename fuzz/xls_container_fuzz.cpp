// libFuzzer target: workbook files as a user imports them (seeds in
// fuzz/corpus/xls_container). The container is opened and its workbook
// stream gathered; a crash, a hang, an escaped exception other than the
// reader's own refusal, or a stream larger than the file is a fault.
#include "sections/finance/xls/xls_compound_file.h"
#include "sections/finance/xls/xls_read_error.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zentavo::finance::xls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const QByteArray stream = XlsCompoundFileReader(file).workbookStream();
        if (stream.size() > file.size())
            std::abort();
    } catch (const XlsReadError&) {
    }
    return 0;
}
