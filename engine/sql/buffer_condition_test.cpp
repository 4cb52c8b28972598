// The direct record test against the expression tree: every condition of a
// table, on records of hand-made bytes (NULLs, empty texts, texts filling
// their column, bytes above 127, fields without a zero byte), with both case
// rules, must give the tree's answer, or decline to answer for the record;
// the shapes without a direct form make none. Random LIKE patterns on top.
#include "engine/sql/buffer_condition.h"

#include "engine/base/metadata_defs.h"
#include "engine/sql/expr_test_support.h"
#include "engine/sql/expression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace sqltest;

// One field's bytes: NULL, or the text followed by zero bytes to the end of
// the field; whole: the bytes fill the field as given (no terminator added).
struct DirectField {
    bool null = true;
    std::string bytes;
    bool whole = false;
};

void PutDirectField(PeopleCursor& cursor, const char* name, const DirectField& value)
{
    const int32_t fieldNo = cursor.TableFieldDefs.IndexOfName(name);
    const TRUVFieldDef& def = *cursor.TableFieldDefs.GetFieldDef(fieldNo);
    uint8_t* buffer = cursor.RecordBuffer;
    uint8_t* place = buffer + def.BufferOffset;
    const auto bit = uint8_t(1u << (fieldNo % 8));
    if (value.null) {
        buffer[fieldNo / 8] |= bit;
        std::memset(place, 0x5A, size_t(def.BufferDataSize));  // what a NULL field's bytes hold must not count
        return;
    }
    buffer[fieldNo / 8] &= uint8_t(~bit);
    std::memset(place, 0, size_t(def.BufferDataSize));
    const size_t size = std::min(value.bytes.size(), size_t(def.BufferDataSize) - (value.whole ? 0 : 1));
    std::memcpy(place, value.bytes.data(), size);
}

DirectField Text(const std::string& bytes) { return {false, bytes, false}; }
DirectField Whole(const std::string& bytes) { return {false, bytes, true}; }

// Name is VARCHAR(10) (11 bytes in the buffer), Nick CHAR(4) (5 bytes).
const std::vector<DirectField>& DirectNames()
{
    static const std::vector<DirectField> names = {
        {},
        Text(""),
        Text("lotus"),
        Text("Lotus"),
        Text("LOTUS pad"),
        Text("a lotus"),
        Text("abcdefghij"),  // fills the column
        Text("a_b%c"),
        Text("\xE9t\xE9"),
        Text("\xC9T\xC9"),
        Text("l"),
        Text("ll"),
        Text("%"),
        Text(" "),
        Whole(std::string("lot\0us\0\0\0\0X", 11)),  // a zero inside, the last byte not zero
        Whole("lotuslotusl"),                          // no zero at all
        Whole(std::string("lotus\0\0\0\0\0\0", 11)),
    };
    return names;
}

const std::vector<DirectField>& DirectNicks()
{
    static const std::vector<DirectField> nicks = {{}, Text(""), Text("ab"), Text("AB"), Text("abcd"), Text("x")};
    return nicks;
}

struct DirectCase {
    const char* filter;
    bool direct;  // a direct form is made
};

const DirectCase DirectCases[] = {
    {"Name LIKE '%lo%'", true},
    {"Name LIKE 'lo%'", true},
    {"Name LIKE '%us'", true},
    {"Name LIKE '_otus'", true},
    {"Name LIKE 'l_t%s'", true},
    {"Name LIKE '%t_s%'", true},
    {"Name LIKE '%'", true},
    {"Name LIKE '%%'", true},
    {"Name LIKE '_'", true},
    {"Name LIKE '%_%'", true},
    {"Name LIKE '__________'", true},
    {"Name LIKE 'abcdefghij'", true},
    {"Name LIKE 'abcdefghijk'", true},
    {"Name LIKE '%\xC3\xA9%'", true},   // e acute as UTF-8 in the SQL text
    {"Name LIKE '%\xC3\x89%'", true},   // E acute
    {"Name LIKE 'a\\_b%'", true},
    {"Name LIKE '%\\%%'", true},
    {"Name LIKE 'lotus'", true},
    {"Name LIKE ' '", true},
    {"Name LIKE '%lotus%lotus%'", true},
    {"Name NOT LIKE '%lo%'", true},
    {"Name NOT LIKE 'L%'", true},
    {"Name IS NULL", true},
    {"Name IS NOT NULL", true},
    {"ID IS NULL", true},
    {"Nick LIKE 'ab%'", true},
    {"Nick LIKE '%b'", true},
    {"NOT (Name LIKE 'l%')", true},
    {"NOT (Name NOT LIKE '%s')", true},
    {"Name LIKE 'l%' AND Nick LIKE 'a%'", true},
    {"Name LIKE 'l%' OR Nick LIKE 'a%'", true},
    {"NOT (Name LIKE 'l%' OR Nick LIKE '%b%')", true},
    {"NOT (Name LIKE 'l%' AND Nick IS NULL)", true},
    {"(Name LIKE '%o%' OR Name IS NULL) AND NOT (Nick LIKE 'x')", true},
    {"Name LIKE 'l%' AND Name LIKE '%s' AND Name NOT LIKE '%u%'", true},
    // No direct form.
    {"Name = 'lotus'", false},
    {"Name LIKE 'l%' AND ID = 1", false},
    {"Wide LIKE 'a%'", false},
    {"Notes LIKE 'a%'", false},
    {"Notes IS NULL", false},
    {"Name LIKE Nick", false},
    {"'lotus' LIKE Name", false},
    {"Name LIKE NULL", false},
    {"Name LIKE UPPER('a%')", false},
    {"NOT (Name = 'a')", false},
};

