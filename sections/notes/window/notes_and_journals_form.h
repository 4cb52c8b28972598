// TNotesAndJournalsForm: the notes section's window (code 4), and later the
// journals section's (code 5) in journal mode. On the left the navigator
// tree of notebooks and notes with the related-links list below it; on the
// right either the embedded rich-text editor (PanelRVE) with the selected
// note, or the notebook overview (PanelNotebook) with one cell per child of
// the selected notebook.
//
// The window is thin: bodies go through TNoteBodyStore, the overview
// through notebook_overview.h, the command rules through notes_commands.h.
// A body is saved whenever the user leaves it (another node, the close, the
// Save command); a save that fails keeps the note open and modified and the
// window open. Main thread only.
#pragma once

class QLabel;

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "sections/notes/window/notes_commands.h"
#include "sections/notes/window/note_quick_search.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QSplitter;
class SpellingActions;
class QToolBar;
class QWidget;
class TDateNavigator;
struct TDateNavigatorContentDraw;
struct TDateNavigatorDayDraw;
class TMindscape;
class TmmObjectBase;
class TNavigatorTree;
class TRelatedLinksList;
class TNavNode;
class TNoteBodyStore;
class TNoteEditForm;
class TvelmEdit;
class TvelmRichViewEdit;
class TvelmTabset;

// The status-bar text of a note no reader took whole.
inline constexpr const char* kDamagedNoteMessage = "This note could not be read completely; it is shown read-only.";

class TNotesAndJournalsForm : public TBaseSubForm, public TSectionWindow {
public:
    explicit TNotesAndJournalsForm(QWidget* Owner = nullptr);
    ~TNotesAndJournalsForm() override;

    // ---- TSectionWindow.
    int SectionCode() const override { return FJournalMode ? 5 : 4; }
    void UpdateLook() override;
    void SetJournalMode(bool Journal) override;
    bool JournalMode() const { return FJournalMode; }

