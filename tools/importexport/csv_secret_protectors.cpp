// The CSV import's secret protectors (see csv_secret_protectors.h).
#include "tools/importexport/csv_secret_protectors.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "sections/vault/bookmarks/bookmarks_form.h"
#include "sections/vault/passwords/vault_imports.h"
#include "app/csv/csv_row_writer.h"

void RegisterCsvSecretProtectors()
{
    RegisterVaultCsvProtectors();
    RegisterBookmarkCsvProtector();
}
