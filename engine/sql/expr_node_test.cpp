// Expression nodes: three-valued logic as truth tables written once and run
// over every combination of true, false and NULL operands; comparisons with
// and without null codes; field references bound to a cursor and to record
// buffers; index scan support; ISNULL, arithmetic and CAST.
#include "engine/sql/expr_node.h"

#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/test_support.h"
#include "engine/sql/expr_test_support.h"
#include "engine/sql/select_list.h"
#include "engine/storage/arrays.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace sqltest;
using testsupport::NativeErrorOf;

// --- the truth tables -------------------------------------------------------

enum class T3 { F, T, N };
// The order matters only in that every value appears once: the tests below read a combination
// number in base 3 and use each digit as an index here, so 0 is false, 1 is true and 2 is NULL.
const T3 truthValues[] = {T3::F, T3::T, T3::N};

// NULL negated stays NULL; only the two known values swap.
T3 Not3(T3 a) { return a == T3::N ? T3::N : (a == T3::T ? T3::F : T3::T); }
T3 And3(T3 a, T3 b)
{
    // A false operand decides the result even beside a NULL, so this test must come before the
    // NULL test: And3(F, N) is F, while And3(T, N) is N.
    if (a == T3::F || b == T3::F)
        return T3::F;
    return (a == T3::N || b == T3::N) ? T3::N : T3::T;
}
// Built from the other two by De Morgan's law, so the OR table cannot drift from the AND table.
// Or3(T, N) becomes Not3(And3(F, N)), which is Not3(F), that is T; Or3(F, N) becomes Not3(And3(T,
// N)), which is N.
T3 Or3(T3 a, T3 b) { return Not3(And3(Not3(a), Not3(b))); }

T3 TruthOf(const TRUVVariant& value)
{
    // NULL is sorted out before the value is read as a Boolean, so a NULL result cannot pass for
    // false in an expectation.
    if (value.IsNull())
        return T3::N;
    return value.GetAsBoolean() ? T3::T : T3::F;
}

// Changes a constant that already sits in a tree, so one node can be evaluated again for each
// combination. That also checks that no result lingers from the evaluation before. The NULL still
// carries the Boolean type.
void SetTruth(TRUVExprNodeConst* node, T3 value)
{
    if (value == T3::N)
        node->Value.Clear(BaseType::Boolean);
    else
        SetBooleanValue(node->Value, value == T3::T);
}

// Integer operand or NULL.
using IntOrNull = std::optional<int32_t>;
// Three neighbouring values and NULL are enough to put a tested value below, on, between and above
// the bounds or list members. The tests that count combinations use these as the digits of a base
// 4 number, with 3 standing for NULL.
const IntOrNull intValues[] = {1, 2, 3, std::nullopt};

void SetInt(TRUVExprNodeConst* node, IntOrNull value)
{
    // Clearing first drops the value of the previous round, so an empty option leaves an Int32
    // NULL and a given one overwrites it.
    node->Value.Clear(BaseType::Int32);
    if (value)
        node->Value.SetAsInteger(*value);
}

TEST(TRUVExprNodeBoolean, NotAndOrFollowTheTruthTablesForUpToThreeOperands)
{
    {
        auto* operand = NullConst();
        // The node owns the operand from here on and frees it at the end of the block. The raw
        // pointer is kept only to change the constant between evaluations, which is valid as long
        // as the node lives.
        TRUVExprNodeBoolean node(ExprOp::Not, false, false, operand);
        for (T3 a : truthValues) {
            SetTruth(operand, a);
            EXPECT_EQ(TruthOf(node.GetValue()), Not3(a));
        }
    }
    for (uint8_t op : {ExprOp::And, ExprOp::Or}) {
        for (int count = 1; count <= 3; ++count) {
            // Built without children, because the number of operands varies; AddChild appends them
            // in order and takes them over. A count of 1 checks that AND and OR of a single
            // operand give that operand back.
            TRUVExprNodeBoolean node(op, false, false);
            std::vector<TRUVExprNodeConst*> operands;
            for (int i = 0; i < count; ++i) {
                operands.push_back(NullConst());
                node.AddChild(operands.back());
            }
            // Three values per operand make 3, 9 or 27 combinations for one, two or three
            // operands.
            int combinations = 1;
            for (int i = 0; i < count; ++i)
                combinations *= 3;
            for (int combination = 0; combination < combinations; ++combination) {
                int rest = combination;
                // The fold starts from the value that changes nothing: true for AND, false for OR.
                // Starting from the other one would fix the expected result before the first
                // operand is seen.
                T3 expected = op == ExprOp::And ? T3::T : T3::F;
                for (int i = 0; i < count; ++i) {
                    // Takes the lowest base 3 digit, and the division below moves on to the next.
                    // Combination 5 of two operands gives 5 % 3 = 2, NULL, then 5 / 3 = 1, true;
                    // so AND is expected to be NULL and OR to be true.
                    const T3 value = truthValues[rest % 3];
                    rest /= 3;
                    SetTruth(operands[size_t(i)], value);
                    expected = op == ExprOp::And ? And3(expected, value) : Or3(expected, value);
                }
                EXPECT_EQ(TruthOf(node.GetValue()), expected) << int(op) << " combination " << combination;
            }
        }
    }
}

