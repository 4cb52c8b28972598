// The vault's item types (the Vault table's ItemType) as one table: the
// code, the texts of the editor's type menu, its caption and the list's
// "Type" column, the small-image icon, the editor page and the suffix of the
// preview-card template. A code outside the table shows no type text or
// icon, uses the template without suffix and opens on the General page.
// Also the vault's folder types and the rights its window tests; the item
// colour rule is the frame's (rating_bands.h).
#pragma once

#include "sections/finance/frame/rating_bands.h"

#include <QString>

#include <array>

struct TVaultItemTypeInfo {
    int Code;
    const char* MenuText;
    const char* EditorCaption;
    const char* ListText;
    int ImageIndex;
    int EditorPage;
    const char* TemplateSuffix;
};

enum TVaultItemType : int {
    vitGeneral = 0,
    vitATMCashCard = 20,
    vitBanking = 30,
    vitCreditCard = 40,
    vitOfficeBusiness = 50,
    vitSoftware = 60,
    vitWebsite = 70,
};

// The seven types in the editor's menu order.
const std::array<TVaultItemTypeInfo, 7>& VaultItemTypes();
// The row of Code, or null for a code outside the table.
const TVaultItemTypeInfo* FindVaultItemType(int Code);
// The list's "Type" text of Code (empty outside the table) and its icon (-1).
QString VaultItemTypeListText(int Code);
int VaultItemTypeImageIndex(int Code);
// The editor page of Code: 0 (General) outside the table.
int VaultItemTypeEditorPage(int Code);
// The preview template suffix of Code: empty outside the table.
QString VaultItemTypeTemplateSuffix(int Code);

// Folder types of the vault's navigator.
inline constexpr int kVaultTopFolderType = 1200;
inline constexpr int kVaultFolderType = 1201;
inline constexpr int kVaultTopFolderImage = 24;
inline constexpr int kVaultFolderImage = 25;

// Rights of the vault ("Access Vault", "Access Items in Vault Root", "Add
// Vault", "Edit Vault", "Delete Vault").
inline constexpr int kAccessVault = 11;
inline constexpr int kAccessVaultRoot = 101;
inline constexpr int kAddVault = 55;
inline constexpr int kEditVault = 56;
inline constexpr int kDeleteVault = 57;
// The importing right every import command needs besides "Add Vault".
inline constexpr int kVaultImportRight = 13;

