// One suite of the record search checked against a plain model: random data
// with NULLs in a table with B-tree indexes (one descending, one over two
// columns, one over text), random conjunctions of ranges on indexed and
// unindexed fields given as filter texts, expression filters, key ranges
// and a filter callback, for cursors in natural order and in several index
// orders. The record set must hold exactly the records a brute-force filter
// of the model keeps, in the cursor's order; Locate must find the first
// match in that order (a NULL found with a NULL value); SeekKey the first
// record whose full or partial key relates to the search key as asked. After
// every search each expression holds all of its comparisons again. Test code
// only.
//
// An engine runs it by giving a SearchEngine (a maker of an empty table from
// the suite's definitions with one open cursor on it) to
//   INSTANTIATE_TEST_SUITE_P(Name, RecordSearchSuite, ::testing::Values(engine), SearchEngineName);
// in exactly one test file of a test program that links engine/sql and has
// called RegisterSqlServices.
#pragma once

#include "engine/base/metadata_defs.h"
#include "engine/core/cursor.h"
#include "engine/core/table_data.h"
#include "engine/sql/expression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ruv::searchsuite {

inline void AddField(TRUVFieldDefs& fields, const char* name, TRUVAdvancedFieldType type, int32_t size)
{
    TRUVFieldDef* def = fields.AddFieldDef();
    def->Name = name;
    def->SetDataType(type, size);
}

// ID Integer, A Integer, B Integer, C Varchar(6), D Integer; indexes
// IA (A), IB (B descending), IAB (A, B), IC (C). D has none.
struct SearchDefinitions {
    SearchDefinitions()
    {
        AddField(fields, "ID", AdvancedType::Integer, 0);
        AddField(fields, "A", AdvancedType::Integer, 0);
        AddField(fields, "B", AdvancedType::Integer, 0);
        AddField(fields, "C", AdvancedType::Varchar, 6);
        AddField(fields, "D", AdvancedType::Integer, 0);
        auto index = [&](const char* name, std::vector<std::pair<const char*, bool>> columns) {
            TRUVIndexDef* def = indexes.AddIndexDef();
            def->Name = name;
            def->SetColumnCount(int32_t(columns.size()));
            for (size_t i = 0; i < columns.size(); ++i) {
                def->GetColumn(int32_t(i)).FieldName = columns[i].first;
                def->GetColumn(int32_t(i)).Descending = columns[i].second;
            }
        };
        index("IA", {{"A", false}});
        index("IB", {{"B", true}});
        index("IAB", {{"A", false}, {"B", false}});
        index("IC", {{"C", false}});
    }
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
};

// An empty table made from SearchDefinitions and one cursor open on it, its
// record buffers set.
class SearchTable {
public:
    virtual ~SearchTable() = default;
    virtual TRUVTableData& Table() = 0;
    virtual TRUVCursor& Cursor() = 0;
};

struct SearchEngine {
    std::string name;
    std::function<std::unique_ptr<SearchTable>(SearchDefinitions&)> make;
};

inline void PrintTo(const SearchEngine& engine, std::ostream* out) { *out << engine.name; }

inline std::string SearchEngineName(const ::testing::TestParamInfo<SearchEngine>& info) { return info.param.name; }

enum Column { ColID = 0, ColA = 1, ColB = 2, ColC = 3, ColD = 4 };

// A value of the model: an integer or a text, or NULL.
struct Value {
    bool null = true;
    int32_t number = 0;
    std::string text;
};

struct Row {
    Value values[5];
    TRUVRecordID recordID;
};

// NULL sorts first; texts here are upper-case ASCII, whose order is the
// collation's.
inline int CompareValues(const Value& x, const Value& y, bool isText)
{
    if (x.null || y.null)
        return x.null == y.null ? 0 : (x.null ? -1 : 1);
    if (isText)
        return x.text < y.text ? -1 : (x.text > y.text ? 1 : 0);
    return x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
}

struct IndexShape {
    std::string name;
    std::vector<std::pair<Column, bool>> columns;  // column, descending
};