TEST(TRUVExprNodeBoolean, InListOverEveryTestedValueAndListOfUpToThreeMembers)
{
    for (uint8_t op : {ExprOp::In, ExprOp::NotIn}) {
        for (int count = 1; count <= 3; ++count) {
            auto* tested = NullConst();
            // The first child is the value looked for and the children added after it are the
            // list, so the order of adding decides which is which.
            TRUVExprNodeBoolean node(op, false, false, tested);
            std::vector<TRUVExprNodeConst*> members;
            for (int i = 0; i < count; ++i) {
                members.push_back(NullConst());
                node.AddChild(members.back());
            }
            int combinations = 1;
            // Four values per member make up to 64 lists, each of them tried with the four tested
            // values.
            for (int i = 0; i < count; ++i)
                combinations *= 4;
            for (IntOrNull x : intValues) {
                SetInt(tested, x);
                for (int combination = 0; combination < combinations; ++combination) {
                    int rest = combination;
                    bool found = false;
                    for (int i = 0; i < count; ++i) {
                        // Reads one base 4 digit per member. Combination 7 of two members gives 7
                        // % 4 = 3, NULL, then 7 / 4 = 1, the value 2, so the list is (NULL, 2).
                        const IntOrNull member = intValues[rest % 4];
                        rest /= 4;
                        SetInt(members[size_t(i)], member);
                        found = found || (x && member && *x == *member);  // a NULL member never matches
                    }
                    // Only a NULL tested value makes the result NULL. A NULL in the list merely
                    // fails to match, so 2 IN (1, NULL) is false and 2 NOT IN (1, NULL) is true,
                    // where standard SQL would give NULL for both. Queries that use NOT IN depend
                    // on this difference.
                    T3 expected = !x ? T3::N : (found ? T3::T : T3::F);
                    if (op == ExprOp::NotIn)
                        expected = Not3(expected);
                    EXPECT_EQ(TruthOf(node.GetValue()), expected);
                }
            }
        }
    }
}

TEST(TRUVExprNodeBoolean, BetweenOverEveryValueAndBound)
{
    for (uint8_t op : {ExprOp::Between, ExprOp::NotBetween}) {
        auto* value = NullConst();
        auto* low = NullConst();
        auto* high = NullConst();
        // The children are value, low bound and high bound, in that order.
        TRUVExprNodeBoolean node(op, false, false, value, low, high);
        for (IntOrNull v : intValues)
            for (IntOrNull l : intValues)
                for (IntOrNull h : intValues) {
                    SetInt(value, v);
                    SetInt(low, l);
                    SetInt(high, h);
                    // Both bounds are inclusive, and a single NULL among the three makes the
                    // result NULL even if the other bound already rules the value out: 1 BETWEEN 2
                    // AND NULL is NULL here, not false. Bounds in the wrong order are not swapped,
                    // so 2 BETWEEN 3 AND 1 is false.
                    T3 expected = (!v || !l || !h) ? T3::N : ((*l <= *v && *v <= *h) ? T3::T : T3::F);
                    if (op == ExprOp::NotBetween)
                        expected = Not3(expected);
                    EXPECT_EQ(TruthOf(node.GetValue()), expected);
                }
    }
}

TEST(TRUVExprNodeBoolean, LikeAndIsNullOverValuesAndNulls)
{
    struct Row {
        const char* text;  // nullptr: NULL
        const char* pattern;
        bool caseInsensitive;
        T3 like;
    };
    // The patterns cover "%" for any run of characters, the empty one included, and "_" for
    // exactly one. The pair of "ABC" rows shows that LIKE follows the node's case option, and the
    // last three that a NULL text or pattern gives NULL.
    const Row rows[] = {
        {"abc", "a%", false, T3::T},   {"abc", "_b_", false, T3::T}, {"abc", "x%", false, T3::F},
        {"ABC", "a%", false, T3::F},   {"ABC", "a%", true, T3::T},   {"abc", "%", false, T3::T},
        {nullptr, "a%", false, T3::N}, {"abc", nullptr, false, T3::N}, {nullptr, nullptr, true, T3::N},
    };
    for (const Row& row : rows) {
        for (uint8_t op : {ExprOp::Like, ExprOp::NotLike}) {
            // The operands are made anew for each operator, because the node frees its children
            // when it goes out of scope.
            TRUVExprNodeBoolean node(op, row.caseInsensitive, false,
                                     row.text ? TextConst(row.text) : NullConst(BaseType::VarAnsi),
                                     row.pattern ? TextConst(row.pattern) : NullConst(BaseType::VarAnsi));
            // NOT LIKE is expected to be the three-valued negation of LIKE, so a NULL operand
            // leaves both of them NULL.
            EXPECT_EQ(TruthOf(node.GetValue()), op == ExprOp::Like ? row.like : Not3(row.like))
                << (row.text ? row.text : "NULL") << " " << (row.pattern ? row.pattern : "NULL");
        }
    }
    // IS [NOT] NULL is never NULL itself.
    for (T3 a : truthValues) {
        auto* operand = NullConst();
        SetTruth(operand, a);
        TRUVExprNodeBoolean isNull(ExprOp::IsNull, false, false, operand);
        EXPECT_EQ(TruthOf(isNull.GetValue()), a == T3::N ? T3::T : T3::F);
        // A second operand is needed because both nodes are alive at once and each frees its own
        // child; sharing one would free it twice.
        auto* operand2 = NullConst();
        SetTruth(operand2, a);
        TRUVExprNodeBoolean isNotNull(ExprOp::IsNotNull, false, false, operand2);
        EXPECT_EQ(TruthOf(isNotNull.GetValue()), a == T3::N ? T3::F : T3::T);
    }
}

