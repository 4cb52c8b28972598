// The scalar SQL functions as expression nodes: the string functions
// (||, UPPER, LOWER, TRIM, LTRIM, RTRIM, LENGTH, POSITION, SUBSTRING), the
// date functions (current date and time, TODATE, TOSTRING and the EXTRACT
// parts) and TOBLOB, which decodes a Base64 or hexadecimal constant once.
// Operator codes are those of expr_node.h. Value errors of TRUVVariant and
// the date formatter's errors pass through.
#pragma once

#include "engine/sql/expr_node.h"

#include <memory>
#include <string>

namespace ruv {

class TDateFormater;

class TRUVExprNodeStringFunction : public TRUVExprNode {
public:
    using TRUVExprNode::TRUVExprNode;

    // NULL in any operand of "||" gives NULL; UPPER and LOWER map wide text
    // with Unicode case rules and 8-bit text with the Windows-1252 ones;
    // POSITION and LENGTH count UTF-16 code units of wide text. A null
    // SUBSTRING start or count raises 30016; an unknown operator 30131.
    TRUVVariant& GetValue() override;
    // Text functions: the type and size of their text operand; LENGTH and
    // POSITION: Integer; "||" and SUBSTRING: the common type of the operands.
    TRUVAdvancedFieldType GetDataType() override;
    int32_t GetDataSize() override;
};

// TOBLOB formats.
constexpr int32_t BlobTextBase64 = 0;
constexpr int32_t BlobTextHex = 1;

class TRUVExprNodeDateFunction : public TRUVExprNode {
public:
    // format: the constant format text of TODATE and TOSTRING (ignored by the
    // other functions).
    TRUVExprNodeDateFunction(uint8_t op, TRUVExprNode* child, const std::string& format = {});
    ~TRUVExprNodeDateFunction() override;

    // Operators outside 40-56 raise 30130; an EXTRACT part without its
    // argument 11606.
    TRUVVariant& GetValue() override;
    // DateTime for 40-43, Varchar for TOSTRING, DAYNAME and MONTHNAME, Word
    // for the other parts.
    TRUVAdvancedFieldType GetDataType() override;
    // TOSTRING: the format's longest output; DAYNAME, MONTHNAME: 9; else 0.
    int32_t GetDataSize() override;

    std::string FormatText;
    std::unique_ptr<TDateFormater> Formatter;
};

class TRUVExprNodeBLOBFunction : public TRUVExprNode {
public:
    // Decodes text (BlobTextBase64 or BlobTextHex) into Value (a BLOB; null
    // for an empty text). Malformed text raises 11344.
    TRUVExprNodeBLOBFunction(const std::string& text, int32_t format);

    // An operator other than TOBLOB raises 11343.
    TRUVVariant& GetValue() override;
    TRUVAdvancedFieldType GetDataType() override { return AdvancedType::BLOB; }
    int32_t GetDataSize() override { return 0; }
};

}  // namespace ruv
