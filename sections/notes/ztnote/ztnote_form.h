// TZtNoteForm: the single-note window. It edits one document kept in a
// ".ztn" file (the native form, with the window's place in the document's
// property lines) in a top-level window of its own, with its own taskbar
// entry. Its caption names the file and says " (Has Changed) " while there
// are unsaved changes. Closing, New and Open ask about unsaved changes
// first; the window closes only after a save that succeeded.
//
// The window edits either a file (file mode) or one note or journal page of
// the open database (database mode: the notes window's "Edit In New
// Window"), which it saves through the notes window's own routine, so both
// write the same rows. While it has the item, the notes window shows that
// item read-only; Save As, New and Open leave database mode.
//
// The data module opens these windows by their class name ("TZtNoteForm",
// app/datamodule/link_windows.h): links to note documents, the recent list,
// "Create New ZtNote" and the windows reopened at start.
#pragma once

#include "app/datamodule/link_windows.h"
#include "sections/notes/editor/base_rich_edit_form.h"

class QAction;
class QMenu;
class QToolBar;
class TvelmRegistry;

inline constexpr const char* kUntitledZtNote = "untitled.ztn";

class TZtNoteForm : public TBaseRichEditForm, public TSingleNoteWindow {
public:
    explicit TZtNoteForm(QWidget* Parent = nullptr);

    // The full path of the open file; "untitled.ztn" for a new document.
    QString OpenFilename() const { return FOpenFilename; }
    // The open file for the recent list: empty in database mode, where
    // OpenFilename is the item's title.
    QString OpenFileName() const override { return DatabaseMode() ? QString() : FOpenFilename; }
    void SetOpenFilename(const QString& Value);

    // Database mode: the item is NoteProperties' NoteId, or DiaryProperties'
    // DiaryId (JournalId); the other id is -1. Both -1 in file mode.
    bool FromDatabase() const { return FFromDatabase; }
    int NoteId() const { return FNoteId; }
    int JournalId() const { return FJournalId; }
    bool DatabaseMode() const { return FNoteId >= 0 || FJournalId >= 0; }
    // Database mode and the database the item came from is the open one:
    // after it was closed (and another opened) the item's id means another
    // item, or none.
    bool EditsItemOfOpenDatabase() const;
    // Puts the window in database mode on note (or, Journal, journal page)
    // Id titled Title, and shows Document (the native form): the notes
    // window's copy with its unsaved changes, which stay unsaved here
    // (Modified). False when Document cannot be read (the window is then
    // left in file mode, empty).
    bool OpenDatabaseItem(bool Journal, int Id, const QString& Title, const QByteArray& Document, bool Modified);

    // False at once when the file is missing. Otherwise the path goes on the
    // recent list (also when the load then fails), the editor is reset and
    // the file read in the native form; on success the window shows it,
    // unmodified, and the last ZtNote folder becomes the file's folder.
    bool LoadFromFile(const QString& FileName) override;
    // File mode: writes the document with the window's place to FileName
    // through a temporary file; on success the window takes the name, the
    // path goes on the recent list and the changes count as saved. On a
    // failure the old file is left, the error shown and the window stays
    // modified.
    // Database mode (FileName is the title): the item's rows written as the
    // notes window writes them. An item that is gone, a closed database or a
    // failed write is said in a message and the window stays modified.
    // True when saved.
    bool SaveNote(const QString& FileName);

    // The save question "Do you want to save changes to: <name>" while
    // modified: True when the caller may go on ("Do Not Save", or a save that
    // succeeded), False for "Cancel" or a save that did not happen.
    bool AskToSaveChanges() override;
    bool FormCloseQuery() override;

    // Section "ZtNoteForm" of the settings file: the place, maximised and
    // the ruler; each toolbar's showing under "ZtNoteForm_Toolbar_<name>"
    // and its picture size under "ZtNoteForm_ToolbarOptions" (key
    // "<name>_ImageSize": 16, 24 or 32).
    void LoadLayout();
    void SaveLayout();

    // Keeps the window above others or not ("ZtNoteAlwaysOnTop").
    void SetAlwaysOnTop(bool OnTop) override;

    QToolBar* tbZtNote = nullptr;
    QAction* actNew = nullptr;
    QAction* actOpen = nullptr;
    QAction* actSave = nullptr;
    QAction* actSaveAs = nullptr;
    QAction* actNewWindow = nullptr;
    QAction* actSendNoteToNetwork = nullptr;
    QAction* actClose = nullptr;
    QAction* actAlwaysOnTop = nullptr;
    // "Open from Notes Folder": a toolbar entry of its own and the Open
    // button's drop-down, each filled by the data module as it opens.
    QMenu* SpTBXSubmenuItem6 = nullptr;
    QMenu* SpTBXSubmenuItem9 = nullptr;
    // The toolbar-options menu of every toolbar of the window: the picture
    // sizes and the captions of the toolbar it was opened on.
    QMenu* pmToolbarOptions = nullptr;
    QAction *tbiLargeIcons = nullptr, *tbiMediumIcons = nullptr, *tbiSmallIcons = nullptr;
    QAction *tbiShowCaptions = nullptr, *tbiHideCaptions = nullptr;
    // The menu about to open on Toolbar: its size item checked.
    void pmToolbarOptionsPopup(QToolBar* Toolbar);
    // Pictures of 16, 24 or 32 pixels on Toolbar (any other size is ignored).
    void SetToolbarImageSize(QToolBar* Toolbar, int Size);
    // The toolbars the options menu serves: tbZtNote and the editor's.
    QList<QToolBar*> OptionToolbars() const;

    // Save: an untitled document goes through Save As. True when saved.
    bool actSaveExecute();
    // Save As: in database mode first the question whether the item is to
    // become a file (the item itself stays as it is); the save dialog, then
    // the window leaves database mode and SaveNote writes the chosen file.
    bool actSaveAsExecute();
    void actNewExecute();
    void actOpenExecute();

    // Windows made later have higher numbers.
    int CreationOrder() const { return FCreationOrder; }

protected:
    void SetIsModified(bool Value) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void updateCaption();
    void makeFolderMenus();
    void makeToolbarOptions();
    void loadToolbarLayout(TvelmRegistry& Registry);
    QToolBar* FOptionsToolbar = nullptr;
    QString displayName() const;
    bool saveToDatabase();
    bool saveToFile(const QString& FileName);
    // Back to file mode; the notes window may edit the item again.
    void leaveDatabaseMode();
    QString FOpenFilename;
    bool FFromDatabase = false;
    int FNoteId = -1;
    int FJournalId = -1;
    // The open database when the item came (OpenDatabaseKey).
    QString FDatabaseKey;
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
