// The operator tree of a SELECT.
#include "engine/sql/operator_tree.h"

#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "engine/core/cursor.h"
#include "engine/sql/expression.h"
#include "engine/sql/kept_tables.h"
#include "engine/sql/key_run_rows.h"
#include "engine/sql/select_group.h"
#include "engine/sql/select_statement.h"
#include "engine/sql/sql_component_services.h"
#include "engine/sql/sql_params.h"

#include <algorithm>

namespace ruv {

// The rows of an input that pass an operator's filter condition; with a
// limit, they end (GaveUp) once that many input rows were read.
class TRUVFilteredRows : public TRUVRowSource {
public:
    // Holds references only, so the input and the condition must outlive this object. The
    // operators therefore drop it before they replace or free either one. A negative limit means
    // no limit.
    TRUVFilteredRows(TRUVRowSource& input, TRUVExpression& condition, int64_t limit = -1)
        : input_(input), condition_(condition), limit_(limit)
    {
    }

    bool Next() override
    {
        for (;;) {
            // Tested before the read, and counted in rows read rather than rows passed. With a
            // limit of 3 the loop reads three rows at most and then reports GaveUp without asking
            // whether a fourth exists, so an input of exactly three rows gives up as well.
            if (limit_ >= 0 && read_ >= limit_) {
                gaveUp_ = true;
                return false;
            }
            if (!input_.Next())
                return false;
            ++read_;
            // IsTrue is given no row: the condition reads its fields through the operator it was
            // bound to, so it sees the row the input has just moved to.
            if (condition_.IsTrue())
                return true;
        }
    }
    void ReadField(int32_t table, int32_t fieldNo, TRUVVariant& value) override
    {
        input_.ReadField(table, fieldNo, value);
    }
    void SaveRow(std::string& bytes) const override { input_.SaveRow(bytes); }
    void RestoreRow(const std::string& bytes) override { input_.RestoreRow(bytes); }
    void SetNullRow() override { input_.SetNullRow(); }
    const uint8_t* RowBuffer(int32_t table, const TRUVCursor*& cursor) const override
    {
        return input_.RowBuffer(table, cursor);
    }
    bool GaveUp() const { return gaveUp_; }
    // Counts rejected rows too, so it measures the work done and not the size of the result.
    int64_t Read() const { return read_; }

private:
    TRUVRowSource& input_;
    TRUVExpression& condition_;
    int64_t limit_;
    int64_t read_ = 0;
    bool gaveUp_ = false;
};

namespace {

// Moves the conjuncts of from's tree into into (AND), leaving from empty.
void MoveConjuncts(TRUVExpression& from, TRUVExpression& into)
{
    TRUVExprNode* root = from.Root;
    if (root == nullptr)
        return;
    // Detached before anything is handed over, so no node ever hangs in both trees.
    from.Root = nullptr;
    // Any other root is a single condition: "a OR b" moves as one piece, while "a AND b AND c" is
    // handed over as three.
    if (root->Operator != ExprOp::And) {
        into.AddCondition(root);
        return;
    }
    for (TRUVExprNode* child : root->Children)
        into.AddCondition(child);
    // The children belong to the other tree by now; the And node must let go of them before it is
    // deleted.
    root->Children.clear();
    delete root;
}

void AddFound(std::vector<int32_t>* found, int32_t linkNo, int32_t& count, bool countAlways)
{
    // Without a list, duplicates can't be recognised, so the caller decides through countAlways
    // whether the match counts. With a list, a link counts once, when it is first added.
    if (found == nullptr) {
        if (countAlways)
            ++count;
        return;
    }
    if (std::find(found->begin(), found->end(), linkNo) != found->end())
        return;
    found->push_back(linkNo);
    ++count;
}

}  // namespace

// --- TRUVAO --------------------------------------------------------------------------

TRUVAO::TRUVAO(std::unique_ptr<TRUVAO> left, std::unique_ptr<TRUVAO> right)
    : left_(std::move(left)), right_(std::move(right))
{
    // Reads the member and not the parameter, which has been moved from and is null here.
    if (left_ != nullptr)
        Query = left_->Query;
}

void TRUVAO::SetInputs(std::unique_ptr<TRUVAO> left, std::unique_ptr<TRUVAO> right)
{
    // The filtered source refers to rows of the old input, so it goes before that input is freed.
    // Rows() builds a new one when it is next asked.
    filteredRows_.reset();
    left_ = std::move(left);
    right_ = std::move(right);
    if (left_ != nullptr && Query == nullptr)
        Query = left_->Query;
}

TRUVAO::~TRUVAO()
{
    // The result goes before the inputs it was read from.
    filteredRows_.reset();
    result_.reset();
}

// Returns the number of matches and puts the numbers of this operator's own links into found. A
// name present in both inputs gives 2, which is how a caller can tell an ambiguous name from a
// unique one.
int32_t TRUVAO::FindFields(const std::string& fieldName, const std::string& tableName, bool keepHidden,
                           std::vector<int32_t>* found, bool unhide)
{
    int32_t count = 0;
    // keepHidden protects the links of this operator only: the inputs are asked with it off, so
    // unhide still opens their links.
    const bool unhiding = unhide && !keepHidden;
    const bool all = fieldName == "*";
    // The own links reading the input's matches; a named field counts the
    // input's matches, "*" the own links.
    auto takeFromInput = [&](TRUVAO* input) {
        if (input == nullptr)
            return;
        std::vector<int32_t> inner;
        // The input answers in its own link numbers, which mean nothing here; the loop below turns
        // each into the link that reads that field of that input.
        const int32_t innerCount = input->FindFields(fieldName, tableName, false, &inner, unhide);
        // A named match counts even if no link here reads it, so the count can be larger than the
        // number of links found.
        if (!all)
            count += innerCount;
        for (int32_t n : inner) {
            for (size_t i = 0; i < FieldLinks.size(); ++i) {
                TRUVFieldLink& link = FieldLinks[i];
                if (link.SourceOperator != input || link.SourceFieldNo != n)
                    continue;
                if (all)
                    AddFound(found, static_cast<int32_t>(i), count, true);
                else if (found != nullptr && std::find(found->begin(), found->end(), int32_t(i)) == found->end())
                    found->push_back(static_cast<int32_t>(i));
                if (unhiding)
                    link.Hidden = false;
            }
        }
    };
    takeFromInput(left_.get());
    takeFromInput(right_.get());
    if (all)
        return count;
    // Finds what the inputs can't: names given at this level and computed columns, whose source is
    // this operator itself. The first match ends the search.
    for (size_t i = 0; i < FieldLinks.size(); ++i) {
        TRUVFieldLink& link = FieldLinks[i];
        if (!SameNameAscii(link.Name, fieldName) && !SameNameAscii(link.DisplayName, fieldName))
            continue;
        if (!tableName.empty() && !SameNameAscii(link.TableName, tableName) && !SameNameAscii(link.TableAlias, tableName))
            continue;
        // A mirrored field is already in the list through its input and isn't counted again: input
        // count 1, own link found a second time, result still 1.
        AddFound(found, static_cast<int32_t>(i), count, false);
        if (unhiding)
            link.Hidden = false;
        break;
    }
    return count;
}

const TRUVFieldLink& TRUVAO::ReadableLink(int32_t fieldNo, bool ignoreHidden) const
{
    // The range is tested before the link is touched, since callers pass field numbers through
    // unchecked.
    if (fieldNo < 0 || fieldNo >= static_cast<int32_t>(FieldLinks.size()))
        throw ERUVException::Fmt(10307, "Invalid field number - FieldNo = %d, FieldCount = %d", fieldNo,
                                 static_cast<int32_t>(FieldLinks.size()));
    const TRUVFieldLink& link = FieldLinks[static_cast<size_t>(fieldNo)];
    if (link.Hidden && !ignoreHidden)
        throw ERUVException::Fmt(10310,
                                 "Cannot access hidden field: table name = %s, field name = %s, display name = %s, "
                                 "FieldNo = %d",
                                 TableName.c_str(), link.Name.c_str(), link.DisplayName.c_str(), fieldNo);
    return link;
}

// The value of a computed column link.
void ReadExpressionLink(const TRUVFieldLink& link, TRUVVariant& value)
{
    TRUVVariant* result = link.Expression->GetValue(true);
    // An expression without a result reads as NULL, so the caller's variant doesn't keep the value
    // of an earlier row.
    if (result == nullptr)
        value.SetNull();
    else
        value.Assign(*result, true);
}

void TRUVAO::GetFieldValue(TRUVVariant& value, int32_t fieldNo, bool ignoreHidden, bool copyValue)
{
    // Computed columns come first because their SourceOperator is this operator: following the
    // link would ask this same object again. A number out of range passes both tests here and is
    // refused by ReadableLink.
    if (fieldNo >= 0 && fieldNo < static_cast<int32_t>(FieldLinks.size()) &&
        FieldLinks[static_cast<size_t>(fieldNo)].Expression != nullptr) {
        ReadExpressionLink(ReadableLink(fieldNo, ignoreHidden), value);
        return;
    }
    if (fieldNo >= 0 && fieldNo < static_cast<int32_t>(FieldLinks.size()) &&
        FieldLinks[static_cast<size_t>(fieldNo)].SourceOperator == nullptr)
        throw ERUVException::Fmt(10309, "Invalid field link: table name = %s, FieldNo = %d", TableName.c_str(),
                                 fieldNo);
    // Cleared before the link is checked, so a refused field leaves NULL behind and not an old
    // value.
    value.SetNull();
    const TRUVFieldLink& link = ReadableLink(fieldNo, ignoreHidden);
    // Each operator passes the request to the one below until a computed column or a table answers
    // it; a field hidden at any level on the way is refused unless ignoreHidden is set.
    link.SourceOperator->GetFieldValue(value, link.SourceFieldNo, ignoreHidden, copyValue);
}

void TRUVAO::SetFilterCondition(std::unique_ptr<TRUVExpression> condition)
{
    // An empty condition changes nothing; it doesn't remove a filter set earlier. ReturnConditions
    // does that.
    if (condition == nullptr || condition->IsEmpty())
        return;
    filteredRows_.reset();
    if (filter_ == nullptr || filter_->IsEmpty()) {
        filter_ = std::move(condition);
        return;
    }
    // Later conditions are joined to the first with AND, conjunct by conjunct.
    MoveConjuncts(*condition, *filter_);
}

// Collects the conditions of the whole subtree into one tree, inputs first, and leaves the
// operators without filters, so that the conditions can be placed anew.
void TRUVAO::ReturnConditions(TRUVExpression& into)
{
    if (left_ != nullptr)
        left_->ReturnConditions(into);
    if (right_ != nullptr)
        right_->ReturnConditions(into);
    // This source refers to the filter that is emptied and freed below.
    filteredRows_.reset();
    if (filter_ != nullptr)
        MoveConjuncts(*filter_, into);
    filter_.reset();
}

void TRUVAO::SetRowLimit(int64_t firstRow, int64_t rowCount)
{
    TopRowCount = rowCount;
    // A negative first row becomes 1. Zero is stored as it is and raised to 1 in Materialize.
    TopFirstRow = firstRow < 0 ? 1 : firstRow;
}

void TRUVAO::SetResultColumns(std::vector<TRUVResultColumn> columns, TRUVResultSort sort, bool distinct)
{
    columns_ = std::move(columns);
    sort_ = std::move(sort);
    distinct_ = distinct;
    // Removes the computed links of an earlier call, so that calling this again doesn't pile them
    // up.
    FieldLinks.erase(std::remove_if(FieldLinks.begin(), FieldLinks.end(),
                                    [](const TRUVFieldLink& link) { return link.Expression != nullptr; }),
                     FieldLinks.end());
    for (const TRUVResultColumn& column : columns_) {
        // Hidden and plain columns get no link here; only a visible computed column becomes a name
        // that FindFields can find.
        if (column.Expression == nullptr || column.Hidden)
            continue;
        TRUVFieldLink link;
        link.Name = column.Name;
        link.DisplayName = column.DisplayName;
        link.DataType = column.DataType;
        link.Size = column.Size;
        link.SourceOperator = this;
        link.Expression = column.Expression;
        // Appended at the end, so the links before it keep the numbers by which operators above
        // refer to them.
        FieldLinks.push_back(link);
    }
}

// Tells whether any field in the expression tree names a computed column of this operator. The
// table operator uses the answer to choose where a condition is tested.
bool TRUVAO::ReadsExpressionLink(TRUVExprNode* node)
{
    if (node == nullptr)
        return false;
    if (auto* field = dynamic_cast<TRUVExprNodeField*>(node)) {
        std::vector<int32_t> found;
        // The lookup is made with unhide off and so changes no link. Both numbers are checked
        // because the count may include an input's match that no link here reads; an unknown or
        // ambiguous name counts as not computed.
        if (FindFields(field->FieldName, field->TableName, true, &found, false) != 1 || found.size() != 1)
            return false;
        return FieldLinks[static_cast<size_t>(found.front())].Expression != nullptr;
    }
    for (TRUVExprNode* child : node->Children)
        if (ReadsExpressionLink(child))
            return true;
    return false;
}

TRUVRowSource& TRUVAO::FilteredRows(TRUVRowSource& input)
{
    if (filter_ == nullptr || filter_->IsEmpty())
        return input;
    // Built on first use and then kept, so a different input passed later is ignored while it
    // exists. Whatever changes the filter or the inputs must therefore reset filteredRows_.
    if (filteredRows_ == nullptr)
        filteredRows_ = std::make_unique<TRUVFilteredRows>(input, *filter_);
    return *filteredRows_;
}

void TRUVAO::SetResultTable(bool inMemory, const std::string& tableName, const std::string& databaseName)
{
    target_.IntoMemory = inMemory;
    target_.IntoTableName = tableName;
    target_.IntoDatabaseName = databaseName;
}

// Reads the left input alone; an operator whose rows come from elsewhere has to override this, as
// the table and the grouping do.
TRUVRowSource& TRUVAO::Rows()
{
    if (left_ == nullptr)
        throw ERUVException::Fmt(10309, "Invalid field link: table name = %s, FieldNo = %d", TableName.c_str(), 0);
    return FilteredRows(left_->Rows());
}

void TRUVAO::Open(bool resultNeeded)
{
    // Inputs are opened without results of their own: rows are pulled through the tree, and only
    // the operator asked for a result materializes it.
    if (left_ != nullptr)
        left_->Open(false);
    if (right_ != nullptr)
        right_->Open(false);
    if (filter_ != nullptr)
        filter_->BindToAO(this);
    if (resultNeeded)
        Materialize();
}

void TRUVAO::Materialize()
{
    // Built in a local first: if reading the rows raises, an earlier result stays in place.
    auto result = std::make_unique<TRUVSelectResult>(Query);
    result->Build(Rows(), columns_, sort_, distinct_, TopRowCount, TopFirstRow < 1 ? 1 : TopFirstRow, target_);
    result_ = std::move(result);
}

TRUVCursor* TRUVAO::ResultCursor() const { return result_ != nullptr ? result_->Cursor() : nullptr; }

void TRUVAO::ReleaseInputs(TRUVExpression* into)
{
    // Has to come before the inputs are freed, since their filters would go with them. The
    // materialized result is left alone, so ResultCursor still answers afterwards.
    if (into != nullptr)
        ReturnConditions(*into);
    filteredRows_.reset();
    left_.reset();
    right_.reset();
}

void TRUVAO::LockTables()
{
    if (left_ != nullptr)
        left_->LockTables();
    if (right_ != nullptr)
        right_->LockTables();
}

void TRUVAO::UnlockTables()
{
    if (left_ != nullptr)
        left_->UnlockTables();
    if (right_ != nullptr)
        right_->UnlockTables();
}

void TRUVAO::MirrorLinks(TRUVAO& input)
{
    FieldLinks.clear();
    for (size_t i = 0; i < input.FieldLinks.size(); ++i) {
        // Link i reads field i of the input, with the hidden flag as it stands now. An expression
        // is copied too, so GetFieldValue evaluates a computed column right here without asking
        // the input.
        TRUVFieldLink link = input.FieldLinks[i];
        // Without this, a display name given in the input would also match at this level.
        link.DisplayName.clear();
        link.SourceOperator = &input;
        link.SourceFieldNo = static_cast<int32_t>(i);
        FieldLinks.push_back(link);
    }
}

// --- TRUVAOTable ---------------------------------------------------------------------

TRUVAOTable::TRUVAOTable(TRUVQuery* query, const TRUVTableReference& reference, bool requestLive)
    : RequestLive(requestLive), databaseName_(reference.DatabaseName), inMemory_(reference.InMemory)
{
    Query = query;
    IsTableOperator = true;
    TableName = reference.TableName;
    TableAlias = reference.Alias;
}

TRUVAOTable::~TRUVAOTable()
{
    // No cursor means that Open() never got one or that ReleaseInputs has already given it up.
    if (cursor_ == nullptr)
        return;
    try {
        // The row sources read from one another and from the cursor, so they go before it, the
        // outermost first. An exception must not leave a destructor, hence the try block.
        rowFilterRows_.reset();
        keyRuns_.reset();
        rows_.reset();
        UnlockTables();
        CloseOrKeepCursor();
    } catch (...) {
        // The table's cursor goes either way.
    }
}

// Gets the cursor and builds the links; the other methods need it to have run first. Open(bool)
// comes later, once the conditions are placed, and prepares the rows or the result.
void TRUVAOTable::Open()
{
    keptTables_ = TRUVKeptTables::Current();
    // A table kept from earlier use skips the existence check and the opening; the rest of this
    // method treats both kinds of cursor alike.
    if (keptTables_ != nullptr)
        cursor_ = keptTables_->Take(databaseName_, TableName, inMemory_);
    if (cursor_ == nullptr) {
        std::unique_ptr<TRUVSQLTableAccess> table =
            SQLComponentServices().MakeTable(Query, TableName, inMemory_, false);
        if (!databaseName_.empty())
            table->SetDatabaseName(databaseName_);
        if (!table->Exists()) {
            if (inMemory_)
                throw ERUVException::Fmt(11505, "Table '%s' does not exist", TableName.c_str());
            throw ERUVException::Fmt(10303, "Cannot open table %s, InMemory = %d", TableName.c_str(), 0);
        }
        cursor_ = table->OpenCursor();
        cursor_->InitFieldDefs();
        // Remembered because UseIndex and its relatives may select another index before the cursor
        // is handed to the kept tables.
        openedIndex_ = cursor_->IndexName;
    }
    cursor_->ReadOnly = !RequestLive;
    FieldLinks.clear();
    const TRUVFieldDefs& fields = cursor_->TableFieldDefs;
    FieldLinks.reserve(size_t(fields.GetCount()));
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef* def = fields.GetFieldDef(i);
        TRUVFieldLink link;
        link.Name = def->Name;
        link.TableName = TableName;
        link.TableAlias = TableAlias;
        link.DataType = def->AdvancedType;
        link.Size = def->Size;
        link.SourceFieldNo = i;
        // Every field starts hidden. FindFields opens the ones a statement names, and reading one
        // that was not opened raises 10310.
        link.Hidden = true;
        FieldLinks.push_back(link);
    }
}

