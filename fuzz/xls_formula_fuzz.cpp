// libFuzzer target: stored formula tokens (seeds in fuzz/corpus/xls_formula).
// The first two bytes give the base cell; every text the translation gives
// must parse in the model's syntax. A crash, a hang or an escaped exception
// is a fault.
#include "fuzz/xls_fuzz_workbook.h"
#include "platform/spreadsheet/formula.h"
#include "sections/finance/xls/xls_formula_translator.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zentavo::finance::xls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static const XlsFuzzWorkbook context;
    const zentavo::spreadsheet::FormulaSyntax syntax;
    const XlsFormulaResult result = XlsFormulaTranslator(context, syntax)
        .translate(data[0], data[1], QByteArrayView(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2)));
    if (!result.text.isEmpty() && !zentavo::spreadsheet::parseFormula(result.text, syntax).root)
        std::abort();
    return 0;
}
