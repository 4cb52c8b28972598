// The shared parts of file imports (see import_file_choice.h).
#include "app/csv/import_file_choice.h"

#include "app/datamodule/dm.h"
#include "foundation/dialogs/file_dialog.h"

#include <QApplication>
#include <QFileInfo>

// Fills in the data module's shared open dialog for an import and keeps the chosen folder for the
// next one, then provides the cursor changes shown while the import works. The dialog's settings
// are all written before Execute, and the folder is stored only after a choice, so a cancel leaves
// the remembered one alone. The cursor calls work on Qt's stack of override cursors, so each push
// needs its own pop.
bool ChooseImportFile(Tdm& Module, const QString& Title, const QString& Filter, int FilterIndex)
{
    TFileDialog& dialog = Module.od;
    dialog.Title = Title;
    dialog.InitialDir = Module.Options.LastImportTextPath;
    dialog.Filter = Filter;
    dialog.FilterIndex = FilterIndex;
    // The dialog object outlives this call, so an extension or file names left from its last use
    // would otherwise carry over.
    dialog.DefaultExt.clear();
    dialog.FileName.clear();
    dialog.Files.clear();
    dialog.AllowMultiSelect = false;
    dialog.OverwritePrompt = false;
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    if (!dialog.Execute())
        return false;
    const QString folder = QFileInfo(dialog.FileName).absolutePath();
    dialog.InitialDir = folder;
    Module.Options.LastImportTextPath = folder;
    return true;
}

TImportBusyCursor::TImportBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

TImportBusyCursor::~TImportBusyCursor() { QApplication::restoreOverrideCursor(); }

// Pushes an arrow above the hourglass instead of removing it; Restore pops just the arrow and the
// hourglass shows again.
void TImportBusyCursor::Lift() { QApplication::setOverrideCursor(Qt::ArrowCursor); }

void TImportBusyCursor::Restore() { QApplication::restoreOverrideCursor(); }
