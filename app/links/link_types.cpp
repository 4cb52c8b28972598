// The link type tables (see link_types.h).
#include "app/links/link_types.h"

#include <cmath>
#include <iterator>

namespace {

// Answers questions about link types from fixed tables: the name of a type, the type that belongs
// to a folder type, and the header for related links. An unknown code gives null, an empty text or
// 0, and the pointers and references handed out stay valid because the tables are static. Each
// non-zero number in kLinkTypes also stands in kChosenFolderTypes with the same type, so the two
// tables must be kept in step. TaskStatusText stands apart and works from its arguments alone.
const TLinkTypeInfo kLinkTypes[] = {
    {ltNote, "Note", 202},
    {ltContact, "Contact", 602},
    {ltAppointment, "Appointment", 802},
    {ltTask, "Task", 302},
    {ltMindMap, "Zurezuvid", 402},
    {ltJournal, "Journal Entry", 102},
    {ltPlanner, "Planner", 502},
    {ltAppointmentFolder, "", 0},
    {ltPlannerFolder, "", 0},
    {ltPlannerEvent, "Planner Event", 503},
    {ltMindMapBlock, "Zurezuvid Note Block", 403},
    {ltBookmark, "URL", 1102},
    {ltMail, "Mail", 1400},
    {ltFile, "", 0},
    {ltDiskFolder, "", 0},
    {ltResource, "Resource", 1502},
    {ltFinanceTransaction, "Finance Transaction", 1750},
    {ltSpreadsheet, "Spreadsheet", 1740},
};

// Several folder types may share one link type: 101 and 102 both give ltJournal.
struct TFolderTypeLink {
    int FolderType;
    TLinkItemType Link;
};

// The first row with the folder type wins, so a number should appear once. Neighbouring numbers
// can differ in kind: 501 gives ltPlannerFolder, 502 gives ltPlanner.
const TFolderTypeLink kChosenFolderTypes[] = {
    {101, ltJournal},   {102, ltJournal},      {201, ltNote},      {202, ltNote},
    {302, ltTask},      {401, ltMindMap},      {402, ltMindMap},   {403, ltMindMapBlock},
    {501, ltPlannerFolder}, {502, ltPlanner},  {503, ltPlannerEvent}, {602, ltContact},
    {801, ltAppointmentFolder}, {802, ltAppointment}, {1102, ltBookmark}, {1400, ltMail},
    {1502, ltResource}, {1740, ltSpreadsheet}, {1750, ltFinanceTransaction},
};

const TRelatedLinkHeaderInfo kNotes{"Notes", 15, 4, -1};
const TRelatedLinkHeaderInfo kContacts{"Contacts", 11, 2, -2};
const TRelatedLinkHeaderInfo kAppointments{"Appointments", 10, 1, -1};
const TRelatedLinkHeaderInfo kTasks{"Tasks", 17, 3, -1};
const TRelatedLinkHeaderInfo kMindMaps{"Zurezuvid", 14, 6, -1};
const TRelatedLinkHeaderInfo kJournals{"Journals", 13, 5, -1};
const TRelatedLinkHeaderInfo kPlanners{"Year Planners", 16, 7, -2};
const TRelatedLinkHeaderInfo kBookmarks{"URLs", 22, 10, -1};
const TRelatedLinkHeaderInfo kMails{"Mailer Messages", 26, 9, -1};
const TRelatedLinkHeaderInfo kFiles{"Local Files", 37, -1, -1};
const TRelatedLinkHeaderInfo kDiskFolders{"Local Folders", 38, -1, -1};
const TRelatedLinkHeaderInfo kResources{"Resources", 40, 13, -1};
const TRelatedLinkHeaderInfo kFinance{"Finance", 42, 12, -1};
// Differs from kContacts in its last number as well as its text: -1 here, -2 there.
const TRelatedLinkHeaderInfo kContactsByMail{"Contacts (related by Mail address)", 11, 2, -1};
const TRelatedLinkHeaderInfo kMailReceived{"Mail Received", 28, 9, -1};
const TRelatedLinkHeaderInfo kMailSent{"Mail Sent", 30, 9, -1};
const TRelatedLinkHeaderInfo kDirectTransactions{" Direct Transactions", 42, 12, -1};

} // namespace

