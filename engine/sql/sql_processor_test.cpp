// Tests of the SQL processor base and of the tokenizer's two helpers for the
// query component and the shell: parameter names and command texts.
#include "engine/sql/sql_processor.h"

#include "engine/sql/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruv {
namespace {

// A null query is enough because the base only stores the pointer. A null text has to give an
// empty string, since building a std::string from a null pointer is undefined.
TEST(SQLProcessorBase, ExecuteReturnsNoCursorAndClearsRowsAffected)
{
    TRUVSQLProcessor processor(nullptr);
    processor.SetSQLText("SELECT * FROM T");
    EXPECT_EQ(processor.SQLText, "SELECT * FROM T");
    // The 12 makes the check below meaningful: the field starts at 0, so only a write by Execute
    // can bring it back there.
    processor.RowsAffected = 12;
    EXPECT_EQ(processor.Execute(), nullptr);
    EXPECT_EQ(processor.RowsAffected, 0);
    processor.SetSQLText(nullptr);
    EXPECT_EQ(processor.SQLText, "");
    EXPECT_EQ(processor.Params.Count(), 0);
}

TEST(SQLTextHelpers, ParameterNamesFollowTheTokenizer)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // :A repeats :a apart from case, so only the first spelling is listed. Names in quotes or
    // comments do not count, and an unclosed quote swallows the rest, :late included.
    const Case cases[] = {
        {"SELECT :a, :b FROM t WHERE c = :A", {"a", "b"}},
        {"':x' \":y\" `:z` -- :w\n/* :v */ :u", {"u"}},
        {"INSERT INTO t VALUES (:p1);INSERT INTO t VALUES (:p2)", {"p1", "p2"}},
        {"x = :ok 'never closed :late", {"ok"}},
        {"", {}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(FindParameterNames(row.text), row.names) << row.text;
}

TEST(SQLTextHelpers, CommandsSplitWhereTheTokenizerSplits)
{
    struct Case {
        const char* text;
        std::vector<std::string> commands;
    };
    // The semicolon goes but blanks after it stay with the next command, as in " b"; pieces
    // holding only blanks or comments are dropped.
    const Case cases[] = {
        {"a; b;", {"a", " b"}},
        {"a;; ;\n b", {"a", "\n b"}},
        {"x 'it;s' -- c;d\n y; z", {"x 'it;s' -- c;d\n y", " z"}},
        {"a; b 'open; c", {"a", " b 'open; c"}},
        {"  ; -- only a comment\n", {}},
    };
    for (const Case& row : cases)
        EXPECT_EQ(SplitCommandTexts(row.text), row.commands) << row.text;
}

}  // namespace
}  // namespace ruv
