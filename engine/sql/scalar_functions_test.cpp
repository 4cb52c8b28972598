// Scalar SQL functions against Python on tables of inputs: date parts,
// weekdays and names (datetime, calendar), TOSTRING and TODATE, TOBLOB
// (base64, binascii), UPPER and LOWER (str.upper, str.lower, the cp1252
// codec); and the string function cases as table rows.
#include "engine/sql/scalar_functions.h"

#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/sql/expr_test_support.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace sqltest;
using testsupport::NativeErrorOf;
using testsupport::PythonRun;

// --- dates ------------------------------------------------------------------

struct Moment {
    // Table rows below fill these fields by position, so their order matters. The milliseconds run
    // from 0 to 999, which the three-digit fraction written by MomentArguments relies on.
    int year, month, day, hour, minute, second, msec;
};

// Leap days, days before 1900 and before day 0, midnight and noon, the ends
// of the calendar.
const Moment moments[] = {
    {2024, 2, 29, 12, 0, 0, 0},     {2000, 2, 29, 0, 0, 0, 0},       {1900, 3, 1, 23, 59, 59, 999},
    {1900, 2, 28, 12, 0, 0, 0},     {1899, 12, 30, 0, 0, 0, 0},      {1899, 12, 29, 6, 0, 0, 0},
    {1850, 7, 4, 13, 45, 30, 250},  {1600, 2, 29, 0, 0, 0, 1},       {1, 1, 1, 0, 0, 0, 0},
    {9999, 12, 31, 23, 59, 59, 999}, {1970, 1, 1, 0, 0, 1, 0},       {2026, 10, 4, 12, 0, 0, 0},
    {2026, 12, 17, 9, 5, 7, 42},    {1752, 9, 14, 11, 11, 11, 111},
};

// Gives the node under test the engine's own number for a moment, while Python gets the same
// moment as text. The two sides share nothing but the table.
double ToDateTime(const Moment& m)
{
    return EncodeDateTime(DateParts{m.year, m.month, m.day}, TimeParts{m.hour, m.minute, m.second, m.msec});
}

// Packs the whole table into one argument for Python. A T stands between date and time so that
// split() keeps each moment as one word, and the trailing blank adds no empty word.
std::string MomentArguments()
{
    std::string arguments;
    for (const Moment& m : moments) {
        char text[64];
        // Zero padding matters for early years and small fractions: strptime wants four digits for
        // the year, so year 1 is written 0001. It reads .042 as 42000 microseconds, which the
        // scripts divide by 1000 to get 42 again.
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", m.year, m.month, m.day, m.hour,
                      m.minute, m.second, m.msec);
        arguments += std::string(text) + " ";
    }
    return arguments;
}

// The newline that ends the last line adds no empty entry, so the size of the result can be
// compared with the number of lines the script printed.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Both sides build one line of twelve parts for each moment. For 2024-02-29 at noon that line is
// "2024 1 2 29 5 4 Thursday February 12 0 0 0".
TEST(TRUVExprNodeDateFunction, ExtractPartsAndNamesAgreeWithPython)
{
    const std::vector<std::string> expected = Lines(PythonRun(
        "import calendar, datetime, sys\n"
        "for text in sys.argv[1].split():\n"
        "    d = datetime.datetime.strptime(text, '%Y-%m-%dT%H:%M:%S.%f')\n"
        "    parts = [d.year, (d.month - 1) // 3 + 1, d.month, d.day, d.isoweekday() % 7 + 1, d.isoweekday(),\n"
        "             calendar.day_name[d.weekday()], calendar.month_name[d.month],\n"
        "             d.hour, d.minute, d.second, d.microsecond // 1000]\n"
        "    print(' '.join(str(p) for p in parts))\n",
        {MomentArguments()}));
    // Stops the test here if the script failed or printed too little, because the loop indexes
    // expected by the position in moments.
    ASSERT_EQ(expected.size(), std::size(moments));
    // Same order as the parts list in the script, as whole lines are compared. WeekDay counts from
    // Sunday as 1 and DayOfWeek from Monday as 1, so Sunday 2026-10-04 gives 1 and 7.
    const uint8_t parts[] = {ExprOp::Year,    ExprOp::Quarter,  ExprOp::Month,     ExprOp::Day,
                             ExprOp::WeekDay, ExprOp::DayOfWeek, ExprOp::DayName,  ExprOp::MonthName,
                             ExprOp::Hour,    ExprOp::Minute,   ExprOp::Second,    ExprOp::MSecond};
    for (size_t i = 0; i < std::size(moments); ++i) {
        std::string line;
        for (uint8_t part : parts) {
            TRUVExprNodeDateFunction node(part, DateTimeConst(ToDateTime(moments[i])));
            const TRUVVariant& value = node.GetValue();
            if (!line.empty())
                line += " ";
            // The two name parts come back as ANSI text and the other ten as 16-bit numbers. The
            // type is checked here because the joined line would hide a number returned as text.
            if (part == ExprOp::DayName || part == ExprOp::MonthName) {
                EXPECT_EQ(value.DataType, BaseType::VarAnsi);
                line += value.GetAsString();
            } else {
                EXPECT_EQ(value.DataType, BaseType::UInt16);
                line += std::to_string(value.GetAsWord());
            }
        }
        EXPECT_EQ(line, expected[i]);
    }
}