    // ---- The navigator tree (the data module's shared tree and handlers).
    TNavigatorTree* NavigatorTree() const override { return vstNJTree; }
    // Before the data module records a newly selected node: the open note is
    // saved. When it cannot be, the selection goes back to the note, which
    // stays open with its text (NavigatorNodeChanged then loads nothing).
    void NavigatorNodeChanging(TNavigatorTree* Tree, TNavNode* Node) override;
    // After it: the node is shown (LoadItemDocument) and the related links
    // of the section's current note or journal entry are loaded.
    void NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node) override;
    // The related-links list under the tree.
    TRelatedLinksList* RelatedLinksList() const override { return vstNoteLinks; }
    // Rebuilds the tree from the section's top folder (made once when the
    // database has none) and reselects the current node; SetUp false keeps
    // the nodes the data module made and only selects. Nothing while
    // Folders is closed.
    void RefreshTree(bool SetUp = true);
    void UpdateTree() { RefreshTree(); }

    // ---- The navigator commands (pmNavigator repeats them). Each does
    // nothing while Folders is closed or no node is focused.
    // Adds a notebook, sub-notebook or note by the rules of notes_commands.h;
    // an empty Name takes the default name and opens the caption for
    // editing. The new node, selected, or null.
    TNavNode* AddNavigatorNode(TNotesAdd Command, const QString& Name = {});
    // Moves the focused node before its previous or after its next sibling
    // and renumbers the level; False when it cannot move.
    bool MoveFocusedNode(bool Up);
    // The delete command on the focused node: refused with a message for a
    // node with children, else asked and, on "&Delete <kind>", the folder row
    // and its properties row deleted together. True when deleted.
    bool DeleteFocusedNode();
    // Sets every navigator command's enabled state from the focused node.
    void UpdateNavigatorActions();

    // ---- The documents.
    // Shows a node: notebooks and roots as the overview, a note in the
    // editor (read-only without the right to edit notes, or when its body
    // could not be read whole), anything else as an empty editor. Id < 0 or
    // type 0: nothing selected (editor and overview cleared).
    void LoadItemDocument(int Id, int FolderType);
    // Writes the open note back when it is modified. True when its text is
    // safe (nothing to write, or written); False when the write failed: the
    // user was told, the note stays open and modified.
    bool SaveCurrentDocument();
    // Before the window closes: the open note written back, or, when the
    // database does not take it, the user's choice of keeping its text in a
    // file ("Export to File..."), closing without saving or staying. True
    // when the window may close.
    bool SaveBeforeClosing();
    // A single-note window saved item Id or let it go (closed, or turned
    // into a file): when the editor shows it unmodified it is read again,
    // editable once no such window holds it.
    void ItemChangedElsewhere(int Id);
    // "Edit In New Window": the open note (journals: page) in a single-note
    // window of its own, shown and brought forward when one has it already,
    // else made from the editor's document with its unsaved changes, which
    // go with it. The editor then shows the item read-only. False when no
    // note is open or no window could be made.
    bool EditInNewWindow();
    QAction* actEditInNewWindow = nullptr;
    // The embedded editor's rich-text control.
    TvelmRichViewEdit* GetEditor() const;
    // The open note's editor, where a note link's anchor is jumped to.
    RichView* NoteTextEditor() const override;
    TNoteEditForm* NoteEditor() const { return FEditor; }
    TMindscape* Overview() const { return FOverview; }
    // The line over an empty notebook that says what goes there and offers
    // the command that adds it; hidden while the notebook shows items.
    QLabel* EmptyNotebookHint() const { return FEmptyHint; }
    // The note the editor shows (-1 none) and the node type shown.
    int OpenNoteId() const { return FOpenId; }
    int OpenType() const { return FOpenType; }
    // The panel in front: PanelRVE or PanelNotebook.
    QWidget* FrontPanel() const;
    // The status bar's message (the damaged-note notice).
    QString StatusMessage() const;
    // A cell's double click: the node of Id selected and opened in the tree.
    void OpenOverviewNode(int Id);

    // ---- Journal mode (notes_journal_mode.cpp): the date navigator above
    // the tree, the date toolbar and the "Show" submenu, which filter the
    // journal pages by their creation day. Hidden in notes mode.
    // The navigator's mode (its Tag), dates shown and days selected; False
    // in notes mode.
    bool JournalDateNavigator(TJournalDateNavigator& State) const override;
    // The settings window's OK: the journal date navigator's week options
    // (nothing in notes mode, which has no navigator).
    void ApplyDateNavigatorOptions(int StartOfWeek, int FirstWeekOfYear, bool ShowWeekNumbers) override;
    // GetJournalRangeText's text.
    QString JournalDateRangeDescription() const override;
    // The navigator moved to Date (a link to a page), without a refresh of
    // its own: the caller rebuilds the tree.
    void SetJournalDate(double Date) override;
    // The range of the view mode as text: "<from> to <to>", one date, "All",
    // or empty (the selected-days mode with none selected).
    void GetJournalRangeText(QString& Text) const;
    // The marked days rebuilt from the diary dates between the first and the
    // last shown day (Until and From 0: those), and the status text.
    // Nothing without a database or with Folders or DiaryProperties closed.
    void LoadJournalDateMarks(double Until = 0, double From = 0);
    // The open page saved, the current journal node and page cleared, the
    // editor, overview and related links emptied and the tree rebuilt for
    // the new range; after a selection change the date box takes the
    // navigator's date. Nothing while a refresh runs.
    void RefreshJournalView(bool AfterSelectionChange);
    // The "Show" items: the mode stored (0 the dates shown, 1 the dates
    // selected, 2 all up to the last date shown), then the refresh.
    void SetJournalViewMode(int Mode);
    int JournalViewMode() const;
    // "Go To Today" and "Go To Date" (the date box; nothing for a date of 1
    // or below). The navigator's date set, then the refresh when the range
    // changed (always in the selected-days mode).
    void GoToToday();
    void GoToDate();
    // The focused tree node dropped at At on the navigator: moved to the day
    // there. True when it moved; nothing outside a day.
    bool DropOnJournalDate(QObject* Source, const QPoint& At);
    // Whether the navigator takes a drag from Source now.
    bool AcceptsJournalDrag(QObject* Source) const;
    TDateNavigator* DateNavigator() const { return FDateNavigator; }

    // ---- The window's own commands (notes_window_commands.cpp): the quick
    // search in the open note, printing, export to a file, and the menus
    // and toolbars that place them.
    // The quick-search bar ("Quick Search Bar") with its box and history.
    QToolBar* tbQuickSearch = nullptr;
    QLineEdit* edQuickSearchTerm = nullptr;
    QMenu* pmQuickSearchHistory = nullptr;
    TQuickSearchHistory MRUQuickSearch;
    QAction *tbiFocusQuickSearch = nullptr, *tbiFindFirst = nullptr, *tbiFindNext = nullptr,
            *tbiQSPasteAndSearch = nullptr, *tbiQSClearSearchHistory = nullptr;
    QAction *actPrintPreviewNote = nullptr, *actPrintPreviewSelectedText = nullptr, *actPrintNote = nullptr,
            *actPrintSelectedText = nullptr, *actExportNote = nullptr, *actExportSelectedText = nullptr;
    // One click of "Find First" (Tag 0) or "Find Next" (Tag 1) with the
    // box's term; the messages of note_quick_search.h are shown. The data
    // module's note links and the search window put a term into the box
    // and call it too (RunQuickSearch).
    TQuickSearchResult tbiFindQuickSearchClick(int Tag);
    void RunQuickSearch(const QString& Text) override;
    // The history menu: the entry chosen goes into the box and is searched.
    void QuickSearchHistoryClick(const QString& Entry);
    // The bar shown and its box focused.
    void tbiFocusQuickSearchClick();
    // The clipboard's text into the box, then Find First.
    void tbiQSPasteAndSearchClick();
    void tbiQSClearSearchHistoryClick();
    // The open note, or its selection, into the print preview, shown
    // (Print False) or printed. Without any printer or PDF output the
    // printer message and nothing else. False when nothing was shown.
    bool PrintNote(bool Print, bool SelectionOnly);
    // The focused note (or its selection) written to a file chosen in the
    // data module's save dialog. True when written.
    bool ExportNote(bool SelectionOnly);
    // "Send Note over Network...": the open note or journal page, under its
    // name, through the data module's send command.
    bool SendNote();
    // Enabled states of the window's own commands.
    void UpdateWindowActions();

    // ---- The commands of other parts the window places (notes_window_menus.cpp):
    // the editor's paste, spelling, link, insert, format and table
    // commands, the data module's linked-item commands, sending and
    // statistics, the view toggles and the two panel toggles.
    QToolBar* tbNavigator = nullptr;
    QToolBar* tbNoteControlBar = nullptr;
    QMenu *smInsert = nullptr, *smFormat = nullptr, *smTable = nullptr, *smAddOtherLinkedItem = nullptr;
    QAction *actShowNavigator = nullptr, *actShowNoteDetail = nullptr, *actSendNoteToNetwork = nullptr,
            *actDocStats = nullptr, *tnaPasteAs = nullptr, *tnaAutoCorrectWords = nullptr,
            *tnaNoteLaunchHyperlink = nullptr;
    // The spelling commands over the open note ("Spell As You Type" among them).
    SpellingActions* Spelling = nullptr;
    // "Main Toolbar", "Sections Toolbar", "Status Bar", "Section Header",
    // "Navigator Toolbar", "Current Note Toolbar", "Quick Search", "Helper Bar".
    QList<QAction*> ViewToggles;

    // ---- File import and the older product's files
    // (notes_import_commands.cpp), in notes mode under the focused node.
    QAction *actImportOther = nullptr, *actImportPlennick = nullptr, *actImportFromOutllook = nullptr;
    // "Import from file...": the open dialog, then the older product's
    // importer for its two filters or ImportFilesAsNotes for the others.
    void actImportOtherExecute();
    // "Import Plennick/Plennick Pro file...": the import wizard first, then
    // the open dialog for one data file.
    void actImportPlennickExecute();
    // "Import from Outlook...": the import wizard at its notes import.
    void actImportFromOutllookExecute();
    // Each file a note named after it under the focused node (the last one
    // left focused; its caption opened for editing when it is the only
    // file), its body read by note_file_import.h and stored in the native
    // form. Several files show progress and can be cancelled between files.
    // The number of notes made.
    int ImportFilesAsNotes(const QStringList& Files, int FilterIndex);
    // The older product's file imported under the current notes folder (or
    // the top folder), the password asked when it has one, the end told.
    // False in journal mode, for a missing file or when nothing was read.
    bool ImportPlennickFile(const QString& FileName);

    // ---- The panels and the window's settings (notes_window_settings.cpp).
    // The navigator panel (the tree and the related links) beside the
    // documents, and the related-links panel under the tree; each folds
    // away ("shrunken") and comes back at the size it had.
    QSplitter* SplitterNotes = nullptr;
    QSplitter* SplitterNotesDet = nullptr;
    QWidget* PanelNotesNav = nullptr;
    QWidget* PanelNotesDet = nullptr;
    bool NavigatorShrunken() const { return FNavShrunken; }
    void SetNavigatorShrunken(bool Shrunken);
    bool NoteDetailShrunken() const { return FDetShrunken; }
    void SetNoteDetailShrunken(bool Shrunken);
    // The panels' sizes while shown, or the sizes they come back at.
    int NavigatorWidth() const;
    int NoteDetailHeight() const;
    // Section "Vuzezu" (notes) or "Journals" of the settings file, every
    // key read only when present: the placement (a window with a border),
    // the header, status bar and panels, the related links' columns, the
    // overview's margins and spacing, the quick search's history and term,
    // the journal keys, the toolbars. SaveSettings also writes the embedded
    // editor's tool panel and, for notes, the expanded nodes of the tree.
    void LoadSettings();
    void SaveSettings();
    QString SettingsSection() const;

    QToolBar* tbJournalDate = nullptr;
    TvelmEdit* edDateFrom = nullptr;
    QAction* actGoToDate = nullptr;
    QAction* actGoToToday = nullptr;
    QMenu* SpTBXSubmenuItem6 = nullptr;  // "Show"
    QAction* ShowItems[3] = {nullptr, nullptr, nullptr};

    // Parts other code and the tests reach.
    QWidget* PanelTree = nullptr;
    QWidget* PanelTreeHolder = nullptr;
    QWidget* PanelRVE = nullptr;
    QWidget* PanelNotebook = nullptr;
    TvelmTabset* RecordTabs = nullptr;
    TNavigatorTree* vstNJTree = nullptr;
    TRelatedLinksList* vstNoteLinks = nullptr;
    QMenu* pmNavigator = nullptr;
    QAction* actSaveNoteToDB = nullptr;
    QAction *actAddNewNotebook = nullptr, *actAddSubNotebook = nullptr, *actAddNote = nullptr,
            *actAddSubNote = nullptr, *actRename = nullptr, *actMoveUp = nullptr, *actMoveDown = nullptr,
            *actNavProperties = nullptr, *actDelete = nullptr, *actLinkToDBItem = nullptr;

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* Event) override;
    // The close query: the open note saved (refused while it cannot be),
    // the editor's layout written.
    bool FormCloseQuery();

