// The data module's per-database state: the file in the settings folder, the
// section of the main database and the signed-in user, and the trees' keys.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "engine/components/session.h"

#include "foundation/settings/velm_registry.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const bool statePictures = (UseProgramResources(ZentavoArtwork()), true);

// A tree of one expanded folder.
class TOneFolder : public TStateTree, public TStateTreeNode {
public:
    explicit TOneFolder(int Id) : FId(Id) {}
    int RootCount() const override { return 1; }
    TStateTreeNode* Root(int) const override { return const_cast<TOneFolder*>(this); }
    std::optional<int> RecordId() const override { return FId; }
    bool Expanded() const override { return FExpanded; }
    int ChildCount() const override { return 0; }
    TStateTreeNode* Child(int) const override { return nullptr; }
    void ResetAndExpand() override { FExpanded = true; }
    int FId;
    bool FExpanded = false;
};

TEST(TdmDatabaseState, KeepsEachDatabaseAndUserInItsOwnSection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    const auto signInAs = [&module](int id) {
        module.UserSignedIn = true;
        module.CurrentUser.Id = id;
    };

    module.SetMainDatabase("/home/ann/Office.zt3", "Zentv");
    signInAs(3);
    EXPECT_EQ(module.DatabaseStateSectionName(module.DatabaseFileName()), "Office3");
    module.DatabaseState.CurrentNoteID = 31;
    module.SaveDatabaseState(module.DatabaseFileName());
    TOneFolder expanded(12);
    expanded.FExpanded = true;
    module.SaveTreeExpandedNodes("ContactsTreeExpandedNodes", &expanded);

    // A MySQL database of the same name: state in "Office", trees in "Office0".
    module.SetMainDatabase("", "Office");
    signInAs(0);
    module.DatabaseState.CurrentNoteID = 5;
    module.SaveDatabaseState(module.DatabaseFileName());
    TOneFolder other(40);
    other.FExpanded = true;
    module.SaveTreeExpandedNodes("ContactsTreeExpandedNodes", &other);
    module.SaveTreeExpandedNodes("TasksTreeExpandedNodes", nullptr);

    TvelmRegistry registry(dir.path() + "/DatabaseStates.ini");
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } stored[] = {
        {"Office3", "CurrentNoteID", "31"},
        {"Office3", "ContactsTreeExpandedNodes", "12,"},
        {"Office", "CurrentNoteID", "5"},
        {"Office0", "ContactsTreeExpandedNodes", "40,"},
    };
    for (const auto& s : stored) {
        ASSERT_TRUE(registry.OpenKey(s.section, false));
        EXPECT_EQ(registry.ReadString(s.key), QString(s.value)) << s.section << " " << s.key;
    }
    ASSERT_TRUE(registry.OpenKey("Office0", false));
    EXPECT_FALSE(registry.ValueExists("TasksTreeExpandedNodes"));  // no tree, nothing written

    // The same file opened from another folder by user 3 finds its state.
    module.SetMainDatabase("/media/stick/Office.zt3", "Zentv");
    signInAs(3);
    module.DatabaseState = TDatabaseStateOptions();
    module.LoadDatabaseState(module.DatabaseFileName());
    EXPECT_EQ(module.DatabaseState.CurrentNoteID, 31);
    TOneFolder restored(12);
    module.LoadTreeExpandedNodes("ContactsTreeExpandedNodes", &restored);
    EXPECT_TRUE(restored.FExpanded);
    module.LoadTreeExpandedNodes("ContactsTreeExpandedNodes", nullptr);

    // No names at all: nothing is read.
    module.SetMainDatabase("", "");
    module.DatabaseState.CurrentNoteID = 77;
    module.LoadDatabaseState(module.DatabaseFileName());
    EXPECT_EQ(module.DatabaseState.CurrentNoteID, 77);
}

// While a database opens the settings still name the one before; the trees
// read and write the section of the database being opened, as its state
// does: a file's by its name, a server's by its database name.
TEST(TdmDatabaseState, TheTreesOfTheDatabaseBeingOpenedUseItsOwnSection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    ruv::StartDatabaseEngine();
    {
        Tdm module;
        module.SetMainDatabase(dir.path() + "/Before.zt3", "Zentv");
        module.Zentv->UseLocalEngine("Zentv");
        module.Zentv->SetDatabaseFileName((dir.path() + "/Opening.zt3").toStdString());
        TOneFolder local(21);
        local.FExpanded = true;
        module.SaveTreeExpandedNodes("NotesTreeExpandedNodes", &local);
        EXPECT_EQ(module.DatabaseStateSectionName(module.EngineDatabaseFileName()), "Opening0");

        module.Zentv->UseMySQL("Shared");
        module.Zentv->SetDatabaseFileName({});
        module.SetMainDatabase(dir.path() + "/Before.zt3", "Shared");
        TOneFolder server(22);
        server.FExpanded = true;
        module.SaveTreeExpandedNodes("NotesTreeExpandedNodes", &server);

        TvelmRegistry registry(dir.path() + "/DatabaseStates.ini");
        if (registry.OpenKey("Before0", false)) {
            EXPECT_FALSE(registry.ValueExists("NotesTreeExpandedNodes"));
        }
        ASSERT_TRUE(registry.OpenKey("Opening0", false));
        EXPECT_EQ(registry.ReadString("NotesTreeExpandedNodes"), "21,");
        ASSERT_TRUE(registry.OpenKey("Shared0", false));
        EXPECT_EQ(registry.ReadString("NotesTreeExpandedNodes"), "22,");

        // Restored while the server's database opens: its own folder.
        TOneFolder restored(22);
        module.LoadTreeExpandedNodes("NotesTreeExpandedNodes", &restored);
        EXPECT_TRUE(restored.FExpanded);
        TOneFolder notThere(21);
        module.LoadTreeExpandedNodes("NotesTreeExpandedNodes", &notThere);
        EXPECT_FALSE(notThere.FExpanded);
    }
    ruv::StopDatabaseEngine();
}

}  // namespace
