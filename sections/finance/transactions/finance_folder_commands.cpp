// The finance navigator's folder rules (see finance_folder_commands.h).
#include "sections/finance/transactions/finance_folder_commands.h"

#include "sections/finance/frame/folder_commands.h"
#include "sections/finance/transactions/ledger_rules.h"

// Decides which folder commands the finance navigator offers and words its delete buttons,
// refusals and questions. FinanceFolderCommands judges only the state it is handed, so callers
// gather that state anew each time they ask. The texts take their kind word from one function, so
// button and question name the same thing.
TFinanceFolderCommands FinanceFolderCommands(const TFinanceFolderState& s)
{
    TFinanceFolderCommands c;
    const bool folder = s.FoldersAvailable && s.Focused;
    const bool user = IsUserFinanceFolderType(s.FolderType);
    c.AddSubFolder = folder && s.MayAdd;
    c.Rename = folder && user && s.MayEdit;
    c.Properties = folder;
    c.MoveUp = folder && !s.FirstSibling && s.MayEdit;
    c.MoveDown = folder && !s.LastSibling && s.MayEdit;
    const bool mayDelete = s.FolderType == kSpreadSheetFolderType ? s.MayDeleteSpreadSheet : s.MayDeleteLedger;
    // LoadedChildren covers only child nodes already in the tree, so a folder with children not
    // yet loaded still gets Delete here; the delete path has to ask the database as well.
    c.Delete = folder && user && !s.LoadedChildren && mayDelete;
    c.Flag = folder && IsUserLedgerFolderType(s.FolderType) && s.MayEdit;
    return c;
}

QString FinanceDeleteKindWord(int FolderType)
{
    return FolderType == kSpreadSheetFolderType ? QStringLiteral("SpreadSheet") : QStringLiteral("Folder");
}

// The ampersand makes D the button's shortcut key.
QString FinanceDeleteButton(int FolderType) { return QStringLiteral("&Delete ") + FinanceDeleteKindWord(FolderType); }

QString SpreadSheetDeleteRefusal()
{
    const QString kind = FinanceDeleteKindWord(kSpreadSheetFolderType);
    return QStringLiteral("Any ") + kind +
           QStringLiteral(" that contains sub-items cannot be deleted. You must first delete the sub-items before "
                          "attempting to delete this ") +
           kind + QStringLiteral(".");
}

QString SpreadSheetDeleteQuestion(const QString& Name)
{
    // Name goes in as it is, so the caller decides how an unnamed spreadsheet reads.
    return Name + QStringLiteral("\r\n\r\nAre you sure you want to delete this ") +
           FinanceDeleteKindWord(kSpreadSheetFolderType) +
           QStringLiteral("? Once deleted, you will not be able to retrieve it.");
}

QString SubFolderDeleteQuestion()
{
    return QStringLiteral("This folder contains sub-folder. Deleting this folder will also remove the sub-folders. "
                          "Are you sure you want to continue?");
}

QString LedgerFolderDeleteQuestion(const QString& Name, int Rows)
{
    return FolderDeleteQuestion(TFolderDeleteWording::FolderAndRecords, Name, Rows);
}
