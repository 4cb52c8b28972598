// The rows of a FROM clause with several tables.
#include "engine/sql/select_join.h"

#include "engine/base/ansi_case.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "engine/core/cursor.h"
#include "engine/sql/expression.h"
#include "engine/sql/select_statement.h"
#include "engine/sql/sql_params.h"
#include "engine/storage/arrays.h"
#include "engine/storage/btree_node.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace ruv {

namespace {

// The conjuncts of the expression's root, taken out of it (it is empty
// afterwards); the caller owns them.
std::vector<TRUVExprNode*> TakeConjuncts(TRUVExpression& expression)
{
    std::vector<TRUVExprNode*> nodes;
    if (expression.Root == nullptr)
        return nodes;
    expression.FlattenAnd();
    TRUVExprNode* root = expression.Root;
    expression.Root = nullptr;
    if (root->Operator == ExprOp::And) {
        nodes = root->Children;
        root->Children.clear();
        delete root;
    } else {
        nodes.push_back(root);
    }
    return nodes;
}

// The tables of one side of a join of the chain, answering to column
// references as one operator does (for TRUVExprNode::IsJoinCondition).
class JoinChainSide : public TRUVAO {
public:
    int32_t FindFields(const std::string& fieldName, const std::string& tableName, bool keepHidden,
                       std::vector<int32_t>* found, bool unhide) override
    {
        int32_t count = 0;
        for (TRUVAO* member : Members) {
            std::vector<int32_t> inMember;
            count += member->FindFields(fieldName, tableName, keepHidden, &inMember, unhide);
        }
        if (found != nullptr)
            found->resize(found->size() + static_cast<size_t>(count), -1);
        return count;
    }

    std::vector<TRUVAO*> Members;  // not owned
};

}  // namespace

struct TRUVJoinRows::Table {
    // The hash of a remembered key: its bytes as stored (most are a few bytes:
    // an integer or a short text), mixed by multiplication.
    struct KeyHash {
        size_t operator()(const std::string& key) const noexcept
        {
            uint64_t hash = 0x9E3779B97F4A7C15ull ^ key.size();
            size_t at = 0;
            for (; at + 8 <= key.size(); at += 8) {
                uint64_t word = 0;
                std::memcpy(&word, key.data() + at, 8);
                hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
                hash ^= hash >> 32;
            }
            uint64_t rest = 0;
            std::memcpy(&rest, key.data() + at, key.size() - at);
            hash = (hash ^ rest) * 0xC4CEB9FE1A85EC53ull;
            return static_cast<size_t>(hash ^ (hash >> 29));
        }
    };

    std::string Name;
    std::string Alias;
    std::string DatabaseName;
    bool InMemory = false;
    uint8_t JoinType = JoinKind::Inner;  // how it joins the tables before it
    uint8_t FromKind = JoinKind::Inner;  // the join as written (JoinType as read may differ)
    bool CommaJoined = false;
    bool NullSide = false;  // an outer join can deliver its rows as NULL
    // Declared in this order so that the cursor goes before its probe
    // condition and the rows before the cursor.
    std::unique_ptr<TRUVExpression> Probe;
    // The table's operator: owned here until the operator tree of the join
    // takes it as one of its leaves.
    std::unique_ptr<TRUVAOTable> OwnedOperator;
    TRUVAOTable* Operator = nullptr;
    std::unique_ptr<TRUVCursorRows> Rows;
    std::vector<TRUVExprNode*> Pushed;  // conjuncts for the probe, owned until installed
    std::vector<int32_t> KeyFields;
    std::vector<std::pair<int32_t, int32_t>> DrivingFields;  // (table, field)
    std::vector<TRUVExprNodeConst*> Constants;  // owned by Probe
    std::vector<TRUVExprNodeComparison*> KeyTests;  // each key's comparison, owned by Probe
    // A probe that seeks the first key in the index SeekIndex (-1: the probe
    // is the cursor's filter).
    int32_t SeekIndex = -1;
    size_t SeekKey = 0;  // the key of the index's first column
    std::vector<uint8_t> SeekBuffer;
    // Decided when the seek index is chosen: every driving value (a column
    // of the probed column's type, no longer than it) can be sought, and
    // the probe is the sought key's comparison alone (so the records the
    // seek finds need no further test).
    bool SeekValueFits = false;
    bool SeekOnly = false;
    bool SeekFirst = false;  // the next read takes the record the seek found
    bool SeekScan = false;  // the key cannot be sought: every record is tested
    bool SeekDone = false;
    // The records each sought key found (their IDs and row buffers), so
    // that a key sought again is answered without reading the table (the
    // tables do not change while they are joined). A key's records go in
    // when its seek is complete. They are found by the driving value's
    // stored bytes (its text up to the terminator), so a key met again is
    // answered without reading it as a value. A probe by the cursor's
    // filter remembers the records its filter let through, by all its keys'
    // stored bytes (each after its length).
    struct Remembered {
        std::vector<TRUVRecordID> IDs;
        std::string Rows;  // the row buffers, one after the other
    };
    std::unordered_map<std::string, Remembered, KeyHash> SeekMemo;
    size_t SeekMemoBytes = 0;
    const Remembered* MemoRows = nullptr;  // the current probe's, when remembered
    size_t MemoAt = 0;
    bool Recording = false;
    std::string RecordingKey;
    Remembered RecordingRows;
    // A RIGHT or FULL join's table: the record IDs of its rows that matched.
    bool Unmatched = false;
    std::unordered_set<uint64_t> MatchedIDs;
    TRUVExpression* On = nullptr;  // what is left of ON; the statement's
    TRUVExpression* OnExpression = nullptr;  // the ON condition, also when nothing is left of it
    bool FilterInstalled = false;
    // Iteration.
    bool Started = false;
    bool Probing = false;
    bool Matched = false;
    bool NullDone = false;
    // A LEFT joined nested group: its first table knows the last
    // (GroupLast), the others the first (GroupHead); while GroupNull is set
    // every table of the group delivers one NULL row.
    int32_t GroupHead = -1;
    int32_t GroupLast = -1;
    bool GroupNull = false;
    // A nested group read by join rows of its own (on its first table, the
    // head): its tables are the head and the ones up to NestedEnd, each
    // knowing the head (NestedIn). Its rows are read once and kept (every
    // table's row buffer and record ID); NestedAt is the next kept row.
    std::unique_ptr<TRUVJoinRows> Nested;
    int32_t NestedIn = -1;
    int32_t NestedEnd = -1;
    std::unique_ptr<TRUVExpression> NestedTest;  // USING / NATURAL equalities
    bool NestedRead = false;
    std::vector<std::string> NestedRows;
    std::vector<TRUVRecordID> NestedIDs;  // per row, one per table
    size_t NestedAt = 0;
    // An equality of an integer column of a table before the group and one
    // of a member, of the same type, that every matching row meets (USING,
    // NATURAL or an ON conjunct): the kept rows are found by the member
    // column's stored bytes (rows whose column is NULL match nothing), so
    // each outer row tests only the rows with its value.
    int32_t NestedKeyMember = -1, NestedKeyField = -1;
    std::pair<int32_t, int32_t> NestedDriving{-1, -1};
    std::unordered_map<std::string, std::vector<size_t>, KeyHash> NestedIndex;
    const std::vector<size_t>* NestedCandidates = nullptr;  // the current outer row's, or all rows

    ~Table()
    {
        for (TRUVExprNode* node : Pushed)
            delete node;
    }
    TRUVCursor& Cursor() const { return *Operator->Cursor(); }
    bool NestedMember() const { return NestedIn >= 0 && Nested == nullptr; }
};

TRUVJoinRows::TRUVJoinRows() = default;

TRUVJoinRows::~TRUVJoinRows()
{
    try {
        ClearProbeFilters();
    } catch (...) {
        // The cursors close next in any case.
    }
}

void TRUVJoinRows::ClearProbeFilters()
{
    for (const auto& table : tables_) {
        if (table->Nested != nullptr)
            table->Nested->ClearProbeFilters();
        if (!table->FilterInstalled || table->Operator == nullptr || table->Operator->Cursor() == nullptr)
            continue;
        table->Cursor().SetExpressionFilter(nullptr);
        table->Cursor().InvalidateRecordSet();
        table->FilterInstalled = false;
    }
}

void TRUVJoinRows::LockTables()
{
    for (const auto& table : tables_) {
        table->Operator->LockTables();
        if (table->Nested != nullptr)
            table->Nested->LockTables();
    }
}

void TRUVJoinRows::UnlockTables()
{
    for (const auto& table : tables_) {
        if (table->Nested != nullptr)
            table->Nested->UnlockTables();
        table->Operator->UnlockTables();
    }
}

TRUVCursor& TRUVJoinRows::TableCursor(int32_t table) const { return tables_[static_cast<size_t>(table)]->Cursor(); }

const std::string& TRUVJoinRows::TableName(int32_t table) const { return tables_[static_cast<size_t>(table)]->Name; }

const std::string& TRUVJoinRows::TableAlias(int32_t table) const { return tables_[static_cast<size_t>(table)]->Alias; }

