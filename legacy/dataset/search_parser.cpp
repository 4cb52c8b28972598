// The filter language of the older engine's tables.
#include "legacy/dataset/search_parser.h"

#include "legacy/storage/legacy_errors.h"

#include <array>

namespace ruv::legacy {

namespace {

// Turns a filter text into a flat list of operations by recursive descent and evaluates that list
// for all records or for one. Parsing moves a position through the text and appends to a working
// list, which replaces the current operations only when the whole text has been accepted.
// Evaluation walks the list with an index and repeats the levels of the grammar, which is how
// "and" binds tighter than "or" without a tree. Every evaluating method must leave the index just
// behind what it handled. Positions and lists are members, so one parser can run only one such
// call at a time.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Changes only A to Z, whatever the locale; bytes above 127 pass unchanged and so compare exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A field name with any other character, such as a blank or a byte above 127, has to be written in
// square brackets.
bool IsNameChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// The index becomes the operator code, so the order must match TSearchOperator. The first match
// wins, so "<>" and "<=" must come before "<": otherwise "<=5" would be read as "<" and leave
// "=5".
constexpr std::array<const char*, 10> kOperators = {"=",        "<>",         "<=",      ">=",         "<", ">",
                                                    "like",     "not like",   "is null", "is not null"};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// --- Parsing ------------------------------------------------------------------

void TSearchParser::SkipBlanks()
{
    while (pos_ < text_.size() && IsBlank(text_[pos_]))
        ++pos_;
}

std::string TSearchParser::Rest() const { return pos_ < text_.size() ? text_.substr(pos_) : std::string(); }

// Works on a local position and moves pos_ only on success, so callers can try one keyword after
// another from the same place. Blanks are skipped in the keyword as well as in the text, so
// "NotLike" matches "not like".
bool TSearchParser::MatchKeyword(const char* keyword)
{
    size_t p = pos_;
    // The end of the last matched character. By the time the loop ends, p has also passed the
    // blanks behind it: in "or x" it stands on "x", and testing there would wrongly refuse the
    // "or".
    size_t matchedEnd = pos_;
    const std::string word = keyword;
    size_t k = 0;
    for (;;) {
        while (p < text_.size() && IsBlank(text_[p]))
            ++p;
        while (k < word.size() && word[k] == ' ')
            ++k;
        if (k == word.size())
            break;
        if (p >= text_.size() || Lower(text_[p]) != Lower(word[k]))
            return false;
        ++p;
        ++k;
        matchedEnd = p;
    }
    // A word must end where a name could not go on.
    if (IsLetter(word.back()) && matchedEnd < text_.size() && IsNameChar(text_[matchedEnd]))
        return false;
    pos_ = matchedEnd;
    return true;
}

void TSearchParser::Emit(uint8_t kind)
{
    TSearchOperation operation;
    operation.Kind = kind;
    parsed_.push_back(std::move(operation));
}

void TSearchParser::Prepare(const std::string& text)
{
    text_ = text;
    pos_ = 0;
    // An exception leaves Factor before its decrement, so the depth of a failed parse has to be
    // cleared here.
    nesting_ = 0;
    parsed_.clear();
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    // A blank text gives no operations but still becomes the expression; Parse then raises and
    // EvaluateRecord returns false.
    if (first < text.size()) {
        OrExpression();
        // The end: at most one character may be left (blanks before it
        // are passed over).
        SkipBlanks();
        // With A = 'x' the position stays on the closing quote, index 6 of 7 characters; 6 + 1 < 7
        // is false, so the text is accepted.
        if (pos_ + 1 < text_.size())
            throw ELegacyError("End of line expected, but " + Quoted(Rest()) + " found");
    }
    operations_ = std::move(parsed_);
    parsed_.clear();
    expression_ = text;
}

// Operators are stored between their operands: A=1 or B=2 and C=3 becomes condition, or,
// condition, and, condition. Precedence is not stored; the evaluation recovers it by using the
// same levels.
void TSearchParser::OrExpression()
{
    AndExpression();
    while (MatchKeyword("or")) {
        Emit(kSearchOr);
        AndExpression();
    }
}

void TSearchParser::AndExpression()
{
    Factor();
    while (MatchKeyword("and")) {
        Emit(kSearchAnd);
        Factor();
    }
}

void TSearchParser::Factor()
{
    // Brackets, "not" and the condition itself each count one level, so 199 brackets around a
    // condition pass and 200 raise. This also bounds the recursion of the evaluation, which
    // follows the same nesting.
    if (++nesting_ > kMaxNesting)
        throw ELegacyError("The filter expression is nested too deeply.");
    // Negates only the next factor: in not A=1 and B=2 the second condition is not negated.
    if (MatchKeyword("not")) {
        Emit(kSearchNot);
        Factor();
    } else if (MatchKeyword("(")) {
        // Kept as an index, because appending to the list may move its elements.
        const size_t open = parsed_.size();
        Emit(kSearchOpen);
        OrExpression();
        if (!MatchKeyword(")"))
            throw ELegacyError("Closing bracket " + Quoted(")") + " expected, but " + Quoted(Rest()) + " found");
        // For (A=1) the list grows from open to open + 2 and the bracket is dropped. (not A=1)
        // adds three operations and keeps its brackets, which then always come as a pair.
        if (parsed_.size() == open + 2) {
            // A single operation in brackets stands for itself.
            parsed_[open] = std::move(parsed_[open + 1]);
            parsed_.pop_back();
        } else {
            Emit(kSearchClose);
        }
    } else {
        Condition();
    }
    --nesting_;
}

// Returns the name and leaves pos_ behind it. Without square brackets the name ends at the first
// character that is not a name character; if there is none at all, the result is empty and goes to
// the target's look-up.
std::string TSearchParser::FieldName()
{
    if (MatchKeyword("[")) {
        const size_t close = text_.find(']', pos_);
        if (close == std::string::npos)
            throw ELegacyError("Closing square bracket " + Quoted("]") + " expected, but not found in " +
                               Quoted(Rest()));
        const std::string between = text_.substr(pos_, close - pos_);
        // Trims the outer blanks only: "[ Last seen ]" names the field "Last seen".
        size_t a = 0;
        size_t b = between.size();
        while (a < b && IsBlank(between[a]))
            ++a;
        while (b > a && IsBlank(between[b - 1]))
            --b;
        if (a == b)
            throw ELegacyError("Invalid field name " + Quoted(between));
        pos_ = close + 1;
        return between.substr(a, b - a);
    }
    SkipBlanks();
    const size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_]))
        ++pos_;
    return text_.substr(start, pos_ - start);
}

