// The per-ledger-type keys of the finance window's settings section
// ("Finance"): for a folder type T the transaction list's layout under
// "T.vstFinanceList", the lines list's under "T.vstTrans" and the grouping
// "T.groupbycolumn". Reading takes a key only when it is present, so a
// missing key keeps what the previous ledger type left.
#pragma once

#include "sections/finance/frame/list_layout.h"

#include <QString>

class TvelmRegistry;

struct TFinanceTypeLayout {
    TListLayout List;
    TListLayout Lines;
    int GroupColumn = -1;
};

// REQUIRES: Registry's section is open.
void ReadFinanceTypeLayout(TvelmRegistry& Registry, int FolderType, TFinanceTypeLayout& Layout);
void WriteFinanceTypeLayout(TvelmRegistry& Registry, int FolderType, const TFinanceTypeLayout& Layout);
