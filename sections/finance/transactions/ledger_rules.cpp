// The ledger rules (see ledger_rules.h).
#include "sections/finance/transactions/ledger_rules.h"

#include <cfenv>
#include <cmath>

const std::array<TLedgerKindInfo, 4>& LedgerKinds()
{
    // Built once on the first call and kept until the program ends, so the pointers LedgerKindInfo
    // hands out stay valid.
    static const std::array<TLedgerKindInfo, 4> kinds{{
        {TLedgerKind::Sales, kSalesLedgerType, kSalesFolderType, ftSalesHeader, "Sales", "Add New Sales Transaction",
         {"Net", "Tax", "Gross"}, "Sales", kSalesLedgerImage},
        {TLedgerKind::Purchases, kPurchasesLedgerType, kPurchasesFolderType, ftPurchaseHeader, "Purchases",
         "Add New Purchase Transaction", {"Net", "Tax", "Gross"}, "Purchases", kPurchasesLedgerImage},
        {TLedgerKind::Banking, kBankingLedgerType, kBankingFolderType, ftBankLine, "Banking",
         "Add New Bank Transactions", {"Deposits", "Withdrawals", "Balance"}, "Banking", kBankingLedgerImage},
        {TLedgerKind::General, kGeneralLedgerType, kGeneralFolderType, ftGeneral, "General Transactions",
         "Add New General Transaction", {"Net", "Tax", "Gross"}, "General", kGeneralLedgerImage},
    }};
    return kinds;
}

const TLedgerKindInfo* LedgerKindInfo(TLedgerKind Kind)
{
    for (const TLedgerKindInfo& info : LedgerKinds())
        if (info.Kind == Kind)
            return &info;
    return nullptr;
}

TLedgerKind LedgerKindOfFolderType(int FolderType)
{
    // The fixed ledger and its user folders share a kind: 1760 and 1765 both give Sales. No row
    // holds 1700 or 1740, so these fall through to None.
    for (const TLedgerKindInfo& info : LedgerKinds())
        if (FolderType == info.LedgerType || FolderType == info.UserFolderType)
            return info.Kind;
    return TLedgerKind::None;
}

int LedgerFinanceType(TLedgerKind Kind)
{
    const TLedgerKindInfo* info = LedgerKindInfo(Kind);
    // None yields 0, the same value as ftGeneral, so a caller that must tell them apart has to
    // check the kind itself.
    return info ? info->RowsListed : 0;
}

bool IsLedgerFolderType(int FolderType) { return LedgerKindOfFolderType(FolderType) != TLedgerKind::None; }

bool IsFinanceFolderType(int FolderType)
{
    return IsLedgerFolderType(FolderType) || FolderType == kFinanceTopFolderType ||
           FolderType == kSpreadSheetFolderType;
}

bool IsUserLedgerFolderType(int FolderType)
{
    return FolderType == kGeneralFolderType || FolderType == kSalesFolderType ||
           FolderType == kPurchasesFolderType || FolderType == kBankingFolderType;
}

bool IsUserFinanceFolderType(int FolderType)
{
    return IsUserLedgerFolderType(FolderType) || FolderType == kSpreadSheetFolderType;
}

int NewFinanceSubFolderType(int ParentType)
{
    // Going by kind gives a folder nested under a user folder its parent's type: 1765 under 1765
    // as well as under 1760. The default takes in General and None, so 1700 and 1740 also lead to
    // 1730.
    switch (LedgerKindOfFolderType(ParentType)) {
    case TLedgerKind::Sales: return kSalesFolderType;
    case TLedgerKind::Purchases: return kPurchasesFolderType;
    case TLedgerKind::Banking: return kBankingFolderType;
    default: return kGeneralFolderType;
    }
}

double RoundTo2(double Value)
{
    // Halfway cases go to the even hundredth: the default rounding mode.
    const int mode = std::fegetround();
    // nearbyint follows the thread's current rounding mode, so the mode is set for this one call
    // and then put back for the caller. 0.125 becomes 12.5, then 12, giving 0.12; 0.375 becomes
    // 37.5, then 38, giving 0.38.
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(Value * 100) / 100;
    std::fesetround(mode);
    return rounded;
}

double TaxPercentOf(double Net, double Tax)
{
    // Written as a negated test so that a NaN net also returns 0; Net <= 0 would let it through to
    // the division. Net 30 with Tax 5 gives 16.67.
    if (!(Net > 0))
        return 0;
    return RoundTo2(Tax / Net * 100);
}

// Only a quantity of exactly 0 is caught; a negative one divides as usual, so 10 over -4 is -2.5.
long double UnitCostOf(long double Net, long double Quantity) { return Quantity != 0 ? Net / Quantity : 0; }

QString MoneyText(long double Value, const QLocale& Locale)
{
    return Locale.toCurrencyString(double(Value), QString(), 2);
}

QString GeneralNumberText(long double Value, const QLocale& Locale)
{
    // The option is added to a copy, which keeps the locale's other number options and leaves the
    // caller's locale alone.
    QLocale plain = Locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    // Fifteen digits hide binary residue, so 0.1 + 0.2 reads 0.3. The 'g' format turns to an
    // exponent from 1e15 upward.
    return plain.toString(double(Value), 'g', 15);
}
