// The folder visibility rule (see folder_visibility.h).
#include "app/folders/folder_visibility.h"

namespace {

// Answers the visibility questions from permission tables keyed by folder type. find turns a type
// into a permission number, holds asks the viewer about it, and the visibility functions join that
// with the administrator flag, the allowed list and the flag the caller passes. The navigator pair
// goes through NodePermissionOf and ChildPermissionOf, which fall back on kDeletedItems; the
// chooser pair reads its own tables directly and so does not open deleted-items folders by
// permission.
struct TTypePermission {
    TFolderType Type;
    int Permission;
};

// Deleted-items folders open with their section's permission in both steps.
constexpr TTypePermission kDeletedItems[] = {{5100, 7}, {5200, 11}, {5300, 3}, {5500, 12}, {5600, 2}, {5700, 103},
                                             {5800, 1}, {5900, 4},  {5910, 8}, {5920, 6},  {5930, 5}};

constexpr TTypePermission kNodes[] = {
    {100, 5},  {102, 5},  {200, 4},    {202, 4},    {300, 3},  {400, 8},  {402, 8},  {500, 6},  {502, 6},
    {600, 2},  {1100, 7}, {1200, 11},  {1500, 12},  {1700, 103}, {1740, 103}, {1300, 9}, {1310, 9}, {1320, 9},
    {1330, 9}, {1340, 9}, {1350, 9},   {1360, 9},   {1370, 9}, {1801, 9}, {1901, 9},
};

// Top folders such as 200 are left out, so a permission opens them as nodes but does not show them
// as child rows.
constexpr TTypePermission kChildren[] = {
    {102, 5},  {202, 4},  {402, 8},  {502, 6},  {1740, 103}, {1310, 9}, {1320, 9},
    {1330, 9}, {1340, 9}, {1350, 9}, {1360, 9}, {1370, 9},   {1801, 9}, {1901, 9},
};

constexpr TTypePermission kChooserNodes[] = {
    {100, 5},  {102, 5},  {200, 4},   {202, 4},   {300, 3},    {400, 8},    {402, 8},  {500, 6},
    {502, 6},  {600, 2},  {1100, 7},  {1200, 11}, {1500, 12},  {1700, 103}, {1740, 103}, {1300, 9},
    {1310, 9}, {1320, 9}, {1330, 9},  {1340, 9},  {1350, 9},   {1360, 9},
};

constexpr TTypePermission kChooserChildren[] = {
    {1740, 103}, {102, 5}, {202, 4}, {402, 8}, {502, 6}, {1310, 9}, {1320, 9}, {1330, 9}, {1340, 9}, {1350, 9}, {1360, 9},
};

template <size_t N>
int find(const TTypePermission (&table)[N], TFolderType type)
{
    for (const TTypePermission& entry : table)
        if (entry.Type == type)
            return entry.Permission;
    // 0 stands for no permission, and holds refuses it without asking the viewer.
    return 0;
}

bool holds(const TFolderViewer& viewer, int permission)
{
    // Calling an empty std::function throws, so a viewer without a HasPermission callback must be
    // caught first.
    return permission > 0 && viewer.HasPermission && viewer.HasPermission(permission);
}

}  // namespace

int NodePermissionOf(TFolderType Type)
{
    const int node = find(kNodes, Type);
    // 5300 is not in kNodes, so the first lookup gives 0 and the second gives 3.
    return node ? node : find(kDeletedItems, Type);
}

int ChildPermissionOf(TFolderType Type)
{
    const int child = find(kChildren, Type);
    return child ? child : find(kDeletedItems, Type);
}

bool FolderChildrenVisible(TFolderType NodeType, const TFolderViewer& Viewer, bool NodeBelowAllowedFolder)
{
    return Viewer.Administrator || holds(Viewer, NodePermissionOf(NodeType)) || NodeBelowAllowedFolder;
}

bool FolderChildVisible(TFolderType ChildType, int ChildId, const TFolderViewer& Viewer, bool NodeBelowAllowedFolder)
{
    // An ordinary folder such as 201 has permission 0 here, so for a user who is not an
    // administrator it shows only through its own id in the list or the node's flag.
    return Viewer.Administrator || holds(Viewer, ChildPermissionOf(ChildType)) ||
           Viewer.AllowedFolders.contains(ChildId) || NodeBelowAllowedFolder;
}

bool ChooserChildrenVisible(TFolderType NodeType, const TFolderViewer& Viewer, bool NodeBelowAllowedFolder)
{
    return Viewer.Administrator || holds(Viewer, find(kChooserNodes, NodeType)) || NodeBelowAllowedFolder;
}

bool ChooserChildVisible(TFolderType ChildType, int ChildId, const TFolderViewer& Viewer, bool NodeBelowAllowedFolder)
{
    return Viewer.Administrator || holds(Viewer, find(kChooserChildren, ChildType)) ||
           Viewer.AllowedFolders.contains(ChildId) || NodeBelowAllowedFolder;
}
