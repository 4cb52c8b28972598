// The notes window's imports: files made new notes under the focused node,
// the older product's data files and books as notebooks and notes, and the
// doors to the import wizard (see notes_and_journals_form.h). Reading the
// files is note_file_import.h and older_notes_database.h; this file asks for
// the files, makes the rows and tells the user.
#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/native/rich_native.h"
#include "sections/notes/window/note_file_import.h"
#include "sections/notes/window/older_notes_database.h"
#include "platform/outlook/outlook.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>

#include <memory>

// Brings outside files into the notes tree through menu actions that share the data module's one
// file dialog. The filter picked there decides the path: ordinary files become type 202 notes
// under the focused node through ImportFilesAsNotes, while an older product's file goes to
// ImportPlennickFile and the focused node is reloaded afterwards. Both paths save the open
// document first and stop if that fails. The file imports do nothing in journal mode; the Outlook
// command only shows a message.
void TNotesAndJournalsForm::makeImportCommands()
{
    actImportOther = windowAction("actImportOther", QStringLiteral("Import from file..."));
    actImportPlennick = windowAction("actImportPlennick", QStringLiteral("Import Plennick/Plennick Pro file..."));
    actImportFromOutllook = windowAction("actImportFromOutllook", QStringLiteral("Import from Outlook..."));
    connect(actImportOther, &QAction::triggered, this, [this] { actImportOtherExecute(); });
    connect(actImportPlennick, &QAction::triggered, this, [this] { actImportPlennickExecute(); });
    connect(actImportFromOutllook, &QAction::triggered, this, [this] { actImportFromOutllookExecute(); });
    // Inserting each action before the same one keeps them in list order. Without a menu of this
    // object name the actions still exist but are not in the File menu.
    if (QMenu* file = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smFile"))) {
        QAction* before = actImportExport;
        for (QAction* action : {actImportOther, actImportPlennick, actImportFromOutllook})
            file->insertAction(before, action);
    }
}

// The older-file import is handed the database and not the tree, so its callers run this to
// rebuild the focused node's children. They do so whatever the import returned.
void TNotesAndJournalsForm::reloadFocusedNode()
{
    if (TNavNode* node = vstNJTree->FocusedNode()) {
        node->ResetAndExpand();
        vstNJTree->SetExpanded(node, true);
    }
}

void TNotesAndJournalsForm::actImportOtherExecute()
{
    if (FJournalMode || !dm || !foldersOpen() || !vstNJTree->FocusedNode())
        return;
    TFileDialog& dialog = dm->od;
    dialog.Title = QString::fromLatin1(kImportFileTitle);
    dialog.InitialDir = dm->Options.LastImportTextPath;
    dialog.Filter = NoteImportFilter();
    dialog.FilterIndex = 1;
    dialog.FileName.clear();
    dialog.Files.clear();
    dialog.AllowMultiSelect = true;
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    const bool chosen = dialog.Execute();
    // The dialog object is shared, and actImportPlennickExecute does not set this flag itself, so
    // multiple selection is switched off again even after a cancel.
    dialog.AllowMultiSelect = false;
    if (!chosen)
        return;
    // The names may come back in FileName alone; the fallback keeps the list non-empty, which the
    // front() calls below need.
    const QStringList files = dialog.Files.isEmpty() ? QStringList{dialog.FileName} : dialog.Files;
    dm->Options.LastImportTextPath = QFileInfo(files.front()).absolutePath();
    // With the older product's filter only the first chosen file is imported, even if several were
    // selected.
    if (IsOlderNotesFilter(dialog.FilterIndex)) {
        ImportPlennickFile(files.front());
        reloadFocusedNode();
        return;
    }
    ImportFilesAsNotes(files, dialog.FilterIndex);
}

