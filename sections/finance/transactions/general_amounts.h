// The amounts of a general transaction and the rules that keep them
// together while the user types: quantity, unit cost, net, tax, gross and
// the tax rate "%". Each rule runs for the one field the user changed and
// sets the others; the editor (finance_trans_editor_general_form.h) holds
// its Updating mark meanwhile, so that a field a rule sets starts no other
// rule. The rate is the tax's share of the net everywhere in the program
// (Tax / Net x 100, rounded to two decimals halves to even, while Net is
// above 0, else 0), so a rate typed reads back the same when the
// transaction is opened again. Nothing here touches a database or a screen.
#pragma once

struct TGeneralAmounts {
    int Quantity = 0;
    double UnitCost = 0;  // never stored; Net / Quantity on loading
    double Net = 0;
    double Tax = 0;
    double Gross = 0;
    double Percent = 0;  // never stored; derived on loading
};

// The field the user changed.
enum class TAmountField { Quantity, UnitCost, Net, Tax, Gross, Percent };

// The rule of Changed, its new value already in Amounts:
//   Quantity, UnitCost: Net := UnitCost x Quantity; Gross := Net + Tax; rate derived
//   Net:     Gross := Net + Tax; rate derived; UnitCost := Net / Quantity (0 without a quantity)
//   Tax:     Gross := Net + Tax; rate derived
//   Gross:   Net := Gross - Tax; rate derived; UnitCost := Net / Quantity
//   Percent: Tax := RoundTo2(Net x Percent / 100); Gross := Net + Tax
void ApplyAmountRule(TGeneralAmounts& Amounts, TAmountField Changed);

// A chosen resource's net selling price becomes the unit cost, and the
// unit-cost rule runs.
void ApplyResourceUnitCost(TGeneralAmounts& Amounts, double NetSellingPrice);

// The amounts of a stored row: the three as stored, the quantity, the unit
// cost Net / Quantity (0 without a quantity) and the rate derived.
TGeneralAmounts AmountsOfStoredRow(double Net, double Tax, double Gross, int Quantity);
