// Query expressions: UNION, EXCEPT (MINUS) and INTERSECT of SELECTs.
#include "engine/sql/union_statement.h"

#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "engine/core/cursor.h"
#include "engine/core/value_ops.h"
#include "engine/sql/select_result.h"
#include "engine/sql/select_statement.h"
#include "engine/sql/sql_params.h"
#include "engine/sql/value_key.h"

#include <unordered_set>
#include <utility>

namespace ruv {

namespace {


namespace SetOp {
// 0 is left out because a node whose Operation is 0 is a leaf holding a single SELECT.
constexpr uint8_t Union = 1, Except = 2, Intersect = 3;
}

// Names the operation for error texts; a query written with MINUS is reported as EXCEPT, since
// both parse to the same code.
const char* OperationName(uint8_t operation)
{
    switch (operation) {
    case SetOp::Union: return "UNION";
    case SetOp::Except: return "EXCEPT";
    default: return "INTERSECT";
    }
}

// The visible field of a result cursor with that name (first match); -1.
int32_t VisibleFieldByName(const TRUVCursor& cursor, const std::string& name)
{
    for (int32_t i = 0; i < cursor.FieldDefs.GetCount(); ++i)
        if (SameNameAscii(cursor.FieldDefs.GetFieldDef(i)->Name, name))
            return i;
    return -1;
}

// The rows of a set operation over two copied results: result column i is
// the left cursor's table field Left[i] and the right cursor's Right[i].
class SetOperationRows : public TRUVRowSource {
public:
    SetOperationRows(TRUVCursor& left, TRUVCursor& right, std::vector<int32_t> leftFields,
                     std::vector<int32_t> rightFields, std::vector<TRUVBaseFieldType> keyTypes, uint8_t operation)
        : left_(left),
          right_(right),
          leftFields_(std::move(leftFields)),
          rightFields_(std::move(rightFields)),
          keyTypes_(std::move(keyTypes)),
          operation_(operation)
    {
    }

    // UNION passes on the left rows and then the right ones. The other two operations read the
    // right side into a set once and then filter the left rows against it. Duplicates are not
    // removed here.
    bool Next() override
    {
        if (operation_ == SetOp::Union) {
            if (readingLeft_) {
                if (left_.Next())
                    return true;
                // Set only after the left side has ended, because ReadField uses this flag to
                // choose the side that holds the current row.
                readingLeft_ = false;
            }
            return right_.Next();
        }
        // The right side is read to its end on the first call. If it is empty, EXCEPT passes every
        // left row and INTERSECT none.
        if (!lookupBuilt_) {
            lookupBuilt_ = true;
            while (right_.Next())
                lookup_.insert(Key(right_, rightFields_));
        }
        while (left_.Next()) {
            const bool found = lookup_.count(Key(left_, leftFields_)) != 0;
            // INTERSECT wants keys that were found, EXCEPT those that were not. With 1, 2, 3 on
            // the left and 2 on the right, INTERSECT gives 2 and EXCEPT gives 1 and 3.
            if (found == (operation_ == SetOp::Intersect))
                return true;
        }
        return false;
    }

    // fieldNo is a result column, translated here to the table field of the side being read. It
    // must lie within the field lists, as it is not checked.
    void ReadField(int32_t, int32_t fieldNo, TRUVVariant& value) override
    {
        const auto i = static_cast<size_t>(fieldNo);
        if (readingLeft_)
            left_.ReadField(0, leftFields_[i], value);
        else
            right_.ReadField(0, rightFields_[i], value);
    }

    void SaveRow(std::string& bytes) const override { (readingLeft_ ? left_ : right_).SaveRow(bytes); }
    void RestoreRow(const std::string& bytes) override { (readingLeft_ ? left_ : right_).RestoreRow(bytes); }
    void SetNullRow() override { (readingLeft_ ? left_ : right_).SetNullRow(); }

private:
    // The row's values in the columns' common types: equal for rows whose
    // values are equal (NULLs equal each other).
    std::string Key(TRUVCursorRows& rows, const std::vector<int32_t>& fields)
    {
        std::string key;
        // A leading byte per column tells NULL (0) from a value (1), so a NULL cannot match an
        // empty value. Values are encoded in the common type, so that both sides yield comparable
        // keys when their column types differ.
        for (size_t i = 0; i < fields.size(); ++i) {
            rows.ReadField(0, fields[i], scratch_);
            if (scratch_.IsNull()) {
                key.push_back('\0');
                continue;
            }
            key.push_back('\1');
            AppendValueKey(scratch_, keyTypes_[i], key);
        }
        return key;
    }

