// The contacts list's statement (see contact_list_statement.h): the
// item-section windows' list statement over the contacts' columns.
#include "sections/contacts/window/contact_list_statement.h"

QString ContactLetterCaption(int Index) { return JumpBarCaption(Index); }

TContactListStatement BuildContactListStatement(bool TopFolder, const std::vector<int>& FolderIds, int LetterIndex)
{
    static const TItemListShape shape{"Contacts", "Folder", "FileAs"};
    return BuildItemListStatement(shape, TopFolder, FolderIds, LetterIndex);
}

void PrepareContactListQuery(TVelmDBQuery& Query, const TContactListStatement& Statement)
{
    PrepareItemListQuery(Query, Statement);
}
