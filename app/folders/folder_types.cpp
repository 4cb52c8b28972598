// The folder type code table and the lookups over it (see folder_types.h).
#include "app/folders/folder_types.h"

#include "base/datetime/datetime_format.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// Null rather than an empty string, because FolderTreeText tests the pointer to decide between a
// fixed text and the caller's Name. Code that reads TreeText straight from a row must make the
// same test before building a string from it.
constexpr const char* kName = nullptr;  // the tree shows the row's Name
// Shared by rows with no caption of their own and by FolderTypeCaption as its fallback, so a
// caption of "Item" does not tell a known code from an unknown one.
constexpr const char* kItem = "Item";
constexpr const char* kItems = "Items";

// Code, section, role, singular, plural, tree text, image, top, style slot.
constexpr TFolderTypeInfo kFolderTypes[] = {
    {0, "none", "no folder type", kItem, kItems, kName, -1, 0, 0},
    {100, "journals", "top folder", "Journals", "Journals", kName, 13, 100, 1},
    {101, "journals", "folder", "Journals Folder", "Journals Folders", kName, 0, 100, 2},
    {102, "journals", "document: journal entry", "Journal Entry", "Journal Entries", kName, 1, 100, 3},
    {200, "notes", "top folder", "Notes", "Notes", "Notes", 15, 200, 4},
    {201, "notes", "folder (notebook)", "NoteBook", "NoteBooks", kName, 6, 200, 5},
    {202, "notes", "document: note", "Note", "Note Documents", kName, 5, 200, 6},
    {300, "tasks", "top folder", "Tasks", "Tasks", "Tasks", 17, 300, 7},
    {301, "tasks", "folder", "Tasks Folder", "Tasks Folders", kName, 9, 300, 8},
    {302, "tasks", "item kind: task", "Task", "Tasks Records", kName, -1, 300, 9},
    {400, "mind maps", "top folder", "Zurezuvid", "Zurezuvid", "Zurezuvid", 14, 400, 10},
    {401, "mind maps", "folder", "Zurezuvid Folder", "Zurezuvid Folders", kName, 4, 400, 11},
    {402, "mind maps", "document: mind map", "Zurezuvid Document", "Zurezuvid Documents", kName, 3, 400, 12},
    {403, "mind maps", "item kind: mind-map block", kItem, kItems, kName, -1, 400, 13},
    {500, "planner", "top folder", "Planners", "Planners", "Planners", 16, 500, 14},
    {501, "planner", "folder", "Planner Folder", "Planner Folders", kName, 8, 500, 15},
    {502, "planner", "document: year planner", "Planner Document", "Planner Documents", kName, 7, 500, 16},
    {503, "planner", "item kind: planner event", kItem, kItems, kName, -1, 500, 17},
    {600, "contacts", "top folder", "Contacts", "Contacts", "Contacts", 11, 600, 18},
    {601, "contacts", "folder", "Contacts Folder", "Contacts Folders", kName, 2, 600, 19},
    {602, "contacts", "item kind: contact", kItem, kItems, kName, -1, 600, 20},
    {700, "none", "code known only to the type tables", kItem, kItems, kName, -1, 700, 21},
    {701, "none", "code known only to the type tables", kItem, kItems, kName, -1, 700, 22},
    {702, "none", "code known only to the type tables (an item kind)", kItem, kItems, kName, -1, 700, 23},
    {800, "calendar", "top folder of appointments", "Appointments", "Appointments", kName, 10, 800, 24},
    {801, "calendar", "appointments folder", "Appointments Folder", "Appointments Folders", kName, 10, 800, 25},
    {802, "calendar", "item kind: appointment", "Appointment Record", "Appointment Records", kName, 10, 800, 26},
    {900, "phrases", "top folder of the phrases database", "Phrases", "Phrases", kName, 19, 900, 27},
    {901, "phrases", "folder of the phrases database", "Phrases Folder", "Phrases Folders", kName, 18, 900, 28},
    {902, "phrases", "document: phrase", "Phrase Document", "Phrase Documents", kName, 19, 900, 29},
    {1000, "icon library", "top folder of the icon database", kItem, kItems, kName, 21, 1000, 30},
    {1001, "icon library", "folder of the icon database", kItem, kItems, kName, 20, 1000, 31},
    {1100, "bookmarks", "top folder", "URLs", "URLs", "Bookmarks", 22, 1100, 32},
    {1101, "bookmarks", "folder", "URLs Folder", "URLs Folders", kName, 23, 1100, 33},
    {1102, "bookmarks", "item kind: bookmark", kItem, kItems, kName, -1, 1100, 34},
    {1200, "vault", "top folder", "Passwords", "Passwords", "Vault", 24, 1200, 41},
    {1201, "vault", "folder", "Passwords Folder", "Passwords Folders", kName, 25, 1200, 42},
    {1202, "vault", "item kind: vault entry", kItem, kItems, kName, -1, -1, 0},
    {1300, "mail", "top folder", "Mailer", "Mailer", "Messages", 26, 1300, 43},
    {1301, "mail", "folder", "Mailer Folder", "Mailer Folders", kName, 27, 1300, 44},
    {1310, "mail", "special folder: inbox", "Mail Received", "Mailer Received", "Inbox", 28, 1300, 45},
    {1320, "mail", "special folder: drafts and templates", "Mailer Drafts", "Mailer Drafts", "Drafts and Templates", 34,
     1300, 46},
    {1330, "mail", "special folder: outbox", "Mail To Be Sent", "Mail To Be Sent", "Outbox", 29, 1300, 47},
    {1340, "mail", "special folder: sent", "Mail Sent", "Mail Sent", "Sent", 30, 1300, 48},
    {1350, "mail", "special folder: deleted mail", "Mail Deleted", "Mailer Deletions", "Deleted", 31, 1300, 49},
    {1360, "mail", "special folder: spam", "Mailer Spam", "Mailer Spam", "Spam", 33, 1300, 50},
    {1370, "mail", "special folder: support messages", "VLM Message", "VLM Messages", "VLM", 53, 1300, 61},
    {1400, "mail", "item kind: mail message", "Mail Message", "Mail Messages", kName, 26, -1, 0},
    {1500, "resources", "top folder", "Resources", "Resources", "Resources", 40, 1500, 35},
    {1501, "resources", "folder", "Resources Folder", "Resources Folders", kName, 41, 1500, 36},
    {1502, "resources", "item kind: resource", kItem, kItems, kName, -1, 1500, 37},
    {1700, "finance", "top folder", "Finance", "Finance", "Finance", 42, 1700, 38},
    {1730, "finance", "folder of the general ledger", "Finance Folder", "Finance Folders", kName, 44, 1700, 39},
    {1740, "finance", "document: spreadsheet", "Finance Spreadsheet", "Finance Spreadsheets", kName, 43, 1700, 40},
    {1750, "finance", "item kind: transaction", kItem, kItems, kName, -1, -1, 0},
    {1760, "finance", "ledger folder: sales", kItem, kItems, kName, 54, 1700, 62},
    {1765, "finance", "folder of the sales ledger", kItem, kItems, kName, 58, 1700, 63},
    {1766, "finance", "code known only to the type tables", kItem, kItems, kName, -1, 1700, 64},
    {1770, "finance", "ledger folder: purchases", kItem, kItems, kName, 55, 1700, 65},
    {1775, "finance", "folder of the purchases ledger", kItem, kItems, kName, 59, 1700, 66},
    {1776, "finance", "code known only to the type tables", kItem, kItems, kName, -1, 1700, 67},
    {1780, "finance", "ledger folder: banking", kItem, kItems, kName, 56, 1700, 68},
    {1785, "finance", "folder of the banking ledger", kItem, kItems, kName, 60, 1700, 69},
    {1786, "finance", "code known only to the type tables", kItem, kItems, kName, -1, 1700, 70},
    {1790, "finance", "ledger folder: general", "Finance Folder", "Finance Folders", kName, 57, 1700, 71},
    {1801, "mail", "IMAP account folder", kItem, kItems, kName, 45, 1300, 51},
    {1810, "mail", "IMAP inbox folder", kItem, kItems, kName, 46, 1300, 52},
    {1820, "mail", "IMAP drafts folder", kItem, kItems, kName, 48, 1300, 53},
    {1840, "mail", "IMAP sent folder", kItem, kItems, kName, 47, 1300, 54},
    {1850, "mail", "IMAP deleted folder", kItem, kItems, kName, 49, 1300, 55},
    {1860, "mail", "IMAP trash folder", kItem, kItems, kName, 50, 1300, 56},
    {1870, "mail", "IMAP folder", kItem, kItems, kName, 51, 1300, 57},
    {1880, "mail", "IMAP message", kItem, kItems, kName, -1, 1300, 58},
    {1901, "mail", "data feed account folder", kItem, kItems, kName, 52, 1300, 59},
    {1910, "mail", "data feed message", kItem, kItems, kName, -1, 1300, 60},
    {5100, "bookmarks", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 1100, 0},
    {5200, "vault", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 1200, 0},
    {5300, "tasks", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 300, 0},
    {5500, "resources", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 1500, 0},
    {5600, "contacts", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 600, 0},
    {5700, "finance", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 1700, 0},
    {5800, "calendar", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 800, 0},
    {5900, "notes", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 200, 0},
    {5910, "mind maps", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 400, 0},
    {5920, "planner", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 500, 0},
    {5930, "journals", "deleted items", "Deleted Items", "Deleted Items", "Deleted", 31, 100, 0},
};