void TRUVAOTable::Open(bool resultNeeded)
{
    live_ = false;
    // The cursor itself applies this filter, so Rows() puts no filtered source on top for it; just
    // the conditions in rowFilter_ are tested row by row.
    if (FilterCondition() != nullptr) {
        cursor_->SetExpressionFilter(FilterCondition());
        cursor_->InvalidateRecordSet();
    }
    if (rows_ != nullptr)
        rows_->Restart();
    if (rowFilter_ != nullptr)
        rowFilter_->BindToAO(this);
    if (!resultNeeded)
        return;
    // A live result is the table's own cursor, so whatever the cursor alone can't deliver forces a
    // copy: row-tested conditions, DISTINCT, a row limit (0 counts as one), a target table, a
    // sort, or a column not read from a field.
    bool copy = rowFilter_ != nullptr || !RequestLive || distinct_ || TopRowCount >= 0 || !target_.IntoTableName.empty() || !sort_.Empty();
    for (const TRUVResultColumn& column : columns_)
        copy = copy || column.SourceFieldNo < 0;
    if (copy) {
        Materialize();
        return;
    }
    std::vector<std::string> tableNames, newNames;
    for (const TRUVResultColumn& column : columns_) {
        if (column.Hidden)
            continue;
        const std::string& tableName = cursor_->TableFieldDefs.GetFieldDef(column.SourceFieldNo)->Name;
        tableNames.push_back(tableName);
        // An alias is passed only where it differs from the field's name; the entry is empty
        // otherwise, which keeps both lists the same length.
        newNames.push_back(SameNameAscii(tableName, column.DisplayName) ? std::string() : column.DisplayName);
    }
    // The row source was made for the cursor before the projection, so it is dropped first;
    // CursorRows makes a new one on demand.
    rows_.reset();
    cursor_->SetProjection(tableNames, newNames);
    live_ = true;
}

