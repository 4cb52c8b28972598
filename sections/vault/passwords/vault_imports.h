// The vault window's File > Import commands (vault_imports.cpp, members of
// TPasswordsForm): "Import from CSV..." through the shared CSV dialog into
// the current vault folder, "Import from Keplar..." through keplar_import.h.
// Both need the vault open and the rights "Add Vault" (55) and "Import" (13).
#pragma once

inline constexpr char kImportCsvTitle[] = "Velm Zentavo  - Import Passwords from CSV";
inline constexpr char kImportKeplarTitle[] = "Velm Zentavo  - Import Velm Keplar Passwords";

// The CSV dialog's target fields for the vault, in menu order.
inline constexpr const char* kVaultCsvFields[] = {"Name",         "UserName",   "Password", "Password2",
                                                  "CreationDate", "ExpiryDate", "Notes"};

// Registers VaultEncipher as the CSV import's protector of every secret
// column of Vault (csv_row_writer.h). Safe to call again.
void RegisterVaultCsvProtectors();
