// TRUVExpression: one parsed expression tree and the engine's single entry
// point for conditions and computed values. It is built by parsing SQL
// tokens (statements), by parsing a dataset filter text for a cursor, by
// building key conditions for Locate and foreign-key checks, or around a
// ready node tree. It evaluates and binds the tree and hands comparisons
// with constants to the record search as index scan conditions.
//
// The parser (expression_parser.cpp) is one recursive-descent pass over the
// lexer's tokens that backtracks between alternatives; what a value
// expression gave at a token position is remembered, so backtracking never
// parses the same operand twice, and the limits of sql_limits.h bound its
// depth and chains. SQL literals are UTF-8: a quoted literal becomes 8-bit
// text when every character has a Windows-1252 byte and wide text
// otherwise; names must be Windows-1252 (30405 otherwise).
#pragma once

#include "engine/sql/expr_node.h"
#include "engine/sql/lexer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ruv {

class TRUVConstraintDefForeignKey;
class TRUVCursor;
class TRUVExprNodeBoolean;
class TRUVIndexDef;
class TRUVIndexDefs;
class TRUVQuery;
class TRUVScanSearchConditionArray;
class TRUVSQLParams;

class TRUVExpression {
public:
    // Empty: no tree, both filter options off, null semantics on.
    TRUVExpression();
    // Owns node from now on.
    explicit TRUVExpression(TRUVExprNode* node);
    ~TRUVExpression();
    TRUVExpression(const TRUVExpression&) = delete;
    TRUVExpression& operator=(const TRUVExpression&) = delete;

    // Frees the tree.
    void Clear();

    // Parses a search condition starting at the lexer's current token and
    // stops at the first token that does not continue it. No current token
    // raises 30118; syntax errors raise the grammar's numbers; the limits
    // 30401 / 30402. Nested ANDs are flattened; with a Cursor the constants'
    // types are prepared.
    void ParseCondition(TRUVLexer* lexer);
    // Parses a value expression into the root and returns it (nullptr when
    // the tokens are no value expression). No current token raises 30136.
    TRUVExprNode* ParseValue(TRUVLexer* lexer);
    // A dataset filter text for cursor: a blank text raises 30119, tokens
    // left over after the condition 30064.
    void ParseFilter(TRUVCursor* cursor, const std::string& text, bool caseInsensitive, bool partialCompare);
    // fieldNames: a ";"-list, one key value per name (else 30112). Equality
    // without SQL null semantics, so a NULL key finds NULL values.
    void BuildLocateCondition(TRUVCursor* cursor, const std::string& fieldNames,
                              const std::vector<TRUVVariant*>& keyValues, bool caseInsensitive, bool partialKey);
    // The parent record that the child cursor's current record refers to:
    // "=" between each non-null foreign-key value and the parent's primary
    // index column.
    void BuildParentKeyCondition(TRUVCursor* parentCursor, TRUVCursor* childCursor, const TRUVIndexDef& primaryIndex,
                                 const TRUVConstraintDefForeignKey& foreignKey);
    // The child records of the parent cursor's current record; null
    // semantics only for MATCH PARTIAL keys.
    void BuildChildKeyCondition(TRUVCursor* childCursor, TRUVCursor* parentCursor, const TRUVIndexDef& primaryIndex,
                                const TRUVConstraintDefForeignKey& foreignKey);

    // The root's value, nullptr without a tree; NULL becomes Boolean false
    // unless keepNull.
    TRUVVariant* GetValue(bool keepNull);
    // GetValue(false) as a Boolean; without a tree 30110.
    bool IsTrue();
    // Bind the tree's field references and prepare the constants' types.
    void BindToAO(TRUVAO* ao);
    void BindToCursor(TRUVCursor* cursor);
    void BindToRecordBuffer(uint8_t* buffer);

    // Forwarders; 0 or false without a tree.
    bool IsAggregated();
    bool IsCountAll();
    void ResetAggregate();
    void AccumulateAggregate();
    TRUVAdvancedFieldType GetDataType();
    int32_t GetDataSize();
    int32_t GetPrecision();
    // Resolves references to select-list aliases against a copy of items.
    void ResolveSelectListNames(const TRUVFields& items);

    bool IsEmpty() const { return Root == nullptr; }
    bool IsFieldReference() const;
    bool IsConstant() const;
    // A root field reference's names; otherwise 30198.
    void GetFieldReference(std::string& tableName, std::string& fieldName) const;

