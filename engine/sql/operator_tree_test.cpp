// Tests of the operator tree without tables: column lookup through the
// inputs (FindFields), the field node's operator side (BindToAO,
// CanEvaluateIn, values read through the operator), the placement of WHERE
// conjuncts on the lowest operator that can evaluate them
// (DistributeConditions), and the filter and row limit of a wrapper.
#include "base/errors/errors.h"
#include "engine/core/value_ops.h"
#include "engine/sql/expr_test_support.h"
#include "engine/sql/expression.h"
#include "engine/sql/operator_tree.h"
#include "engine/sql/select_group.h"
#include "engine/sql/select_join.h"
#include "engine/sql/select_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ruv {
namespace {

using sqltest::IntConst;

// A table operator over integer rows held in memory.
class MemoryTableOperator : public TRUVAO, public TRUVRowSource {
public:
    // Each name becomes one integer link whose SourceFieldNo is its position in the list.
    // ReadField uses that position as the index into a row, so a row needs at least as many cells
    // as there are names.
    MemoryTableOperator(const std::string& name, const std::string& alias, const std::vector<std::string>& fields,
                        std::vector<std::vector<int32_t>> rows)
        : rows_(std::move(rows))
    {
        IsTableOperator = true;
        TableName = name;
        TableAlias = alias;
        for (size_t i = 0; i < fields.size(); ++i) {
            TRUVFieldLink link;
            link.Name = fields[i];
            link.TableName = name;
            link.TableAlias = alias;
            link.DataType = AdvancedType::Integer;
            link.SourceFieldNo = static_cast<int32_t>(i);
            // Links start hidden so that a test can tell exactly which of them a lookup has
            // unhidden.
            link.Hidden = true;
            FieldLinks.push_back(link);
        }
    }

    // The qualifier may be the table's name, its alias or empty. The scan stops at the first link
    // of that name, so the result is 0 or 1; an ambiguity can only come from an operator that adds
    // up the counts of two inputs. Positions are appended to found, which is not cleared first.
    int32_t FindFields(const std::string& fieldName, const std::string& tableName, bool keepHidden,
                       std::vector<int32_t>* found, bool unhide) override
    {
        if (!tableName.empty() && tableName != TableName && tableName != TableAlias)
            return 0;
        for (size_t i = 0; i < FieldLinks.size(); ++i) {
            if (FieldLinks[i].Name != fieldName)
                continue;
            if (found != nullptr)
                found->push_back(static_cast<int32_t>(i));
            // keepHidden wins over unhide: with both set the link is found but stays hidden.
            if (unhide && !keepHidden)
                FieldLinks[i].Hidden = false;
            return 1;
        }
        return 0;
    }
    // Reads the row the operator stands on. current_ has to be a valid row index by then, set
    // either by Next or by the test itself, because it starts at -1.
    void GetFieldValue(TRUVVariant& value, int32_t fieldNo, bool, bool) override
    {
        ReadField(0, fieldNo, value);
    }
    TRUVRowSource& Rows() override { return *this; }

    // The increment comes first, so the first call moves from -1 to row 0, and the call after the
    // last row returns false.
    bool Next() override { return ++current_ < static_cast<int32_t>(rows_.size()); }
    void ReadField(int32_t, int32_t fieldNo, TRUVVariant& value) override
    {
        value.Clear(BaseType::Int32);
        value.SetAsInteger(rows_[static_cast<size_t>(current_)][static_cast<size_t>(fieldNo)]);
    }
    // The position is not kept here: saving writes no bytes and restoring leaves the operator on
    // its current row.
    void SaveRow(std::string&) const override {}
    void RestoreRow(const std::string&) override {}
    void SetNullRow() override {}

