// What the chooser's tests share: the link tests' data module (template
// database open, a signed-in user), a fixture of one row of every kind and
// a few contact folders, and readers of the dialog's tree and list.
#pragma once

#include "app/datamodule/dm_links_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "base/datetime/datetime.h"
#include "app/choosers/choose_folder_form.h"

#include <QTreeWidget>

#include <map>

// Fills the database with known rows before each test and gives the tests ways to read and steer
// the dialog. SetUp opens the module through the base fixture and then runs FillRows, which stores
// the new ids in the members and in kinds, from which the tests build their expected links.
// NodeNamed finds a tree node by name for Select, while TreeNames and ListRows turn the tree and
// the list into plain strings that can be compared at once.
class TChooserFixture : public TdmItemLinks {
protected:
    void SetUp() override
    {
        // The base must run first, since FillRows writes through the module it sets up.
        TdmItemLinks::SetUp();
        FillRows();
    }

    // Parents come before children and folders before their records, because each row stores the
    // id of the one above it.
    void FillRows()
    {
        // Most tests look as the administrator, who sees every folder.
        module->CurrentUser.IsAdministrator = true;
        contactsTop = Top(600, "Contacts");
        friends = module->AddFolder(contactsTop, 601, QString(), 1, 0, 0, "Friends");
        closeFriends = module->AddFolder(friends, 601, QString(), 2, 0, 0, "Close Friends");
        work = module->AddFolder(contactsTop, 601, QString(), 1, 0, 0, "Work");
        // Friends first, Work second among the contact folders.
        for (const auto& [id, order] : {std::pair{friends, 1}, std::pair{work, 2}}) {
            // Locate makes the folder the current row, and Edit, SetAsInteger and Post then act on
            // that row; without it another folder would get the order.
            ASSERT_TRUE(module->Folders->Locate("id", TVariant::FromInteger(id)));
            module->Folders->Edit();
            module->Folders->SetAsInteger("order", order);
            ASSERT_TRUE(module->Folders->Post());
        }
        ann = AddRow(*module->Contacts, {{"FileAs", "Ann"}, {"Folder", friends}, {"PrimaryEmailAddress", "ann@example.org"}});
        joann = AddRow(*module->Contacts,
                       {{"FileAs", "Joann"}, {"Folder", friends}, {"PrimaryEmailAddress", "joann@example.org"}});
        // Has no address on purpose: it is listed with the contacts but must be absent in address
        // mode.
        AddRow(*module->Contacts, {{"FileAs", "Nomail"}, {"Folder", friends}});
        AddRow(*module->Contacts, {{"FileAs", "Walter"}, {"Folder", work}, {"PrimaryEmailAddress", "w@work.org"}});

        const int tasksTop = Top(300, "Tasks");
        taskFolder = module->AddFolder(tasksTop, 301, QString(), 1, 0, 0, "Chores");
        // The line break in Status lets a test tell the list, which shows the first line, from the
        // preview, which shows both.
        kinds[302] = {AddRow(*module->TaskEvents, {{"Subject", "Sweep"}, {"FolderId", taskFolder},
                                                   {"Status", "first line\nsecond line"}}),
                      taskFolder};
        kinds[602] = {ann, friends};
        // The fraction is the time of day: 0.75 is 18:00. It must not show in the journal's link.
        journalDay = EncodeDate(2026, 12, 19) + 0.75;
        // The second number is 0 for kinds whose link holds no folder id.
        kinds[102] = {module->AddFolder(Top(100, "Journal"), 102, QString(), 1, journalDay, 0, "Saturday"), 0};
        kinds[202] = {module->AddFolder(Top(200, "Notes"), 202, QString(), 1, 0, 0, "A note"), 0};
        const int map = module->AddFolder(Top(400, "Maps"), 402, QString(), 1, 0, 0, "Map");
        kinds[403] = {AddRow(*module->MindMapRecs, {{"TitleText", "Block"}, {"MindMapId", map}}), map};
        const int planner = module->AddFolder(Top(500, "Planners"), 502, QString(), 1, 0, 0, "Plan");
        kinds[503] = {AddRow(*module->PlannerRecs, {{"Description", "Event"}, {"PlannerId", planner}}), planner};
        kinds[802] = {AddRow(*module->DayViewEvents, {{"Subject", "Meeting"}, {"ResourceID", "ann"},
                                                      {"StartDate", EncodeDate(2026, 12, 21) + 0.375}}),
                      0};
        // The folder numbers 31 to 34 are plain values with no folder made for them here; they
        // only have to turn up again in the links.
        kinds[1102] = {AddRow(*module->Bookmarks, {{"Title", "Site"}, {"FolderId", 31}, {"URL", "https://x.org"}}), 31};
        kinds[1400] = {AddRow(*module->EmailList, {{"Subject", "Hello"}, {"FolderId", 32}}), 32};
        kinds[1502] = {AddRow(*module->Resources, {{"Caption", "Room"}, {"FolderId", 33}}), 33};
        kinds[1750] = {AddRow(*module->FinanceTrans, {{"TransactionRef", "T1"}, {"FolderId", 34}}), 34};
    }