// The script prints four fields for each moment: the full text, the date alone, the day number
// counted from 1899-12-30, and the milliseconds since midnight. A bar separates them because the
// full text contains a blank.
TEST(TRUVExprNodeDateFunction, ToStringAndToDateAgreeWithPython)
{
    const std::vector<std::string> expected = Lines(PythonRun(
        "import datetime, sys\n"
        "zero = datetime.date(1899, 12, 30).toordinal()\n"
        "for text in sys.argv[1].split():\n"
        "    d = datetime.datetime.strptime(text, '%Y-%m-%dT%H:%M:%S.%f')\n"
        "    print(f'{d.year:04d}-{d.month:02d}-{d.day:02d} {d.hour:02d}:{d.minute:02d}:{d.second:02d}'\n"
        "          f'.{d.microsecond // 1000:03d}|{d.day:02d}.{d.month:02d}.{d.year:04d}|'\n"
        "          f'{d.toordinal() - zero}|{((d.hour * 60 + d.minute) * 60 + d.second) * 1000 + d.microsecond // 1000}')\n",
        {MomentArguments()}));
    ASSERT_EQ(expected.size(), std::size(moments));
    for (size_t i = 0; i < std::size(moments); ++i) {
        std::vector<std::string> fields;
        std::istringstream split(expected[i]);
        for (std::string field; std::getline(split, field, '|');)
            fields.push_back(field);
        // The fields are read by index below, so a short line has to end the test.
        ASSERT_EQ(fields.size(), 4u);
        const double moment = ToDateTime(moments[i]);
        // Minutes are written NN in these formats, which leaves MM to mean the month even next to
        // the hours.
        TRUVExprNodeDateFunction full(ExprOp::ToString, DateTimeConst(moment), "YYYY-MM-DD HH24:NN:SS.ZZZ");
        EXPECT_EQ(full.GetValue().GetAsString(), fields[0]);
        // The lower-case format has to work like the upper-case one used for parsing further down.
        TRUVExprNodeDateFunction dateOnly(ExprOp::ToString, DateTimeConst(moment), "dd.mm.yyyy");
        EXPECT_EQ(dateOnly.GetValue().GetAsString(), fields[1]);

        // Back through TODATE: a text with a time of day gives a DateTime,
        // midnight a Date.
        TRUVExprNodeDateFunction parsed(ExprOp::ToDate, TextConst(fields[0]), "YYYY-MM-DD HH24:NN:SS.ZZZ");
        const TRUVVariant& value = parsed.GetValue();
        const TRUVStoredDateTime stored = value.GetAsStoredDateTime();
        // Taking off StoredDateOffset makes 1899-12-30 day 0, as in the script. 1900-03-01 is then
        // 61, because 1900 had no leap day, and 1899-12-29 is -1.
        EXPECT_EQ(stored.Date - StoredDateOffset, std::stoi(fields[2])) << fields[0];
        // For 09:05:07.042 this is ((9 * 60 + 5) * 60 + 7) * 1000 + 42 = 32707042.
        const int32_t milliseconds = std::stoi(fields[3]);
        // The format is the same for every moment, so the type comes from the value alone. Three
        // moments fall on midnight and give a Date, while a single millisecond past midnight in
        // 1600 is enough for a DateTime.
        EXPECT_EQ(value.DataType, milliseconds == 0 ? BaseType::Date : BaseType::DateTime) << fields[0];
        if (milliseconds != 0) {
            EXPECT_EQ(stored.Time, milliseconds) << fields[0];
        }
        // This format has no time of day, so the result is a Date for every moment and must hit
        // the same day number as the full text did.
        TRUVExprNodeDateFunction day(ExprOp::ToDate, TextConst(fields[1]), "DD.MM.YYYY");
        EXPECT_EQ(day.GetValue().DataType, BaseType::Date);
        EXPECT_EQ(day.GetValue().GetAsStoredDate() - StoredDateOffset, std::stoi(fields[2]));
    }
}