    // Public so that a test can put the operator on a chosen row without reading up to it.
    int32_t current_ = -1;

private:
    std::vector<std::vector<int32_t>> rows_;
};

// An operator over two inputs that lets conditions into the sides its kind
// allows (as the joins do: LEFT only into the left input, FULL into none).
class TwoInputOperator : public TRUVAO {
public:
    // The inputs are moved into the base class, so the body has to reach them through Left() and
    // Right(); the parameters are already empty there.
    TwoInputOperator(std::unique_ptr<TRUVAO> left, std::unique_ptr<TRUVAO> right, bool leftOpen, bool rightOpen)
        : TRUVAO(std::move(left), std::move(right)), leftOpen_(leftOpen), rightOpen_(rightOpen)
    {
        // The left input's links come first, then the right's. Over TableA and TableB the links
        // are therefore 0 = A's ID, 1 = A's P, 2 = B's ID and 3 = B's Q, and the link numbers in
        // the tests depend on this order.
        for (TRUVAO* input : {Left(), Right()})
            for (size_t i = 0; i < input->FieldLinks.size(); ++i) {
                // The copy keeps the name, table, alias and type, while its source is redirected
                // to the input: SourceFieldNo is now the link's position within that input, not
                // within this operator.
                TRUVFieldLink link = input->FieldLinks[i];
                link.SourceOperator = input;
                link.SourceFieldNo = static_cast<int32_t>(i);
                FieldLinks.push_back(link);
            }
    }
    // A conjunct that belongs to a closed side has to stay on this operator, which is what the
    // placement tests count.
    bool ConditionsMayEnter(bool leftInput) const override { return leftInput ? leftOpen_ : rightOpen_; }

private:
    bool leftOpen_;
    bool rightOpen_;
};

// Returns a bare pointer. Most callers put it into a tree; a test that keeps the node out of one
// has to delete it, as TheFieldNodeReadsThroughItsOperator does.
TRUVExprNodeField* Column(const std::string& table, const std::string& name)
{
    return new TRUVExprNodeField(nullptr, table, name);
}

TRUVExprNode* Greater(TRUVExprNode* left, TRUVExprNode* right)
{
    return new TRUVExprNodeComparison(ExprOp::Greater, left, right, true, false, false);
}

// "x > 0" over a column, as a conjunct.
TRUVExprNode* Positive(const std::string& table, const std::string& name)
{
    return Greater(Column(table, name), IntConst(0));
}

// Conjuncts are added in the order given. A single one becomes the root itself, while several
// stand under an And root; ConjunctCount tells the two shapes apart.
std::unique_ptr<TRUVExpression> Conjunction(std::vector<TRUVExprNode*> conjuncts)
{
    auto expression = std::make_unique<TRUVExpression>();
    for (TRUVExprNode* node : conjuncts)
        expression->AddCondition(node);
    return expression;
}

// A null expression and an empty one both count as 0, so the tests need not care which of them an
// operator without conditions holds. Only the children of a root And are counted: an And nested
// deeper would count as part of one conjunct.
int32_t ConjunctCount(const TRUVExpression* expression)
{
    if (expression == nullptr || expression->IsEmpty())
        return 0;
    return expression->Root->Operator == ExprOp::And ? expression->Root->ChildCount() : 1;
}

// The alias X differs from the name A so that columns can be qualified either way. P is positive
// in the first and third row only, which the wrapper test relies on to get the IDs 1 and 3.
std::unique_ptr<MemoryTableOperator> TableA()
{
    return std::make_unique<MemoryTableOperator>("A", "X", std::vector<std::string>{"ID", "P"},
                                                 std::vector<std::vector<int32_t>>{{1, 5}, {2, -1}, {3, 7}});
}

// Shares the column name ID with TableA, which makes an unqualified ID ambiguous, while P and Q
// each belong to one table.
std::unique_ptr<MemoryTableOperator> TableB()
{
    return std::make_unique<MemoryTableOperator>("B", "", std::vector<std::string>{"ID", "Q"},
                                                 std::vector<std::vector<int32_t>>{{1, 0}});
}

TEST(OperatorTree, FindFieldsResolvesThroughTheInputsAndCountsAmbiguity)
{
    TwoInputOperator both(TableA(), TableB(), true, true);
    struct FindCase {
        const char* table;
        const char* field;
        int32_t count;
    } cases[] = {
        {"", "P", 1}, {"", "Q", 1}, {"", "ID", 2}, {"A", "ID", 1}, {"X", "ID", 1}, {"B", "ID", 1},
        {"C", "ID", 0}, {"", "ZZ", 0},
    };
    // The count is the sum over both inputs: an unqualified ID is found once in each and gives 2,
    // a qualifier narrows it to 1, and a qualifier or name that neither input knows gives 0.
    for (const FindCase& row : cases) {
        SCOPED_TRACE(std::string(row.table) + "." + row.field);
        std::vector<int32_t> found;
        EXPECT_EQ(both.FindFields(row.field, row.table, false, &found, false), row.count);
    }
    // The own link reading the right input's Q is link 3; finding it unhides
    // it in both operators.
    std::vector<int32_t> found;
    // Two links of the left input come before the right input's, so Q, at position 1 there, is
    // found as 2 + 1 = 3.
    ASSERT_EQ(both.FindFields("Q", "", false, &found, true), 1);
    ASSERT_EQ(found, std::vector<int32_t>{3});
    EXPECT_FALSE(both.FieldLinks[3].Hidden);
    EXPECT_FALSE(both.Right()->FieldLinks[1].Hidden);
    // P was not looked up and must stay hidden: only the link that was found changes.
    EXPECT_TRUE(both.FieldLinks[1].Hidden);
}

TEST(OperatorTree, TheFieldNodeReadsThroughItsOperator)
{
    TwoInputOperator both(TableA(), TableB(), true, true);
    // This node never enters a tree, so the test deletes it itself once the value has been read.
    TRUVExprNodeField* p = Column("", "P");
    EXPECT_TRUE(p->CanEvaluateIn(&both));
    EXPECT_FALSE(p->CanEvaluateIn(nullptr));
    p->BindToAO(&both);
    // FieldNo is the position among the links of the operator bound to, where ID is 0 and P is 1.
    EXPECT_EQ(p->FieldNo, 1);
    EXPECT_EQ(p->GetDataType(), AdvancedType::Integer);
    auto* a = static_cast<MemoryTableOperator*>(both.Left());
    // Row 2 is {3, 7}, so reading P gives 7. The row is set on the input while the node is bound
    // to the operator above it, which shows that the value is fetched through both levels.
    a->current_ = 2;
    EXPECT_EQ(p->GetValue().GetAsInteger(), 7);
    delete p;

    // An ambiguous or unknown column cannot be evaluated there; binding it raises 30197.
    for (const char* name : {"ID", "ZZ"}) {
        SCOPED_TRACE(name);
        TRUVExprNodeField node(nullptr, "", name);
        EXPECT_FALSE(node.CanEvaluateIn(&both));
        try {
            node.BindToAO(&both);
            // Reached only if binding did not throw; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "bound";
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), 30197);
        }
    }
    // Unbound, or bound to no operator: 30196.
    TRUVExprNodeField loose(nullptr, "", "P");
    // Binding to no operator is accepted by itself; the error comes only when the value is read.
    loose.BindToAO(nullptr);
    try {
        loose.GetValue();
        ADD_FAILURE() << "read";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 30196);
    }
}

