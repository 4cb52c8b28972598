// libFuzzer target: arbitrary text parsed command by command as query
// statements (SELECT with joins, grouping and subqueries, and query
// expressions of UNION, EXCEPT, MINUS and INTERSECT), as the SQL search
// hands a user's text on, and INSERT with its rows of values or its SELECT.
// Only parsing: nothing is run. Engine errors are
// expected; crashes, sanitizer reports and hangs are findings.
#include "base/errors/errors.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/sql/insert_statement.h"
#include "engine/sql/lexer.h"
#include "engine/sql/sql_command.h"
#include "engine/sql/union_statement.h"
#include "base/datetime/datetime.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The statements read their query component's names through the
    // component layer, so the engine runs for the whole process.
    static ruv::TRUVQuery* query = [] {
        ruv::StartDatabaseEngine();
        return new ruv::TRUVQuery();
    }();
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ruv::TRUVLexer lexer(text, nullptr);
    try {
        while (lexer.NextCommandPosition < lexer.TextLength) {
            if (!lexer.NextCommand())
                continue;
            ruv::TToken first;
            lexer.GetCurrentToken(first);
            if (ruv::IsWordToken(first, "INSERT"))
                ruv::MakeStatement<ruv::TRUVSQLInsert>(&lexer, query);
            else if (first.TokenType == ruv::tktLeftParenthesis || ruv::IsWordToken(first, "SELECT"))
                ruv::MakeStatement<ruv::TRUVSQLUnion>(&lexer, query);
        }
    } catch (const ruv::ERUVException&) {
    } catch (const EConvertError&) {
    }
    return 0;
}