void TSearchParser::Condition()
{
    TSearchOperation condition;
    condition.Kind = kSearchCondition;
    condition.FieldName = FieldName();
    // The field is looked up before the operator is read, so an unknown field is reported ahead of
    // a syntax error further on.
    condition.FieldNumber = target_.SearchFieldNumber(condition.FieldName);
    bool found = false;
    for (size_t i = 0; i < kOperators.size() && !found; ++i)
        if (MatchKeyword(kOperators[i])) {
            condition.Operator = static_cast<uint8_t>(i);
            found = true;
        }
    if (!found)
        throw ELegacyError("Operator expected, but " + Quoted(Rest()) + "  found");

    if (condition.Operator == soIsNull || condition.Operator == soIsNotNull) {
        // The target may change the operator through the reference, so the condition is stored
        // only after this call.
        target_.PrepareValueBuffer(condition.FieldNumber, condition.Operator, condition.ValueBuffer, nullptr);
        parsed_.push_back(std::move(condition));
        return;
    }
    SkipBlanks();
    // At the end of the text the zero character leads to the number branch, which raises "Number
    // expected".
    const char first = pos_ < text_.size() ? text_[pos_] : '\0';
    std::string value;
    if (first == '\'' || first == '"') {
        const size_t open = pos_;
        size_t i = pos_ + 1;
        for (;;) {
            if (i >= text_.size())
                throw ELegacyError("Unterminated string " + value + text_.substr(open));
            if (text_[i] != first) {
                value += text_[i++];
                continue;
            }
            // A doubled quote adds one and the text goes on: 'It''s' gives It's. The other kind of
            // quote is an ordinary character here.
            if (i + 1 < text_.size() && text_[i + 1] == first) {
                value += first;
                i += 2;
                continue;
            }
            // A closing quote that ends the text stays the current place.
            pos_ = i + 1 < text_.size() ? i + 1 : i;
            break;
        }
        condition.Partial = 0;
        // With the no-partial bit set, a final "*" stays part of the value and an empty text
        // remains a value instead of meaning NULL.
        if ((Options & kSearchNoPartial) == 0) {
            condition.Partial = 1;
            if (value.empty()) {
                if (condition.Operator == soEqual)
                    condition.Operator = soIsNull;
                else if (condition.Operator == soNotEqual)
                    condition.Operator = soIsNotNull;
            } else if (value.back() == '*') {
                value.pop_back();
            }
        }
    } else if (first == 't' || first == 'T' || first == 'f' || first == 'F') {
        // substr stops at the end of the text, so a shorter rest such as "tr" simply compares
        // unequal.
        const auto lowered = [&](size_t n) {
            std::string word = text_.substr(pos_, n);
            for (char& c : word)
                c = Lower(c);
            return word;
        };
        if (lowered(4) == "true") {
            value = "true";
            pos_ += 4;
        } else if (lowered(5) == "false") {
            value = "false";
            pos_ += 5;
        } else {
            throw ELegacyError("Unexpected meet of " + Quoted(Rest()) + "  found");
        }
    } else {
        const size_t start = pos_;
        // Only the kind of character is checked; the run is handed to the target as text, so "1-2"
        // gets through here.
        while (pos_ < text_.size() &&
               ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.' || text_[pos_] == '+' ||
                text_[pos_] == '-'))
            ++pos_;
        if (pos_ == start)
            throw ELegacyError("Number expected, but " + Quoted(Rest()) + "  found");
        value = text_.substr(start, pos_ - start);
    }
    // Tested again because an empty quoted text may just have turned "=" or "<>" into a NULL test,
    // which takes no value.
    if (condition.Operator == soIsNull || condition.Operator == soIsNotNull)
        target_.PrepareValueBuffer(condition.FieldNumber, condition.Operator, condition.ValueBuffer, nullptr);
    else
        target_.PrepareValueBuffer(condition.FieldNumber, condition.Operator, condition.ValueBuffer, &value);
    parsed_.push_back(std::move(condition));
}