void TRUVJoinRows::AddTable(TRUVQuery* query, const TRUVTableReference& reference, uint8_t joinType)
{
    auto table = std::make_unique<Table>();
    table->Name = reference.TableName;
    table->Alias = reference.Alias;
    table->DatabaseName = reference.DatabaseName;
    table->InMemory = reference.InMemory;
    table->JoinType = joinType;
    table->FromKind = joinType;
    table->OwnedOperator = std::make_unique<TRUVAOTable>(query, reference, false);
    table->Operator = table->OwnedOperator.get();
    table->Operator->Open();
    table->Rows = std::make_unique<TRUVCursorRows>(table->Cursor());
    tables_.push_back(std::move(table));
}

int32_t TRUVJoinRows::FindTable(const std::string& tableName) const
{
    for (size_t i = 0; i < tables_.size(); ++i)
        if ((!tables_[i]->Alias.empty() && AnsiSameText(tables_[i]->Alias, tableName)) ||
            AnsiSameText(tables_[i]->Name, tableName))
            return static_cast<int32_t>(i);
    throw ERUVException::Fmt(30115, "Table '%s' is not in the FROM clause", tableName.c_str());
}

std::pair<int32_t, int32_t> TRUVJoinRows::FindField(const std::string& tableName, const std::string& fieldName) const
{
    if (!tableName.empty()) {
        const int32_t table = FindTable(tableName);
        const int32_t field = TableCursor(table).TableFieldDefs.IndexOfName(fieldName);
        if (field >= 0)
            return {table, field};
    } else {
        for (int32_t table = 0; table < TableCount(); ++table) {
            const int32_t field = TableCursor(table).TableFieldDefs.IndexOfName(fieldName);
            if (field >= 0)
                return {table, field};
        }
    }
    throw ERUVException::Fmt(30115, "Field '%s' not found", fieldName.c_str());
}

uint64_t TRUVJoinRows::TablesOf(TRUVExprNode* node) const
{
    if (auto* field = dynamic_cast<TRUVExprNodeField*>(node)) {
        const int32_t table = FindField(field->TableName, field->FieldName).first;
        return table < 64 ? uint64_t(1) << table : 0;
    }
    uint64_t tables = 0;
    for (TRUVExprNode* child : node->Children)
        tables |= TablesOf(child);
    return tables;
}

void TRUVJoinRows::BindNode(TRUVExprNode* node) const
{
    if (auto* field = dynamic_cast<TRUVExprNodeField*>(node)) {
        const auto [table, fieldNo] = FindField(field->TableName, field->FieldName);
        const Table& source = *tables_[static_cast<size_t>(table)];
        field->BindToCursor(&source.Cursor());
        field->BindToRecordBuffer(source.Rows->Buffer());
        return;
    }
    for (TRUVExprNode* child : node->Children)
        BindNode(child);
}

void TRUVJoinRows::Bind(TRUVExpression& expression) const
{
    if (expression.Root == nullptr)
        return;
    BindNode(expression.Root);
    expression.Root->PrepareConstantTypes();
}

void TRUVJoinRows::AddKey(int32_t table, int32_t field, int32_t drivingTable, int32_t drivingField)
{
    Table& probed = *tables_[static_cast<size_t>(table)];
    probed.KeyFields.push_back(field);
    probed.DrivingFields.emplace_back(drivingTable, drivingField);
}

void TRUVJoinRows::CheckUnambiguous(const TRUVExprNodeField& field, int32_t tableCount, int32_t error) const
{
    if (!field.TableName.empty())
        return;
    int32_t found = 0;
    for (int32_t table = 0; table < tableCount; ++table)
        if (TableCursor(table).TableFieldDefs.IndexOfName(field.FieldName) >= 0)
            ++found;
    if (found > 1)
        throw ERUVException::Fmt(error, "Ambiguous field reference to '%s'", field.FieldName.c_str());
}

bool TRUVJoinRows::TakeKey(TRUVExprNode* node, int32_t table)
{
    if (node->Operator != ExprOp::Equal || node->ChildCount() != 2 || node->CaseInsensitive || node->PartialCompare)
        return false;
    auto* first = dynamic_cast<TRUVExprNodeField*>(node->Child(0));
    auto* second = dynamic_cast<TRUVExprNodeField*>(node->Child(1));
    if (first == nullptr || second == nullptr)
        return false;
    // An unqualified column that any two tables of the FROM clause have is
    // ambiguous, also when only one of them is read before the table.
    CheckUnambiguous(*first, TableCount(), 10404);
    CheckUnambiguous(*second, TableCount(), 10405);
    // A join equality between the tables read before the table and the table.
    JoinChainSide before, own;
    for (int32_t t = 0; t < TableCount(); ++t)
        if (position_[static_cast<size_t>(t)] < position_[static_cast<size_t>(table)])
            before.Members.push_back(tables_[static_cast<size_t>(t)]->Operator);
    own.Members.push_back(tables_[static_cast<size_t>(table)]->Operator);
    if (!node->IsJoinCondition(&before, &own))
        return false;
    auto a = FindField(first->TableName, first->FieldName);
    auto b = FindField(second->TableName, second->FieldName);
    if (a.first != table)
        std::swap(a, b);
    AddKey(table, a.second, b.first, b.second);
    return true;
}

void TRUVJoinRows::RaiseIfSameTableEquality(TRUVExprNode* node) const
{
    if (node->Operator != ExprOp::Equal || node->ChildCount() != 2)
        return;
    auto* first = dynamic_cast<TRUVExprNodeField*>(node->Child(0));
    auto* second = dynamic_cast<TRUVExprNodeField*>(node->Child(1));
    if (first == nullptr || second == nullptr)
        return;
    const auto a = FindField(first->TableName, first->FieldName);
    const auto b = FindField(second->TableName, second->FieldName);
    if (a.first == b.first)
        throw ERUVException::Fmt(10334,
                                 "Both join fields are from the same table. Field1 = '%s', Field2 = '%s', No1 = %d, "
                                 "No2 = %d.",
                                 first->FieldName.c_str(), second->FieldName.c_str(), a.second, b.second);
}

void TRUVJoinRows::InstallProbe(int32_t tableNo)
{
    Table& table = *tables_[static_cast<size_t>(tableNo)];
    if (table.KeyFields.empty() && table.Pushed.empty())
        return;
    table.Probe = std::make_unique<TRUVExpression>();
    const TRUVFieldDefs& fields = table.Cursor().TableFieldDefs;
    for (int32_t field : table.KeyFields) {
        auto* fieldNode = new TRUVExprNodeField(nullptr, table.Name, fields.GetFieldDef(field)->Name);
        auto* constant = new TRUVExprNodeConst();
        table.Constants.push_back(constant);
        // SQL null semantics: a NULL never equals anything.
        auto* test = new TRUVExprNodeComparison(ExprOp::Equal, fieldNode, constant, true, false, false);
        table.KeyTests.push_back(test);
        table.Probe->AddCondition(test);
    }
    std::vector<TRUVExprNode*> pushed;
    pushed.swap(table.Pushed);
    for (TRUVExprNode* node : pushed)
        table.Probe->AddCondition(node);
    table.SeekOnly = table.SeekIndex >= 0 && table.KeyFields.size() == 1 && pushed.empty();
    if (table.SeekIndex < 0) {
        table.Cursor().SetExpressionFilter(table.Probe.get());
        table.FilterInstalled = true;
        return;
    }
    // A seeking probe tests its conditions itself, on the table's row.
    for (TRUVExprNodeComparison* test : table.KeyTests) {
        test->Child(0)->BindToCursor(&table.Cursor());
        test->Child(0)->BindToRecordBuffer(table.Rows->Buffer());
    }
    for (TRUVExprNode* node : pushed)
        BindNode(node);
    table.Probe->Root->PrepareConstantTypes();
}

void TRUVJoinRows::ChooseSeekIndex(int32_t tableNo)
{
    Table& table = *tables_[static_cast<size_t>(tableNo)];
    TRUVCursor& cursor = table.Cursor();
    for (int32_t i = 0; i < cursor.IndexDefs.GetCount(); ++i) {
        TRUVIndexDef* index = cursor.IndexDefs.GetIndexDef(i);
        if (index->GetColumnCount() == 0)
            continue;
        const TRUVIndexColumn& first = index->GetColumn(0);
        for (size_t k = 0; k < table.KeyFields.size(); ++k) {
            const TRUVFieldDef* def = cursor.TableFieldDefs.GetFieldDef(table.KeyFields[k]);
            const auto [drivingTable, drivingField] = table.DrivingFields[k];
            const TRUVFieldDef* driving = TableCursor(drivingTable).TableFieldDefs.GetFieldDef(drivingField);
            // The driving value goes into the key unchanged only from a
            // column of the same type.
            if (!AnsiSameText(first.FieldName, def->Name) || def->AdvancedType != driving->AdvancedType ||
                (IsStringAdvancedType(def->AdvancedType) && first.CaseInsensitive))
                continue;
            cursor.SetIndexName(index->Name);
            if (cursor.CurrentIndexID == -1)
                return;
            table.SeekIndex = i;
            table.SeekKey = k;
            table.SeekBuffer.assign(static_cast<size_t>(std::max(cursor.KeyBufferSize, cursor.RecordBufferSize)), 0);
            // A value read from an integer column fits a column of its
            // type; a text one when the probed column is not shorter.
            const TRUVBaseFieldType type = def->BaseType;
            const bool integer = type == BaseType::Int8 || type == BaseType::Int16 || type == BaseType::Int32 ||
                                 type == BaseType::UInt8 || type == BaseType::UInt16 || type == BaseType::UInt32 ||
                                 type == BaseType::Int64;
            table.SeekValueFits = driving->BaseType == type &&
                                  (integer || (IsTextBaseType(type) && !IsBLOBBaseType(type) && driving->Size <= def->Size));
            return;
        }
    }
}