TEST(TRUVExprNodeComparison, AllOperatorsWithAndWithoutNullCodes)
{
    // Listed in the order of the codes 1 to 6, the same order as the results table below.
    const uint8_t ops[] = {ExprOp::Equal,   ExprOp::NotEqual,       ExprOp::Greater,
                           ExprOp::Less,    ExprOp::GreaterOrEqual, ExprOp::LessOrEqual};
    for (bool nullCodes : {false, true})
        for (uint8_t op : ops)
            for (IntOrNull a : intValues)
                for (IntOrNull b : intValues) {
                    auto* left = NullConst();
                    auto* right = NullConst();
                    SetInt(left, a);
                    SetInt(right, b);
                    TRUVExprNodeComparison node(op, left, right, nullCodes, false, false);
                    bool expected;
                    // With null codes a NULL on either side settles the answer without comparing:
                    // "<>" is true and the other five are false, even for NULL = NULL.
                    if (nullCodes && (!a || !b)) {
                        expected = op == ExprOp::NotEqual;
                    } else {
                        // Without null codes NULL orders below every value.
                        const int64_t x = a ? *a : INT64_MIN;
                        // INT64_MIN is below every Int32, so the widened operands order NULL first
                        // and make two NULLs equal: NULL < 1 and NULL >= NULL are true.
                        const int64_t y = b ? *b : INT64_MIN;
                        const bool results[] = {x == y, x != y, x > y, x < y, x >= y, x <= y};
                        // The codes start at 1, hence the shift: GreaterOrEqual is 5 and picks
                        // results[4], x >= y.
                        expected = results[op - 1];
                    }
                    const TRUVVariant& result = node.GetValue();
                    // Comparisons give two-valued results whatever the operands, unlike the
                    // Boolean nodes above, so a NULL here is a failure rather than a third
                    // outcome.
                    ASSERT_FALSE(result.IsNull());
                    // In the message -1 stands for NULL; no operand has that value, so it cannot
                    // be mistaken for one.
                    EXPECT_EQ(result.GetAsBoolean(), expected)
                        << int(op) << " " << (a ? *a : -1) << " " << (b ? *b : -1) << " codes " << nullCodes;
                }
    // Not is code 7, the first one past the six comparisons, so this tests the edge of the
    // accepted range.
    TRUVExprNodeComparison unknown(ExprOp::Not, IntConst(1), IntConst(1), true, false, false);
    EXPECT_EQ(NativeErrorOf([&] { unknown.GetValue(); }), 30117);
}

// --- edge cases -------------------------------------------------------------

TEST(TRUVExprNode, EdgeCases)
{
    PeopleCursor cursor;
    cursor.Set("Name", TextConst("Ann"));
    // Takes over the tree and frees it once the truth value is read. The result lives in the root
    // node, so it has to be turned into a T3 before the tree goes. The owner also frees the tree
    // when GetValue throws, which the LIKE case with a date below relies on.
    auto eval = [](TRUVExprNode* root) {
        std::unique_ptr<TRUVExprNode> owner(root);
        return TruthOf(root->GetValue());
    };
    auto nameField = [&] { return new TRUVExprNodeField(&cursor, "", "Name"); };
    // Name = NULL with null codes is false, Name <> NULL true.
    EXPECT_EQ(eval(new TRUVExprNodeComparison(ExprOp::Equal, nameField(), NullConst(BaseType::VarAnsi), true, false,
                                              false)),
              T3::F);
    EXPECT_EQ(eval(new TRUVExprNodeComparison(ExprOp::NotEqual, nameField(), NullConst(BaseType::VarAnsi), true,
                                              false, false)),
              T3::T);
    // x IN (1, NULL, 3).
    auto inList = [](TRUVExprNode* x) {
        // The constructor takes at most three children, so the tested value and two members go in
        // here and the third member has to be appended.
        auto* node = new TRUVExprNodeBoolean(ExprOp::In, false, false, x, IntConst(1), NullConst());
        node->AddChild(IntConst(3));
        return node;
    };
    // The NULL member does not turn a failed search into NULL, but a NULL tested value does.
    EXPECT_EQ(eval(inList(IntConst(2))), T3::F);
    EXPECT_EQ(eval(inList(NullConst())), T3::N);
    // IN and BETWEEN ignore case; "=" follows the expression's option.
    EXPECT_EQ(eval(new TRUVExprNodeBoolean(ExprOp::In, false, false, TextConst("abc"), TextConst("ABC"))), T3::T);
    // The second flag after the operands is the case option. It alone differs between this
    // comparison and the next, and it turns the result from false to true.
    EXPECT_EQ(eval(new TRUVExprNodeComparison(ExprOp::Equal, TextConst("abc"), TextConst("ABC"), true, false, false)),
              T3::F);
    EXPECT_EQ(eval(new TRUVExprNodeComparison(ExprOp::Equal, TextConst("abc"), TextConst("ABC"), true, true, false)),
              T3::T);
    EXPECT_EQ(eval(new TRUVExprNodeBoolean(ExprOp::Between, false, false, IntConst(5), IntConst(1), NullConst())),
              T3::N);
    // By character codes "b" (98) comes after "C" (67), so this is true only because the bounds
    // are compared without regard to case.
    EXPECT_EQ(
        eval(new TRUVExprNodeBoolean(ExprOp::Between, false, false, TextConst("b"), TextConst("A"), TextConst("C"))),
        T3::T);
    // LIKE compares a number as text; a date is no text.
    EXPECT_EQ(eval(new TRUVExprNodeBoolean(ExprOp::Like, false, false, IntConst(12), TextConst("1%"))), T3::T);
    std::string message;
    EXPECT_EQ(NativeErrorOf(
                  [&] {
                      eval(new TRUVExprNodeBoolean(ExprOp::Like, false, false, DateTimeConst(45000, BaseType::Date),
                                                   TextConst("1%")));
                  },
                  &message),
              30120);
    // The message has to name the operator, since the error number alone would not tell the user
    // which part of a condition is at fault.
    EXPECT_NE(message.find("'LIKE'"), std::string::npos) << message;
    TRUVExprNodeBoolean unknown(ExprOp::Add, false, false, IntConst(1));
    EXPECT_EQ(NativeErrorOf([&] { unknown.GetValue(); }), 30116);
}

