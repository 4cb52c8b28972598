// libFuzzer target: stored formula tokens (seeds in fuzz/corpus/xls_formula).
// The first two bytes give the base cell; every text the translation gives
// must parse in the model's syntax. A crash, a hang or an escaped exception
// is a fault.
#include "platform/spreadsheet/formula.h"
#include "sections/finance/xls/xls_formula_translator.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zentavo::finance::xls;

namespace {

class Context : public XlsFormulaContext {
 public:
  std::optional<QString> pageForXti(int xti) const override {
    if (xti == 0) return QStringLiteral("Sheet1");
    if (xti == 1) return QStringLiteral("Last Year");
    return std::nullopt;
  }
  std::optional<QString> definedName(int number) const override {
    if (number == 1) return QStringLiteral("Prices");
    return std::nullopt;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    static const Context context;
    const zentavo::spreadsheet::FormulaSyntax syntax;
    const XlsFormulaResult result = XlsFormulaTranslator(context, syntax)
        .translate(data[0], data[1], QByteArrayView(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2)));
    if (!result.text.isEmpty() && !zentavo::spreadsheet::parseFormula(result.text, syntax).root)
        std::abort();
    return 0;
}