void TRUVJoinRows::Open(TRUVQuery* query, const std::vector<std::unique_ptr<TRUVTableReference>>& from,
                        TRUVExpression* where)
{
    std::vector<const TRUVTableReference*> references;
    for (const auto& reference : from)
        references.push_back(reference.get());
    Open(query, references, where);
}

void TRUVJoinRows::AddNestedGroup(TRUVQuery* query, const TRUVTableReference& join)
{
    auto nested = std::make_unique<TRUVJoinRows>();
    nested->Open(query, std::vector<const TRUVTableReference*>{&join}, nullptr);
    // The group's tables again, for the names, the row buffers and the
    // conditions of the outer joins.
    const int32_t head = TableCount();
    for (int32_t t = 0; t < nested->TableCount(); ++t) {
        const Table& source = *nested->tables_[static_cast<size_t>(t)];
        TRUVTableReference plain;
        plain.DatabaseName = source.DatabaseName;
        plain.TableName = source.Name;
        plain.Alias = source.Alias;
        plain.InMemory = source.InMemory;
        AddTable(query, plain, t == 0 ? join.JoinType : JoinKind::Inner);
        tables_.back()->NestedIn = head;
    }
    Table& first = *tables_[static_cast<size_t>(head)];
    first.Nested = std::move(nested);
    first.NestedEnd = TableCount();
}

void TRUVJoinRows::PlaceNestedCondition(int32_t head, const TRUVTableReference& join)
{
    Table& table = *tables_[static_cast<size_t>(head)];
    auto test = std::make_unique<TRUVExpression>();
    // The first table in [from, to) with the field.
    const auto findIn = [&](const std::string& name, int32_t from, int32_t to, int32_t& tableNo, int32_t& field) {
        for (tableNo = from; tableNo < to; ++tableNo) {
            field = TableCursor(tableNo).TableFieldDefs.IndexOfName(name);
            if (field >= 0)
                return true;
        }
        return false;
    };
    const auto fieldNode = [&](int32_t tableNo, int32_t field) {
        const Table& source = *tables_[static_cast<size_t>(tableNo)];
        auto* node = new TRUVExprNodeField(nullptr, source.Alias.empty() ? source.Name : source.Alias,
                                           source.Cursor().TableFieldDefs.GetFieldDef(field)->Name);
        node->BindToCursor(&source.Cursor());
        node->BindToRecordBuffer(source.Rows->Buffer());
        return node;
    };
    // SQL null semantics: a NULL never equals anything.
    const auto addEquality = [&](int32_t leftTable, int32_t leftField, int32_t rightTable, int32_t rightField) {
        test->AddCondition(new TRUVExprNodeComparison(ExprOp::Equal, fieldNode(leftTable, leftField),
                                                      fieldNode(rightTable, rightField), true, false, false));
    };
    for (const std::string& name : join.UsingNames) {
        int32_t leftTable = -1, leftField = -1, rightTable = -1, rightField = -1;
        if (!findIn(name, 0, head, leftTable, leftField))
            throw ERUVException::Fmt(10331,
                                     "Invalid field for join operation. Table name = '%s', FieldName = '%s', i = "
                                     "%d, FieldExists = %d",
                                     tables_.front()->Name.c_str(), name.c_str(), head, 0);
        if (!findIn(name, head, table.NestedEnd, rightTable, rightField))
            throw ERUVException::Fmt(10332,
                                     "Invalid field for join operation. Table name = '%s', FieldName = '%s', i = "
                                     "%d, FieldExists = %d",
                                     table.Name.c_str(), name.c_str(), head, 0);
        addEquality(leftTable, leftField, rightTable, rightField);
    }
    if (join.Natural) {
        std::vector<std::string> names;
        for (int32_t member = head; member < table.NestedEnd; ++member) {
            const TRUVFieldDefs& fields = TableCursor(member).TableFieldDefs;
            for (int32_t field = 0; field < fields.GetCount(); ++field) {
                const std::string& name = fields.GetFieldDef(field)->Name;
                bool seen = false;
                for (const std::string& other : names)
                    seen = seen || SameNameAscii(other, name);
                int32_t leftTable = -1, leftField = -1;
                if (seen || !findIn(name, 0, head, leftTable, leftField))
                    continue;
                names.push_back(name);
                addEquality(leftTable, leftField, member, field);
            }
        }
    }
    if (!test->IsEmpty()) {
        test->Root->PrepareConstantTypes();
        table.NestedTest = std::move(test);
    }
    if (join.OnCondition != nullptr) {
        TRUVExpression& on = *join.OnCondition;
        table.OnExpression = &on;
        if (!on.IsEmpty()) {
            Bind(on);
            table.On = &on;
        }
    }
    ChooseNestedKey(head);
}

void TRUVJoinRows::ChooseNestedKey(int32_t head)
{
    Table& table = *tables_[static_cast<size_t>(head)];
    const auto integerColumn = [&](int32_t tableNo, int32_t field) {
        const TRUVBaseFieldType type = TableCursor(tableNo).TableFieldDefs.GetFieldDef(field)->BaseType;
        return type == BaseType::Int8 || type == BaseType::Int16 || type == BaseType::Int32 ||
               type == BaseType::UInt8 || type == BaseType::UInt16 || type == BaseType::UInt32 ||
               type == BaseType::Int64;
    };
    // An equality that SQL null semantics compares, between an integer
    // column before the group and a member's of the same type.
    for (TRUVExpression* expression : {table.NestedTest.get(), table.On}) {
        if (expression == nullptr || expression->Root == nullptr)
            continue;
        TRUVExprNode* root = expression->Root;
        const std::vector<TRUVExprNode*> single{root};
        for (TRUVExprNode* node : root->Operator == ExprOp::And ? root->Children : single) {
            auto* comparison = dynamic_cast<TRUVExprNodeComparison*>(node);
            if (comparison == nullptr || comparison->Operator != ExprOp::Equal || !comparison->NullCodes ||
                comparison->ChildCount() != 2 || comparison->CaseInsensitive || comparison->PartialCompare)
                continue;
            auto* first = dynamic_cast<TRUVExprNodeField*>(comparison->Child(0));
            auto* second = dynamic_cast<TRUVExprNodeField*>(comparison->Child(1));
            if (first == nullptr || second == nullptr)
                continue;
            auto a = FindField(first->TableName, first->FieldName);
            auto b = FindField(second->TableName, second->FieldName);
            if (a.first >= head)
                std::swap(a, b);
            if (a.first >= head || b.first < head || b.first >= table.NestedEnd || !integerColumn(a.first, a.second) ||
                TableCursor(a.first).TableFieldDefs.GetFieldDef(a.second)->BaseType !=
                    TableCursor(b.first).TableFieldDefs.GetFieldDef(b.second)->BaseType)
                continue;
            table.NestedDriving = a;
            table.NestedKeyMember = b.first;
            table.NestedKeyField = b.second;
            return;
        }
    }
}

void TRUVJoinRows::ReadNestedRows(int32_t head)
{
    Table& table = *tables_[static_cast<size_t>(head)];
    if (table.NestedRead)
        return;
    TRUVJoinRows& rows = *table.Nested;
    std::string bytes;
    while (rows.Next()) {
        rows.SaveRow(bytes);
        table.NestedRows.push_back(bytes);
        for (int32_t t = 0; t < rows.TableCount(); ++t)
            table.NestedIDs.push_back(rows.TableCursor(t).CurrentRecordID);
    }
    rows.ClearProbeFilters();
    table.NestedRead = true;
    if (table.NestedKeyMember < 0)
        return;
    // The member column's bytes in each kept row.
    size_t offset = 0;
    for (int32_t member = head; member < table.NestedKeyMember; ++member)
        offset += static_cast<size_t>(TableCursor(member).RecordBufferSize);
    const TRUVFieldDef& def = *TableCursor(table.NestedKeyMember).TableFieldDefs.GetFieldDef(table.NestedKeyField);
    for (size_t row = 0; row < table.NestedRows.size(); ++row) {
        const char* buffer = table.NestedRows[row].data() + offset;
        if (GetBufferBit(table.NestedKeyField, buffer))
            continue;
        table.NestedIndex[std::string(buffer + def.BufferOffset, static_cast<size_t>(def.BufferDataSize))].push_back(
            row);
    }
}

void TRUVJoinRows::RestoreNestedRow(int32_t head, size_t row)
{
    Table& table = *tables_[static_cast<size_t>(head)];
    const std::string& bytes = table.NestedRows[row];
    const auto count = static_cast<size_t>(table.NestedEnd - head);
    size_t offset = 0;
    for (size_t i = 0; i < count; ++i) {
        Table& member = *tables_[static_cast<size_t>(head) + i];
        TRUVCursor& cursor = member.Cursor();
        const auto size = static_cast<size_t>(cursor.RecordBufferSize);
        std::memcpy(member.Rows->Buffer(), bytes.data() + offset, size);
        offset += size;
        // The record as a read leaves it (BLOBs are read by its record ID).
        cursor.RecordBuffer = member.Rows->Buffer();
        cursor.CurrentRecordID = table.NestedIDs[row * count + i];
        cursor.Bof = cursor.Eof = false;
    }
}

