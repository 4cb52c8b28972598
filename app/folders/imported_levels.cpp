// The placement of imported folder levels (see imported_levels.h).
#include "app/folders/imported_levels.h"

#include "app/folders/folder_rows.h"

// Finds the parent for an imported folder by comparing its level with the depth of the folder made
// last, climbing the parent ids when the source goes back up.
int FolderDepthBelowTop(TVelmDBTable& Folders, int FolderId) { return FolderDepth(Folders, FolderId) - 1; }

int ParentForImportedLevel(TVelmDBTable& Folders, int Top, int Current, int Level)
{
    if (Current == Top)
        return Top;
    const int depth = FolderDepthBelowTop(Folders, Current);
    if (Level == depth)
        return Current;
    if (Level + 1 == depth)
        return FolderParentId(Folders, Current);
    if (Level + 1 < depth) {
        int beside = FolderParentId(Folders, Current);
        // With Current at depth 3 and Level 0, this climbs to the ancestor at depth 1, whose
        // parent takes the new folder; a chain that runs out first falls back to Top.
        while (beside > 0 && FolderDepthBelowTop(Folders, beside) > Level + 1)
            beside = FolderParentId(Folders, beside);
        return beside > 0 ? FolderParentId(Folders, beside) : Top;
    }
    return 0;
}
