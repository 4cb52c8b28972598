// The sign-in rules of a resource (see resource_permissions.h).
#include "sections/finance/resources/resource_permissions.h"

#include "data/front/velm_db_query.h"
#include "sections/finance/resources/resource_records.h"

// Answers the Permissions page and the save and delete checks from fixed tables, decisions on
// plain structs and two queries. The tables are function-local statics handed out by const
// reference, so callers share one copy. PermissionsEnabling and CheckSignInChoice look only at the
// struct they are given and keep nothing between calls. The administrator rule takes two steps:
// ResourceAdministratorIds reads the ids, then LeavesNoAdministrator compares them with the ids
// about to go, so both must run before the write they guard.
const std::vector<TRightsGroup>& ResourceRightsGroups()
{
    // The captions must equal the Section texts of ResourceRights() letter for letter and stand in
    // the same order; the test walks both tables side by side.
    static const std::vector<TRightsGroup> groups{
        {"Database", 37}, {"General", 45},   {"Calendar", 10},  {"Contacts", 11}, {"Finance", 42},
        {"Zire", 22},     {"Journal", 13},   {"Mailer", 26},    {"Zurezuvid", 14}, {"Planner", 16},
        {"Resources", 40}, {"Reports", 39},  {"Vuzezu", 15},    {"Tasks", 17},    {"Vault", 24},
    };
    return groups;
}

TFolderGroup ResourceFolderGroupOf(int FolderType)
{
    // Matching is by exact type: 1310 falls through to Mailer, while 1370 and the top type 1500
    // reach the default, an empty caption with icon -1. Some captions differ from the rights
    // groups ("Journals" against "Journal"), so they cannot serve as a key between the two tables.
    switch (FolderType) {
    case 501: return {QStringLiteral("Planner"), 16};
    case 201: return {QStringLiteral("Vuzezu Notes"), 15};
    case 101: return {QStringLiteral("Journals"), 13};
    case 301: return {QStringLiteral("Tasks"), 17};
    case 1201: return {QStringLiteral("Vault"), 24};
    case 1101: return {QStringLiteral("Zire Bookmarks"), 22};
    case 1501: return {QStringLiteral("Resources"), 40};
    case 401: return {QStringLiteral("MindScape"), 14};
    case 601: return {QStringLiteral("Contacts"), 11};
    case 1301:
    case 1310:
    case 1320:
    case 1330:
    case 1340:
    case 1350:
    case 1360: return {QStringLiteral("Mailer"), 26};
    default: return {};
    }
}

const std::vector<TAssignFolderSection>& AssignFolderSections()
{
    static const std::vector<TAssignFolderSection> sections{
        {"Contacts", 600, 601}, {"Journal", 100, 101}, {"Zire", 1100, 1101},     {"Mailer", 1300, 1301},
        {"Zurezuvid", 400, 401}, {"Planner", 500, 501}, {"Resources", 1500, 1501}, {"Vuzezu", 200, 201},
        {"Tasks", 300, 301},    {"Vault", 1200, 1201},
    };
    return sections;
}

TPermissionsEnabling PermissionsEnabling(const TPermissionsState& State)
{
    TPermissionsEnabling on;
    // Everything below hangs on this flag. An administrator editing a DB Administrator or a
    // resource without sign-in gets all five results false.
    const bool restricted =
        State.Administrator && (State.Status == kStatusManager || State.Status == kStatusRestricted);
    on.Lists = restricted;
    on.AssignFolder = restricted;
    // The tab is left out on purpose of this condition: a selected folder enables the command
    // while another tab is in front.
    on.RemoveFolder = restricted && State.FoldersSelected;
    switch (State.Tab) {
    case ptActions:
        on.All = restricted;
        on.None = restricted;
        break;
    case ptFolders:
        on.All = restricted && !State.TabListEmpty;
        // Clearing folders works on a selection, not on the whole list, so a filled list with
        // nothing selected gives All true and None false.
        on.None = restricted && State.FoldersSelected;
        break;
    default:
        on.All = restricted && !State.TabListEmpty;
        on.None = restricted && !State.TabListEmpty;
        break;
    }
    return on;
}

TSignInCheck CheckSignInChoice(const TSignInChoice& Choice)
{
    TSignInCheck check;
    const bool signsIn = Choice.Status == kStatusAdministrator || Choice.Status == kStatusManager ||
                         Choice.Status == kStatusRestricted;
    if (signsIn && (Choice.UserName.isEmpty() || !(Choice.PasswordTyped || Choice.PasswordStored))) {
        check.Ok = false;
        check.Message = QStringLiteral("This resource is a \"Sign In\" so it must have a complete username and password.");
        // With both name and password missing the user name gets the focus, as it is tested first.
        check.Focus = Choice.UserName.isEmpty() ? TSignInFocus::UserName : TSignInFocus::Password;
        return check;
    }
    // Reached only with complete credentials. Focus stays None here because no field can cure the
    // refusal, and an administrator passes whatever the database mode.
    if ((Choice.Status == kStatusRestricted || Choice.Status == kStatusManager) && !Choice.DatabaseSignIn) {
        check.Ok = false;
        check.Message = Choice.Status == kStatusRestricted
                            ? QStringLiteral("This resource cannot be a normal \"Sign In\" because you haven't got an "
                                             "assigned Administrator to sign in as. Either make this resource as \"Not "
                                             "Sign In\" or make it as \"Administrator\".")
                            : QStringLiteral("This resource cannot be a \"Sign In\" Manager because you haven't got an "
                                             "assigned Administrator to sign in as. Either make this resource as \"Not "
                                             "Sign In\" or make it as \"Administrator\".");
    }
    return check;
}

const QString kOnlyAdministratorMessage = QStringLiteral(
    "This resource is the only DB Administrator of this database and cannot be removed or changed. Make another "
    "resource a DB Administrator first.");

bool LeavesNoAdministrator(const QList<int>& Administrators, const QList<int>& Removed)
{
    // Without this test an empty list would skip the loop and return true, refusing every removal
    // in a database that has no administrator to lose.
    if (Administrators.isEmpty())
        return false;
    // One survivor settles it: with administrators 4 and 7 and only 4 removed, 7 is not found and
    // the answer is false.
    for (int id : Administrators)
        if (!Removed.contains(id))
            return false;
    return true;
}

QList<int> ResourceAdministratorIds(TVelmDB& Database)
{
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT id FROM Resources WHERE Status = 1");
    query.Open();
    QList<int> ids;
    for (; !query.GetEof(); query.Next())
        ids << query.GetAsInteger("id");
    return ids;
}

int ResourceRowCount(TVelmDB& Database)
{
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT COUNT(*) AS n FROM Resources");
    query.Open();
    return query.GetEof() ? 0 : query.GetAsInteger("n");
}
