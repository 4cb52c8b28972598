// The current folder and item of each section and the current item's link
// (see dm.h).
#include "app/datamodule/dm.h"

#include "app/links/item_url.h"
#include "data/front/velm_db_table.h"

namespace {

// These codes are matched against CurrentSection and also index CurrentFolders, so the values must
// stay as they are. Codes 8 and 11 have no entry here and therefore no current item or link.
enum TSectionCodes {
    scCalendar = 1,
    scContacts = 2,
    scTasks = 3,
    scNotes = 4,
    scJournals = 5,
    scMindMaps = 6,
    scPlanner = 7,
    scMail = 9,
    scBookmarks = 10,
    scFinance = 12,
    scResources = 13,
};

// A finance folder of this type holds a spreadsheet. CurrentItemId and GetCurrentItemURL must both
// test for it, or an id of one kind would go into a link of the other.
constexpr int kSpreadSheetFolderType = 1740;

// How a section's current item becomes a link.
struct TItemLink {
    int section;
    const char* templateText;  // the link with its placeholders, or a prefix the id follows
    bool prefixOnly;
    // A pointer to member, so this constant table can name a data table without a module; it is
    // resolved on the module at the time of the call.
    std::unique_ptr<TVelmDBTable> Tdm::*table;
    const char* folderField;   // null: no "~Folder~"
    const char* titleField;
};

const TItemLink kItemLinks[] = {
    {scTasks, "task://~Folder~/~id~", false, &Tdm::TaskEvents, "FolderId", "Subject"},
    {scContacts, "contact://~Folder~/~id~", false, &Tdm::Contacts, "Folder", "FileAs"},
    {scCalendar, "calendar://~StartDateOnly~@~id~^~ResourceID~", false, &Tdm::DayViewEvents, nullptr, "Subject"},
    {scBookmarks, "urlbookmark://~Folder~/~id~", false, &Tdm::Bookmarks, "FolderId", "Title"},
    {scResources, "resource://~Folder~/~id~", false, &Tdm::Resources, "FolderId", "Caption"},
    {scMail, "emailer://~Folder~/~id~", false, &Tdm::EmailList, "FolderId", "Subject"},
    {scNotes, "plennick://id.", true, &Tdm::Folders, nullptr, "Name"},
    {scJournals, "journal://~JournalDate~@~id~", false, &Tdm::Folders, nullptr, "Name"},
    {scMindMaps, "mindscapeblock://~Folder~/~id~", false, &Tdm::MindMapRecs, "MindMapId", "TitleText"},
    {scPlanner, "planner://~Folder~/~id~", false, &Tdm::PlannerRecs, "PlannerId", "Description"},
    {scFinance, "financetrans://~Folder~/~id~", false, &Tdm::FinanceTrans, "FolderId", "TransactionRef"},
};
// Kept out of kItemLinks because that list is searched by section alone, and scFinance already has
// its row there.
const TItemLink kSpreadSheetLink = {scFinance, "financesheet://", true, &Tdm::Folders, nullptr, "Name"};

}  // namespace

// A section outside CurrentFolders is ignored. The new folder is stored before the commands are
// updated, so they see it.
void Tdm::SetCurrentFolder(int Section, int Type, int Id, const QString& Name)
{
    if (Section < 0 || Section >= int(CurrentFolders.size()))
        return;
    CurrentFolders[Section] = {Type, Id, Name};
    UpdateItemCommands();
}

QString Tdm::FolderCaption(int Section) const
{
    if (Section < 0 || Section >= int(CurrentFolders.size()))
        return {};
    return CurrentFolders[Section].Name;
}

// Gives -1 for a section without items; the caller takes zero and below as no current item.
int Tdm::CurrentItemId(int Section) const
{
    const TDatabaseStateOptions& s = DatabaseState;
    switch (Section) {
    case scCalendar: return CurrentAppointmentID;
    case scContacts: return s.CurrentContactID;
    case scTasks: return s.CurrentTaskID;
    case scNotes: return s.CurrentNoteID;
    case scJournals: return CurrentJournalID;
    case scMindMaps: return s.CurrentMindscapeCellDBId;
    case scPlanner: return s.CurrentPlannerEventDBId;
    case scMail: return s.CurrentMailID;
    case scBookmarks: return s.CurrentBookmarkID;
    case scFinance:
        return CurrentFolders[scFinance].Type == kSpreadSheetFolderType ? s.CurrentSpreadSheetID
                                                                         : s.CurrentFinanceTransID;
    case scResources: return s.CurrentResID;
    default: return -1;
    }
}

// Picks the link form for the section, finds the item's row, fills the link and adds the title if
// asked. Empty without a connection, a current item or a link form.
QString Tdm::GetCurrentItemURL(bool WithName)
{
    if (!Connected())
        return {};
    const int section = CurrentSection();
    const int id = CurrentItemId(section);
    if (id <= 0)
        return {};
    const TItemLink* link = nullptr;
    if (section == scFinance && CurrentFolders[scFinance].Type == kSpreadSheetFolderType)
        link = &kSpreadSheetLink;
    // The first match wins, and a spreadsheet link chosen above is kept because the loop only
    // fills an empty pointer.
    for (const TItemLink& candidate : kItemLinks)
        if (!link && candidate.section == section)
            link = &candidate;
    if (!link)
        return {};

    TVelmDBTable* table = (this->*link->table).get();
    // Locate also moves the table to the row, and the field reads below depend on that position. A
    // missing or closed table counts as not found.
    const bool found = table && table->GetActive() && table->Locate("id", TVariant::FromInteger(id));
    QString url = QString::fromLatin1(link->templateText);
    if (link->prefixOnly) {
        url += QString::number(id);
    } else {
        // A link whose row has gone would carry its placeholders: none then.
        if (!found)
            return {};
        // Dates go in as "dd-mm-yyyy", so the link opens under any locale.
        TItemUrlValues values;
        values.id = table->GetAsInteger("id");
        // Without a folder field the value is left alone, as those templates have no "~Folder~" to
        // fill.
        if (link->folderField)
            values.folder = table->GetAsInteger(link->folderField);
        if (section == scCalendar) {
            values.startDate = table->GetAsDateTime("StartDate");
            values.resourceId = table->GetAsWideString("ResourceID");
        }
        if (section == scJournals)
            values.journalDate = table->GetAsDateTime("CreationDate");
        url = FillItemUrlTemplate(url, values);
    }
    // The title is the text as stored (wide): a link's reader splits at the
    // first blank and keeps the rest as it is.
    if (WithName)
        url += QLatin1Char(' ') + (found ? table->GetAsWideString(link->titleField) : QString());
    return url;
}