// One node is evaluated again after its operand changes, so GetValue has to compute afresh on each
// call, and the type of its value may differ from call to call.
TEST(TRUVExprNodeDateFunction, ToDateTypesFollowEachValue)
{
    // The pointer is kept so that the text can be changed underneath the node.
    auto* text = TextConst("12:30");
    TRUVExprNodeDateFunction node(ExprOp::ToDate, text, "HH24:NN");
    EXPECT_EQ(node.GetValue().DataType, BaseType::Time);
    // Half past twelve is 750 minutes, or 45000000 milliseconds after midnight.
    EXPECT_EQ(node.GetValue().GetAsStoredTime(), (12 * 60 + 30) * 60000);
    SetAnsiText(text->Value, BaseType::VarAnsi, "00:00");
    EXPECT_EQ(node.GetValue().DataType, BaseType::Date);  // day 0 at midnight has no fraction
    // A NULL text gives a NULL result whose type is 0 rather than the type left from the call
    // before.
    text->Value.Clear(BaseType::VarAnsi);
    EXPECT_TRUE(node.GetValue().IsNull());
    EXPECT_EQ(node.GetValue().DataType, 0);
    // The declared type must be known without a value, so it stays DateTime although the values
    // above were a Time, a Date and a NULL.
    EXPECT_EQ(node.GetDataType(), AdvancedType::DateTime);
    EXPECT_EQ(node.GetDataSize(), 0);

    TRUVExprNodeDateFunction toString(ExprOp::ToString, NullConst(BaseType::Date), "YYYY-MM-DD");
    EXPECT_TRUE(toString.GetValue().IsNull());
    EXPECT_EQ(toString.GetDataType(), AdvancedType::Varchar);
    // Ten characters, as many as the format has, and known even though the operand is NULL.
    EXPECT_EQ(toString.GetDataSize(), 10);
}