TEST(TRUVExprNodeIsNullFunction, OneAndTwoArguments)
{
    PeopleCursor cursor;
    {
        // A null child is left out of Children, so this node has one child, and that is what
        // selects the form that returns a Boolean. ID has not been set in this record and so is
        // NULL.
        TRUVExprNodeIsNullFunction node(new TRUVExprNodeField(&cursor, "", "ID"), nullptr);
        EXPECT_TRUE(node.GetValue().GetAsBoolean());
        EXPECT_EQ(node.GetDataType(), AdvancedType::Boolean);
        EXPECT_EQ(node.GetDataSize(), 0);
    }
    {
        // ISNULL(IntegerField, 0) gives 0 for a null field, the field otherwise.
        TRUVExprNodeIsNullFunction node(new TRUVExprNodeField(&cursor, "", "ID"), TextConst("0"));
        // The text "0" comes back as an Int32: the replacement is converted to the type of the
        // first argument, so the result has the same type whether or not the field is NULL.
        EXPECT_EQ(node.GetValue().DataType, BaseType::Int32);
        EXPECT_EQ(node.GetValue().GetAsInteger(), 0);
        // The node stays bound to the cursor's record buffer and reads it at each evaluation, so
        // the new value is seen without binding again.
        cursor.Set("ID", IntConst(17));
        EXPECT_EQ(node.GetValue().GetAsInteger(), 17);
        // Both types start at 0 and are filled in by evaluating the node, so they are checked only
        // after GetValue has run.
        EXPECT_EQ(node.FirstType, AdvancedType::Integer);
        EXPECT_EQ(node.SecondType, AdvancedType::Varchar);
    }
    {
        // ISNULL(NULL, 'x') with an Integer first argument.
        TRUVExprNodeIsNullFunction node(NullConst(BaseType::Int32), TextConst("x"));
        std::string message;
        // Integer and text are both scalar, so the types are accepted; it is the conversion of "x"
        // to an Integer that fails, and it reports the same number as a bad pair of types.
        EXPECT_EQ(NativeErrorOf([&] { node.GetValue(); }, &message), 11600);
        EXPECT_NE(message.find("ISNULL: 7, 2"), std::string::npos) << message;
    }
    {
        // A BLOB and a number are neither the same type nor both scalar.
        auto* blob = new TRUVExprNodeConst();
        blob->Value.Clear(BaseType::Blob);
        TRUVExprNodeIsNullFunction node(blob, IntConst(1));
        EXPECT_EQ(NativeErrorOf([&] { node.GetValue(); }), 11600);
    }
    {
        TRUVExprNodeIsNullFunction node(TextConst("abc"), TextConst("defgh"));
        EXPECT_EQ(node.GetValue().GetAsString(), "abc");
        // The value returned is "abc", but the declared size has to leave room for the replacement
        // too, so it is 5 and not 3.
        EXPECT_EQ(node.GetDataSize(), 5);
    }
}

// --- field references -------------------------------------------------------

TEST(TRUVExprNodeField, BindsToCursorAndReadsTheBoundRecordBuffer)
{
    PeopleCursor cursor;
    cursor.Set("ID", IntConst(5));
    cursor.Set("Name", TextConst("Zo\xeb"));
    cursor.Set("Wide", WideConst(u"Ωμέγα"));
    // The constructor binds at once because it is given a cursor. The name is looked up without
    // regard to case, so "id" finds ID.
    TRUVExprNodeField id(&cursor, "", "id");
    EXPECT_EQ(id.FieldNo, 0);
    EXPECT_EQ(id.GetDataType(), AdvancedType::Integer);
    EXPECT_EQ(id.GetValue().GetAsInteger(), 5);
    TRUVExprNodeField name(&cursor, "People", "NAME");
    EXPECT_EQ(name.GetValue().GetAsString(), "Zo\xeb");
    // The size is the declared 10 characters of the column, not the 3 characters of the current
    // value.
    EXPECT_EQ(name.GetDataSize(), 10);
    TRUVExprNodeField wide(&cursor, "", "Wide");
    EXPECT_EQ(wide.GetValue().GetAsWideString(), u"Ωμέγα");
    TRUVExprNodeField born(&cursor, "", "Born");
    EXPECT_TRUE(born.GetValue().IsNull());

    // Another record buffer of the same cursor; the cursor's own is kept.
    uint8_t* other = cursor.AllocRecordBuffer();
    cursor.InitRecord(other, false);
    TRUVVariant seven;
    seven.SetAsInteger(7);
    // Writes 7 into field 0, ID, of the second buffer only. Name is left unset there, which the
    // check further down uses.
    cursor.SetFieldValue(seven, 0, other, true);
    uint8_t* own = cursor.RecordBuffer;
    id.BindToRecordBuffer(other);
    EXPECT_EQ(id.GetValue().GetAsInteger(), 7);
    // Reading through another buffer must leave the cursor's own buffer pointer as it was, or
    // whoever uses the cursor next would be reading the wrong record.
    EXPECT_EQ(cursor.RecordBuffer, own);
    name.BindToRecordBuffer(other);
    // NULL comes from the bound buffer, while the cursor's own record still holds a name: the two
    // nodes read only the buffer they were given.
    EXPECT_TRUE(name.GetValue().IsNull());
    // Both nodes still point into this buffer, so neither may be evaluated after this without
    // binding it to another one first.
    cursor.FreeRecordBuffer(other);

    // A field the projection renames is found through it.
    TRUVFieldDef* renamed = cursor.FieldDefs.GetFieldDef(1);
    renamed->Name = "Alias";
    TRUVExprNodeField byAlias(&cursor, "", "alias");
    // The number found through the alias is that of the table field, 1, so reading the value works
    // as it does under the original name.
    EXPECT_EQ(byAlias.FieldNo, 1);

    // The lookup fails inside the constructor, because a given cursor is bound there; without a
    // cursor, as in the next line, any name is accepted until binding.
    EXPECT_EQ(NativeErrorOf([&] { TRUVExprNodeField missing(&cursor, "", "Nope"); }), 30115);
    TRUVExprNodeField unbound(nullptr, "", "ID");
    EXPECT_EQ(NativeErrorOf([&] { unbound.BindToCursor(nullptr); }), 30202);
    EXPECT_EQ(NativeErrorOf([&] { unbound.GetValue(); }), 30196);
    EXPECT_EQ(NativeErrorOf([&] { unbound.GetDataType(); }), 30284);
    uint8_t bytes[8] = {};
    // Sets up the state in which a field number and a buffer are present but no cursor is there to
    // tell how the record is laid out. It has its own error number, apart from the node that has
    // no source at all.
    unbound.FieldNo = 0;
    unbound.BindToRecordBuffer(bytes);
    EXPECT_EQ(NativeErrorOf([&] { unbound.GetValue(); }), 11300);
}

