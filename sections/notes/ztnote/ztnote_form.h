// TZtNoteForm: the single-note window. It edits one document kept in a
// ".ztn" file (the native form, with the window's place in the document's
// property lines) in a top-level window of its own, with its own taskbar
// entry. Its caption names the file and says " (Has Changed) " while there
// are unsaved changes. Closing, New and Open ask about unsaved changes
// first; the window closes only after a save that succeeded.
//
// The data module opens these windows by their class name ("TZtNoteForm",
// app/datamodule/link_windows.h): links to note documents, the recent list,
// "Create New ZtNote" and the windows reopened at start.
#pragma once

#include "app/datamodule/link_windows.h"
#include "sections/notes/editor/base_rich_edit_form.h"

class QAction;
class QToolBar;

inline constexpr const char* kUntitledZtNote = "untitled.ztn";

class TZtNoteForm : public TBaseRichEditForm, public TSingleNoteWindow {
public:
    explicit TZtNoteForm(QWidget* Parent = nullptr);

    // The full path of the open file; "untitled.ztn" for a new document.
    QString OpenFilename() const { return FOpenFilename; }
    QString OpenFileName() const override { return FOpenFilename; }
    void SetOpenFilename(const QString& Value);

    // False at once when the file is missing. Otherwise the path goes on the
    // recent list (also when the load then fails), the editor is reset and
    // the file read in the native form; on success the window shows it,
    // unmodified, and the last ZtNote folder becomes the file's folder.
    bool LoadFromFile(const QString& FileName) override;
    // Writes the document with the window's place to FileName through a
    // temporary file; on success the window takes the name, the path goes on
    // the recent list and the changes count as saved. On a failure the old
    // file is left, the error shown and the window stays modified.
    bool SaveNote(const QString& FileName);

    // The save question "Do you want to save changes to: <name>" while
    // modified: True when the caller may go on ("Do Not Save", or a save that
    // succeeded), False for "Cancel" or a save that did not happen.
    bool AskToSaveChanges() override;
    bool FormCloseQuery() override;

    // Section "ZtNoteForm" of the settings file: the place, maximised, the
    // ruler and which toolbars show.
    void LoadLayout();
    void SaveLayout();

    // Keeps the window above others or not ("ZtNoteAlwaysOnTop").
    void SetAlwaysOnTop(bool OnTop);

    QToolBar* tbZtNote = nullptr;
    QAction* actNew = nullptr;
    QAction* actOpen = nullptr;
    QAction* actSave = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actNewWindow = nullptr;
    QAction* actSendNoteToNetwork = nullptr;
    QAction* actClose = nullptr;
    QAction* actAlwaysOnTop = nullptr;

    // Save: an untitled document goes through Save As. True when saved.
    bool actSaveExecute();
    // Save As: the save dialog, then SaveNote on the chosen file.
    bool actSaveAsExecute();
    void actNewExecute();
    void actOpenExecute();

    // Windows made later have higher numbers.
    int CreationOrder() const { return FCreationOrder; }

protected:
    void SetIsModified(bool Value) override;

private:
    void updateCaption();
    QString FOpenFilename;
    int FCreationOrder = 0;
};

// Once at program start, before the data module: single-note windows are
// made by class name.
void RegisterZtNoteWindows();
// Once the data module exists: the windows of the last run are reopened at
// their places, and the open ones reported at exit (newest first, without
// untitled ones, without bounds for a maximised window).
class Tdm;
void InstallZtNoteWindows(Tdm& Module);