void TRUVJoinRows::SetNestedNull(int32_t head)
{
    for (int32_t t = head; t < tables_[static_cast<size_t>(head)]->NestedEnd; ++t)
        tables_[static_cast<size_t>(t)]->Rows->SetNullRow();
}

void TRUVJoinRows::SetStepNull(int32_t tableNo)
{
    if (tables_[static_cast<size_t>(tableNo)]->Nested != nullptr)
        SetNestedNull(tableNo);
    else
        tables_[static_cast<size_t>(tableNo)]->Rows->SetNullRow();
}

bool TRUVJoinRows::NextNestedStep(int32_t head, int32_t level)
{
    Table& table = *tables_[static_cast<size_t>(head)];
    ReadNestedRows(head);
    const size_t rowCount = table.NestedRows.size();
    if (level == base_) {
        // Its rows that matched none, or all of them when it drives.
        while (table.NestedAt < rowCount) {
            const size_t row = table.NestedAt++;
            if (phase_ >= 0 && table.MatchedIDs.count(row) != 0)
                continue;
            RestoreNestedRow(head, row);
            return true;
        }
        return false;
    }
    if (!table.Started) {
        table.Started = true;
        table.Matched = false;
        table.NullDone = false;
        table.Probing = true;
        table.NestedAt = 0;
        table.NestedCandidates = nullptr;
        if (table.NestedKeyMember >= 0) {
            // Only the kept rows with the outer row's value can match.
            static const std::vector<size_t> none;
            table.NestedCandidates = &none;
            const auto [drivingTable, drivingField] = table.NestedDriving;
            const Table& driving = *tables_[static_cast<size_t>(drivingTable)];
            const uint8_t* row = driving.Rows->Buffer();
            if (!GetBufferBit(drivingField, row)) {
                const TRUVFieldDef& def = *driving.Cursor().TableFieldDefs.GetFieldDef(drivingField);
                const auto found = table.NestedIndex.find(std::string(
                    reinterpret_cast<const char*>(row + def.BufferOffset), static_cast<size_t>(def.BufferDataSize)));
                if (found != table.NestedIndex.end())
                    table.NestedCandidates = &found->second;
            }
        }
    }
    if (table.Probing) {
        const size_t candidateCount = table.NestedCandidates != nullptr ? table.NestedCandidates->size() : rowCount;
        while (table.NestedAt < candidateCount) {
            const size_t at = table.NestedAt++;
            const size_t row = table.NestedCandidates != nullptr ? (*table.NestedCandidates)[at] : at;
            RestoreNestedRow(head, row);
            if ((table.NestedTest != nullptr && !table.NestedTest->IsTrue()) ||
                (table.On != nullptr && !table.On->IsTrue()))
                continue;
            table.Matched = true;
            if (table.Unmatched)
                table.MatchedIDs.insert(row);
            return true;
        }
        table.Probing = false;
    }
    if (table.JoinType == JoinKind::Left && !table.Matched && !table.NullDone) {
        table.NullDone = true;
        SetNestedNull(head);
        return true;
    }
    return false;
}

void TRUVJoinRows::Open(TRUVQuery* query, const std::vector<const TRUVTableReference*>& from, TRUVExpression* where)
{
    OpenChain(query, from, where);
    if (where_ != nullptr && TableCount() > 1) {
        // The conditions are placed on an operator tree of the join's own.
        ownRoot_ = std::make_unique<TRUVAOJoin>(nullptr);
        PlaceWhere(*ownRoot_);
    }
    FinishOpen();
}

void TRUVJoinRows::Open(TRUVQuery* query, const std::vector<std::unique_ptr<TRUVTableReference>>& from,
                        TRUVExpression* where, TRUVAOJoin& root)
{
    std::vector<const TRUVTableReference*> references;
    for (const auto& reference : from)
        references.push_back(reference.get());
    OpenChain(query, references, where);
    PlaceWhere(root);
    FinishOpen();
}