TEST(TRUVExprNodeField, SelectListAliasesResolveToTheirColumns)
{
    TRUVFields items;
    items.Add({"p", false, "Name", false, nullptr, "Who"});
    // This item has an alias but no column name, as a computed column would, so there is nothing
    // to replace a reference with.
    items.Add({"", false, "", true, nullptr, "Total"});
    TRUVExprNodeField who(nullptr, "", "WHO");
    TRUVExprNodeField total(nullptr, "", "total");
    // A table qualifier means that a real column is meant, so the reference is left alone although
    // its name matches the alias "Who".
    TRUVExprNodeField qualified(nullptr, "x", "who");
    TRUVExprNodeComparison root(ExprOp::Equal, new TRUVExprNodeField(nullptr, "", "who"), IntConst(1), true, false,
                                false);
    who.ResolveSelectListNames(items);
    total.ResolveSelectListNames(items);
    qualified.ResolveSelectListNames(items);
    // The comparison passes the call on to its children, so aliases are resolved at any depth of a
    // condition.
    root.ResolveSelectListNames(items);
    EXPECT_EQ(who.TableName + "." + who.FieldName, "p.Name");
    EXPECT_EQ(total.TableName + "." + total.FieldName, ".total");
    EXPECT_EQ(qualified.TableName + "." + qualified.FieldName, "x.who");
    EXPECT_EQ(static_cast<TRUVExprNodeField*>(root.Child(0))->FieldName, "Name");
    TRUVSelectListItem item;
    who.FillSelectListItem(item);
    EXPECT_EQ(item.TableName, "p");
    EXPECT_EQ(item.FieldName, "Name");
}

// --- index scans ------------------------------------------------------------

