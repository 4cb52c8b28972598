/*
 * Owns one SQL expression tree through Root and covers its life: parsing or building it, binding
 * it to operators, cursors or record buffers, evaluating it, and taking it apart for the planner.
 * The parse and build methods clear the old tree first, and binding is followed by a pass that
 * prepares the constants. Planning then works on the top-level And: join equalities become column
 * pairs, conditions move down to operators that can evaluate them, and comparisons an index can
 * serve are lifted out and later put back. Nodes are raw pointers with one owner at a time, so
 * code that moves a node has to take it out of its old list before anything is deleted.
 */
#include "engine/sql/expression.h"

#include "engine/sql/aggregate.h"

#include "engine/core/cursor.h"
#include "engine/sql/operator_tree.h"
#include "engine/base/metadata_defs.h"
#include "engine/sql/expression_parser.h"
#include "engine/sql/scalar_functions.h"
#include "engine/sql/select_list.h"
#include "engine/storage/arrays.h"
#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace ruv {

namespace {

// Null gives false, so callers can pass an empty Root. Both the operator and the node class must
// match, which is what lets callers treat Children as a list of conjuncts.
bool IsAndNode(const TRUVExprNode* node)
{
    return node != nullptr && node->Operator == ExprOp::And && dynamic_cast<const TRUVExprNodeBoolean*>(node);
}

// A field of the cursor's current record, copied.
void ReadCursorField(TRUVCursor* cursor, const std::string& name, TRUVVariant& value)
{
    const int32_t fieldNo = cursor->TableFieldDefs.IndexOfName(name);
    // An unknown name has to stop here, since the negative number would otherwise be used as a
    // field number.
    if (fieldNo < 0)
        throw ERUVException::Fmt(30115, "Field '%s' not found", name.c_str());
    cursor->GetFieldValue(value, fieldNo, true, true);
}

// Hands the comparisons over as one tree that the caller owns. No comparisons give nullptr, a
// single one is returned bare, and two or more go under a new And node in their given order. Code
// that inspects Root therefore has to handle a lone comparison as well as an And.
TRUVExprNode* JoinWithAnd(std::vector<std::unique_ptr<TRUVExprNode>>& comparisons)
{
    if (comparisons.empty())
        return nullptr;
    if (comparisons.size() == 1)
        return comparisons.front().release();
    auto* andNode = new TRUVExprNodeBoolean(ExprOp::And, false, false);
    for (auto& comparison : comparisons)
        andNode->AddChild(comparison.release());
    return andNode;
}

}  // namespace

TRUVExpression::TRUVExpression() = default;

// Takes ownership of node; the destructor deletes it.
TRUVExpression::TRUVExpression(TRUVExprNode* node) : Root(node) {}

TRUVExpression::~TRUVExpression() { delete Root; }

// Frees the tree only. Cursor, Lexer and the comparison flags keep their values, so a builder can
// set a flag before a step that clears.
void TRUVExpression::Clear()
{
    delete Root;
    Root = nullptr;
}

void TRUVExpression::PrepareConstants()
{
    if (Root != nullptr)
        Root->PrepareConstantTypes();
}

// --- parsing --------------------------------------------------------------------

void TRUVExpression::ParseCondition(TRUVLexer* lexer)
{
    // The old tree goes first, and Root is assigned again only once the parser has returned a
    // complete tree. A syntax error therefore leaves the expression empty, not holding a stale
    // condition.
    Clear();
    Lexer = lexer;
    // The parser starts from CurrentToken, so the lexer must already stand on a command, as
    // ParseFilter arranges with NextCommand.
    if (!Lexer->GetCurrentToken(CurrentToken))
        throw ERUVException::Fmt(30118, "Unexpected end of SQL command found at line %d, column %d",
                                 CurrentToken.LineNo, CurrentToken.ColumnNo);
    TRUVExpressionParser parser(*this);
    Root = parser.ParseConditionTree().release();
    FlattenAnd();
    // Without a cursor the constants wait; the Bind methods prepare them once the nodes are bound.
    if (Cursor != nullptr)
        PrepareConstants();
}

