// libFuzzer target: formula texts compiled into workbook tokens (seeds in
// fuzz/corpus/xls_formula_compile). Whatever compiles must translate back
// to a text that compiles again; after one more round trip (an area over
// every column reads back as whole rows) the text must stay as it is. A
// crash, a hang, an escaped exception or a text that keeps changing is a
// fault.
#include "fuzz/xls_fuzz_workbook.h"
#include "platform/spreadsheet/formula.h"
#include "sections/finance/xls/xls_formula_compiler.h"
#include "sections/finance/xls/xls_formula_translator.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zentavo::finance::xls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static const XlsFuzzWorkbook workbook;
    const zentavo::spreadsheet::FormulaSyntax syntax;
    const XlsFormulaCompiler compiler(workbook, syntax);
    const XlsFormulaTranslator translator(workbook, syntax);
    const XlsCompiledFormula first = compiler.compile(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (first.tokens.isEmpty())
        return 0;
    if (first.tokens.size() > XlsFormulaCompiler::kMaxTokenBytes)
        std::abort();
    QString text = translator.translate(0, 0, first.tokens).text;
    for (int round = 0; round < 2; ++round) {
        if (text.isEmpty())
            std::abort();
        const XlsCompiledFormula again = compiler.compile(text);
        if (again.tokens.isEmpty())
            std::abort();
        const QString next = translator.translate(0, 0, again.tokens).text;
        if (round == 1 && next != text)
            std::abort();
        text = next;
    }
    return 0;
}
