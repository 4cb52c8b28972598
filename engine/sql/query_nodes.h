// Expression nodes that run another query or read a table: the subqueries
// (a scalar subquery, [NOT] IN and [NOT] EXISTS) and LASTAUTOINC.
//
// A subquery keeps the text of its SELECT (rebuilt from the tokens) and is
// run once, the first time it is needed, through an SQL processor with the
// outer statement's query component (so its database, session and
// in-memory setting) and a copy of the outer parameters (matched by name).
// It cannot refer to the outer row: the rows are read once and kept. The
// statements run their subqueries before they start reading their own
// tables (OpenSubqueries). Its nesting counts toward the expression depth
// limit: the subquery's own text is parsed at the depth where it stands.
//
// Scalar subquery: the first column of its single row (no row raises
// 10848, more than one 10849). IN: whether the operand's value is one of
// the first column's values (compared exactly, with case, after the
// operand is converted to the column's type); a NULL operand gives NULL.
// EXISTS: whether there is a row. NOT inverts IN and EXISTS.
//
// LASTAUTOINC([MEMORY] table, field): the last autoincrement value this
// session gave the field (30337 when the table has no such field). The
// table is opened when the value or type is first asked for and stays
// open until the node goes.
#pragma once

#include "engine/sql/expr_node.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

namespace ruv {

class TRUVCursor;
class TRUVQuery;
class TRUVSQLParams;

// Where a subquery runs: the outer query component and parameters.
struct TRUVSubqueryContext {
    TRUVQuery* Query = nullptr;  // not owned
    const TRUVSQLParams* Params = nullptr;  // not owned; may be null
    int32_t Depth = 0;  // the expression depth the subquery's text starts at
};

// The scalar subquery; the base of IN and EXISTS.
class TRUVExprNodeSubQuery : public TRUVExprNode {
public:
    TRUVExprNodeSubQuery(std::string sql, const TRUVSubqueryContext& context);
    ~TRUVExprNodeSubQuery() override;

    // Runs the query and reads its rows, the first time only.
    void Open();
    TRUVVariant& GetValue() override;
    // The first column's type and size (the query runs for them).
    TRUVAdvancedFieldType GetDataType() override;
    int32_t GetDataSize() override;
    bool CanEvaluateIn(TRUVAO*) override { return true; }
    // A new node of the same kind over the same text (not yet run).
    virtual TRUVExprNodeSubQuery* CloneEmpty() const;

    std::string SQL;
    TRUVSubqueryContext Context;
    bool NotFlag = false;
    bool Opened = false;

protected:
    // Called for every row of the result; firstColumn is its first
    // column's value. Returns false to stop reading.
    virtual bool TakeRow(const TRUVVariant& firstColumn);
    virtual void Finish() {}

    int64_t rows_ = 0;
    TRUVAdvancedFieldType columnType_ = 0;
    int32_t columnSize_ = 0;
    TRUVBaseFieldType columnBaseType_ = 0;
};

class TRUVExprNodeSubQueryIN : public TRUVExprNodeSubQuery {
public:
    // operand becomes the only child.
    TRUVExprNodeSubQueryIN(std::string sql, const TRUVSubqueryContext& context, TRUVExprNode* operand, bool notFlag);
    // No operand raises 10850.
    TRUVVariant& GetValue() override;
    TRUVAdvancedFieldType GetDataType() override { return AdvancedType::Boolean; }
    int32_t GetDataSize() override { return 0; }
    bool CanEvaluateIn(TRUVAO* ao) override { return TRUVExprNode::CanEvaluateIn(ao); }
    TRUVExprNodeSubQuery* CloneEmpty() const override;

protected:
    bool TakeRow(const TRUVVariant& firstColumn) override;

private:
    std::unordered_set<std::string> values_;
};

class TRUVExprNodeSubQueryExists : public TRUVExprNodeSubQuery {
public:
    TRUVExprNodeSubQueryExists(std::string sql, const TRUVSubqueryContext& context, bool notFlag);
    TRUVVariant& GetValue() override;
    TRUVAdvancedFieldType GetDataType() override { return AdvancedType::Boolean; }
    int32_t GetDataSize() override { return 0; }
    TRUVExprNodeSubQuery* CloneEmpty() const override;

protected:
    bool TakeRow(const TRUVVariant& firstColumn) override;
};

// Runs every subquery of the tree that has not run yet.
void OpenSubqueries(TRUVExprNode* node);

// LASTAUTOINC.
class TRUVExprNodeSystem : public TRUVExprNode {
public:
    TRUVExprNodeSystem(TRUVQuery* query, std::string tableName, std::string fieldName, bool inMemory);
    ~TRUVExprNodeSystem() override;

    // An operator other than LASTAUTOINC raises 30338.
    TRUVVariant& GetValue() override;
    TRUVAdvancedFieldType GetDataType() override;
    int32_t GetDataSize() override { return 0; }
    bool CanEvaluateIn(TRUVAO*) override { return true; }

    TRUVQuery* Query;
    std::string TableName;
    std::string FieldName;
    bool InMemory;

private:
    void OpenTable();

    std::unique_ptr<TRUVCursor> cursor_;
    int32_t fieldNo_ = -1;
    TRUVAdvancedFieldType fieldType_ = 0;
};

// The expression depth a subquery's text starts at while it is parsed
// (0 outside any subquery); the expression parser adds it to its own depth.
int32_t SubqueryDepthBase();

}  // namespace ruv