TEST(OperatorTree, ConditionsSettleOnTheLowestOperatorThatCanEvaluateThem)
{
    // onLeft, onRight and onTop count the conjuncts each operator ends up with, and left counts
    // those that remain in WHERE. Each row adds up to the 4 conjuncts of the test, so none may be
    // lost or placed twice.
    struct PlacementCase {
        const char* what;
        bool leftOpen, rightOpen;
        int32_t onLeft, onRight, onTop, left;
    } cases[] = {
        // a.p > 0, b.q > 0, a.id > b.id (both sides), zz > 0 (nowhere)
        {"inner: each side takes its own", true, true, 1, 1, 1, 1},
        {"LEFT: only the left input", true, false, 1, 0, 2, 1},
        {"RIGHT: only the right input", false, true, 0, 1, 2, 1},
        {"FULL: neither input", false, false, 0, 0, 3, 1},
    };
    // For LEFT, a.p > 0 enters the left input; b.q > 0 could be evaluated by the right one but may
    // not enter it, so it stays on top beside a.id > b.id. That gives 1, 0 and 2, with zz > 0 left
    // over.
    for (const PlacementCase& row : cases) {
        SCOPED_TRACE(row.what);
        TwoInputOperator top(TableA(), TableB(), row.leftOpen, row.rightOpen);
        std::unique_ptr<TRUVExpression> where =
            Conjunction({Positive("X", "P"), Positive("B", "Q"), Greater(Column("A", "ID"), Column("B", "ID")),
                         Positive("", "ZZ")});
        where->DistributeConditions(&top, false);
        EXPECT_EQ(ConjunctCount(top.Left()->FilterCondition()), row.onLeft);
        EXPECT_EQ(ConjunctCount(top.Right()->FilterCondition()), row.onRight);
        EXPECT_EQ(ConjunctCount(top.FilterCondition()), row.onTop);
        EXPECT_EQ(ConjunctCount(where.get()), row.left);  // zz > 0: not applicable

        // Given back, every conjunct is in WHERE again.
        top.ReturnConditions(*where);
        EXPECT_EQ(ConjunctCount(where.get()), 4);
        EXPECT_EQ(top.FilterCondition(), nullptr);
    }
}

