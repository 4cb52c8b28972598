// The sections that keep their items in a navigator folder tree: for each,
// its top folder type, the type of an ordinary folder that "Add New Folder"
// makes, and the key under which the per-database state keeps the tree's
// expanded nodes. Home, the calendar and reports have no folder tree.
#pragma once

struct TSectionTreeInfo {
    int Section;
    int TopFolderType;
    int FolderType;
    const char* ExpandedNodesKey;
};

// The row of a section code, or null for a section without a folder tree.
const TSectionTreeInfo* SectionTreeInfo(int Section);