void TRUVAOTable::LockTables()
{
    // Repeated calls take the lock once. In-memory and temporary tables are skipped.
    if (tableLocked_ || cursor_ == nullptr || inMemory_ || cursor_->Temporary)
        return;
    cursor_->BeginBatchUpdate();
    tableLocked_ = true;
}

void TRUVAOTable::UnlockTables()
{
    if (!tableLocked_)
        return;
    // Cleared before the call, so if EndBatchUpdate raises, the destructor doesn't end the batch a
    // second time.
    tableLocked_ = false;
    cursor_->EndBatchUpdate();
}

void TRUVAOTable::SetProjection(const std::vector<std::string>& fieldNames, const std::vector<std::string>& newNames)
{
    cursor_->SetProjection(fieldNames, newNames);
}

void TRUVAOTable::PlaceCondition(TRUVExpression* condition) { cursor_->SetExpressionFilter(condition); }

// The three lists run in parallel and need the same length. A field with descending true and
// caseInsensitive false asks for "DESC" and "CASE". On false the cursor's index is unchanged and
// the caller has to get the order some other way.
bool TRUVAOTable::UseIndexForOrder(const std::vector<std::string>& fields, const std::vector<bool>& descending,
                                   const std::vector<bool>& caseInsensitive)
{
    std::vector<std::string> directions, cases;
    for (size_t i = 0; i < fields.size(); ++i) {
        directions.push_back(descending[i] ? "DESC" : "ASC");
        cases.push_back(caseInsensitive[i] ? "NO_CASE" : "CASE");
    }
    std::string indexName;
    if (!cursor_->FindIndexOfFields(fields, directions, cases, indexName))
        return false;
    cursor_->SetIndexName(indexName);
    return true;
}

