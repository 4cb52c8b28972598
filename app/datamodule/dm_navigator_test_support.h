// The navigator tests' fixture: a data module over a fresh local database
// from the template with a signed-in user, section windows that own a tree
// and record the selection calls, and small helpers that add folders and
// read what a tree shows. Shared by the navigator's test files.
#pragma once

#include "app/datamodule/dm.h"

#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/launch/launch_switches.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>

// A section window that owns a tree and records the two selection calls,
// with what the data module held for its section at each.
class TTreeRecordingWindow : public TBaseSubForm, public TSectionWindow {
public:
    // The tree is built for the same section code and given this window and the module. The module
    // reference is kept, so the module must outlive the window.
    TTreeRecordingWindow(int Code, Tdm& Module) : FCode(Code), FModule(Module)
    {
        FTree = new TNavigatorTree(Code, this, &Module);
    }
    int SectionCode() const override { return FCode; }
    void UpdateLook() override {}
    TNavigatorTree* NavigatorTree() const override { return FTree; }
    void NavigatorNodeChanging(TNavigatorTree*, TNavNode* Node) override
    {
        // Logs the node's id beside the folder id the module holds for this section at that
        // moment, for example "changing 12 held 7". Set against the matching "changed" entry, it
        // shows whether the module's current folder was switched between the two calls.
        Calls.push_back(QStringLiteral("changing %1 held %2")
                            .arg(Node->Data()->Id)
                            .arg(FModule.CurrentFolders[size_t(FCode)].Id));
    }
    void NavigatorNodeChanged(TNavigatorTree*, TNavNode* Node) override
    {
        Calls.push_back(QStringLiteral("changed %1 held %2")
                            .arg(Node->Data()->Id)
                            .arg(FModule.CurrentFolders[size_t(FCode)].Id));
    }
    bool JournalDateNavigator(TJournalDateNavigator& State) const override
    {
        // Until a test sets HasDateNavigator, State is left untouched and the caller is told there
        // is no date navigator.
        if (!HasDateNavigator)
            return false;
        State = DateNavigator;
        return true;
    }
    QString JournalDateRangeDescription() const override { return QStringLiteral("this week"); }
    // This and the two removal calls below only log their arguments; no message, item or event is
    // touched.
    void MoveSelectedMessages(int FolderId) override { Calls.push_back(QStringLiteral("messages to %1").arg(FolderId)); }
    void RemoveListItems(const std::vector<int>& Ids) override { Calls.push_back(QStringLiteral("remove ") + Joined(Ids)); }
    void RemovePlannerEvents(const std::vector<int>& Ids) override
    {
        Calls.push_back(QStringLiteral("remove events ") + Joined(Ids));
    }
    // Ids 3 and 5 give "3,5"; an empty list gives an empty string, so the log entry is then just
    // its prefix.
    static QString Joined(const std::vector<int>& Ids)
    {
        QStringList texts;
        for (int id : Ids)
            texts << QString::number(id);
        return texts.join(QLatin1Char(','));
    }

    bool HasDateNavigator = false;
    TJournalDateNavigator DateNavigator;
    QStringList Calls;

private:
    int FCode;
    Tdm& FModule;
    TNavigatorTree* FTree;
};