TEST(TRUVExprNodeComparison, IndexScanConditions)
{
    PeopleCursor cursor;
    TRUVIndexDef index;
    index.ObjectID = 42;
    index.SetColumnCount(1);
    index.GetColumn(0).FieldName = "NAME";
    struct Row {
        uint8_t op;
        bool constOnLeft;
        bool descending;
        uint8_t kind;
    };
    // The expected type is in index order. It flips once when the constant is on the left and once
    // when the column is descending, so both together cancel out: 'M' > Name means Name < 'M',
    // type 2 ascending, and on a descending column it becomes 3.
    const Row rows[] = {
        {ExprOp::Equal, false, false, 1},          {ExprOp::Greater, false, false, 3},
        {ExprOp::Less, false, false, 2},           {ExprOp::GreaterOrEqual, false, false, 5},
        {ExprOp::LessOrEqual, false, false, 4},    {ExprOp::Equal, false, true, 1},
        {ExprOp::Greater, false, true, 2},         {ExprOp::Less, false, true, 3},
        {ExprOp::GreaterOrEqual, false, true, 4},  {ExprOp::LessOrEqual, false, true, 5},
        // 'M' < Name asks for Name > 'M'.
        {ExprOp::Less, true, false, 3},            {ExprOp::GreaterOrEqual, true, false, 4},
        {ExprOp::Greater, true, true, 3},          {ExprOp::Equal, true, false, 1},
    };
    for (const Row& row : rows) {
        index.GetColumn(0).Descending = row.descending;
        TRUVExprNode* field = new TRUVExprNodeField(&cursor, "", "Name");
        TRUVExprNode* constant = TextConst("M");
        TRUVExprNodeComparison node(row.op, row.constOnLeft ? constant : field, row.constOnLeft ? field : constant,
                                    true, false, false);
        ASSERT_TRUE(node.CanUseIndex(index)) << int(row.op);
        TRUVScanSearchConditionArray conditions;
        std::vector<TRUVScanConditionBuffer> buffers;
        node.AddScanCondition(conditions, &index, nullptr, buffers);
        // "Name < c" (and "<=") with null codes refuses NULL, which the index
        // sorts at that end: a "> NULL" bound in index terms comes with it.
        const bool nullBound = row.kind == (row.descending ? 3 : 2) || row.kind == (row.descending ? 5 : 4);
        // Name < 'M' is type 2 on an ascending column and brings a second condition of type 3 that
        // keeps the NULL keys out. On a descending column the same comparison is type 3 and its
        // bound is type 2. "=" and ">" need no bound and stay at one condition.
        ASSERT_EQ(conditions.Count(), nullBound ? 2 : 1);
        ASSERT_EQ(buffers.size(), 1u);
        if (nullBound) {
            const TRUVScanSearchCondition& bound = *conditions.Item(1);
            EXPECT_EQ(bound.Type, row.descending ? 2 : 3);
            EXPECT_EQ(bound.ColumnCount, 1);
            EXPECT_EQ(bound.IndexID, 42);
            // The bound adds no entry of its own to the buffer list: its key travels in the entry
            // of the constant, so an owner that frees only Buffer would leak this one.
            ASSERT_EQ(bound.Value, buffers[0].NullBoundBuffer);
            // The key is a record whose field 1, Name, has its null flag set.
            EXPECT_TRUE(GetBufferBit(1, static_cast<const uint8_t*>(bound.Value)));
            cursor.FreeRecordBuffer(buffers[0].NullBoundBuffer);
        } else {
            EXPECT_EQ(buffers[0].NullBoundBuffer, nullptr);
        }
        const TRUVScanSearchCondition& condition = *conditions.Item(0);
        EXPECT_EQ(condition.Type, row.kind) << int(row.op) << " left " << row.constOnLeft << " desc "
                                            << row.descending;
        EXPECT_EQ(condition.ColumnCount, 1);
        EXPECT_EQ(condition.IndexID, 42);
        ASSERT_EQ(buffers.size(), 1u);
        EXPECT_EQ(buffers[0].Buffer, condition.Value);
        EXPECT_EQ(buffers[0].Node, &node);
        TRUVVariant key;
        // GetFieldValue reads the cursor's current record, so the key buffer is put in its place
        // for one call and the old pointer is restored at once.
        uint8_t* saved = cursor.RecordBuffer;
        cursor.RecordBuffer = buffers[0].Buffer;
        cursor.GetFieldValue(key, 1, true, true);
        cursor.RecordBuffer = saved;
        EXPECT_EQ(key.GetAsString(), "M");
        // The key belongs to whoever holds the buffer list, not to the condition or the node, and
        // it goes back to the cursor that allocated it.
        cursor.FreeRecordBuffer(buffers[0].Buffer);
    }

    // Takes a temporary, so each case can be written as a braced list of constructor arguments;
    // the node and its children are freed when the expression ends.
    auto usable = [&](TRUVExprNodeComparison&& node) { return node.CanUseIndex(index); };
    index.GetColumn(0).Descending = false;
    EXPECT_FALSE(usable({ExprOp::NotEqual, new TRUVExprNodeField(&cursor, "", "Name"), TextConst("M"), true, false,
                         false}));
    // ID is not the first column of this index, and only that column can be searched.
    EXPECT_FALSE(usable({ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "ID"), IntConst(1), true, false, false}));
    EXPECT_FALSE(usable({ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"), TextConst("M"), true, true,
                         false}));  // the index is case-sensitive
    EXPECT_FALSE(usable({ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"), TextConst("M"), true, false,
                         true}));  // partial
    EXPECT_FALSE(usable({ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"),
                         new TRUVExprNodeField(&cursor, "", "Nick"), true, false, false}));
    // Constants the key buffer would change are tested record by record.
    EXPECT_FALSE(usable({ExprOp::Less, new TRUVExprNodeField(&cursor, "", "Name"), TextConst("ABCDEFGHIJK"), true,
                         false, false}));  // longer than the field
    // Ten characters just fit into Name. One more would be cut off in the key, which changes the
    // answer: the record "ABCDEFGHIJ" is less than "ABCDEFGHIJK" but not less than the shortened
    // key, so the scan would miss it.
    EXPECT_TRUE(usable({ExprOp::Less, new TRUVExprNodeField(&cursor, "", "Name"), TextConst("ABCDEFGHIJ"), true,
                        false, false}));
    EXPECT_FALSE(usable({ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"), IntConst(5), true, false,
                         false}));  // a number against text
    EXPECT_FALSE(usable({ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"), NullConst(BaseType::VarAnsi),
                         true, false, false}));  // never true with null codes
    EXPECT_TRUE(usable({ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"), NullConst(BaseType::VarAnsi),
                        false, false, false}));  // Locate: NULL finds NULL
    index.GetColumn(0).FieldName = "ID";
    EXPECT_TRUE(usable({ExprOp::Greater, new TRUVExprNodeField(&cursor, "", "ID"), IntConst(5), true, false, false}));
    EXPECT_TRUE(
        usable({ExprOp::Greater, new TRUVExprNodeField(&cursor, "", "ID"), DoubleConst(5.0), true, false, false}));
    // 5.0 goes into an Integer key unchanged, but 5.5 would become another number, so it is
    // compared record by record.
    EXPECT_FALSE(
        usable({ExprOp::Greater, new TRUVExprNodeField(&cursor, "", "ID"), DoubleConst(5.5), true, false, false}));
    EXPECT_FALSE(usable(
        {ExprOp::Less, new TRUVExprNodeField(&cursor, "", "ID"), DoubleConst(3e9), true, false, false}));  // range
    index.GetColumn(0).FieldName = "NAME";
    index.GetColumn(0).CaseInsensitive = true;
    // The same comparison was refused above. Only the column's case rule changed, and now it
    // agrees with that of the comparison.
    EXPECT_TRUE(usable({ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"), TextConst("M"), true, true,
                        false}));
    TRUVIndexDef empty;

    TRUVScanSearchConditionArray conditions;
    std::vector<TRUVScanConditionBuffer> buffers;
    TRUVExprNodeComparison twoFields(ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"),
                                     new TRUVExprNodeField(&cursor, "", "Nick"), true, false, false);
    EXPECT_EQ(NativeErrorOf([&] { twoFields.AddScanCondition(conditions, &index, nullptr, buffers); }), 20055);
    TRUVExprNodeComparison unbound(ExprOp::Equal, new TRUVExprNodeField(nullptr, "", "Name"), TextConst("M"), true,
                                   false, false);
    EXPECT_EQ(NativeErrorOf([&] { unbound.AddScanCondition(conditions, &index, nullptr, buffers); }), 20054);
    TRUVExprNodeComparison bound(ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"), TextConst("M"), true,
                                 false, false);
    EXPECT_EQ(NativeErrorOf([&] { bound.AddScanCondition(conditions, &empty, nullptr, buffers); }), 20057);
    // All three calls failed before appending anything, so a caller that catches the error finds
    // its conditions as they were.
    EXPECT_EQ(conditions.Count(), 0);
}