// The current moment is caught between two readings of the clock, so the test depends on neither
// the date nor the speed of the run.
TEST(TRUVExprNodeDateFunction, CurrentMomentsAndErrors)
{
    const double before = ::Now();
    TRUVExprNodeDateFunction now(ExprOp::Now, nullptr);
    TRUVExprNodeDateFunction today(ExprOp::CurrentDate, nullptr);
    TRUVExprNodeDateFunction time(ExprOp::CurrentTime, nullptr);
    // All three nodes have to be evaluated before the second clock reading, or the upper bounds
    // below would not hold.
    const double moment = now.GetValue().GetAsDateTime();
    const TRUVVariant& date = today.GetValue();
    const TRUVVariant& clock = time.GetValue();
    const double after = ::Now();
    EXPECT_EQ(now.GetValue().DataType, BaseType::DateTime);
    // Moments are counted in days, so 1.0 / kMSecsPerDay is one millisecond. That much slack on
    // both sides allows for rounding of the value to whole milliseconds.
    EXPECT_GE(moment, before - 1.0 / kMSecsPerDay);
    EXPECT_LE(moment, after + 1.0 / kMSecsPerDay);
    EXPECT_EQ(date.DataType, BaseType::Date);
    // Two bounds instead of one equality keep the test right when midnight passes between the two
    // readings.
    EXPECT_GE(date.GetAsDate(), DateOf(before));
    EXPECT_LE(date.GetAsDate(), DateOf(after));
    EXPECT_EQ(clock.DataType, BaseType::Time);
    // The declared type is DateTime for all three operators, although the values of CurrentDate
    // and CurrentTime are a Date and a Time.
    for (uint8_t op : {ExprOp::Now, ExprOp::CurrentDate, ExprOp::CurrentTime})
        EXPECT_EQ(TRUVExprNodeDateFunction(op, nullptr).GetDataType(), AdvancedType::DateTime);

    TRUVExprNodeDateFunction nullYear(ExprOp::Year, NullConst(BaseType::Date));
    EXPECT_TRUE(nullYear.GetValue().IsNull());
    EXPECT_EQ(nullYear.GetDataType(), AdvancedType::Word);
    TRUVExprNodeDateFunction dayName(ExprOp::DayName, NullConst(BaseType::Date));
    EXPECT_EQ(dayName.GetDataType(), AdvancedType::Varchar);
    // Nine characters hold the longest English day name, Wednesday.
    EXPECT_EQ(dayName.GetDataSize(), 9);
    TRUVExprNodeDateFunction noArgument(ExprOp::Month, nullptr);
    // A missing argument is an error, unlike the NULL argument above, which gives a NULL result.
    EXPECT_EQ(NativeErrorOf([&] { noArgument.GetValue(); }), 11606);
    TRUVExprNodeDateFunction unknown(ExprOp::Cast, DateTimeConst(1));
    // Building a node with an operator it does not compute succeeds; the error comes when the
    // value is asked for.
    EXPECT_EQ(NativeErrorOf([&] { unknown.GetValue(); }), 30130);
    TRUVExprNodeDateFunction notADate(ExprOp::Year, TextConst("soon"));
    EXPECT_EQ(NativeErrorOf([&] { notADate.GetValue(); }), 30051);
}

// --- TOBLOB -----------------------------------------------------------------

