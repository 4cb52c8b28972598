/*
 * Evaluates SQL text functions, date functions and BLOB constants as nodes of an expression tree.
 * A string or date node evaluates its children on each GetValue call, works out the result and
 * returns a reference to its own Value, so the next evaluation overwrites what the caller was
 * given. GetDataType and GetDataSize describe the result without evaluating anything. Date nodes
 * build a formatter in the constructor for the two operators that need one, and GetValue relies on
 * it. BLOB nodes do their work in the constructor, and GetValue just hands out the stored result.
 */
#include "engine/sql/scalar_functions.h"

#include "engine/base/ansi_case.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/storage/date_formatter.h"
#include "engine/storage/value_text.h"
#include "base/datetime/datetime.h"

#include <unicode/ustring.h>

#include <cmath>

namespace ruv {

namespace {

// value := the child's result as text (non-text values become Varchar);
// false when it is null.
bool TakeAsText(TRUVVariant& value, TRUVExprNode* child)
{
    value.Assign(child->GetValue(), false);
    if (!value.IsText())
        value.ConvertTo(BaseType::VarAnsi);
    // Callers that work directly in Value return it at once on false, which is how a null operand
    // becomes a null result.
    return !value.IsNull();
}

// Unicode case mapping of wide text (root locale, so "I" lower-cases to "i"
// everywhere). The result may be longer than the text (German sharp s).
std::u16string MapWideCase(const std::u16string& text, bool upper)
{
    // Eight spare units let slightly longer results fit on the first pass: "straße" has 6 units,
    // gets a buffer of 14, and "STRASSE" needs 7.
    std::u16string result(text.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The status has to be reset on each pass, because ICU functions do nothing when they are
        // entered with a failure code.
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            upper ? u_strToUpper(result.data(), int32_t(result.size()), text.data(), int32_t(text.size()), "", &status)
                  : u_strToLower(result.data(), int32_t(result.size()), text.data(), int32_t(text.size()), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow ICU reports the full length needed, so the second pass has exactly
            // enough room.
            result.assign(size_t(length), u'\0');
            continue;
        }
        // A result that exactly fills the buffer only sets a "not terminated" warning, which
        // U_FAILURE doesn't count as an error. Real failures give the text back unmapped.
        if (U_FAILURE(status))
            return text;
        result.resize(size_t(length));
        return result;
    }
    return text;
}

// Moves two indexes inward and cuts once: "  ab " ends with first = 2 and last = 4, giving "ab".
// In all-blank text first meets last and the result is empty; the first < last tests keep the
// indexes from crossing.
template <typename Text>
Text Trimmed(const Text& text, bool leading, bool trailing)
{
    size_t first = 0;
    size_t last = text.size();
    // Control characters count as blank along with the space. Where char is signed, a byte such as
    // 0xE9 is negative, and a plain signed comparison with 0x20 would trim accented letters.
    auto blank = [](auto c) { return static_cast<uint32_t>(static_cast<std::make_unsigned_t<decltype(c)>>(c)) <= 0x20; };
    if (leading)
        while (first < last && blank(text[first]))
            ++first;
    if (trailing)
        while (last > first && blank(text[last - 1]))
            --last;
    return text.substr(first, last - first);
}

void SetInteger(TRUVVariant& value, int32_t number)
{
    if (value.DataType != BaseType::Int32)
        value.Clear(BaseType::Int32);
    value.SetAsInteger(number);
}

int32_t TextLength(const TRUVVariant& text)
{
    return int32_t(text.IsWide() ? text.GetAsWideString().size() : text.GetAsString().size());
}

// Characters [start, start + count) with start 1-based and clamped to 1.
template <typename Text>
Text Piece(const Text& text, int32_t start, int32_t count)
{
    // Clamping doesn't shorten the count: start 0 with count 2 on "abcdef" gives "ab".
    if (start < 1)
        start = 1;
    // Both tests protect substr: a negative count would turn into a huge size_t, and a start well
    // past the end would throw. A count reaching beyond the end is fine, since substr clips it:
    // start 5, count 9 on "abcdef" gives "ef".
    if (count <= 0 || size_t(start) > text.size())
        return Text();
    return text.substr(size_t(start) - 1, size_t(count));
}

// Decoders of the storage layer read MIME text leniently; a BLOB literal
// must be well-formed. Hexadecimal: pairs of hex digits. Base64: groups of
// four alphabet characters, "=" padding only at the end; line breaks and
// blanks between groups are allowed, as in MIME.
bool IsWellFormedBlobText(const std::string& text, int32_t format)
{
    // Blanks aren't skipped in this format, so a line break between hex digits fails. Empty text
    // passes in either format.
    if (format == BlobTextHex) {
        if (text.size() % 2 != 0)
            return false;
        for (char c : text)
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
                return false;
        return true;
    }
    // Blanks are dropped wherever they stand, so the group length and padding are judged on the
    // remaining characters alone.
    std::string compact;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            compact += c;
    if (compact.size() % 4 != 0)
        return false;
    size_t padding = 0;
    for (size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        if (c == '=') {
            ++padding;
            continue;
        }
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/';
        // Once a "=" has been seen, a further alphabet character fails, which keeps padding at the
        // end.
        if (!alphabet || padding > 0)
            return false;
    }
    // "TQ==" passes with two padding characters, while "T===" has a valid length but fails here.
    return padding <= 2;
}

}  // namespace

// --- string functions -------------------------------------------------------

TRUVVariant& TRUVExprNodeStringFunction::GetValue()
{
    switch (Operator) {
    case ExprOp::Concat:
        if (!TakeAsText(Value, Children[0]))
            return Value;
        // Stops at the first null result, so the operands after it aren't evaluated.
        for (size_t i = 1; i < Children.size() && !Value.IsNull(); ++i)
            Value.Add(Children[i]->GetValue());
        return Value;
    case ExprOp::Upper:
    case ExprOp::Lower: {
        if (!TakeAsText(Value, Children[0]))
            return Value;
        const bool upper = Operator == ExprOp::Upper;
        // The type is passed back to the setter so that the result keeps the operand's own text
        // type.
        const TRUVBaseFieldType type = Value.DataType;
        if (Value.IsWide())
            SetWideText(Value, type, MapWideCase(Value.GetAsWideString(), upper));
        else
            SetAnsiText(Value, type, upper ? AnsiUpperCase(Value.GetAsString()) : AnsiLowerCase(Value.GetAsString()));
        return Value;
    }
    case ExprOp::Trim:
    case ExprOp::LTrim:
    case ExprOp::RTrim: {
        if (!TakeAsText(Value, Children[0]))
            return Value;
        const bool leading = Operator != ExprOp::RTrim;
        const bool trailing = Operator != ExprOp::LTrim;
        const TRUVBaseFieldType type = Value.DataType;
        if (Value.IsWide())
            SetWideText(Value, type, Trimmed(Value.GetAsWideString(), leading, trailing));
        else
            SetAnsiText(Value, type, Trimmed(Value.GetAsString(), leading, trailing));
        return Value;
    }
    case ExprOp::Length: {
        TRUVVariant text;
        const bool present = TakeAsText(text, Children[0]);
        // A null text gives 0 here, not null.
        SetInteger(Value, present ? TextLength(text) : 0);
        return Value;
    }
    case ExprOp::Position: {
        TRUVVariant sub;
        TRUVVariant text;
        // The single & is deliberate in effect: && would skip evaluating the second operand when
        // the first is null. A null on either side gives 0.
        const bool present = TakeAsText(sub, Children[0]) & TakeAsText(text, Children[1]);
        size_t found = std::string::npos;
        if (present) {
            // If just one side is wide, both are read as wide, so the search compares like with
            // like.
            if (sub.IsWide() || text.IsWide())
                found = text.GetAsWideString().find(sub.GetAsWideString());
            else
                found = text.GetAsString().find(sub.GetAsString());
        }
        // Turns the 0-based offset into a 1-based position: "c" in "abc" is found at 2 and gives
        // 3, leaving 0 free for "not found".
        SetInteger(Value, found == std::string::npos ? 0 : int32_t(found) + 1);
        return Value;
    }
    case ExprOp::Substring: {
        // Start and count are read before the text, so a null in either raises its error even when
        // the text is null too.
        const int32_t start = Children[1]->GetValue().GetAsInteger();
        const bool hasCount = Children.size() > 2;
        const int32_t givenCount = hasCount ? Children[2]->GetValue().GetAsInteger() : 0;
        if (!TakeAsText(Value, Children[0]))
            return Value;
        // Without a count, the whole text length is enough, as Piece clips at the end: start 3 on
        // "abcdef" asks for 6 characters and gets "cdef".
        const int32_t count = hasCount ? givenCount : TextLength(Value);
        const TRUVBaseFieldType type = Value.DataType;
        if (Value.IsWide())
            SetWideText(Value, type, Piece(Value.GetAsWideString(), start, count));
        else
            SetAnsiText(Value, type, Piece(Value.GetAsString(), start, count));
        return Value;
    }
    default:
        throw ERUVException::Fmt(30131, "Unknown operator: '%s'", GetOperatorName(Operator).c_str());
    }
}

TRUVAdvancedFieldType TRUVExprNodeStringFunction::GetDataType()
{
    switch (Operator) {
    case ExprOp::Upper:
    case ExprOp::Lower:
    case ExprOp::Trim:
    case ExprOp::LTrim:
    case ExprOp::RTrim:
        return Children[0]->GetDataType();
    case ExprOp::Length:
    case ExprOp::Position:
        return AdvancedType::Integer;
    default:
        return TRUVExprNode::GetDataType();
    }
}

int32_t TRUVExprNodeStringFunction::GetDataSize()
{
    switch (Operator) {
    case ExprOp::Concat:
        return TRUVExprNode::GetDataSize();
    case ExprOp::Length:
    case ExprOp::Position:
        return 0;
    // SUBSTRING lands here too: a piece is never longer than its text, so the operand's size is
    // sufficient.
    default:
        return Children[0]->GetDataSize();
    }
}

// --- date functions ---------------------------------------------------------

TRUVExprNodeDateFunction::TRUVExprNodeDateFunction(uint8_t op, TRUVExprNode* child, const std::string& format)
    : TRUVExprNode(op, false, false, child), FormatText(format)
{
    // For other operators Formatter stays null. GetValue and GetDataSize use it untested for these
    // two, so Operator must not be switched to one of them after construction.
    if (op == ExprOp::ToDate || op == ExprOp::ToString)
        Formatter = std::make_unique<TDateFormater>(format);
}

// Defined here because the header only forward-declares TDateFormater, and unique_ptr needs the
// complete type to delete it.
TRUVExprNodeDateFunction::~TRUVExprNodeDateFunction() = default;

TRUVVariant& TRUVExprNodeDateFunction::GetValue()
{
    switch (Operator) {
    case ExprOp::Now:
        Value.Clear(BaseType::DateTime);
        Value.SetAsDateTime(::Now());
        return Value;
    case ExprOp::CurrentDate:
        Value.Clear(BaseType::Date);
        Value.SetAsDate(::Now());
        return Value;
    case ExprOp::CurrentTime:
        Value.Clear(BaseType::Time);
        Value.SetAsTime(::Now());
        return Value;
    case ExprOp::ToDate: {
        Value.Clear(0);
        TRUVVariant& text = Children[0]->GetValue();
        if (text.IsNull())
            return Value;
        const double x = Formatter->StrToDateTime(text.GetAsString());
        Value.SetAsDateTime(x);
        double whole = 0;
        // The parts decide the result type: 0.75 has no whole part and becomes a Time, 45000.0 has
        // no fraction and becomes a Date, 45000.25 stays a DateTime. Zero is kept out of the Time
        // case and becomes a Date, so the two conversions never both run. A date with a midnight
        // time also ends as a Date.
        const double fraction = std::modf(x, &whole);
        if (x != 0 && whole == 0)
            Value.ConvertTo(BaseType::Time);
        if (fraction == 0)
            Value.ConvertTo(BaseType::Date);
        return Value;
    }
    case ExprOp::ToString: {
        Value.Clear(0);
        TRUVVariant& date = Children[0]->GetValue();
        if (!date.IsNull())
            Value.SetAsString(Formatter->DateTimeToStr(date.GetAsDateTime()));
        return Value;
    }
    default:
        break;
    }
    // Relies on the codes of the parts, DayName and MonthName included, lying between Year and
    // MSecond.
    if (Operator < ExprOp::Year || Operator > ExprOp::MSecond)
        throw ERUVException::Fmt(30130, "Unknown operator: '%s'", GetOperatorName(Operator).c_str());
    if (Children.empty())
        throw ERUVException::Fmt(11606, "Argument expected in SQL function %s", GetOperatorName(Operator).c_str());
    TRUVVariant& argument = Children[0]->GetValue();
    if (argument.IsNull()) {
        // The null carries the same type that a non-null result of this operator would have.
        Value.Clear(Operator == ExprOp::DayName || Operator == ExprOp::MonthName ? BaseType::VarAnsi
                                                                                  : BaseType::UInt16);
        return Value;
    }
    const double x = argument.GetAsDateTime();
    if (Operator == ExprOp::DayName || Operator == ExprOp::MonthName) {
        // The decoded month is used as an index without subtracting 1, so January's name has to
        // sit at the index DecodeDate gives for it.
        const char* name = Operator == ExprOp::DayName ? DateDayNames[size_t(WeekDaySundayFirst(x))]
                                                       : DateMonthNames[size_t(DecodeDate(x).month)];
        SetAnsiText(Value, BaseType::VarAnsi, name);
        return Value;
    }
    int part = 0;
    switch (Operator) {
    case ExprOp::Year: part = DecodeDate(x).year; break;
    // Integer division groups the months in threes: August gives (8 - 1) / 3 + 1 = 3.
    case ExprOp::Quarter: part = (DecodeDate(x).month - 1) / 3 + 1; break;
    case ExprOp::Month: part = DecodeDate(x).month; break;
    case ExprOp::Day: part = DecodeDate(x).day; break;
    case ExprOp::WeekDay: part = WeekDaySundayFirst(x); break;
    case ExprOp::DayOfWeek: part = WeekDayMondayFirst(x); break;
    case ExprOp::Hour: part = DecodeTime(x).hour; break;
    case ExprOp::Minute: part = DecodeTime(x).minute; break;
    case ExprOp::Second: part = DecodeTime(x).second; break;
    // Serves MSecond, and would also catch a new code placed inside the checked range without a
    // case of its own.
    default: part = DecodeTime(x).msec; break;
    }
    if (Value.DataType != BaseType::UInt16)
        Value.Clear(BaseType::UInt16);
    Value.SetAsWord(uint16_t(part));
    return Value;
}

TRUVAdvancedFieldType TRUVExprNodeDateFunction::GetDataType()
{
    // Depends on code order: the clock functions and ToDate must stay lowest. The declared type is
    // DateTime even though GetValue may return a Value typed Date or Time.
    if (Operator <= ExprOp::ToDate)
        return AdvancedType::DateTime;
    if (Operator == ExprOp::ToString || Operator == ExprOp::DayName || Operator == ExprOp::MonthName)
        return AdvancedType::Varchar;
    return AdvancedType::Word;
}

int32_t TRUVExprNodeDateFunction::GetDataSize()
{
    if (Operator == ExprOp::ToString)
        return Formatter->GetMaxLength();
    // A longer entry in DateDayNames or DateMonthNames would need a larger size here.
    if (Operator == ExprOp::DayName || Operator == ExprOp::MonthName)
        return 9;
    return 0;
}

// --- TOBLOB -----------------------------------------------------------------

TRUVExprNodeBLOBFunction::TRUVExprNodeBLOBFunction(const std::string& text, int32_t format)
    : TRUVExprNode(ExprOp::ToBlob, false, false)
{
    // Shared by the format check and the decoder's exceptions, so both failures raise the same
    // error.
    auto malformed = [&] {
        return ERUVException::Fmt(11344, "Error - cannot convert BLOB value \"%s\", format = %d", text.c_str(),
                                  int(format));
    };
    if (!IsWellFormedBlobText(text, format))
        throw malformed();
    void* block = nullptr;
    try {
        block = format == BlobTextHex ? HexToNewBuffer(text) : Base64ToNewBuffer(text);
    } catch (const std::exception&) {
        throw malformed();
    }
    // Typing Value first means that empty text, which yields no block, still leaves a BLOB value.
    Value.Clear(BaseType::Blob);
    if (block != nullptr) {
        // The size is asked of MemoryManager, so the decoders must allocate through it. The block
        // is freed right after, so Value must not go on pointing into it.
        Value.SetData(block, MemoryManager.GetMemSize(block), true, BaseType::Blob);
        MemoryManager.FreeAndNillMem(block);
    }
}

TRUVVariant& TRUVExprNodeBLOBFunction::GetValue()
{
    if (Operator != ExprOp::ToBlob)
        throw ERUVException::Fmt(11343, "Unknown operator: '%s'", GetOperatorName(Operator).c_str());
    // The same Value is returned on each call and is never rebuilt, so a caller that changes it
    // through the reference changes the constant for later evaluations.
    return Value;
}

}  // namespace ruv