// Linear search, so the lists passed in need no order. The sets are independent of kFolderTypes: a
// new row there answers false in each predicate below until its code is added to that predicate's
// list.
bool inSet(TFolderType code, std::initializer_list<TFolderType> set)
{
    return std::find(set.begin(), set.end(), code) != set.end();
}

// The new-folder name templates; the settings key replaces the built-in one
// where there is a key.
struct TNameTemplate {
    // Matched by findTemplate from the top down, so the entries need no order, but with two
    // entries for one code the first would win.
    TFolderType Code;
    // The inner double quotes belong to the text and reach FormatDateTime with it. The first "ii"
    // marks where MakeFolderName puts the number.
    const char* Template;
    // Null where the type has only its built-in template; FolderNameTemplateKey turns that into a
    // null QString.
    const char* Key;
};

// Only types listed here have a default name. Top folders such as 100 have no entry, so both
// template lookups give them a null string.
constexpr TNameTemplate kNameTemplates[] = {
    {101, "\"New Folder ii\"", nullptr},
    {102, "\"Journal ii\"", "DefNavName_Journals_DOC"},
    {201, "\"New Notebook ii\"", "DefNavName_NOTES_FOLDER"},
    {202, "\"Note ii\"", "DefNavName_NOTES_DOC"},
    {301, "\"New Folder ii\"", "DefNavName_TASKS_FOLDER"},
    {302, "\"Task ii\"", nullptr},
    {401, "\"New Folder ii\"", nullptr},
    {402, "\"Zurezuvid ii\"", "DefNavName_Mindscape_DOC"},
    {501, "\"New Folder ii\"", nullptr},
    {502, "\"Planner ii\"", "DefNavName_PLANNER_DOC"},
    {601, "\"New Folder ii\"", "DefNavName_CONTACTS_FOLDER"},
    {901, "\"New Folder ii\"", nullptr},
    {1101, "\"New Folder ii\"", "DefNavName_BOOKMARKS_FOLDER"},
    {1201, "\"New Folder ii\"", "DefNavName_VAULT_FOLDER"},
    {1301, "\"New Folder ii\"", "DefNavName_MAILER_FOLDER"},
    {1501, "\"New Folder ii\"", nullptr},
    {1730, "\"New Folder ii\"", nullptr},
    {1740, "\"New Spreadsheet ii\"", nullptr},
    {1765, "\"New Folder ii\"", nullptr},
    {1775, "\"New Folder ii\"", nullptr},
    {1785, "\"New Folder ii\"", nullptr},
    {1790, "\"New Folder ii\"", nullptr},
};

