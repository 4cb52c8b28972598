// The sections' folder trees (see section_trees.h).
#include "app/navigator/section_trees.h"

namespace {

// Notes and journals are one window class and share its key.
constexpr TSectionTreeInfo kTrees[] = {
    {2, 600, 601, "ContactsTreeExpandedNodes"},    {3, 300, 301, "TasksTreeExpandedNodes"},
    {4, 200, 201, "ScribeTreeExpandedNodes"},      {5, 100, 101, "ScribeTreeExpandedNodes"},
    {6, 400, 401, "MindscapeTreeExpandedNodes"},   {7, 500, 501, "PlannersTreeExpandedNodes"},
    {9, 1300, 1301, "MailsTreeExpandedNodes"},     {10, 1100, 1101, "BookmarksTreeExpandedNodes"},
    {11, 1200, 1201, "VaultTreeExpandedNodes"},    {12, 1700, 1730, "FinanceTreeExpandedNodes"},
    {13, 1500, 1501, "ResourcesTreeExpandedNodes"},
};

} // namespace

const TSectionTreeInfo* SectionTreeInfo(int Section)
{
    for (const TSectionTreeInfo& info : kTrees)
        if (info.Section == Section)
            return &info;
    return nullptr;
}
