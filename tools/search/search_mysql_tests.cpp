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

struct TFound {
    QStringList Fields;
    QStringList Subjects;
    QString Statement;
};

// Fills tasks, then runs the window's field search on Subject and Notes.
TFound Search(Tdm& Module, const QString& Folder)
{
    const int tasks = Module.AddFolder(0, 300, QString(), 0, 0, 0, "Tasks");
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
    form.SelectTab(TAllSearchForm::tabField);
    form.ChooseSection(6);
    found.Fields = form.FieldList();
    form.ChooseField("Notes");
    form.edSearchText->setText("meet");
    form.cbCaseSensitive->setChecked(false);
    found.Statement = form.CurrentStatement().Sql;
    form.actBeginSearchExecute();
    for (int i = 0; i < form.Results->rowCount(); ++i)
        found.Subjects << form.Results->RowAt(i)->Cells.value(4);
    found.Subjects.sort();
    return found;
}

TEST(SearchMySQL, TheSameFieldsAndRowsAsOnALocalFile)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshSearchSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
    TFound local;
    {
        const std::string file = (dir.path() + "/local").toStdString();
        schema::WriteTemplate(file);
        Tdm module;
        module.Zentv->UseLocalEngine("Zentv");
        module.Zentv->SetDatabaseFileName(file);
        module.Zentv->SetConnected(true);
        module.SetMainDatabase(QString::fromStdString(file), QString());
        ASSERT_TRUE(module.OpenTables());
        module.StartAdministratorSession();
        local = Search(module, dir.path());
        module.CloseDatabase();
    }
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());
    const TFound server = Search(module, dir.path());
    EXPECT_FALSE(local.Fields.isEmpty());
    EXPECT_TRUE(local.Fields.contains("Notes"));
    EXPECT_EQ(server.Fields, local.Fields);
    EXPECT_EQ(local.Subjects, QStringList({"Call", "Plan", "Review"}));
    EXPECT_EQ(server.Subjects, local.Subjects);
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
    const auto shown = [&form] {
        QStringList texts;
        for (const RichItem& item : form.rvft->document().items.items())
            if (item.kind == ItemKind::Text)
                texts << item.text;
        return texts;
    };
    const QStringList page = {"Zentavo uses an indexed search, like major search engines on the web. This enables "
                              "Zentavo to offer you a global relevant full search of your database content."};
    EXPECT_EQ(shown(), page);
    form.edSearchWords->setText("meeting");
    form.actBeginSearchExecute();
    EXPECT_EQ(shown(), page);
    EXPECT_EQ(form.StatusBar->text(), "0 Results");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    const int result = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return result;
}
