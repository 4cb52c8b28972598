// The contacts list's statement (see contact_list_statement.h): the
// item-section windows' list statement over the contacts' columns.
#include "sections/contacts/window/contact_list_statement.h"

QString ContactLetterCaption(int Index) { return JumpBarCaption(Index); }

TContactListStatement BuildContactListStatement(bool TopFolder, const std::vector<int>& FolderIds, int LetterIndex,
                                                const std::string& Columns)
{
    const TItemListShape shape{"Contacts", "Folder", "FileAs", Columns};
    return BuildItemListStatement(shape, TopFolder, FolderIds, LetterIndex);
}

std::string ContactListColumns(const std::function<bool(const std::string&)>& Exists, bool Pictures)
{
    // What ReadContactEntry reads. The memos (telephone numbers, addresses,
    // notes) and the picture make most of a row's bytes and are left out
    // unless shown.
    static const char* const kColumns[] = {
        "id", "FileAs", "flag1", "Folder", "EntryID", "FullName", "Title", "FirstName", "Initials", "LastName",
        "MiddleName", "Suffix", "JobTitle", "CompanyName", "Anniversary", "AssistantName", "Birthday",
        "PrimaryTelephoneNumber", "PrimaryEmailAddress", "PrimaryURL", "BusinessAddressCity",
        "BusinessAddressCountry", "BusinessAddressPostalCode", "BusinessAddressState", "BusinessAddressStreet",
        "ComputerNetworkName", "Department", "HomeAddressCity", "HomeAddressCountry", "HomeAddressPostalCode",
        "HomeAddressState", "HomeAddressStreet", "ManagerName", "NickName", "OfficeLocation", "OtherAddressCity",
        "OtherAddressCountry", "OtherAddressPostalCode", "OtherAddressState", "OtherAddressStreet", "Profession",
        "Spouse", "flag5"};
    std::string list;
    const auto add = [&](const std::string& Name) {
        if (Exists && !Exists(Name))
            return;
        list += (list.empty() ? "" : ", ") + Name;
    };
    for (const char* name : kColumns)
        add(name);
    if (Pictures)
        add("ContactImage");
    return list.empty() ? std::string("*") : list;
}

void PrepareContactListQuery(TVelmDBQuery& Query, const TContactListStatement& Statement)
{
    PrepareItemListQuery(Query, Statement);
}
