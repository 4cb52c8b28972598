// libFuzzer target: arbitrary text parsed as a search condition and as a value
// expression, and each tree evaluated once. Engine errors (and the date
// formatter's conversion errors, which TODATE passes on) are expected;
// crashes, sanitizer reports, hangs and memory past the parser's limits are
// findings.
#include "base/errors/errors.h"
#include "engine/sql/expression.h"
#include "engine/sql/lexer.h"
#include "base/datetime/datetime.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void ParseOnce(const std::string& text, bool condition)
{
    ruv::TRUVLexer lexer(text, nullptr);
    try {
        if (!lexer.NextCommand())
            return;
        ruv::TRUVExpression expression;
        if (condition)
            expression.ParseCondition(&lexer);
        else if (expression.ParseValue(&lexer) == nullptr)
            return;
        expression.GetValue(true);
    } catch (const ruv::ERUVException&) {
    } catch (const EConvertError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParseOnce(text, true);
    ParseOnce(text, false);
    return 0;
}