    TRUVCursorRows left_;
    TRUVCursorRows right_;
    std::vector<int32_t> leftFields_;
    std::vector<int32_t> rightFields_;
    std::vector<TRUVBaseFieldType> keyTypes_;
    uint8_t operation_;
    // Turns false only in a UNION. EXCEPT and INTERSECT return left rows alone, so for them it
    // stays true.
    bool readingLeft_ = true;
    bool lookupBuilt_ = false;
    std::unordered_set<std::string> lookup_;
    // Reused by Key for each column, which spares a new variant per value.
    TRUVVariant scratch_;
};

}  // namespace

TRUVQueryExprNode::TRUVQueryExprNode() = default;
TRUVQueryExprNode::~TRUVQueryExprNode() = default;

TRUVSQLUnion::TRUVSQLUnion(TRUVLexer* lexer, TRUVQuery* query) : TRUVSQLCursorCommand(lexer, query) {}

TRUVSQLUnion::~TRUVSQLUnion() = default;

// --- parsing ---------------------------------------------------------------------

void TRUVSQLUnion::Parse()
{
    ReadCurrentToken();
    // ParsePrimary sets this for each operand, so after ParseExpression it describes the last one:
    // true for a SELECT without parentheses.
    lastPrimaryBare_ = false;
    Root = ParseExpression();
    if (!AtEnd())
        RaiseAtToken(30428, "Unexpected token '%s' after the end of the query at line %d, column %d");
    // A single SELECT keeps its own ORDER BY, and so does a last SELECT in parentheses, where the
    // clause belongs to that operand alone.
    if (Root->Operation == 0 || !lastPrimaryBare_)
        return;
    // ORDER BY after the last SELECT orders the whole result.
    TRUVQueryExprNode* last = Root.get();
    // The last SELECT in the text is the rightmost leaf. For A UNION B INTERSECT C the path goes
    // from the UNION to the INTERSECT and then to C.
    while (last->Operation != 0)
        last = last->Right.get();
    OrderBy = std::move(last->Select->OrderBy);
    // A moved-from vector has no specified content, so it is emptied explicitly; otherwise the
    // last SELECT might still sort its own rows.
    last->Select->OrderBy.clear();
    if (!last->Select->SortIndexName.empty())
        throw ERUVException(30195, "ORDER BY INDEX cannot order the result of a query expression");
}

// UNION and EXCEPT have equal rank and group from the left: A EXCEPT B UNION C becomes (A EXCEPT
// B) UNION C, as each finished node turns into the Left of the next.
std::unique_ptr<TRUVQueryExprNode> TRUVSQLUnion::ParseExpression()
{
    std::unique_ptr<TRUVQueryExprNode> node = ParseTerm();
    for (;;) {
        uint8_t operation = 0;
        if (IsWordToken(CurrentToken, "UNION"))
            operation = SetOp::Union;
        else if (IsWordToken(CurrentToken, "EXCEPT") || IsWordToken(CurrentToken, "MINUS"))
            operation = SetOp::Except;
        if (operation == 0)
            return node;
        auto combined = std::make_unique<TRUVQueryExprNode>();
        combined->Operation = operation;
        // The options stand between the operator and its right operand, so they have to be read
        // before ParseTerm.
        ParseOperationOptions(*combined);
        combined->Left = std::move(node);
        combined->Right = ParseTerm();
        node = std::move(combined);
    }
}

// INTERSECT binds tighter than UNION and EXCEPT because its chains are gathered here, one level
// below them: A UNION B INTERSECT C becomes A UNION (B INTERSECT C).
std::unique_ptr<TRUVQueryExprNode> TRUVSQLUnion::ParseTerm()
{
    std::unique_ptr<TRUVQueryExprNode> node = ParsePrimary();
    while (IsWordToken(CurrentToken, "INTERSECT")) {
        auto combined = std::make_unique<TRUVQueryExprNode>();
        combined->Operation = SetOp::Intersect;
        ParseOperationOptions(*combined);
        combined->Left = std::move(node);
        combined->Right = ParsePrimary();
        node = std::move(combined);
    }
    return node;
}

// Enters with the operator word as the current token and moves past ALL and CORRESPONDING, in that
// order, towards the right operand. Both are optional.
void TRUVSQLUnion::ParseOperationOptions(TRUVQueryExprNode& node)
{
    RequireNextToken(30161);
    if (IsWordToken(CurrentToken, "ALL")) {
        node.All = true;
        RequireNextToken(30161);
    }
    if (!IsWordToken(CurrentToken, "CORRESPONDING"))
        return;
    node.Corresponding = true;
    RequireNextToken(30161);
    if (!IsWordToken(CurrentToken, "BY"))
        return;
    // Recorded apart from ByNames so that BY with an empty list differs from no BY at all; Run
    // rejects the empty list with error 10337.
    node.HasByList = true;
    ExpectNextToken(0, 0, "");
    if (!AtType(tktLeftParenthesis))
        RaiseExpected(30193, TokenExpected, "(");
    RequireNextToken(30161);
    if (!AtType(tktRightParenthesis))
        ParseNameList(node.ByNames);
    if (AtType(tktRightParenthesis))
        RequireNextToken(30161);
}

std::unique_ptr<TRUVQueryExprNode> TRUVSQLUnion::ParsePrimary()
{
    if (AtType(tktLeftParenthesis)) {
        RequireNextToken(30161);
        std::unique_ptr<TRUVQueryExprNode> inner = ParseExpression();
        if (AtType(tktRightParenthesis))
            ReadNextToken();
        // Set after the inner expression, whose own SELECTs have changed the flag.
        lastPrimaryBare_ = false;
        return inner;
    }
    if (!IsWordToken(CurrentToken, "SELECT"))
        RaiseExpected(30194, TokenExpected, "SELECT");
    auto leaf = std::make_unique<TRUVQueryExprNode>();
    leaf->Select = std::make_unique<TRUVSQLSelect>(Lexer, Query);
    leaf->Select->PartOfQueryExpression = true;
    leaf->Select->Parse();
    // The nested SELECT reads from the same lexer but keeps its own current token. Without this
    // copy the parser would still see the word SELECT here and miss a following UNION.
    CurrentToken = leaf->Select->CurrentToken;
    lastPrimaryBare_ = true;
    return leaf;
}

// --- running ---------------------------------------------------------------------

TRUVCursor* TRUVSQLUnion::Run(TRUVQuery* query, TRUVQueryExprNode& node, bool sortWhole)
{
    if (node.Operation == 0) {
        // Operands are run opened and not live. Their read-only answer is dropped, as Execute
        // reports the whole result as read-only anyway.
        bool readOnly = true;
        node.Select->Execute(query, true, false, readOnly);
        return node.Select->GetResultCursor();
    }
    // Inner nodes are not sorted; ORDER BY applies to the outermost operation alone.
    TRUVCursor* left = Run(query, *node.Left, false);
    TRUVCursor* right = Run(query, *node.Right, false);

    // Pair the columns.
    std::vector<std::pair<int32_t, int32_t>> pairs;  // visible field numbers
    if (node.HasByList) {
        if (node.ByNames.empty())
            throw ERUVException::Fmt(10337, "Empty field list, item count = %d", 0);
        // The result columns follow the order of the BY list. A name missing on either side is
        // skipped without an error, unless that leaves no pair at all.
        for (const std::string& name : node.ByNames) {
            const int32_t l = VisibleFieldByName(*left, name);
            const int32_t r = VisibleFieldByName(*right, name);
            if (l >= 0 && r >= 0)
                pairs.emplace_back(l, r);
        }
    } else {
        // CORRESPONDING keeps the left order and looks up each name on the right; otherwise
        // columns pair by position. Left a, b, c and right c, a with CORRESPONDING give the pairs
        // (0, 1) and (2, 0).
        for (int32_t i = 0; i < left->FieldDefs.GetCount(); ++i) {
            const int32_t r = node.Corresponding ? VisibleFieldByName(*right, left->FieldDefs.GetFieldDef(i)->Name)
                                                 : (i < right->FieldDefs.GetCount() ? i : -1);
            if (r >= 0)
                pairs.emplace_back(i, r);
        }
    }
    // Only pairing by position needs equal column counts; with CORRESPONDING, unmatched columns
    // are simply left out.
    if (!node.Corresponding && left->FieldDefs.GetCount() != right->FieldDefs.GetCount())
        throw ERUVException::Fmt(10338, "Error - different lists length. L1 = %d, L2 = %d",
                                 static_cast<int>(left->FieldDefs.GetCount()),
                                 static_cast<int>(right->FieldDefs.GetCount()));
    if (pairs.empty())
        throw ERUVException::Fmt(10339, "Empty field list, item count = %d", 0);

    std::vector<TRUVResultColumn> columns;
    std::vector<int32_t> leftFields, rightFields;
    std::vector<TRUVBaseFieldType> keyTypes;
    const bool compares = node.Operation != SetOp::Union || node.All;
    for (const auto& [l, r] : pairs) {
        const TRUVFieldDef& lf = *left->FieldDefs.GetFieldDef(l);
        const TRUVFieldDef& rf = *right->FieldDefs.GetFieldDef(r);
        const TRUVBaseFieldType common = CommonBaseType(lf.BaseType, rf.BaseType);
        // A common type of 0 means the two columns have none, so the query fails before any result
        // is built.
        if (common == 0)
            throw ERUVException::Fmt(10340,
                                     "Error - column '%s' of %s has types that cannot be combined: %s and %s",
                                     lf.Name.c_str(), OperationName(node.Operation),
                                     AdvancedTypeToSQLName(lf.AdvancedType).c_str(),
                                     AdvancedTypeToSQLName(rf.AdvancedType).c_str());
        if (compares && (!IsScalarAdvancedType(lf.AdvancedType) || !IsScalarAdvancedType(rf.AdvancedType)))
            throw ERUVException::Fmt(10336, "Error - column '%s' of type %s cannot be compared in %s%s",
                                     lf.Name.c_str(), AdvancedTypeToSQLName(lf.AdvancedType).c_str(),
                                     OperationName(node.Operation), node.All ? " ALL" : "");
        TRUVResultColumn column;
        std::string name = lf.Name;
        // Makes names unique by adding a number, ignoring case. Three left columns named A become
        // A, A_1 and A_2, since the third finds both A and A_1 taken.
        for (int n = 1;; ++n) {
            bool taken = false;
            for (const TRUVResultColumn& other : columns)
                taken = taken || SameNameAscii(other.Name, name);
            if (!taken)
                break;
            name = lf.Name + "_" + std::to_string(n);
        }
        column.Name = name;
        column.DisplayName = name;
        // The position of this pair, which also indexes leftFields, rightFields and keyTypes; all
        // of them grow together, once per pass.
        column.SourceFieldNo = static_cast<int32_t>(columns.size());
        // 8-bit text on the left and wide text on the right make a wide
        // column: the right side's letters beyond Windows-1252 stay.
        const bool widened = (lf.BaseType == BaseType::FixedAnsi || lf.BaseType == BaseType::VarAnsi) &&
                             (rf.BaseType == BaseType::FixedWide || rf.BaseType == BaseType::VarWide);
        column.DataType = widened ? rf.AdvancedType : lf.AdvancedType;
        // The larger size leaves room for both sides: sizes 10 and 20 give 20.
        column.Size = std::max(lf.Size, rf.Size);
        columns.push_back(column);
        // The pairs hold visible field numbers, but rows are read by table field number, so they
        // are translated here.
        leftFields.push_back(lf.TableFieldNo);
        rightFields.push_back(rf.TableFieldNo);
        keyTypes.push_back(common);
    }

    TRUVResultSort sort;
    if (sortWhole) {
        for (const TRUVSortSpecification& sortItem : OrderBy) {
            int32_t found = -1;
            // Column numbers count from 1, so ORDER BY 2 sorts by index 1. Anything not above 0 is
            // looked up by name.
            if (sortItem.ColumnNo > 0) {
                if (sortItem.ColumnNo > static_cast<int32_t>(columns.size()))
                    throw ERUVException::Fmt(11395, "Invalid column number in ORDER BY clause = %d",
                                             sortItem.ColumnNo);
                found = sortItem.ColumnNo - 1;
            } else {
                // Names are matched against the finished result names, so a renamed column such as
                // A_1 can be sorted by, and a column that was not paired cannot.
                for (size_t i = 0; i < columns.size() && found < 0; ++i)
                    if (SameNameAscii(columns[i].Name, sortItem.FieldName))
                        found = static_cast<int32_t>(i);
            }
            if (found < 0)
                throw ERUVException::Fmt(30195, "Column '%s' from ORDER BY clause not found",
                                         sortItem.FieldName.c_str());
            sort.Columns.push_back(found);
            sort.Descending.push_back(sortItem.Descending);
            sort.CaseInsensitive.push_back(sortItem.CaseInsensitive);
        }
    }
    SetOperationRows rows(*left, *right, leftFields, rightFields, keyTypes, node.Operation);
    auto result = std::make_unique<TRUVSelectResult>(query);
    // SetOperationRows passes duplicates through, so Build is told by !node.All whether ALL was
    // absent.
    result->Build(rows, columns, sort, !node.All, -1, 1, TRUVResultTarget{});
    // Inner results must stay alive while the outer operation reads their cursors; they are kept
    // here until the next Execute.
    results_.push_back(std::move(result));
    return results_.back()->Cursor();
}

// Needs a parsed Root. A single SELECT gets the caller's flags and may give a live result, while a
// set operation uses neither open nor requestLive.
void TRUVSQLUnion::Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult)
{
    RowsAffected = 0;
    // Cleared first because it may point into results_, which is emptied next. It also stays null
    // if the run raises, so no cursor of an earlier run is handed out.
    resultCursor_ = nullptr;
    results_.clear();
    if (Root->Operation == 0) {
        Root->Select->Execute(query, open, requestLive, readOnlyResult);
        resultCursor_ = Root->Select->GetResultCursor();
        return;
    }
    resultCursor_ = Run(query, *Root, true);
    // The rows of a set operation are copies built from two results, so the result is always
    // reported as read-only.
    readOnlyResult = true;
}

// The cursor stays owned by this command, through results_ or the single SELECT. For a set
// operation the next Execute frees it.
TRUVCursor* TRUVSQLUnion::GetResultCursor() { return resultCursor_; }

}  // namespace ruv
