/*
 * Answers a filter for the record now in a buffer from its null bits and text bytes, not through
 * the values of the expression's nodes. MakeBufferCondition walks the tree once: Add turns each
 * node into a part, children before their parent, and one node without a direct form drops the
 * whole test. Test then runs once per record from the root part, with Evaluate recursing through
 * the stored child indexes. All parts read the same buffer, so the caller refills that buffer
 * between calls.
 */
#include "engine/sql/buffer_condition.h"

#include "engine/base/data_types.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/cursor.h"
#include "engine/core/value_ops.h"
#include "engine/sql/expr_node.h"
#include "engine/sql/expression.h"
#include "engine/storage/like_matcher.h"

#include <typeinfo>
#include <vector>

namespace ruv {

namespace {

// A part's answer; Undecided: the bytes are outside what the direct form
// reads, so the tree must answer for the whole condition.
enum class BufferTruth : uint8_t { False, True, Null, Undecided };

enum class BufferPartKind : uint8_t { Like, IsNull, Not, And, Or };

// One node of the flattened tree. Like uses FieldNo, Offset, Size and Pattern, IsNull uses
// FieldNo, and Not, And and Or use First and Count; the other members keep their defaults.
struct BufferPart {
    BufferPartKind Kind;
    bool Negated;  // NOT LIKE, IS NOT NULL
    int32_t FieldNo = -1;
    int32_t Offset = 0;
    int32_t Size = 0;
    // Borrowed from the LIKE node that prepared it and not deleted here, so the node must outlive
    // the part.
    TRUVAnsiLikePattern* Pattern = nullptr;
    int32_t First = 0;  // the children, in BufferConditionTest::children_
    int32_t Count = 0;
};

class BufferConditionTest final : public TRUVRecordTest {
public:
    explicit BufferConditionTest(const uint8_t* buffer) : buffer_(buffer) {}

    // The part for node, or -1 when it has no direct form.
    int32_t Add(TRUVExprNode* node);
    // The part answering for the whole condition.
    void SetRoot(int32_t root) { root_ = root; }

    // Returns whether the bytes could answer; isTrue is written only then. NULL becomes false
    // here, at the root and not earlier, so that NOT over a NULL part still sees NULL.
    bool Test(bool& isTrue) override
    {
        const BufferPart& root = parts_[size_t(root_)];
        // A lone LIKE goes straight to its evaluation; Evaluate would give the same answer after
        // one more switch.
        const BufferTruth truth = root.Kind == BufferPartKind::Like ? EvaluateLike(root) : Evaluate(root);
        if (truth == BufferTruth::Undecided)
            return false;
        isTrue = truth == BufferTruth::True;
        return true;
    }

private:
    // The field node's definition when it reads a field other than a BLOB
    // from buffer_ (through its cursor's table fields, as its GetValue does).
    const TRUVFieldDef* BoundField(const TRUVExprNode* node) const;
    int32_t AddLike(TRUVExprNodeBoolean& node);
    BufferTruth Evaluate(const BufferPart& part) const;
    BufferTruth EvaluateLike(const BufferPart& part) const
    {
        // The null flags start the buffer, one bit per field: field 10 is bit 2 of byte 1. The
        // flag is tested before the text, because a NULL field's bytes mean nothing, and NULL is
        // the answer for LIKE and NOT LIKE alike.
        const auto n = uint32_t(part.FieldNo);
        if (((buffer_[n >> 3] >> (n & 7)) & 1) != 0)
            return BufferTruth::Null;
        const uint8_t* text = buffer_ + part.Offset;
        // A zero last byte ends the text within the field: the tree then
        // matches the same characters with the same prepared pattern.
        if (text[part.Size - 1] != 0)
            return BufferTruth::Undecided;
        // Comparing with Negated flips the match for NOT LIKE: a match with Negated set gives
        // False, no match gives True.
        return part.Pattern->Matches(reinterpret_cast<const char*>(text)) != part.Negated ? BufferTruth::True
                                                                                           : BufferTruth::False;
    }