void TRUVJoinRows::OpenChain(TRUVQuery* query, const std::vector<const TRUVTableReference*>& from,
                             TRUVExpression* where)
{
    where_ = where;
    // The chain: each reference of the comma list, with its joins.
    std::vector<const TRUVTableReference*> joined;
    // Nested joins, "a JOIN (b JOIN c ON ...) ON ...": the nested group's
    // first and last table in the chain, whether it is LEFT joined, whether
    // it holds LEFT joins.
    struct NestedGroup {
        int32_t Head, Last;
        bool OuterLeft, InnerLeft;
    };
    std::vector<NestedGroup> nestedGroups;
    // Every explicit join with the tables it joins: [Head, End), the tables
    // before Head being the other side.
    struct JoinRange {
        const TRUVTableReference* Join;
        int32_t Head, End;
    };
    std::vector<JoinRange> joinRanges;
    // (A group with LEFT joins read as part of the chain tests the outer ON
    // on whole rows, which the unmatched rows of a RIGHT or FULL join are
    // not.)
    bool rightOrFull = false;
    for (const TRUVTableReference* reference : from)
        for (const auto& join : reference->Joins)
            rightOrFull = rightOrFull || join->JoinType == JoinKind::Right || join->JoinType == JoinKind::Full;
    auto addPlain = [&](const TRUVTableReference& join) {
        TRUVTableReference plain;
        plain.DatabaseName = join.DatabaseName;
        plain.TableName = join.TableName;
        plain.Alias = join.Alias;
        plain.InMemory = join.InMemory;
        joinRanges.push_back({&join, TableCount(), TableCount() + 1});
        AddTable(query, plain, join.JoinType);
        joined.push_back(&join);
    };
    for (size_t i = 0; i < from.size(); ++i) {
        AddTable(query, *from[i], JoinKind::Cross);
        tables_.back()->CommaJoined = i > 0;
        joined.push_back(nullptr);
        for (const auto& join : from[i]->Joins) {
            if (join->Joins.empty()) {
                addPlain(*join);
                continue;
            }
            // Joins with ON conditions nest, one level deep, and read as one
            // chain: an inner or LEFT join of a group of inner joins, or an
            // inner join of a group of inner and LEFT joins. The outer ON's
            // conjuncts of the tables up to the group's first table stay
            // with that table; the others are tested once the whole group is
            // read. A LEFT joined group delivers its tables NULL together
            // when no whole row of it matches.
            const auto withOn = [](const TRUVTableReference& reference) {
                return !reference.Natural && reference.UsingNames.empty() && reference.OnCondition != nullptr;
            };
            const bool outerLeft = join->JoinType == JoinKind::Left;
            bool nestable = (join->JoinType == JoinKind::Inner || outerLeft) && withOn(*join);
            bool innerLeft = false;
            for (const auto& nested : join->Joins) {
                innerLeft = innerLeft || nested->JoinType == JoinKind::Left;
                nestable = nestable && withOn(*nested) && nested->Joins.empty() &&
                           (nested->JoinType == JoinKind::Inner || (nested->JoinType == JoinKind::Left && !outerLeft));
            }
            if (!nestable || (innerLeft && rightOrFull)) {
                // Any other group is read by join rows of its own.
                joinRanges.push_back({join.get(), TableCount(), -1});
                AddNestedGroup(query, *join);
                joinRanges.back().End = TableCount();
                joined.push_back(join.get());
                while (joined.size() < tables_.size())
                    joined.push_back(nullptr);
                continue;
            }
            const auto head = static_cast<int32_t>(tables_.size());
            addPlain(*join);
            for (const auto& nested : join->Joins)
                addPlain(*nested);
            // The outer join joins the whole group.
            joinRanges[joinRanges.size() - 1 - join->Joins.size()].End = TableCount();
            nestedGroups.push_back({head, static_cast<int32_t>(tables_.size()) - 1, outerLeft, innerLeft});
        }
    }
    // An explicit join other than a cross join needs at least one pair of
    // columns to join on (its USING names, the equal names of NATURAL, the
    // column equalities between its sides in ON or, for an inner join, in
    // WHERE); counted before the conditions are placed, raised after the
    // errors of its ON condition.
    std::vector<int32_t> emptyJoins;
    for (const JoinRange& range : joinRanges)
        if (JoinPairCount(*range.Join, range.Head, range.End) == 0)
            emptyJoins.push_back(range.Head);

    for (const NestedGroup& group : nestedGroups) {
        const int32_t head = group.Head;
        TRUVExpression& outer = *joined[static_cast<size_t>(head)]->OnCondition;
        // With LEFT joins in the group, after the NULL rows they deliver.
        if (group.InnerLeft && groupFilter_ == nullptr)
            groupFilter_ = std::make_unique<TRUVExpression>();
        TRUVExpression& target =
            group.InnerLeft ? *groupFilter_ : *joined[static_cast<size_t>(group.Last)]->OnCondition;
        if (group.OuterLeft) {
            for (int32_t t = head + 1; t <= group.Last; ++t) {
                tables_[static_cast<size_t>(t)]->NullSide = true;
                tables_[static_cast<size_t>(t)]->GroupHead = head;
            }
            tables_[static_cast<size_t>(head)]->GroupLast = group.Last;
        }
        const uint64_t upToHead = head + 1 >= 64 ? ~uint64_t(0) : (uint64_t(1) << (head + 1)) - 1;
        for (TRUVExprNode* node : TakeConjuncts(outer)) {
            uint64_t tables = 0;
            try {
                tables = TablesOf(node);
            } catch (...) {
                delete node;
                throw;
            }
            if ((tables & ~upToHead) == 0)
                outer.AddCondition(node);
            else
                target.AddCondition(node);
        }
    }

    // The reading order: the tables in FROM order, except that a RIGHT join
    // of the first two tables reads its right table first (a LEFT join the
    // other way round). Outer joins mark the sides they can deliver as NULL.
    // A nested group read by its own join rows is one step.
    for (int32_t t = 0; t < TableCount(); ++t) {
        const Table& table = *tables_[static_cast<size_t>(t)];
        if (table.NestedMember()) {
            position_.push_back(position_[static_cast<size_t>(table.NestedIn)]);
            continue;
        }
        position_.push_back(StepCount());
        order_.push_back(t);
    }
    for (int32_t j = 1; j < TableCount(); ++j) {
        Table& table = *tables_[static_cast<size_t>(j)];
        if (table.NestedMember())
            continue;
        if (table.JoinType == JoinKind::Left) {
            table.NullSide = true;
        } else if (table.JoinType == JoinKind::Right && j == 1 && table.Nested == nullptr) {
            std::swap(order_[0], order_[1]);
            std::swap(position_[0], position_[1]);
            tables_[0]->JoinType = JoinKind::Left;
            tables_[0]->NullSide = true;
            table.JoinType = JoinKind::Inner;
        } else if ((table.JoinType == JoinKind::Right || table.JoinType == JoinKind::Full) && groupFilter_ != nullptr) {
            // (A group's conditions are tested on whole rows, which the
            // unmatched rows are not.)
            throw ERUVException(30420, "Error - the SELECT with a RIGHT or FULL join after a nested LEFT join "
                                       "statement is not available yet");
        } else if (table.JoinType == JoinKind::Right || table.JoinType == JoinKind::Full) {
            // The rows of the tables before it joined to it (inner for
            // RIGHT, left for FULL), then its rows that matched none, every
            // table before it NULL.
            for (int32_t before = 0; before < j; ++before)
                tables_[static_cast<size_t>(before)]->NullSide = true;
            table.NullSide = table.JoinType == JoinKind::Full;
            table.JoinType = table.JoinType == JoinKind::Full ? JoinKind::Left : JoinKind::Inner;
            table.Unmatched = true;
            unmatchedTables_.push_back(j);
        }
    }

    // Explicit joins: USING, NATURAL and ON, placed on the side they probe.
    for (int32_t j = 1; j < TableCount(); ++j) {
        const TRUVTableReference* join = joined[static_cast<size_t>(j)];
        if (join == nullptr || join->JoinType == JoinKind::Cross)
            continue;
        if (tables_[static_cast<size_t>(j)]->Nested != nullptr) {
            PlaceNestedCondition(j, *join);
            continue;
        }
        const bool right = join->JoinType == JoinKind::Right && j == 1;
        const int32_t probed = right ? 0 : j;
        Table& table = *tables_[static_cast<size_t>(probed)];
        const TRUVFieldDefs& fields = tables_[static_cast<size_t>(j)]->Cursor().TableFieldDefs;
        auto findBefore = [&](const std::string& name, int32_t& drivingTable, int32_t& drivingField) {
            for (int32_t t = 0; t < j; ++t) {
                drivingField = TableCursor(t).TableFieldDefs.IndexOfName(name);
                if (drivingField >= 0) {
                    drivingTable = t;
                    return true;
                }
            }
            return false;
        };
        // A pair of j's field and an earlier table's, keyed on the probed side.
        auto addPair = [&](int32_t field, int32_t earlierTable, int32_t earlierField) {
            if (right)
                AddKey(0, earlierField, j, field);
            else
                AddKey(j, field, earlierTable, earlierField);
        };
        for (const std::string& name : join->UsingNames) {
            const int32_t field = fields.IndexOfName(name);
            int32_t drivingTable = -1, drivingField = -1;
            if (!findBefore(name, drivingTable, drivingField))
                throw ERUVException::Fmt(10331,
                                         "Invalid field for join operation. Table name = '%s', FieldName = '%s', i = "
                                         "%d, FieldExists = %d",
                                         tables_.front()->Name.c_str(), name.c_str(), j, 0);
            if (field < 0)
                throw ERUVException::Fmt(10332,
                                         "Invalid field for join operation. Table name = '%s', FieldName = '%s', i = "
                                         "%d, FieldExists = %d",
                                         tables_[static_cast<size_t>(j)]->Name.c_str(), name.c_str(), j, 0);
            addPair(field, drivingTable, drivingField);
        }
        if (join->Natural) {
            for (int32_t field = 0; field < fields.GetCount(); ++field) {
                int32_t drivingTable = -1, drivingField = -1;
                if (findBefore(fields.GetFieldDef(field)->Name, drivingTable, drivingField))
                    addPair(field, drivingTable, drivingField);
            }
        }
        if (join->OnCondition != nullptr) {
            TRUVExpression& on = *join->OnCondition;
            // The join equalities between the tables before j and j become
            // its keys.
            JoinChainSide before, own;
            for (int32_t t = 0; t < j; ++t)
                before.Members.push_back(tables_[static_cast<size_t>(t)]->Operator);
            own.Members.push_back(tables_[static_cast<size_t>(j)]->Operator);
            TRUVFields first, second;
            on.ExtractJoinFields(&before, &own, first, second);
            for (size_t k = 0; k < first.Items.size(); ++k) {
                auto a = FindField(first.Items[k].TableName, first.Items[k].FieldName);
                auto b = FindField(second.Items[k].TableName, second.Items[k].FieldName);
                if (a.first != j)
                    std::swap(a, b);
                addPair(a.second, b.first, b.second);
            }
            for (TRUVExprNode* node : TakeConjuncts(on)) {
                try {
                    RaiseIfSameTableEquality(node);
                    if (TablesOf(node) == (uint64_t(1) << probed)) {
                        table.Pushed.push_back(node);
                    } else {
                        on.AddCondition(node);
                    }
                } catch (...) {
                    delete node;
                    throw;
                }
            }
            table.OnExpression = &on;
            if (!on.IsEmpty()) {
                Bind(on);
                table.On = &on;
            }
        }
    }

    if (!emptyJoins.empty())
        throw ERUVException::Fmt(10333, "Empty field list, item count = %d", 0);

    // WHERE: the join equalities of comma lists and inner joins become
    // keys; the rest goes back to WHERE, to be placed on the operator tree
    // (PlaceWhere).
    if (where_ != nullptr) {
        rest_ = std::make_unique<TRUVExpression>();
        for (TRUVExprNode* node : TakeConjuncts(*where_)) {
            try {
                uint64_t tables = 0;
                try {
                    tables = TablesOf(node);
                } catch (const ERUVException& e) {
                    // No table of the join has the column: it may name a
                    // column of the select list (the statement's second
                    // placement).
                    if (e.NativeError() != 30115)
                        throw;
                    where_->AddCondition(node);
                    continue;
                }
                const int32_t highest = HighestTable(tables);
                const bool single = tables != 0 && (tables & (tables - 1)) == 0;
                if (!single && highest >= 0 && InnerSide(highest) && TakeKey(node, highest)) {
                    if (tables_[static_cast<size_t>(highest)]->CommaJoined)
                        tables_[static_cast<size_t>(highest)]->JoinType = JoinKind::Inner;
                    delete node;
                } else {
                    where_->AddCondition(node);
                }
            } catch (...) {
                delete node;
                throw;
            }
        }
    }
}

int32_t TRUVJoinRows::HighestTable(uint64_t tables) const
{
    int32_t highest = -1;
    for (int32_t t = 0; t < TableCount() && t < 64; ++t)
        if (((tables >> t) & 1) != 0 &&
            (highest < 0 || position_[static_cast<size_t>(t)] > position_[static_cast<size_t>(highest)]))
            highest = t;
    return highest;
}

bool TRUVJoinRows::InnerSide(int32_t tableNo) const
{
    // (The unmatched rows of a RIGHT join's table must meet its WHERE
    // conjuncts after they are read; a nested group's rows are tested whole.)
    const Table& table = *tables_[static_cast<size_t>(tableNo)];
    return table.NestedIn < 0 && !table.NullSide && !table.Unmatched &&
           (position_[static_cast<size_t>(tableNo)] == 0 || table.JoinType == JoinKind::Inner ||
            table.JoinType == JoinKind::Cross);
}

