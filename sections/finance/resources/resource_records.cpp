// The resource record's rules (see resource_records.h).
#include "sections/finance/resources/resource_records.h"

#include "app/users/permissions.h"

#include <cmath>

// Holds the fixed tables of a resource (kinds, access types, rights) and converts its stored forms
// to and from lists and times. The lookups search those tables in order, and WriteItemSettings
// relies on ResourceRightOf to decide which codes may be written. Rights and folders share their
// stored format with the users:: functions, which do the reading. Time-block links and working
// times are converted here alone, and the column helpers at the end build field names from a
// weekday number.
const std::vector<TResourceKind>& ResourceKinds()
{
    static const std::vector<TResourceKind> kinds{
        {kResourcePerson, "Person/User", 543},
        {kResourceProduct, "Product", 544},
        {kResourceService, "Service", 542},
    };
    return kinds;
}

// The pointer leads into the static table: it stays valid for the whole run and must not be
// deleted. An unknown type gives nullptr, so callers have to test it.
const TResourceKind* ResourceKindOf(int ItemType)
{
    for (const TResourceKind& kind : ResourceKinds())
        if (kind.ItemType == ItemType)
            return &kind;
    return nullptr;
}

const std::vector<TResourceStatus>& ResourceStatuses()
{
    static const std::vector<TResourceStatus> statuses{
        {kStatusNoSignIn, "No Sign In", "Is not a user.", ""},
        {kStatusAdministrator, "DB Administrator", "Access to everything.", "Administrator"},
        {kStatusManager, "Manager", "Restrict by Actions. Access selective folders and Calendar resources.", "Manager"},
        {kStatusRestricted, "Restricted Sign In",
         "Restrict by Actions. Access selective folders and only access own Calendar.", "Sign-In"},
    };
    return statuses;
}

// An empty result has two meanings, a resource without sign-in, whose list text is "", or a status
// not in the table.
QString ResourceStatusListText(int Status)
{
    for (const TResourceStatus& status : ResourceStatuses())
        if (status.Value == Status)
            return QString::fromLatin1(status.ListText);
    return {};
}