    // The section's top folder, made when the database has none.
    int Top(int Type, const char* Name)
    {
        // An id of 0 or less counts as not found, and a new folder is then added under parent 0.
        // An existing top folder keeps its own name, whatever Name says.
        const int id = module->GetFolderIdByType(Type);
        return id > 0 ? id : module->AddFolder(0, Type, QString(), 0, 0, 0, Name);
    }

    // Every node the tree shows, levels loaded, as "name" indented by level.
    static QStringList TreeNames(TNavigatorTree& Tree)
    {
        QStringList names;
        std::function<void(TNavNode*, int)> walk = [&](TNavNode* Node, int Level) {
            names << QString(Level * 2, ' ') + Node->Data()->Name;
            // The tree loads its levels on demand, so Count means something only after this call.
            Tree.Model()->LoadChildren(Node);
            for (int i = 0; i < Node->Count(); ++i)
                walk(Node->ChildAt(i), Level + 1);
        };
        for (int i = 0; i < Tree.Model()->RootCount(); ++i)
            walk(Tree.Model()->RootAt(i), 0);
        return names;
    }
    // Searches depth first and returns the first match, so of two nodes with the same name the
    // upper one wins. Levels are loaded only as far as the search gets; null means no such node.
    static TNavNode* NodeNamed(TNavigatorTree& Tree, const QString& Name)
    {
        std::function<TNavNode*(TNavNode*)> walk = [&](TNavNode* Node) -> TNavNode* {
            if (Node->Data()->Name == Name)
                return Node;
            Tree.Model()->LoadChildren(Node);
            for (int i = 0; i < Node->Count(); ++i)
                if (TNavNode* found = walk(Node->ChildAt(i)))
                    return found;
            return nullptr;
        };
        for (int i = 0; i < Tree.Model()->RootCount(); ++i)
            if (TNavNode* found = walk(Tree.Model()->RootAt(i)))
                return found;
        return nullptr;
    }
    // The list's rows as "name|details column|checked".
    static QStringList ListRows(QTreeWidget& List)
    {
        QStringList rows;
        for (int i = 0; i < List.topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = List.topLevelItem(i);
            QString row = item->text(0) + "|" + item->text(1);
            // The role holds a value only when the row has a check box, so rows outside address
            // mode get no third part.
            if (item->data(0, Qt::CheckStateRole).isValid())
                row += item->checkState(0) == Qt::Checked ? "|x" : "|-";
            rows << row;
        }
        return rows;
    }
    // Selects the node as a user would, so the dialog's change handling runs and fills the list. A
    // name that isn't found fails the test but leaves only this method; the caller goes on.
    void Select(TChooseFolderForm& Form, const QString& Name)
    {
        TNavNode* node = NodeNamed(*Form.vst, Name);
        ASSERT_NE(node, nullptr) << Name.toStdString();
        Form.vst->FocusAndSelect(node);
    }

    int contactsTop = 0, friends = 0, closeFriends = 0, work = 0, ann = 0, joann = 0, taskFolder = 0;
    double journalDay = 0;
    // Kind -> (id, folder) of the fixture's row of that kind.
    std::map<int, std::pair<int, int>> kinds;
};