void TRUVJoinRows::PlaceWhere(TRUVAOJoin& root)
{
    // The operator tree of the FROM clause, left-deep in FROM order: a join
    // of the tree so far and the next table (or nested group) by the join
    // as written; the table operators are its leaves. A nested group is
    // the tree of its tables.
    std::vector<TRUVAOTable*> leaves;
    const auto leaf = [&](int32_t t) -> std::unique_ptr<TRUVAO> {
        Table& table = *tables_[static_cast<size_t>(t)];
        leaves.push_back(table.Operator);
        return std::move(table.OwnedOperator);
    };
    std::vector<int32_t> steps;
    for (int32_t t = 0; t < TableCount(); ++t)
        if (!tables_[static_cast<size_t>(t)]->NestedMember())
            steps.push_back(t);
    std::unique_ptr<TRUVAO> tree = leaf(steps.front());
    for (size_t i = 1; i < steps.size(); ++i) {
        const int32_t t = steps[i];
        const Table& table = *tables_[static_cast<size_t>(t)];
        std::unique_ptr<TRUVAO> right = leaf(t);
        if (table.Nested != nullptr)
            for (int32_t member = t + 1; member < table.NestedEnd; ++member)
                right = std::make_unique<TRUVAOJoin>(std::move(right), leaf(member), JoinKind::Inner);
        // (A comma-joined table with a WHERE equality is an inner join.)
        const uint8_t kind = table.CommaJoined ? table.JoinType : table.FromKind;
        if (i + 1 == steps.size())
            root.SetJoinInputs(std::move(tree), std::move(right), kind);
        else
            tree = std::make_unique<TRUVAOJoin>(std::move(tree), std::move(right), kind);
    }
    if (steps.size() == 1)
        root.SetJoinInputs(std::move(tree), nullptr, JoinKind::Cross);
    if (where_ == nullptr || rest_ == nullptr)
        return;
    // Each conjunct settles on the lowest operator that can evaluate it
    // where the joins above let it in (a LEFT join into its left input
    // only, a RIGHT join into its right only, a FULL join into neither).
    where_->DistributeConditions(&root, false);
    // A table's conjuncts go into its probe (or filter) when it is read on
    // the inner side of its joins; the others, and those of the joins, are
    // tested on whole rows.
    TRUVExpression placed;
    for (size_t i = 0; i < leaves.size(); ++i) {
        leaves[i]->ReturnConditions(placed);
        int32_t tableNo = 0;
        while (tables_[static_cast<size_t>(tableNo)]->Operator != leaves[i])
            ++tableNo;
        for (TRUVExprNode* node : TakeConjuncts(placed)) {
            try {
                if (InnerSide(tableNo) && TablesOf(node) == (uint64_t(1) << tableNo))
                    tables_[static_cast<size_t>(tableNo)]->Pushed.push_back(node);
                else
                    rest_->AddCondition(node);
            } catch (...) {
                delete node;
                throw;
            }
        }
    }
    root.ReturnConditions(placed);
    for (TRUVExprNode* node : TakeConjuncts(placed))
        rest_->AddCondition(node);
    // What no operator took: a column the tables have (an unqualified name
    // more than one of them has means the first one's) is tested on whole
    // rows; a select-list name stays in WHERE.
    for (TRUVExprNode* node : TakeConjuncts(*where_)) {
        bool known = true;
        try {
            TablesOf(node);
        } catch (const ERUVException& e) {
            if (e.NativeError() != 30115) {
                delete node;
                throw;
            }
            known = false;
        }
        (known ? *rest_ : *where_).AddCondition(node);
    }
}

void TRUVJoinRows::FinishOpen()
{
    if (rest_ != nullptr)
        Bind(*rest_);
    if (groupFilter_ != nullptr)
        Bind(*groupFilter_);
    ChooseDrivingSide();
    for (int32_t t = 0; t < TableCount(); ++t) {
        if (position_[static_cast<size_t>(t)] > 0 && !tables_[static_cast<size_t>(t)]->KeyFields.empty())
            ChooseSeekIndex(t);
        InstallProbe(t);
    }
}

int32_t TRUVJoinRows::JoinPairCount(const TRUVTableReference& join, int32_t head, int32_t end) const
{
    if (join.JoinType == JoinKind::Cross)
        return 1;
    if (!join.UsingNames.empty())
        return static_cast<int32_t>(join.UsingNames.size());
    int32_t count = 0;
    if (join.Natural) {
        for (int32_t right = head; right < end; ++right) {
            const TRUVFieldDefs& fields = TableCursor(right).TableFieldDefs;
            for (int32_t field = 0; field < fields.GetCount(); ++field)
                for (int32_t left = 0; left < head; ++left)
                    if (TableCursor(left).TableFieldDefs.IndexOfName(fields.GetFieldDef(field)->Name) >= 0) {
                        ++count;
                        break;
                    }
        }
        return count;
    }
    // -1: before the join, 1: its own tables, 0: neither or not found.
    const auto sideOf = [&](const TRUVExprNode* node) {
        const auto* field = dynamic_cast<const TRUVExprNodeField*>(node);
        if (field == nullptr)
            return 0;
        int32_t table = -1;
        try {
            table = FindField(field->TableName, field->FieldName).first;
        } catch (const ERUVException&) {
            return 0;
        }
        return table < head ? -1 : table < end ? 1 : 0;
    };
    const auto countIn = [&](TRUVExpression* expression) {
        if (expression == nullptr || expression->Root == nullptr)
            return;
        expression->FlattenAnd();
        TRUVExprNode* root = expression->Root;
        const std::vector<TRUVExprNode*> single{root};
        for (TRUVExprNode* node : root->Operator == ExprOp::And ? root->Children : single) {
            if (node->Operator != ExprOp::Equal || node->ChildCount() != 2 || node->CaseInsensitive ||
                node->PartialCompare)
                continue;
            if (sideOf(node->Child(0)) * sideOf(node->Child(1)) == -1)
                ++count;
        }
    };
    countIn(join.OnCondition.get());
    if (join.JoinType == JoinKind::Inner)
        countIn(where_);
    return count;
}

bool TRUVJoinRows::HasUsableIndex(int32_t table, const std::vector<int32_t>& fields) const
{
    const TRUVCursor& cursor = TableCursor(table);
    for (int32_t i = 0; i < cursor.IndexDefs.GetCount(); ++i) {
        const TRUVIndexDef* index = cursor.IndexDefs.GetIndexDef(i);
        if (index->GetColumnCount() == 0)
            continue;
        const TRUVIndexColumn& first = index->GetColumn(0);
        for (int32_t field : fields) {
            const TRUVFieldDef* def = cursor.TableFieldDefs.GetFieldDef(field);
            if (AnsiSameText(first.FieldName, def->Name) &&
                !(IsStringAdvancedType(def->AdvancedType) && first.CaseInsensitive))
                return true;
        }
    }
    return false;
}

int64_t TRUVJoinRows::WeightedRecordCount(int32_t table) const
{
    TRUVCursor& cursor = TableCursor(table);
    int64_t count = cursor.GetRecordCount();
    if (cursor.InMemory || cursor.Temporary)
        return count;
    for (int32_t field = 0; field < cursor.TableFieldDefs.GetCount(); ++field) {
        const TRUVAdvancedFieldType type = cursor.TableFieldDefs.GetFieldDef(field)->AdvancedType;
        if (type == AdvancedType::Varchar || type == AdvancedType::WideVarchar)
            return count * 5;
    }
    return count;
}

void TRUVJoinRows::ChooseDrivingSide()
{
    // An inner or FULL join of the first two tables: the table with an index
    // that can serve the probe is probed; with both or neither, the smaller
    // weighted input drives (the first on a tie).
    if (TableCount() < 2 || order_[0] != 0)
        return;
    Table& first = *tables_[0];
    Table& second = *tables_[1];
    if (second.Nested != nullptr)
        return;
    const bool full = second.Unmatched && second.JoinType == JoinKind::Left && second.GroupLast < 0;
    if (!full && (second.JoinType != JoinKind::Inner || first.NullSide || second.NullSide))
        return;
    if (second.KeyFields.empty())
        return;
    std::vector<int32_t> drivingFields;
    for (const auto& [table, field] : second.DrivingFields) {
        if (table != 0)
            return;
        drivingFields.push_back(field);
    }
    const bool firstIndexed = HasUsableIndex(0, drivingFields);
    if (firstIndexed == HasUsableIndex(1, second.KeyFields) ? WeightedRecordCount(1) >= WeightedRecordCount(0)
                                                            : !firstIndexed)
        return;
    for (size_t k = 0; k < second.KeyFields.size(); ++k)
        AddKey(0, drivingFields[k], 1, second.KeyFields[k]);
    second.KeyFields.clear();
    second.DrivingFields.clear();
    first.JoinType = full ? JoinKind::Left : JoinKind::Inner;
    first.On = second.On;
    second.On = nullptr;
    if (full) {
        // The first table is the probed one now, its rows that matched none
        // follow; the second one's own ON conjuncts must not filter its rows
        // (they are delivered in any case), so they are tested with the probe.
        first.Unmatched = true;
        second.Unmatched = false;
        unmatchedTables_.front() = 0;
        if (!second.Pushed.empty()) {
            TRUVExpression& on = *second.OnExpression;
            for (TRUVExprNode* node : second.Pushed)
                on.AddCondition(node);
            second.Pushed.clear();
            Bind(on);
            first.On = &on;
        }
    }
    std::swap(order_[0], order_[1]);
    std::swap(position_[0], position_[1]);
}

namespace {

uint64_t JoinRecordKey(const TRUVRecordID& id) { return (uint64_t(uint32_t(id.PageNo)) << 16) | id.PageItemNo; }

// The bytes of a stored text up to its terminator (without it), at most
// size; size for any other value.
size_t StoredTextLength(const uint8_t* bytes, size_t size, TRUVBaseFieldType type)
{
    if (!IsTextBaseType(type) || IsBLOBBaseType(type))
        return size;
    if (!IsWideBaseType(type)) {
        const void* end = std::memchr(bytes, 0, size);
        return end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes) : size;
    }
    size_t at = 0;
    while (at + 1 < size && (bytes[at] != 0 || bytes[at + 1] != 0))
        at += 2;
    return at + 1 < size ? at : size;
}

}  // namespace

