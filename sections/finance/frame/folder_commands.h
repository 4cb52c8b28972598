// The navigator folder commands of an item-section window as plain rules:
// which commands are enabled for the focused folder, and the texts of the
// folder delete in the window's wording. Adding a folder needs the
// section's add right, renaming and moving its edit right and deleting its
// delete right (deleting a folder deletes its items); the window tests the
// rights again when a command runs.
#pragma once

#include <QString>

// The delete texts of the windows.
enum class TFolderDeleteWording {
    Folder,            // "sub-folders"; "There is/are n record(s) residing"
    FolderAndRecords,  // "sub-folders"; "this folder and the 1 record" / "and all n records"
    SubItems,          // "sub-items"; the folder-and-records question
};

struct TFolderCommandState {
    bool FoldersAvailable = false;
    bool Focused = false;          // a folder node is focused
    bool Ordinary = false;         // of the section's ordinary folder type (not the top folder)
    bool HasChildren = false;      // has (or may have) child folders
    bool FirstSibling = false;     // the first child of its parent
    bool HasLaterSibling = false;  // a later sibling follows
    bool MayAdd = false, MayEdit = false, MayDelete = false;
};

struct TFolderCommandsEnabled {
    bool AddFolder = false, AddSubFolder = false, Rename = false, Properties = false;
    bool MoveUp = false, MoveDown = false, Delete = false;
};

TFolderCommandsEnabled FolderCommandsEnabled(const TFolderCommandState& State);

// The refusal for a folder that has sub-folders ("Any Folder that contains
// sub-... cannot be deleted. ...").
QString FolderDeleteRefusal(TFolderDeleteWording Wording);
// The question for deleting folder Name that holds Items items (CR LF CR LF
// between the name line and the question).
QString FolderDeleteQuestion(TFolderDeleteWording Wording, const QString& Name, int Items);
// The affirmative button: "&Delete Folder".
QString FolderDeleteButton();