// The returned node is still owned by this expression, so the caller must not delete it, and it
// dies with the next Clear or parse. Unlike a condition, a value is neither flattened nor has its
// constants prepared here.
TRUVExprNode* TRUVExpression::ParseValue(TRUVLexer* lexer)
{
    Clear();
    Lexer = lexer;
    if (!Lexer->GetCurrentToken(CurrentToken))
        throw ERUVException::Fmt(30136, "Unexpected end of SQL command found at line %d, column %d",
                                 CurrentToken.LineNo, CurrentToken.ColumnNo);
    TRUVExpressionParser parser(*this);
    Root = parser.ParseValueTree().release();
    return Root;
}

void TRUVExpression::ParseFilter(TRUVCursor* cursor, const std::string& text, bool caseInsensitive,
                                 bool partialCompare)
{
    // Cursor has to be set before ParseCondition, which prepares the constants only when it finds
    // one.
    Cursor = cursor;
    CaseInsensitive = caseInsensitive;
    PartialCompare = partialCompare;
    // The lexer lives on this stack frame while the expression keeps a pointer to it. The guard
    // below resets that pointer on each way out, exceptions included, and being declared later it
    // runs before the lexer is destroyed.
    TRUVLexer lexer(text, nullptr);
    struct LexerRelease {
        TRUVExpression& expression;
        ~LexerRelease() { expression.Lexer = nullptr; }
    } release{*this};
    if (!lexer.NextCommand()) {
        // ParseCondition has not run yet, so the previous filter must be dropped here, or it would
        // stay active after the error.
        Clear();
        throw ERUVException(30119, "Blank SQL command");
    }
    ParseCondition(&lexer);
    // A filter is one condition; anything after it is a mistake in the text.
    TToken rest = CurrentToken;
    // A token left where the parser stopped is reported as it is. If there is none, a further
    // command is looked for, and its first token is loaded into rest for the message. Either way
    // the tree already parsed is discarded, so a half-understood filter is not applied.
    if (rest.TokenType != tktNone || (lexer.NextCommand() && lexer.GetCurrentToken(rest))) {
        Clear();
        throw ERUVException::Fmt(30064, "Unexpected token '%s' found at line %d, column %d", rest.Text.c_str(),
                                 rest.LineNo, rest.ColumnNo);
    }
}

void TRUVExpression::BuildLocateCondition(TRUVCursor* cursor, const std::string& fieldNames,
                                          const std::vector<TRUVVariant*>& keyValues, bool caseInsensitive,
                                          bool partialKey)
{
    // Names and values are paired by position. Two fields, say ID and Name, give And(ID = value 0,
    // Name = value 1); one field gives the bare comparison. A count mismatch throws after this
    // Clear and so leaves the expression empty.
    Clear();
    Cursor = cursor;
    NullSemantics = false;
    CaseInsensitive = caseInsensitive;
    PartialCompare = partialKey;
    std::vector<std::string> names;
    SplitFieldList(names, fieldNames);
    if (names.size() != keyValues.size())
        throw ERUVException::Fmt(30112, "Count of FieldNames (%d) not equal counts of KeyValues (%d)",
                                 int32_t(names.size()), int32_t(keyValues.size()));
    std::vector<std::unique_ptr<TRUVExprNode>> comparisons;
    for (size_t i = 0; i < names.size(); ++i) {
        auto constant = std::make_unique<TRUVExprNodeConst>();
        // A null pointer is accepted and leaves the constant as it was constructed. Otherwise the
        // value is assigned into the node.
        if (keyValues[i] != nullptr)
            constant->Value.Assign(*keyValues[i], true);
        auto field = std::make_unique<TRUVExprNodeField>(cursor, "", names[i]);
        comparisons.push_back(std::make_unique<TRUVExprNodeComparison>(
            ExprOp::Equal, field.release(), constant.release(), false, caseInsensitive, partialKey));
    }
    Root = JoinWithAnd(comparisons);
    if (Cursor != nullptr)
        PrepareConstants();
}

