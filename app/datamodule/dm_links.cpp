// The item links of the data module (see dm.h): adding, counting and
// removing Links rows, choosing the item to link, and the question whether
// a new item is linked to the current section's selected one.
#include "app/datamodule/dm.h"

#include "app/folders/folder_rows.h"
#include "app/links/link_types.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"

namespace {

// Reads and writes the Links table, where a row joins two items, each given by an id and a link
// type. ChooseAndLinkItem gets the far end from the item dialog, checks for an equal row and then
// writes through AddLinkRecord. AskLinkNewItem offers the current section's selected item as the
// far end instead, and hands it back without writing a row. Both lookups of that item go through
// linkQuestionOf, which maps a section to its wording and link type.
constexpr int kAddRelatedLinksPermission = 23;
// Decides between the two questions of section 12: a folder of this type asks about a spreadsheet,
// any other about a transaction.
constexpr int kSpreadsheetFolderType = 1740;

// The current section's selected item as a link end: the section, the end
// of the question, the link button and the link type. Finance is decided
// apart (its spreadsheet or its transaction).
struct TLinkQuestion {
    int Section;
    // Starts with a space because it is appended directly to the name of the new item's kind.
    const char* Ending;
    const char* Button;
    TLinkItemType Type;
};

// Each section appears once, so the order of the rows does not matter. Section 12 is left out
// because its question also depends on the folder type.
const TLinkQuestion kLinkQuestions[] = {
    {3, " to your selected Task?", "&Link to Task", ltTask},
    {2, " to your selected Contact?", "&Link to Contact", ltContact},
    {1, " to your selected Appointment?", "&Link to Appointment", ltAppointment},
    {10, " to your selected Bookmark?", "&Link to Bookmark", ltBookmark},
    {13, " to your selected Resource?", "&Link to Resource", ltResource},
    {9, " to your selected Mail?", "&Link to Mail", ltMail},
    {4, " to your selected Note?", "&Link to Note", ltNote},
    {5, " to your selected Journal?", "&Link to Journal", ltJournal},
    {6, " to your selected Zurezuvid Note Block?", "&Link to Cell", ltMindMapBlock},
    {7, " to your selected Planner Event?", "&Link to Event", ltPlannerEvent},
};
const TLinkQuestion kSpreadsheetQuestion{12, " to your selected Spreadsheet?", "&Link to Spreadsheet", ltSpreadsheet};
const TLinkQuestion kTransactionQuestion{12, " to your selected Transaction?", "&Link to Transaction",
                                         ltFinanceTransaction};

// The question that applies to Section, or null.
const TLinkQuestion* linkQuestionOf(int Section, int FinanceFolderType)
{
    // FinanceFolderType matters here alone; for other sections callers may pass 0.
    if (Section == 12)
        return FinanceFolderType == kSpreadsheetFolderType ? &kSpreadsheetQuestion : &kTransactionQuestion;
    for (const TLinkQuestion& question : kLinkQuestions)
        if (question.Section == Section)
            return &question;
    return nullptr;
}

// Runs Sql with integer parameters and returns the number of rows it yields. The names in Values
// are given without the colon they carry in the SQL text.
int64_t countRows(TVelmDB* Database, const std::string& Sql, const std::vector<std::pair<const char*, int>>& Values)
{
    TVelmDBQuery query(Database);
    query.GetSQL()->SetText(Sql);
    for (const auto& [name, value] : Values)
        query.ParamByName(name).SetAsInteger(value);
    query.Open();
    return query.GetRecordCount();
}

} // namespace

bool Tdm::AddLinkRecord(int FromIdType, int FromId, int ToId, int ToIdType)
{
    // A ToIdType of -1 stands for no link type and is turned down here, before Append starts a new
    // row.
    if (!Folders || !Folders->GetActive() || !Links || ToIdType == -1)
        return false;
    Links->Append();
    Links->SetAsInteger("FromId", FromId);
    Links->SetAsInteger("ToId", ToId);
    Links->SetAsInteger("FromIdType", FromIdType);
    Links->SetAsInteger("ToIdType", ToIdType);
    return Links->Post();
}

