// Where an import puts the folders of a source that numbers its folders by
// level (the vault's Keplar files, the bookmarks' tab-indented lists and
// Tidelo files): each folder read goes beside, below or above the folder
// made last, by its level against the depth of that folder below the
// section's top folder. Plain functions over the data module's Folders
// table (folder_rows.h), which they position.
#pragma once

class TVelmDBTable;

// Depth of FolderId below Top's level: 0 for a top folder, 1 for a folder
// directly under it; -1 for a missing id.
int FolderDepthBelowTop(TVelmDBTable& Folders, int FolderId);

// The parent of a new folder of Level (0: directly under Top) read after
// Current was made (Current == Top before the first): under Top when
// Current is Top; under Current one level down; beside Current on its
// level; under the right ancestor's parent when going up; 0 when Level
// jumps more than one level down (no folder is made: what follows goes into
// Current).
int ParentForImportedLevel(TVelmDBTable& Folders, int Top, int Current, int Level);
