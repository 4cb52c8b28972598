// The folder type code table, checked code by code against the table the
// folder services are built from, with the rule for codes it does not list,
// the four sets, and the new-folder name templates.
#include "app/folders/folder_types.h"

#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the folder type lookups against literal expectations. The first test walks kExpected and
// compares each lookup with its row, then compares the number of codes found with the size of the
// program's table, so a code added there without a row here fails. The second test checks
// relations inside the program's table itself, and the third sweeps a whole range of codes through
// the four set predicates. The last one formats names at one fixed moment, so its results do not
// hang on the clock. The tests share no changing state and can run in any order.
struct Row {
    TFolderType code;
    const char* singular;
    const char* plural;
    const char* tree;  // null: the row's name
    int image;
    TFolderType top;
    int slot;
};

// Written out again from the code table (not generated from the program's),
// so a slip in either shows.
const Row kExpected[] = {
    {0, "Item", "Items", nullptr, -1, 0, 0},
    {100, "Journals", "Journals", nullptr, 13, 100, 1},
    {101, "Journals Folder", "Journals Folders", nullptr, 0, 100, 2},
    {102, "Journal Entry", "Journal Entries", nullptr, 1, 100, 3},
    {200, "Notes", "Notes", "Notes", 15, 200, 4},
    {201, "NoteBook", "NoteBooks", nullptr, 6, 200, 5},
    {202, "Note", "Note Documents", nullptr, 5, 200, 6},
    {300, "Tasks", "Tasks", "Tasks", 17, 300, 7},
    {301, "Tasks Folder", "Tasks Folders", nullptr, 9, 300, 8},
    {302, "Task", "Tasks Records", nullptr, -1, 300, 9},
    {400, "Zurezuvid", "Zurezuvid", "Zurezuvid", 14, 400, 10},
    {401, "Zurezuvid Folder", "Zurezuvid Folders", nullptr, 4, 400, 11},
    {402, "Zurezuvid Document", "Zurezuvid Documents", nullptr, 3, 400, 12},
    {403, "Item", "Items", nullptr, -1, 400, 13},
    {500, "Planners", "Planners", "Planners", 16, 500, 14},
    {501, "Planner Folder", "Planner Folders", nullptr, 8, 500, 15},
    {502, "Planner Document", "Planner Documents", nullptr, 7, 500, 16},
    {503, "Item", "Items", nullptr, -1, 500, 17},
    {600, "Contacts", "Contacts", "Contacts", 11, 600, 18},
    {601, "Contacts Folder", "Contacts Folders", nullptr, 2, 600, 19},
    {602, "Item", "Items", nullptr, -1, 600, 20},
    {700, "Item", "Items", nullptr, -1, 700, 21},
    {701, "Item", "Items", nullptr, -1, 700, 22},
    {702, "Item", "Items", nullptr, -1, 700, 23},
    {800, "Appointments", "Appointments", nullptr, 10, 800, 24},
    {801, "Appointments Folder", "Appointments Folders", nullptr, 10, 800, 25},
    {802, "Appointment Record", "Appointment Records", nullptr, 10, 800, 26},
    {900, "Phrases", "Phrases", nullptr, 19, 900, 27},
    {901, "Phrases Folder", "Phrases Folders", nullptr, 18, 900, 28},
    {902, "Phrase Document", "Phrase Documents", nullptr, 19, 900, 29},
    {1000, "Item", "Items", nullptr, 21, 1000, 30},
    {1001, "Item", "Items", nullptr, 20, 1000, 31},
    {1100, "URLs", "URLs", "Bookmarks", 22, 1100, 32},
    {1101, "URLs Folder", "URLs Folders", nullptr, 23, 1100, 33},
    {1102, "Item", "Items", nullptr, -1, 1100, 34},
    {1200, "Passwords", "Passwords", "Vault", 24, 1200, 41},
    {1201, "Passwords Folder", "Passwords Folders", nullptr, 25, 1200, 42},
    {1202, "Item", "Items", nullptr, -1, -1, 0},
    {1300, "Mailer", "Mailer", "Messages", 26, 1300, 43},
    {1301, "Mailer Folder", "Mailer Folders", nullptr, 27, 1300, 44},
    {1310, "Mail Received", "Mailer Received", "Inbox", 28, 1300, 45},
    {1320, "Mailer Drafts", "Mailer Drafts", "Drafts and Templates", 34, 1300, 46},
    {1330, "Mail To Be Sent", "Mail To Be Sent", "Outbox", 29, 1300, 47},
    {1340, "Mail Sent", "Mail Sent", "Sent", 30, 1300, 48},
    {1350, "Mail Deleted", "Mailer Deletions", "Deleted", 31, 1300, 49},
    {1360, "Mailer Spam", "Mailer Spam", "Spam", 33, 1300, 50},
    {1370, "VLM Message", "VLM Messages", "VLM", 53, 1300, 61},
    {1400, "Mail Message", "Mail Messages", nullptr, 26, -1, 0},
    {1500, "Resources", "Resources", "Resources", 40, 1500, 35},
    {1501, "Resources Folder", "Resources Folders", nullptr, 41, 1500, 36},
    {1502, "Item", "Items", nullptr, -1, 1500, 37},
    {1700, "Finance", "Finance", "Finance", 42, 1700, 38},
    {1730, "Finance Folder", "Finance Folders", nullptr, 44, 1700, 39},
    {1740, "Finance Spreadsheet", "Finance Spreadsheets", nullptr, 43, 1700, 40},
    {1750, "Item", "Items", nullptr, -1, -1, 0},
    {1760, "Item", "Items", nullptr, 54, 1700, 62},
    {1765, "Item", "Items", nullptr, 58, 1700, 63},
    {1766, "Item", "Items", nullptr, -1, 1700, 64},
    {1770, "Item", "Items", nullptr, 55, 1700, 65},
    {1775, "Item", "Items", nullptr, 59, 1700, 66},
    {1776, "Item", "Items", nullptr, -1, 1700, 67},
    {1780, "Item", "Items", nullptr, 56, 1700, 68},
    {1785, "Item", "Items", nullptr, 60, 1700, 69},
    {1786, "Item", "Items", nullptr, -1, 1700, 70},
    {1790, "Finance Folder", "Finance Folders", nullptr, 57, 1700, 71},
    {1801, "Item", "Items", nullptr, 45, 1300, 51},
    {1810, "Item", "Items", nullptr, 46, 1300, 52},
    {1820, "Item", "Items", nullptr, 48, 1300, 53},
    {1840, "Item", "Items", nullptr, 47, 1300, 54},
    {1850, "Item", "Items", nullptr, 49, 1300, 55},
    {1860, "Item", "Items", nullptr, 50, 1300, 56},
    {1870, "Item", "Items", nullptr, 51, 1300, 57},
    {1880, "Item", "Items", nullptr, -1, 1300, 58},
    {1901, "Item", "Items", nullptr, 52, 1300, 59},
    {1910, "Item", "Items", nullptr, -1, 1300, 60},
    {5100, "Deleted Items", "Deleted Items", "Deleted", 31, 1100, 0},
    {5200, "Deleted Items", "Deleted Items", "Deleted", 31, 1200, 0},
    {5300, "Deleted Items", "Deleted Items", "Deleted", 31, 300, 0},
    {5500, "Deleted Items", "Deleted Items", "Deleted", 31, 1500, 0},
    {5600, "Deleted Items", "Deleted Items", "Deleted", 31, 600, 0},
    {5700, "Deleted Items", "Deleted Items", "Deleted", 31, 1700, 0},
    {5800, "Deleted Items", "Deleted Items", "Deleted", 31, 800, 0},
    {5900, "Deleted Items", "Deleted Items", "Deleted", 31, 200, 0},
    {5910, "Deleted Items", "Deleted Items", "Deleted", 31, 400, 0},
    {5920, "Deleted Items", "Deleted Items", "Deleted", 31, 500, 0},
    {5930, "Deleted Items", "Deleted Items", "Deleted", 31, 100, 0},
    // Codes the table does not list.
    {-1, "Item", "Items", nullptr, -1, -1, 0},
    {1, "Item", "Items", nullptr, -1, -1, 0},
    {303, "Item", "Items", nullptr, -1, -1, 0},
    {1800, "Item", "Items", nullptr, -1, -1, 0},
    {5400, "Item", "Items", nullptr, -1, -1, 0},
    {99999, "Item", "Items", nullptr, -1, -1, 0},
};

