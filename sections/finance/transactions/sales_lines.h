// The lines of a sales or purchase transaction as plain values: the line
// record the editor's grid shows (TSalesLineData), the rules that keep a
// line's quantity, unit cost, tax rate, net, tax and gross together when the
// user types or chooses something, the test of whether a line has content,
// what a stored line row loads as, and the totals of the lines. The editor
// window (finance_trans_editor_form.h) calls these and the save plan
// (sales_save_plan.h) writes what they hold; nothing here touches a database
// or a screen.
//
// Money is 64-bit floating point; a tax computed from a rate is rounded to
// two decimals (halfway cases to the even hundredth, RoundTo2); sums are not
// rounded.
#pragma once

#include <QLocale>
#include <QString>

#include <vector>

struct TSalesLineData {
    int Id = 0;  // the line's FinanceTrans row; 0 while not stored
    int TransType = 0;
    QString TypeName;  // as the menus show it ("&" doubled)
    int TransCategory = 0;
    QString CategoryName;
    int ResourceId = 0;
    QString ResourceSerial;  // "Resource ID"
    QString ResourceName;
    QString Description;
    int Quantity = 0;
    double UnitCost = 0;
    double TaxPercent = 0;
    double Net = 0;
    double Tax = 0;
    double Gross = 0;
    int Color = 0;  // the window's colour for a new line; never stored
    // Deleted by the user: hidden in the grid until the window closes, so
    // that the next save deletes its stored row.
    bool Deleted = false;
};

// What a line takes from a resource.
struct TLineResource {
    int Id = 0;
    QString Serial;       // SerialNum
    QString Caption;
    double UnitCost = 0;  // Customvalue1, the net selling price
    double TaxRate = 0;   // Customvalue2
    double TaxValue = 0;  // Customvalue3
};

// The shown name of an unknown typed serial number.
inline constexpr char kUnknownResource[] = "**Unknown Resource**";

// Net := Quantity x UnitCost; Tax := RoundTo2(TaxPercent / 100 x Net);
// Gross := Tax + Net.
void RecomputeLine(TSalesLineData& Line);
// A quantity typed: the text as a whole number (0 when it is not one, or
// when the line's amounts would then be too large to count), then
// RecomputeLine.
void SetLineQuantityText(TSalesLineData& Line, const QString& Text, const QLocale& Locale = QLocale());
// A unit cost typed: a decimal number in Locale's format (0 when it is not
// one, or when the line's amounts would then be too large to count), then
// RecomputeLine.
void SetLineUnitCostText(TSalesLineData& Line, const QString& Text, const QLocale& Locale = QLocale());
// A serial number typed into Resource ID; Found is the resource whose
// SerialNum equals Text exactly, or null. Found: the resource with quantity
// 1, its unit cost as the net and the tax from the line's Tax%; not found:
// "**Unknown Resource**" with quantity and every amount 0.
void SetLineSerialText(TSalesLineData& Line, const QString& Text, const TLineResource* Found);
// A resource chosen through the chooser: quantity 1, its unit cost as the
// net, its own tax rate and tax value, gross = net + tax.
void SetLineResource(TSalesLineData& Line, const TLineResource& Resource);
// The rate of a tax menu line ("Standard=17.50%": every "%" removed, the
// text after the first "=" as a number in "." or "," form); False for a line
// without "=".
bool TaxRateOfMenuLine(const QString& MenuLine, double& Rate);
// Tax% := Rate, the tax from it, Gross := Tax + Net; a rate whose tax or
// gross would be too large to count gives Tax% 0 and no tax.
void SetLineTaxRate(TSalesLineData& Line, double Rate);

// A line that is not deleted has content when its gross is not 0, it has a
// description, a resource id above 0 or a resource name.
bool LineHasContent(const TSalesLineData& Line);

// A stored line row as it loads: the quantity truncated to a whole number,
// the amounts as stored, Tax% = RoundTo2(Tax / Net x 100) when Gross is
// above 0 and Net is not 0 (else 0), the unit cost Net / Quantity when the
// quantity is not 0, else ResourceUnitCost.
struct TStoredLine {
    int Id = 0;
    int ResourceId = 0;
    QString Description;
    double Quantity = 0;
    double Net = 0, Tax = 0, Gross = 0;
    int TransType = 0, TransCategory = 0;
};
TSalesLineData LineOfStoredRow(const TStoredLine& Row, double ResourceUnitCost);

struct TSalesTotals {
    double Net = 0;    // "Total Order Cost"
    double Tax = 0;    // "Total Tax"
    double Gross = 0;  // "Order Total"
    double Outstanding = 0;
};
// The sums of the lines that are not deleted; Outstanding = Gross - Paid.
TSalesTotals SalesTotals(const std::vector<TSalesLineData>& Lines, double Paid);
