// The finance record card's preview (see transaction_card.h).
#include "sections/finance/transactions/transaction_card.h"

#include "app/datamodule/dm.h"
#include "app/sections/window_helpers.h"
#include "data/front/velm_db_table.h"
#include "base/dataset/field_type.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/finance/resources/resource_preview.h"
#include "sections/finance/transactions/ledger_rules.h"

#include <QLocale>

namespace {

// Column Text of the row of Table with id Id; empty without one.
QString columnOfRow(const std::unique_ptr<TVelmDBTable>& Table, int Id, const char* Text)
{
    // Locate moves the table's current row, so a lookup leaves Table standing on the row it found.
    if (Id <= 0 || !TableOpen(Table) || !Table->Locate("id", TVariant::FromInteger(Id)))
        return {};
    return Table->GetAsWideString(Text);
}

}  // namespace

int TransactionCardTemplate(int FinanceType)
{
    // A header and its lines share a card: 10 and 1 both give the sales card. Type 0 has no case
    // and falls to the general one.
    switch (FinanceType) {
    case 1:
    case 10: return kSalesCard;
    case 2:
    case 20: return kPurchaseCard;
    case 3: return kBankingCard;
    default: return kGeneralCard;
    }
}

TTransactionCardLookups TransactionCardLookups(Tdm& Module)
{
    TTransactionCardLookups lookups;
    // Each lambda copies this pointer and the struct outlives this call, so Module must live as
    // long as the lookups are used.
    Tdm* module = &Module;
    lookups.FlagName = [module](int Id) {
        QString name;
        if (Id > 0)
            module->GetFlagName(Id, false, name);
        return name;
    };
    // Id is passed on without a test here or in CategoryName; the card's own calls go through ask,
    // which stops ids of 0 and below.
    lookups.TypeName = [module](int Id) {
        QString name;
        module->GetTypeName(module->FinanceTransTypes.get(), Id, name, false);
        return name;
    };
    lookups.CategoryName = [module](int Id) {
        QString name;
        module->GetTypeName(module->FinanceTransCategories.get(), Id, name, false);
        return name;
    };
    lookups.FolderName = [module](int Id) { return columnOfRow(module->Folders, Id, "Name"); };
    lookups.ResourceCaption = [module](int Id) { return columnOfRow(module->Resources, Id, "Caption"); };
    lookups.Contact = [module](int Id, bool Address) {
        const std::unique_ptr<TVelmDBTable>& contacts = module->Contacts;
        // Every read below comes from the row this Locate finds, so nothing in between may move
        // Contacts.
        if (Id <= 0 || !TableOpen(contacts) || !contacts->Locate("id", TVariant::FromInteger(Id)))
            return QString();
        if (!Address)
            return contacts->GetAsWideString("FileAs");
        // Markup of our own between the parts, each part escaped.
        QString text = EscapePreviewText(contacts->GetAsWideString("FileAs")) + QStringLiteral("<br/>");
        // An empty part still gets its line break: a contact without a state shows a blank line
        // between city and postal code.
        for (const char* line : {"BusinessAddressStreet", "BusinessAddressCity", "BusinessAddressState",
                                 "BusinessAddressPostalCode"})
            text += EscapePreviewText(contacts->GetAsWideString(line)) + QStringLiteral("<br/>");
        return text + EscapePreviewText(contacts->GetAsWideString("BusinessAddressCountry"));
    };
    return lookups;
}

namespace {

// Calling an empty std::function throws, so a lookup that was left unset gives empty text here
// instead.
QString ask(const std::function<QString(int)>& Lookup, int Id) { return Lookup && Id > 0 ? Lookup(Id) : QString(); }

// A column by its type, floats as money.
QString columnText(const TVelmDBTable& Table, const QString& Name)
{
    // The type is asked only for a column that exists. Any other name, and any column that is not
    // a float or currency, goes to PreviewFieldText.
    const std::string column = Name.toStdString();
    if (Table.FieldExists(column)) {
        const TFieldType type = TFieldType(Table.GetFieldType(column));
        if (type == ftFloat || type == ftCurrency)
            return MoneyText(Table.GetAsFloat(column));
    }
    return PreviewFieldText(Table, Name, {});
}

}  // namespace