TEST(TRUVExprNodeBLOBFunction, DecodesTheRfc4648VectorsAndRefusesMalformedText)
{
    // Each line: the bytes as hex, their Base64 and hex texts.
    const std::vector<std::string> vectors = Lines(PythonRun(
        "import base64, binascii\n"
        "for data in [b'f', b'fo', b'foo', b'foob', b'fooba', b'foobar', bytes(range(256))]:\n"
        "    print(data.hex(), base64.b64encode(data).decode(), binascii.hexlify(data).decode().upper())\n"));
    // Inputs of one to six bytes cover Base64 endings with two, one and no padding characters,
    // such as Zg==, Zm8= and Zm9v. The last input holds each of the 256 byte values.
    ASSERT_EQ(vectors.size(), 7u);
    for (const std::string& line : vectors) {
        std::istringstream fields(line);
        std::string bytes, base64, hex;
        // None of the three texts contains a blank, so stream extraction splits the line. The line
        // for f is "66 Zg== 66".
        fields >> bytes >> base64 >> hex;
        for (const auto& [text, format] : {std::pair{base64, BlobTextBase64}, std::pair{hex, BlobTextHex}}) {
            TRUVExprNodeBLOBFunction node(text, format);
            const TRUVVariant& value = node.GetValue();
            // These two checks end the test on failure because the loop below reads the value's
            // bytes directly.
            ASSERT_EQ(value.DataType, BaseType::Blob);
            ASSERT_FALSE(value.IsNull());
            std::string decoded;
            // The length comes from DataSize and not from a terminator, as the last input contains
            // a zero byte. The bytes are written in lower-case hex to match data.hex().
            for (int32_t i = 0; i < value.DataSize; ++i) {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02x", value.Data[i]);
                decoded += pair;
            }
            EXPECT_EQ(decoded, bytes) << text;
        }
    }
    TRUVExprNodeBLOBFunction lowerHex("414243", BlobTextHex);
    // The length is given explicitly because the blob is a run of bytes, not a terminated string.
    // 41, 42 and 43 are the codes of A, B and C.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(lowerHex.GetValue().Data), 3), "ABC");
    TRUVExprNodeBLOBFunction empty("", BlobTextBase64);
    EXPECT_TRUE(empty.GetValue().IsNull());
    // A NULL blob keeps its Blob type, whereas a NULL from TODATE has type 0.
    EXPECT_EQ(empty.GetValue().DataType, BaseType::Blob);
    EXPECT_EQ(empty.GetDataType(), AdvancedType::BLOB);

    // Texts Python refuses too.
    const std::string refused = PythonRun(
        "import base64, binascii\n"
        "for text, hex in [('zz', True), ('414', True), ('4G', True), ('Zm9v!', False), ('Zg=', False),"
        " ('Z', False)]:\n"
        "    try:\n"
        "        binascii.unhexlify(text) if hex else base64.b64decode(text, validate=True)\n"
        "        print('accepted', text)\n"
        "    except (binascii.Error, ValueError):\n"
        "        print('refused', text)\n");
    // Python's verdict is checked along with the engine's error, so a text that Python accepts
    // cannot slip into this list unnoticed.
    for (const std::string& line : Lines(refused)) {
        std::istringstream fields(line);
        std::string verdict, text;
        fields >> verdict >> text;
        EXPECT_EQ(verdict, "refused") << text;
        // The script prints only the verdict and the text, so the format is worked out again here.
        // A hex text added to the script must be added here too, or it would be tried as Base64.
        const bool hex = text == "zz" || text == "414" || text == "4G";
        std::string message;
        // The text is decoded while the node is built, so the error comes from the constructor and
        // GetValue is not needed to raise it.
        EXPECT_EQ(NativeErrorOf([&] { TRUVExprNodeBLOBFunction node(text, hex ? BlobTextHex : BlobTextBase64); },
                                &message),
                  11344)
            << text;
        // The message quotes the text and gives the format as a number, 1 for hex and 0 for
        // Base64, for example: Error - cannot convert BLOB value "414", format = 1.
        EXPECT_NE(message.find("Error - cannot convert BLOB value \"" + text + "\", format = " + (hex ? "1" : "0")),
                  std::string::npos)
            << message;
    }
    TRUVExprNodeBLOBFunction wrong("", BlobTextHex);
    // The constructor takes no operator, so a wrong one can only be set afterwards. GetValue is
    // what has to notice it.
    wrong.Operator = ExprOp::Upper;
    EXPECT_EQ(NativeErrorOf([&] { wrong.GetValue(); }), 11343);
}

// --- string functions -------------------------------------------------------

TRUVVariant& Evaluate(std::unique_ptr<TRUVExprNode>& holder, TRUVExprNode* node)
{
    // Deletes the tree of the previous call, so a reference returned by Evaluate lasts only until
    // the next call with the same holder.
    holder.reset(node);
    return node->GetValue();
}

TEST(TRUVExprNodeStringFunction, UpperAndLowerOfWideTextAgreeWithPython)
{
    // Each text keeps its length in both cases, which the script asserts. Python lowers a capital
    // sigma at the end of a word to ς and not σ; no text here has one in that place, so that rule
    // is not covered.
    const char* texts[] = {"ωμέγα Αλφα ΣΟΦΙΑ", "привет Мир ЁЛКА ёлка", "ÀÉÎÕÜ àéîõü çñ Ÿÿ", "Ελληνικά ελληνικά",
                           "ĄČĘĖĮŠŲŪŽ ąčęėįšųūž", "Ωμέγα 123 !?", "łódź ŁÓDŹ"};
    // The texts contain blanks, so newlines separate them and the script reads them with
    // splitlines().
    std::string arguments;
    for (const char* text : texts)
        arguments += std::string(text) + "\n";
    const std::vector<std::string> expected = Lines(PythonRun(
        "import sys\n"
        "for text in sys.argv[1].splitlines():\n"
        "    assert len(text.upper()) == len(text) and len(text.lower()) == len(text), text\n"
        "    print(text.upper())\n"
        "    print(text.lower())\n",
        {arguments}));
    // Two lines for each text, the upper case at 2 * i and the lower case right after it.
    ASSERT_EQ(expected.size(), 2 * std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i) {
        for (uint8_t op : {ExprOp::Upper, ExprOp::Lower}) {
            TRUVExprNodeStringFunction node(op, false, false, WideConst(utf8ToUtf16(texts[i])));
            const TRUVVariant& value = node.GetValue();
            EXPECT_EQ(value.DataType, BaseType::VarWide);
            EXPECT_EQ(utf16ToUtf8(value.GetAsWideString()), expected[2 * i + (op == ExprOp::Lower ? 1 : 0)]);
        }
    }
}

