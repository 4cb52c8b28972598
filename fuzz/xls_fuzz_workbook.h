// The workbook the formula fuzz targets translate and compile for: two
// pages ("Sheet1", "Last Year") and one defined name ("Prices").
#pragma once

#include "sections/finance/xls/xls_formula_compiler.h"
#include "sections/finance/xls/xls_formula_translator.h"

#include <QString>

#include <optional>

// Answers name lookups in both directions from constants alone, with the text-to-number lookups
// comparing against the number-to-text ones, so a number turned into a name turns back into the
// same number.
class XlsFuzzWorkbook : public zentavo::finance::xls::XlsFormulaContext,
                        public zentavo::finance::xls::XlsFormulaNames {
public:
    std::optional<QString> pageForXti(int xti) const override
    {
        if (xti == 0)
            return QStringLiteral("Sheet1");
        if (xti == 1)
            return QStringLiteral("Last Year");
        return std::nullopt;
    }
    std::optional<QString> definedName(int number) const override
    {
        // Names count from 1 while page indexes count from 0, so number 0 has no name here.
        if (number == 1)
            return QStringLiteral("Prices");
        return std::nullopt;
    }
    std::optional<int> externSheetOf(const QString& page) const override
    {
        // The bound must stay within the indexes pageForXti answers, because its result is
        // dereferenced unchecked; "LAST YEAR" misses at 0 and gives 1.
        for (int xti = 0; xti < 2; ++xti) {
            if (page.compare(*pageForXti(xti), Qt::CaseInsensitive) == 0)
                return xti;
        }
        return std::nullopt;
    }
    std::optional<int> nameNumber(const QString& name) const override
    {
        if (name.compare(*definedName(1), Qt::CaseInsensitive) == 0)
            return 1;
        return std::nullopt;
    }
};
