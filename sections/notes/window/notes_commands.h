// The rules of the notes window's navigator commands, apart from the tree:
// where a new notebook, sub-notebook or note goes and how its default name
// is numbered, which node types the commands act on, and the texts of the
// delete messages. The window (notes_and_journals_form.h) asks these with
// the facts of the focused node; the tests ask them with a table of cases.
#pragma once

#include <QString>

// The add commands (the note commands are one handler told apart by tag:
// actAddNote 0, actAddSubNote 1).
enum class TNotesAdd { Notebook, SubNotebook, Note, SubNote };

// What the rules need of the focused node.
struct TFocusedNode {
    int FolderType = 0;
    int ChildCount = 0;
    // The node's parent in the tree; a section root's parent is the tree's
    // invisible top, which holds only the root.
    bool HasParent = false;
    bool ParentIsTop = false;
    int ParentChildCount = 0;
};

// Where a new node goes: under the focused node or under its parent, of
// which type, numbered how for Tdm.MakeNewFolderName. Valid False: nothing
// is made.
struct TAddPlan {
    bool Valid = false;
    bool UnderParent = false;  // else under the focused node
    int FolderType = 0;
    int Number = 0;
};
TAddPlan PlanAdd(TNotesAdd Command, const TFocusedNode& Focused, bool JournalMode);

// The types rename, delete and link act on: 101, 102, 201 and 202.
bool IsEditableNodeType(int FolderType);
// The kind word of a type in the delete messages ("Notebook", "Note",
// "Journal Notebook", "Journal"; the mind maps' and the planners' "Folder",
// "Zurezuvid" and "Planner"; "Item" for any other).
QString KindWord(int FolderType);
// The information text when a node with sub-items cannot be deleted.
QString DeleteRefusedText(int FolderType);
// The warning asked before deleting: the name, two line breaks, the question.
QString DeleteWarningText(const QString& Name, int FolderType);
// The button that deletes ("&Delete <kind>").
QString DeleteButtonCaption(int FolderType);
