// The types editor tests' fixture: a fresh local database from the template
// with the nine lookup tables open, a host that records what the editor asks
// of it, and helpers that fill and read a list.
#pragma once

#include "app/dialogs/category_list.h"
#include "app/dialogs/edit_category_list.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

// Gives each test a temporary database file and a category editor host whose answers the test sets
// beforehand. The fixture owns the host, the database and one open table object per list; SetUp
// points the host at the database and registers it with the editor, and TearDown unregisters it
// before anything it refers to goes away. Fill writes rows through the open table object, while
// Rows reads them back through a query of its own, so a test compares what the database holds. The
// host's Log keeps the colour, help and save calls in the order they came.
class TRecordingCategoryHost : public TCategoryEditorHost {
public:
    TVelmDB* Database = nullptr;
    std::set<int> Granted;
    bool Administrator = false;
    TVelmPngImageList Flags;
    int32_t ColorAnswer = -1;  // -1: the colour dialog is cancelled
    QStringList Log;

    TVelmDB* CategoryDatabase() override { return Database; }
    bool CategoryPermission(int Permission) override { return Administrator || Granted.count(Permission) > 0; }
    TVelmPngImageList* CategoryFlagImages() override { return &Flags; }
    bool ChooseCategoryColor(int32_t& Color, QWidget*) override
    {
        // Logged before the answer is looked at, so a cancelled choice shows up too. The number is
        // hex without padding: 0x0000FF gives "colour ff".
        Log << QStringLiteral("colour %1").arg(Color, 0, 16);
        if (ColorAnswer < 0)
            return false;
        Color = ColorAnswer;
        return true;
    }
    void ShowCategoryHelp(const QString& Topic) override { Log << QStringLiteral("help ") + Topic; }
    void CategoriesSaved() override { Log << QStringLiteral("caches freed"); }
};

class CategoryEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir.isValid());
        ruv::StartDatabaseEngine();
        file = (dir.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(file);
        db = std::make_unique<TVelmDB>("Zentv");
        db->UseLocalEngine("Zentv");
        db->SetDatabaseFileName(file);
        db->SetConnected(true);
        for (const TCategoryListInfo& list : CategoryLists()) {
            // One table object for each entry of CategoryLists, keyed by table name, so a list
            // added there is opened here as well.
            auto table = std::make_unique<TVelmDBTable>(db.get(), false, list.Table);
            table->CreateLocalTable();
            table->SetActive(true);
            tables[list.Table] = std::move(table);
        }
        host.Database = db.get();
        // All rights are held by default; a test about rights turns this off and fills Granted.
        host.Administrator = true;
        SetCategoryEditorHost(&host);
    }
    void TearDown() override
    {
        SetCategoryEditorHost(nullptr);
        // The table objects were made on the raw database pointer, so they go before the
        // connection closes and db is reset. The engine stops last.
        tables.clear();
        db->SetConnected(false);
        db.reset();
        ruv::StopDatabaseEngine();
    }

    // A name that is not one of the nine tables throws std::out_of_range.
    TVelmDBTable& Table(const std::string& Name) { return *tables.at(Name); }
    // Empties the table and writes Names in that order (Position 0, 1, ...);
    // the new ids.
    std::vector<int> Fill(const std::string& Name, const QStringList& Names)
    {
        TVelmDBQuery query(db.get());
        query.GetSQL()->SetText("DELETE FROM " + Name);
        query.ExecSQL();
        std::vector<int> ids;
        TVelmDBTable& table = Table(Name);
        for (int i = 0; i < Names.size(); ++i) {
            table.Append();
            table.SetAsWideString("Name", Names[i]);
            table.SetAsInteger("Position", i);
            // Gives each row its own colour: 0x0000FF, 0x0001FE, 0x0002FD and so on.
            table.SetAsInteger("Color", 0x0000FF * (i + 1));
            table.SetAsInteger("ImageIndex", -1);
            table.SetAsInteger("ShowOnHomePage", 0);
            table.Post();
            ids.push_back(int(table.GetLastAutoIncValue("id")));
        }
        return ids;
    }
    // "Name@Position" of every row, by position.
    QStringList Rows(const std::string& Name)
    {
        TVelmDBQuery query(db.get());
        query.GetSQL()->SetText("SELECT * FROM " + Name + " ORDER BY Position");
        query.Open();
        QStringList rows;
        for (query.First(); !query.GetEof(); query.Next())
            rows << query.GetAsWideString("Name") + QLatin1Char('@') + QString::number(query.GetAsInteger("Position"));
        query.Close();
        return rows;
    }

    // Declared first and so destroyed last: the folder is removed after the objects that use the
    // file in it.
    QTemporaryDir dir;
    std::string file;
    std::unique_ptr<TVelmDB> db;
    std::map<std::string, std::unique_ptr<TVelmDBTable>> tables;
    TRecordingCategoryHost host;
};