TRUVExprNode* Equal(TRUVExprNode* left, TRUVExprNode* right)
{
    return new TRUVExprNodeComparison(ExprOp::Equal, left, right, true, false, false);
}

// Writes each pair with its qualifiers as the query gave them, so an unqualified column starts
// with a bare dot, as in ".Q=.P". Pairs are separated by blanks, and text stops at the shorter
// list.
std::string PairText(const TRUVFields& first, const TRUVFields& second)
{
    std::string text;
    for (int32_t i = 0; i < first.Count() && i < second.Count(); ++i)
        text += (i > 0 ? " " : "") + first.Items[static_cast<size_t>(i)].TableName + "." +
                first.Items[static_cast<size_t>(i)].FieldName + "=" + second.Items[static_cast<size_t>(i)].TableName +
                "." + second.Items[static_cast<size_t>(i)].FieldName;
    return text;
}

TEST(OperatorTree, EqualitiesBetweenTwoOperatorsBecomeJoinColumnPairs)
{
    std::unique_ptr<MemoryTableOperator> a = TableA();
    std::unique_ptr<MemoryTableOperator> b = TableB();
    // Either order of the operators gives the same pairs, each in the order
    // its equality names its columns.
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "B, A" : "A, B");
        // Extraction removes what it takes from the tree, so each order of the operators needs a
        // tree of its own.
        std::unique_ptr<TRUVExpression> on = Conjunction({
            Equal(Column("X", "ID"), Column("B", "ID")),
            Positive("", "P"),
            Equal(Column("", "Q"), Column("", "P")),
            Equal(Column("A", "P"), Column("X", "ID")),  // one operator's columns
            Equal(Column("", "P"), IntConst(1)),
            Equal(Column("", "ZZ"), Column("", "Q")),  // a column neither has
            Greater(Column("A", "P"), Column("B", "Q")),
        });
        TRUVFields first, second;
        // Only equalities between a column of one operator and a column of the other qualify: X.ID
        // = B.ID and Q = P. The other five stay, being a comparison with a constant, an equality
        // within one operator, an unknown column or a test other than "=".
        EXPECT_EQ(on->ExtractJoinFields(swapped ? b.get() : a.get(), swapped ? a.get() : b.get(), first, second), 2);
        EXPECT_EQ(PairText(first, second), "X.ID=B.ID .Q=.P");
        EXPECT_EQ(ConjunctCount(on.get()), 5);
    }
    // The root alone: taken, the tree is empty.
    std::unique_ptr<TRUVExpression> single = Conjunction({Equal(Column("B", "ID"), Column("", "P"))});
    TRUVFields first, second;
    EXPECT_EQ(single->ExtractJoinFields(a.get(), b.get(), first, second), 1);
    EXPECT_TRUE(single->IsEmpty());
    EXPECT_EQ(PairText(first, second), "B.ID=.P");
    // Nothing to take: the tree stays as it was.
    std::unique_ptr<TRUVExpression> none = Conjunction({Greater(Column("", "P"), Column("", "Q"))});
    EXPECT_EQ(none->ExtractJoinFields(a.get(), b.get(), first, second), 0);
    EXPECT_EQ(ConjunctCount(none.get()), 1);
    // The one pair is still that of the call before. A call that finds nothing leaves the lists as
    // they are and does not clear them.
    EXPECT_EQ(first.Count(), 1);
    // An unqualified column both operators have: 10404 left of the "=",
    // 10405 right of it; the tree keeps every conjunct.
    const struct {
        TRUVExprNode* equality;
        int32_t error;
    } ambiguous[] = {
        {Equal(Column("", "ID"), Column("B", "Q")), 10404},
        {Equal(Column("", "P"), Column("", "ID")), 10405},
    };
    for (const auto& row : ambiguous) {
        // A valid pair stands in front of the ambiguous one. The checks after the catch show that
        // the error leaves that pair in place too: still 2 conjuncts in the tree and no field in
        // the list.
        std::unique_ptr<TRUVExpression> on = Conjunction({Equal(Column("X", "ID"), Column("B", "ID")), row.equality});
        TRUVFields left, right;
        try {
            on->ExtractJoinFields(a.get(), b.get(), left, right);
            ADD_FAILURE() << "no error";
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), row.error);
        }
        EXPECT_EQ(ConjunctCount(on.get()), 2);
        EXPECT_EQ(left.Count(), 0);
    }
}