const std::vector<TResourceRight>& ResourceRights()
{
    // The code is also the right's place in the stored block, byte 3 + Code, so renumbering a
    // right would hand its stored grants to another one. Codes must be unique but need not ascend
    // within a section. The rows of one section stay together, in the order of
    // ResourceRightsGroups(), and the highest code, 113, lands on byte 116.
    static const std::vector<TResourceRight> rights{
        {"Database", 13, "Import"},
        {"Database", 14, "Export"},
        {"Database", 15, "Backup"},
        {"Database", 16, "Restore"},
        {"Database", 17, "Repair"},
        {"Database", 18, "Compact"},
        {"Database", 113, "Build Search Index"},
        {"Database", 21, "Search: Advanced SQL"},
        {"Database", 111, "Access Outlook for sync, import or export"},
        {"Database", 112, "Access PocketPC for sync, import or export"},
        {"General", 19, "Print"},
        {"General", 22, "Search: Simple"},
        {"General", 23, "Add Related Links"},
        {"General", 24, "Delete Related Links"},
        {"General", 58, "Add Flag Markers"},
        {"General", 59, "Edit Flag Markers"},
        {"General", 60, "Delete Flag Markers"},
        {"Calendar", 1, "Access Calendar"},
        {"Calendar", 31, "Add Appointments"},
        {"Calendar", 32, "Edit Appointments"},
        {"Calendar", 33, "Delete Appointments"},
        {"Calendar", 87, "Add Appointment Types"},
        {"Calendar", 88, "Edit Appointment Types"},
        {"Calendar", 89, "Delete Appointment Types"},
        {"Calendar", 67, "Add Appointment Categories"},
        {"Calendar", 68, "Edit Appointment Categories"},
        {"Calendar", 69, "Delete Appointment Categories"},
        {"Contacts", 2, "Access Contacts"},
        {"Contacts", 92, "Access Items in Contacts Root"},
        {"Contacts", 34, "Add Contacts"},
        {"Contacts", 35, "Edit Contacts"},
        {"Contacts", 36, "Delete Contacts"},
        {"Finance", 103, "Access Finance"},
        {"Finance", 110, "Access Items in Finance Root"},
        {"Finance", 104, "Add Transactions"},
        {"Finance", 105, "Edit Transactions"},
        {"Finance", 106, "Delete Transactions"},
        {"Finance", 107, "Add Spreadsheets"},
        {"Finance", 108, "Edit Spreadsheets"},
        {"Finance", 109, "Delete Spreadsheets"},
        {"Zire", 7, "Access Bookmarks"},
        {"Zire", 97, "Access Items in Bookmarks Root"},
        {"Zire", 37, "Add Bookmarks"},
        {"Zire", 38, "Edit Bookmarks"},
        {"Zire", 39, "Delete Bookmarks"},
        {"Journal", 5, "Access Journal"},
        {"Journal", 43, "Add Journal"},
        {"Journal", 44, "Edit Journal"},
        {"Journal", 45, "Delete Journal"},
        {"Mailer", 9, "Access Mailer"},
        {"Mailer", 99, "Access Items in Mailer Root"},
        {"Mailer", 84, "Manage Mail Accounts"},
        {"Mailer", 85, "Manage Mail Rules"},
        {"Mailer", 79, "Open Mail"},
        {"Mailer", 80, "Receive Mail"},
        {"Mailer", 81, "Send Mail"},
        {"Mailer", 82, "Reply Mail"},
        {"Mailer", 83, "Forward Mail"},
        {"Mailer", 86, "Compose Mail"},
        {"Mailer", 102, "Delete Mail"},
        {"Zurezuvid", 8, "Access Zurezuvid"},
        {"Zurezuvid", 49, "Add Zurezuvid"},
        {"Zurezuvid", 50, "Edit Zurezuvid"},
        {"Zurezuvid", 51, "Delete Zurezuvid"},
        {"Planner", 6, "Access Planner"},
        {"Planner", 46, "Add Planner"},
        {"Planner", 47, "Edit Planner"},
        {"Planner", 48, "Delete Planner"},
        {"Planner", 70, "Add Event Categories"},
        {"Planner", 71, "Edit Event Categories"},
        {"Planner", 72, "Delete Event Categories"},
        {"Resources", 12, "Access Resources"},
        {"Resources", 90, "Access Items in Resources Root"},
        {"Resources", 25, "Add Resources"},
        {"Resources", 26, "Edit Resources"},
        {"Resources", 27, "Delete Resources"},
        {"Resources", 76, "Add Resource Types"},
        {"Resources", 77, "Edit Resource Types"},
        {"Resources", 78, "Delete Resource Types"},
        {"Resources", 73, "Add Resource Categories"},
        {"Resources", 74, "Edit Resource Categories"},
        {"Resources", 75, "Delete Resource Categories"},
        {"Reports", 10, "Access Reports"},
        {"Reports", 20, "Run Reports"},
        {"Reports", 52, "Add Reports"},
        {"Reports", 53, "Edit Reports"},
        {"Reports", 54, "Delete Reports"},
        {"Vuzezu", 4, "Access Vuzezu"},
        {"Vuzezu", 40, "Add Vuzezu"},
        {"Vuzezu", 41, "Edit Vuzezu"},
        {"Vuzezu", 42, "Delete Vuzezu"},
        {"Tasks", 3, "Access Tasks"},
        {"Tasks", 93, "Access Items in Tasks Root"},
        {"Tasks", 28, "Add Tasks"},
        {"Tasks", 29, "Edit Tasks"},
        {"Tasks", 30, "Delete Tasks"},
        {"Tasks", 61, "Add Task Types"},
        {"Tasks", 62, "Edit Task Types"},
        {"Tasks", 63, "Delete Task Types"},
        {"Tasks", 64, "Add Task Categories"},
        {"Tasks", 65, "Edit Task Categories"},
        {"Tasks", 66, "Delete Task Categories"},
        {"Vault", 11, "Access Vault"},
        {"Vault", 101, "Access Items in Vault Root"},
        {"Vault", 55, "Add Vault"},
        {"Vault", 56, "Edit Vault"},
        {"Vault", 57, "Delete Vault"},
    };
    return rights;
}

// The first match counts, which is enough while codes are unique. Gaps in the numbering, such as
// 91, give nullptr.
const TResourceRight* ResourceRightOf(int Code)
{
    for (const TResourceRight& right : ResourceRights())
        if (right.Code == Code)
            return &right;
    return nullptr;
}