void TRUVExpression::BuildKeyCondition(TRUVCursor* fieldCursor, TRUVCursor* valueCursor,
                                       const std::vector<std::string>& fieldNames,
                                       const std::vector<std::string>& valueNames, bool keepNullValues)
{
    // The values come from the record valueCursor stands on during this call, so the condition has
    // to be built again for another record. NullSemantics is read below but not set here: callers
    // must set it first.
    Clear();
    Cursor = fieldCursor;
    std::vector<std::unique_ptr<TRUVExprNode>> comparisons;
    // Surplus names on the longer side are ignored.
    const size_t count = std::min(fieldNames.size(), valueNames.size());
    for (size_t i = 0; i < count; ++i) {
        auto constant = std::make_unique<TRUVExprNodeConst>();
        ReadCursorField(valueCursor, valueNames[i], constant->Value);
        // Skipping a null value drops that column from the condition, which makes it wider. If
        // each value is skipped, Root ends up null: GetValue then returns nullptr and IsTrue
        // throws, so a caller has to allow for an empty condition.
        if (constant->Value.IsNull() && !keepNullValues)
            continue;
        auto field = std::make_unique<TRUVExprNodeField>(fieldCursor, "", fieldNames[i]);
        comparisons.push_back(std::make_unique<TRUVExprNodeComparison>(
            ExprOp::Equal, constant.release(), field.release(), NullSemantics, false, false));
    }
    Root = JoinWithAnd(comparisons);
    // Needs no check for an empty result, because PrepareConstants does nothing without a Root.
    PrepareConstants();
}

void TRUVExpression::BuildParentKeyCondition(TRUVCursor* parentCursor, TRUVCursor* childCursor,
                                             const TRUVIndexDef& primaryIndex,
                                             const TRUVConstraintDefForeignKey& foreignKey)
{
    // Looks for the parent row of the current child row. Key columns are paired by position up to
    // the shorter list, and null child values are left out. With foreign columns (A, B), primary
    // columns (X, Y) and a child row A = 5, B = null, the condition is just 5 = X.
    NullSemantics = false;
    std::vector<std::string> parentColumns;
    std::vector<std::string> childColumns;
    for (size_t i = 0; i < foreignKey.Columns.size() && int32_t(i) < primaryIndex.GetColumnCount(); ++i) {
        childColumns.push_back(foreignKey.Columns[i].FieldName);
        parentColumns.push_back(primaryIndex.GetColumn(int32_t(i)).FieldName);
    }
    BuildKeyCondition(parentCursor, childCursor, parentColumns, childColumns, false);
}

void TRUVExpression::BuildChildKeyCondition(TRUVCursor* childCursor, TRUVCursor* parentCursor,
                                            const TRUVIndexDef& primaryIndex,
                                            const TRUVConstraintDefForeignKey& foreignKey)
{
    // Looks for the child rows of the current parent row. The one flag steers two things: under
    // fmPartial null parent values stay in the condition and are compared with null semantics; for
    // other match types their columns are dropped. It must be set before BuildKeyCondition, which
    // copies it into each comparison.
    NullSemantics = foreignKey.MatchType == fmPartial;
    std::vector<std::string> parentColumns;
    std::vector<std::string> childColumns;
    for (int32_t i = 0; i < primaryIndex.GetColumnCount() && size_t(i) < foreignKey.Columns.size(); ++i) {
        parentColumns.push_back(primaryIndex.GetColumn(i).FieldName);
        childColumns.push_back(foreignKey.Columns[size_t(i)].FieldName);
    }
    BuildKeyCondition(childCursor, parentCursor, childColumns, parentColumns, NullSemantics);
}

// --- evaluation and binding ---------------------------------------------------------

TRUVVariant* TRUVExpression::GetValue(bool keepNull)
{
    // An empty expression gives nullptr, which differs from a null value; callers have to tell the
    // two apart.
    if (Root == nullptr)
        return nullptr;
    TRUVVariant& value = Root->GetValue();
    // The false is written into the variant the root returned, not into a copy. Code that needs to
    // see the null must pass keepNull = true.
    if (value.IsNull() && !keepNull)
        SetBooleanValue(value, false);
    return &value;
}

