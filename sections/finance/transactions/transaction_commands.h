// The writes behind the finance window's transaction commands, on the
// data module's FinanceTrans table and without a window: deleting and
// moving transactions (a sales or purchase header takes its lines, the
// rows of its reference, line kind and folder, along in the same
// transaction, so no line is left behind where nothing lists it), the
// refusal of a folder of another kind, and the one-column writes of the
// flag, importance, colour, contact and resource and the gross recomputed
// from net and tax, each row inside its own pair of the data module's
// transaction calls (a row that fails is rolled back and skipped, the
// others are written). Every value reaches SQL as a bound parameter.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class TVelmDBTable;
class Tdm;

// The line kind a header's lines carry: 1 for a sales header (10), 2 for a
// purchase header (20), 0 for every other row (it has none).
int LineKindOfHeader(int FinanceType);
// The ids of the lines of header Id (none for a row that is no header or
// is gone).
std::vector<int> HeaderLineIds(Tdm& Module, int Id);

// Deletes every row of Ids above 0 with its lines and the links that name
// them, one transaction per row; a row that is gone is skipped. The ids
// deleted.
std::vector<int> DeleteTransactions(Tdm& Module, const std::vector<int>& Ids);

// Whether rows of FinanceType belong in a folder of FolderType (0 or empty
// in 1790 and 1730, 10 in 1760 and 1765, 20 in 1770 and 1775, 3 in 1780 and
// 1785).
bool TransactionFitsFolder(int FinanceType, int FolderType);
inline constexpr char kMoveKindRefusal[] = "Transactions can only be moved to a ledger of their own kind.";
enum class TMoveOutcome { Moved, WrongKind, NoFolder };
// Moves every row of Ids above 0 (with its lines) into FolderId, the item
// counts of both folders following; nothing moves when the folder is
// missing or a row's kind does not fit it. Moved gets the ids moved.
TMoveOutcome MoveTransactions(Tdm& Module, const std::vector<int>& Ids, int FolderId, std::vector<int>* Moved = nullptr);

// Write(Table) on each row of Ids above 0 located in FinanceTrans, posted
// inside the row's own transaction calls; a row whose write raises or
// whose post fails is rolled back and left out. The ids written.
std::vector<int> WriteTransactionRows(Tdm& Module, const std::vector<int>& Ids,
                                      const std::function<void(TVelmDBTable& Trans)>& Write);
// Column := Value on each row (flag01, Importance, BackColor, ContactId,
// ResourceId).
std::vector<int> SetTransactionColumn(Tdm& Module, const std::vector<int>& Ids, const char* Column, int Value);
// GrossAmount := NetAmount + TaxAmount on each row, as stored.
std::vector<int> RecalculateGross(Tdm& Module, const std::vector<int>& Ids);