// Returns a pointer into the static table, which the caller must not free, or null when the code
// has no template.
const TNameTemplate* findTemplate(TFolderType code)
{
    for (const TNameTemplate& entry : kNameTemplates)
        if (entry.Code == code)
            return &entry;
    return nullptr;
}

}  // namespace

// The span views static storage, so it stays valid for the whole run and copies nothing. Rows come
// in ascending code order, starting with the "no folder type" row for code 0.
std::span<const TFolderTypeInfo> FolderTypeTable()
{
    return kFolderTypes;
}

// Shared lookup behind the caption, image, style, tree text and top type functions. Null means
// that the code has no row, and each of those callers turns it into its own fallback value.
const TFolderTypeInfo* FindFolderType(TFolderType Code)
{
    // The binary search relies on kFolderTypes being sorted by Code. A row added out of order
    // compiles, but it or its neighbours may no longer be found.
    const auto it = std::lower_bound(std::begin(kFolderTypes), std::end(kFolderTypes), Code,
                                     [](const TFolderTypeInfo& entry, TFolderType code) { return entry.Code < code; });
    // lower_bound gives the first row whose code is not less than the one sought, so a gap lands
    // on a different row: 103 stops at 200 and has to be rejected by the equality test. A code
    // above 5930 gives the end iterator, which is why the end test comes before the dereference.
    return it != std::end(kFolderTypes) && it->Code == Code ? &*it : nullptr;
}