bool TRUVJoinRows::StartProbe(int32_t tableNo)
{
    Table& table = *tables_[static_cast<size_t>(tableNo)];
    // Memory for the remembered keys stays bounded.
    constexpr size_t MemoLimit = size_t(64) << 20;
    const bool seeking = table.SeekIndex >= 0;
    // A probe by the cursor's filter is remembered by all its keys (its
    // other conditions concern the probed table alone).
    const bool filterMemo = !seeking && table.FilterInstalled;
    if (seeking || filterMemo) {
        // The driving values' stored bytes find the records remembered for
        // them; with the sought key as the whole probe, or the filter,
        // nothing else is needed.
        table.RecordingKey.clear();
        for (size_t k = seeking ? table.SeekKey : 0; k < (seeking ? table.SeekKey + 1 : table.KeyFields.size()); ++k) {
            const auto [drivingTable, drivingField] = table.DrivingFields[k];
            const Table& driving = *tables_[static_cast<size_t>(drivingTable)];
            const uint8_t* row = driving.Rows->Buffer();
            if (GetBufferBit(drivingField, row))
                return false;  // a NULL key matches nothing
            const TRUVFieldDef& def = *driving.Cursor().TableFieldDefs.GetFieldDef(drivingField);
            const uint8_t* slot = row + def.BufferOffset;
            const size_t size = StoredTextLength(slot, static_cast<size_t>(def.BufferDataSize), def.BaseType);
            if (!seeking) {
                const auto length = static_cast<uint32_t>(size);
                table.RecordingKey.append(reinterpret_cast<const char*>(&length), sizeof length);
            }
            table.RecordingKey.append(reinterpret_cast<const char*>(slot), size);
        }
        if (seeking) {
            table.Rows->Restart();
            table.SeekFirst = table.SeekDone = false;
            table.SeekScan = false;
        }
        table.Recording = false;
        table.MemoRows = nullptr;
        if (table.SeekOnly || filterMemo) {
            const auto remembered = table.SeekMemo.find(table.RecordingKey);
            if (remembered != table.SeekMemo.end()) {
                table.MemoRows = &remembered->second;
                table.MemoAt = 0;
                return true;
            }
        }
    }
    TRUVVariant value;
    for (size_t k = 0; k < table.KeyFields.size(); ++k) {
        const auto [drivingTable, drivingField] = table.DrivingFields[k];
        ReadField(drivingTable, drivingField, value);
        if (value.IsNull())
            return false;  // a NULL key matches nothing
        TRUVVariant& constant = table.Constants[k]->Value;
        if (IsBLOBBaseType(value.DataType)) {
            constant.Assign(value, true);
            continue;
        }
        // A text read from a record spans its whole column; the constant
        // holds the text and its terminator only, so that its length is
        // the text's (a short text of a longer column can be sought in, or
        // filtered on, a shorter one).
        const auto dataSize = static_cast<size_t>(value.DataSize);
        const size_t length = StoredTextLength(value.Data, dataSize, value.DataType);
        const size_t terminator = !value.IsText() ? 0 : value.IsWide() ? 2 : 1;
        const size_t size = length < dataSize ? std::min(length + terminator, dataSize) : dataSize;
        constant.SetData(value.Data, static_cast<int32_t>(size), true, value.DataType);
    }
    if (!seeking) {
        if (!table.KeyFields.empty())
            table.Cursor().InvalidateRecordSet();
        table.Rows->Restart();
        if (filterMemo) {
            table.Recording = table.SeekMemoBytes < MemoLimit;
            table.RecordingRows.IDs.clear();
            table.RecordingRows.Rows.clear();
        }
        return true;
    }
    TRUVCursor& cursor = table.Cursor();
    // A key value the index cannot order as the comparison does (a text
    // longer than the column) is looked for record by record.
    table.SeekScan = !table.SeekValueFits &&
                     !table.KeyTests[table.SeekKey]->CanUseIndex(*cursor.IndexDefs.GetIndexDef(table.SeekIndex));
    if (table.SeekScan)
        return true;
    if (!table.SeekOnly) {
        const auto remembered = table.SeekMemo.find(table.RecordingKey);
        if (remembered != table.SeekMemo.end()) {
            table.MemoRows = &remembered->second;
            table.MemoAt = 0;
            return true;
        }
    }
    uint8_t* key = table.SeekBuffer.data();
    cursor.InitKeyBuffer(key);
    cursor.SetFieldValue(table.Constants[table.SeekKey]->Value, table.KeyFields[table.SeekKey], key, true);
    table.Recording = table.SeekMemoBytes < MemoLimit;
    table.RecordingRows.IDs.clear();
    table.RecordingRows.Rows.clear();
    cursor.SearchKeyBuffer = key;
    cursor.SearchKeyFieldCount = 1;
    bool found = false;
    try {
        found = cursor.SeekKey(sctEqual);
    } catch (...) {
        cursor.SearchKeyBuffer = nullptr;
        throw;
    }
    cursor.SearchKeyBuffer = nullptr;
    table.SeekFirst = found;
    table.SeekDone = !found;
    return true;
}

void TRUVJoinRows::KeepRecordedRows(int32_t tableNo)
{
    Table& table = *tables_[static_cast<size_t>(tableNo)];
    if (table.Recording) {
        table.SeekMemoBytes += table.RecordingKey.size() + table.RecordingRows.Rows.size() +
                               table.RecordingRows.IDs.size() * sizeof(TRUVRecordID) + 64;
        table.SeekMemo.emplace(table.RecordingKey, std::move(table.RecordingRows));
    }
    table.Recording = false;
}

bool TRUVJoinRows::NextCandidate(int32_t tableNo)
{
    Table& table = *tables_[static_cast<size_t>(tableNo)];
    TRUVCursor& cursor = table.Cursor();
    const auto rowSize = static_cast<size_t>(cursor.RecordBufferSize);
    if (table.MemoRows != nullptr) {
        // The record as a read leaves it: in the row buffer, the cursor on it.
        while (table.MemoAt < table.MemoRows->IDs.size()) {
            const size_t at = table.MemoAt++;
            cursor.RecordBuffer = table.Rows->Buffer();
            std::memcpy(cursor.RecordBuffer, table.MemoRows->Rows.data() + at * rowSize, rowSize);
            cursor.CurrentRecordID = table.MemoRows->IDs[at];
            cursor.Bof = cursor.Eof = false;
            // (A remembered record met the filter, or the sought key's
            // comparison.)
            if (table.SeekIndex < 0 || table.SeekOnly || table.Probe->IsTrue())
                return true;
        }
        return false;
    }
    if (table.SeekIndex < 0) {
        // The cursor's filter is the probe.
        if (table.Rows->Next()) {
            if (table.Recording) {
                table.RecordingRows.IDs.push_back(cursor.CurrentRecordID);
                table.RecordingRows.Rows.append(reinterpret_cast<const char*>(table.Rows->Buffer()), rowSize);
            }
            return true;
        }
        KeepRecordedRows(tableNo);
        return false;
    }
    while (!table.SeekDone) {
        cursor.RecordBuffer = table.Rows->Buffer();
        const uint8_t read = cursor.GetRecord(table.SeekFirst ? CursorGetCurrent : CursorGetNext);
        table.SeekFirst = false;
        if (read != CursorRecordOK)
            break;
        // The index holds the records of one key together: past the first
        // other key nothing matches.
        if (!table.SeekScan && !table.KeyTests[table.SeekKey]->GetValue().GetAsBoolean())
            break;
        if (table.Recording && !table.SeekScan) {
            table.RecordingRows.IDs.push_back(cursor.CurrentRecordID);
            table.RecordingRows.Rows.append(reinterpret_cast<const char*>(cursor.RecordBuffer), rowSize);
        }
        if ((table.SeekOnly && !table.SeekScan) || table.Probe->IsTrue())
            return true;
    }
    KeepRecordedRows(tableNo);
    table.SeekDone = true;
    return false;
}

bool TRUVJoinRows::NextAt(int32_t level)
{
    const int32_t tableNo = order_[static_cast<size_t>(level)];
    Table& table = *tables_[static_cast<size_t>(tableNo)];
    if (table.Nested != nullptr)
        return NextNestedStep(tableNo, level);
    if (level == base_)
        return phase_ < 0 ? table.Rows->Next() : NextUnmatched(tableNo);
    Table* head = table.GroupHead >= 0 ? tables_[static_cast<size_t>(table.GroupHead)].get() : nullptr;
    if (head != nullptr && head->GroupNull) {
        // The group's NULL row.
        if (table.Started)
            return false;
        table.Started = true;
        table.Rows->SetNullRow();
        return true;
    }
    if (!table.Started) {
        table.Started = true;
        table.Matched = false;
        table.NullDone = false;
        table.GroupNull = false;
        table.Probing = StartProbe(tableNo);
    }
    if (table.Probing) {
        while (NextCandidate(tableNo)) {
            if (table.On != nullptr && !table.On->IsTrue())
                continue;
            // A group matches with a whole row of it.
            if (table.GroupLast < 0)
                table.Matched = true;
            if (head != nullptr && tableNo == head->GroupLast)
                head->Matched = true;
            if (table.Unmatched)
                table.MatchedIDs.insert(JoinRecordKey(table.Cursor().CurrentRecordID));
            return true;
        }
        table.Probing = false;
    }
    if (table.JoinType == JoinKind::Left && !table.Matched && !table.NullDone) {
        table.NullDone = true;
        table.GroupNull = table.GroupLast >= 0;
        table.Rows->SetNullRow();
        return true;
    }
    return false;
}

