// The amount rules of a general transaction (see general_amounts.h).
#include "sections/finance/transactions/general_amounts.h"

#include "sections/finance/transactions/ledger_rules.h"

namespace {

// A net of zero or below gives a rate of 0 even when Tax is not 0.
void deriveRate(TGeneralAmounts& Amounts) { Amounts.Percent = TaxPercentOf(Amounts.Net, Amounts.Tax); }

// With quantity 0 the unit cost becomes 0, so a cost typed before the quantity is lost once Net or
// Gross changes.
void deriveUnitCost(TGeneralAmounts& Amounts)
{
    Amounts.UnitCost = double(UnitCostOf(Amounts.Net, Amounts.Quantity));
}

}  // namespace

void ApplyAmountRule(TGeneralAmounts& Amounts, TAmountField Changed)
{
    switch (Changed) {
    case TAmountField::Quantity:
    case TAmountField::UnitCost:
        // Tax stays an amount here and only its rate moves: 3 at 10 with Tax 6 gives Net 30, Gross
        // 36 and rate 20.
        Amounts.Net = Amounts.UnitCost * Amounts.Quantity;
        Amounts.Gross = Amounts.Net + Amounts.Tax;
        deriveRate(Amounts);
        break;
    case TAmountField::Net:
        Amounts.Gross = Amounts.Net + Amounts.Tax;
        deriveRate(Amounts);
        deriveUnitCost(Amounts);
        break;
    case TAmountField::Tax:
        Amounts.Gross = Amounts.Net + Amounts.Tax;
        deriveRate(Amounts);
        break;
    case TAmountField::Gross:
        // Tax is held, so Gross 36 with Tax 6 puts Net back to 30 before the rate and unit cost
        // are derived from it.
        Amounts.Net = Amounts.Gross - Amounts.Tax;
        deriveRate(Amounts);
        deriveUnitCost(Amounts);
        break;
    case TAmountField::Percent:
        // Only Tax is rounded and the typed rate is kept: Net 9.99 at 17.5 is 1.74825, so Tax is
        // 1.75 and Gross 11.74.
        Amounts.Tax = RoundTo2(Amounts.Net * (Amounts.Percent / 100));
        Amounts.Gross = Amounts.Net + Amounts.Tax;
        break;
    }
}

void ApplyResourceUnitCost(TGeneralAmounts& Amounts, double NetSellingPrice)
{
    Amounts.UnitCost = NetSellingPrice;
    ApplyAmountRule(Amounts, TAmountField::UnitCost);
}

TGeneralAmounts AmountsOfStoredRow(double Net, double Tax, double Gross, int Quantity)
{
    TGeneralAmounts amounts;
    amounts.Net = Net;
    amounts.Tax = Tax;
    // Gross is taken as stored, not recomputed, so it can differ from Net + Tax until a rule runs.
    amounts.Gross = Gross;
    amounts.Quantity = Quantity;
    deriveRate(amounts);
    deriveUnitCost(amounts);
    return amounts;
}