// --- Evaluating over all records ----------------------------------------------

const std::vector<uint8_t>& TSearchParser::Parse()
{
    if (operations_.empty())
        throw ELegacyError("TSearchParser.Parse - Expression is blank.");
    // A negative count becomes 0; converted to size_t it would ask for an enormous vector.
    recordCount_ = std::max(target_.SearchRecordCount(), 0);
    at_ = 0;
    result_ = OrBits();
    return result_;
}

// Both sides are always worked out in full. Each vector has one byte per record, which lets the
// loop index right with the size of bits.
std::vector<uint8_t> TSearchParser::OrBits()
{
    std::vector<uint8_t> bits = AndBits();
    while (at_ < operations_.size() && operations_[at_].Kind == kSearchOr && at_ + 1 < operations_.size()) {
        ++at_;
        const std::vector<uint8_t> right = AndBits();
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = static_cast<uint8_t>(bits[i] != 0 || right[i] != 0);
    }
    return bits;
}

std::vector<uint8_t> TSearchParser::AndBits()
{
    std::vector<uint8_t> bits = FactorBits();
    while (at_ < operations_.size() && operations_[at_].Kind == kSearchAnd && at_ + 1 < operations_.size()) {
        ++at_;
        const std::vector<uint8_t> right = FactorBits();
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = static_cast<uint8_t>(bits[i] != 0 && right[i] != 0);
    }
    return bits;
}

std::vector<uint8_t> TSearchParser::FactorBits()
{
    // Starts with all zeros, which MarkMatchingRecords relies on, since it only sets the bytes of
    // matching records.
    std::vector<uint8_t> bits(static_cast<size_t>(recordCount_), 0);
    if (at_ >= operations_.size())
        return bits;
    const TSearchOperation& operation = operations_[at_];
    switch (operation.Kind) {
    case kSearchNot:
        ++at_;
        bits = FactorBits();
        for (uint8_t& bit : bits)
            bit = static_cast<uint8_t>(bit == 0);
        break;
    case kSearchOpen:
        ++at_;
        bits = OrBits();
        // OrBits stops at the closing bracket because that is neither "or" nor "and"; this steps
        // over it.
        ++at_;
        break;
    case kSearchCondition:
        target_.MarkMatchingRecords(operation, Options, bits);
        ++at_;
        break;
    default:
        ++at_;
        break;
    }
    return bits;
}

// --- Evaluating one record ----------------------------------------------------

bool TSearchParser::EvaluateRecord(const uint8_t* record)
{
    record_ = record;
    at_ = 0;
    return OrRecord(true);
}

// The right side is walked even when the result is known, because at_ must pass its operations;
// evaluate only says whether the target is asked. If A in "A or B" matches, B is passed without a
// test.
bool TSearchParser::OrRecord(bool evaluate)
{
    bool result = AndRecord(evaluate);
    while (at_ < operations_.size() && operations_[at_].Kind == kSearchOr && at_ + 1 < operations_.size()) {
        ++at_;
        const bool right = AndRecord(evaluate && !result);
        result = result || right;
    }
    return result;
}

bool TSearchParser::AndRecord(bool evaluate)
{
    bool result = FactorRecord(evaluate);
    while (at_ < operations_.size() && operations_[at_].Kind == kSearchAnd && at_ + 1 < operations_.size()) {
        ++at_;
        const bool right = FactorRecord(evaluate && result);
        result = result && right;
    }
    return result;
}

bool TSearchParser::FactorRecord(bool evaluate)
{
    if (at_ >= operations_.size())
        return false;
    const TSearchOperation& operation = operations_[at_];
    switch (operation.Kind) {
    case kSearchNot:
        ++at_;
        // With evaluate false this can return true without any test having been made. That does no
        // harm, because the caller that switched evaluation off already has its result.
        return !FactorRecord(evaluate);
    case kSearchOpen: {
        ++at_;
        const bool result = OrRecord(evaluate);
        ++at_;
        return result;
    }
    case kSearchCondition: {
        // The test on evaluate comes first, so the target is not called for a skipped condition,
        // while at_ moves on either way.
        const bool result = evaluate && target_.IsRecordMatches(operation, Options, record_);
        ++at_;
        return result;
    }
    default: ++at_; return false;
    }
}

}  // namespace ruv::legacy