void TRUVAOTable::UseIndex(const std::string& indexName)
{
    if (cursor_->IndexDefs.FindIndexDef(indexName) == nullptr)
        throw ERUVException::Fmt(11245, "Index '%s' not found", indexName.c_str());
    cursor_->SetIndexName(indexName);
}

// Selects the index, then restarts the rows forwards, so the next row read is the first one in the
// new order. Unlike UseIndex it doesn't look the name up first.
void TRUVAOTable::ReadInOrderOf(const std::string& indexName)
{
    cursor_->SetIndexName(indexName);
    if (cursor_->HasRecordFilter())
        cursor_->InvalidateRecordSet();
    CursorRows().SetBackwards(false);
    CursorRows().Restart();
}

int32_t TRUVAOTable::FindFields(const std::string& fieldName, const std::string& tableName, bool keepHidden,
                                std::vector<int32_t>* found, bool unhide)
{
    // Either the table's name or its alias qualifies a field; any other qualifier means the field
    // isn't from here.
    if (!tableName.empty() && !SameNameAscii(tableName, TableName) && !SameNameAscii(tableName, TableAlias))
        return 0;
    const bool unhiding = unhide && !keepHidden;
    int32_t count = 0;
    for (size_t i = 0; i < FieldLinks.size(); ++i) {
        TRUVFieldLink& link = FieldLinks[i];
        const bool all = fieldName == "*";
        if (!all && !SameNameAscii(link.Name, fieldName))
            continue;
        // A computed column belongs to no table.
        if (link.Expression != nullptr && (all || !tableName.empty()))
            continue;
        // Counts even without a list, because a table has no inputs that could have counted the
        // field already.
        AddFound(found, static_cast<int32_t>(i), count, true);
        if (unhiding)
            link.Hidden = false;
        if (!all)
            break;
    }
    return count;
}