bool TRUVExpression::IsTrue()
{
    if (Root == nullptr)
        throw ERUVException(30110, "Value is Null");
    // Root was checked above, so the pointer cannot be null here. A null result has become false
    // by now, so an unknown condition rejects the row.
    const TRUVVariant& value = *GetValue(false);
    // A Boolean result (what conditions give) is read straight from its bytes.
    if (value.DataType == BaseType::Boolean && value.DataSize == 2 && !value.IsNull())
        return LoadInt16LE(value.Data) != 0;
    return value.GetAsBoolean();
}

void TRUVExpression::BindToAO(TRUVAO* ao)
{
    if (Root == nullptr)
        return;
    Root->BindToAO(ao);
    // Runs after the nodes are bound, and again on each new binding, so the constants are prepared
    // against the current binding.
    PrepareConstants();
}

void TRUVExpression::BindToCursor(TRUVCursor* cursor)
{
    if (Root == nullptr)
        return;
    // Reached only with a tree present: binding an empty expression leaves Cursor unchanged.
    Cursor = cursor;
    Root->BindToCursor(cursor);
    PrepareConstants();
}

void TRUVExpression::BindToRecordBuffer(uint8_t* buffer)
{
    if (Root == nullptr)
        return;
    Root->BindToRecordBuffer(buffer);
    PrepareConstants();
}

bool TRUVExpression::IsAggregated() { return Root != nullptr && Root->IsAggregated(); }
bool TRUVExpression::IsCountAll() { return Root != nullptr && Root->IsCountAll(); }
void TRUVExpression::ResetAggregate()
{
    if (Root != nullptr)
        Root->ResetAggregate();
}
void TRUVExpression::AccumulateAggregate()
{
    if (Root != nullptr)
        Root->AccumulateAggregate();
}
// An empty expression reports 0 for type, size and precision.
TRUVAdvancedFieldType TRUVExpression::GetDataType() { return Root != nullptr ? Root->GetDataType() : 0; }
int32_t TRUVExpression::GetDataSize() { return Root != nullptr ? Root->GetDataSize() : 0; }
int32_t TRUVExpression::GetPrecision() { return Root != nullptr ? Root->GetPrecision() : 0; }

void TRUVExpression::ResolveSelectListNames(const TRUVFields& items)
{
    if (Root == nullptr)
        return;
    // The nodes work on a local copy; the caller's list is const and is not passed down.
    TRUVFields copy = items;
    Root->ResolveSelectListNames(copy);
}

// The cast of a null Root yields null, so an empty expression is neither a field reference nor a
// constant.
bool TRUVExpression::IsFieldReference() const { return dynamic_cast<const TRUVExprNodeField*>(Root) != nullptr; }
bool TRUVExpression::IsConstant() const { return dynamic_cast<const TRUVExprNodeConst*>(Root) != nullptr; }

void TRUVExpression::GetFieldReference(std::string& tableName, std::string& fieldName) const
{
    // Callers that cannot be sure of the node kind should ask IsFieldReference first, since
    // anything else throws, an empty expression included.
    const auto* field = dynamic_cast<const TRUVExprNodeField*>(Root);
    if (field == nullptr)
        throw ERUVException(30198, "Node is not field");
    tableName = field->TableName;
    fieldName = field->FieldName;
}

// --- reshaping ----------------------------------------------------------------------

void TRUVExpression::AddCondition(TRUVExprNode* node)
{
    // Takes ownership of node. Starting empty, adding a, b and c gives a, then And(a, b), then
    // And(a, b, c): an existing And is extended, not nested.
    if (Root == nullptr) {
        Root = node;
    } else if (IsAndNode(Root)) {
        Root->AddChild(node);
    } else {
        Root = new TRUVExprNodeBoolean(ExprOp::And, false, false, Root, node);
    }
}

