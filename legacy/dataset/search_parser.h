// The filter language of the older engine's tables (TSearchParser): a text
// such as  Name = 'Sm*' and not (Age < 30 or [Last seen] is null)  becomes a
// flat list of operations in its written order, evaluated over all records
// at once (one byte per record number, non-zero = matches) or for one
// record. The parser compares no values itself: its target (the table as a
// dataset) prepares each condition's value, marks the records that match a
// condition and tests one record.
//
// Grammar (keywords without regard to case; blanks may stand anywhere
// between the characters of a keyword):
//   or-expression  = and-expression { "or" and-expression }
//   and-expression = factor { "and" factor }
//   factor         = "not" factor | "(" or-expression ")" | condition
//   condition      = field operator [value]
//   field          = "[" any text but "]" "]" | letters, digits and "_"
//   operator       = "=" | "<>" | "<=" | ">=" | "<" | ">" | "like" |
//                    "not like" | "is null" | "is not null"
//   value          = 'text' or "text" (a doubled quote is one) |
//                    true | false | digits, ".", "+" and "-"
// A keyword made of letters must not be followed by a letter, digit or "_"
// (so "order" is a name, not "or" and "der"). A text value ending in "*"
// compares as a prefix unless the options ask for whole values; an empty
// text value makes "=" "is null" and "<>" "is not null".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruv::legacy {

// Operation kinds.
constexpr uint8_t kSearchCondition = 0;
constexpr uint8_t kSearchNot = 1;
constexpr uint8_t kSearchAnd = 2;
constexpr uint8_t kSearchOr = 3;
constexpr uint8_t kSearchOpen = 4;
constexpr uint8_t kSearchClose = 5;

// Operators, in the order they are tried.
enum TSearchOperator : uint8_t {
    soEqual = 0,
    soNotEqual = 1,
    soLessOrEqual = 2,
    soGreaterOrEqual = 3,
    soLess = 4,
    soGreater = 5,
    soLike = 6,
    soNotLike = 7,
    soIsNull = 8,
    soIsNotNull = 9,
};

// Options bits (the dataset's FilterOptions).
constexpr uint8_t kSearchCaseInsensitive = 1;
constexpr uint8_t kSearchNoPartial = 2;

struct TSearchOperation {
    uint8_t Kind = kSearchCondition;
    // Conditions only: the field's position, -1 the record id.
    int32_t FieldNumber = 0;
    std::string FieldName;
    uint8_t Operator = soEqual;
    // Non-zero: a text value compares as a prefix.
    uint8_t Partial = 0;
    // The value in a record buffer of the table's layout (empty: none yet).
    std::vector<uint8_t> ValueBuffer;
};

// What the parser asks of the table it filters.
class TSearchTarget {
public:
    virtual ~TSearchTarget() = default;
    // The field's position, -1 for the record id; raises for a name the
    // table does not have.
    virtual int32_t SearchFieldNumber(const std::string& name) = 0;
    // Writes the value (null: "is null" / "is not null", which the target
    // turns into "=" / "<>" with a NULL value) into the buffer.
    virtual void PrepareValueBuffer(int32_t fieldNumber, uint8_t& op, std::vector<uint8_t>& buffer,
                                    const std::string* text) = 0;
    // Sets the byte of every record number that matches (bits has one per
    // record, all 0 on entry).
    virtual void MarkMatchingRecords(const TSearchOperation& condition, uint8_t options,
                                     std::vector<uint8_t>& bits) = 0;
    virtual bool IsRecordMatches(const TSearchOperation& condition, uint8_t options, const uint8_t* record) = 0;
    virtual int32_t SearchRecordCount() = 0;
};

class TSearchParser {
public:
    explicit TSearchParser(TSearchTarget& target) : target_(target) {}

    // Options bits for the conditions the next Prepare makes and for the
    // evaluations.
    uint8_t Options = 0;

    // Parses text (nothing for a blank text); raises ELegacyError with the
    // syntax messages, or the target's errors. A failed Prepare leaves the
    // operations and the expression of the last successful one.
    void Prepare(const std::string& text);
    // One byte per record number, non-zero for the records that match.
    // Raises "TSearchParser.Parse - Expression is blank." without operations.
    const std::vector<uint8_t>& Parse();
    // Whether the record matches; false without operations.
    bool EvaluateRecord(const uint8_t* record);

    const std::string& Expression() const { return expression_; }
    const std::vector<TSearchOperation>& Operations() const { return operations_; }

    // How deep brackets and "not" may nest.
    static constexpr int32_t kMaxNesting = 200;

private:
    // Parsing (text_, pos_ and parsed_ of the Prepare running).
    void OrExpression();
    void AndExpression();
    void Factor();
    void Condition();
    std::string FieldName();
    bool MatchKeyword(const char* keyword);
    void SkipBlanks();
    std::string Rest() const;
    void Emit(uint8_t kind);

    // Evaluating (at_ walks the operations).
    std::vector<uint8_t> OrBits();
    std::vector<uint8_t> AndBits();
    std::vector<uint8_t> FactorBits();
    bool OrRecord(bool evaluate);
    bool AndRecord(bool evaluate);
    bool FactorRecord(bool evaluate);

    TSearchTarget& target_;
    std::string expression_;
    std::vector<TSearchOperation> operations_;
    std::vector<uint8_t> result_;

    std::string text_;
    size_t pos_ = 0;
    int32_t nesting_ = 0;
    std::vector<TSearchOperation> parsed_;

    size_t at_ = 0;
    int32_t recordCount_ = 0;
    const uint8_t* record_ = nullptr;
};

}  // namespace ruv::legacy