void TRUVAOTable::GetFieldValue(TRUVVariant& value, int32_t fieldNo, bool ignoreHidden, bool)
{
    const TRUVFieldLink& link = ReadableLink(fieldNo, ignoreHidden);
    // A computed column has no field in the cursor and must be evaluated; the rest are read from
    // table 0, the one table of this row source.
    if (link.Expression != nullptr)
        ReadExpressionLink(link, value);
    else
        CursorRows().ReadField(0, link.SourceFieldNo, value);
}

TRUVCursorRows& TRUVAOTable::CursorRows()
{
    if (rows_ == nullptr) {
        // Reached when a field is read before Open() or after ReleaseInputs has given up the
        // cursor.
        if (cursor_ == nullptr)
            throw ERUVException(30196, "Dataset and AO not assigned");
        rows_ = std::make_unique<TRUVCursorRows>(*cursor_);
    }
    return *rows_;
}

void TRUVAOTable::CountByKeyRuns(std::vector<int32_t> fieldNos, TRUVExpression* where)
{
    keyRuns_ = std::make_unique<TRUVKeyRunRows>(CursorRows(), std::move(fieldNos), where);
}

bool TRUVAOTable::CountedFromKeys() const { return keyRuns_ != nullptr && keyRuns_->FromKeys(); }