void TRUVExpression::FlattenAnd()
{
    // Lifts the children of nested And nodes to the top level, so the planning methods below need
    // to look only one level deep.
    if (!IsAndNode(Root))
        return;
    std::vector<TRUVExprNode*>& children = Root->Children;
    size_t i = 0;
    while (i < children.size()) {
        TRUVExprNode* child = children[i];
        if (!IsAndNode(child)) {
            ++i;
            continue;
        }
        // The index stays put because the next child has slid into this place. The lifted children
        // go to the end, where the loop still reaches them and opens deeper And nodes. And(And(a,
        // b), c) becomes c, a, b.
        children.erase(children.begin() + std::ptrdiff_t(i));
        children.insert(children.end(), child->Children.begin(), child->Children.end());
        // The list is emptied first so that deleting the old node cannot reach the children that
        // now belong to Root.
        child->Children.clear();
        delete child;
    }
}

int32_t TRUVExpression::ExtractJoinFields(TRUVAO* left, TRUVAO* right, TRUVFields& firstColumns,
                                          TRUVFields& secondColumns)
{
    if (Root == nullptr)
        return 0;
    // Only a lone equality or the direct children of an And qualify. A pair found under an Or does
    // not have to hold for each joined row, so it must stay in the tree.
    const bool conjunction = IsAndNode(Root);
    if (!conjunction && Root->Operator != ExprOp::Equal)
        return 0;
    std::vector<TRUVExprNode*> candidates;
    if (conjunction)
        candidates = Root->Children;
    else
        candidates.push_back(Root);
    // Decided for every conjunct first, so that an ambiguous column leaves
    // the tree whole.
    std::vector<bool> taken;
    for (TRUVExprNode* node : candidates)
        taken.push_back(node->IsJoinCondition(left, right));
    // The casts are unchecked. They rely on IsJoinCondition having accepted the node, which means
    // both of its children are field nodes.
    const auto column = [](const TRUVExprNode* node) {
        const auto* field = static_cast<const TRUVExprNodeField*>(node);
        TRUVSelectListItem item;
        item.TableName = field->TableName;
        item.FieldName = field->FieldName;
        return item;
    };
    int32_t pairs = 0;
    std::vector<TRUVExprNode*> kept;
    for (size_t i = 0; i < candidates.size(); ++i) {
        TRUVExprNode* node = candidates[i];
        if (!taken[i]) {
            kept.push_back(node);
            continue;
        }
        // Both lists grow together, so the columns of one pair are added in the same step. For
        // And(a.ID = b.ID, a.X > 5), with the first conjunct accepted, one pair is added and the
        // And keeps a.X > 5 as its single child.
        firstColumns.Add(column(node->Child(0)));
        secondColumns.Add(column(node->Child(1)));
        ++pairs;
        // A lone equality is Root itself and is freed below, where Root can be reset along with
        // it.
        if (node != Root)
            delete node;
    }
    if (!conjunction) {
        if (pairs > 0) {
            delete Root;
            Root = nullptr;
        }
        return pairs;
    }
    // Drops the pointers to the nodes just deleted; this has to happen before Root can be deleted
    // or evaluated.
    Root->Children = kept;
    if (kept.empty()) {
        delete Root;
        Root = nullptr;
    }
    return pairs;
}