inline const std::vector<IndexShape>& Shapes()
{
    static const std::vector<IndexShape> shapes = {
        {"IA", {{ColA, false}}}, {"IB", {{ColB, true}}}, {"IAB", {{ColA, false}, {ColB, false}}}, {"IC", {{ColC, false}}}};
    return shapes;
}

// Key comparison of a row with key values over count columns of an index.
inline int CompareKey(const IndexShape& shape, const Value* row, const std::vector<Value>& key, size_t count)
{
    for (size_t i = 0; i < count && i < shape.columns.size(); ++i) {
        const auto [column, descending] = shape.columns[i];
        int c = CompareValues(row[column], key[i], column == ColC);
        if (descending)
            c = -c;
        if (c != 0)
            return c;
    }
    return 0;
}

inline bool Holds(uint8_t type, int c)
{
    switch (type) {
    case 1: return c == 0;
    case 2: return c < 0;
    case 3: return c > 0;
    case 4: return c <= 0;
    default: return c >= 0;
    }
}

// One comparison of a filter: its text and its truth on a row under the
// engine's null codes ("<>" with a NULL is true, every other one false). "IN"
// holds when the row's value is one of the list's values that are not NULL.
struct Term {
    Column column;
    std::string op;
    Value constant;
    std::vector<Value> list;  // of "IN"

    static std::string Literal(Column column, const Value& v)
    {
        if (v.null)
            return "NULL";
        return column == ColC ? "'" + v.text + "'" : std::to_string(v.number);
    }
    std::string Text() const
    {
        static const char* names[] = {"ID", "A", "B", "C", "D"};
        if (op != "IN")
            return std::string(names[column]) + " " + op + " " + Literal(column, constant);
        std::string values;
        for (const Value& v : list)
            values += (values.empty() ? "" : ", ") + Literal(column, v);
        return std::string(names[column]) + " IN (" + values + ")";
    }
    bool Test(const Row& row) const
    {
        const Value& v = row.values[column];
        if (v.null)
            return op == "<>";
        if (op == "IN")
            return std::any_of(list.begin(), list.end(), [&](const Value& item) {
                return !item.null && CompareValues(v, item, column == ColC) == 0;
            });
        const int c = CompareValues(v, constant, column == ColC);
        if (op == "=")
            return c == 0;
        if (op == "<>")
            return c != 0;
        if (op == "<")
            return c < 0;
        if (op == ">")
            return c > 0;
        if (op == "<=")
            return c <= 0;
        return c >= 0;
    }
};

inline std::string Join(const std::vector<Term>& terms)
{
    std::string text;
    for (const Term& term : terms)
        text += (text.empty() ? "" : " AND ") + term.Text();
    return text;
}

// The nodes of an expression tree in order, to see that a search gave back
// every comparison it took, in its place. A root AND counts by its kind
// only: one that lost all its comparisons is made anew when they return.
inline void CollectNodes(const TRUVExprNode* node, std::vector<const TRUVExprNode*>& out)
{
    if (node == nullptr)
        return;
    out.push_back(node);
    for (const TRUVExprNode* child : node->Children)
        CollectNodes(child, out);
}

inline std::vector<const TRUVExprNode*> Nodes(const TRUVExpression& expression)
{
    std::vector<const TRUVExprNode*> nodes;
    CollectNodes(expression.Root, nodes);
    if (!nodes.empty() && nodes.front()->Operator == ExprOp::And)
        nodes.front() = nullptr;
    return nodes;
}

class RecordSearchSuite : public ::testing::TestWithParam<SearchEngine> {
protected:
    void SetUp() override
    {
        table_ = GetParam().make(definitions_);
        ASSERT_NE(table_, nullptr);
    }
    void TearDown() override { table_.reset(); }

    TRUVCursor& C() { return table_->Cursor(); }

    Value RandomValue(Column column)
    {
        Value v;
        if (Pick(8) == 0)
            return v;  // NULL
        v.null = false;
        if (column == ColC) {
            const int length = 1 + Pick(3);
            for (int i = 0; i < length; ++i)
                v.text += char('A' + Pick(3));
        } else {
            v.number = Pick(10);
        }
        return v;
    }

