// The navigator folder commands' rules (see folder_commands.h).
#include "sections/finance/frame/folder_commands.h"

// Turns a snapshot of the focused folder and the section's rights into one flag per folder
// command, and composes the texts shown when a folder is deleted. The functions share no state and
// touch no window: the caller fills the state, reads back the flags and supplies the folder's name
// and item count for the question. Sub-folders block the delete through the flags, and the refusal
// text words that same rule for the user.
TFolderCommandsEnabled FolderCommandsEnabled(const TFolderCommandState& s)
{
    TFolderCommandsEnabled e;
    const bool folder = s.FoldersAvailable && s.Focused;
    e.AddFolder = folder && s.MayAdd;
    e.AddSubFolder = folder && s.MayAdd;
    // Rename and Delete alone also ask for Ordinary, so the top folder can still be added to and
    // show its properties.
    e.Rename = folder && s.Ordinary && s.MayEdit;
    e.Properties = folder;
    // The two sibling flags are tested in opposite senses: with both left at their default false,
    // up is enabled and down is not, so the caller must set both.
    e.MoveUp = folder && !s.FirstSibling && s.MayEdit;
    e.MoveDown = folder && s.HasLaterSibling && s.MayEdit;
    e.Delete = folder && s.Ordinary && !s.HasChildren && s.MayDelete;
    return e;
}

QString FolderDeleteRefusal(TFolderDeleteWording Wording)
{
    // Folder and FolderAndRecords share "sub-folders"; just SubItems differs.
    const QString what = Wording == TFolderDeleteWording::SubItems ? QStringLiteral("sub-items")
                                                                   : QStringLiteral("sub-folders");
    const QString noun = QStringLiteral("Folder");
    return QStringLiteral("Any ") + noun + QStringLiteral(" that contains ") + what +
           QStringLiteral(" cannot be deleted. You must first delete the ") + what +
           QStringLiteral(" before attempting to delete this ") + noun + QStringLiteral(".");
}

QString FolderDeleteQuestion(TFolderDeleteWording Wording, const QString& Name, int Items)
{
    const QString breaks = QStringLiteral("\r\n\r\n");
    // Without items the wording makes no difference, and a negative count is treated like zero.
    if (Items <= 0)
        return Name + breaks +
               QStringLiteral("Are you sure you want to delete this folder? Once deleted, you will not be able to "
                              "retrieve it.");
    const QString tail = QStringLiteral(" residing in this folder");
    // The number is filled into the literal before Name is joined on, so a folder called "%1"
    // keeps its name.
    const QString contains = Items == 1 ? QStringLiteral(" (Contains 1 record)")
                                        : QStringLiteral(" (Contains %1 records)").arg(Items);
    if (Wording == TFolderDeleteWording::Folder)
        return Name + contains + breaks +
               (Items == 1 ? QStringLiteral("Are you sure you want to delete this folder? There is 1 record") + tail +
                                 QStringLiteral(". Once deleted, you will not be able to retrieve the data.")
                           : QStringLiteral("Are you sure you want to delete this folder? There are %1 records")
                                     .arg(Items) +
                                 tail + QStringLiteral(". Once deleted, you will not be able to retrieve the data."));
    return Name + contains + breaks +
           (Items == 1 ? QStringLiteral("Are you sure you want to delete this folder and the 1 record") + tail +
                             QStringLiteral("? Once deleted, you will not be able to retrieve the data.")
                       : QStringLiteral("Are you sure you want to delete this folder and all %1 records").arg(Items) +
                             tail + QStringLiteral("? Once deleted, you will not be able to retrieve the data."));
}

QString FolderDeleteButton() { return QStringLiteral("&Delete Folder"); }