TEST(TRUVExprNodeComparison, ConstantsLongerThanTheFieldAndWideConstantsAgainstAnsiFields)
{
    PeopleCursor cursor;
    struct Row {
        uint8_t op;
        const char* field;
        TRUVExprNode* constant;
        bool longer;
    };
    // Each constant is handed to exactly one node, which frees it, so a row must not be used
    // twice. Only "=" on a declared-size string field qualifies: a long constant can still order
    // against shorter values, and a number, a NULL or the Notes field has no such limit to exceed.
    const Row rows[] = {
        {ExprOp::Equal, "Name", TextConst("0123456789"), false},
        {ExprOp::Equal, "Name", TextConst("0123456789A"), true},
        {ExprOp::Equal, "Wide", WideConst(u"ΩΩΩΩΩΩΩΩΩ"), true},
        {ExprOp::Equal, "Nick", TextConst("abcde"), true},
        {ExprOp::Less, "Name", TextConst("0123456789A"), false},
        {ExprOp::Equal, "Name", NullConst(BaseType::VarAnsi), false},
        {ExprOp::Equal, "ID", IntConst(123456789), false},
        {ExprOp::Equal, "Notes", TextConst("long memo text"), false},
    };
    for (const Row& row : rows) {
        // The constant stands on the left here, so the test also shows that the operands are
        // recognised in either order.
        TRUVExprNodeComparison node(row.op, row.constant, new TRUVExprNodeField(&cursor, "", row.field), true, false,
                                    false);
        EXPECT_EQ(node.IsConstLongerThanField(), row.longer) << row.field;
    }

    // A wide constant that fits Windows-1252 becomes 8-bit text; one that
    // does not stays wide and so cannot match a stored "?".
    cursor.Set("Name", TextConst("?mega"));
    TRUVExprNodeComparison fits(ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"), WideConst(u"caf\u00e9"),
                                true, false, false);
    TRUVExprNodeComparison outside(ExprOp::Equal, new TRUVExprNodeField(&cursor, "", "Name"), WideConst(u"Ωmega"),
                                   true, false, false);
    fits.PrepareConstantTypes();
    outside.PrepareConstantTypes();
    EXPECT_EQ(fits.Child(1)->Value.DataType, BaseType::VarAnsi);
    // The character U+00E9 has the single byte E9 in Windows-1252, so nothing is lost in the
    // conversion.
    EXPECT_EQ(fits.Child(1)->Value.GetAsString(), "caf\xe9");
    EXPECT_EQ(outside.Child(1)->Value.DataType, BaseType::VarWide);
    EXPECT_FALSE(outside.GetValue().GetAsBoolean());
}

TEST(TRUVExprNodeComparison, ATextAgainstADateFieldIsReadAsADateOnceSoAnIndexServesIt)
{
    PeopleCursor cursor;
    TRUVIndexDef index;
    index.ObjectID = 7;
    index.SetColumnCount(1);
    index.GetColumn(0).FieldName = "BORN";
    // Each comparison as it stands and once its text was read, on records
    // before, at and after the date and on a NULL one: the same answers.
    const double day = 45005;  // 20 March 2023
    struct Row {
        uint8_t op;
        bool constOnLeft;
    };
    // Both operand orders appear, because the date text has to be found and converted on whichever
    // side it stands.
    const Row rows[] = {{ExprOp::GreaterOrEqual, false}, {ExprOp::Less, false}, {ExprOp::Equal, false},
                        {ExprOp::Greater, true},         {ExprOp::LessOrEqual, true}};
    for (const Row& row : rows) {
        const auto make = [&] {
            TRUVExprNode* field = new TRUVExprNodeField(&cursor, "", "Born");
            TRUVExprNode* text = TextConst("03/20/2023");
            return std::make_unique<TRUVExprNodeComparison>(row.op, row.constOnLeft ? text : field,
                                                            row.constOnLeft ? field : text, true, false, false);
        };
        // Two equal trees are needed, since preparing changes the constant in place. The first
        // keeps its text and serves as the reference for the second.
        const std::unique_ptr<TRUVExprNodeComparison> asItStands = make(), read = make();
        EXPECT_FALSE(asItStands->CanUseIndex(index)) << int(row.op);
        // This has to run before the index is considered: until the text is a date value,
        // CanUseIndex refuses the comparison, as the line above shows.
        read->PrepareConstantTypes();
        EXPECT_TRUE(read->CanUseIndex(index)) << int(row.op);
        EXPECT_TRUE(read->Child(row.constOnLeft ? 0 : 1)->Value.IsDateTime());
        for (const double born : {day - 1, day, day + 1}) {
            cursor.Set("Born", DateTimeConst(born, BaseType::Date));
            // One day before, the day itself and one day after tell "<", "<=" and "=" apart, so an
            // error at the boundary would show up as a different answer.
            EXPECT_EQ(read->GetValue().GetAsBoolean(), asItStands->GetValue().GetAsBoolean())
                << int(row.op) << " " << born;
        }
        cursor.Set("Born", NullConst(BaseType::Date));
        // A NULL date must fail both forms alike, so the conversion may not change how null codes
        // are handled.
        EXPECT_EQ(read->GetValue().GetAsBoolean(), asItStands->GetValue().GetAsBoolean()) << int(row.op);
    }
    // A text that is no date stays text, and no index serves it.
    TRUVExprNodeComparison bad(ExprOp::Less, new TRUVExprNodeField(&cursor, "", "Born"), TextConst("no date"), true,
                               false, false);
    // Must not raise, although the text cannot be read as a date; the constant is simply left as
    // it was.
    bad.PrepareConstantTypes();
    EXPECT_TRUE(bad.Child(1)->Value.IsText());
    EXPECT_FALSE(bad.CanUseIndex(index));
}

// --- arithmetic, CAST, types ------------------------------------------------