void TRUVExpression::DistributeConditions(TRUVAO* ao, bool isHaving)
{
    if (ao == nullptr)
        return;
    // The inputs are served first, so a condition sinks to the deepest operator that can evaluate
    // it, and this operator sees just what they left. A HAVING condition is offered to this
    // operator alone. What remains in Root after the outermost call found no place.
    if (!isHaving) {
        if (ao->Left() != nullptr && ao->ConditionsMayEnter(true))
            DistributeConditions(ao->Left(), false);
        if (ao->Right() != nullptr && ao->ConditionsMayEnter(false))
            DistributeConditions(ao->Right(), false);
    }
    if (Root == nullptr)
        return;
    TRUVExprNode* collected = nullptr;
    if (IsAndNode(Root)) {
        std::vector<TRUVExprNode*> taken, kept;
        for (TRUVExprNode* child : Root->Children)
            (child->CanEvaluateIn(ao) ? taken : kept).push_back(child);
        // From here the taken nodes belong to this function, no longer to Root. A single one is
        // placed as it is; several get a new And.
        Root->Children = kept;
        if (taken.size() == 1) {
            collected = taken.front();
        } else if (!taken.empty()) {
            collected = new TRUVExprNodeBoolean(ExprOp::And, false, false);
            for (TRUVExprNode* child : taken)
                collected->AddChild(child);
        }
        if (Root->Children.empty()) {
            delete Root;
            Root = nullptr;
        }
    } else if (Root->CanEvaluateIn(ao)) {
        collected = Root;
        Root = nullptr;
    }
    if (collected == nullptr)
        return;
    // The new expression owns the collected nodes. The flags and settings they were written under
    // are copied so that they compare as before; Cursor and Lexer are not carried over.
    auto placed = std::make_unique<TRUVExpression>(collected);
    placed->CaseInsensitive = CaseInsensitive;
    placed->PartialCompare = PartialCompare;
    placed->NullSemantics = NullSemantics;
    placed->InMemory = InMemory;
    placed->DatabaseName = DatabaseName;
    placed->SessionName = SessionName;
    placed->Params = Params;
    placed->Query = Query;
    ao->SetFilterCondition(std::move(placed));
}

void TRUVExpression::GetScanConditions(const TRUVIndexDefs& indexDefs, TRUVScanSearchConditionArray& conditions,
                                       std::vector<TRUVScanConditionBuffer>& extracted)
{
    // Only a lone comparison or direct conjuncts are considered, since a scan range may replace a
    // condition only if each result row must meet it.
    std::vector<TRUVExprNodeComparison*> candidates;
    if (auto* comparison = dynamic_cast<TRUVExprNodeComparison*>(Root)) {
        candidates.push_back(comparison);
    } else if (IsAndNode(Root)) {
        for (TRUVExprNode* child : Root->Children)
            if (auto* comparison = dynamic_cast<TRUVExprNodeComparison*>(child))
                candidates.push_back(comparison);
    }
    // extracted may already hold entries of other expressions; rollback and unlinking below must
    // touch only those from this index on.
    const size_t first = extracted.size();
    try {
        for (TRUVExprNodeComparison* candidate : candidates) {
            for (int32_t i = 0; i < indexDefs.GetCount(); ++i) {
                const TRUVIndexDef* index = indexDefs.GetIndexDef(i);
                // The first usable index in the list wins, and the break keeps a comparison from
                // being extracted twice.
                if (candidate->CanUseIndex(*index)) {
                    candidate->AddScanCondition(conditions, index, this, extracted);
                    if (candidate != Root) {
                        const auto& children = Root->Children;
                        // The position refers to the untouched child list, because nodes are
                        // unlinked only after the search. Restoring in the same order then works:
                        // from a, b, c with a and c extracted at 0 and 2, b remains; inserting a
                        // at 0 and c at 2 gives a, b, c again.
                        extracted.back().Position =
                            int32_t(std::find(children.begin(), children.end(), candidate) - children.begin());
                    }
                    break;
                }
            }
        }
    } catch (...) {
        // Nothing has left the tree yet: the entries of this call are
        // dropped, so restoring the list cannot put a node in twice. Their
        // index conditions stay in the array, which the failed search
        // discards.
        for (size_t i = first; i < extracted.size(); ++i) {
            MemoryManager.FreeAndNillMem(extracted[i].Buffer);
            if (extracted[i].NullBoundBuffer != nullptr)
                MemoryManager.FreeAndNillMem(extracted[i].NullBoundBuffer);
        }
        extracted.resize(first);
        throw;
    }
    // Unlinks the nodes without deleting them. Until RestoreExtractedConditions runs, the entries
    // are what keeps track of them.
    for (size_t i = first; i < extracted.size(); ++i) {
        TRUVExprNode* node = extracted[i].Node;
        if (Root == node) {
            Root = nullptr;
            continue;
        }
        std::vector<TRUVExprNode*>& children = Root->Children;
        const auto at = std::find(children.begin(), children.end(), node);
        if (at == children.end())
            throw ERUVException(20059, "Invalid index No (IndexOf)");
        children.erase(at);
    }
    // The extracted nodes are already out of the list, so this frees just the bare And. Restoring
    // then finds no And and rebuilds one through AddCondition.
    if (IsAndNode(Root) && Root->Children.empty())
        Clear();
}