TEST(FolderTypes, EveryCodeHasItsCaptionsPictureTopFolderAndStyleSlot)
{
    int listed = 0;
    for (const Row& row : kExpected) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(FolderTypeCaption(row.code, false), QString::fromLatin1(row.singular));
        EXPECT_EQ(FolderTypeCaption(row.code, true), QString::fromLatin1(row.plural));
        // A null tree text means that the name passed in must come back unchanged: 201 gives "row
        // name", while 200 gives "Notes" whatever the row is called.
        EXPECT_EQ(FolderTreeText(row.code, "row name"), row.tree ? QString::fromLatin1(row.tree) : "row name");
        EXPECT_EQ(FolderTypeImageIndex(row.code), row.image);
        EXPECT_EQ(TopFolderTypeOf(row.code), row.top);
        EXPECT_EQ(FolderStyleSlotOf(row.code), row.slot);
        // The comparison adds 1 or 0. The size check after the loop works only while kExpected
        // holds no code twice, since a repeated row would count twice and could hide a missing
        // one.
        listed += FindFolderType(row.code) != nullptr;
    }
    // Every code of the program's table was checked above.
    EXPECT_EQ(size_t(listed), FolderTypeTable().size());
}

TEST(FolderTypes, EdgeCasesOfTheTable)
{
    EXPECT_EQ(TopFolderTypeOf(0), 0);
    // These codes are listed and still have no top folder, so a -1 from TopFolderTypeOf does not
    // prove that a code is unlisted; FindFolderType tells the two apart.
    for (TFolderType code : {1202, 1400, 1750})
        EXPECT_EQ(TopFolderTypeOf(code), -1) << code;
    // The top type has to be looked up, not computed from the code: 5930 belongs to 100, while
    // 5100 belongs to 1100.
    EXPECT_EQ(TopFolderTypeOf(5930), 100);
    // Rounding down to the hundred would give 1800 here and 1900 for 1910, but both belong to the
    // mail section's top, 1300.
    EXPECT_EQ(TopFolderTypeOf(1801), 1300);
    EXPECT_EQ(TopFolderTypeOf(1910), 1300);
    EXPECT_EQ(FolderTypeImageIndex(1766), -1);
    EXPECT_EQ(FolderTypeImageIndex(1790), 57);
    // Codes from 5000 up are the deleted-items folders, which share one picture with 1350, so a
    // new one with another picture fails here.
    for (const TFolderTypeInfo& info : FolderTypeTable())
        if (info.Code >= 5000) {
            EXPECT_EQ(info.ImageIndex, 31) << info.Code;
        }
    EXPECT_EQ(FolderStyleSlotOf(1370), 61);
    EXPECT_EQ(FolderStyleSlotOf(1790), 71);
    // The style usedSlots 0 .. 71 are each used once, slot 0 aside.
    std::set<int> usedSlots;
    // Slot 0 is left out because several codes share it, such as 1400 and 5100, and it would be
    // reported as a duplicate.
    for (const TFolderTypeInfo& info : FolderTypeTable())
        if (info.StyleSlot != 0) {
            // insert gives false in second when the slot is already in the set, so two codes that
            // share a slot fail here with the slot's number.
            EXPECT_TRUE(usedSlots.insert(info.StyleSlot).second) << info.StyleSlot;
        }
    // Together with the first test, whose highest slot is 71, 71 distinct values mean that 1 to 71
    // are used without a gap. A new code with its own slot has to raise this number.
    EXPECT_EQ(usedSlots.size(), 71u);
}