// The offset is known to users::PermissionGranted for reading and to WriteItemSettings for
// writing; the two have to agree.
bool ItemSettingsGrants(const QByteArray& Block, int Code) { return users::PermissionGranted(Block, Code); }

// Returns a changed copy and leaves Stored as it was. Codes named in neither list keep their
// stored value, so a caller that wants a right withdrawn must put it in Refused.
QByteArray WriteItemSettings(const QByteArray& Stored, const QList<int>& Granted, const QList<int>& Refused)
{
    // A block of another length, an empty one included, is replaced by zeros, which keeps the
    // writes below inside the buffer. A block of the right length is kept, along with the bytes
    // that belong to no listed right.
    QByteArray block = Stored.size() == kItemSettingsSize ? Stored : QByteArray(kItemSettingsSize, '\0');
    const auto set = [&block](int Code, char Value) {
        // Unlisted codes are dropped before they become an index: 13 writes byte 16, while 91 or
        // 5000 writes nothing.
        if (ResourceRightOf(Code))
            block[3 + Code] = Value;
    };
    // Refusals go first, so a code found in both lists ends up granted.
    for (int code : Refused)
        set(code, 0);
    for (int code : Granted)
        set(code, 1);
    return block;
}

QList<int> ReadFolderSettings(const QByteArray& Stored)
{
    QList<int> ids = users::ReadFolderList(Stored);
    // removeLast() needs a non-empty list, so this depends on ReadFolderList returning the closing
    // entry even when no folder is stored.
    ids.removeLast();  // the closing -1 the data module keeps
    return ids;
}

QByteArray WriteFolderSettings(const QList<int>& Ids) { return users::WriteFolderList(Ids); }

QStringList ReadTimeBlockLinks(const QString& Stored)
{
    QStringList ids;
    // Turning each carriage return into a line feed makes all line-end styles alike. "5\r\n7\r\n"
    // becomes "5\n\n7\n\n", and the blank pieces between and after the ids are skipped, leaving 5
    // and 7. The copy is needed because replace() works in place.
    for (const QString& line : QString(Stored).replace(QLatin1Char('\r'), QLatin1Char('\n')).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            ids << line.trimmed();
    return ids;
}

// Every id is closed by a line end, the last one too, and no ids give an empty text. The ids are
// written as they come; ReadTimeBlockLinks trims them and drops blank ones.
QString WriteTimeBlockLinks(const QStringList& ResourceIds)
{
    QString text;
    for (const QString& id : ResourceIds)
        text += id + QStringLiteral("\r\n");
    return text;
}

// Gives the time as a fraction of a day: 9:30 is 570 minutes, and 570 / 1440.0 is about 0.3958.
// The divisor must stay a double, or integer division would turn every time below 24 hours into 0.
// The range is not checked, so 24:00 gives 1.0, which WorkingTimeOfDay reads back as 0.
double WorkingTimeValue(int Hours, int Minutes) { return (Hours * 60 + Minutes) / 1440.0; }

// Drops the whole days and keeps the time: 2.75 gives 0.75. The fabs is for values before day
// zero, where -1.25 leaves -0.25 and the time is 0.25.
double WorkingTimeOfDay(double Stored) { return std::fabs(Stored - std::trunc(Stored)); }

namespace {

// These are the beginnings of column names, not display text, so they must not be translated.
// Index 0 is Monday and 6 is Sunday.
const char* const weekdays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The range test comes before the array access. A day outside 0 to 6 gives an empty name, which
// callers must not use as a column.
QString dayColumn(int Day, const char* Suffix)
{
    return Day >= 0 && Day < 7 ? QString::fromLatin1(weekdays[Day]) + QLatin1String(Suffix) : QString();
}

}  // namespace

// Day 0 gives "Mon_IsWorkDay". QDate::dayOfWeek() counts Monday as 1, so its result needs 1 taken
// off before it is passed here or to the two functions below.
QString WorkDayColumn(int Day) { return dayColumn(Day, "_IsWorkDay"); }
QString DayBeginsColumn(int Day) { return dayColumn(Day, "_DayBegins"); }
QString DayEndsColumn(int Day) { return dayColumn(Day, "_DayEnds"); }