std::unique_ptr<MemoryTableOperator> TableC()
{
    return std::make_unique<MemoryTableOperator>("C", "", std::vector<std::string>{"ID", "R"},
                                                 std::vector<std::vector<int32_t>>{{4, 2}});
}

TEST(OperatorTree, TheJoinsOfAFromTreeLetConditionsIntoTheInputsTheirKindAllows)
{
    // ((A join B) join C): each join's links are its left input's, then its
    // right input's, the names made unique.
    TRUVAOJoin names(std::make_unique<TRUVAOJoin>(TableA(), TableB(), JoinKind::Inner), TableC(), JoinKind::Left);
    std::string linkNames;
    for (const TRUVFieldLink& link : names.FieldLinks)
        linkNames += (linkNames.empty() ? "" : ",") + link.Name;
    EXPECT_EQ(linkNames, "ID,P,ID_1,Q,ID_12,R");
    std::vector<int32_t> found;
    // Only one link is still named ID after the renaming, yet three are found: the lookup goes by
    // the inputs' column names, not by the unique link names.
    EXPECT_EQ(names.FindFields("ID", "", true, &found, false), 3);
    // The list of positions is optional; a caller that only needs the count passes null.
    EXPECT_EQ(names.FindFields("R", "C", true, nullptr, false), 1);

    // The five counts of a row add up to the 5 conjuncts, since each of them can be evaluated
    // somewhere in this tree.
    struct KindCase {
        uint8_t lower, upper;
        int32_t onA, onB, onC, onLower, onUpper;
    } cases[] = {
        // x.p > 0, b.q > 0, c.r > 0, a.id > b.id, b.id > c.id
        {JoinKind::Inner, JoinKind::Inner, 1, 1, 1, 1, 1},
        {JoinKind::Cross, JoinKind::Inner, 1, 1, 1, 1, 1},
        {JoinKind::Left, JoinKind::Inner, 1, 0, 1, 2, 1},
        {JoinKind::Inner, JoinKind::Left, 1, 1, 0, 1, 2},
        {JoinKind::Right, JoinKind::Inner, 0, 1, 1, 2, 1},
        {JoinKind::Inner, JoinKind::Right, 0, 0, 1, 0, 4},
        {JoinKind::Inner, JoinKind::Full, 0, 0, 0, 0, 5},
        {JoinKind::Full, JoinKind::Left, 0, 0, 0, 3, 2},
    };
    // Inner then Right closes the upper join's left input, so nothing reaches A, B or the lower
    // join: c.r > 0 enters C and the other 4 stay on the upper join. Full then Left lets three
    // conjuncts into the lower join, which then may pass none further down, giving 3 on the lower
    // and 2 on the upper.
    for (const KindCase& row : cases) {
        SCOPED_TRACE(std::to_string(row.lower) + " then " + std::to_string(row.upper));
        TRUVAOJoin top(std::make_unique<TRUVAOJoin>(TableA(), TableB(), row.lower), TableC(), row.upper);
        EXPECT_EQ(top.Kind(), row.upper);
        std::unique_ptr<TRUVExpression> where =
            Conjunction({Positive("X", "P"), Positive("B", "Q"), Positive("C", "R"),
                         Greater(Column("A", "ID"), Column("B", "ID")), Greater(Column("B", "ID"), Column("C", "ID"))});
        where->DistributeConditions(&top, false);
        TRUVAO* lower = top.Left();
        EXPECT_EQ(ConjunctCount(lower->Left()->FilterCondition()), row.onA);
        EXPECT_EQ(ConjunctCount(lower->Right()->FilterCondition()), row.onB);
        EXPECT_EQ(ConjunctCount(top.Right()->FilterCondition()), row.onC);
        EXPECT_EQ(ConjunctCount(lower->FilterCondition()), row.onLower);
        EXPECT_EQ(ConjunctCount(top.FilterCondition()), row.onUpper);
        EXPECT_TRUE(where->IsEmpty());
    }
}

