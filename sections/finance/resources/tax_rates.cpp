// The tax rates file and its lines (see tax_rates.h).
#include "sections/finance/resources/tax_rates.h"

#include "app/settings/list_files.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

// The nearest thousandth of the number Text holds; 0 when it holds none or
// one too large to keep.
int thousandthsOf(QString Text)
{
    Text = Text.trimmed();
    Text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = Text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // 2.01 * 1000.0 comes out just below 2010; rounding gives 2010 where a plain cast would give
    // 2009.
    const double scaled = std::round(value * 1000.0);
    // Tested before the cast, because converting a double outside the range of int is undefined.
    if (scaled > double(std::numeric_limits<int>::max()) || scaled < double(std::numeric_limits<int>::min()))
        return 0;
    return int(scaled);
}

}  // namespace

bool ReadTaxRateLine(const QString& Line, TTaxRate& Rate)
{
    if (Line.isEmpty())
        return false;
    const QString text = QString(Line).remove(QLatin1Char('%'));
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    // Rate is first written here, so a refused line leaves it as it was. "Hotel=7.7%" gives
    // "Hotel" and 7700.
    Rate.Name = text.left(equals);
    Rate.Rate = thousandthsOf(text.mid(equals + 1));
    return true;
}

std::vector<TTaxRate> ReadTaxRates(const QStringList& Lines)
{
    std::vector<TTaxRate> rates;
    for (const QString& line : Lines) {
        TTaxRate rate;
        if (ReadTaxRateLine(line, rate))
            rates.push_back(rate);
    }
    return rates;
}

int ParseTaxRateText(const QString& Text)
{
    // With the "%" gone first, the blank in "12.5 %" stands at the end, where the loop below can
    // trim it.
    QString text = QString(Text).remove(QLatin1Char('%'));
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from).unicode() < 33)
        ++from;
    while (to > from && text.at(to - 1).unicode() < 33)
        --to;
    return thousandthsOf(text.mid(from, to - from));
}

// An int has at most ten digits, so 15 show it in full without binary noise or an exponent: 2010
// gives "2.01".
QString TaxRateText(int Thousandths) { return QString::number(Thousandths / 1000.0, 'g', 15); }

QString TaxRateLine(const TTaxRate& Rate)
{
    return Rate.Name + QLatin1Char('=') + TaxRateText(Rate.Rate) + QLatin1Char('%');
}

QStringList DefaultTaxRateLines()
{
    return {QStringLiteral("Standard=17.50%"), QStringLiteral("Reduced=5.00%"), QStringLiteral("Zero=0.00%")};
}

QString TaxRatesFilePath(const QString& DefaultsFolder)
{
    return DefaultsFolder + QLatin1Char('/') + QLatin1String(kTaxRatesFileName);
}

bool LoadTaxRateLines(const QString& Path, QStringList& Lines)
{
    Lines.clear();
    // A missing file counts as success and is not created here; an existing one is never replaced
    // by the defaults.
    if (!QFileInfo::exists(Path)) {
        Lines = DefaultTaxRateLines();
        return true;
    }
    return ReadListFile(Path, Lines);
}

std::vector<TTaxRate> LoadTaxRates(const QString& Path)
{
    QStringList lines;
    LoadTaxRateLines(Path, lines);
    return ReadTaxRates(lines);
}

bool SaveTaxRates(const QString& Path, const std::vector<TTaxRate>& Rates, QString& Error)
{
    QStringList lines;
    for (const TTaxRate& rate : Rates)
        lines << TaxRateLine(rate);
    return WriteListFile(Path, lines, Error);
}