    Value RandomConstant(Column column)
    {
        Value v = RandomValue(column);
        while (v.null)
            v = RandomValue(column);
        return v;
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void WriteValue(uint8_t* buffer, Column column, const Value& v)
    {
        if (v.null) {
            C().SetFieldData(column, nullptr, buffer);
        } else if (column == ColC) {
            C().SetFieldData(column, v.text.c_str(), buffer);
        } else {
            C().SetFieldData(column, &v.number, buffer);
        }
    }

    Value ReadValue(const uint8_t* buffer, Column column)
    {
        Value v;
        if (column == ColC) {
            char text[16] = {};
            v.null = !C().GetFieldData(column, text, buffer);
            if (!v.null)
                v.text = text;
        } else {
            v.null = !C().GetFieldData(column, &v.number, buffer);
        }
        return v;
    }

    void Fill(int count)
    {
        for (int i = 0; i < count; ++i) {
            Row row;
            row.values[ColID].null = false;
            row.values[ColID].number = i + 1;
            for (Column column : {ColA, ColB, ColC, ColD})
                row.values[column] = RandomValue(column);
            std::fill(C().RecordBuffer, C().RecordBuffer + C().RecordBufferSize, 0);
            C().InitRecord(C().RecordBuffer, false);
            for (Column column : {ColID, ColA, ColB, ColC, ColD})
                WriteValue(C().RecordBuffer, column, row.values[column]);
            C().PostRecord(true);
            ASSERT_EQ(C().ErrorCode, 0) << C().ErrorText;
            row.recordID = C().CurrentRecordID;
            model_.push_back(row);
        }
    }

    // The cursor's records from BOF to EOF.
    std::vector<Row> Enumerate()
    {
        std::vector<Row> rows;
        C().SetToBOF();
        while (C().GetRecord(CursorGetNext) == CursorRecordOK) {
            Row row;
            for (Column column : {ColID, ColA, ColB, ColC, ColD})
                row.values[column] = ReadValue(C().RecordBuffer, column);
            row.recordID = C().CurrentRecordID;
            rows.push_back(row);
        }
        return rows;
    }

    SearchDefinitions definitions_;
    std::unique_ptr<SearchTable> table_;
    std::vector<Row> model_;
    std::mt19937 random_{80};
};

TEST_P(RecordSearchSuite, RecordSetsLocateAndSeekKeyAgreeWithTheModel)
{
    Fill(240);
    const Column filterColumns[] = {ColA, ColB, ColC, ColD};
    const char* ops[] = {"=", "<", ">", "<=", ">=", "<>", "IN"};
    std::vector<uint8_t> startKey(size_t(C().KeyBufferSize)), endKey(size_t(C().KeyBufferSize)),
        searchKey(size_t(C().KeyBufferSize));
    for (int round = 0; round < 160; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The cursor's order: natural or one of the indexes.
        const int order = Pick(Shapes().size() + 1);
        const IndexShape* shape = order == 0 ? nullptr : &Shapes()[size_t(order - 1)];
        C().SetIndexName(shape ? shape->name : "");
        ASSERT_EQ(C().IsIndexed(), shape != nullptr);

        auto randomTerms = [&](int most) {
            std::vector<Term> terms;
            const int count = Pick(most + 1);
            for (int i = 0; i < count; ++i) {
                const Column column = filterColumns[Pick(4)];
                Term term{column, ops[Pick(7)], RandomConstant(column), {}};
                // Lists of one to five values, NULL and repeated ones among them.
                for (int n = term.op == "IN" ? 1 + Pick(5) : 0; n > 0; --n)
                    term.list.push_back(RandomValue(column));
                terms.push_back(term);
            }
            return terms;
        };
        const std::vector<Term> filter = randomTerms(3);
        const std::vector<Term> extra = Pick(2) ? randomTerms(2) : std::vector<Term>{};
        if (filter.empty())
            C().ClearFilter();
        else
            C().SetFilter(Join(filter), false, true);
        TRUVExpression extraExpression;
        if (!extra.empty()) {
            extraExpression.ParseFilter(&C(), Join(extra), false, false);
            C().SetExpressionFilter(&extraExpression);
        } else {
            C().SetExpressionFilter(nullptr);
        }
        const bool withCallback = Pick(3) == 0;
        if (withCallback) {
            C().OnFilterRecord = [this](TRUVCursor& cursor) {
                const Value d = ReadValue(cursor.RecordBuffer, ColD);
                return d.null || d.number % 3 != 0;
            };
        } else {
            C().OnFilterRecord = nullptr;
        }
        // A key range in the cursor's index.
        std::vector<Value> start, end;
        bool startExclusive = false, endExclusive = false;
        C().ClearCursorKeyRange();
        if (shape != nullptr && Pick(2) == 0) {
            auto makeKey = [&](std::vector<uint8_t>& buffer, std::vector<Value>& values) {
                std::fill(buffer.begin(), buffer.end(), 0);
                C().InitKeyBuffer(buffer.data());
                const size_t count = 1 + size_t(Pick(int(shape->columns.size())));
                for (size_t i = 0; i < count; ++i) {
                    values.push_back(Pick(6) == 0 ? Value{} : RandomConstant(shape->columns[i].first));
                    WriteValue(buffer.data(), shape->columns[i].first, values.back());
                }
            };
            uint8_t* startBuffer = nullptr;
            uint8_t* endBuffer = nullptr;
            if (Pick(3) != 0) {
                makeKey(startKey, start);
                startBuffer = startKey.data();
            }
            if (Pick(3) != 0) {
                makeKey(endKey, end);
                endBuffer = endKey.data();
            }
            startExclusive = Pick(2) == 0;
            endExclusive = Pick(2) == 0;
            C().SetCursorKeyRange(startBuffer, endBuffer, int32_t(start.size()), int32_t(end.size()), startExclusive,
                                  endExclusive);
        }
        C().InvalidateRecordSet();
        std::ostringstream what;
        what << "order " << (shape ? shape->name : "natural") << " filter [" << Join(filter) << "] extra ["
             << Join(extra) << "] callback " << withCallback << " start " << start.size() << (startExclusive ? "x" : "")
             << " end " << end.size() << (endExclusive ? "x" : "");
        SCOPED_TRACE(what.str());

        // The model: every row that passes, in the cursor's order.
        auto passes = [&](const Row& row) {
            for (const Term& t : filter)
                if (!t.Test(row))
                    return false;
            for (const Term& t : extra)
                if (!t.Test(row))
                    return false;
            if (withCallback && !(row.values[ColD].null || row.values[ColD].number % 3 != 0))
                return false;
            if (!start.empty() && !Holds(startExclusive ? 3 : 5, CompareKey(*shape, row.values, start, start.size())))
                return false;
            if (!end.empty() && !Holds(endExclusive ? 2 : 4, CompareKey(*shape, row.values, end, end.size())))
                return false;
            return true;
        };
        std::vector<Row> expected;
        for (const Row& row : model_)
            if (passes(row))
                expected.push_back(row);
        if (shape != nullptr)
            std::stable_sort(expected.begin(), expected.end(), [&](const Row& x, const Row& y) {
                std::vector<Value> ordered;
                for (const auto& [column, descending] : shape->columns)
                    ordered.push_back(y.values[column]);
                return CompareKey(*shape, x.values, ordered, ordered.size()) < 0;
            });

        std::vector<const TRUVExprNode*> filterNodes, extraNodes;
        if (C().FilterExpression != nullptr)
            filterNodes = Nodes(*C().FilterExpression);
        extraNodes = Nodes(extraExpression);

        const std::vector<Row> actual = Enumerate();
        ASSERT_EQ(C().GetRecordCount(), int64_t(expected.size()));
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            // Equal keys may come in any order: the index order is what counts.
            if (shape != nullptr) {
                std::vector<Value> key;
                for (const auto& [column, descending] : shape->columns)
                    key.push_back(expected[i].values[column]);
                ASSERT_EQ(CompareKey(*shape, actual[i].values, key, key.size()), 0) << "at " << i;
            } else {
                ASSERT_EQ(actual[i].values[ColID].number, expected[i].values[ColID].number) << "at " << i;
            }
            ASSERT_TRUE(passes(actual[i])) << "record " << actual[i].values[ColID].number;
        }

        // Locate: the first record of the cursor's order with these values.
        for (int probe = 0; probe < 3; ++probe) {
            std::vector<Column> columns;
            for (Column column : {ColA, ColC, ColD})
                if (Pick(2) == 0)
                    columns.push_back(column);
            if (columns.empty())
                columns.push_back(ColA);
            const Row& source = model_[size_t(Pick(int(model_.size())))];
            std::vector<std::string> names;
            std::vector<std::unique_ptr<TRUVVariant>> values;
            std::vector<TRUVVariant*> valuePointers;
            static const char* fieldNames[] = {"ID", "A", "B", "C", "D"};
            for (Column column : columns) {
                names.push_back(fieldNames[column]);
                auto value = std::make_unique<TRUVVariant>();
                const Value& v = source.values[column];
                if (column == ColC) {
                    value->Clear(BaseType::VarAnsi);
                    if (!v.null)
                        value->SetAsString(v.text);
                } else {
                    value->Clear(BaseType::Int32);
                    if (!v.null)
                        value->SetAsInteger(v.number);
                }
                valuePointers.push_back(value.get());
                values.push_back(std::move(value));
            }
            const Row* first = nullptr;
            for (const Row& row : actual) {
                bool all = true;
                for (Column column : columns)
                    all = all && CompareValues(row.values[column], source.values[column], column == ColC) == 0;
                if (all) {
                    first = &row;
                    break;
                }
            }
            C().SetToBOF();
            const bool found = C().Locate(names, valuePointers, 0);
            ASSERT_EQ(found, first != nullptr) << "locate from record " << source.values[ColID].number;
            if (found) {
                ASSERT_EQ(ReadValue(C().RecordBuffer, ColID).number, first->values[ColID].number);
            }
        }

        // SeekKey on full and partial keys of the cursor's index.
        if (shape != nullptr) {
            for (int probe = 0; probe < 3; ++probe) {
                std::fill(searchKey.begin(), searchKey.end(), 0);
                C().InitKeyBuffer(searchKey.data());
                const int32_t count = Pick(int(shape->columns.size()) + 1);  // 0: all columns
                const size_t used = count == 0 ? shape->columns.size() : size_t(count);
                std::vector<Value> key;
                for (size_t i = 0; i < used; ++i) {
                    key.push_back(Pick(5) == 0 ? Value{} : RandomConstant(shape->columns[i].first));
                    WriteValue(searchKey.data(), shape->columns[i].first, key.back());
                }
                const uint8_t type = uint8_t(1 + Pick(5));
                const Row* first = nullptr;
                for (const Row& row : actual)
                    if (Holds(type, CompareKey(*shape, row.values, key, used))) {
                        first = &row;
                        break;
                    }
                C().SearchKeyBuffer = searchKey.data();
                C().SearchKeyFieldCount = count;
                C().SetToBOF();
                const bool found = C().SeekKey(type);
                C().SearchKeyBuffer = nullptr;
                ASSERT_EQ(found, first != nullptr) << "seek type " << int(type) << " over " << count;
                if (found) {
                    ASSERT_EQ(C().CurrentRecordID, first->recordID) << "seek type " << int(type) << " over " << count;
                }
            }
        }

        // Every comparison is back in its expression, in its place.
        if (C().FilterExpression != nullptr) {
            ASSERT_EQ(Nodes(*C().FilterExpression), filterNodes);
        }
        ASSERT_EQ(Nodes(extraExpression), extraNodes);
        C().SetExpressionFilter(nullptr);
    }
    C().ClearFilter();
    C().ClearCursorKeyRange();
    C().OnFilterRecord = nullptr;
}

}  // namespace ruv::searchsuite
