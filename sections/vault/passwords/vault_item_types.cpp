// The vault's item-type table (see vault_item_types.h).
#include "sections/vault/passwords/vault_item_types.h"

// Keeps the item types in one static table and answers questions about a type code by searching
// it. The small lookups all go through FindVaultItemType and differ only in the field they return
// and in their fallback for an unknown code.
const std::array<TVaultItemTypeInfo, 7>& VaultItemTypes()
{
    static const std::array<TVaultItemTypeInfo, 7> types{{
        {vitGeneral, "General", "General", "General", 474, 0, "_General"},
        {vitBanking, "Banking", "Banking", "Banking", 475, 1, "_Banking"},
        {vitATMCashCard, "ATM / Cash Card", "ATM / CashCard", "ATM / CashCard", 478, 2, "_ATMCashCard"},
        {vitCreditCard, "Credit Card", "Credit Card", "Credit Card", 476, 3, "_CreditCard"},
        {vitOfficeBusiness, "Office / Business", "Office / Business", "Office/Business", 477, 4,
         "_OfficeAndBusiness"},
        {vitSoftware, "Software", "Software", "Software", 479, 5, "_Software"},
        {vitWebsite, "Website", "Website", "Website", 480, 6, "_Website"},
    }};
    return types;
}

const TVaultItemTypeInfo* FindVaultItemType(int Code)
{
    // The search goes by code because rows stand in menu order: code 20 is in the third row, after
    // 30.
    for (const TVaultItemTypeInfo& info : VaultItemTypes())
        if (info.Code == Code)
            return &info;
    return nullptr;
}

QString VaultItemTypeListText(int Code)
{
    const TVaultItemTypeInfo* info = FindVaultItemType(Code);
    return info ? QString::fromLatin1(info->ListText) : QString();
}

int VaultItemTypeImageIndex(int Code)
{
    const TVaultItemTypeInfo* info = FindVaultItemType(Code);
    // The -1 fallback is what the list model tests for before it asks for an icon.
    return info ? info->ImageIndex : -1;
}

int VaultItemTypeEditorPage(int Code)
{
    const TVaultItemTypeInfo* info = FindVaultItemType(Code);
    return info ? info->EditorPage : 0;
}

QString VaultItemTypeTemplateSuffix(int Code)
{
    const TVaultItemTypeInfo* info = FindVaultItemType(Code);
    // An unknown code gives an empty suffix, which differs from General's "_General".
    return info ? QString::fromLatin1(info->TemplateSuffix) : QString();
}