TEST(TRUVExprNodeStringFunction, UpperAndLowerOfAnsiTextFollowTheCp1252Codec)
{
    // For every byte Python's cp1252 defines: the byte of its upper (lower)
    // case when that is one character with a byte of its own, else the byte.
    const std::string reference = PythonRun(
        "for b in range(1, 256):\n"
        "    try:\n"
        "        ch = bytes([b]).decode('cp1252')\n"
        "    except UnicodeDecodeError:\n"
        "        print(b, b, b); continue\n"
        "    def one(mapped):\n"
        "        try:\n"
        "            return mapped.encode('cp1252')[0] if len(mapped) == 1 else b\n"
        "        except UnicodeEncodeError:\n"
        "            return b\n"
        "    print(b, one(ch.upper()), one(ch.lower()))\n");
    // Some rows show the rule of the script: é (E9) rises to C9 and ÿ (FF) to 9F. The sharp s (DF)
    // stays, as its upper case is two characters, and the micro sign (B5) stays because the Greek
    // capital it maps to has no byte in cp1252.
    std::istringstream lines(reference);
    int byte, upper, lower, checked = 0;
    while (lines >> byte >> upper >> lower) {
        const std::string text(1, char(byte));
        TRUVExprNodeStringFunction up(ExprOp::Upper, false, false, TextConst(text));
        TRUVExprNodeStringFunction down(ExprOp::Lower, false, false, TextConst(text));
        // The cast to uint8_t is needed because char may be signed, and bytes from 128 up would
        // then compare as negative numbers.
        EXPECT_EQ(uint8_t(up.GetValue().GetAsString()[0]), upper) << byte;
        EXPECT_EQ(uint8_t(down.GetValue().GetAsString()[0]), lower) << byte;
        EXPECT_EQ(up.GetValue().DataType, BaseType::VarAnsi);
        ++checked;
    }
    // The loop ends quietly when the output stops, so the count proves that every byte from 1 to
    // 255 was compared.
    EXPECT_EQ(checked, 255);
}