bool TRUVExpression::HasOverlongStringEquality() const
{
    if (const auto* comparison = dynamic_cast<const TRUVExprNodeComparison*>(Root))
        return comparison->IsConstLongerThanField();
    if (!IsAndNode(Root))
        return false;
    // One such comparison decides the answer, as conjuncts must hold together. Comparisons deeper
    // in the tree, under an Or for instance, are not examined.
    for (const TRUVExprNode* child : Root->Children)
        if (const auto* comparison = dynamic_cast<const TRUVExprNodeComparison*>(child))
            if (comparison->IsConstLongerThanField())
                return true;
    return false;
}

// Returns the first In node, alone or among the conjuncts, for which some index offers a seek
// field. The node stays in the tree and is still owned by it. index is written only on success, so
// it must not be read after nullptr.
TRUVExprNodeBoolean* TRUVExpression::FindSeekableInList(const TRUVIndexDefs& indexDefs,
                                                        const TRUVIndexDef*& index) const
{
    std::vector<TRUVExprNode*> candidates;
    if (IsAndNode(Root))
        candidates = Root->Children;
    else if (Root != nullptr)
        candidates.push_back(Root);
    for (TRUVExprNode* candidate : candidates) {
        auto* list = dynamic_cast<TRUVExprNodeBoolean*>(candidate);
        if (list == nullptr || list->Operator != ExprOp::In)
            continue;
        for (int32_t i = 0; i < indexDefs.GetCount(); ++i)
            if (list->InListSeekField(*indexDefs.GetIndexDef(i)) != nullptr) {
                index = indexDefs.GetIndexDef(i);
                return list;
            }
    }
    return nullptr;
}

bool TRUVExpression::FieldsReadFrom(const uint8_t* buffer, std::vector<int32_t>& fields, bool withAggregates) const
{
    // On false the list may be partly filled and must not be used. An empty expression gives true
    // and no fields.
    fields.clear();
    std::vector<const TRUVExprNode*> pending;
    if (Root != nullptr)
        pending.push_back(Root);
    while (!pending.empty()) {
        const TRUVExprNode* node = pending.back();
        pending.pop_back();
        // Compares the exact class, which dynamic_cast would not: a class derived from a listed
        // one is refused until it is added here.
        const std::type_info& kind = typeid(*node);
        if (kind == typeid(TRUVExprNodeField)) {
            const auto* field = static_cast<const TRUVExprNodeField*>(node);
            // A field bound to another buffer, or without a field number, means the value depends
            // on more than this buffer.
            if (field->RecordBuffer != buffer || field->FieldNo < 0)
                return false;
            // Each field number is listed once. The stack takes the last child first, so for
            // fields 0 and 1 in And(f0 = 1, f1 = 2) the list is 1, 0, not the written order.
            if (std::find(fields.begin(), fields.end(), field->FieldNo) == fields.end())
                fields.push_back(field->FieldNo);
            continue;
        }
        // Kinds whose values come from their children and constants only.
        if (kind != typeid(TRUVExprNodeConst) && kind != typeid(TRUVExprNodeComparison) &&
            kind != typeid(TRUVExprNodeBoolean) && kind != typeid(TRUVExprNodeIsNullFunction) &&
            kind != typeid(TRUVExprNodeArithmetic) && kind != typeid(TRUVExprNodeCast) &&
            kind != typeid(TRUVExprNodeStringFunction) && kind != typeid(TRUVExprNodeDateFunction) &&
            !(withAggregates && kind == typeid(TRUVExprNodeAggregated)))
            return false;
        for (const TRUVExprNode* child : node->Children)
            if (child != nullptr)
                pending.push_back(child);
    }
    return true;
}

