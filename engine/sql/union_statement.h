// Query expressions: SELECTs combined by UNION [ALL], EXCEPT or MINUS, and
// INTERSECT, with CORRESPONDING [BY (names)], grouped by parentheses.
// Every query statement of the processor is one of these; a query
// expression of one SELECT is that SELECT (its INTO, RequestLive and
// result stay its own).
//
//   query-expression := term { (UNION | EXCEPT | MINUS) [ALL] [corresponding] term }
//   term             := primary { INTERSECT [ALL] [corresponding] primary }
//   primary          := "(" query-expression [")"] | SELECT ...
//   corresponding    := CORRESPONDING [BY "(" name {"," name} [")"]]
//
// Each SELECT of a real expression runs into its own copied result; an
// operation copies its two inputs into a new result table: UNION the left
// rows, then the right ones; INTERSECT and EXCEPT the left rows found, or
// not found, among the right ones (one look-up of the row in a set of the
// right rows per left row; values compare as stored, with case, NULLs
// equal). Without ALL equal rows are removed. The result is read-only.
//
// Columns pair up by position, by name (CORRESPONDING) or by the BY names
// (an empty BY list raises 10337; a name one side lacks is passed over);
// the result column has the left column's name and type. A pair whose
// types cannot be combined raises 10340, and a pair of a non-scalar type
// (bytes, BLOBs) under UNION ALL, INTERSECT or EXCEPT 10336, both naming
// the column. Different column counts raise 10338, no column at all 10339.
//
// An ORDER BY written after the last SELECT of a real query expression
// orders the whole result (by result column name or number).
#pragma once

#include "engine/sql/select_statement.h"
#include "engine/sql/sql_command.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVCursor;
class TRUVSelectResult;

// One node of a query expression.
class TRUVQueryExprNode {
public:
    TRUVQueryExprNode();
    ~TRUVQueryExprNode();
    TRUVQueryExprNode(const TRUVQueryExprNode&) = delete;
    TRUVQueryExprNode& operator=(const TRUVQueryExprNode&) = delete;

    // 0 a SELECT, 1 UNION, 2 EXCEPT or MINUS, 3 INTERSECT.
    uint8_t Operation = 0;
    std::unique_ptr<TRUVQueryExprNode> Left;
    std::unique_ptr<TRUVQueryExprNode> Right;
    bool All = false;
    bool Corresponding = false;
    bool HasByList = false;  // CORRESPONDING BY was written
    std::vector<std::string> ByNames;
    std::unique_ptr<TRUVSQLSelect> Select;  // leaves only
};

class TRUVSQLUnion : public TRUVSQLCursorCommand {
public:
    TRUVSQLUnion(TRUVLexer* lexer, TRUVQuery* query);
    ~TRUVSQLUnion() override;

    // Parses the query expression from the current token ("(" or SELECT);
    // a token after it raises 30428. Another token in the place of a
    // SELECT raises 30194, a missing "(" after BY 30193.
    void Parse() override;
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;
    TRUVCursor* GetResultCursor() override;

    std::unique_ptr<TRUVQueryExprNode> Root;
    // The ORDER BY of the whole result (taken from the last SELECT).
    std::vector<TRUVSortSpecification> OrderBy;

private:
    std::unique_ptr<TRUVQueryExprNode> ParseExpression();
    std::unique_ptr<TRUVQueryExprNode> ParseTerm();
    std::unique_ptr<TRUVQueryExprNode> ParsePrimary();
    // [ALL] [CORRESPONDING [BY (...)]] after an operation word.
    void ParseOperationOptions(TRUVQueryExprNode& node);
    // Runs node; its result's cursor (owned by a SELECT or by results_).
    TRUVCursor* Run(TRUVQuery* query, TRUVQueryExprNode& node, bool sortWhole);

    std::vector<std::unique_ptr<TRUVSelectResult>> results_;
    TRUVCursor* resultCursor_ = nullptr;
    bool lastPrimaryBare_ = false;  // the last primary parsed was a SELECT without parentheses
};

}  // namespace ruv
