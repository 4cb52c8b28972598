// The folder visibility rule as one table of cases: who sees the children
// of which node, and which child rows.
#include "app/folders/folder_visibility.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Runs the visibility rules on hand-built viewers, each with just the rights a case needs. The
// first test asks the node question and the child question for pairs of types, and the second pins
// the permission number behind each type. The third turns to the chooser, with one permission at a
// time, and then checks that the allowed list, the flag for a node below an allowed folder and the
// administrator still get through.
TFolderViewer Viewer(bool administrator, std::set<int> permissions, QList<int> allowed = {})
{
    TFolderViewer viewer;
    viewer.Administrator = administrator;
    // Captured by value, since the callback outlives the parameter.
    viewer.HasPermission = [permissions](int p) { return permissions.count(p) == 1; };
    viewer.AllowedFolders = allowed;
    return viewer;
}

TEST(FolderVisibility, OneTableOfCases)
{
    const TFolderViewer administrator = Viewer(true, {});
    const TFolderViewer notesUser = Viewer(false, {4});
    // The permission set is empty, so what this viewer sees comes from the list or from the flag
    // the case passes.
    const TFolderViewer listUser = Viewer(false, {}, {41});  // one notebook, id 41
    const TFolderViewer tasksUser = Viewer(false, {3});
    const TFolderViewer nobody = Viewer(false, {});

    const struct {
        const char* name;
        // Refers to the viewers above, which must outlive the table.
        const TFolderViewer& viewer;
        TFolderType nodeType;
        // Said of the node, not of the child, and set by hand here; neither function works it out
        // from the allowed list.
        bool nodeBelowAllowed;
        bool childrenLoaded;
        TFolderType childType;
        int childId;
        bool childShown;
    } cases[] = {
        {"administrator: the notes top folder and a notebook", administrator, 200, false, true, 201, 9, true},
        {"administrator: a folder of a section without rights", administrator, 1500, false, true, 1501, 9, true},
        {"notes right, no list: the top folder opens", notesUser, 200, false, true, 202, 9, true},
        {"notes right, no list: a notebook is not shown", notesUser, 200, false, true, 201, 9, false},
        {"notes right: a notebook's own children stay closed", notesUser, 201, false, false, 202, 10, true},
        {"notes right: the tasks section stays closed", notesUser, 300, false, false, 301, 9, false},
        {"a listed notebook is shown under the top folder", listUser, 200, false, false, 201, 41, true},
        {"a notebook not in the list is not", listUser, 200, false, false, 201, 42, false},
        {"a node below an allowed folder opens and shows all", listUser, 201, true, true, 201, 77, true},
        {"a document below an allowed folder", listUser, 201, true, true, 202, 78, true},
        {"deleted tasks with the tasks right", tasksUser, 5300, false, true, 5300, 90, true},
        {"deleted tasks without the tasks right", notesUser, 5300, false, false, 5300, 90, false},
        {"deleted notes with the notes right", notesUser, 5900, false, true, 5900, 91, true},
        {"no right at all", nobody, 200, false, false, 202, 9, false},
        {"the mail inbox without the mail right", nobody, 1310, false, false, 1310, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderChildrenVisible(c.nodeType, c.viewer, c.nodeBelowAllowed), c.childrenLoaded);
        // Asked even where the node's children are not loaded, as the two functions do not consult
        // each other: for the notes user node 201 stays closed, yet child 202 passes on permission
        // 4.
        EXPECT_EQ(FolderChildVisible(c.childType, c.childId, c.viewer, c.nodeBelowAllowed), c.childShown);
    }
}

TEST(FolderVisibility, PermissionsOfEachType)
{
    const struct {
        TFolderType type;
        // 0 in node or child means that the type opens or shows nothing by permission: 200 opens
        // with 4 but has child 0, while 202 and 5900 have 4 in both.
        int node;
        int child;
    } cases[] = {{100, 5, 0},    {102, 5, 5},    {101, 0, 0},   {200, 4, 0},   {202, 4, 4},    {300, 3, 0},
                 {302, 0, 0},    {400, 8, 0},    {402, 8, 8},   {500, 6, 0},   {502, 6, 6},    {600, 2, 0},
                 {1100, 7, 0},   {1200, 11, 0},  {1500, 12, 0}, {1700, 103, 0}, {1740, 103, 103}, {1300, 9, 0},
                 {1310, 9, 9},   {1370, 9, 9},   {1801, 9, 9},  {1901, 9, 9},  {1301, 0, 0},   {5100, 7, 7},
                 {5200, 11, 11}, {5300, 3, 3},   {5500, 12, 12}, {5600, 2, 2}, {5700, 103, 103}, {5800, 1, 1},
                 {5900, 4, 4},   {5910, 8, 8},   {5920, 6, 6},  {5930, 5, 5},  {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(NodePermissionOf(c.type), c.node) << c.type;
        EXPECT_EQ(ChildPermissionOf(c.type), c.child) << c.type;
    }
}

TEST(FolderVisibility, TheChooserOpensAndShowsFewerTypesByPermission)
{
    // The mail user (9) and the finance user (103); nothing below an allowed
    // folder, no folder allowed.
    const auto viewer = [](int permission) {
        TFolderViewer v;
        // Administrator stays false and the allowed list empty, so only this one permission can
        // make a case true.
        v.HasPermission = [permission](int p) { return p == permission; };
        return v;
    };
    const struct {
        TFolderType type;
        int permission;
        bool opens, shows;
    } cases[] = {
        {1300, 9, true, false},  {1360, 9, true, true},   {1370, 9, false, false}, {1801, 9, false, false},
        {1901, 9, false, false}, {1740, 103, true, true}, {1700, 103, true, false}, {5700, 103, false, false},
        {102, 5, true, true},    {601, 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // 1370 with permission 9 is refused here, although the navigator opens it with the same
        // permission.
        EXPECT_EQ(ChooserChildrenVisible(c.type, viewer(c.permission), false), c.opens);
        EXPECT_EQ(ChooserChildVisible(c.type, 77, viewer(c.permission), false), c.shows);
        // The navigator's own rule opens and shows more.
        EXPECT_TRUE(FolderChildrenVisible(c.type, viewer(c.permission), false) || !c.opens);
    }
    // The callback accepts 0, the number an ordinary folder such as 601 gets from the chooser
    // tables, but holds refuses 0 before asking, so row 77 shows through the list alone.
    TFolderViewer allowed = viewer(0);
    allowed.AllowedFolders = {77};
    EXPECT_TRUE(ChooserChildVisible(601, 77, allowed, false));
    EXPECT_TRUE(ChooserChildrenVisible(601, allowed, true));
    // HasPermission stays empty; the administrator flag is tested first, so it is not called. 5700
    // is in neither chooser table.
    TFolderViewer administrator;
    administrator.Administrator = true;
    EXPECT_TRUE(ChooserChildVisible(5700, 1, administrator, false));
}

}  // namespace