    // Appends node to a root AND, makes it the root of an empty expression,
    // or joins it with the old root under a new AND.
    void AddCondition(TRUVExprNode* node);
    // Lifts the children of AND children of a root AND to its end.
    void FlattenAnd();
    // Places the conditions on the operator tree: unless isHaving, first on
    // the inputs the operator lets conditions into (left, then right), so
    // each conjunct settles on the lowest operator that can evaluate it;
    // then the conjuncts of a root AND (or the whole root) that the
    // operator can evaluate move into its filter condition, joining the
    // conjuncts it already holds. What no operator takes stays here.
    void DistributeConditions(TRUVAO* ao, bool isHaving);
    // Takes the join equalities between the two operators out of the tree:
    // each conjunct of a root AND (or the root itself) for which the node's
    // IsJoinCondition(left, right) holds gives its first column to
    // firstColumns and its second to secondColumns and is freed (a root AND
    // left empty too). Returns the number of pairs. 10404 / 10405 as
    // IsJoinCondition raises them; the tree is unchanged then.
    int32_t ExtractJoinFields(TRUVAO* left, TRUVAO* right, TRUVFields& firstColumns, TRUVFields& secondColumns);
    // Index scan conditions from the root comparison or the comparisons
    // under a root AND: each goes to the first index it can use; those used
    // leave the tree (not freed) and are listed in extracted with their key
    // buffers. A listed node missing from the root AND raises 20059.
    void GetScanConditions(const TRUVIndexDefs& indexDefs, TRUVScanSearchConditionArray& conditions,
                           std::vector<TRUVScanConditionBuffer>& extracted);
    // True when a root comparison or one under a root AND compares a string
    // field for equality with a longer constant, so nothing can match.
    bool HasOverlongStringEquality() const;
    // The first "field IN (constants)", at the root or under a root AND, that
    // an index of indexDefs can seek (TRUVExprNodeBoolean::InListSeekField),
    // with that index; nullptr when there is none.
    TRUVExprNodeBoolean* FindSeekableInList(const TRUVIndexDefs& indexDefs, const TRUVIndexDef*& index) const;
    // The table field numbers the condition reads from buffer (the one it
    // is bound to), each once, into fields. False when some part of it could
    // read more than its field references say (a subquery, a reference bound
    // elsewhere, a node kind not known here): the whole record is needed.
    // withAggregates: an aggregate reads the fields of its argument (a
    // grouping's select list); otherwise an aggregate is a kind not known.
    bool FieldsReadFrom(const uint8_t* buffer, std::vector<int32_t>& fields, bool withAggregates = false) const;

    // Parser services: the next token into CurrentToken; the next token of
    // one of the kinds (a TTokenTypes mask), raising 30063 at the end and
    // 30064 for another kind when raiseErrors; the lexer position.
    bool NextToken();
    bool NextTokenOfKind(TTokenTypes kinds, bool raiseErrors);
    int32_t SavePosition() const;
    void RestorePosition(int32_t position);

    TRUVLexer* Lexer = nullptr;
    TToken CurrentToken;
    TRUVCursor* Cursor = nullptr;
    TRUVExprNode* Root = nullptr;
    bool CaseInsensitive = false;
    bool PartialCompare = false;
    bool NullSemantics = true;
    bool InMemory = false;
    std::string DatabaseName;
    std::string SessionName;
    const TRUVSQLParams* Params = nullptr;
    // The query component of the statement (not owned): subqueries and
    // LASTAUTOINC run through it; without one they raise 30403.
    TRUVQuery* Query = nullptr;

private:
    void PrepareConstants();
    // Builds the key comparisons of the three Build* operations.
    void BuildKeyCondition(TRUVCursor* fieldCursor, TRUVCursor* valueCursor, const std::vector<std::string>& fieldNames,
                           const std::vector<std::string>& valueNames, bool keepNullValues);
};

// The advanced type of the first SQL type table row named name (compared
// upper-cased); 0 when none.
TRUVAdvancedFieldType SQLTypeNameToAdvancedType(const std::string& name);
// The SQL name of the first row with that advanced type; empty when none.
std::string AdvancedTypeToTypeTableName(TRUVAdvancedFieldType type);

// The index scan operations of a scan condition array that call the
// expressions it holds. ExtractIndexConditions asks every condition holding
// an expression for its index conditions (TRUVExpression::GetScanConditions);
// RestoreExtractedConditions puts the listed nodes back into their
// expressions in list order, each at the place it was taken from, frees their
// key buffers and empties the list.
// An entry without expression, node or key buffer raises 20060, 20061 or
// 20062.
void ExtractIndexConditions(TRUVScanSearchConditionArray& conditions, const TRUVIndexDefs& indexDefs,
                            std::vector<TRUVScanConditionBuffer>& extracted);
void RestoreExtractedConditions(std::vector<TRUVScanConditionBuffer>& extracted);

}  // namespace ruv