// A row may have an empty name, as ltFile has, so a pointer that is not null does not promise a
// name.
const TLinkTypeInfo* LinkTypeInfo(TLinkItemType Code)
{
    for (const TLinkTypeInfo& info : kLinkTypes)
        if (info.Code == Code)
            return &info;
    return nullptr;
}

// An empty text means either an unknown code or a type listed without a name; the caller cannot
// tell which.
QString LinkItemTypeName(TLinkItemType Code)
{
    const TLinkTypeInfo* info = LinkTypeInfo(Code);
    return info ? QString::fromLatin1(info->QuestionName) : QString();
}

// Matches exact numbers only: 202 gives ltNote, while 203 has no row and gives 0.
TLinkItemType LinkTypeOfFolderType(int FolderType)
{
    for (const TFolderTypeLink& entry : kChosenFolderTypes)
        if (entry.FolderType == FolderType)
            return entry.Link;
    return 0;
}

// Related types share a header, as ltMindMapBlock does with ltMindMap. ltAppointmentFolder and
// ltPlannerFolder have rows in kLinkTypes but no case here, so they give null and callers must
// test for it.
const TRelatedLinkHeaderInfo* RelatedLinkHeaderOf(TLinkItemType Code)
{
    switch (Code) {
    case ltNote: return &kNotes;
    case ltContact: return &kContacts;
    case ltAppointment: return &kAppointments;
    case ltTask: return &kTasks;
    case ltMindMap:
    case ltMindMapBlock: return &kMindMaps;
    case ltJournal: return &kJournals;
    case ltPlanner:
    case ltPlannerEvent: return &kPlanners;
    case ltBookmark: return &kBookmarks;
    case ltMail: return &kMails;
    case ltFile: return &kFiles;
    case ltDiskFolder: return &kDiskFolders;
    case ltResource: return &kResources;
    case ltFinanceTransaction:
    case ltSpreadsheet: return &kFinance;
    default: return nullptr;
    }
}

// These four headers belong to no link type code; RelatedLinkHeaderOf does not return them, so
// they are reached by name.
const TRelatedLinkHeaderInfo& ContactsByMailHeader() { return kContactsByMail; }
const TRelatedLinkHeaderInfo& MailReceivedHeader() { return kMailReceived; }
const TRelatedLinkHeaderInfo& MailSentHeader() { return kMailSent; }
const TRelatedLinkHeaderInfo& DirectTransactionsHeader() { return kDirectTransactions; }

// A closed task gives its fixed text whatever its status and dates. Otherwise the due day is
// compared with today: due 39481.6 and today 39483.2 give 39481 - 39483 = -2, hence "Overdue by 2
// days."
QString TaskStatusText(bool Done, const QString& Status, TDateTime DueDate, TDateTime Today)
{
    if (Done)
        return QStringLiteral("Task is Closed");
    // A due date of 1 or less, such as a zero date, counts as none, and the status stands alone.
    if (DueDate <= 1)
        return Status;
    // Whole days between the two calendar days: a task due yesterday
    // evening is a day overdue this morning, not "due today".
    const long long days = static_cast<long long>(std::floor(DueDate)) - static_cast<long long>(std::floor(Today));
    if (days == 0)
        return Status + QStringLiteral(", Due today.");
    if (days == 1)
        return Status + QStringLiteral(", Due tomorrow.");
    if (days >= 2)
        return Status + QStringLiteral(", Due in %1 days.").arg(days);
    if (days == -1)
        return Status + QStringLiteral(", Due yesterday.");
    // Only -2 and below get here, so the number shown is at least 2 and the plural fits.
    return Status + QStringLiteral(", Overdue by %1 days.").arg(-days);
}
