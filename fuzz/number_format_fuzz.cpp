// libFuzzer target: number-format codes and typed cell texts, the two texts
// a workbook or a user hands the spreadsheet layer (seeds in
// fuzz/corpus/number_format). The first byte picks a locale and how the
// rest is read; then comes a number (8 bytes) and UTF-8 text. The text is
// used as a format code for the number, for a text and for a truth value,
// and is typed into a cell of each format of the table. Any text may be
// refused or shown oddly; a crash, a hang or an escaped exception is a fault.
#include "platform/spreadsheet/number_format.h"
#include "platform/spreadsheet/text_entry.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace zentavo::spreadsheet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    static const QLocale locales[] = {QLocale(QStringLiteral("en_US")), QLocale(QStringLiteral("de_DE")),
                                      QLocale(QStringLiteral("fr_FR")), QLocale(QStringLiteral("ja_JP"))};
    const QLocale& locale = locales[data[0] % 4];
    double number = 0;
    std::memcpy(&number, data + 1, sizeof number);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 9), static_cast<qsizetype>(size - 9));

    renderValue(SheetValue::fromNumber(number), text, locale);
    renderValue(SheetValue::fromText(QStringLiteral("abc")), text, locale);
    renderValue(SheetValue::fromBoolean(true), text, locale);
    isDateFormat(text);

    NumberFormatTable formats;
    const int custom = formats.add(text);
    const int cellFormat = (data[0] >> 2) % 3 == 0 ? custom : (data[0] >> 2) % 50;
    const EnteredCell entered = readEntry(text, cellFormat, locale, &formats);
    if (entered.numberFormat >= 0)
        formats.render(entered.value, entered.numberFormat, locale);
    return 0;
}
