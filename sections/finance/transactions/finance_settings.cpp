// The per-ledger-type settings keys (see finance_settings.h).
#include "sections/finance/transactions/finance_settings.h"

#include "foundation/settings/velm_registry.h"

namespace {

// Saves and loads the finance window's two list layouts and its grouping column under keys that
// begin with the folder type, so ledger types do not share settings. Reader and writer build their
// keys through the same helper: type 3 with "vstTrans" gives "3.vstTrans".
QString prefix(int FolderType, const char* List)
{
    return QString::number(FolderType) + QLatin1Char('.') + QString::fromLatin1(List);
}

}  // namespace

void ReadFinanceTypeLayout(TvelmRegistry& Registry, int FolderType, TFinanceTypeLayout& Layout)
{
    ReadListLayout(Registry, prefix(FolderType, "vstFinanceList"), Layout.List);
    ReadListLayout(Registry, prefix(FolderType, "vstTrans"), Layout.Lines);
    const QString group = prefix(FolderType, "groupbycolumn");
    // GroupColumn stays as the caller passed it when the key is missing, so Layout must hold a
    // usable value on entry.
    if (Registry.ValueExists(group))
        Layout.GroupColumn = Registry.ReadInteger(group);
}

void WriteFinanceTypeLayout(TvelmRegistry& Registry, int FolderType, const TFinanceTypeLayout& Layout)
{
    WriteListLayout(Registry, prefix(FolderType, "vstFinanceList"), Layout.List);
    WriteListLayout(Registry, prefix(FolderType, "vstTrans"), Layout.Lines);
    Registry.WriteInteger(prefix(FolderType, "groupbycolumn"), Layout.GroupColumn);
}
