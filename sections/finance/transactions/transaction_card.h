// The finance record card's preview: which of the five templates of the
// program folder ("System/PreviewCards/Finance/") a row gets, the field
// texts of a transaction's and a spreadsheet's tokens, and the filled page.
// A token is "|~Field=" (the word found in any case) up to the next "|";
// every value goes in escaped (preview_card.h), so a description holding
// markup shows as text. The texts are read from the current row of the
// table the caller located; the names of what a row refers to come through
// TTransactionCardLookups, so the rules stand apart from the data module.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TVelmDBTable;
class Tdm;

// The templates in the order of the window's card paths.
enum TFinanceCardTemplate : int {
    kGeneralCard = 0,
    kSalesCard = 1,
    kPurchaseCard = 2,
    kBankingCard = 3,
    kSpreadSheetCard = 4,
};
// 1 or 10 sales, 2 or 20 purchase, 3 banking, anything else general.
int TransactionCardTemplate(int FinanceType);

// What a transaction's row refers to; each answers empty for an id that
// is not above 0 or has no row.
struct TTransactionCardLookups {
    std::function<QString(int FlagId)> FlagName;
    std::function<QString(int TypeId)> TypeName;
    std::function<QString(int CategoryId)> CategoryName;
    std::function<QString(int FolderId)> FolderName;
    std::function<QString(int ResourceId)> ResourceCaption;
    // The contact's FileAs and, with Address, its business address lines
    // after it as markup: "<FileAs><br/><street><br/>...<br/><country>",
    // each part escaped. Empty without a contact.
    std::function<QString(int ContactId, bool Address)> Contact;
};
// The lookups over the data module's tables and caches.
TTransactionCardLookups TransactionCardLookups(Tdm& Module);

// The text of token Name on the current row of Trans (FinanceTrans): the
// computed names, any column by its type (floats as money), "Unknown
// Field:" and the name for anything else.
QString TransactionCardFieldText(const TVelmDBTable& Trans, const QString& Name, const TTransactionCardLookups& Lookups);
// The same for the current row of Sheets (SpreadSheets): its columns only.
QString SpreadsheetCardFieldText(const TVelmDBTable& Sheets, const QString& Name);

// The template's lines with every token filled by FieldText, joined.
QString FillFinanceCard(const QStringList& Lines, const std::function<QString(const QString& Name)>& FieldText);
