// The sign-in side of a resource as plain rules: what the editor's
// Permissions page shows (the fifteen groups of the rights list with their
// icons, the groups of the accessible folders by folder type, the ten
// sections a folder can be assigned from), when its commands are enabled,
// the checks before a sign-in choice is saved, and the rule that keeps at
// least one administrator in a database: the resources window's delete and
// the editor's save both ask it before they write.
//
// The stored forms themselves (the 308-byte block, the folder list, the
// calendars text) are resource_records.h's; the window that uses these rules
// is resource_editor_permissions.cpp, the resource commands
// resource_commands.cpp. No Qt widgets here, so the rules are tested headless.
#pragma once

#include <QList>
#include <QString>

#include <vector>

class TVelmDB;

// ---- The rights list.
struct TRightsGroup {
    const char* Caption;  // "Database"; also the Section of its rights in ResourceRights()
    int Icon;             // folder image
};
// The fifteen groups under "Allowed Actions", in the list's order.
const std::vector<TRightsGroup>& ResourceRightsGroups();
inline constexpr char kRightsRootCaption[] = "Allowed Actions";
inline constexpr int kRightsRootIcon = 12;

// ---- The folders list.
struct TFolderGroup {
    QString Caption;  // empty: the folder goes to the top level
    int Icon = -1;
};
// The group a folder of FolderType is listed under.
TFolderGroup ResourceFolderGroupOf(int FolderType);

struct TAssignFolderSection {
    const char* Caption;  // "Contacts"
    int TopFolderType;
    int FolderType;
};
// The "Assign Folder" menu: ten sections in menu order.
const std::vector<TAssignFolderSection>& AssignFolderSections();

// ---- Enabling of the lists and their commands.
enum TPermissionsTab { ptActions = 0, ptFolders = 1, ptCalendars = 2 };
struct TPermissionsState {
    bool Administrator = false;  // the signed-in user
    int Status = 0;              // the access type chosen in the editor
    int Tab = ptActions;
    bool FoldersSelected = false;  // a node of the folders list is selected
    bool TabListEmpty = true;      // the list of the current tab has no node
};
struct TPermissionsEnabling {
    bool Lists = false;
    bool AssignFolder = false;
    bool RemoveFolder = false;
    bool All = false;
    bool None = false;
};
TPermissionsEnabling PermissionsEnabling(const TPermissionsState& State);

// ---- The checks before a sign-in choice is saved.
enum class TSignInFocus { None, UserName, Password };
struct TSignInChoice {
    int Status = 0;
    QString UserName;
    bool PasswordTyped = false;   // the password field holds a text
    bool PasswordStored = false;  // the row holds a stored password
    bool DatabaseSignIn = false;  // "dbmode" is "signin"
};
struct TSignInCheck {
    bool Ok = true;
    QString Message;  // kind Error
    TSignInFocus Focus = TSignInFocus::None;
};
// The two checks in order: a complete user name and password for every
// sign-in type, and a manager or restricted user only once the database
// signs in.
TSignInCheck CheckSignInChoice(const TSignInChoice& Choice);

// ---- At least one administrator.
// Said when a delete or a save would leave the database without a row of
// status 1.
extern const QString kOnlyAdministratorMessage;
// True when Administrators (the ids of the rows of status 1) is not empty
// and every one of them is in Removed: taking those rows away (deleting
// them, or saving one with another access type) leaves no administrator.
bool LeavesNoAdministrator(const QList<int>& Administrators, const QList<int>& Removed);
// The ids of the Resources rows of status 1. The engine's errors reach the
// caller.
QList<int> ResourceAdministratorIds(TVelmDB& Database);
// The number of Resources rows.
int ResourceRowCount(TVelmDB& Database);