// Returns how many notes were made, and 0 when a precondition fails. One bad file does not end the
// run: its message is kept and the loop goes on.
int TNotesAndJournalsForm::ImportFilesAsNotes(const QStringList& Files, int FilterIndex)
{
    if (FJournalMode || !dm || !foldersOpen() || IsOlderNotesFilter(FilterIndex))
        return 0;
    // Taken once before the loop, so a selection that moves to a new note cannot nest the later
    // files under it.
    TNavNode* parent = vstNJTree->FocusedNode();
    if (!parent || !parent->HasData())
        return 0;
    // The open note is written before the selection moves to the new ones.
    if (!SaveCurrentDocument())
        return 0;
    // Stays null for a single file, hence the tests of progress further down.
    std::unique_ptr<QProgressDialog> progress;
    if (Files.size() > 1) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Importing files as notes..."),
                                                     QStringLiteral("&Cancel"), 0, int(Files.size()), this);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
    }
    int made = 0;
    bool cancelled = false;
    QStringList messages;
    for (int i = 0; i < Files.size(); ++i) {
        if (progress) {
            // On a window-modal dialog setValue also processes events, which is how a click on
            // Cancel gets noticed. It takes effect between files, and notes already made stay.
            progress->setValue(i);
            if (progress->wasCanceled()) {
                cancelled = true;
                break;
            }
        }
        const QString& file = Files.at(i);
        // Only the last suffix is dropped: "trip.north.rtf" gives the name "trip.north".
        const QString name = QFileInfo(file).completeBaseName();
        // The file is read first: one that cannot be read makes no note.
        RichDocument work;
        MakeNotesImportSheet(work.style);
        SetBusyCursor(true, false);
        const TNoteFileRead read = ReadNoteFile(file, FilterIndex, work);
        SetBusyCursor(false, false);
        if (!read.Read) {
            messages << (read.Message.isEmpty() ? file : read.Message) + QStringLiteral("\n\nNo note was made for it.");
            continue;
        }
        TNavNode* node = nullptr;
        try {
            node = dm->AddSubFolderNode(vstNJTree, parent, QString(), 0, Files.size() == 1, name, 202);
        } catch (const std::exception& error) {
            messages << QString::fromLocal8Bit(error.what());
        }
        // Also reached after an exception above, where node is still null and the message is
        // already kept.
        if (!node || !node->HasData())
            continue;
        // Counts nodes, not bodies: a note whose body could not be stored is still counted, and
        // its error is reported.
        ++made;
        try {
            StoreNoteBody(*dm, node->Data()->Id, saveRichNative(work));
        } catch (const std::exception& error) {
            messages << QString::fromLocal8Bit(error.what());
        }
        // A file that was read can carry a message too, so it is passed on beside the new note.
        if (!read.Message.isEmpty())
            messages << read.Message;
        // The new note shows what was stored.
        if (vstNJTree->FocusedNode() == node)
            LoadItemDocument(node->Data()->Id, 202);
    }
    // Reaching the maximum resets and hides the dialog, also after a cancel, before the message
    // boxes come up.
    if (progress)
        progress->setValue(int(Files.size()));
    if (cancelled)
        messages << QStringLiteral("The import was cancelled; %1 notes were made.").arg(made);
    for (const QString& message : messages)
        DynaMessOK(mkInformation, message);
    UpdateNavigatorActions();
    return made;
}

// Returns false if nothing was imported or the password was wrong; any other status counts as
// success.
bool TNotesAndJournalsForm::ImportPlennickFile(const QString& FileName)
{
    if (FJournalMode || !dm || !foldersOpen() || !QFileInfo::exists(FileName))
        return false;
    if (!SaveCurrentDocument())
        return false;
    // The target is the data module's current folder in slot 4, not the tree's focused node.
    // Without a positive id there, the folder of type 200, the section root, is used.
    int root = dm->CurrentFolders[4].Id;
    if (root <= 0)
        root = dm->GetFolderIdByType(200);
    const TOlderImportResult result = ImportOlderNotesIntoDatabase(*dm, FileName, root, this);
    return result.Status != TOlderImportStatus::NotImported && result.Status != TOlderImportStatus::WrongPassword;
}

void TNotesAndJournalsForm::actImportPlennickExecute()
{
    if (FJournalMode || !dm)
        return;
    dm->ShowImportExport();
    // Tested after ShowImportExport, so the checks see the state that call leaves behind.
    if (!foldersOpen() || !vstNJTree->FocusedNode())
        return;
    TFileDialog& dialog = dm->od;
    dialog.Title = QStringLiteral("Velm Zentavo  - Import Plennick Data");
    dialog.InitialDir = dm->Options.LastImportTextPath;
    dialog.Filter = QStringLiteral("Plennick Data files (*.plx)|*.plx");
    dialog.FilterIndex = 1;
    dialog.FileName.clear();
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    if (!dialog.Execute())
        return;
    dm->Options.LastImportTextPath = QFileInfo(dialog.FileName).absolutePath();
    ImportPlennickFile(dialog.FileName);
    reloadFocusedNode();
}

void TNotesAndJournalsForm::actImportFromOutllookExecute()
{
    if (!dm || !dm->Connected() || !dm->HasRight(QStringLiteral("Import")))
        return;
    // No Outlook to read notes from; the wizard has no road for them either.
    DynaMessOK(mkInformation, OutlookUnavailableText());
}
