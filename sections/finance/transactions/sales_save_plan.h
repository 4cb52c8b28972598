// A sales or purchase transaction in the database: its header values, how
// it is loaded (the header row and the line rows of its line kind in its
// folder, the totals computed again from the lines), the resource facts a
// line takes, whether another transaction holds a reference, and the save
// plan, which writes the header and the lines in grid order inside one
// transaction of the main database through the data module's wrappers:
// every row of the transaction is written, or none is.
//
// The rows of one transaction are its header (FinanceType 10 sale, 20
// purchase, TransLineNum 0) and its lines (1 or 2, TransLineNum 1, 2, ...
// counting only the lines written), all with the header's TransactionRef,
// FolderId and payment columns. The editor window
// (finance_trans_editor_form.h) and the test program financeprobe use
// these; nothing here shows anything. Main thread only.
#pragma once

#include "base/datetime/datetime.h"
#include "sections/finance/transactions/sales_lines.h"
#include "sections/finance/transactions/trans_editor_rules.h"
#include "sections/finance/transactions/trans_row_writer.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

class Tdm;

struct TSalesHeader {
    int TransactionId = -1;  // the header row; -1 for a new transaction
    int FinanceType = 0;     // 10 sale, 20 purchase
    int FolderId = 0;
    QString Reference;
    TDateTime TransDate = 0;
    TDateTime DispatchDate = 0;
    // As stored: empty while none is chosen.
    QString DespatchMethod, PaymentMethod, PaymentStatus;
    double AmountPaid = 0;
    QString PaymentReference;
    int ContactId = 0;
    int BackColor = 0x1FFFFFFF;  // no colour
    int FlagId = 0;
};

// The line kind (1 or 2) of a header kind (10 or 20); 0 for any other.
int SalesLineKind(int HeaderKind);

// The header row TransactionId with its lines: False (nothing filled) when
// the row is gone. Header.FinanceType is kept as given; the lines are the
// rows of its line kind with the header's reference (a bound parameter) in
// the header's folder, in line-number order.
bool LoadSalesTransaction(Tdm& Module, int TransactionId, TSalesHeader& Header, std::vector<TSalesLineData>& Lines);

// The resource of id Id (its row must exist), or none.
std::optional<TLineResource> ResourceById(Tdm& Module, int Id);
// The resource whose SerialNum equals Serial exactly, or none.
std::optional<TLineResource> ResourceBySerial(Tdm& Module, const QString& Serial);

// Whether a FinanceTrans row other than those of OwnIds carries Reference.
bool ReferenceTaken(Tdm& Module, const QString& Reference, const std::set<int>& OwnIds = {});

// Writes the transaction. Refuses (nothing written) a kind other than 10
// or 20, a save without right 104 (new) or 105 (existing), a folder below
// 1, and a reference that another transaction's rows carry. Deleted lines
// with a stored row and stored lines left without content lose their rows;
// lines with content are rewritten or appended. One transaction: a failure
// anywhere rolls every row back.
TSaveResult SaveSalesTransaction(Tdm& Module, const TSalesHeader& Header, const std::vector<TSalesLineData>& Lines);