// --- parser services -----------------------------------------------------------------

bool TRUVExpression::NextToken() { return Lexer->GetNextToken(CurrentToken); }

// kinds is a set of TokenTypeBit flags. The token is consumed even when it does not match, so a
// caller that merely probes with raiseErrors = false has to save the position before and restore
// it after a false result.
bool TRUVExpression::NextTokenOfKind(TTokenTypes kinds, bool raiseErrors)
{
    if (!NextToken()) {
        if (raiseErrors)
            throw ERUVException::Fmt(30063, "Unexpected end of SQL command found at line %d, column %d",
                                     CurrentToken.LineNo, CurrentToken.ColumnNo);
        return false;
    }
    if ((kinds & TokenTypeBit(CurrentToken.TokenType)) == 0) {
        if (raiseErrors)
            throw ERUVException::Fmt(30064, "Unexpected token '%s' found at line %d, column %d",
                                     CurrentToken.Text.c_str(), CurrentToken.LineNo, CurrentToken.ColumnNo);
        return false;
    }
    return true;
}

// Valid only while Lexer is set, that is, during a parse; ParseFilter resets it on return.
int32_t TRUVExpression::SavePosition() const { return Lexer->GetTokenIndex(); }

// CurrentToken is passed along so that it moves back together with the lexer.
void TRUVExpression::RestorePosition(int32_t position) { Lexer->SetTokenIndex(position, CurrentToken); }

// --- type names and scan arrays ---------------------------------------------------------

TRUVAdvancedFieldType SQLTypeNameToAdvancedType(const std::string& name) { return SQLNameToAdvancedType(name); }

// The first table row with this type supplies the name, so row order matters where several names
// share a type. An unknown type gives an empty string.
std::string AdvancedTypeToTypeTableName(TRUVAdvancedFieldType type)
{
    for (const TSQLFieldType& row : SQLFieldTypes)
        if (row.AdvancedType == type)
            return row.Name;
    return {};
}

void ExtractIndexConditions(TRUVScanSearchConditionArray& conditions, const TRUVIndexDefs& indexDefs,
                            std::vector<TRUVScanConditionBuffer>& extracted)
{
    // Taken before the loop because GetScanConditions appends to this same array; the index
    // conditions it adds must not be visited as well.
    const int32_t count = conditions.Count();
    for (int32_t i = 0; i < count; ++i)
        if (TRUVExpression* expression = conditions.Item(i)->Expression)
            expression->GetScanConditions(indexDefs, conditions, extracted);
}

void RestoreExtractedConditions(std::vector<TRUVScanConditionBuffer>& extracted)
{
    // Entries must be handled front to back, since each stored position counts on the earlier
    // nodes of the same expression being back in place.
    for (TRUVScanConditionBuffer& entry : extracted) {
        if (entry.Owner == nullptr)
            throw ERUVException(20060, "Pointer is nil");
        if (entry.Node == nullptr)
            throw ERUVException(20061, "Pointer is nil");
        if (entry.Buffer == nullptr)
            throw ERUVException(20062, "Pointer is nil");
        // Back in its old place, so the conditions keep the order they were
        // written in (and evaluated in).
        TRUVExprNode* root = entry.Owner->Root;
        // The position applies only while the And still exists. If the whole Root was extracted,
        // or its And ran empty and was freed, AddCondition rebuilds the tree in entry order.
        if (IsAndNode(root) && entry.Position >= 0 && size_t(entry.Position) <= root->Children.size())
            root->Children.insert(root->Children.begin() + entry.Position, entry.Node);
        else
            entry.Owner->AddCondition(entry.Node);
        // The tree owns the node again, so the entry lets go of it before its buffers are freed.
        entry.Node = nullptr;
        MemoryManager.FreeAndNillMem(entry.Buffer);
        if (entry.NullBoundBuffer != nullptr)
            MemoryManager.FreeAndNillMem(entry.NullBoundBuffer);
    }
    extracted.clear();
}

}  // namespace ruv