private:
    void makeWindowCommands();
    void makeImportCommands();
    void makeBindings();
    void applyPanelSizes();
    void updateBindings();
    void reloadFocusedNode();
    void makeQuickSearchBar();
    QAction* windowAction(const char* Name, const QString& Caption, const QString& Keys = {});
    bool focusedIsDocument() const;
    void makeJournalParts();
    void showJournalParts();
    void loadJournalSettings();
    void saveJournalSettings();
    void journalSelectionChanged();
    void drawJournalMonth(TDateNavigatorContentDraw& Draw) const;
    void drawJournalDay(TDateNavigatorDayDraw& Draw) const;
    void makeTree();
    void makeNavigatorActions();
    QAction* navigatorAction(const char* Name, const QString& Caption, const QString& Keys);
    TFocusedNode focusedFacts() const;
    bool foldersOpen() const;
    void renameFocusedNode();
    void linkFocusedNode();
    void goBackToOpenNote();
    void bringToFront(QWidget* Panel);
    void resetEditor();
    void showNotebook(int Id);
    // The overview canvas's FillCells: the notes of the cells coming into view.
    void fillOverviewCells(const std::vector<TmmObjectBase*>& Cells);
    void showNote(int Id);
    QString layoutSection() const;
    TNoteBodyStore& bodyStore();
    // SaveCurrentDocument without the message: False with the store's
    // reason in Error when the write failed.
    bool writeCurrentDocument(QString& Error);

    bool FJournalMode = false;
    TNoteEditForm* FEditor = nullptr;
    TMindscape* FOverview = nullptr;
    QLabel* FEmptyHint = nullptr;
    std::unique_ptr<TNoteBodyStore> FBodyStore;
    int FOpenId = -1;
    int FOpenType = 0;
    bool FOpenDamaged = false;
    // The open note could not be saved as another node was selected: that
    // selection is undone (FGoingBack while the tree goes back to the note).
    bool FKeepOpenNote = false;
    bool FGoingBack = false;
    // The panels' folds and the sizes they come back at.
    bool FNavShrunken = false, FDetShrunken = false;
    int FNavWidth = 220, FDetHeight = 160;
    // Journal mode.
    TDateNavigator* FDateNavigator = nullptr;
    // Set while a date refresh runs: the navigator's own events are ignored.
    bool FDateChangeGuard = false;
};

// A new notes (Code 4) or journals (Code 5) window, in its mode.
TNotesAndJournalsForm* MakeNotesAndJournalsForm(int Code);