TEST(TRUVExprNodeArithmetic, SumsProductsQuotientsAndCasts)
{
    // a - b - c is the sum of a, -b and -c.
    TRUVExprNodeArithmetic sum(ExprOp::Add, false, false, IntConst(10),
                               new TRUVExprNodeArithmetic(ExprOp::Negate, false, false, IntConst(3)),
                               new TRUVExprNodeArithmetic(ExprOp::Negate, false, false, IntConst(2)));
    // Subtraction has no operator code of its own: the sum adds 10, -3 and -2.
    EXPECT_EQ(sum.GetValue().GetAsInteger(), 5);
    EXPECT_EQ(sum.GetValue().GetAsInteger(), 5);  // constants are not changed by evaluating
    TRUVExprNodeArithmetic product(ExprOp::Multiply, false, false, IntConst(6), IntConst(7), DoubleConst(0.5));
    // Integer and Double factors may be mixed: 6 * 7 * 0.5 is 21.
    EXPECT_DOUBLE_EQ(product.GetValue().GetAsDouble(), 21.0);
    TRUVExprNodeArithmetic quotient(ExprOp::Divide, false, false, DoubleConst(1), IntConst(4));
    EXPECT_DOUBLE_EQ(quotient.GetValue().GetAsDouble(), 0.25);
    TRUVExprNodeArithmetic withNull(ExprOp::Add, false, false, IntConst(1), NullConst());
    // One NULL term makes the whole sum NULL; it is not skipped or taken as 0.
    EXPECT_TRUE(withNull.GetValue().IsNull());
    TRUVExprNodeArithmetic unknown(ExprOp::Concat, false, false, IntConst(1));
    EXPECT_EQ(NativeErrorOf([&] { unknown.GetValue(); }), 30121);

    TRUVExprNodeCast toText(IntConst(42), AdvancedType::Varchar);
    EXPECT_EQ(toText.GetValue().DataType, BaseType::VarAnsi);
    EXPECT_EQ(toText.GetValue().GetAsString(), "42");
    EXPECT_EQ(toText.GetDataType(), AdvancedType::Varchar);
    // The Integer child reports a size of 0, which counts as 255 when a text size is added up.
    EXPECT_EQ(toText.GetDataSize(), 255);
    TRUVExprNodeCast nullCast(NullConst(), AdvancedType::Double);
    EXPECT_TRUE(nullCast.GetValue().IsNull());
    // A cast NULL stays NULL but takes on the target type, so later nodes see a Double.
    EXPECT_EQ(nullCast.GetValue().DataType, BaseType::Double);
    TRUVExprNodeCast bad(TextConst("x"), AdvancedType::Integer);
    EXPECT_EQ(NativeErrorOf([&] { bad.GetValue(); }), 30051);
}

TEST(TRUVExprNode, DeclaredTypesAndSizes)
{
    PeopleCursor cursor;
    TRUVExprNodeArithmetic mixed(ExprOp::Add, false, false, IntConst(1), DoubleConst(2));
    EXPECT_EQ(mixed.GetDataType(), AdvancedType::Double);
    EXPECT_EQ(mixed.GetDataSize(), 0);
    TRUVExprNodeArithmetic texts(ExprOp::Add, false, false, new TRUVExprNodeField(&cursor, "", "Name"),
                                 TextConst("abc"), new TRUVExprNodeField(&cursor, "", "Notes"));
    // Name adds its declared 10 characters and the constant its 3; Notes reports no positive size
    // and so counts 255, which makes 268.
    EXPECT_EQ(texts.GetDataSize(), 10 + 3 + 255);
    TRUVExprNodeConst wide;
    SetWideText(wide.Value, BaseType::VarWide, u"ab");
    EXPECT_EQ(wide.GetDataType(), AdvancedType::WideVarchar);
    // The size of a constant is in bytes: two UTF-16 characters of two bytes each.
    EXPECT_EQ(wide.GetDataSize(), 4);
    TRUVExprNodeBoolean none(ExprOp::And, false, false);
    // With no children there is no type to start the fold from, so this is an error rather than a
    // default type.
    EXPECT_EQ(NativeErrorOf([&] { none.GetDataType(); }), 30283);
    EXPECT_FALSE(mixed.IsAggregated());
    EXPECT_FALSE(mixed.IsCountAll());
    // A null operator is fine here because both children are constants, which answer without
    // looking at it.
    EXPECT_TRUE(mixed.CanEvaluateIn(nullptr));
    EXPECT_EQ(mixed.GetPrecision(), 0);
}

TEST(TRUVExprNode, OperatorNames)
{
    EXPECT_EQ(GetOperatorName(ExprOp::LessOrEqual), "<=");
    EXPECT_EQ(GetOperatorName(ExprOp::NotLike), "NOT LIKE");
    EXPECT_EQ(GetOperatorName(ExprOp::Concat), "||");
    EXPECT_EQ(GetOperatorName(ExprOp::CountAll), "COUNT(*)");
    // Most of these are operators in use, such as In (10), NotBetween (13) and Cast (57), that
    // have no printable name; 19, 20 and 200 are not codes at all. Neither kind may raise, since
    // names are looked up while building messages.
    for (uint8_t unnamed : {0, 10, 13, 19, 20, 31, 33, 40, 56, 57, 59, 200})
        EXPECT_EQ(GetOperatorName(unnamed), "unknown") << int(unnamed);
}

TEST(SplitFieldList, ItemsAreTrimmedAndUpperCased)
{
    // Starts with an old entry to show that the list is replaced and not added to.
    std::vector<std::string> items = {"stale"};
    SplitFieldList(items, "a; b;;c;");
    EXPECT_EQ(items, (std::vector<std::string>{"A", "B", "", "C"}));
    SplitFieldList(items, " name ;\t;x");
    // An item of nothing but white space is trimmed to an empty one and keeps its place, so later
    // items do not move up.
    EXPECT_EQ(items, (std::vector<std::string>{"NAME", "", "X"}));
    SplitFieldList(items, "");
    // An empty text gives no items at all, not one empty item, and still clears the old ones.
    EXPECT_TRUE(items.empty());
    SplitFieldList(items, "caf\xe9");
    // Upper-casing covers accented letters of the 8-bit code page as well: E9 becomes C9.
    EXPECT_EQ(items, (std::vector<std::string>{"CAF\xc9"}));
}

}  // namespace
}  // namespace ruv