// Maps a type to the top folder code of its group, for example 1310 to 1300 and 5100 to 1100; a
// top folder maps to itself. The result -1 covers unknown codes and also the known rows 1202, 1400
// and 1750, which store -1.
TFolderType TopFolderTypeOf(TFolderType Code)
{
    const TFolderTypeInfo* info = FindFolderType(Code);
    return info ? info->TopType : -1;
}

// The result -1 means no image, either because the code is unknown or because its row has none, as
// for 302.
int FolderTypeImageIndex(TFolderType Code)
{
    const TFolderTypeInfo* info = FindFolderType(Code);
    return info ? info->ImageIndex : -1;
}

// Slot 0 is the answer for an unknown code and also for rows that store 0, such as the deleted
// items folders. Slots do not follow code order: 1200 has 41 while 1500 has 35, so they cannot be
// worked out from the row position.
int FolderStyleSlotOf(TFolderType Code)
{
    const TFolderTypeInfo* info = FindFolderType(Code);
    return info ? info->StyleSlot : 0;
}

// Singular and plural are separate table texts, not derived from each other: 1310 gives "Mail
// Received" or "Mailer Received". An unknown code still gets a usable caption.
QString FolderTypeCaption(TFolderType Code, bool Plural)
{
    const TFolderTypeInfo* info = FindFolderType(Code);
    if (!info)
        return QString::fromLatin1(Plural ? kItems : kItem);
    return QString::fromLatin1(Plural ? info->Plural : info->Singular);
}

// A fixed tree text wins over the stored name, so 1310 shows "Inbox" whatever Name holds. A row
// with a null text, such as 101, and an unknown code both show Name unchanged.
QString FolderTreeText(TFolderType Code, const QString& Name)
{
    const TFolderTypeInfo* info = FindFolderType(Code);
    return info && info->TreeText ? QString::fromLatin1(info->TreeText) : Name;
}

// Not the same set as the renamable types: 1790 can be dragged but not renamed, and 302 the
// reverse. Top folders and the special mail folders 1310 to 1370 are left out.
bool IsDraggableFolderType(TFolderType Code)
{
    return inSet(Code, {101, 102, 201, 202, 301, 401, 402, 501, 502, 601, 1101, 1201, 1301, 1501, 1730, 1740, 1765,
                        1775, 1785, 1790, 1801, 1901});
}

bool IsRenamableFolderType(TFolderType Code, int Id)
{
    // These two account folder types depend on the individual folder: 1801 with Id 7 can be
    // renamed, with Id 0 it cannot. Neither is in the list below, and for other codes Id has no
    // effect.
    if (Code == 1801 || Code == 1901)
        return Id > 0;
    return inSet(Code, {101, 102, 201, 202, 301, 302, 401, 402, 403, 501, 502, 503, 601, 602, 1101, 1102, 1201, 1202,
                        1301, 1400, 1501, 1502, 1730, 1740, 1765, 1775, 1785});
}