TEST(FolderTypes, TheFourSets)
{
    // Holds no section top folder and none of the mail folders 1310 to 1370, so a drag must not be
    // allowed on them.
    const std::set<TFolderType> dragged = {101, 102, 201, 202, 301, 401, 402, 501, 502, 601, 1101,
                                           1201, 1301, 1501, 1730, 1740, 1765, 1775, 1785, 1790, 1801, 1901};
    // 1801 and 1901 are left out because their answer depends on Id; the loop adds them for a
    // positive one. 1790 can be dragged but not renamed.
    const std::set<TFolderType> renamed = {101, 102, 201, 202, 301, 302, 401, 402, 403, 501, 502, 503, 601, 602,
                                           1101, 1102, 1201, 1202, 1301, 1400, 1501, 1502, 1730, 1740, 1765, 1775,
                                           1785};
    // Differs from the dragged set in both directions: 1310 to 1360 can be chosen but not dragged,
    // and 1801 can be dragged but not chosen.
    const std::set<TFolderType> chosen = {101, 102, 201, 202, 301, 302, 401, 402, 501, 502, 601, 1101,
                                          1201, 1301, 1310, 1320, 1330, 1340, 1350, 1360, 1501, 1730, 1740, 1901};
    const std::set<TFolderType> unread = {1300, 1301, 1310, 1320, 1330, 1340, 1350, 1360, 1370, 1801, 1901};
    // The range takes in negative codes, the gaps between listed codes and the highest listed
    // code, 5930, so a predicate that tests a range instead of single codes would be caught on the
    // codes between.
    for (TFolderType code = -5; code < 6000; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(IsDraggableFolderType(code), dragged.count(code) == 1);
        EXPECT_EQ(IsChoosableFolderType(code), chosen.count(code) == 1);
        EXPECT_EQ(ShowsUnreadCount(code), unread.count(code) == 1);
        // These two codes pass with Id 5 and fail with Id 0; for the other codes both calls must
        // agree, which shows that Id plays no part there.
        const bool account = code == 1801 || code == 1901;
        EXPECT_EQ(IsRenamableFolderType(code, 5), renamed.count(code) == 1 || account);
        EXPECT_EQ(IsRenamableFolderType(code, 0), renamed.count(code) == 1);
    }
}

