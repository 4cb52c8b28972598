// The older engine's filter language: texts and the operations each gives,
// the syntax messages, and evaluation over all records against evaluation
// of each record, with a small target whose records are rows of numbers.
#include "legacy/dataset/search_parser.h"

#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/legacy_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// Fields A, B, C, x, order, der, Name, "Last seen" (numbers 0 to 7), the id
// (-1); record r holds bit 0, 1, 2 of r in A, B, C. A condition's value
// buffer holds its text.
class TRowsTarget : public TSearchTarget {
public:
    // Names are matched exactly, case included. SyntaxMessages compares the text for an unknown
    // name word for word, and its "A = 1 or" case gets here with an empty name.
    int32_t SearchFieldNumber(const std::string& name) override
    {
        const std::map<std::string, int32_t> numbers = {{"A", 0}, {"B", 1}, {"C", 2},    {"x", 3},          {"order", 4},
                                                        {"der", 5}, {"Name", 6}, {"id", -1}, {"Last seen", 7}};
        const auto found = numbers.find(name);
        if (found == numbers.end())
            throw ELegacyError("Error in TvelmDataManager.InternalGetFieldNo - field \"" + name + "\" not found!");
        return found->second;
    }
    // The two null tests become = and <> on whatever the buffer holds, so "A is null" comes out of
    // Describe as A=''. The operator is passed by reference, so the change reaches the caller.
    void PrepareValueBuffer(int32_t, uint8_t& op, std::vector<uint8_t>& buffer, const std::string* text) override
    {
        if (op == soIsNull)
            op = soEqual;
        else if (op == soIsNotNull)
            op = soNotEqual;
        // Two default-made iterators compare equal, so a null text gives an empty buffer.
        buffer.assign(text != nullptr ? text->begin() : std::string::const_iterator(),
                      text != nullptr ? text->end() : std::string::const_iterator());
    }
    bool Holds(const TSearchOperation& condition, int32_t record) const
    {
        // The field number is the bit position: record 5 (binary 101) has A = 1, B = 0, C = 1. It
        // must not be negative, so the expressions evaluated in these tests keep to A, B and C and
        // leave out id.
        const int value = (record >> condition.FieldNumber) & 1;
        // Text is compared with text, so a condition value of 1 matches a set bit but 01 would
        // not.
        const bool equal = std::string(condition.ValueBuffer.begin(), condition.ValueBuffer.end()) ==
                           std::to_string(value);
        // Every operator other than soEqual is treated as "not equal", so expressions evaluated
        // with this target must use = or <>.
        return condition.Operator == soEqual ? equal : !equal;
    }
    // Matches are set to 1 and the other entries are left as they were, so the caller has to pass
    // at least 8 bytes with 0 in them.
    void MarkMatchingRecords(const TSearchOperation& condition, uint8_t, std::vector<uint8_t>& bits) override
    {
        ++marks;
        for (int32_t r = 0; r < 8; ++r)
            if (Holds(condition, r))
                bits[static_cast<size_t>(r)] = 1;
    }
    bool IsRecordMatches(const TSearchOperation& condition, uint8_t, const uint8_t* record) override
    {
        // Counts the conditions tested on single records, which lets a test prove that an operand
        // was passed over.
        ++tests;
        // A record is one byte holding its own number, so the pointer is simply read as that
        // number.
        return Holds(condition, *record);
    }
    // Eight records cover every combination of the three bits A, B and C.
    int32_t SearchRecordCount() override { return 8; }

    int32_t marks = 0;
    int32_t tests = 0;
};

// The operations as text: conditions as name, operator, 'value', "*" when
// partial; "not", "and", "or", "(" and ")".
std::string Describe(const TSearchParser& parser)
{
    // Indexed by the operator's numeric code, so the order must follow the soXxx constants.
    static const char* const operators[] = {"=", "<>", "<=", ">=", "<", ">", " like ", " not like ", " is null", " is not null"};
    std::string text;
    for (const TSearchOperation& op : parser.Operations()) {
        if (!text.empty())
            text += " ";
        switch (op.Kind) {
        case kSearchNot: text += "not"; break;
        case kSearchAnd: text += "and"; break;
        case kSearchOr: text += "or"; break;
        case kSearchOpen: text += "("; break;
        case kSearchClose: text += ")"; break;
        default:
            // The star stands after the closing quote, so a partial match on Sm reads 'Sm'* and
            // differs from a literal star, 'Sm*'.
            text += op.FieldName + operators[op.Operator] + "'" +
                    std::string(op.ValueBuffer.begin(), op.ValueBuffer.end()) + "'" + (op.Partial ? "*" : "");
        }
    }
    return text;
}