TEST(OperatorTree, ALaterPassJoinsTheConjunctsPlacedEarlier)
{
    std::unique_ptr<MemoryTableOperator> table = TableA();
    std::unique_ptr<TRUVExpression> first = Conjunction({Positive("", "P")});
    first->DistributeConditions(table.get(), false);
    EXPECT_TRUE(first->IsEmpty());
    std::unique_ptr<TRUVExpression> second = Conjunction({Positive("", "ID"), Positive("", "P")});
    // The second pass has to add to the filter already on the table rather than replace it. The
    // total is 1 + 2 = 3 although P > 0 occurs twice, so equal conjuncts are not merged.
    second->DistributeConditions(table.get(), false);
    EXPECT_TRUE(second->IsEmpty());
    EXPECT_EQ(ConjunctCount(table->FilterCondition()), 3);

    // HAVING stays on the operator it is placed on, never in its inputs.
    TwoInputOperator top(TableA(), TableB(), true, true);
    std::unique_ptr<TRUVExpression> having = Conjunction({Positive("", "P")});
    having->DistributeConditions(&top, true);
    EXPECT_EQ(ConjunctCount(top.FilterCondition()), 1);
    EXPECT_EQ(top.Left()->FilterCondition(), nullptr);
}

TEST(OperatorTree, AWrapperTestsItsFilterOnEachRowItDelivers)
{
    auto wrapper = std::make_unique<TRUVAOSQLTopRowCount>(TableA());
    std::unique_ptr<TRUVExpression> where = Conjunction({Positive("", "P")});
    // Placed on the wrapper itself (HAVING-like), it is read through the
    // wrapper's links.
    where->DistributeConditions(wrapper.get(), true);
    ASSERT_TRUE(where->IsEmpty());
    wrapper->Open(false);
    TRUVRowSource& rows = wrapper->Rows();
    std::vector<int32_t> ids;
    TRUVVariant value;
    // The rows are {1, 5}, {2, -1} and {3, 7}. The second fails P > 0 and must be skipped inside
    // Next, so the caller never sees it.
    while (rows.Next()) {
        rows.ReadField(0, 0, value);
        ids.push_back(value.GetAsInteger());
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 3}));

    // SetRowLimit: a negative first row is the first.
    wrapper->SetRowLimit(-1, 2);
    // The first row is counted from 1, so -1 is raised to 1 while the count of 2 is taken as
    // given.
    EXPECT_EQ(wrapper->TopFirstRow, 1);
    EXPECT_EQ(wrapper->TopRowCount, 2);
}