TRUVRowSource& TRUVAOTable::Rows()
{
    // Key runs take the place of the plain rows and of the row test below.
    if (keyRuns_ != nullptr)
        return *keyRuns_;
    if (rowFilter_ == nullptr)
        return CursorRows();
    if (rowFilterRows_ == nullptr)
        rowFilterRows_ = std::make_unique<TRUVFilteredRows>(CursorRows(), *rowFilter_, rowTestLimit_);
    // The limit is copied when this source is first built, so TestConditionsOnRows has no effect
    // on one that already exists.
    return *rowFilterRows_;
}

// A limit of 0 or more also sends the conditions set after this call to the row test instead of
// the cursor, so it must come before SetFilterCondition.
void TRUVAOTable::TestConditionsOnRows(int64_t limit) { rowTestLimit_ = limit; }

// True means the rows ended at the limit and not at the end of the table, so what was read is no
// complete result.
bool TRUVAOTable::RowTestGaveUp() const { return rowFilterRows_ != nullptr && rowFilterRows_->GaveUp(); }

int64_t TRUVAOTable::RowsTested() const { return rowFilterRows_ != nullptr ? rowFilterRows_->Read() : 0; }

void TRUVAOTable::SetFilterCondition(std::unique_ptr<TRUVExpression> condition)
{
    // One computed field sends the whole condition to the row test, because the cursor's filter is
    // kept to the table's stored fields. The links must exist by then, so SetResultColumns has to
    // come before this.
    const bool computed = condition != nullptr && !condition->IsEmpty() && ReadsExpressionLink(condition->Root);
    if (condition == nullptr || condition->IsEmpty() || (rowTestLimit_ < 0 && !computed)) {
        TRUVAO::SetFilterCondition(std::move(condition));
        return;
    }
    rowFilterComputed_ = rowFilterComputed_ || computed;
    rowFilterRows_.reset();
    if (rowFilter_ == nullptr)
        rowFilter_ = std::move(condition);
    else
        MoveConjuncts(*condition, *rowFilter_);
}