bool TRUVJoinRows::NextUnmatched(int32_t tableNo)
{
    Table& table = *tables_[static_cast<size_t>(tableNo)];
    while (table.Rows->Next())
        if (table.MatchedIDs.count(JoinRecordKey(table.Cursor().CurrentRecordID)) == 0)
            return true;
    return false;
}

bool TRUVJoinRows::Next()
{
    const int32_t last = StepCount() - 1;
    int32_t j = last;
    if (!started_) {
        started_ = true;
        tables_[static_cast<size_t>(order_[0])]->Rows->Restart();
        j = 0;
    }
    for (;;) {
        if (NextAt(j)) {
            if (j < last) {
                ++j;
                tables_[static_cast<size_t>(order_[static_cast<size_t>(j)])]->Started = false;
                continue;
            }
            if ((rest_ == nullptr || rest_->IsEmpty() || rest_->IsTrue()) &&
                (groupFilter_ == nullptr || groupFilter_->IsEmpty() || groupFilter_->IsTrue()))
                return true;
            continue;
        }
        if (j > base_) {
            --j;
            continue;
        }
        if (phase_ + 1 >= static_cast<int32_t>(unmatchedTables_.size()))
            return false;
        // Every combination of the tables before the next RIGHT or FULL
        // join's table has been read: its rows that matched none follow,
        // read without the probe, every table before it NULL.
        ++phase_;
        const int32_t tableNo = unmatchedTables_[static_cast<size_t>(phase_)];
        Table& table = *tables_[static_cast<size_t>(tableNo)];
        base_ = position_[static_cast<size_t>(tableNo)];
        for (int32_t level = 0; level < base_; ++level)
            SetStepNull(order_[static_cast<size_t>(level)]);
        if (table.FilterInstalled) {
            table.Cursor().SetExpressionFilter(nullptr);
            table.Cursor().InvalidateRecordSet();
            table.FilterInstalled = false;
        }
        table.Rows->Restart();
        table.NestedAt = 0;
        j = base_;
    }
}

void TRUVJoinRows::ReadField(int32_t table, int32_t fieldNo, TRUVVariant& value)
{
    tables_[static_cast<size_t>(table)]->Rows->ReadField(0, fieldNo, value);
}

void TRUVJoinRows::SaveRow(std::string& bytes) const
{
    bytes.clear();
    std::string one;
    for (const auto& table : tables_) {
        table->Rows->SaveRow(one);
        bytes += one;
    }
}

void TRUVJoinRows::RestoreRow(const std::string& bytes)
{
    size_t offset = 0;
    for (const auto& table : tables_) {
        const auto size = static_cast<size_t>(table->Cursor().RecordBufferSize);
        table->Rows->RestoreRow(bytes.substr(offset, size));
        offset += size;
    }
}

void TRUVJoinRows::SetNullRow()
{
    for (const auto& table : tables_)
        table->Rows->SetNullRow();
}

const uint8_t* TRUVJoinRows::RowBuffer(int32_t table, const TRUVCursor*& cursor) const
{
    return tables_[static_cast<size_t>(table)]->Rows->RowBuffer(0, cursor);
}

// --- TRUVAOJoin -----------------------------------------------------------------------

TRUVAOJoin::TRUVAOJoin(TRUVQuery* query) : rows_(std::make_unique<TRUVJoinRows>()) { Query = query; }

TRUVAOJoin::TRUVAOJoin(std::unique_ptr<TRUVAO> left, std::unique_ptr<TRUVAO> right, uint8_t kind)
{
    SetJoinInputs(std::move(left), std::move(right), kind);
}

TRUVAOJoin::~TRUVAOJoin()
{
    // The join's rows go before the table operators they read.
    rows_.reset();
}

namespace {

// name, or name with "_1" and then the clash number appended on each
// further clash, so that no link before has it (ID, ID_1, ID_12).
std::string UniqueJoinLinkName(const std::vector<TRUVFieldLink>& links, std::string name)
{
    for (int clashes = 1;; ++clashes) {
        bool taken = false;
        for (const TRUVFieldLink& link : links)
            taken = taken || SameNameAscii(link.Name, name);
        if (!taken)
            return name;
        name += clashes == 1 ? "_1" : std::to_string(clashes);
    }
}

}  // namespace

void TRUVAOJoin::SetJoinInputs(std::unique_ptr<TRUVAO> left, std::unique_ptr<TRUVAO> right, uint8_t kind)
{
    SetInputs(std::move(left), std::move(right));
    kind_ = kind;
    FieldLinks.clear();
    if (rows_ != nullptr) {
        MakeTableLinks();
        return;
    }
    // The left input's links, then the right input's, reading them.
    for (TRUVAO* input : {Left(), Right()}) {
        if (input == nullptr)
            continue;
        for (size_t i = 0; i < input->FieldLinks.size(); ++i) {
            TRUVFieldLink link = input->FieldLinks[i];
            link.Name = UniqueJoinLinkName(FieldLinks, link.Name);
            link.SourceOperator = input;
            link.SourceFieldNo = static_cast<int32_t>(i);
            FieldLinks.push_back(std::move(link));
        }
    }
}

void TRUVAOJoin::MakeTableLinks()
{
    FieldLinks.clear();
    firstLink_.clear();
    linkTable_.clear();
    for (int32_t t = 0; t < rows_->TableCount(); ++t) {
        firstLink_.push_back(static_cast<int32_t>(FieldLinks.size()));
        const TRUVFieldDefs& fields = rows_->TableCursor(t).TableFieldDefs;
        for (int32_t f = 0; f < fields.GetCount(); ++f) {
            const TRUVFieldDef* def = fields.GetFieldDef(f);
            TRUVFieldLink link;
            link.Name = UniqueJoinLinkName(FieldLinks, def->Name);
            link.DisplayName = def->Name;
            link.TableName = rows_->TableName(t);
            link.TableAlias = rows_->TableAlias(t);
            link.DataType = def->AdvancedType;
            link.Size = def->Size;
            link.SourceFieldNo = f;
            FieldLinks.push_back(std::move(link));
            linkTable_.push_back(t);
        }
    }
}

void TRUVAOJoin::Open(const std::vector<std::unique_ptr<TRUVTableReference>>& from, TRUVExpression* where)
{
    rows_->Open(Query, from, where, *this);
}

void TRUVAOJoin::Open(bool resultNeeded)
{
    // The join rows read the inputs' tables themselves.
    if (FilterCondition() != nullptr)
        FilterCondition()->BindToAO(this);
    if (!resultNeeded)
        return;
    Materialize();
    rows_->ClearProbeFilters();
}

bool TRUVAOJoin::ConditionsMayEnter(bool leftInput) const
{
    if (kind_ == JoinKind::Left)
        return leftInput;
    if (kind_ == JoinKind::Right)
        return !leftInput;
    return kind_ != JoinKind::Full;
}

int32_t TRUVAOJoin::FindFields(const std::string& fieldName, const std::string& tableName, bool keepHidden,
                               std::vector<int32_t>* found, bool unhide)
{
    if (rows_ == nullptr)
        return TRUVAO::FindFields(fieldName, tableName, keepHidden, found, unhide);
    int32_t count = 0;
    for (size_t i = 0; i < FieldLinks.size(); ++i) {
        TRUVFieldLink& link = FieldLinks[i];
        if (fieldName != "*" && !SameNameAscii(link.Name, fieldName) && !SameNameAscii(link.DisplayName, fieldName))
            continue;
        if (!tableName.empty() && !SameNameAscii(link.TableName, tableName) && !SameNameAscii(link.TableAlias, tableName))
            continue;
        ++count;
        if (found != nullptr)
            found->push_back(static_cast<int32_t>(i));
        if (unhide && !keepHidden)
            link.Hidden = false;
    }
    return count;
}

void TRUVAOJoin::GetFieldValue(TRUVVariant& value, int32_t fieldNo, bool ignoreHidden, bool copyValue)
{
    const TRUVFieldLink& link = ReadableLink(fieldNo, ignoreHidden);
    if (link.Expression != nullptr || rows_ == nullptr) {
        // A computed column of the select list.
        TRUVAO::GetFieldValue(value, fieldNo, ignoreHidden, copyValue);
        return;
    }
    rows_->ReadField(linkTable_[static_cast<size_t>(fieldNo)], link.SourceFieldNo, value);
}

TRUVRowSource& TRUVAOJoin::Rows()
{
    if (rows_ == nullptr)
        throw ERUVException::Fmt(10309, "Invalid field link: table name = %s, FieldNo = %d", TableName.c_str(), 0);
    return FilteredRows(*rows_);
}

const TRUVFieldLink& TRUVAOJoin::Link(int32_t table, int32_t fieldNo) const
{
    return FieldLinks[static_cast<size_t>(firstLink_[static_cast<size_t>(table)] + fieldNo)];
}

void TRUVAOJoin::ReleaseInputs(TRUVExpression* into)
{
    if (into != nullptr)
        ReturnConditions(*into);
    // The join's rows go before the table operators they read.
    rows_.reset();
    TRUVAO::ReleaseInputs(nullptr);
}

void TRUVAOJoin::LockTables()
{
    if (rows_ != nullptr)
        rows_->LockTables();
}

void TRUVAOJoin::UnlockTables()
{
    if (rows_ != nullptr)
        rows_->UnlockTables();
}

}  // namespace ruv
