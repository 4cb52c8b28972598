// libFuzzer target: the SQL tokenizer over arbitrary text, every command of it,
// with one bound parameter. Engine errors are expected; crashes, sanitizer
// reports and hangs are findings.
#include "base/errors/errors.h"
#include "engine/sql/lexer.h"
#include "engine/sql/sql_params.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ruv::TRUVSQLParams params;
    ruv::TRUVSQLParam* param = params.AddParam();
    param->Name = "p";
    param->SetAsInteger(1);
    ruv::TRUVLexer lexer(std::string(reinterpret_cast<const char*>(data), size), &params);
    try {
        while (lexer.NextCommand()) {
            ruv::TToken token;
            for (bool more = lexer.GetCurrentToken(token); more; more = lexer.GetNextToken(token)) {
            }
        }
    } catch (const ruv::ERUVException&) {
    }
    return 0;
}