TRUVCursor* TRUVAOTable::ResultCursor() const { return live_ ? cursor_.get() : TRUVAO::ResultCursor(); }

void TRUVAOTable::ReturnConditions(TRUVExpression& into)
{
    // The cursor holds a plain pointer to the filter, so it must let go before the conditions are
    // moved out.
    if (cursor_ != nullptr && FilterCondition() != nullptr)
        cursor_->SetExpressionFilter(nullptr);
    rowFilterRows_.reset();
    if (rowFilter_ != nullptr)
        MoveConjuncts(*rowFilter_, into);
    rowFilter_.reset();
    rowFilterComputed_ = false;
    TRUVAO::ReturnConditions(into);
}

void TRUVAOTable::ReleaseInputs(TRUVExpression* into)
{
    TRUVAO::ReleaseInputs(into);
    // A live result is this very cursor, so the table stays open. Otherwise the rows have been
    // copied and the table can be given up.
    if (live_ || cursor_ == nullptr)
        return;
    rowFilterRows_.reset();
    keyRuns_.reset();
    rows_.reset();
    UnlockTables();
    CloseOrKeepCursor();
}

void TRUVAOTable::CloseOrKeepCursor()
{
    // Moved out first, so that cursor_ is null even if something below raises, and the destructor
    // doesn't try again.
    std::unique_ptr<TRUVCursor> cursor = std::move(cursor_);
    // The filter belongs to this operator and dies with it; a kept cursor must not go on pointing
    // to it.
    cursor->SetExpressionFilter(nullptr);
    // A live result was projected and handed out: it is never kept.
    if (keptTables_ != nullptr && !live_ && !cursor->HasRecordFilter() && !cursor->Exclusive) {
        keptTables_->Keep(databaseName_, TableName, inMemory_, openedIndex_, std::move(cursor));
        return;
    }
    cursor->Close();
}