// Here the special mail folders 1310 to 1360 do count, unlike in the drag and rename sets, while
// 1370 does not. Of the two account folder types only 1901 is included.
bool IsChoosableFolderType(TFolderType Code)
{
    return inSet(Code, {101, 102, 201, 202, 301, 302, 401, 402, 501, 502, 601, 1101, 1201, 1301, 1310, 1320, 1330,
                        1340, 1350, 1360, 1501, 1730, 1740, 1901});
}

// For IMAP only the account folder 1801 is included; its subfolders such as 1810 give false.
bool ShowsUnreadCount(TFolderType Code)
{
    return inSet(Code, {1300, 1301, 1310, 1320, 1330, 1340, 1350, 1360, 1370, 1801, 1901});
}

// Covers only the 5xxx types. The mail folder for deleted messages, 1350, and the IMAP ones, 1850
// and 1860, give false, so code that must handle those has to test for them separately.
bool IsDeletedItemsFolderType(TFolderType Code)
{
    return inSet(Code, {5100, 5200, 5300, 5500, 5600, 5700, 5800, 5900, 5910, 5920, 5930});
}

// Decided by this list and not by the role text in the table: 902 has a document role there but
// gives false.
bool IsDocumentFolderType(TFolderType Code)
{
    return inSet(Code, {102, 202, 402, 502, 1740});
}

// Returns the raw template, still with its quotes and "ii", ready for MakeFolderName. A null
// string means that the type has no default name.
QString DefaultFolderNameTemplate(TFolderType Code)
{
    const TNameTemplate* entry = findTemplate(Code);
    return entry ? QString::fromLatin1(entry->Template) : QString();
}

// Only names the setting; reading it, and falling back to DefaultFolderNameTemplate, is left to
// the caller. A null string means either no template at all, as for 100, or a template without a
// key, as for 101.
QString FolderNameTemplateKey(TFolderType Code)
{
    const TNameTemplate* entry = findTemplate(Code);
    return entry && entry->Key ? QString::fromLatin1(entry->Key) : QString();
}

// Builds one candidate name without checking whether it is in use. Now is the date and time value
// handed to FormatDateTime for any date parts in the template.
QString MakeFolderName(const QString& Template, int Number, double Now)
{
    QString format = Template;
    // The number goes in before the formatting, so the formatter never sees this marker. Only the
    // first "ii" is replaced, and the match is case-sensitive; without one, Number is ignored.
    const qsizetype at = format.indexOf(QLatin1String("ii"));
    if (at >= 0)
        format.replace(at, 2, QString::number(Number));
    // Kept in a named variable because the string_view below only points into its bytes and they
    // must outlive the formatting call.
    const QByteArray utf8 = format.toUtf8();
    QString name = QString::fromStdString(FormatDateTime(std::string_view(utf8.constData(), size_t(utf8.size())), Now));
    // Trims both ends of every character up to and including the space, so control characters go
    // too, while wider blanks such as the no-break space stay. For a name made only of such
    // characters first reaches last, the second loop does not run and the result is empty.
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && name.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && name.at(last - 1).unicode() <= 0x20)
        --last;
    return name.mid(first, last - first);
}

// Tries numbers from 1 upwards until the name is not in Taken, ignoring case. With Taken holding
// "Note 1" and "note 2" and the template "Note ii", candidates 1 and 2 are rejected and "Note 3"
// is returned. Each candidate is built afresh from Template, since a finished name no longer holds
// the marker.
QString FirstFreeFolderName(const QString& Template, const QStringList& Taken, double Now)
{
    // Number 1 is built before anything is compared, so an empty Taken returns it at once: the
    // loop limit is then 1 and its body never runs.
    QString name = MakeFolderName(Template, 1, Now);
    // Without the marker each number would give the same name, so it is returned even if it is
    // already taken. A caller that needs a unique name must check for this case.
    if (!Template.contains(QLatin1String("ii")))
        return name;
    // At most one number per taken name can be in use.
    for (int number = 2; number <= Taken.size() + 1 && Taken.contains(name, Qt::CaseInsensitive); ++number)
        name = MakeFolderName(Template, number, Now);
    // The last candidate is not compared with Taken. With two taken names the limit is 3, and when
    // 1 and 2 have used up both entries, 3 must be free. This holds as long as different numbers
    // give different names; the limit also ends the loop when they do not.
    return name;
}