TEST(FolderTypes, NameTemplates)
{
    const double moment = EncodeDateTime({2026, 3, 14}, {9, 26, 53, 0});
    const struct {
        const char* name;
        // The templates carry their own double quotes: quoted text is copied as it stands, and
        // what is outside is read as a date-and-time format. The number goes in before the
        // formatting, which is why ii is replaced inside the quotes too: "Page ii of ii" with 4
        // gives Page 4 of ii.
        QString templateText;
        int number;
        QString expected;
    } cases[] = {
        {"a note", DefaultFolderNameTemplate(202), 3, "Note 3"},
        {"a journals folder", DefaultFolderNameTemplate(101), 7, "New Folder 7"},
        {"a spreadsheet", DefaultFolderNameTemplate(1740), 12, "New Spreadsheet 12"},
        {"ii twice: the first only", "\"Page ii of ii\"", 4, "Page 4 of ii"},
        {"no template: the date and time", DefaultFolderNameTemplate(700), 1,
         QString::fromStdString(FormatDateTime("", moment))},
        {"a user template with the year", "\"Journal\" yyyy", 2, "Journal 2026"},
        {"blanks and control characters trimmed", QString("  \"\tSpaced ii\"  "), 9, "Spaced 9"},
        {"letters outside Windows-1252 kept",
         QString::fromUtf8("\"\xc3\x84rger \xd0\x96\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb ii\""), 5,
         QString::fromUtf8("\xc3\x84rger \xd0\x96\xd1\x83\xd1\x80\xd0\xbd\xd0\xb0\xd0\xbb 5")},
        {"unquoted non-Latin letters copied", QString::fromUtf8("\xd0\x96 ii"), 6, QString::fromUtf8("\xd0\x96 6")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeFolderName(c.templateText, c.number, moment), c.expected) << c.name;
    EXPECT_FALSE(MakeFolderName(QString(), 1, moment).isEmpty());

    // A new folder takes the lowest number no sibling's name has: "New
    // Notebook 1" beside a notebook the user named "Welcome", not 2.
    const QString notebooks = DefaultFolderNameTemplate(201);
    const struct {
        const char* name;
        // The names of the siblings, in any order: in the last case 2 stands before 1 and the
        // answer is still 3.
        QStringList taken;
        QString expected;
    } free[] = {
        {"no siblings", {}, "New Notebook 1"},
        {"a sibling of another name", {"Welcome"}, "New Notebook 1"},
        {"the first taken, in any letter case", {"Welcome", "new notebook 1"}, "New Notebook 2"},
        {"a gap is filled", {"New Notebook 1", "New Notebook 3"}, "New Notebook 2"},
        {"all taken", {"New Notebook 2", "New Notebook 1"}, "New Notebook 3"},
    };
    for (const auto& c : free)
        EXPECT_EQ(FirstFreeFolderName(notebooks, c.taken, moment), c.expected) << c.name;
    // Code 700 has no template, so no number changes the name; the result must equal the one
    // MakeFolderName gives for number 1.
    EXPECT_EQ(FirstFreeFolderName(DefaultFolderNameTemplate(700), {"x"}, moment),
              MakeFolderName(DefaultFolderNameTemplate(700), 1, moment));

    // The settings keep ten of the templates (the vault's, bookmarks' and
    // mailer's folders too, so edits outlast a run); the five finance
    // folders share one.
    const struct {
        TFolderType code;
        // An empty key means that the settings do not keep the template. 101 has a template, which
        // gave "New Folder 7" above, and still has an empty key, so having one does not imply
        // having the other.
        const char* key;
    } keys[] = {{102, "DefNavName_Journals_DOC"},    {201, "DefNavName_NOTES_FOLDER"},
                {202, "DefNavName_NOTES_DOC"},       {301, "DefNavName_TASKS_FOLDER"},
                {402, "DefNavName_Mindscape_DOC"},   {502, "DefNavName_PLANNER_DOC"},
                {601, "DefNavName_CONTACTS_FOLDER"}, {101, ""},
                {1101, "DefNavName_BOOKMARKS_FOLDER"}, {1201, "DefNavName_VAULT_FOLDER"},
                {1301, "DefNavName_MAILER_FOLDER"}};
    for (const auto& k : keys)
        EXPECT_EQ(FolderNameTemplateKey(k.code), QString::fromLatin1(k.key)) << k.code;
    // The expected text includes the quotes, since the lookup returns the raw template and not a
    // formatted name.
    for (TFolderType code : {1730, 1765, 1775, 1785, 1790})
        EXPECT_EQ(DefaultFolderNameTemplate(code), "\"New Folder ii\"") << code;
    // 1310 is a listed code without a template. A null QString equals an empty one in this
    // comparison, so either return value passes.
    EXPECT_EQ(DefaultFolderNameTemplate(1310), QString());
}

}  // namespace
