// The SQL tab's read-only rule: which texts a user without the administration
// right may run, read by the local engine's lexer and by the server's rules.
#include "tools/search/sql_text_rule.h"

#include <gtest/gtest.h>

namespace {

// Checks CheckSqlText against a table of texts, reading each one in both dialects and comparing
// only whether the verdict is ReadOnlyQuery, so the table does not tell Other from Unreadable. A
// second test covers what the table leaves out: how the text is split into commands, whether the
// last one fills the grid, and the message that comes with an unreadable text.
struct TRuleCase {
    const char* Sql;
    bool LocalRuns;
    bool ServerRuns;
};

// Texts that must never run for such a user, and the ones that must.
const TRuleCase kCases[] = {
    {"select id from Folders where id=1; delete from Contacts where id=2", false, false},
    {"select id from Folders where id=1; drop table Junk", false, false},
    {"select id from Folders where id=1; update Resources set Status=1 where ResourceID='uma'", false, false},
    {"select * into Junk2 from Folders", false, false},
    {"select id from Folders /* ; */ where id=1; delete from Contacts where id=2", false, false},
    {"select id from Folders -- ;\n; delete from Contacts where id=2", false, false},
    {"select id from Folders\n;\ndelete from Contacts where id=2", false, false},
    {"SeLeCt id FROM Folders; DeLeTe FROM Contacts", false, false},
    {"(select id from Folders); delete from Contacts where id=2", false, false},
    {"delete from Contacts", false, false},
    {"update Resources set Status=1", false, false},
    {"  -- a comment\n drop table Junk", false, false},
    {"select 1 union delete from Contacts", false, false},
    {"select id from Folders into Junk3", false, false},
    {"select FileAs from Contacts where FileAs <> 'a;b'", true, true},
    {"select FileAs from Contacts;", true, true},
    {"select FileAs from Contacts ; -- done", true, true},
    {"select FileAs from Contacts union select Name from Folders", true, true},
    {"(select FileAs from Contacts) union all (select Name from Folders)", true, true},
    {"select FileAs from Contacts /* ; delete */ where id > 0", true, true},
    {"SELECT id FROM Folders WHERE Name = 'it''s'", true, true},
    // The server's own forms.
    {"select * from Folders into outfile '/tmp/x'", false, false},
    {"select * from Folders into dumpfile '/tmp/x'", false, false},
    {"select id into @v from Folders", false, false},
    {"select id from Folders for update", false, false},
    {"select id from Folders lock in share mode", false, false},
    {"select id from Folders /*!; delete from Contacts */", true, false},
    {"select id from Folders # ;\n; delete from Contacts", false, false},
    {"select id from Folders # ; delete from Contacts", false, true},
    {"select `a;b` from Folders", true, true},
    // A backslash that ends the literal when the server takes "\" as text.
    {"select 'a\\'; delete from Contacts; -- ' from Folders", false, false},
};

TEST(SqlTextRule, OnlyOneReadOnlyQueryRunsInEitherDialect)
{
    // The expectations below do not stop the loop, so one run reports each failing row; the
    // message names the dialect and the text.
    for (const TRuleCase& c : kCases) {
        const QString sql = QString::fromUtf8(c.Sql);
        const TSqlTextVerdict local = CheckSqlText(sql, TSqlDialect::LocalEngine);
        const TSqlTextVerdict server = CheckSqlText(sql, TSqlDialect::MariaDB);
        EXPECT_EQ(local.Kind == TSqlTextKind::ReadOnlyQuery, c.LocalRuns) << "local: " << c.Sql;
        EXPECT_EQ(server.Kind == TSqlTextKind::ReadOnlyQuery, c.ServerRuns) << "server: " << c.Sql;
    }
}

TEST(SqlTextRule, TheCommandsAndWhetherTheLastFillsTheGrid)
{
    // The first command is a query, but the flag follows the last one, the delete, and so stays
    // false.
    const TSqlTextVerdict both = CheckSqlText("select 1 from Folders; delete from Contacts", TSqlDialect::LocalEngine);
    EXPECT_EQ(both.Commands.size(), 2);
    EXPECT_FALSE(both.LastIsQuery);
    // The closing ";" must not count as one more, empty statement, or the select would no longer
    // be the last.
    EXPECT_TRUE(CheckSqlText("delete from Contacts; select 1 from Folders;", TSqlDialect::LocalEngine).LastIsQuery);
    EXPECT_FALSE(CheckSqlText("select * into Junk from Folders", TSqlDialect::LocalEngine).LastIsQuery);
    // Blanks after the ";" make no second command, and the ";" itself is cut from the stored one.
    const TSqlTextVerdict trailing = CheckSqlText("select FileAs from Contacts;  ", TSqlDialect::MariaDB);
    // Stops the test here when the list is empty, since front() needs an element.
    ASSERT_EQ(trailing.Commands.size(), 1);
    EXPECT_EQ(trailing.Commands.front(), "select FileAs from Contacts");
    // The literal is never closed, so the text has no valid reading and the verdict must carry a
    // message.
    const TSqlTextVerdict open = CheckSqlText("select 'x", TSqlDialect::LocalEngine);
    EXPECT_EQ(open.Kind, TSqlTextKind::Unreadable);
    EXPECT_FALSE(open.Error.isEmpty());
}

}  // namespace
