// The search window's field search on a MariaDB server (mariadb_test_server.h)
// holding the schema's MariaDB form: the same fields as on a local file and
// the same rows for the same search.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"

#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/richtext/document/rich_document.h"
#include "tools/search/all_search_form.h"
#include "tools/search/search_runs.h"
#include "platform/richwrappers/rich_view_wrapper.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

bool FreshSearchSchema()
{
    return FreshServerSchema();
}

// What one run of Search gives back, so that two back ends can be compared value by value: the
// fields offered, the sorted subjects found and the SQL text built for the search.
struct TFound {
    QStringList Fields;
    QStringList Subjects;
    QString Statement;
};

// Fills tasks, then runs the window's field search on Subject and Notes.
TFound Search(Tdm& Module, const QString& Folder)
{
    // The folder comes first because each task below is stored with its id in FolderId.
    const int tasks = Module.AddFolder(0, 300, QString(), 0, 0, 0, "Tasks");
    // Three of the four notes contain "meet" in some letter case ("Meeting at noon", "no meet",
    // "MEETING notes") and "Dust" does not, so a search without regard to case must find Review,
    // Call and Plan.
    for (const auto& [subject, notes] : {std::pair{"Review", "Meeting at noon"}, std::pair{"Call", "no meet"},
                                         std::pair{"Sweep", "Dust"}, std::pair{"Plan", "MEETING notes"}}) {
        Module.TaskEvents->Append();
        Module.TaskEvents->SetAsWideString("Subject", subject);
        Module.TaskEvents->SetWideMemo("Notes", notes);
        Module.TaskEvents->SetAsInteger("FolderId", tasks);
        Module.TaskEvents->Post();
    }
    TAllSearchForm form(Module, Folder + "/ZentavoSettings.ini", Folder + "/Data Files");
    TFound found;
    // The tab and the section are chosen before the field list is read, so the list compared is
    // the one for section 6, whose records are the rows of TaskEvents.
    form.SelectTab(TAllSearchForm::tabField);
    form.ChooseSection(6);
    found.Fields = form.FieldList();
    form.ChooseField("Notes");
    form.edSearchText->setText("meet");
    form.cbCaseSensitive->setChecked(false);
    // Read after the field, the text and the case box are set, so it is the statement for exactly
    // these inputs.
    found.Statement = form.CurrentStatement().Sql;
    form.actBeginSearchExecute();
    // RowAt takes the shown position. Cells does not count the grid's "Num" column, so index 4 is
    // the fifth result column, which the callers expect to hold the subject.
    for (int i = 0; i < form.Results->rowCount(); ++i)
        found.Subjects << form.Results->RowAt(i)->Cells.value(4);
    // Sorting makes the comparison independent of the order in which a back end returns its rows.
    found.Subjects.sort();
    return found;
}

TEST(SearchMySQL, TheSameFieldsAndRowsAsOnALocalFile)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshSearchSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    // Both variables point into the temporary directory and are set before a Tdm is made. Locals
    // are destroyed in reverse order, so environment goes before the directory its values name.
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
    TFound local;
    {
        // The local half has its own block: its module is closed and destroyed before the server's
        // module is created, and only the plain values in local outlive it.
        const std::string file = (dir.path() + "/local").toStdString();
        schema::WriteTemplate(file);
        Tdm module;
        module.Zentv->UseLocalEngine("Zentv");
        module.Zentv->SetDatabaseFileName(file);
        module.Zentv->SetConnected(true);
        module.SetMainDatabase(QString::fromStdString(file), QString());
        ASSERT_TRUE(module.OpenTables());
        // The local file needs the administrator session started here, while the server half
        // expects to be signed in once its tables are open.
        module.StartAdministratorSession();
        local = Search(module, dir.path());
        module.CloseDatabase();
    }
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());
    const TFound server = Search(module, dir.path());
    // The local list is checked on its own first, because two empty lists would also be equal.
    EXPECT_FALSE(local.Fields.isEmpty());
    EXPECT_TRUE(local.Fields.contains("Notes"));
    EXPECT_EQ(server.Fields, local.Fields);
    // The expected names stand in alphabetical order because Search sorts them.
    EXPECT_EQ(local.Subjects, QStringList({"Call", "Plan", "Review"}));
    EXPECT_EQ(server.Subjects, local.Subjects);
    // The SQL text itself must match, so a statement built differently for the server fails here
    // even when it finds the same rows.
    EXPECT_EQ(server.Statement, local.Statement);
}