// Rows of group keys held in memory (a key cell NULL, a number or a text);
// putting a row back notes its number.
struct KeyCell {
    // Takes precedence over the number and the text: whatever they hold, the cell reads as NULL.
    bool null;
    int64_t number;
    // A non-null pointer makes this a text cell, even for the empty text; number and type are then
    // ignored.
    const char* text;
    TRUVBaseFieldType type = BaseType::Int32;  // of a number
};

class KeyRows : public TRUVRowSource {
public:
    explicit KeyRows(std::vector<std::vector<KeyCell>> rows) : rows_(std::move(rows)) {}
    // current_ starts at the largest size_t, and unsigned arithmetic wraps it to 0 on the first
    // call, so no signed cast is needed.
    bool Next() override { return ++current_ < rows_.size(); }
    void ReadField(int32_t, int32_t fieldNo, TRUVVariant& value) override
    {
        Cell(current_, fieldNo, value);
    }
    // The row number as decimal text is enough to come back to a row, because the rows stay in
    // memory.
    void SaveRow(std::string& bytes) const override { bytes = std::to_string(current_); }
    void RestoreRow(const std::string& bytes) override
    {
        current_ = std::stoul(bytes);
        // The record keeps the order of the calls, which lets the test see the row each group was
        // put on.
        Restored.push_back(current_);
    }
    void SetNullRow() override {}

    // Reads a cell of any row without moving current_, so the test can compare keys on the same
    // source the grouping reads.
    void Cell(size_t row, int32_t fieldNo, TRUVVariant& value) const
    {
        const KeyCell& cell = rows_[row][static_cast<size_t>(fieldNo)];
        TRUVVariant fresh;
        if (cell.text != nullptr)
            fresh.SetAsString(cell.text);
        else {
            // The number is set at 64 bits first and then converted, so one field of KeyCell
            // serves every integer type, including the full range of UInt32.
            fresh.SetAsLargeInt(cell.number);
            fresh.ConvertTo(cell.type);
        }
        // Comes last so that a NULL cell has first been given the same type as the other cells of
        // its column.
        if (cell.null)
            fresh.SetNull();
        value.Assign(fresh, true);
    }
    size_t Count() const { return rows_.size(); }

    std::vector<size_t> Restored;

private:
    std::vector<std::vector<KeyCell>> rows_;
    size_t current_ = static_cast<size_t>(-1);
};

