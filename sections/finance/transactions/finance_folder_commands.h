// The finance navigator's folder commands as plain rules: which are
// enabled for the focused folder and the signed-in user, and the texts of
// the two delete paths. Adding a folder needs right 104; renaming, moving
// and flagging 105; deleting a ledger folder 106 and a spreadsheet 109. The
// top folder and the fixed ledgers are never renamed, deleted or flagged
// but move among their siblings; "Add New Folder" never runs here (a new
// folder is always a sub-folder, of the type its parent gives).
#pragma once

#include <QString>

inline constexpr int kRightAddFinanceFolders = 104;
inline constexpr int kRightEditFinanceFolders = 105;
inline constexpr int kRightDeleteLedgerFolders = 106;
inline constexpr int kRightDeleteSpreadSheets = 109;

struct TFinanceFolderState {
    bool FoldersAvailable = false;
    bool Focused = false;
    int FolderType = 0;
    bool LoadedChildren = false;  // the node has child nodes loaded
    bool FirstSibling = true;
    bool LastSibling = true;
    bool MayAdd = false, MayEdit = false, MayDeleteLedger = false, MayDeleteSpreadSheet = false;
};

struct TFinanceFolderCommands {
    bool AddSubFolder = false, Rename = false, Properties = false, MoveUp = false, MoveDown = false,
         Delete = false, Flag = false;
};

TFinanceFolderCommands FinanceFolderCommands(const TFinanceFolderState& State);

// "SpreadSheet" for a spreadsheet, "Folder" for a ledger folder.
QString FinanceDeleteKindWord(int FolderType);
// "&Delete " and the kind word.
QString FinanceDeleteButton(int FolderType);
// The spreadsheet with sub-folders: "Any SpreadSheet that contains ...".
QString SpreadSheetDeleteRefusal();
// The spreadsheet's question (its name, an empty line, the question).
QString SpreadSheetDeleteQuestion(const QString& Name);
// The question before a ledger folder with sub-folders is deleted.
QString SubFolderDeleteQuestion();
// The question by the number of rows the folder holds.
QString LedgerFolderDeleteQuestion(const QString& Name, int Rows);
