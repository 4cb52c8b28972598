// The rules of a sales or purchase line (see sales_lines.h).
#include "sections/finance/transactions/sales_lines.h"

#include "sections/finance/resources/tax_rates.h"
#include "sections/finance/transactions/ledger_rules.h"

#include <cmath>

namespace {

// Keeps the amounts of one line together after each kind of change, and sums lines into totals.
// The setters store the new value and derive the amounts from it, mostly through RecomputeLine.
// Those for a quantity, a cost and a rate then test the result here and zero the value just given
// when an amount is infinite or NaN. LineOfStoredRow goes the other way, deriving rate and unit
// cost from stored amounts.
bool amountsCountable(const TSalesLineData& Line)
{
    return std::isfinite(Line.Net) && std::isfinite(Line.Tax) && std::isfinite(Line.Gross);
}

}  // namespace

void RecomputeLine(TSalesLineData& Line)
{
    Line.Net = Line.Quantity * Line.UnitCost;
    Line.Tax = RoundTo2(Line.TaxPercent / 100 * Line.Net);
    Line.Gross = Line.Tax + Line.Net;
}

void SetLineQuantityText(TSalesLineData& Line, const QString& Text, const QLocale& Locale)
{
    bool ok = false;
    const int quantity = Locale.toInt(Text.trimmed(), &ok);
    Line.Quantity = ok ? quantity : 0;
    RecomputeLine(Line);
    // A product too large to count would be stored as infinity: such a
    // quantity counts as no number.
    if (!amountsCountable(Line)) {
        Line.Quantity = 0;
        RecomputeLine(Line);
    }
}

void SetLineUnitCostText(TSalesLineData& Line, const QString& Text, const QLocale& Locale)
{
    bool ok = false;
    const double cost = Locale.toDouble(Text.trimmed(), &ok);
    Line.UnitCost = ok && std::isfinite(cost) ? cost : 0;
    RecomputeLine(Line);
    // Quantity -2 at 1e308 gives -2e308, beyond a double's range of about 1.8e308: the cost
    // becomes 0 and the quantity stays.
    if (!amountsCountable(Line)) {
        Line.UnitCost = 0;
        RecomputeLine(Line);
    }
}

void SetLineSerialText(TSalesLineData& Line, const QString& Text, const TLineResource* Found)
{
    Line.ResourceSerial = Text;
    if (!Found) {
        Line.ResourceName = QString::fromLatin1(kUnknownResource);
        Line.ResourceId = 0;
        // Tax% is left alone, and the name set above still gives the line content for
        // LineHasContent.
        Line.UnitCost = Line.Net = Line.Tax = Line.Gross = 0;
        Line.Quantity = 0;
        return;
    }
    Line.ResourceId = Found->Id;
    Line.ResourceName = Found->Caption;
    Line.UnitCost = Found->UnitCost;
    Line.Quantity = 1;
    // The line's Tax% stays, so its tax is the one that rate gives.
    RecomputeLine(Line);
}

void SetLineResource(TSalesLineData& Line, const TLineResource& Resource)
{
    Line.ResourceId = Resource.Id;
    Line.ResourceSerial = Resource.Serial;
    Line.ResourceName = Resource.Caption;
    Line.UnitCost = Resource.UnitCost;
    Line.Net = Resource.UnitCost;
    Line.TaxPercent = Resource.TaxRate;
    // The resource's own value, not one computed from the rate; a later RecomputeLine replaces it
    // with the computed one.
    Line.Tax = Resource.TaxValue;
    Line.Gross = Line.Net + Line.Tax;
    Line.Quantity = 1;
}

bool TaxRateOfMenuLine(const QString& MenuLine, double& Rate)
{
    TTaxRate rate;
    if (!ReadTaxRateLine(MenuLine, rate))
        return false;
    // The rate read is in thousandths of a percent: 17500 becomes 17.5.
    Rate = rate.Rate / 1000.0;
    return true;
}

void SetLineTaxRate(TSalesLineData& Line, double Rate)
{
    Line.TaxPercent = Rate;
    Line.Tax = RoundTo2(Rate / 100 * Line.Net);
    Line.Gross = Line.Tax + Line.Net;
    // At net 1.5e308 a rate of 50 would make the gross 2.25e308, so the tax is dropped and the
    // gross falls back to the net.
    if (!amountsCountable(Line)) {
        Line.TaxPercent = Line.Tax = 0;
        Line.Gross = Line.Net;
    }
}

bool LineHasContent(const TSalesLineData& Line)
{
    // A negative gross counts as content; a quantity or a serial alone does not.
    return !Line.Deleted && (Line.Gross != 0 || !Line.Description.isEmpty() || Line.ResourceId > 0 ||
                             !Line.ResourceName.isEmpty());
}

TSalesLineData LineOfStoredRow(const TStoredLine& Row, double ResourceUnitCost)
{
    TSalesLineData line;
    line.Id = Row.Id;
    line.ResourceId = Row.ResourceId;
    line.Description = Row.Description;
    // Truncated before the unit cost is derived: 2.7 becomes 2, and a net of 100 then gives 50 a
    // unit, so 2 x 50 still makes the stored net.
    line.Quantity = std::isfinite(Row.Quantity) ? int(std::trunc(Row.Quantity)) : 0;
    line.Net = Row.Net;
    line.Tax = Row.Tax;
    line.Gross = Row.Gross;
    line.TaxPercent = Row.Gross > 0 && Row.Net != 0 ? RoundTo2(Row.Tax / Row.Net * 100) : 0;
    line.UnitCost = line.Quantity != 0 ? Row.Net / line.Quantity : ResourceUnitCost;
    line.TransType = Row.TransType;
    line.TransCategory = Row.TransCategory;
    return line;
}

TSalesTotals SalesTotals(const std::vector<TSalesLineData>& Lines, double Paid)
{
    TSalesTotals totals;
    for (const TSalesLineData& line : Lines) {
        if (line.Deleted)
            continue;
        totals.Net += line.Net;
        totals.Tax += line.Tax;
        totals.Gross += line.Gross;
    }
    // Negative when more was paid than the lines come to.
    totals.Outstanding = totals.Gross - Paid;
    return totals;
}