std::string Shown(const DirectField& field)
{
    if (field.null)
        return "NULL";
    std::string shown;
    for (char c : field.bytes)
        shown += c == 0 ? std::string("\\0") : std::string(1, c);
    return "'" + shown + "'";
}

TEST(BufferCondition, AnswersAsTheTreeOnEveryRecord)
{
    for (const DirectCase& item : DirectCases) {
        for (const bool noCase : {false, true}) {
            PeopleCursor cursor;
            TRUVExpression expression;
            expression.ParseFilter(&cursor, item.filter, noCase, false);
            std::unique_ptr<TRUVRecordTest> test = MakeBufferCondition(expression, cursor.RecordBuffer);
            ASSERT_EQ(test != nullptr, item.direct) << item.filter;
            if (!test)
                continue;
            // A test bound elsewhere is none.
            std::vector<uint8_t> other(size_t(cursor.RecordBufferSize));
            EXPECT_EQ(MakeBufferCondition(expression, other.data()), nullptr) << item.filter;
            int declined = 0;
            for (const DirectField& name : DirectNames()) {
                for (const DirectField& nick : DirectNicks()) {
                    PutDirectField(cursor, "Name", name);
                    PutDirectField(cursor, "Nick", nick);
                    PutDirectField(cursor, "ID", name.null ? DirectField{} : Whole(std::string(4, '\x07')));
                    bool answer = false;
                    const bool answered = test->Test(answer);
                    declined += answered ? 0 : 1;
                    const std::string where = std::string(item.filter) + (noCase ? " (no case)" : "") +
                                              " Name=" + Shown(name) + " Nick=" + Shown(nick);
                    if (answered) {
                        EXPECT_EQ(answer, expression.IsTrue()) << where;
                    } else {
                        expression.IsTrue();  // the tree still answers
                    }
                }
            }
            // Only the names without a zero last byte may be declined.
            EXPECT_LE(declined, 2 * int(DirectNicks().size())) << item.filter;
        }
    }
}

TEST(BufferCondition, DeclinesAFieldWithoutAZeroLastByteOnly)
{
    PeopleCursor cursor;
    TRUVExpression expression;
    expression.ParseFilter(&cursor, "Name LIKE 'lot%'", false, false);
    std::unique_ptr<TRUVRecordTest> test = MakeBufferCondition(expression, cursor.RecordBuffer);
    ASSERT_NE(test, nullptr);
    bool answer = false;
    PutDirectField(cursor, "Name", Whole("lotuslotusl"));
    EXPECT_FALSE(test->Test(answer));
    EXPECT_TRUE(expression.IsTrue());
    PutDirectField(cursor, "Name", Text("abcdefghij"));
    ASSERT_TRUE(test->Test(answer));
    EXPECT_FALSE(answer);
    PutDirectField(cursor, "Name", Text("lotus"));
    ASSERT_TRUE(test->Test(answer));
    EXPECT_TRUE(answer);
    // A NULL text: NULL, so false, and NOT of it is NULL as well.
    PutDirectField(cursor, "Name", {});
    ASSERT_TRUE(test->Test(answer));
    EXPECT_FALSE(answer);
    TRUVExpression negated;
    negated.ParseFilter(&cursor, "NOT (Name LIKE 'lot%')", false, false);
    std::unique_ptr<TRUVRecordTest> notTest = MakeBufferCondition(negated, cursor.RecordBuffer);
    ASSERT_NE(notTest, nullptr);
    ASSERT_TRUE(notTest->Test(answer));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(negated.IsTrue());
}

TEST(BufferCondition, RandomPatternsAnswerAsTheTree)
{
    std::mt19937 random(101);
    const std::string alphabet = "aAbB%_ \xE9\xC9";
    auto pick = [&](size_t length) {
        std::string s;
        for (size_t i = 0; i < length; ++i)
            s += alphabet[random() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        std::string pattern = pick(1 + random() % 6);  // an empty constant is NULL
        // The SQL text is UTF-8; quotes double.
        std::string literal;
        for (char c : pattern) {
            if (c == '\xE9')
                literal += "\xC3\xA9";
            else if (c == '\xC9')
                literal += "\xC3\x89";
            else
                literal += c;
        }
        const bool noCase = (round % 2) != 0;
        PeopleCursor cursor;
        TRUVExpression expression;
        expression.ParseFilter(&cursor, "Name LIKE '" + literal + "'", noCase, false);
        std::unique_ptr<TRUVRecordTest> test = MakeBufferCondition(expression, cursor.RecordBuffer);
        ASSERT_NE(test, nullptr) << literal;
        for (int t = 0; t < 30; ++t) {
            std::string text = pick(random() % 11);
            std::replace(text.begin(), text.end(), '%', 'a');
            PutDirectField(cursor, "Name", Text(text));
            bool answer = false;
            ASSERT_TRUE(test->Test(answer));
            EXPECT_EQ(answer, expression.IsTrue()) << literal << " on '" << text << "' noCase " << noCase;
        }
    }
}

}  // namespace
}  // namespace ruv