TEST(TRUVExprNodeStringFunction, CasesOfTheLanguage)
{
    PeopleCursor cursor;
    cursor.Set("Nick", TextConst("ab"));
    // Returns a new node on each call, since a node handed to Evaluate is deleted with its tree.
    auto memo = [] {
        auto* node = new TRUVExprNodeConst();
        SetAnsiText(node->Value, BaseType::Memo, "memo with a needle");
        return node;
    };
    auto wideMemo = [] {
        auto* node = new TRUVExprNodeConst();
        SetWideText(node->Value, BaseType::WideMemo, u"Ωμέγα needle");
        return node;
    };
    std::unique_ptr<TRUVExprNode> holder;
    auto fn = [](uint8_t op, TRUVExprNode* a, TRUVExprNode* b = nullptr, TRUVExprNode* c = nullptr) {
        return new TRUVExprNodeStringFunction(op, false, false, a, b, c);
    };
    // Copies the result into a string before the next call deletes the tree, and turns ANSI and
    // wide values alike into UTF-8 so that one kind of literal serves for both. NULL becomes the
    // word NULL.
    auto text = [&](TRUVExprNode* node) {
        const TRUVVariant& value = Evaluate(holder, node);
        if (value.IsNull())
            return std::string("NULL");
        return value.IsWide() ? utf16ToUtf8(value.GetAsWideString()) : ansiToUtf8(value.GetAsString());
    };
    // Does not look at IsNull, so a 0 expected below says what the value reads as, not whether it
    // is NULL.
    auto number = [&](TRUVExprNode* node) { return Evaluate(holder, node).GetAsInteger(); };

    EXPECT_EQ(text(fn(ExprOp::Upper, NullConst(BaseType::VarAnsi))), "NULL");
    EXPECT_EQ(number(fn(ExprOp::Length, NullConst(BaseType::VarAnsi))), 0);
    EXPECT_EQ(number(fn(ExprOp::Position, TextConst("a"), NullConst(BaseType::VarAnsi))), 0);
    // A number is measured as its decimal text, here five digits.
    EXPECT_EQ(number(fn(ExprOp::Length, IntConst(12345))), 5);
    // The search respects case and 0 means not found. Found positions count from 1, with the
    // sought text as the first operand.
    EXPECT_EQ(number(fn(ExprOp::Position, TextConst("B"), TextConst("abc"))), 0);
    EXPECT_EQ(number(fn(ExprOp::Position, TextConst("b"), TextConst("abc"))), 2);
    // Memo operands are read as text like the other text types.
    EXPECT_EQ(number(fn(ExprOp::Position, TextConst("needle"), memo())), 13);
    // Positions in wide text count characters: the five Greek letters and the blank come first, so
    // needle starts at 7.
    EXPECT_EQ(number(fn(ExprOp::Position, TextConst("needle"), wideMemo())), 7);
    // A sought text longer than the text searched is simply not found.
    EXPECT_EQ(number(fn(ExprOp::Position, wideMemo(), TextConst("needle"))), 0);
    EXPECT_EQ(number(fn(ExprOp::Position, WideConst(u"γ"), TextConst("abc"))), 0);
    // Operands of different widths can be mixed; the Greek letter counts as one character, which
    // puts c at 3.
    EXPECT_EQ(number(fn(ExprOp::Position, TextConst("c"), WideConst(u"Ωbc"))), 3);
    EXPECT_EQ(number(fn(ExprOp::Position, IntConst(3), IntConst(12345))), 3);
    // Without a length the rest of the text is taken, and the start counts from 1.
    EXPECT_EQ(text(fn(ExprOp::Substring, TextConst("abcdef"), IntConst(3))), "cdef");
    EXPECT_EQ(text(fn(ExprOp::Substring, TextConst("abcdef"), IntConst(2), IntConst(3))), "bcd");
    // A start past the end leaves nothing, and an empty result is NULL.
    EXPECT_EQ(text(fn(ExprOp::Substring, TextConst("abc"), IntConst(5), IntConst(1))), "NULL");
    // A start of 0 acts like 1 and does not shorten the result, so two characters come back.
    EXPECT_EQ(text(fn(ExprOp::Substring, TextConst("abc"), IntConst(0), IntConst(2))), "ab");
    EXPECT_EQ(text(fn(ExprOp::Substring, TextConst("abc"), IntConst(2), IntConst(-1))), "NULL");
    EXPECT_EQ(text(fn(ExprOp::Substring, WideConst(u"Ωμέγα"), IntConst(2), IntConst(2))), "μέ");
    EXPECT_EQ(text(fn(ExprOp::Substring, NullConst(BaseType::VarAnsi), IntConst(2))), "NULL");
    // A NULL start or length is an error, while a NULL text just gives NULL.
    EXPECT_EQ(NativeErrorOf([&] { text(fn(ExprOp::Substring, TextConst("abc"), NullConst())); }), 30016);
    EXPECT_EQ(NativeErrorOf([&] { text(fn(ExprOp::Substring, TextConst("abc"), IntConst(1), NullConst())); }), 30016);
    EXPECT_EQ(number(fn(ExprOp::Length, WideConst(u"Ωμέγα"))), 5);
    EXPECT_EQ(number(fn(ExprOp::Length, new TRUVExprNodeField(&cursor, "", "Nick"))), 2);
    // Concatenation: NULL anywhere gives NULL.
    EXPECT_EQ(text(fn(ExprOp::Concat, TextConst("ab"), NullConst(BaseType::VarAnsi))), "NULL");
    EXPECT_EQ(text(fn(ExprOp::Concat, NullConst(BaseType::VarAnsi), TextConst("ab"))), "NULL");
    EXPECT_EQ(text(fn(ExprOp::Concat, TextConst("a"), TextConst("b"), TextConst("c"))), "abc");
    // Byte E9 is é in cp1252. One wide operand makes the whole result wide, so the ANSI part is
    // converted and its accent must survive.
    EXPECT_EQ(text(fn(ExprOp::Concat, TextConst("caf\xe9 "), WideConst(u"Ωμέγα"))), "café Ωμέγα");
    EXPECT_EQ(text(fn(ExprOp::Concat, IntConst(12), TextConst("x"))), "12x");
    // Trimming removes blanks and control characters.
    EXPECT_EQ(text(fn(ExprOp::Trim, TextConst(" \t a b \r\n"))), "a b");
    EXPECT_EQ(text(fn(ExprOp::LTrim, TextConst("  a b  "))), "a b  ");
    EXPECT_EQ(text(fn(ExprOp::RTrim, TextConst("  a b  "))), "  a b");
    EXPECT_EQ(text(fn(ExprOp::Trim, WideConst(u"  Ωμ  "))), "Ωμ");
    // Trimming away everything gives NULL, like an empty substring.
    EXPECT_EQ(text(fn(ExprOp::Trim, TextConst("   "))), "NULL");
    EXPECT_EQ(text(fn(ExprOp::Upper, memo())), "MEMO WITH A NEEDLE");
    // Changing case keeps the memo type instead of turning the value into ordinary text.
    EXPECT_EQ(Evaluate(holder, fn(ExprOp::Upper, memo())).DataType, BaseType::Memo);
    EXPECT_EQ(text(fn(ExprOp::Lower, wideMemo())), "ωμέγα needle");
    EXPECT_EQ(NativeErrorOf([&] { text(fn(ExprOp::Sum, TextConst("a"))); }), 30131);
}