// Grouping gives one row per run of equal keys in the order a stable sort by
// the keys gives, each group standing on its last row in reading order: few
// groups among many rows, every row its own group, NULL keys, whole numbers
// of each width and sign, texts that differ in case or blanks only, two key
// columns, no row.
TEST(OperatorTree, GroupingGivesTheGroupsInKeyOrderEachOnItsLastRow)
{
    std::vector<std::vector<std::vector<KeyCell>>> tables;
    std::vector<std::vector<KeyCell>> few, distinct, texts, pairs;
    for (int32_t i = 0; i < 60; ++i) {
        // Five different numbers, and NULL in every fourth row, spread over 60 rows: many rows
        // fall into few groups, and the rows of a group are not adjacent.
        few.push_back({{i % 4 == 3, (i * 7) % 5, nullptr}});
        // The keys fall from 1000 to 823, so key order is exactly the reverse of reading order and
        // each group has one row.
        distinct.push_back({{false, 1000 - 3 * i, nullptr}});
    }
    // Holds words that differ only in case ("a" and "A") or in a trailing blank ("a" and "a "), an
    // empty text, and plain repeats.
    const char* const words[] = {"b", "B", "a", "A", "a ", "b", "", "ab", "A", "b"};
    for (int32_t i = 0; i < 30; ++i) {
        texts.push_back({{i % 7 == 0, 0, words[i % 10]}});
        // The NULLs of the two columns recur at different intervals, 9 and 5, so both are NULL
        // only in row 0; elsewhere one NULL meets an ordinary value.
        pairs.push_back({{i % 9 == 0, i % 3, nullptr}, {i % 5 == 0, 0, words[(i * 3) % 10]}});
    }
    // Each type's lowest and highest values, zero, one and values between.
    const struct {
        TRUVBaseFieldType type;
        int64_t low, high;
    } ranges[] = {{BaseType::Int8, -128, 127},          {BaseType::UInt8, 0, 255},
                  {BaseType::Int16, -32768, 32767},     {BaseType::UInt16, 0, 65535},
                  {BaseType::UInt32, 0, 4294967295LL}, {BaseType::Int64, INT64_MIN, INT64_MAX}};
    for (const auto& range : ranges) {
        // The last pick is below the range of the unsigned types: for low = 0 it is 0 / 3 - 1 =
        // -1, which std::max lifts back to 0 when the cell is made. For Int8 it is -128 / 3 - 1 =
        // -43 and stays.
        const int64_t picks[] = {range.high, 0, 1, range.low, range.high / 2, range.low / 3 - 1};
        std::vector<std::vector<KeyCell>> numbers;
        // The step of 5 modulo 6 visits all six picks before repeating, so 24 rows use each pick
        // four times in mixed order. Rows 5 and 16 are NULL.
        for (int64_t i = 0; i < 24; ++i)
            numbers.push_back({{i % 11 == 5, std::max(picks[(i * 5) % 6], range.low), nullptr, range.type}});
        tables.push_back(numbers);
    }
    for (auto* table : {&few, &distinct, &texts, &pairs})
        tables.push_back(*table);
    // A table without rows must give no group at all.
    tables.push_back({});
    for (size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE("table " + std::to_string(t));
        KeyRows rows(tables[t]);
        // An empty table has no first row to take the width from, so it is grouped by one column.
        const size_t columns = tables[t].empty() ? 1 : tables[t][0].size();
        std::vector<TRUVGroupColumn> groupColumns;
        for (size_t k = 0; k < columns; ++k)
            groupColumns.push_back({0, static_cast<int32_t>(k)});
        // The first column in which the two rows differ decides; later columns matter only when
        // the earlier ones are equal. The same function serves for sorting and for finding the
        // ends of the runs.
        auto compare = [&](size_t a, size_t b) {
            for (size_t k = 0; k < columns; ++k) {
                TRUVVariant left, right;
                rows.Cell(a, static_cast<int32_t>(k), left);
                rows.Cell(b, static_cast<int32_t>(k), right);
                const uint8_t code = left.Compare(right, false, false, false);
                if (code != CompareEqual)
                    return code;
            }
            return CompareEqual;
        };
        std::vector<size_t> expected(rows.Count());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        // Stability matters: rows with equal keys keep their reading order, so the last one of a
        // run is also the last one read.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](size_t a, size_t b) { return compare(a, b) == CompareLess; });
        // The last row of each run of equal keys.
        std::vector<size_t> lastRows;
        // With keys 2, 1, 2 in rows 0, 1, 2 the sorted order is 1, 0, 2. The runs end at rows 1
        // and 2, so these are the rows the two groups must stand on.
        for (size_t i = 0; i < expected.size(); ++i)
            if (i + 1 == expected.size() || compare(expected[i], expected[i + 1]) != CompareEqual)
                lastRows.push_back(expected[i]);
        TRUVGroupRows grouping(rows, groupColumns, {}, nullptr, false);
        size_t groups = 0;
        while (grouping.Next())
            ++groups;
        // Compares the whole sequence, so a group out of key order, a group on a wrong row and a
        // superfluous restore all fail here.
        EXPECT_EQ(rows.Restored, lastRows);
        EXPECT_EQ(groups, lastRows.size());
    }
}

}  // namespace
}  // namespace ruv