    const uint8_t* buffer_;
    int32_t root_ = 0;
    std::vector<BufferPart> parts_;
    std::vector<int32_t> children_;
};

const TRUVFieldDef* BufferConditionTest::BoundField(const TRUVExprNode* node) const
{
    // The exact type is compared, so a class derived from the field node, which could compute its
    // value differently, gets no direct form.
    if (node == nullptr || typeid(*node) != typeid(TRUVExprNodeField))
        return nullptr;
    const auto* field = static_cast<const TRUVExprNodeField*>(node);
    if (field->RecordBuffer != buffer_ || buffer_ == nullptr || field->Cursor == nullptr || field->FieldNo < 0 ||
        field->FieldNo >= field->Cursor->TableFieldDefs.GetCount())
        return nullptr;
    const TRUVFieldDef* def = field->Cursor->TableFieldDefs.GetFieldDef(field->FieldNo);
    if (def == nullptr || IsBLOBBaseType(def->BaseType))
        return nullptr;
    return def;
}

int32_t BufferConditionTest::AddLike(TRUVExprNodeBoolean& node)
{
    if (node.ChildCount() != 2)
        return -1;
    const TRUVFieldDef* def = BoundField(node.Child(0));
    TRUVExprNode* patternNode = node.Child(1);
    if (def == nullptr || patternNode == nullptr || typeid(*patternNode) != typeid(TRUVExprNodeConst) ||
        patternNode->ChildCount() != 0)
        return -1;
    // A size of at least 1 is needed because EvaluateLike reads the byte at Size - 1.
    if ((def->BaseType != BaseType::FixedAnsi && def->BaseType != BaseType::VarAnsi) || def->BufferDataSize < 1)
        return -1;
    // The constant's value is its own; the tree reads the same one for
    // every record.
    const TRUVVariant& pattern = patternNode->GetValue();
    const char* patternChars = nullptr;
    if (pattern.IsNull() || !ZeroEndedAnsi(pattern, patternChars))
        return -1;
    // The field and the constant must meet in an 8-bit text type; otherwise the comparison is not
    // one of plain bytes and is left to the tree.
    const TRUVBaseFieldType common = CommonBaseType(def->BaseType, pattern.DataType);
    if (!IsTextBaseType(common) || IsWideBaseType(common))
        return -1;
    TRUVAnsiLikePattern* prepared = node.PreparedLikePattern(patternChars);
    if (prepared == nullptr)
        return -1;
    BufferPart part{BufferPartKind::Like, node.Operator == ExprOp::NotLike};
    part.FieldNo = static_cast<const TRUVExprNodeField*>(node.Child(0))->FieldNo;
    part.Offset = def->BufferOffset;
    part.Size = def->BufferDataSize;
    part.Pattern = prepared;
    parts_.push_back(part);
    return int32_t(parts_.size()) - 1;
}

int32_t BufferConditionTest::Add(TRUVExprNode* node)
{
    if (node == nullptr || typeid(*node) != typeid(TRUVExprNodeBoolean))
        return -1;
    auto& boolean = static_cast<TRUVExprNodeBoolean&>(*node);
    switch (boolean.Operator) {
    case ExprOp::Like:
    case ExprOp::NotLike:
        return AddLike(boolean);
    case ExprOp::IsNull:
    case ExprOp::IsNotNull: {
        if (boolean.ChildCount() != 1 || BoundField(boolean.Child(0)) == nullptr)
            return -1;
        BufferPart part{BufferPartKind::IsNull, boolean.Operator == ExprOp::IsNotNull};
        part.FieldNo = static_cast<const TRUVExprNodeField*>(boolean.Child(0))->FieldNo;
        parts_.push_back(part);
        return int32_t(parts_.size()) - 1;
    }
    case ExprOp::Not:
    case ExprOp::And:
    case ExprOp::Or: {
        if (boolean.Operator == ExprOp::Not && boolean.ChildCount() != 1)
            return -1;
        // The children's indexes are gathered locally because nested Add calls append to children_
        // too; writing them there at once would break the unbroken run that First and Count
        // describe. For NOT a AND b the parts are a=0, NOT=1, b=2, AND=3, and children_ becomes 0,
        // 1, 2, with First 1 and Count 2 for the AND.
        std::vector<int32_t> children;
        for (TRUVExprNode* child : boolean.Children) {
            const int32_t at = Add(child);
            if (at < 0)
                return -1;
            children.push_back(at);
        }
        const BufferPartKind kind = boolean.Operator == ExprOp::Not   ? BufferPartKind::Not
                                    : boolean.Operator == ExprOp::And ? BufferPartKind::And
                                                                      : BufferPartKind::Or;
        BufferPart part{kind, false};
        part.First = int32_t(children_.size());
        part.Count = int32_t(children.size());
        children_.insert(children_.end(), children.begin(), children.end());
        parts_.push_back(part);
        return int32_t(parts_.size()) - 1;
    }
    default:
        return -1;
    }
}

BufferTruth BufferConditionTest::Evaluate(const BufferPart& part) const
{
    const auto isNull = [this](int32_t fieldNo) { return ((buffer_[fieldNo / 8] >> (fieldNo % 8)) & 1) != 0; };
    const auto of = [](bool b) { return b ? BufferTruth::True : BufferTruth::False; };
    switch (part.Kind) {
    case BufferPartKind::Like:
        return EvaluateLike(part);
    case BufferPartKind::IsNull:
        return of(isNull(part.FieldNo) != part.Negated);
    case BufferPartKind::Not: {
        const BufferTruth t = Evaluate(parts_[size_t(children_[size_t(part.First)])]);
        // Only True and False swap; Null and Undecided pass through unchanged.
        if (t == BufferTruth::True)
            return BufferTruth::False;
        return t == BufferTruth::False ? BufferTruth::True : t;
    }
    case BufferPartKind::And:
    case BufferPartKind::Or: {
        // AND stops at the first false part, OR at the first true one; a
        // NULL part makes the answer NULL unless one decides it.
        const BufferTruth decisive = part.Kind == BufferPartKind::And ? BufferTruth::False : BufferTruth::True;
        // The starting value is the answer when no part decides and none is NULL.
        BufferTruth result = part.Kind == BufferPartKind::And ? BufferTruth::True : BufferTruth::False;
        for (int32_t i = 0; i < part.Count; ++i) {
            const BufferTruth t = Evaluate(parts_[size_t(children_[size_t(part.First + i)])]);
            // Undecided ends the loop at once, even if a later part could decide. For AND, a False
            // part before it still answers False, since the loop has already returned.
            if (t == BufferTruth::Undecided)
                return t;
            if (t == decisive)
                return t;
            if (t == BufferTruth::Null)
                result = t;
        }
        return result;
    }
    }
    return BufferTruth::Undecided;
}

}  // namespace

std::unique_ptr<TRUVRecordTest> MakeBufferCondition(TRUVExpression& expression, const uint8_t* buffer)
{
    if (expression.Root == nullptr || buffer == nullptr)
        return nullptr;
    auto test = std::make_unique<BufferConditionTest>(buffer);
    const int32_t root = test->Add(expression.Root);
    // Parts added before the failing node are dropped together with the test.
    if (root < 0)
        return nullptr;
    test->SetRoot(root);
    return test;
}

}  // namespace ruv
