// The navigator command rules of the notes window (see notes_commands.h).
#include "sections/notes/window/notes_commands.h"

// Works out type, number and place of the new node from the focused node alone, without touching
// tree or database. Valid is set only on the paths where the command can be carried out, so a
// caller has to test it before using the rest.
TAddPlan PlanAdd(TNotesAdd Command, const TFocusedNode& Focused, bool JournalMode)
{
    TAddPlan plan;
    const int folderType = JournalMode ? 101 : 201;
    const int documentType = JournalMode ? 102 : 202;
    // A root has the tree's top as parent: its siblings count 1, so a new
    // notebook beside it is numbered 2.
    const int parentChildren = Focused.ParentIsTop ? 1 : Focused.ParentChildCount;
    switch (Command) {
    case TNotesAdd::Notebook:
        plan.FolderType = folderType;
        plan.Number = parentChildren + 1;
        // Beside the focused node; beside a root means inside it.
        plan.UnderParent = Focused.HasParent && !Focused.ParentIsTop;
        plan.Valid = true;
        break;
    case TNotesAdd::SubNotebook:
        plan.FolderType = folderType;
        // The new notebook goes below the focused node, so that node's own children are counted:
        // with two there, the number is 3.
        plan.Number = Focused.ChildCount + 1;
        plan.Valid = true;
        break;
    case TNotesAdd::Note:
    case TNotesAdd::SubNote: {
        plan.FolderType = documentType;
        // The type compared depends on the mode. With JournalMode off, a focused 102 node is no
        // document, so a new note goes below it and not beside it.
        const bool besideDocument = Command == TNotesAdd::Note && Focused.FolderType == documentType;
        if (besideDocument) {
            // A document beside the focused one needs a real parent. Directly under the tree's top
            // the plan is returned without Valid being set.
            if (!Focused.HasParent || Focused.ParentIsTop)
                return plan;
            plan.UnderParent = true;
            plan.Number = Focused.ParentChildCount + 1;
        } else {
            plan.Number = Focused.ChildCount + 1;
        }
        plan.Valid = true;
        break;
    }
    }
    return plan;
}

bool IsEditableNodeType(int FolderType)
{
    return FolderType == 101 || FolderType == 102 || FolderType == 201 || FolderType == 202;
}

QString KindWord(int FolderType)
{
    switch (FolderType) {
    case 201: return QStringLiteral("Notebook");
    case 202: return QStringLiteral("Note");
    case 101: return QStringLiteral("Journal Notebook");
    case 102: return QStringLiteral("Journal");
    case 401: return QStringLiteral("Folder");
    case 402: return QStringLiteral("Zurezuvid");
    case 501: return QStringLiteral("Folder");
    case 502: return QStringLiteral("Planner");
    default: return QStringLiteral("Item");
    }
}

QString DeleteRefusedText(int FolderType)
{
    const QString kind = KindWord(FolderType);
    // The text holds %1 twice, and the single arg call fills both places.
    return QStringLiteral("Any %1 that contains sub-items cannot be deleted. You must first delete the sub-items "
                          "before attempting to delete this %1.")
        .arg(kind);
}

QString DeleteWarningText(const QString& Name, int FolderType)
{
    // The arg call binds to the literal before the name is joined on, so a "%1" in a user's title
    // stays as typed.
    return Name + QStringLiteral("\n\nAre you sure you want to delete this %1? Once deleted, you will not be able "
                                 "to retrieve it.")
                      .arg(KindWord(FolderType));
}

QString DeleteButtonCaption(int FolderType)
{
    return QStringLiteral("&Delete ") + KindWord(FolderType);
}
