// libFuzzer target: formula texts as a file or a user gives them (seeds in
// fuzz/corpus/formula). Each is parsed in the English and the German
// syntax; what parses is printed, parsed again (it must give the same text)
// and evaluated over a small book. A crash, a hang, an escaped exception or
// a printed text that does not read back is a fault.
#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/formula_eval.h"
#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/sheet_page.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zentavo::spreadsheet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static SheetBook* book = [] {
        auto* made = new SheetBook;
        auto put = [made](int page, int column, int row, const SheetValue& value) {
            SheetCell cell;
            cell.value = value;
            made->page(page).setCell(column, row, cell);
        };
        made->addPage(QStringLiteral("Sheet1"));
        made->addPage(QStringLiteral("Last Year"));
        put(0, 0, 0, SheetValue::fromNumber(3));
        put(0, 1, 1, SheetValue::fromText(QStringLiteral("12")));
        put(0, 2, 2, SheetValue::fromError(SheetError::NA));
        put(1, 0, 0, SheetValue::fromBoolean(true));
        made->defineName({QStringLiteral("Prices"), 0, {0, 0, 1, 1}});
        return made;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const FormulaSyntax syntaxes[] = {FormulaSyntax(), FormulaSyntax::forLocale(QLocale(QStringLiteral("de_DE")))};
    for (const FormulaSyntax& syntax : syntaxes) {
        const ParsedFormula parsed = parseFormula(text, syntax);
        if (!parsed.root)
            continue;
        const QString printed = formulaText(*parsed.root, syntax);
        const ParsedFormula again = parseFormula(printed, syntax);
        if (!again.root || formulaText(*again.root, syntax) != printed)
            std::abort();
        evaluateFormula(*parsed.root, *book, {0, 3, 3});
    }
    return 0;
}
