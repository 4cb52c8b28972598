// The CSV import writes the vault's secret columns and the bookmarks'
// passwords only through the sections' own protectors; this registers them
// with the import (csv_row_writer.h) once the program links both.
#pragma once

// Registers the protectors of Vault's secret columns (VaultEncipher) and of
// Bookmarks.Password (EncipherBookmarkPassword). Safe to call again.
void RegisterCsvSecretProtectors();