TEST(LegacySearchParser, TextsAndTheirOperations)
{
    struct Case {
        const char* text;
        uint8_t options;
        const char* operations;
    };
    // A doubled quote stands for one. Values in quotes are partial matches even without a star,
    // unless kSearchNoPartial is set, which also keeps a trailing star as text. Brackets round a
    // single condition vanish, while those round an "or" stay. One surplus closing bracket at the
    // end is accepted; two are refused in SyntaxMessages.
    const Case cases[] = {
        {"Name = 'O''Brien'", 0, "Name='O'Brien'*"},
        {"Name = \"say \"\"hi\"\"\"", 0, "Name='say \"hi\"'*"},
        {"Name = 'Sm*'", 0, "Name='Sm'*"},
        {"Name = 'Sm*'", kSearchNoPartial, "Name='Sm*'"},
        {"Name = ''", 0, "Name=''*"},
        {"Name <> ''", 0, "Name<>''*"},
        {"Name = ''", kSearchNoPartial, "Name=''"},
        {"A = 1 or B = 2 and C = 3", 0, "A='1' or B='2' and C='3'"},
        {"(A = 1)", 0, "A='1'"},
        {"((A = 1))", 0, "A='1'"},
        {"(A = 1 or B = 2)", 0, "( A='1' or B='2' )"},
        {"not A = 1", 0, "not A='1'"},
        {"NOT(A=1) AnD B=true", 0, "not A='1' and B='true'"},
        {"A >= -1.5 and B<>+2", 0, "A>='-1.5' and B<>'+2'"},
        {"x = 1 and A is null or B is not null", 0, "x='1' and A=''  or B<>''"},
        {"A  i s  n u l l", 0, "A=''"},
        {"Name like 'S%' and Name not like '%z'", 0, "Name like 'S%'* and Name not like '%z'*"},
        {"[Last seen] = true", 0, "Last seen='true'"},
        {"[ Last seen ]=FALSE", 0, "Last seen='false'"},
        {"order = 5", 0, "order='5'"},
        // A keyword must end where a name cannot go on.
        {"x = 1 or der = 5", 0, "x='1' or der='5'"},
        {"x = 1 and order = 5", 0, "x='1' and order='5'"},
        {"   ", 0, ""},
        {"", 0, ""},
        {"x = 1)", 0, "x='1'"},
        {"x = 1   ", 0, "x='1'"},
        {"Name = 'a'", 0, "Name='a'*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TRowsTarget target;
        TSearchParser parser(target);
        // Set before Prepare, since the options change the operations it builds: 'Sm*' gives 'Sm'*
        // with 0 and 'Sm*' with kSearchNoPartial.
        parser.Options = c.options;
        parser.Prepare(c.text);
        // Copied because the loop edits it: the table has two blanks after an empty value, as in
        // A=''  or, where Describe writes one. Each replacement removes a blank, so the loop ends.
        std::string want = c.operations;
        // "is null" conditions hold no value text.
        for (size_t at = want.find("''  "); at != std::string::npos; at = want.find("''  "))
            want.replace(at, 4, "'' ");
        EXPECT_EQ(Describe(parser), want);
        EXPECT_EQ(parser.Expression(), c.text);
    }
}

TEST(LegacySearchParser, SyntaxMessages)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // The quoted remainder shows where parsing stopped. "notes = 1" must reach the field look-up
    // as a whole name, which proves that "not" was not cut off its front.
    const Case cases[] = {
        {"x = 1))", "End of line expected, but \"))\" found"},
        {"x = 1 order = 5", "End of line expected, but \"order = 5\" found"},
        {"(A = 1", "Closing bracket \")\" expected, but \"\" found"},
        {"[Last seen = 1", "Closing square bracket \"]\" expected, but not found in \"Last seen = 1\""},
        {"[  ] = 1", "Invalid field name \"  \""},
        {"A ! 1", "Operator expected, but \" ! 1\"  found"},
        {"A = x", "Number expected, but \"x\"  found"},
        {"A = ", "Number expected, but \"\"  found"},
        {"Name = 'abc", "Unterminated string abc'abc"},
        {"A = tru", "Unexpected meet of \"tru\"  found"},
        {"Nobody = 1", "Error in TvelmDataManager.InternalGetFieldNo - field \"Nobody\" not found!"},
        {"A = 1 or", "Error in TvelmDataManager.InternalGetFieldNo - field \"\" not found!"},
        {"notes = 1", "Error in TvelmDataManager.InternalGetFieldNo - field \"notes\" not found!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TRowsTarget target;
        TSearchParser parser(target);
        // A valid expression goes in first, so that the checks after the failure can tell a kept
        // expression from an emptied one.
        parser.Prepare("A = 1");
        EXPECT_EQ(LegacyMessageOf([&] { parser.Prepare(c.text); }), c.message);
        // The last good expression stays.
        EXPECT_EQ(parser.Expression(), "A = 1");
        EXPECT_EQ(Describe(parser), "A='1'");
    }
    TRowsTarget target;
    TSearchParser parser(target);
    // Brackets and "not" are separate ways to nest, so each is tried with 300 levels and must end
    // in the message.
    EXPECT_EQ(LegacyMessageOf([&] { parser.Prepare(std::string(300, '(') + "A = 1" + std::string(300, ')')); }),
              "The filter expression is nested too deeply.");
    EXPECT_EQ(LegacyMessageOf([&] {
                  std::string text;
                  for (int i = 0; i < 300; ++i)
                      text += "not ";
                  parser.Prepare(text + "A = 1");
              }),
              "The filter expression is nested too deeply.");
}

TEST(LegacySearchParser, BlankExpressions)
{
    TRowsTarget target;
    TSearchParser parser(target);
    // Preparing a blank text succeeds and leaves no operations; the refusal comes from Parse,
    // while EvaluateRecord just answers false.
    parser.Prepare("  ");
    EXPECT_TRUE(parser.Operations().empty());
    EXPECT_EQ(LegacyMessageOf([&] { parser.Parse(); }), "TSearchParser.Parse - Expression is blank.");
    // Record 7 has A, B and C all set, so the false result cannot come from the data.
    const uint8_t record = 7;
    EXPECT_FALSE(parser.EvaluateRecord(&record));
}

TEST(LegacySearchParser, AllRecordsAndOneRecordAgree)
{
    struct Case {
        const char* text;
        std::function<bool(int a, int b, int c)> expected;
    };
    // "not" binds tighter than "and", and "and" tighter than "or". Record 1 (A = 1, B = 0, C = 0)
    // tells the second and third cases apart: it matches without the brackets and fails with them.
    const Case cases[] = {
        {"not A = 1", [](int a, int, int) { return a != 1; }},
        {"A = 1 or B = 1 and C = 1", [](int a, int b, int c) { return a == 1 || (b == 1 && c == 1); }},
        {"(A = 1 or B = 1) and C = 1", [](int a, int b, int c) { return (a == 1 || b == 1) && c == 1; }},
        {"not (A = 1 and B = 0) or not not C = 1",
         [](int a, int b, int c) { return !(a == 1 && b == 0) || c == 1; }},
        {"A <> 1 and (B = 1 or (C = 0 and A = 0))",
         [](int a, int b, int c) { return a != 1 && (b == 1 || (c == 0 && a == 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TRowsTarget target;
        TSearchParser parser(target);
        parser.Prepare(c.text);
        const std::vector<uint8_t> bits = parser.Parse();
        // Stops the test on a wrong size, because the loop below indexes all eight entries.
        ASSERT_EQ(bits.size(), 8u);
        // The counter is a byte because its address is passed as the record. For r = 5 the
        // expected function gets a = 1, b = 0, c = 1.
        for (uint8_t r = 0; r < 8; ++r) {
            const bool want = c.expected(r & 1, (r >> 1) & 1, (r >> 2) & 1);
            EXPECT_EQ(bits[r] != 0, want) << int(r);
            EXPECT_EQ(parser.EvaluateRecord(&r), want) << int(r);
        }
    }
    // One record: the right operand of a decided "or" / "and" is passed over.
    TRowsTarget target;
    TSearchParser parser(target);
    parser.Prepare("(A = 1 or B = 1) and C = 1");
    const uint8_t record = 1;  // A = 1, C = 0
    EXPECT_FALSE(parser.EvaluateRecord(&record));
    // A = 1 holds, so B = 1 is skipped, and C = 1 is then tested and fails: two tests. A third
    // would mean that B had been looked at.
    EXPECT_EQ(target.tests, 2);
}

}  // namespace
}  // namespace ruv::legacy
