// The statement a ledger's transaction list is read with: every column of
// FinanceTrans for the opened folder (or the opened and the selected ones),
// the jump bar's reference letter, the date range while the filter is on
// and the ledger's kind, ordered by date. Every value travels as a bound
// parameter, never inside the SQL text, so the local engine and a MySQL
// server in any quoting mode read the same rows whatever a reference holds.
// The window runs it on its list query (finance_form.h); the rows of a
// chosen category are picked after it (FinanceCategoryRefs).
#pragma once

#include "sections/finance/transactions/ledger_rules.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

class TVelmDBQuery;

struct TTransactionFilter {
    // The opened folder first, then the selected ones (at most 1,000 used).
    std::vector<int> FolderIds;
    int JumpIndex = 0;  // 0 "ALL", 1 "123", 2 .. 27 "A" .. "Z"
    bool DateFilterOn = false;
    double From = 0;    // used when above 1: from the start of that day
    double To = 0;      // used when above 1: to the end of that day
    TLedgerKind Kind = TLedgerKind::General;
};

struct TTransactionStatement {
    std::string Sql;
    std::vector<std::pair<std::string, int>> IntegerParams;
    std::vector<std::pair<std::string, QString>> TextParams;
    std::vector<std::pair<std::string, double>> DateParams;
};

inline constexpr std::size_t kMaxTransactionFolders = 1000;

TTransactionStatement BuildTransactionStatement(const TTransactionFilter& Filter);

// The statement that finds the references of the sales or purchase
// transactions one of whose lines carries Category, in the folders of
// Filter (its kind must be sales or purchases).
TTransactionStatement BuildCategoryLinesStatement(const TTransactionFilter& Filter, int Category);

// Puts the statement's text and parameters into Query (closed first).
void PrepareTransactionQuery(TVelmDBQuery& Query, const TTransactionStatement& Statement);