// Each test gets its own directory, database file and module, so folders added by one test are not
// seen by the next. Section windows are made only when a test asks for one through Window().
class TdmNavigator : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir.isValid());
        // Both paths point into the temporary directory and are set before the engine starts and
        // the module is built, so whatever reads them from then on finds the test's directory.
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
        ruv::StartDatabaseEngine();
        file = (dir.path() + "/office.zt3").toStdString();
        // The template has to be on disk before the connection below opens it by name.
        schema::WriteTemplate(file);
        module = std::make_unique<Tdm>();
        TVelmDB& db = *module->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        ASSERT_TRUE(module->OpenTables());
        SignInAs(true, {}, {});
    }
    void TearDown() override
    {
        // Windows go first because each holds a reference to the module.
        for (auto& window : windows)
            window.reset();
        // The module is null when SetUp stopped at its first assertion, and already disconnected
        // when the test called Close(); both cases skip this block.
        if (module && module->Connected()) {
            for (TVelmDBTable* table : module->ZentvTables())
                table->SetActive(false);
            module->Zentv->SetConnected(false);
        }
        // The module is destroyed while the engine is still running.
        module.reset();
        ruv::StopDatabaseEngine();
        ResetLaunchSwitches();
    }

    void SignInAs(bool Administrator, std::vector<int> Permissions, QList<int> Folders)
    {
        TSignedInUser& user = module->CurrentUser;
        // Starting from a fresh user drops the rights and folders of an earlier sign-in, so a test
        // may call this again to change user.
        user = TSignedInUser();
        user.IsAdministrator = Administrator;
        user.Status = Administrator ? 1 : 3;
        // Permission numbers are offset by three in the user's array: permission 2 sets slot 5.
        for (int p : Permissions)
            user.Permissions[3 + p] = 1;
        user.FolderList = Folders;
        module->UserSignedIn = true;
    }
    int Top(int Type)
    {
        // An id of zero or less means there is no such folder yet, and one is then added under
        // parent 0.
        const int id = module->GetFolderIdByType(Type);
        return id > 0 ? id : Add(0, Type, QStringLiteral("Top"));
    }
    int Add(int Parent, int Type, const QString& Name, double Created = 0)
    {
        return module->AddFolder(Parent, Type, QString(), 0, Created, module->GetFolderTypeImageIndex(Type), Name);
    }
    void SetColumn(int Id, const char* Column, int Value)
    {
        TVelmDBTable& folders = *module->Folders;
        // Locate puts the table on the row that Edit and Post then change. A failed assertion
        // leaves only this helper, so the calling test carries on, with the row unchanged.
        ASSERT_TRUE(folders.Locate("id", TVariant::FromInteger(Id)));
        folders.Edit();
        folders.SetAsInteger(Column, Value);
        folders.Post();
    }
    TTreeRecordingWindow& Window(int Code)
    {
        // Code must be 0 to 13, as the array has 14 slots and the index is unchecked. The first
        // call builds the window and registers it with the module; later calls return the same
        // window, with its Calls still accumulating.
        auto& window = windows[size_t(Code)];
        if (!window) {
            window = std::make_unique<TTreeRecordingWindow>(Code, *module);
            module->SectionWindows[size_t(Code)] = window.get();
        }
        return *window;
    }
    // Every node the tree shows once each level is read.
    std::set<QString> Shown(TNavigatorTree& Tree)
    {
        // A set merges equal names, so two folders called "Top" count once and the order shown is
        // lost.
        std::set<QString> names;
        WalkNavigatorNodes(Tree, true, [&](TNavNode* node) {
            names.insert(node->Data()->Name);
            return false;
        });
        return names;
    }
    // Closes the database, so ztsql may read the file (ZT_ZTSQL).
    void Close()
    {
        // The module itself stays alive but disconnected, so TearDown finds nothing left to close.
        for (auto& window : windows)
            window.reset();
        for (TVelmDBTable* table : module->ZentvTables())
            table->SetActive(false);
        module->Zentv->SetConnected(false);
    }
    std::string Ztsql(const std::string& Sql)
    {
        // A failing exit code is reported with the statement but does not stop the test; whatever
        // was printed is still returned.
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, file});
        EXPECT_EQ(result.exitCode, 0) << Sql;
        return result.output;
    }
    TNavNode* Node(TNavigatorTree& Tree, int Id) { return module->FindLoadedNodeById(&Tree, Id); }
    QString Static(TNavigatorTree& Tree, TNavNode* Node)
    {
        // Reads through the tree's index, as a view would; a node with no such text gives an empty
        // string.
        return Tree.IndexOf(Node).data(kStaticTextRole).toString();
    }

    // Members are destroyed in reverse order, so the directory is removed last, after the module
    // and windows that use its file.
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::string file;
    std::unique_ptr<Tdm> module;
    std::array<std::unique_ptr<TTreeRecordingWindow>, 14> windows;
};