// Checks what the nodes declare before any row is read: GetValue is not called here.
TEST(TRUVExprNodeStringFunction, DeclaredTypesAndSizes)
{
    PeopleCursor cursor;
    auto field = [&](const char* name) { return new TRUVExprNodeField(&cursor, "", name); };
    struct Row {
        TRUVExprNode* node;
        TRUVAdvancedFieldType type;
        int32_t size;
    };
    // Name declares 10 characters and Wide 8. Concatenation adds the sizes, 10 + 3 = 13 and 10 + 8
    // = 18, and turns wide as soon as one operand is; Substring keeps the size of its text
    // whatever the start.
    const Row rows[] = {
        {new TRUVExprNodeStringFunction(ExprOp::Upper, false, false, field("Name")), AdvancedType::Varchar, 10},
        {new TRUVExprNodeStringFunction(ExprOp::Trim, false, false, field("Wide")), AdvancedType::WideVarchar, 8},
        {new TRUVExprNodeStringFunction(ExprOp::Length, false, false, field("Name")), AdvancedType::Integer, 0},
        {new TRUVExprNodeStringFunction(ExprOp::Position, false, false, TextConst("a"), field("Name")),
         AdvancedType::Integer, 0},
        {new TRUVExprNodeStringFunction(ExprOp::Concat, false, false, field("Name"), TextConst("abc")),
         AdvancedType::Varchar, 13},
        {new TRUVExprNodeStringFunction(ExprOp::Concat, false, false, field("Name"), field("Wide")),
         AdvancedType::WideVarchar, 18},
        {new TRUVExprNodeStringFunction(ExprOp::Substring, false, false, field("Name"), IntConst(1)),
         AdvancedType::Varchar, 10},
    };
    for (const Row& row : rows) {
        // Frees the row's node at the end of the pass, also after a failed check, since EXPECT
        // does not leave the loop.
        std::unique_ptr<TRUVExprNode> owner(row.node);
        // Printed as an int because an 8-bit operator would otherwise appear as a character.
        EXPECT_EQ(row.node->GetDataType(), row.type) << int(row.node->Operator);
        EXPECT_EQ(row.node->GetDataSize(), row.size) << int(row.node->Operator);
    }
}

}  // namespace
}  // namespace ruv