QString TransactionCardFieldText(const TVelmDBTable& Trans, const QString& Name, const TTransactionCardLookups& Lookups)
{
    // The comparison is case-sensitive. A name that matches none of the tests below is read as a
    // column of that name at the end, so a computed token has to be tested before that.
    const auto is = [&Name](const char* Text) { return Name == QLatin1String(Text); };
    if (is("QuantityInt"))
        return GeneralNumberText(Trans.GetAsFloat("Quantity"));
    // This token and the next ones are named for their meaning, while the values sit in general
    // columns such as CustomText1. Whatever writes those columns must keep to the same pairing.
    if (is("DispatchMethod"))
        return Trans.GetAsWideString("CustomText1");
    if (is("PaymentMethod"))
        return Trans.GetAsWideString("CustomText2");
    if (is("PaymentStatus"))
        return Trans.GetAsWideString("CustomText3");
    if (is("PaymentReference"))
        return Trans.GetAsWideString("ItemReference");
    if (is("FlagMarkerName"))
        return ask(Lookups.FlagName, Trans.GetAsInteger("flag01"));
    if (is("TransTypeName"))
        return ask(Lookups.TypeName, Trans.GetAsInteger("TransType"));
    if (is("TransCategoryName"))
        return ask(Lookups.CategoryName, Trans.GetAsInteger("TransCategory"));
    if (is("FolderName"))
        return ask(Lookups.FolderName, Trans.GetAsInteger("FolderId"));
    if (is("ResourceName"))
        return ask(Lookups.ResourceCaption, Trans.GetAsInteger("ResourceId"));
    // Both tokens use one lookup, and the flag selects the form: ContactName gets the plain FileAs
    // text, ContactNameAddress gets markup with its parts already escaped.
    if (is("ContactNameAddress") || is("ContactName")) {
        const int contact = Trans.GetAsInteger("ContactId");
        return Lookups.Contact && contact > 0 ? Lookups.Contact(contact, is("ContactNameAddress")) : QString();
    }
    if (is("AmountOutstanding"))
        return MoneyText(Trans.GetAsFloat("CustomAmount2"));
    if (is("AmountPaid"))
        return MoneyText(Trans.GetAsFloat("CustomAmount1"));
    // Worked out from net and quantity on each call, so the card follows the stored amounts.
    if (is("UnitCost"))
        return MoneyText(UnitCostOf(Trans.GetAsFloat("NetAmount"), Trans.GetAsFloat("Quantity")));
    // Two decimals in the default locale: a rate of 20 reads 20.00% where the decimal sign is a
    // point.
    if (is("TaxPercentage"))
        return QLocale().toString(TaxPercentOf(Trans.GetAsFloat("NetAmount"), Trans.GetAsFloat("TaxAmount")), 'f', 2) +
               QLatin1Char('%');
    // Both tokens read the same GrossAmount. The one whose test fails becomes empty text, not a
    // zero amount.
    if (is("DepositAmount") || is("WithdrawalAmount")) {
        const double gross = Trans.GetAsFloat("GrossAmount");
        const bool shown = is("DepositAmount") ? IsDeposit(gross) : IsWithdrawal(gross);
        return shown ? MoneyText(gross) : QString();
    }
    return columnText(Trans, Name);
}

// The computed transaction tokens are not known here: ContactName, for example, is treated as a
// plain column name.
QString SpreadsheetCardFieldText(const TVelmDBTable& Sheets, const QString& Name) { return columnText(Sheets, Name); }

QString FillFinanceCard(const QStringList& Lines, const std::function<QString(const QString& Name)>& FieldText)
{
    // The last argument picks out ContactNameAddress, the one field whose text arrives with markup
    // of its own; its parts are escaped where the Contact lookup builds it.
    return FillPreviewTokens(Lines, ResourcePreviewFieldName, FieldText, Qt::CaseInsensitive,
                             [](const QString& Name) { return Name == QLatin1String("ContactNameAddress"); });
}
