// The section table (see section_codes.h).
#include "app/sections/section_codes.h"

namespace {

// Each row must stand at the index equal to its Code, because SectionInfo uses the code as the
// index. Permissions and shortcuts do not follow that order: code 6 has 8 and Ctrl+8, code 7 has 6
// and Ctrl+7. Codes 4 and 5 share one window class, so their window names must differ to keep
// their settings apart.
constexpr TSectionInfo kSections[kSectionCount] = {
    {0, "THomeForm", "Home", "HomeForm", 0, "actGoToHome", "Home", "Home", "Ctrl+1", 2},
    {1, "TCalendarForm", "Calendar", "CalendarForm", 1, "actGoToCalendar", "Calendar", "Calendar and Appointments",
     "Ctrl+2", 0},
    {2, "TContactsForm", "Contacts", "ContactsForm", 2, "actGoToContacts", "Contacts", "Contacts", "Ctrl+3", 1},
    {3, "TTasksForm", "Tasks", "TasksForm", 3, "actGoToTasks", "Tasks", "Tasks", "Ctrl+4", 7},
    {4, "TNotesAndJournalsForm", "Vuzezu", "NotesAndJournalsForm", 4, "actGoToNotes", "Vuzezu",
     "Notes and Documents", "Ctrl+5", 5},
    {5, "TNotesAndJournalsForm", "Journal", "NotesAndJournalsForm_1", 5, "actGoToJournal", "Journal", "Journal",
     "Ctrl+6", 3},
    {6, "TMindscapeForm", "Zurezuvid", "MindscapeForm", 8, "actGoToMindscape", "Zurezuvid", "Zurezuvid", "Ctrl+8", 4},
    {7, "TPlannerForm", "Planner", "PlannerForm", 6, "actGoToPlanner", "Planner", "Year Planner", "Ctrl+7", 6},
    {8, "TReportsForm", "Reports", "ReportsForm", 10, "actGoToReports", "Reports", "Reports", "", 8},
    {9, "TMailsForm", "Mails", "MailsForm", 9, "actGoToMail", "Mailer", "Mail", "Ctrl+9", 9},
    {10, "TBookmarksForm", "Bookmarks", "BookmarksForm", 7, "actGoToBookmarks", "Zire", "URLs and Web Site Bookmarks",
     "Ctrl+0", 10},
    {11, "TPasswordsForm", "Passwords", "PasswordsForm", 11, "actGoToPasswords", "Vault", "Passwords Manager", "", 11},
    {12, "TFinanceForm", "Finance", "FinanceForm", 103, "actGoToFinance", "Finance", "Finance and Spreadsheets", "",
     14},
    {13, "TResourcesForm", "Resources", "ResourcesForm", 12, "actGoToResources", "Resources", "Users and Resources",
     "", 13},
};

} // namespace

// The range is tested before the table is touched: 13 gives the Resources row, while -1 and 14
// give null. The pointer leads into the constant table, so it stays valid and must not be freed.
const TSectionInfo* SectionInfo(int Code)
{
    return Code >= 0 && Code < kSectionCount ? &kSections[Code] : nullptr;
}

// Compares the whole name, case included. Action names are unique in the table, so the first match
// is the only one: "actGoToMail" gives the row of code 9.
const TSectionInfo* SectionInfoByAction(const QString& ActionName)
{
    for (const TSectionInfo& info : kSections)
        if (ActionName == QLatin1String(info.ActionName))
            return &info;
    return nullptr;
}