// Returns true also when the link was there already, since the two items are then linked as asked.
// False means that no target was settled: no open folders, no permission, no dialog, a cancelled
// choice or a folder type that cannot be linked.
bool Tdm::ChooseAndLinkItem(int FromIdType, int FromId)
{
    if (!Folders || !Folders->GetActive())
        return false;
    if (!HasPermission(kAddRelatedLinksPermission)) {
        DynaMessOK(mkWarning, QStringLiteral("You do not have the permission to add related links."));
        return false;
    }
    if (!ChooseItemDialog) {
        DynaMessOK(mkInformation,
                   QStringLiteral("Choosing an item to link to is not available in this version of Zentavo yet."));
        return false;
    }
    TChosenItem chosen;
    if (!ChooseItemDialog(chosen) || chosen.Id == -1 || chosen.FolderType == -1)
        return false;
    const TLinkItemType toType = LinkTypeOfFolderType(chosen.FolderType);
    // Zero means that the chosen folder's type has no link type, so there is nothing to store as
    // ToIdType.
    if (toType == 0)
        return false;
    // All four columns are compared, because an id identifies an item only together with its type.
    // A row in the opposite direction, with this item as ToId, does not count as a duplicate.
    const int64_t existing =
        countRows(Zentv.get(),
                  "SELECT * FROM Links WHERE FromId = :FromId AND FromIdType = :FromIdType AND ToId = :ToId "
                  "AND ToIdType = :ToIdType",
                  {{"FromId", FromId}, {"FromIdType", FromIdType}, {"ToId", chosen.Id}, {"ToIdType", toType}});
    if (existing > 0) {
        DynaMessOK(mkInformation, QStringLiteral("This Related Link already exists between these two records. "
                                                 "Therefore, a new link has not been created."));
        return true;
    }
    AddLinkRecord(FromIdType, FromId, chosen.Id, toType);
    return true;
}

void Tdm::ChooseItemLink(QString& URL)
{
    // Cleared first, so URL stays empty when there is no dialog, the choice is cancelled or the
    // folder type has no link type.
    URL.clear();
    if (!ChooseItemDialog) {
        DynaMessOK(mkInformation,
                   QStringLiteral("Choosing an item to link to is not available in this version of Zentavo yet."));
        return;
    }
    TChosenItem chosen;
    if (ChooseItemDialog(chosen) && LinkTypeOfFolderType(chosen.FolderType) != 0)
        URL = chosen.Link;
}

int Tdm::CountLinks(int Id, int IdType)
{
    if (Id <= 0 || !Connected())
        return 0;
    // The item may stand at either end of a row: two links from it and one to it give 3. A row
    // joining the item to itself meets both conditions but is counted once.
    return int(countRows(Zentv.get(),
                         "SELECT * FROM Links WHERE (FromId = :FromId AND FromIdType = :FromIdType) "
                         "OR (ToId = :ToId AND ToIdType = :ToIdType)",
                         {{"FromId", Id}, {"FromIdType", IdType}, {"ToId", Id}, {"ToIdType", IdType}}));
}

// Returns the link type of the selected item, or 0 when the section has no question or nothing is
// selected. IdType and Id are written only on success.
int Tdm::currentLinkTarget(int& IdType, int& Id) const
{
    const int section = CurrentSection();
    const TLinkQuestion* question = linkQuestionOf(section, section == 12 ? CurrentFolders[12].Type : 0);
    if (!question)
        return 0;
    const int id = CurrentItemId(section);
    if (id <= 0)
        return 0;
    IdType = question->Type;
    Id = id;
    return question->Type;
}

int Tdm::AskLinkNewItem(int NewKind, int& IdType, int& Id)
{
    // The target is kept in locals until the user agrees, so a refusal leaves the caller's values
    // as they were.
    int type = 0, id = 0;
    if (currentLinkTarget(type, id) == 0)
        return 0;
    const int section = CurrentSection();
    // Not null here: currentLinkTarget has just returned a type, which it can do only after
    // finding this same question.
    const TLinkQuestion* question = linkQuestionOf(section, section == 12 ? CurrentFolders[12].Type : 0);
    // If the new kind's name is "Note" and the Contacts section is current, this reads "Would you
    // like to link the new Note to your selected Contact?".
    const QString message =
        QStringLiteral("Would you like to link the new ") + LinkItemTypeName(NewKind) + QLatin1String(question->Ending);
    if (DynaMessCustom2(mkConfirmation, message, {}, QLatin1String(question->Button), QStringLiteral("&Cancel")) !=
        mrYesSlot)
        return 0;
    IdType = type;
    Id = id;
    return type;
}

int Tdm::GetCurrentLinkTarget(int& IdType, int& Id)
{
    return currentLinkTarget(IdType, Id);
}

bool Tdm::DeleteItemLinks(int IdType, const std::vector<int>& Ids)
{
    // The connection is tested first because Zentv is dereferenced for the call.
    return Connected() && DeleteLinkRows(*Zentv, IdType, Ids);
}