// --- TRUVAOGroupBy -------------------------------------------------------------------

TRUVAOGroupBy::TRUVAOGroupBy(std::unique_ptr<TRUVAO> input, std::vector<TRUVGroupColumn> groupColumns,
                             std::vector<TRUVExpression*> aggregated, TRUVExpression* having, bool inputSorted)
    : TRUVAO(std::move(input))
{
    MirrorLinks(*Left());
    // The input's row source is fetched here, once, so its row tests and key runs have to be set
    // up before this operator is built.
    groups_ = std::make_unique<TRUVGroupRows>(Left()->Rows(), std::move(groupColumns), std::move(aggregated), having,
                                              inputSorted);
}

TRUVAOGroupBy::~TRUVAOGroupBy() = default;

void TRUVAOGroupBy::SetCountAllShortcut(TRUVExprNodeAggregated* countAll)
{
    // The shortcut needs a table directly below and no filter on the groups; in other cases the
    // call does nothing and the rows are counted by reading them.
    auto* table = dynamic_cast<TRUVAOTable*>(Left());
    if (table == nullptr || FilterCondition() != nullptr)
        return;
    TRUVCursor* cursor = table->Cursor();
    // The count is asked for when the function is called, not now. It holds a bare cursor pointer,
    // so it must not be used after the table has released its cursor.
    groups_->SetCountAllShortcut(countAll, [cursor] { return cursor->GetRecordCount(); });
}

// The filter applies to the finished groups, not to the rows that go into them.
TRUVRowSource& TRUVAOGroupBy::Rows() { return FilteredRows(*groups_); }

void TRUVAOGroupBy::ReleaseInputs(TRUVExpression* into)
{
    // Saved before the groups are dropped, so RowsRead still answers after the release. The groups
    // go before the inputs they read from.
    rowsRead_ = groups_->RowsRead();
    groups_.reset();
    TRUVAO::ReleaseInputs(into);
}

int64_t TRUVAOGroupBy::RowsRead() const { return groups_ != nullptr ? groups_->RowsRead() : rowsRead_; }

// --- TRUVAOSQLTopRowCount ------------------------------------------------------------

TRUVAOSQLTopRowCount::TRUVAOSQLTopRowCount(std::unique_ptr<TRUVAO> input) : TRUVAO(std::move(input))
{
    // Rows pass through unchanged; the limit stored by SetRowLimit takes effect when the inherited
    // Materialize builds the result.
    MirrorLinks(*Left());
}

}  // namespace ruv