// A database on a server has no index: the full search tab shows the first
// paragraph of the index-needed page and searches nothing.
TEST(SearchMySQL, TheFullSearchTabSearchesNothingOnAServer)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshSearchSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    TAllSearchForm form(module, dir.path() + "/ZentavoSettings.ini", dir.path() + "/Data Files");
    // Collects only the text items, in document order, and reads the form's document anew at each
    // call, so it can be used before and after the search.
    const auto shown = [&form] {
        QStringList texts;
        for (const RichItem& item : form.rvft->document().items.items())
            if (item.kind == ItemKind::Text)
                texts << item.text;
        return texts;
    };
    // The two adjacent literals join into one string, so the list has one entry and the comparison
    // also fails when the page shows any further text item.
    const QStringList page = {"Zentavo uses an indexed search, like major search engines on the web. This enables "
                              "Zentavo to offer you a global relevant full search of your database content."};
    EXPECT_EQ(shown(), page);
    form.edSearchWords->setText("meeting");
    form.actBeginSearchExecute();
    EXPECT_EQ(shown(), page);
    // The page says it all: nothing of an earlier status stays.
    EXPECT_EQ(form.StatusBar->text(), "");
}

// The SQL tab on the server as a user without the administration right who
// holds the SQL right: a text that hides a change behind a query, or writes a
// file or a variable, is refused with the administrator sentence and changes
// nothing; one query runs (inside a read-only transaction) and fills the
// grid. An administrator's text runs as written.
TEST(SearchMySQL, OnlyOneReadOnlyQueryRunsForAUserWithoutTheAdministrationRight)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshSearchSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());
    for (const char* name : {"Ann", "Bob"}) {
        module.Contacts->Append();
        module.Contacts->SetAsWideString("FileAs", name);
        module.Contacts->Post();
    }
    // The refused updates try to set this status to 1, so starting from 3 makes a change visible.
    module.Resources->Append();
    module.Resources->SetAsWideString("ResourceID", "uma");
    module.Resources->SetAsInteger("Status", 3);
    module.Resources->Post();
    // Junk must exist so that a drop would show, and Junk2 must not, so that creating it would
    // show.
    ASSERT_FALSE(RunStatement(*module.Zentv, "DROP TABLE IF EXISTS Junk2").Failed);
    ASSERT_FALSE(RunStatement(*module.Zentv, "CREATE TABLE IF NOT EXISTS Junk (a INT)").Failed);
    // Takes a snapshot as text through the same connection the form uses. That matters for
    // @stolen: a user variable belongs to its connection and reads as NULL until something sets
    // it.
    const auto state = [&module] {
        QString text;
        for (const char* sql :
             {"SELECT FileAs FROM Contacts ORDER BY FileAs", "SELECT Status FROM Resources WHERE ResourceID = 'uma'",
              "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() AND "
              "table_name IN ('Junk', 'Junk2')",
              "SELECT @stolen"}) {
            const TSearchOutcome outcome = RunGridQuery(*module.Zentv, sql, nullptr, {}, {});
            // Keeps the first two words of the status, as in "Found: 2", and leaves out the
            // elapsed seconds, which can differ between calls. With both contacts present the
            // first line is "Found: 2:Ann;Bob;".
            text += outcome.Status.section(QLatin1Char(' '), 0, 1) + QLatin1Char(':');
            for (const TSearchResultRow& row : outcome.Result.Rows)
                text += row.Cells.join(QLatin1Char(',')) + QLatin1Char(';');
            text += QLatin1Char('\n');
        }
        return text;
    };
    const QString before = state();
    // Makes sure the snapshot really holds data, since two snapshots of failed reads would compare
    // equal as well.
    ASSERT_TRUE(before.contains("Ann")) << before.toStdString();

    // Only the program's record of the user changes. The server connection stays the same, so the
    // refusals below come from the check of the text and not from the server account's rights.
    module.CurrentUser.IsAdministrator = false;
    module.CurrentUser.Permissions[3 + 21] = 1;  // the SQL right
    TAllSearchForm form(module, dir.path() + "/ZentavoSettings.ini", dir.path() + "/Data Files");
    const auto run = [&form](const QString& Sql) {
        form.SelectTab(TAllSearchForm::tabSql);
        form.SQLText->setPlainText(Sql);
        form.actBeginSearchExecute();
        return form.StatusBar->text();
    };
    const QString refused = "Error executing SQL: Only an administrator may run statements that change the database.";
    for (const char* sql : {
             "select id from Folders where id=1; delete from Contacts where FileAs='Bob'",
             "select id from Folders where id=1; drop table Junk",
             "select id from Folders where id=1; update Resources set Status=1 where ResourceID='uma'",
             "create table Junk2 select * from Folders",
             "select * into Junk2 from Folders",
             "select id from Folders /* ; */ where id=1; delete from Contacts where FileAs='Bob'",
             "select id from Folders -- ;\n; drop table Junk",
             "select id from Folders # ;\n; drop table Junk",
             "select id from Folders where id=1\n;\nupdate Resources set Status=1 where ResourceID='uma'",
             "SeLeCt id FrOm Folders; DrOp TaBlE Junk",
             "(select id from Folders); delete from Contacts where FileAs='Bob'",
             "select FileAs from Contacts into outfile '/tmp/zentavo-stolen.txt'",
             "select FileAs from Contacts into dumpfile '/tmp/zentavo-stolen.bin'",
             "select FileAs into @stolen from Contacts limit 1",
             "select id from Folders for update",
             "select id from Folders /*!; drop table Junk */",
             "select 'a\\'; drop table Junk; -- ' from Folders",
         }) {
        // The whole status is compared, so an error reported by the server would not pass as a
        // refusal.
        EXPECT_EQ(run(QString::fromUtf8(sql)), refused) << sql;
    }
    EXPECT_EQ(state(), before);

    // A ";" inside a literal, a trailing ";", "#" and "--" comments and a UNION run.
    for (const auto& [sql, found] :
         {std::pair{"select FileAs from Contacts where FileAs <> 'a;b'", 2},
          std::pair{"select FileAs from Contacts where FileAs = 'Ann';", 1},
          std::pair{"select FileAs from Contacts # ; drop table Junk\nwhere FileAs = 'Ann'", 1},
          std::pair{"select FileAs from Contacts -- ; drop table Junk\nwhere FileAs = 'Bob'", 1},
          std::pair{"select FileAs from Contacts where FileAs = 'Ann' union select FileAs from Contacts where "
                    "FileAs = 'Bob'",
                    2}}) {
        EXPECT_TRUE(run(QString::fromUtf8(sql)).startsWith(QString("Found: %1 matching records in ").arg(found)))
            << sql << " " << form.StatusBar->text().toStdString();
        EXPECT_EQ(form.Results->rowCount(), found) << sql;
    }
    // The read-only transaction opened for each query must have been ended again.
    EXPECT_FALSE(module.Zentv->InTransaction());
    EXPECT_EQ(state(), before);

    // The administrator's statement runs; the status says it finished.
    module.CurrentUser.IsAdministrator = true;
    EXPECT_TRUE(run("delete from Contacts where FileAs='Bob'").startsWith("Query has finished. ("));
    // The contacts are listed by name, so "Ann;" directly before the line end means that no
    // contact follows her.
    EXPECT_TRUE(state().contains("Ann;\n")) << state().toStdString();
    EXPECT_FALSE(state().contains("Bob")) << state().toStdString();
    RunStatement(*module.Zentv, "DROP TABLE IF EXISTS Junk");
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable while QApplication is constructed, so it has to be set before;
    // "offscreen" lets the forms run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    // The engine runs before the first test and until the last has ended. The result is kept in a
    // variable so that the engine is stopped before main returns.
    ruv::StartDatabaseEngine();
    const int result = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return result;
}
