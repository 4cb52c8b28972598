// The ledgers of the finance section as plain rules: the finance folder
// types, the ledger kind of each (which FinanceTrans rows it lists, its list
// caption, the add command it enables and the labels of its totals), the
// type a new sub-folder gets by its parent, the transaction kinds of the
// FinanceType column and the values shown but never stored (the tax
// percent, the unit cost, deposits and withdrawals, money as the locale's
// currency text). The finance window (finance_form.h), its list model
// (finance_list_model.h) and the statement builder
// (transaction_statement.h) all decide by these; nothing here touches a
// database.
#pragma once

#include <QLocale>
#include <QString>

#include <array>

// Folder types of the finance section.
inline constexpr int kFinanceTopFolderType = 1700;
inline constexpr int kGeneralFolderType = 1730;    // user folder of general transactions
inline constexpr int kSpreadSheetFolderType = 1740;
inline constexpr int kSalesLedgerType = 1760;
inline constexpr int kSalesFolderType = 1765;
inline constexpr int kPurchasesLedgerType = 1770;
inline constexpr int kPurchasesFolderType = 1775;
inline constexpr int kBankingLedgerType = 1780;
inline constexpr int kBankingFolderType = 1785;
inline constexpr int kGeneralLedgerType = 1790;

// Folder pictures given to the fixed folders when they are made.
inline constexpr int kFinanceTopFolderImage = 42;
inline constexpr int kGeneralLedgerImage = 57;
inline constexpr int kSalesLedgerImage = 54;
inline constexpr int kPurchasesLedgerImage = 55;
inline constexpr int kBankingLedgerImage = 56;

// The kinds of rows of the FinanceType column (0 and NULL are both general).
enum TFinanceType : int {
    ftGeneral = 0,
    ftSalesLine = 1,
    ftPurchaseLine = 2,
    ftBankLine = 3,
    ftSalesHeader = 10,
    ftPurchaseHeader = 20,
};

enum class TLedgerKind { None, General, Sales, Purchases, Banking };

struct TLedgerKindInfo {
    TLedgerKind Kind;
    int LedgerType;       // the fixed ledger's folder type
    int UserFolderType;   // the user folders' type
    int RowsListed;       // the FinanceType listed (0: 0 or NULL)
    const char* ListCaption;
    const char* AddCommand;
    std::array<const char*, 3> TotalLabels;
    const char* FixedName;  // the fixed ledger's name
    int FixedImage;
};

// The four kinds in the order their fixed ledgers are made under the top
// folder: sales, purchases, banking, general.
const std::array<TLedgerKindInfo, 4>& LedgerKinds();
// The row of Kind; null for TLedgerKind::None.
const TLedgerKindInfo* LedgerKindInfo(TLedgerKind Kind);
// The kind of a folder type: None for the top folder, a spreadsheet and
// every type outside the finance section.
TLedgerKind LedgerKindOfFolderType(int FolderType);
// The FinanceType a list of Kind holds (3, 10, 20; 0 for general and None).
int LedgerFinanceType(TLedgerKind Kind);

// 1730, 1760, 1765, 1770, 1775, 1780, 1785, 1790.
bool IsLedgerFolderType(int FolderType);
// Every type the finance navigator holds (the ledgers, 1700 and 1740).
bool IsFinanceFolderType(int FolderType);
// The user ledger folders 1730, 1765, 1775, 1785: flagged by the user.
bool IsUserLedgerFolderType(int FolderType);
// The user ledger folders and the spreadsheet: renamed and deleted by the
// user (never the top folder nor a fixed ledger).
bool IsUserFinanceFolderType(int FolderType);
// The type of a folder made under a node of ParentType: 1765 under sales,
// 1775 under purchases, 1785 under banking, 1730 under anything else.
int NewFinanceSubFolderType(int ParentType);

// Value rounded to two decimals: Value / 0.01 rounded to the nearest whole
// number with halfway cases to the even one, times 0.01.
double RoundTo2(double Value);
// The tax percent of a row: Tax / Net x 100 rounded to two decimals
// (halfway cases to the even hundredth) while Net is above 0, else 0.
double TaxPercentOf(double Net, double Tax);
// Net / Quantity, 0 when Quantity is 0.
long double UnitCostOf(long double Net, long double Quantity);
// A bank line is a deposit above 0 and a withdrawal below 0.
inline bool IsDeposit(double Gross) { return Gross > 0; }
inline bool IsWithdrawal(double Gross) { return Gross < 0; }

// Money as the locale's currency text with exactly two decimals (its
// symbol, separators and negative form).
QString MoneyText(long double Value, const QLocale& Locale = QLocale());
// A number in the general format: up to 15 significant digits, the locale's
// decimal separator, no group separators.
QString GeneralNumberText(long double Value, const QLocale& Locale = QLocale());
