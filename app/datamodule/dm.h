// Tdm: the data module, one object created by the program start-up after the
// splash window and before the MiniBar, destroyed after the MiniBar. It owns
// the three database handles and their table objects, the in-memory cache
// tables, the timers and the shared picture lists, and carries the program's
// options (section "App" of the settings file, loaded at creation and saved at
// exit) and its run-time state: the open database, the signed-in user, the
// current section. Its other slices (actions, link dispatch, sections) are
// added by the subsystems that own them.
#pragma once

#include "app/datamodule/print_page_settings.h"
#include "app/dialogs/settings_pages.h"
#include "app/links/link_history.h"
#include "app/navigator/navigator_handlers.h"
#include "app/sections/item_editor.h"
#include "app/settings/database_state.h"
#include "crypto/engine/secure_buffer.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/forms/section/section_host.h"
#include "foundation/winutils/print_dialogs.h"

#include <QByteArray>
#include <QHash>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class TBrowserSlice;
class TCalendarSlice;
struct TNamedColor;
struct TFolderViewer;
struct TNavNodeData;
struct TFolderStyle;
struct TOpenZtNote;
struct TAppOptions;
class TLaunchHost;
class QAbstractItemView;
class QPrinter;
class QAction;
class QIODevice;
struct TWebResearchEntry;
class RichView;
class QImage;
class QMenu;
class QTimer;
class QToolBar;
class QDialog;
class TBalloon;
class TFormProgress;
class TBaseSubForm;
class TThemeColorPalette;
class TChooseFolderHost;
class TMainHostServices;
class TNotesSlice;
class TFullTextHost;
class TFullTextWordStore;
class TQuerySearcher;
class TContactsSlice;
class TMailSlice;
class TSchedulerEvent;
class TSchedulerStorage;
class TMindscape;
class TRelatedLinksList;
class RichView;
class RichEdit;
struct ItemHit;
struct TLinkMatch;
class TVelmDB;
class TVelmDBTable;
class TVelmPngImageList;
struct TFolderTables;
namespace ruv {
class TRUVDatabase;
}

// The signed-in user (Resources row) as sign-in fills it.
struct TSignedInUser {
    int Id = 0;
    QString ResourceID;
    QString Caption;
    QString EmailAddress;
    int EmailGroup = 0;
    int ImageIndex = -1;
    int Status = 0;  // 0 no sign-in, 1 administrator, 2 manager, 3 user
    bool IsAdministrator = false;
    bool IsManager = false;
    QString UserName;
    ruv::TSecureBuffer Password;  // as entered, UTF-8
    QString TimeBlockLinks;
    QByteArray Permissions = QByteArray(308, '\0');  // permission p is byte 3 + p
    QList<int> FolderList;
};

// What the item commands give a new item's editor before it is prepared.
struct TNewItemSetup {
    TItemLinkRequest Link;    // LinkKind 0: no link
    int ParentTaskId = -1;    // a sub-task's parent
    int TransactionKind = 0;  // 10 sales, 20 purchases: that look
};

constexpr int kZentvTableCount = 33;
constexpr int kCacheTableCount = 9;
constexpr int kFlagImageMapSize = 10001;
constexpr int kCustomFolderIconSize = 200;

class Tdm : public QObject, public TSectionHost, public TNavigatorHandlers {
public:
    // DataModuleCreate: the database handles and table objects, every
    // option's default, the folders and lists, then the settings file.
    explicit Tdm(QObject* Owner = nullptr);
    // DataModuleDestroy: frees what the module made, in the documented order.
    ~Tdm() override;
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Reads section "App" of "ZentavoSettings.ini" into Options (only keys
    // present replace the defaults), works out the start section from the
    // command line, applies the mail check interval to MailCheckerTimer and
    // hands each single-note window to reopen to OnOpenZtNote. A file that
    // cannot be read leaves every option as it is (the start-up has already
    // told the user).
    void LoadSettings();
    // Writes the autostart entry (a failure is ignored) and every key of
    // section "App" (at exit and after the settings dialog). Throws
    // EFileStreamError when the file cannot be written.
    void SaveSettings();

    // ---- Options and lists.
    TAppOptions Options;
    QStringList DateStampFormats;
    QStringList TimeStampFormats;
    // The spam checks' sender lists are the mail slice's (TdmMail::Whitelist
    // and Blacklist, sections/mail/engine/mail_address_lists.h).
    // The single-note windows: loading hands each window to reopen here; saving
    // writes what OpenZtNotes reports (newest window first). Set by the notes
    // section; empty until then.
    std::function<void(const TOpenZtNote&)> OnOpenZtNote;
    std::function<std::vector<TOpenZtNote>()> OpenZtNotes;
    // The windows to reopen that the settings named while OnOpenZtNote was
    // not set yet (the module reads its settings as it is made); whoever
    // sets it takes them from here.
    std::vector<TOpenZtNote> ZtNotesToReopen;
    // The command line the start section is taken from: the application's
    // arguments, read at creation.
    QStringList Arguments;

    // ---- Databases and tables. "Zentv" is the main database; the 33 table
    // objects below are bound to it when a database opens.
    std::unique_ptr<TVelmDB> Zentv;
    std::unique_ptr<TVelmDBTable> Contacts, FlagMarkers, PlannerRecs, Folders, PlannerProperties, NoteProperties,
        MindMapProperties, DiaryProperties, Links, Resources, DayViewEvents, CellLinks, MindMapRecs, AppCategories,
        TaskCategories, AppTypes, TaskTypes, PlannerCategories, TaskEvents, Vault, Bookmarks, EmailList, EmailBody,
        EmailAccounts, EmailRules, pop3UIDL, FileLinkProperties, ResourceCategories, ResourceTypes, SpreadSheets,
        FinanceTrans, FinanceTransTypes, FinanceTransCategories;
    // The phrase database and its tables (opened on demand).
    std::unique_ptr<TVelmDB> CommonStuff;
    std::unique_ptr<TVelmDBTable> PhraseFolders, PhraseProperties;
    // The full-text index database and its word table.
    bool IndexObjectsMade = false;
    std::unique_ptr<TVelmDB> VyrFT;
    std::unique_ptr<TVelmDBTable> FTLexicon;
    // In-memory lookup caches (no database).
    std::unique_ptr<TVelmDBTable> CacheAppTypes, CacheAppCategories, CacheTaskTypes, CacheTaskCategories,
        CacheResourceTypes, CacheResourceCategories, CacheFlagMarkers, CacheFinanceTransTypes,
        CacheFinanceTransCategories;
    // The 33 table objects of Zentv in creation order, and the nine caches.
    std::array<TVelmDBTable*, kZentvTableCount> ZentvTables() const;
    std::array<TVelmDBTable*, kCacheTableCount> CacheTables() const;

    // ---- Opening the main database's tables (dm_open.cpp).
    // Turns the freshly connected main database into a working one: binds
    // the 33 table objects, creates the tables a local file lacks, runs the
    // upgrade steps that are needed, opens every table, fills the caches,
    // finds the special folders, loads the per-database state, opens the
    // full-text index and settles the sign-in mode. False at once when Zentv
    // is not connected. The engine's errors are not caught: they leave at
    // once, skipping every later step.
    bool OpenTables();
    // Advances the "open database" progress window by one step, showing
    // Text when it is not empty; nothing while that window is not shown.
    void StepOpenProgress(const QString& Text);
    // The value of Key in the database's key/value table dbBoss (Mode 1: the
    // last row of the key; another mode, a missing key or no connection:
    // empty), and writing it (UPDATE, else INSERT; False when not connected).
    void ReadDBValue(int Mode, const QString& Key, QString& Value);
    bool WriteDBValue(const QString& Key, const QString& Value);
    // Rebuilds the calendar's scheduler storage after the upgrade that
    // rewrites the day-view events; set by the calendar's slice, nothing
    // while it is empty.
    std::function<void()> RefreshCalendarStorage;
    // The id of the Folders row the table's locate finds first for that
    // type; 0 when none or while Folders is closed (dm_folders.cpp).
    int GetFolderIdByType(int FolderType);
    // Whether Folders takes new rows: False while it is closed or open on a
    // file the engine keeps read-only (dm_folders.cpp).
    bool FoldersWritable() const;
    // The special folder types found at open, in the order they are looked for.
    static const std::array<int, 12> SpecialFolderTypes;

    // ---- Timers: reminders every 10 s while a user is signed in; the mail
    // check at the interval of "AutoCheckMailDurationMS" (the timer holds
    // it: saving takes it from there, so set it on the timer).
    QTimer* ReminderTimer;
    QTimer* MailCheckerTimer;

    // ---- Run-time state.
    bool DatabaseOpen = false;     // Folders is open after the tables were opened
    bool SessionActive = false;    // opening has finished; cleared at close
    bool UserSignedIn = false;
    TSignedInUser CurrentUser;
    double VaultLeaveTime = 0;     // seconds since system start when the vault was left
    // Special folder ids found at open (0 or -1 when unknown), by folder type.
    std::vector<std::pair<int, int>> SpecialFolderIds;
    // The flag owner table: for each image of ImageListFlagMarkers the id of
    // the flag marker whose icon it is (0 none). It starts with 10001 entries
    // and grows with the image list.
    std::vector<int> FlagImageMap = std::vector<int>(kFlagImageMapSize, 0);
    // The folder owner table: for each image of ImageListFolders the Folders
    // id whose custom icon it is (0 none; the first entry -1).
    std::vector<int> CustomFolderIcons;  // kCustomFolderIconSize entries, first -1
    int CustomFolderIconCount = 0;
    // The report settings file in use (the "CurrentReportsFileName" option).
    QString ReportSettingsFileName() const { return Options.CurrentReportsFileName; }

    // The shared picture lists, owned by the data module and filled at its
    // creation from the program's resources (LoadImageLists).
    TVelmPngImageList* ImageListSectionsSmall;   // "SCS_" 0..15, 16 px
    TVelmPngImageList* ImageListSectionsMedium;  // "SCM_" 0..15, 24 px
    TVelmPngImageList* ImageListSectionsLarge;   // "SCL_" 0..15, 32 px
    TVelmPngImageList* ImageListUsers;           // "USR_" 0..199
    TVelmPngImageList* ImageListSmall;           // "IL1_" 0..557
    TVelmPngImageList* ImageListBrowser;         // "WebBrowser_" 0..13
    TVelmPngImageList* ImageListMain32;          // "MainToolbar_" 0..43
    TVelmPngImageList* ImageListMain24;          // ImageListMain32 scaled to 24 px
    TVelmPngImageList* ImageListMain16;          // ImageListMain32 scaled to 16 px
    TVelmPngImageList* ImageListFolders;         // small icons "DEFL_" 0..60
    TVelmPngImageList* ImageListFlagMarkers;     // small icon "FLAGMARK_0000", then custom flags

    // Fills every list above that is still empty; a list that holds pictures
    // is left as it is. Throws EResNotFound when the program lacks a picture.
    void LoadImageLists();

    // ---- The action list (dm_actions.cpp). Each subsystem adds its own
    // actions with its slice; the windows find them by name (Action).
    // Tools: "Encrypt Files..." and "Decrypt Files..." show TEncryptFilesForm
    // and TDecryptFilesForm, made on first use through the factory the
    // program registered (tool_windows.h), modeless and kept until the data
    // module goes. Disabled while no factory is registered.
    QAction* actEncryptFiles = nullptr;
    QAction* actDecryptFiles = nullptr;
    // "Clear History" under the recent databases and under the recent
    // single-note files: each empties its list.
    QAction* ClearDatabaseHistory = nullptr;
    QAction* ClearZtNotesHistory = nullptr;
    // The shared "Tools" submenu every window shows: its items in order, the
    // actions above where they exist, disabled entries for the tools whose
    // subsystems have not come yet.
    QMenu* ToolsSubmenuItem = nullptr;
    QList<QAction*> ActionList() const;
    // Shows the tool window of ClassName, made on first use; null when the
    // program registered none.
    QWidget* ShowToolWindow(const QString& ClassName);
    // The tool window of ClassName made so far, or null.
    QWidget* ToolWindow(const QString& ClassName) const;
    // The tool window of ClassName, made (not shown) when there is none yet;
    // null when the program registered none.
    QWidget* EnsureToolWindow(const QString& ClassName);
    // Enables the tool actions whose windows are registered.
    void UpdateToolActions();
    // The update step of the action list: the tool actions' rule, then every
    // rule a slice appends to ActionUpdates (each sets its actions' enabled
    // and visible states from the run-time state). Menus run it before they
    // show; the scripted driver before it triggers an action.
    std::vector<std::function<void()>> ActionUpdates;
    void UpdateActions();

    // ---- The section windows' side (TSectionHost). The values below are
    // held here until the slices that own them (sections, users, databases)
    // take them over. Action answers the action list's actions by name and
    // the Tools submenu's action for "ToolsSubmenuItem"; for any other name
    // null, and the windows show a disabled stand-in.
    int CurrentSection() const override { return FCurrentSection; }
    // The section shown before the current one (the home page at first).
    int SectionBefore() const { return FSectionBefore; }
    void SetCurrentSection(int Value)
    {
        FCurrentSection = Value;
        UpdateItemCommands();
    }
    int FormsMode() const override { return FFormsMode; }
    void SetFormsMode(int Value) { FFormsMode = Value; }
    // "LockedAllToolbars".
    bool ToolbarsLocked() const override { return Options.LockedAllToolbars; }
    void SetToolbarsLocked(bool Value) override { Options.LockedAllToolbars = Value; }
    // The folder each section shows (the navigator's selection writes it):
    // its type, its Folders id and its name, empty for the section's top
    // folder. Sections 0 .. 13; the header shows the name.
    struct TCurrentFolder {
        int Type = 0;
        int Id = 0;
        QString Name;
    };
    std::array<TCurrentFolder, 14> CurrentFolders;
    void SetCurrentFolder(int Section, int Type, int Id, const QString& Name);
    QString FolderCaption(int Section) const override;
    // The ids of the calendar's selected appointment and the journal's
    // selected entry (their windows set them; -1 none). The other sections'
    // current items are those of DatabaseState.
    int CurrentAppointmentID = -1;
    int CurrentJournalID = -1;
    // The current item of a section: calendar and journals the ids above;
    // contacts, tasks, notes, mind maps (the cell), planner (the event),
    // mail, bookmarks, resources the state's current ids; finance the
    // spreadsheet when its folder is a spreadsheet (type 1740), else the
    // transaction; -1 for home, reports and the vault.
    int CurrentItemId(int Section) const override;
    // Signed in: the main database is connected and a user is signed in.
    bool SignedIn() const override { return Connected() && UserSignedIn; }
    QString UserCaption() const override { return SignedIn() ? CurrentUser.Caption : QString(); }
    QString UserResourceId() const override { return SignedIn() ? CurrentUser.ResourceID : QString(); }
    int UserImageIndex() const override { return SignedIn() ? CurrentUser.ImageIndex : -1; }
    // "Print" (permission 19), "Import" (13) and "Export" (14) of the
    // signed-in user; False for any other name.
    bool HasRight(const QString& Right) const override;
    // Permission p (1 .. 113) of the signed-in user's block: byte 3 + p; a
    // block of another length refuses every permission.
    bool HasPermission(int p) const;
    // The main database handle is connected.
    bool Connected() const override;
    // The main database's file name (empty for a database on a server) and
    // its database name; set by the database slice when it opens one.
    QString DatabaseFileName() const override { return Options.CurrentDatabaseFileName; }
    QString DatabaseName() const { return FDatabaseName; }
    void SetMainDatabase(const QString& FileName, const QString& Name)
    {
        Options.CurrentDatabaseFileName = FileName;
        FDatabaseName = Name;
    }
    // The signed-in user's id (0 in the administrator session), 0 when
    // nobody is signed in.
    int CurrentUserId() const { return UserSignedIn ? CurrentUser.Id : 0; }
    TSectionImageLists ImageLists() const override;
    QAction* Action(const QString& Name) const override;
    void UpdateHostActions() override { UpdateActions(); }
    // The link of the current section's current item (dm_item_url.cpp):
    // empty unless the main database is connected and the item's id is
    // above 0. WithName adds a blank and the item's title.
    QString GetCurrentItemURL(bool WithName) override;
    // The customisation dialog (TCustomizeTBForm) for a section window's
    // main or sections toolbar, modal; OK rebuilds the toolbar and, with
    // "Apply to all sections", stores its layout for all fourteen section
    // windows and reloads the open ones.
    void CustomizeMainToolbar(QToolBar* Toolbar) override;
    void CustomizeSectionToolbar(QToolBar* Toolbar) override;
    // Toolbar layouts (dm_toolbars.cpp), kept per section window in the
    // settings file's section "<window name>\<Key>" (every caller gives
    // "ToolbarOptions"). AddToolbarItem appends the item of a command name to
    // a section window's toolbar (see TBaseSubForm::AddToolbarItem);
    // LoadToolbarLayout restores tbMain and tbSections (icon size always,
    // items only when a count above 0 is stored); SaveToolbarLayout stores
    // them. Throws EFileStreamError when the file cannot be written.
    bool AddToolbarItem(QToolBar* Toolbar, const QString& ActionName, int Placement);
    void LoadToolbarLayout(TBaseSubForm* Window, const QString& Key);
    void SaveToolbarLayout(TBaseSubForm* Window, const QString& Key);
    // The settings-file names of the fourteen section windows.
    static QStringList ToolbarLayoutWindows();
    // Applies the toolbars-locked flag to the docks of every open window.
    void LockAllToolbars(bool Locked) override;
    // The import/export wizard ("TImportExportForm", registered by the
    // program like the tool windows), modal, freed afterwards; nothing while
    // none is registered.
    void ShowImportExport() override { RunToolDialog(QStringLiteral("TImportExportForm")); }
    // Makes the registered window of ClassName, runs it modally and frees
    // it; True when it closed with the result 6 (Yes). False at once when
    // none is registered.
    bool RunToolDialog(const QString& ClassName);

    // ==== The import/export wizard's doors (dm_import_export.cpp,
    // import_export_wizard.h, device_info_window.h). The wizard made for
    // one modal run, opened at Step (a road's step, 0 the start page); the
    // device information window with its five lines, modal. Each False at once, doing
    // nothing, while the program registered no such window.
    bool ShowImportExportAt(int Step);
    bool ShowDeviceInformation(const QStringList& Lines);
    // ==== End of the import/export wizard's doors.
    // Themes every control of Form: docks' dragging by the locked flag,
    // trees' colour and bars, the library's edits in the window colour (other
    // colours kept), tab sets' style and colours with every tab's. Nothing
    // for a null Form.
    void ApplyLookToForm(QWidget* Form) override;
    // The printer set-up dialog on the program's printer (dm_print.cpp).
    void ShowPrinterSetup() override;

    // ---- Section windows (dm_sections.cpp): showing a section by code, the
    // two forms modes, the go-to commands, the main window's services and
    // the theme applied to every open window.
    // Shows section Code: nothing above 20; home while nobody is signed in;
    // nothing (silently) without the section's permission; locks the vault
    // as "VaultLockAlways" and "VaultLockTimed" ask; makes the window on
    // first use (the registered one, else the section frame), named for its
    // toolbar layout and with that layout loaded; shows it and hides the
    // previous section's window. Codes 14 .. 20 become current and show none.
    void ShowSection(int Code);
    // Places and shows Form in the current forms mode: docked into TMain
    // (made on first use) in single-window mode and always for home, else a
    // free window brought to the front.
    void ShowSectionForm(TBaseSubForm* Form);
    void ShowSectionFormIfAny(TBaseSubForm* Form);
    // Hides and disables the window of Code; nothing when it does not exist.
    void HideSectionForm(int Code);
    // "Open Sections In Multiple Windows" / "In Single Window": the forms
    // mode, then every open window but home shown again.
    void actFormsModeFreeExecute();
    void actFormsSingleWindowExecute();
    // The window of a section code while it exists (SectionWindows), else
    // null. Each window made here has its toolbar layout loaded, and stored
    // when CloseSectionWindows frees it or the data module goes.
    TBaseSubForm* SectionWindow(int Code) const;
    // The go-to commands by section code, "Search" (does nothing), and the
    // two forms-mode commands.
    std::array<QAction*, 14> GoToActions{};
    QAction* actGoToSearch = nullptr;
    QAction* actFormsModeFree = nullptr;
    QAction* actFormsSingleWindow = nullptr;
    // The go-to rule: enabled and visible with a usable Folders table (the
    // calendar: a connected database), a signed-in user and the section's
    // permission; checked when current. Home is only checked. One of the
    // ActionUpdates, and run after each showing.
    void UpdateGoToActions();
    // Qt has no idle-time action update: this slow pass runs UpdateActions.
    QTimer* ActionUpdateTimer = nullptr;
    // Seconds since the system started, whole; the vault's leave time is
    // measured on it. Tests set their own clock.
    std::function<qint64()> MonotonicSeconds;
    // The theme values (the palette's base colour, fonts) applied to the
    // whole program: the palette, the toolbar colours and font, every open
    // TWinMagnetForm, then the MiniBar and each open section window's look
    // in the documented order.
    void ApplyThemeToAllWindows();
    // Set by the MiniBar while it exists: its theme refresh, its repaint
    // (after a database opened or closed and after sign-in or sign-out) and
    // its refresh of the status text of a section window being shown
    // (DisplayAppHint, which the section windows call).
    std::function<void()> MiniBarApplyTheme;
    std::function<void()> MiniBarRepaint;
    std::function<void()> MiniBarDisplayAppHint;
    void DisplayAppHint() override
    {
        if (MiniBarDisplayAppHint)
            MiniBarDisplayAppHint();
    }
    // The home window's sign-in panel shown (actSignIn) and hidden, and the
    // home page rebuilt with its header repainted; nothing without the home
    // window.
    void actSignInExecute();
    void HideSignInPanel();
    void ReloadHomePage();

    // ---- The per-database state ("DatabaseStates.ini" in the settings
    // folder). The options it keeps; SaveThemeColorPerDatabase and
    // MainThemeColor mirror the settings file's options of those names.
    TDatabaseStateOptions DatabaseState;

    // The section of the main database and the signed-in user, named after
    // DatabaseFileName (see DatabaseStateSection); the calendar keeps its
    // resource keys there. Empty when the database has no names.
    QString DatabaseStateSectionName(const QString& DatabaseFileName) const;
    // Writes DatabaseState into the section of DatabaseFileName (the main
    // database's file name) and the signed-in user. A failure to write is
    // only logged: the user is not told.
    void SaveDatabaseState(const QString& DatabaseFileName);
    // Applies the keys stored in that section to DatabaseState (see
    // LoadDatabaseState in app/settings). A file that cannot be read is only
    // logged and changes nothing.
    void LoadDatabaseState(const QString& DatabaseFileName);
    // Writes and restores the expanded folders of a navigator tree under Key
    // ("ContactsTreeExpandedNodes", ...) in the trees' section of the main
    // database and user. Nothing for a null Tree; failures are only logged.
    void SaveTreeExpandedNodes(const QString& Key, const TStateTree* Tree);
    void LoadTreeExpandedNodes(const QString& Key, TStateTree* Tree);

    // ==== The navigator folder trees (dm_navigator.cpp, dm_locate.cpp). The
    // shared handlers every section's tree runs (TNavigatorHandlers, under
    // their historic names), starting a tree, adding folder nodes, and the
    // walks that find, select and centre a node or a list item by id.
    // Starts Tree afresh with one top-level node for the section's top
    // folder (TopId, or GetFolderIdByType(TopType) for -1), captioned with
    // the type's singular caption, and expands it (loading its children).
    void InitFolderTreeRoot(TNavigatorTree* Tree, TFolderType TopType, int TopId = -1);
    // A child of ParentNode (null: top level) with Caption, Id and
    // FolderType, no style, expanded. Null for a null Tree.
    TNavNode* AddPlainFolderNode(TNavigatorTree* Tree, TNavNode* ParentNode, const QString& Caption, int Id,
                                 TFolderType FolderType);
    // Runs the selection handler for Node, so the owning section shows it.
    void ActivateNavigatorNode(TNavigatorTree* Tree, TNavNode* Node);
    // The first folder id from Node up through its parents that the user may
    // see (GetAllowedFolderIndex not -1); 0 when none or Node is null.
    int GetAllowedAncestorFolderId(TNavigatorTree* Tree, TNavNode* Node);
    // Creates a folder (AddFolder, "New Folder" for an empty Name) with its
    // node at the end of Node's children, selects, centres and expands the
    // new node and renumbers its siblings. AddFolderNode takes the section's
    // top folder when Node is null or has no record. Null when nothing was
    // made. EditName starts editing the caption in place.
    TNavNode* AddFolderNode(TNavigatorTree* Tree, TNavNode* Node, const QString& Body, double CreationDate,
                            bool EditName, const QString& Name, TFolderType FolderType);
    TNavNode* AddSubFolderNode(TNavigatorTree* Tree, TNavNode* Node, const QString& Body, double CreationDate,
                               bool EditName, const QString& Name, TFolderType FolderType);
    // Node and its siblings get the order 1, 2, ... in tree order, in their
    // records and in Folders.
    void RenumberSiblings(TNavigatorTree* Tree, TNavNode* Node);

    // TNavigatorHandlers.
    void vstPlannersTreeInitNode(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeGetText(TNavigatorTree* Tree, TNavNode* Node, bool Static, QString& Text) override;
    void vstPlannersTreePaintText(TNavigatorTree* Tree, TNavNode* Node, bool Static, bool Selected, QFont& Font,
                                  QColor& Color) override;
    int vstPlannersTreeMeasureItem(TNavigatorTree* Tree, TNavNode* Node, const QFont& Font) override;
    int vstPlannersTreeGetImageIndex(TNavigatorTree* Tree, TNavNode* Node, TNavImageKind Kind) override;
    void vstPlannersTreeBeforeCellPaint(TNavigatorTree* Tree, TNavNode* Node, QPainter& Painter,
                                        const QRect& CellRect) override;
    int vstPlannersTreeCompareNodes(TNavigatorTree* Tree, const TNavNode* A, const TNavNode* B) override;
    void vstPlannersTreeCollapsed(TNavigatorTree* Tree, TNavNode* Node) override;
    void vstPlannersTreeChange(TNavigatorTree* Tree, TNavNode* Node) override;

    // The section windows' trees: every section window the data module
    // makes (ShowSection) that gives a navigator tree gets here, right after
    // it is made, the folder pictures, its section's top folder (made with
    // AddFolder when the section has none), its root and its expanded nodes
    // from the per-database state; the section frame's "Add New Folder" is
    // NavAddNewFolder. SaveSectionTrees writes every open window's expanded
    // nodes under its section's key (with the per-database state, and for
    // each window as it is freed).
    void SetUpSectionTree(int Section, TBaseSubForm* Window);
    void SaveSectionTrees();
    // The navigator tree of the section's window, or null.
    TNavigatorTree* SectionTree(int Section) const;
    // "Add New Folder": a folder of the section's ordinary type named Name
    // (empty: by MakeNewFolderName) under the selected node, or under the top
    // folder when none is selected; the new node, selected, or null.
    TNavNode* NavAddNewFolder(int Section, const QString& Name = {});

    // -- Locating (dm_locate.cpp). Walks "with loading" read the children
    // of every node they pass; the others visit the nodes made so far. The
    // busy cursor is on while they run and comes back also when one throws.
    int GetNodeId(TNavigatorTree* Tree, TNavNode* Node);
    TNavNode* FindLoadedNodeById(TNavigatorTree* Tree, int Id);
    // With loading, inside one update; the selection is left alone.
    TNavNode* FindNodeById(TNavigatorTree* Tree, int Id);
    // Clear the selection, then centre, focus and select the first node
    // with Id.
    void SelectNodeById(TNavigatorTree* Tree, int Id);
    TNavNode* SelectLoadedNodeById(TNavigatorTree* Tree, int Id);
    TNavNode* LoadAndSelectNodeById(TNavigatorTree* Tree, int Id);
    // The locate family over a section's item list (rows give their item id
    // under kItemIdRole): the first row of ItemId, read with loading, is
    // selected, focused and centred; not found, the selection stays and the
    // result is invalid.
    QModelIndex LocateTaskNode(QAbstractItemView* List, int ItemId);
    QModelIndex LocateContactNode(QAbstractItemView* List, int ItemId);
    QModelIndex LocateBookmarkNode(QAbstractItemView* List, int ItemId);
    QModelIndex LocateResourceNode(QAbstractItemView* List, int ItemId);
    QModelIndex LocateVaultNode(QAbstractItemView* List, int ItemId);
    QModelIndex LocateMailNode(QAbstractItemView* List, int ItemId);
    QModelIndex LocateFinanceTransNode(QAbstractItemView* List, int ItemId);
    // Selects the contact rows of Ids, the first found focused; True when
    // Ids held an id.
    bool SelectContactNodes(const std::vector<int>& Ids, QAbstractItemView* List);
    // "|0|" then "|<id>|" for each folder from the top down to Node ("" for
    // null), and the folders of such a path reloaded and expanded (the last
    // only reloaded).
    void GetNodePath(TNavigatorTree* Tree, TNavNode* Node, QString& Path);
    void RestoreNodePath(TNavigatorTree* Tree, const QString& Path);
    // Scrolls the program's rich editor (or viewer) Editor so the checkpoint
    // named Anchor (exact name; also inside table cells) is at the top of
    // the view; False when none matches or there is no editor.
    bool JumpToRichTextAnchor(RichView* Editor, const QString& Anchor);

    // ==== Navigator editing, drag and drop, keys, icons, the "Flag Markers"
    // menu and the folder chooser (dm_navigator_edit.cpp, dm_flags_menu.cpp,
    // dm_choose_folder.cpp). Every section's tree and the chooser run these.
    // Renaming, moving and restyling folders and moving items need the edit
    // permission of the folder's section (EditPermissionOfFolderType; the
    // mail folders need none).
    // Editing allowed: Folders open, the node's type renamable and the right.
    void vstPlannersTreeEditing(TNavigatorTree* Tree, TNavNode* Node, bool& Allowed) override;
    // The new name: carriage returns become blanks, line feeds go, blanks
    // and control characters are trimmed; an empty result changes nothing.
    // The row and the record get it, and an IMAP or feed account's
    // EmailAccounts row too.
    void vstPlannersTreeNewText(TNavigatorTree* Tree, TNavNode* Node, const QString& NewText) override;
    void vstPlannersTreeDragAllowed(TNavigatorTree* Tree, TNavNode* Node, bool& Allowed) override;
    // The acceptance rule of AcceptNavigatorDrop with the tree's state and
    // the signed-in user's right.
    void vstPlannersTreeDragOver(TNavigatorTree* Tree, const TNavDragItems& Source, TNavDropMode Mode,
                                 TNavNode* Target, bool& Accept) override;
    // The drop: a folder moved above, below or onto Target (its ParentId
    // written and both its old and its new siblings renumbered, in one
    // transaction; a failure rolls back and leaves the tree as it was), or
    // the dragged rows moved into Target's folder by their source.
    void vstPlannersTreeDragDrop(TNavigatorTree* Tree, const TNavDragItems& Source, TNavDropMode Mode,
                                 TNavNode* Target) override;
    // Delete: consumed; the section window's command (DeleteCommandOfSection)
    // runs when it is enabled.
    void vstPlannersTreeKeyUp(TNavigatorTree* Tree, int& Key, Qt::KeyboardModifiers Shift) override;
    // The hand cursor and the flag balloon over a node's flag marker (and
    // over its picture with "ShowIconSelectorOnIconClick").
    void vstPlannersTreeMouseMove(TNavigatorTree* Tree, Qt::MouseButtons Buttons, int X, int Y) override;
    // A left click under the hand cursor: the pending click is set and the
    // flag menu (WMFlagMenu) or the icon choice (WMChooseFolderIcon) runs by
    // a queued call once the click is over.
    void vstPlannersTreeMouseUp(TNavigatorTree* Tree, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                                int Y) override;
    // Lets the user choose Node's icon from the icon library; the icon goes
    // into ImageListFolders and customfoldericon, ImageIndex 61. Nothing for
    // a closed Folders table, a node without record or row, or without the
    // right.
    void ChooseCustomFolderIcon(TNavigatorTree* Tree, TNavNode* Node);

    // The pending click on a node's flag marker or picture, and the balloon
    // the trees show their flag hints in. The data module keeps them, so a
    // tree works whatever window hosts it; the MiniBar shares them.
    bool TreeClickPending = false;
    void SetPendingNode(TNavigatorTree* Tree, TNavNode* Node);
    // The pending tree and node; null once either is gone.
    TNavigatorTree* PendingTree() const;
    TNavNode* PendingNode() const;
    void ClearPendingNode();
    // The flag ApplyFlagToNavigatorNode puts on the pending node when no menu
    // item asks (bfmAddNewFlagMarkerAcceptText sets it).
    int PendingFlagId = 0;
    // The id of the node whose flag balloon shows (empty: none).
    QString BalloonItemKey;
    // The program's one balloon: the one the MiniBar hands over, else one
    // made here on first use.
    TBalloon* Balloon();
    void SetBalloon(TBalloon* Balloon);
    // The two queued calls of a click: the flag menu at the cursor (Point,
    // screen pixels) and the icon choice for the pending node.
    void WMFlagMenu(const QPoint& Point);
    void WMChooseFolderIcon();
    // Pops Menu at a screen point (QMenu::popup unless a test sets it).
    std::function<void(QMenu*, const QPoint&)> PopupFlagMenu;

    // The "Flag Markers" menu: smiFlags rebuilt by smiFlagsPopup on every
    // opening of pmFlagMarkers, which shows its items.
    QMenu* smiFlags = nullptr;
    QMenu* pmFlagMarkers = nullptr;
    // "Edit Flag Markers": the flag markers editor ("TFlagMarkersForm",
    // registered like the tool windows; disabled while none is).
    QAction* actLaunchFlagMarkers = nullptr;
    void smiFlagsPopup();
    // Sender's Tag (its data), or without one PendingFlagId, becomes the
    // pending node's flag1 inside a transaction; the tree repaints and the
    // pending node is forgotten.
    void ApplyFlagToNavigatorNode(QAction* Sender);
    // "Create a New Flag Marker:": a FlagMarkers row named NewText with the
    // icon "DEFFLAGMARK_0000", put on the pending node. Accept ends False.
    void bfmAddNewFlagMarkerAcceptText(QObject* Sender, QString& NewText, bool& Accept);

    // The folder chooser ("Choose A Folder"). The chosen folder id, or -1
    // when cancelled or no database is open; folders made in the dialog
    // rebuild the section's open tree through its former path.
    int ChooseFolder(TFolderType TopType, int CurrentFolderId, TFolderType NewFolderType);
    // The same with the new item's name asked (Name in and out; kept on
    // Cancel).
    int ChooseFolderForNewItem(TFolderType TopType, QString& Name, TFolderType NewFolderType);
    // Shows the chooser modally and answers its result (exec unless a test
    // sets it).
    std::function<int(QDialog&)> RunChooseFolderDialog;
    // The data module as the chooser dialogs' reader of folders (the
    // folder chooser's rule of which folders a user sees).
    std::unique_ptr<TChooseFolderHost> MakeChooseFolderHost();
    // The signed-in user holds Permission (0: none needed; an
    // administrator holds every one), and the edit right of a folder type's
    // section.
    bool navHolds(int Permission) const;
    bool navMayEdit(TFolderType Type) const;
    // Who looks at the folders: the signed-in user's administrator flag,
    // permissions and allowed folders.
    TFolderViewer FolderViewer() const;
    // Visits the Folders rows below ParentId in their order, each read as
    // a node record (custom icons loaded); the engine's errors reach the
    // caller.
    void forEachChildFolderRow(int ParentId, const std::function<void(TNavNodeData&)>& Visit);
    // ---- End of navigator editing.

    // ---- Opening, creating, converting and closing databases
    // (dm_database.cpp).
    // The section windows by section code (0 home, 1 calendar, 2 contacts,
    // 3 tasks, 4 notes, 5 journals, 6 mind maps, 7 planner, 8 reports,
    // 9 mail, 10 bookmarks, 11 vault, 12 finance, 13 resources); the
    // section-windows slice fills them as it makes the windows, and a freed
    // window clears its own entry.
    std::array<QPointer<QWidget>, 14> SectionWindows;
    // Asks the section windows to close, in the order home (only with
    // IncludeHome), mail, tasks, contacts, calendar, notes, journals,
    // planner, mind maps, reports, bookmarks, vault, resources, finance; a
    // window that agrees is freed. False at the first that stays open (the
    // windows after it are not asked); True when every asked window is gone.
    bool CloseSectionWindows(bool IncludeHome);

    // The data module's open and save dialogs (answered through the file
    // dialogs' presenter in tests and the driver).
    TFileDialog od{TFileDialog::TKind::Open};
    TFileDialog sd{TFileDialog::TKind::Save};
    // "Open Database...", "Create Database...", "Close Current Database",
    // "Open Remote Database..." (present but never offered: always disabled
    // and hidden) and "Exit Zentavo".
    QAction* actOpenDatabase = nullptr;
    QAction* actCreateDatabase = nullptr;
    QAction* actCloseDatabase = nullptr;
    QAction* actOpenRemoteDatabase = nullptr;
    QAction* actExitZt = nullptr;
    // The values of a connection to a database on a MySQL server.
    struct TRemoteDatabase {
        QString Host = QStringLiteral("127.0.0.1");
        int Port = 3306;
        QString DatabaseName = QStringLiteral("Zentavo");
        bool Compression = true;
        QString User;
        // Wiped when it is replaced or goes.
        ruv::TSecretText Password;
    };
    // A ".zt" file (version 1) gets the conversion offer and False; any
    // other file is OpenLocalDatabase. The file launcher and the MiniBar's
    // start use it.
    bool OpenDatabaseFile(const QString& FileName);
    // False for an empty name, else OpenDatabase of a local file.
    bool OpenLocalDatabase(const QString& FileName);
    // Connects the main database (a local file: asked for its password when
    // it is protected; or a MySQL server) and opens its tables. True only
    // when it is connected and its tables are open. False at once while a
    // database is open. An engine error while connecting or opening the
    // tables leaves no database and is kept in LastOpenError.
    bool OpenDatabase(const QString& FileName, bool IsLocal, bool Compression, const QString& User,
                      const QString& Password, int Port, const QString& Host, const QString& DatabaseName);
    // The engine's message of the last open that failed on an engine error;
    // empty when it failed otherwise.
    QString LastOpenError;
    // The password of the remote open under way (actOpenRemoteDatabaseExecute),
    // which OpenDatabase takes instead of its Password text; null otherwise.
    const ruv::TSecretText* FRemotePassword = nullptr;
    // The recent-list entry of the open server database; empty otherwise.
    QString FServerEntry;
    // Closes the open database: section windows but home (a refusal keeps
    // the database open), the per-database state saved, the lists, images,
    // caches, user and per-database values reset, tables and index closed.
    void CloseDatabase();
    // The engine database's file name: empty for a database on a server.
    QString EngineDatabaseFileName() const;
    // What tells the open database from another (its file, or the server
    // database's name); empty while none is open. An editor that keeps an
    // item across a close compares it before writing the item's id.
    QString OpenDatabaseIdentity() const;
    // Writes the per-database state of the open database (at exit).
    void SaveOpenDatabaseState();
    // The steps after every open: the MiniBar repaints, the home section
    // shows, the main window's caption names the database; when no database
    // is connected, ErrorMessage (with the engine's message of LastOpenError)
    // is shown.
    void AfterOpen(const QString& ErrorMessage);
    // The commands (Algorithms of each in dm_database.cpp).
    void actOpenDatabaseExecute();
    void mruDatabasesClick(const QString& FileName);
    // The one question before a link, a bookmark or another start opens the
    // database FileName in place of the open one: it names both files. A
    // file that is missing or not a database is refused with a message
    // before anything closes. True when FileName may be opened (also when it
    // is the open database, or a version-1 file, whose conversion offer
    // asks on its own); the switches of the file questions do not silence it.
    // AskWhenNoneOpen false (a start's own command line): with no database
    // open, nothing closes, and only the file is checked.
    bool ConfirmOpenDatabaseLink(const QString& FileName, bool AskWhenNoneOpen = true);
    void actCloseDatabaseExecute();
    void actExitZtExecute();
    void actOpenRemoteDatabaseExecute(const TRemoteDatabase& Connection);
    void actCreateDatabaseExecute();
    // The progress windows of database work; see progress_forms.h.
    void ShowOpenProgress(const QString& Caption, int Max, int Position);
    bool CloseOpenProgress();
    void ShowProgress(const QString& Caption, int Max, int Position);
    bool UpdateProgress(const QString& Caption, int Position);
    bool CloseProgress();
    // Opens (creating the file and missing tables) the full-text index
    // beside a local main database; True when it is connected afterwards.
    bool OpenFullTextIndex();
    // Converts a version-1 database into a new file beside it.
    void ConvertOldDatabase(const QString& FileName);
    // Steps of other slices that opening and closing call; each does
    // nothing until its slice sets it.
    struct TDatabaseHooks {
        std::function<void()> EmptyDeletedItemsFolder;
        std::function<void()> ClearLinkHistory;
        std::function<void()> EmptyItemLists;
        // The MiniBar shows the open database after an open or close (its
        // repaint, MiniBarRepaint, runs too).
        std::function<void()> RepaintMiniBar;
    } DatabaseHooks;

    // ---- Users, rights and sign-in (dm_users.cpp). The session state is
    // UserSignedIn and CurrentUser above; the rules over the stored forms
    // are app/users'.
    //
    // Signs UserName in by the Resources rows of that user name (bound as a
    // parameter): each row of status 1, 2 or 3 whose stored password
    // Password passes (CheckUserPassword) signs the user in, the last such
    // row winning. A row that passed in the older form has its Password
    // (and "dbap" when it held the same text) rewritten in the hashed form
    // at once. Then the session is completed (FinishSignIn). False, with
    // nothing changed, when the main database is not connected, when both
    // texts are empty or when no row passes.
    bool SignIn(const QString& UserName, const QString& Password);
    // The session of sign-in switched off: user id 0, display name and user
    // key "Administrator", mail group 0, icon -1, status 40, administrator,
    // no typed name or password; then completed like a sign-in.
    void StartAdministratorSession();
    // 0 for an administrator, else the position of FolderId in the signed-in
    // user's folder list, -1 when it is not there (or nobody is signed in).
    int GetAllowedFolderIndex(int FolderId) const;
    // The stored form of a sign-in password: the salted slow hash of
    // app/users/password_forms.h.
    QString HashUserPassword(const QString& Password) const;
    // Whether Password matches Stored: recomputed for the hashed form; any
    // other text is the older form and passes when EncryptUserPassword of
    // Password equals it (both compared in constant time). False for the
    // older form when no key text can be had.
    bool CheckUserPassword(const QString& Password, const QString& Stored);
    // The older reversible form (kept for the home window's remembered user
    // name and for reading older rows). False, with Text or Password
    // emptied, when no key text can be had (no Secret Service) or, for
    // deciphering, when Text is not of that form.
    bool EncryptUserPassword(const QString& Password, QString& Text);
    bool DecryptUserPassword(const QString& Text, QString& Password);
    // The installation's user-password key text; Create makes one when the
    // keyring has none. The keyring's (users::KeyringUserPasswordKey) unless
    // replaced (tests).
    std::function<std::optional<ruv::TSecretText>(bool Create)> UserPasswordKey;
    // The calendar's and the tasks' loaders that sign-in runs; each does
    // nothing until its section sets it.
    struct TSignInHooks {
        std::function<void()> LoadSchedulerResources;
        std::function<void()> LoadAppointmentsIntoScheduler;
        std::function<void()> LoadTasksIntoScheduler;
        std::function<void()> LoadBirthdaysIntoScheduler;
        std::function<void()> LoadJournalsIntoScheduler;
        std::function<void()> LoadExtraItemsIntoScheduler;
        std::function<void()> LoadTaskReminders;
    } SignInHooks;
    void LoadSchedulerResources();
    void LoadAppointmentsIntoScheduler();
    void LoadTasksIntoScheduler();
    void LoadBirthdaysIntoScheduler();
    void LoadJournalsIntoScheduler();
    void LoadExtraItemsIntoScheduler();
    void LoadTaskReminders();
    // "Sign Out" (category "Database", image 84) and "Sign In". The update
    // rules: sign-out enabled and visible while a database is open, somebody
    // is signed in and the user key is not "Administrator" (its hint then
    // names the user); sign-in enabled while a database is open and nobody
    // is signed in.
    QAction* actSignOut = nullptr;
    QAction* actSignIn = nullptr;
    void actSignOutUpdate();
    void actSignInUpdate();
    // Sign-out: the question (while "ConfirmSignOut" is on), the state saved
    // under the engine database's file name, every section window but home
    // asked to close (a refusal keeps the user signed in), the session ended
    // (EndUserSession), then the home section shown and rebuilt, the MiniBar
    // repainted and the sign-in panel offered.
    void actSignOutExecute();
    // Nobody is signed in any more: the flag cleared, the reminder timer
    // stopped, the signed-in user emptied and the typed password wiped.
    void EndUserSession();

    // ---- The home window's sign-in (tools/home). The time of the current
    // sign-in (0 while nobody signed in through the home window) and the
    // user's last one; the home header shows the first.
    double SignInTime = 0;
    double LastSignInTime = 0;

private:
    // Steps 5 to 7 of a sign-in: the permission block completed and gated,
    // the flag set, LastVisit, the user's state, the scheduler and the task
    // reminders.
    void FinishSignIn();
    void makeUserActions();
    std::optional<ruv::TSecretText> keyText(bool Create) const;
    // ---- End of users, rights and sign-in.

public:
    // ==== Folders, item counts, transactions, lookup caches and flag
    // images. The folder services every section builds on: members over the
    // code table and the folder rows (dm_folders.cpp, on app/folders), the
    // cached type, category and flag names and the flag and custom folder
    // pictures (dm_caches.cpp).

    // -- The folder type code table (see app/folders/folder_types.h).
    TFolderType GetTopFolderType(TFolderType FolderType) const { return TopFolderTypeOf(FolderType); }
    int GetFolderTypeImageIndex(TFolderType FolderType) const { return FolderTypeImageIndex(FolderType); }
    void GetFolderTypeCaption(TFolderType FolderType, bool Plural, QString& Caption) const
    {
        Caption = FolderTypeCaption(FolderType, Plural);
    }
    int GetFolderStyleSlot(TFolderType FolderType) const { return FolderStyleSlotOf(FolderType); }
    // The default display style of the type's slot (Options.FolderStyles)
    // and its thirteen fields.
    const TFolderStyle& GetTypeStyle(TFolderType FolderType) const;
    bool GetTypeStyleUseCustomColor(TFolderType FolderType) const { return GetTypeStyle(FolderType).UseCustomColor; }
    bool GetTypeStyleUseCustomFont(TFolderType FolderType) const { return GetTypeStyle(FolderType).UseCustomFont; }
    QString GetTypeStyleFontName(TFolderType FolderType) const { return GetTypeStyle(FolderType).FontName; }
    int32_t GetTypeStyleFontColor(TFolderType FolderType) const { return GetTypeStyle(FolderType).FontColor; }
    int32_t GetTypeStyleFontSize(TFolderType FolderType) const { return GetTypeStyle(FolderType).FontSize; }
    bool GetTypeStyleBold(TFolderType FolderType) const { return GetTypeStyle(FolderType).Bold; }
    bool GetTypeStyleItalic(TFolderType FolderType) const { return GetTypeStyle(FolderType).Italic; }
    bool GetTypeStyleUnderline(TFolderType FolderType) const { return GetTypeStyle(FolderType).Underline; }
    bool GetTypeStyleStrikeout(TFolderType FolderType) const { return GetTypeStyle(FolderType).StrikeOut; }
    int32_t GetTypeStyleBackColor(TFolderType FolderType) const { return GetTypeStyle(FolderType).BackColor; }
    int32_t GetTypeStyleDividerType(TFolderType FolderType) const { return GetTypeStyle(FolderType).DividerStyle; }
    int32_t GetTypeStyleDividerColor(TFolderType FolderType) const { return GetTypeStyle(FolderType).DividerColor; }
    int32_t GetTypeStyleDividerHeight(TFolderType FolderType) const { return GetTypeStyle(FolderType).DividerHeight; }

    // -- New-folder names. The template of a type: the settings' option for
    // the seven types the settings file keeps ("DefNavName_..."), else the
    // template this run holds (the built-in one until the settings dialog
    // changes it; the five finance folder types share one; 901 is fixed).
    QString NewFolderNameTemplate(TFolderType FolderType) const;
    void SetNewFolderNameTemplate(TFolderType FolderType, const QString& Template);
    // The template of the type with Number for its first "ii", formatted
    // with the current date and time, trimmed (see MakeFolderName).
    void MakeNewFolderName(TFolderType FolderType, int Number, QString& Name) const;
    // The name of a new folder of the type among siblings named Taken: the
    // template's lowest number not taken (see FirstFreeFolderName).
    void MakeFreeFolderName(TFolderType FolderType, const QStringList& Taken, QString& Name) const;

    // -- Folder rows. Each reads the one Folders table object and moves its
    // current row; while it is closed they answer 0, empty or False.
    int GetFolderParentId(int FolderId);
    // 1 for a top folder, 0 for a missing id, at most 100.
    int GetFolderDepth(int FolderId);
    void GetFolderName(int FolderId, QString& Name);
    bool SetFolderParent(int FolderId, int ParentId);
    bool FolderHasChildren(int FolderId);
    // Fills Data from the row; a custom icon (ImageIndex above 60) is found
    // among the icons loaded for this database or loaded once from
    // customfoldericon into ImageListFolders (an empty or unreadable one
    // gives the type's default picture). False when closed or missing.
    bool LoadFolderNodeData(int FolderId, TNavNodeData& Data);
    // The special folder ids kept by type (the mail folders, the four
    // ledgers, the bookmarks top folder): 0 when unknown. A navigator that
    // finds one of them while it is 0 sets it.
    int SpecialFolderId(TFolderType FolderType) const;
    void SetSpecialFolderId(TFolderType FolderType, int FolderId);
    // Closing a database: the special folder ids back to 0, and count
    // writes still held back for its folders dropped.
    void ResetFolderState();

    // The calendar's resource records (filled by the calendar section), one
    // per loaded Resources row, each field named after its column. Work
    // hours are times of day, Monday first.
    struct TdvResData {
        int id = 0;
        QString ResourceID;
        QString Caption;
        QString Notes;
        int TitleColor = 0;
        int Color = 0;
        int ImageIndex = -1;
        bool Visible = true;
        int Position = 0;
        std::array<bool, 7> IsWorkDay{};
        std::array<double, 7> DayBegins{};
        std::array<double, 7> DayEnds{};
    };
    std::vector<TdvResData> CalendarResources;
    // The record of that ResourceID (exact comparison), searched from the
    // last entry to the first; null when none.
    TdvResData* FindResourceData(const QString& ResourceId);

    // -- Creating, counting, moving and deleting.
    // Appends a Folders row with the type's default style and, for 102, 202,
    // 402, 502 and 1740, its properties row (a planner with the settings'
    // colours and fifteen event types), in one transaction. The new id; -1
    // when no database is open.
    int AddFolder(int ParentId, TFolderType FolderType, const QString& Body, int Level, double CreationDate,
                  int ImageIndex, const QString& Name);
    // NumOfItems := Count, or += Delta (no lower bound), each in one
    // transaction; a failure is rolled back and not reported. Nothing while
    // Folders is closed or for a missing row. While mail is being received
    // the write waits (see SetMailReceiving).
    void SetFolderItemCount(int FolderId, int Count);
    void AddToFolderItemCount(int FolderId, int Delta);
    // The receiving flag of the mail receive thread, read without a lock.
    // Count writes while it is on wait in one list, in the order they were
    // asked for, and are written when it goes off. The mail section calls
    // this in place of setting the flag; switching it off writes the
    // database, so call it on the main thread.
    void SetMailReceiving(bool Receiving);
    bool MailReceiving() const { return FMailReceiving.load(std::memory_order_relaxed); }
    // The flag itself, for the mail receive thread, whose running flag it
    // is (set before the thread starts, cleared at its end or stop); after
    // it clears, WriteHeldItemCounts writes what waited.
    std::atomic<bool>& MailReceivingFlag() { return FMailReceiving; }
    // Every count write that waits while mail is received, the folders'
    // item counts and the mail section's read counters alike, is kept here
    // (Write runs later, on the main thread, outside any transaction).
    void HoldCountWrite(std::function<void()> Write);
    bool HoldsCountWrites() const { return !FHeldCountWrites.empty(); }
    // The counts that waited, written in order when no mail is being
    // received. A write that throws stays kept with those after it, and the
    // exception goes on to the caller. Main thread.
    void WriteHeldItemCounts();
    // NumOfItems += Delta at once, in the caller's transaction, whether or
    // not mail is being received (the receive thread's own store step).
    void AddToFolderItemCountNow(int FolderId, int Delta);
    // The rows of an item table (Vault, Bookmarks, Resources, TaskEvents,
    // EmailList, FinanceTrans, Contacts) in a folder: counting (-1 for a
    // table outside that list) and deleting (False for one). The engine's
    // errors reach the caller; on a server a failure answers -1 or False.
    int CountFolderItems(const QString& TableName, int FolderId);
    bool DeleteFolderItems(const QString& TableName, int FolderId);
    // Moves item ItemId of the item table into FolderId (column Folder for
    // Contacts) and adjusts both folders' counts, in one transaction. False
    // for another table, a missing row or a failed write (rolled back).
    // OldFolderId, when given, receives the folder the item left.
    bool MoveItemToFolder(const QString& TableName, int ItemId, int FolderId, int* OldFolderId = nullptr);
    // Deletes a folder the way the sections do it, in one transaction: its
    // items of TableName (none for an empty name), the properties row of a
    // document type, the folder row. Any failure rolls everything back; the
    // engine's error then reaches the caller, on a server False. The caller
    // refuses a folder with children first (FolderHasChildren).
    bool DeleteFolderAndItems(int FolderId, const QString& TableName);
    // Asks the reminder window, when it exists (the tool window
    // "TReminderForm", a TReminderWindow of tool_windows.h), to drop the
    // alarms of appointments and tasks that are gone.
    void RemoveDeletedReminders();
    // A random quotation of the home page's quotation folder
    // ("HomePageQuoteFolderId"), quoted, with its author (bold after two
    // line breaks AsHtml); "??" while the quotes-and-phrases database does
    // not open or the folder is empty.
    void GetRandomQuotation(bool AsHtml, QString& Text);
    // Opens the quotes-and-phrases database ("Quotes and Phrases.ds3" in the
    // data files folder, always on the local engine) with its tables, making
    // the file, the tables and the default folders when missing; True at once
    // while it is open. False when it cannot, with PhrasesOpenError saying
    // why; the file is left as it was (dm_phrases.cpp).
    bool OpenPhrasesDatabase();
    void ClosePhrasesDatabase();
    static QString PhrasesDatabaseFileName();
    QString PhrasesOpenError;
    // Phrase folder rows (PhraseFolders); each answers 0, -1 or False while
    // the table is closed or the row is missing.
    int CreatePhraseFolder(int ParentId, int FolderType, const QString& Name, int Order, int ImageIndex);
    int GetPhraseFolderParent(int Id);
    // 1 for a top folder, 2 for its children, ...; at most 100 steps.
    int GetPhraseFolderDepth(int Id);
    bool SetPhraseFolderParent(int Id, int ParentId);
    void SetPhraseFolderItemCount(int Id, int Count);
    bool PhraseFolderHasChildren(int Id);
    int GetPhraseFolderIdByType(int FolderType);

    // -- Transactions of the main database (Tdm's use-transactions switch is
    // on). Around the engine's transaction on a local file, START
    // TRANSACTION / COMMIT / ROLLBACK on a server; nested calls are counted
    // and only the outermost commits or rolls back; a commit or rollback
    // without a start does nothing, and so does everything while no
    // database is connected.
    bool UseTransactions = true;
    void StartTransaction();
    // True when the transaction was written (or there was none to write);
    // False when the outermost commit rolled back or failed.
    bool CommitTransaction();
    void RollbackTransaction();
    // The main database's tables the folder operations use.
    TFolderTables FolderTables() const;

    // -- Lookup caches (dm_caches.cpp). The name of type or category Id of a
    // source table object (AppTypes, AppCategories, TaskTypes,
    // TaskCategories, ResourceTypes, ResourceCategories, FinanceTransTypes,
    // FinanceTransCategories), from its cache, filled on first use; once the
    // caches are freed (at close, after the types editor saved), from the
    // source table. Empty for Id <= 0, a closed or other table. With
    // EscapeAmpersands every "&" is doubled (menu captions).
    void GetTypeName(TVelmDBTable* Table, int Id, QString& Name, bool EscapeAmpersands);
    // Color of the source row; clWindow for Id <= 0, a closed table or a
    // missing row.
    int32_t GetTypeColor(TVelmDBTable* Table, int Id);
    // Makes CacheTable's in-memory table when it does not exist, empties it
    // and copies SourceTableName's rows (one of the eight source tables;
    // nothing for another name).
    void FillTypeCache(TVelmDBTable* CacheTable, const QString& SourceTableName);
    // Makes "CacheFlagMarkers" when missing, empties it and copies the flag
    // markers in their menu order, loading each one's icon.
    void FillFlagCache();
    // The flag marker's picture in ImageListFlagMarkers, its icon loaded once
    // per open database; image 0 (the empty flag) with
    // "ShowEmptyFlagMarkerInTree" on, else -1, for FlagId <= 0 and a flag
    // without a readable icon.
    int GetFlagImageIndex(int FlagId);
    void GetFlagName(int FlagId, bool EscapeAmpersands, QString& Name);
    // After a folder's custom icon was appended to ImageListFolders: the
    // last image becomes FolderId's (-1 for FolderId <= 0); its index.
    int RegisterCustomFolderIcon(int FolderId);
    // The first image registered for FolderId, or -1.
    int FindCustomFolderIcon(int FolderId);
    // Closing a database: the flag pictures back to the empty flag alone and
    // the flag owner table zeroed; the folder pictures reloaded and the
    // folder owner table back to 200 entries, the first -1, count 0.
    void ResetFolderAndFlagImages();
    // Closing a database: frees the nine cache table objects.
    void FreeCacheTables();
    // After the types editor saved: frees the eight type caches.
    void FreeTypeCaches();

    // ---- Notes (dm_notes.cpp): the data module's side of the notes
    // section and of every rich-text editor.
    // The smiley pictures the editors offer: empty until the first editor
    // window fills it from "System/Smilies"; shared by every editor.
    TVelmPngImageList* ImageListSmilies();
    // The pictures of the bullets stored in documents, made on first use
    // (placeholders the program draws; dm_note_bullets.cpp).
    TVelmPngImageList* ImageListNoteBullets();
    // Fills an insert-phrase submenu when it opens (dm_phrases.cpp): the
    // phrases of the folder in the menu's "tag" property (0: the top phrases
    // folder), a submenu per child folder, "Choose From Library..." and
    // "Cancel"; only "Cancel" while no edit control has the focus; empty
    // while the phrases database does not open.
    void sbmInsCommonPhrasePopup(QMenu* Menu);
    // The notes slice (notes_slice.h), made on first use by the factory the
    // program registered; null when none is registered.
    TNotesSlice* Notes();
    // Forwarded to the notes slice (False without one): the single-note
    // windows editing note Id shown and brought forward.
    bool FindZtNoteWindow(int Id);
    // Forwarded to the notes slice (False without one): note (Journal: the
    // journal page) Id titled Title edited in a new single-note window from
    // Document, the native form, with its unsaved changes (Modified).
    bool EditInZtNoteWindow(bool Journal, int Id, const QString& Title, const QByteArray& Document, bool Modified);

    // ---- Mail (dm_mail.cpp): the data module's side of the mail section.
    // The mail slice (mail_slice.h), made on first use by the factory the
    // program registered; null when none is registered.
    TMailSlice* Mail();
    // Stops a running mail thread and waits for its end (closing the
    // database, signing out and the module's end call it first).
    void StopMailThreads();
    // Wipes the mail passwords kept in memory (closing the database).
    void WipeMailPasswords();
    // Removes every message of the Deleted folder with the right "Delete
    // Mail" (the hook of DatabaseHooks when one is set, else the mail
    // slice). Closing the database and the MiniBar's exit call it while
    // "AlwaysEmptyTrash" is on.
    void EmptyDeletedItemsFolder();
    // Main-thread database work that lets events through (the progress
    // windows) is one unit: the mail threads' steps wait until it ends.
    void BeginDatabaseUnit();
    void EndDatabaseUnit();
    // ==== Calendar (dm_calendar.cpp): the data module's side of the
    // calendar section. The slice (sections/calendar) is made by the program
    // beside the module and set here, which also makes sign-in call its
    // loaders, the schema upgrade refresh its store, closing empty it and
    // ReminderTimer tick it. Until then every member below does nothing.
    void SetCalendarSlice(std::unique_ptr<TCalendarSlice> Slice);
    TCalendarSlice* Calendar() const { return FCalendar.get(); }
    // The scheduler store (SchedulerDBStorage); null without the slice.
    TSchedulerStorage* SchedulerDBStorage() const;
    // One tick of ReminderTimer.
    void ReminderTimerTimer();
    // The store's notifications and the reminders' two handlers.
    void SchedulerDBStorageEventInserted(TSchedulerEvent* Event);
    void SchedulerDBStorageEventModified(TSchedulerEvent* Event);
    void SchedulerDBStorageEventDeleted(TSchedulerEvent* Event);
    void SchedulerReminderAlert(TSchedulerEvent* Event, bool& Handled);
    void SchedulerReminderOpenEvent(TSchedulerEvent* Event);
    // The resource states of the calendar, kept per database and user in
    // "DatabaseStates.ini" (the section of DatabaseStateSectionName): each
    // resource's visibility, position and name. Name is the caller's tag
    // ("Resources"); nothing happens while it is empty. The other pair
    // forwards to them with that tag.
    void SaveSchedulerResourceStates(const QString& Name);
    void RestoreSchedulerResourceStates(const QString& Name);
    void LoadCalendarResourceLayout();
    void SaveCalendarResourceLayout();
    // The calendar's working date: today when the module and when the
    // calendar window are made.
    double CalendarDate = 0;
    // The position of a flag-marker id in the calendar's task-overlay list
    // (DatabaseState.TaskFlagCalendarOverlay, ended by -1); -1 when absent.
    int IndexOfCalendarTaskOverlay(int FlagId) const;

private:
    std::unique_ptr<TCalendarSlice> FCalendar;

public:
    // ==== End of calendar.

    // ==== The full-text index (dm_fulltext.cpp, on app/fulltext): the word
    // store of the index database, the change markers and index times of
    // the main database, the indexing passes and the two index commands.
    // Every member does nothing while the main database or the index
    // database is not connected (a database on a server has no index, so
    // nothing there is marked either).
    // The word store of the connected index database, else null.
    TFullTextWordStore* FullTextWords();
    int GetLexiconWordId(const QString& Word);
    int AddWordOccurrence(int OwnerCode, int RecordId, int Position, const QString& Word);
    void DeleteIndexEntries(int OwnerCode, int RecordId);
    // The table's "LastChange" / "LastIndex" marker in dbBoss, and an item's
    // index time (see app/fulltext/index_pass.h). What every editor calls
    // after a save: MarkFullTextChange, then, with Options.IndexBuildMode 1,
    // UpdateFullTextIndex of the item.
    void MarkFullTextChange(const QString& TableName, double When);
    void MarkFullTextIndexed(const QString& TableName, double When);
    void SetItemIndexTime(const QString& TableName, int RecordId, double When);
    // One item (Id >= 0) or the whole table (Id < 0); Forced re-indexes
    // what looks indexed already.
    void UpdateFullTextIndex(const QString& TableName, int Id, bool Forced);
    // UpdateFullTextIndex while the index window is open, for a table with
    // markers; nothing otherwise (a stopped window ends the section loop).
    void IndexTableWithProgress(const QString& TableName, int RecordId, bool Force);
    // The eleven sections in the index window: forced, or only what changed.
    void RebuildFullTextIndex();
    void UpdateFullTextIndexIncremental();
    // "Build Complete Full Text Index (slow)" and "Incremental Quick Index"
    // (category "FullTextIndex", in the Tools menu's "Admin" submenu; both
    // need permission 113, the incremental one also an open database and a
    // signed-in user). Each asks first.
    QAction* actBuildIndexTasks = nullptr;
    QAction* actIncrementalIndex = nullptr;
    void actBuildIndexTasksExecute();
    void actIncrementalIndexExecute();
    void actBuildIndexTasksUpdate();
    void actIncrementalIndexUpdate();
    // The Tools menu's "Admin" submenu (shown with permission 113).
    QMenu* AdminSubmenuItem = nullptr;

private:
    void makeFullTextActions();
    void updateAdminSubmenu();
    void forgetFullTextWords();
    // The module goes: the word store and the window's pictures.
    void releaseFullText();
    void sectionPass(bool Force);
    std::unique_ptr<TFullTextWordStore> FFullTextWords;
    std::unique_ptr<TFullTextHost> FFullTextHost;
    std::unique_ptr<QMenu> FAdminMenu;
    QList<QAction*> FFullTextActions;

public:
    // ==== End of the full-text index.

    // ==== The search window (dm_search.cpp). "Database Search"
    // (actLaunchQuerySearcher, category "Tools", F9) makes the window
    // registered as "TAllSearchForm" on first use, a top-level window of
    // its own that frees itself when closed (QuerySearcher then clears), and
    // shows it; without a registered window it says it is not available.
    // Enabled while no mail is being received, the main database is
    // connected, somebody is signed in and holds "Search: Advanced SQL" (21)
    // or "Search: Simple" (22); visible with either right.
    QAction* actLaunchQuerySearcher = nullptr;
    QPointer<QWidget> QuerySearcher;
    void actLaunchQuerySearcherExecute();
    void actLaunchQuerySearcherUpdate();
    // The search window's entry points, null while it does not exist.
    TQuerySearcher* QuerySearcherWindow() const;
    // The folder the SQL file dialogs start in: the data folder at first,
    // then the folder of the last chosen file.
    QString SearchFileFolder;
    // The list services of other parts of the program: exporting a list to
    // a comma- or tab-separated file (SeparatorKind 2 tab, else comma) and
    // printing it (Mode 0 preview, 1 print). A set hook takes the call (tests
    // record through it); without one the export runs ExportTreeListToCSV
    // and printing says plainly that it is not available yet.
    std::function<void(QAbstractItemView* List, int SeparatorKind)> ExportTreeListToCSVHook;
    std::function<void(QAbstractItemView* List, int Mode)> PrintTreeListHook;
    bool CallExportTreeListToCSV(QAbstractItemView* List, int SeparatorKind);
    bool CallPrintTreeList(QAbstractItemView* List, int Mode);

private:
    void makeSearchActions();
    QList<QAction*> FSearchActions;

public:
    // ==== End of the search window.

    // ==== Tools, devices, reports and list export (dm_tools.cpp,
    // dm_tools_menus.cpp, dm_export.cpp; the export file's walk and writer
    // in list_export.h).
    //
    // The Tools menu's launchers. The windows come from the tool-window
    // registry (tool_windows.h) under their class names; each command says
    // plainly that its tool is not available while none is registered.
    // "Manage Quotes and Phrases" (F11) opens the quotes-and-phrases database
    // first and shows "TCommonPhrasesForm" only when that succeeded; "Manage
    // Icon Library" (F12, "TIconLibForm"), "Files Explorer" (F10,
    // "TFilesExplorer"), "Password Generator" (F8, "TPassGenForm") and
    // "Expression Calculator" (F7, image 1, "TQuickCalcForm") show their
    // window, made on first use, modeless and kept (ShowToolWindow).
    // "Archive Files..." (F6) runs "TBackupForm" modally and frees it; its
    // Yes result (6) closes the main form, which ends the program.
    QAction* actLaunchCommonPhrases = nullptr;
    QAction* actLaunchIconLibrary = nullptr;
    QAction* actLaunchFilesExplorer = nullptr;
    QAction* actPasswordGenerator = nullptr;
    QAction* actShowCalculator = nullptr;
    QAction* actBackupFiles = nullptr;
    void actLaunchCommonPhrasesExecute();
    void actBackupFilesExecute();

    // The Pocket PC commands (category "PDA"). "PocketPC Tools" heads their
    // submenu and does nothing; "Sync with Mobile Device..." is always
    // disabled and hidden. Import and export, with a connected database, a
    // signed-in user holding "Import" (13) or "Export" (14), "Access PocketPC
    // for sync, import or export" (112) and the current section's right, run
    // the import/export wizard ("TImportExportForm") modally at the start
    // page of the current section (ShowStep: import contacts 34, calendar 30,
    // tasks 32, export contacts 40, calendar 36, tasks 38, else 3); otherwise
    // nothing happens. "Mobile Device Information..." shows the Error that
    // the devices are not available (platform/mobiledevice).
    QAction* actPocketPCtools = nullptr;
    QAction* actPPCsync = nullptr;
    QAction* actPDAimport = nullptr;
    QAction* actPDAexport = nullptr;
    QAction* actPDAinfo = nullptr;
    void actPDAimportExecute();
    void actPDAexportExecute();
    void actPDAinfoExecute();

    // The other programs of the maker installed for the user, added once at
    // creation to the end of the Tools menu from the key store's sub-keys of
    // "Software\Velm" (an "Executable" that is not this program and exists,
    // with a "DisplayName"; caption DisplayName and "AppVersion"). ToolList
    // holds their paths; an item's data is its index there.
    void BuildOtherAppsMenu();
    QStringList ToolList;
    // Starts the program of Item's index with no arguments, or says that it
    // is no longer at its installed location.
    void TBItemToolMenuLaunchItem(QAction* Item);
    // Starts Program with Arguments as a new process, never through a shell;
    // False when it could not be started. Tests replace it.
    std::function<bool(const QString& Program, const QStringList& Arguments)> ProgramStarter;

    // "Run Report..." (smiToolsRunReport), rebuilt from the current report
    // settings file at every opening: a submenu per section the user may
    // see, each listing its reports (item data = the report number, image
    // 39 of the folder pictures), empty submenus hidden; nothing without
    // "Access Reports" (10) and "Run Reports" (20).
    QMenu* smiToolsRunReport = nullptr;
    void smiToolsRunReportPopup();
    // Shows the reports section, selects report Item's number in the reports
    // window's tree "vstReps" and runs its "actCompileReport" once.
    void ToolsRunReportClick(QAction* Item);
    // The Tools menu opens: "Run Report..." shows exactly with permission
    // 10, "Admin" exactly with permission 113.
    void ToolsSubmenuItemPopup();

    // "Export List": asks for the file in the save dialog sd (title "Velm
    // Zentavo  - Export List as...", csv filter, starting in and then
    // remembering "LastExportCSVListPath") and writes every column and row of
    // List's model (see list_export.h), tab separated for SeparatorKind 2,
    // else comma separated, with the busy cursor. False when cancelled or
    // when the file could not be written (then said in an Error message, the
    // cursor restored and the file closed first).
    bool ExportTreeListToCSV(QAbstractItemView* List, int SeparatorKind);

private:
    void makeToolLaunchers();
    void makeToolsMenus();
    void runPocketPCWizard(bool Import);
    std::unique_ptr<QMenu> FRunReportMenu;
    QList<QAction*> FToolActions;

public:
    // ==== End of tools, devices, reports and list export.

    // ==== The Defaults folder's files (dm_default_files.cpp): the mail
    // templates, the contact editor's lists and the stamp formats that the
    // user edits directly, each selected by its tag (default_files.h).
    // Makes sure the file of Tag exists and opens it: a missing template is
    // copied from the program's System/ folder, a missing list written from
    // its built-in entries (the folder made first); an existing file is never
    // overwritten. A note document opens in the single-note window, any other
    // file through the desktop. A tag outside 0-14 does nothing.
    void smiDefaultRichTextTemplateClick(int Tag = 0);
    // Shows File in a new single-note window; False (said in a message) while
    // no such window is registered or the file cannot be loaded.
    bool OpenNoteDocumentWindow(const QString& File);

private:
    // The Tools menu's "Edit Mailer Message Defaults", "Edit Contact
    // Defaults" and "Edit Note Editor Defaults" submenus in place of their
    // disabled stand-ins.
    void makeDefaultsMenus();
    std::vector<std::unique_ptr<QMenu>> FDefaultsMenus;

public:
    // ==== End of the Defaults folder's files.

    // ==== Single-note documents (dm_ztnotes.cpp): the windows of ".ztn"
    // files, opened by class name (link_windows.h).
    // "Create New ZtNote" (Ctrl+Shift+N): a new empty window, shown and
    // brought forward; "Open ztNote...": the open dialog, then MRUZtNotesClick.
    QAction* actNewZtNote = nullptr;
    QAction* actOpenZtNote = nullptr;
    // The data folder's "ZtNotes" folder, made when missing.
    QString ZtNotesFolder() const;
    // The open dialog of single-note documents, starting in the last ZtNote
    // folder, which becomes the chosen file's; empty when cancelled.
    QString ChooseZtNoteToOpen();
    // Opens FileName: every open window of that file reloads it (after its
    // own save question; "Cancel" leaves that window as it is) and comes to
    // the front; when none has it, a new window does. A missing file gives
    // the question that removes it from the recent list.
    void MRUZtNotesClick(const QString& FileName);
    // A new single-note window, shown and brought forward; null (said in a
    // message) while no such window is registered.
    QWidget* NewZtNoteWindow();
    // The ZtNotes folder's "Received Notes" folder, made when missing.
    QString ZtNotesReceivedFolder() const;
    // Rebuilds Submenu as a browser of a folder (sbmZtNotesFilesPopup): the
    // folder is the submenu's "Hint" property when its "Tag" property is not
    // 0, else the ZtNotes folder. In order: "Files Explorer", a separator,
    // the folder's ".ztn" files, a separator, its sub-folders (each a submenu
    // of the same kind, read only when it opens; "Received Notes" with a
    // picture of its own) and their separator when there are any, "Cancel".
    // Files and folders go by full path, letter case ignored; a file's
    // caption is its name without the extension, its "Hint" the full path.
    void FillZtNotesFilesMenu(QMenu* Submenu);
    // A file of such a submenu chosen: its path through MRUZtNotesClick.
    void sbmZtNotesFilesClick(QAction* Item);
    // The text a file entry shows: the name without folder and extension,
    // an "&" in it shown as itself.
    static QString sbmZtNotesFilesDrawCaption(const QString& Path);
    // The section windows' entries (by name through Action()): the recent
    // ZtNotes ("MRUZtNotes"), "Open from ZtNotes Folder" ("betbimOpenZtNote")
    // and "Received Notes" ("betbimReceivedNotes"), each a submenu filled as
    // it opens.
    QAction* ZtNoteMenuAction(const QString& Name) const;
    // Every item of Toolbar, inside one update of it: 0 the image above the
    // caption, 1 image and caption, 2 the image only.
    void SetToolbarCaptionMode(QToolBar* Toolbar, int Mode);
    // The widget with the keyboard focus is a text edit control or a
    // rich-text editor.
    bool IsEditControlFocused() const;
    // Text pasted into the focused text edit control or rich-text editor
    // through the clipboard (its text replaced by Text). False for empty
    // Text or when no such control has the focus.
    bool PasteTextToFocusedControl(const QString& Text);

private:
    void makeZtNoteActions();
    void fillRecentZtNotesMenu(QMenu* Menu);
    QList<QAction*> FZtNoteActions;
    std::vector<std::unique_ptr<QMenu>> FZtNoteMenus;

public:
    // ==== End of single-note documents.

    // ==== Printing (dm_print.cpp): the page settings, the shared print
    // dialogs and the program's printer that every printing window uses.
    // The page settings last for the run; nothing is written to the
    // settings file.
    TPrintPageSettings PrintPageSettings;
    // Set by a printing window while its print preview exists.
    bool PrintPreviewOpen = false;
    // The shared print dialog (pages, copies, collation, range) and printer
    // setup dialog; both work on Printer().
    TPrintDialog PrintDialog1;
    TPrinterSetupDialog PrinterSetupDialog1;
    // The program's printer (the default printer, or a PDF file when the
    // print dialog says so), made on first use and kept for the run.
    QPrinter& Printer();
    // A list (an item view over its model) into the print preview: Mode 0
    // shows the preview, 1 prints through its print dialog. Nothing without
    // a list; without anything to print with, only the message "A default
    // printer must be defined first. ..." (kind Error). The preview itself
    // stands above the data module and is reached through
    // PrintTreeListHook, which the program registers; False after the
    // message, or after saying plainly that list printing is not available
    // while the hook is unset.
    bool PrintTreeList(QAbstractItemView* Tree, int Mode);
    // A rich-text view (a read-only details view or an editor's document)
    // into the print preview: Mode 0 shows the preview, 1 prints; the whole
    // document, or with SelectionOnly only a RichView's selection (a copy
    // of it goes in). Reached through PrintRichViewHook, which the program
    // registers; the same messages as PrintTreeList otherwise.
    std::function<void(QWidget* View, int Mode)> PrintRichViewHook;
    bool PrintRichView(QWidget* View, int Mode, bool SelectionOnly = false);
    // The year planner control into the print preview, laid out anew for
    // the page within the page margins: Mode 0 shows the preview, 1 prints.
    // Reached through PrintYearPlannerHook, which the program registers; the
    // same messages as PrintTreeList otherwise.
    std::function<void(QWidget* Planner, int Mode)> PrintYearPlannerHook;
    bool PrintYearPlanner(QWidget* Planner, int Mode);

private:
    std::shared_ptr<QPrinter> FPrinter;

public:
    // ==== End of printing.

    // ==== The rich-text popup menu (dm_richtext.cpp; its rules are
    // rich_view_menu.h). Every read-only rich-text pane attaches pmRV; a
    // command acts only on the view the menu last opened on.
    // Gives View the menu (right-click no longer drops its selection).
    void AttachRichViewMenu(RichView* View);
    // Opens the menu over View at ClientPoint (viewport pixels): remembers
    // both, sets the items' state (pmRVPopup) and pops it up (through
    // PopupRichViewMenu when a test sets it).
    void OpenRichViewMenu(RichView* View, const QPoint& ClientPoint);
    std::function<void(QMenu*, const QPoint&)> PopupRichViewMenu;
    // pmRV, made on first use with its items.
    QMenu* RichViewMenu();
    QMenu* pmRV = nullptr;
    QAction *mnurvResearchDO = nullptr, *pmiCopy = nullptr, *pmiCopyHyperlink = nullptr;
    QAction *pmiSelectAllandCopy = nullptr, *pmiSelectAll = nullptr, *pmiExport = nullptr;
    QAction *pmiPrintSetting = nullptr, *pmiPrintPreview = nullptr, *pmiPrint = nullptr;
    QAction *tbrvmComposeMailfromContent = nullptr, *tbrvmComposeReplyfromContent = nullptr;
    QAction *tbrvmSendToMobileDevice = nullptr, *tvrvmSendContentasNetworkNote = nullptr;
    QAction *tbistNewTask = nullptr, *tbistNewAppointment = nullptr, *tbistNewJournal = nullptr;
    QAction *tbistNewScribeNote = nullptr;
    QMenu *mnurvResearchWeb = nullptr, *tbrvmSendTo = nullptr;
    // The view the menu opened on (null once it is gone) and the point.
    RichView* RichViewPopupComponent() const;
    void pmRVPopup();
    // "Research "text" on the Web": the submenu rebuilt at each opening
    // from "WebResearch.txt" (or the four built-in services), and an entry's
    // address with the selection opened as a link from the program.
    void mnurichResearchPopup();
    void mnurichResearchClick(const TWebResearchEntry& Entry);
    void pmiCopyClick();
    void pmiSelectAllClick();
    void pmiSelectAllandCopyClick();
    void pmiPrintSettingClick();
    void pmiPrintPreviewClick();
    void pmiPrintClick();
    void pmiExportClick();
    void pmiCopyHyperlinkClick();
    // The export dialog "Export to File" (sd) and the writer: the file goes
    // through a temporary file and a rename; a failure is shown with the
    // file's name. SuggestedName is not used (the dialog starts empty).
    // False when nothing was written.
    bool ExportRichView(RichView* View, const QString& SuggestedName);
    // The text "Copy Hyperlink" copies from the item under the menu's point
    // (table cells included): its link target, else its text. True when
    // there is one.
    bool HyperlinkTextAtPopup();
    QString HyperlinkTextAtPopupPoint();

private:
    void makeRichViewMenu();
    std::unique_ptr<QMenu> FRichViewMenu;
    QPointer<QWidget> FRVPopupComponent;
    QPoint FRVPopupPoint;

public:
    // ==== End of the rich-text popup menu.

    // ==== The content commands (dm_content_commands.cpp; their plain rules
    // are content_commands.h): the rich-text menu's send-to, research in the
    // program and new-linked-item commands, the column chooser pmlvHeader of
    // the sections' item lists, the general clipboard commands, "Edit
    // Current Note", the RichView XML loader and the toolbar lock.
    //
    // A new mail window whose body is View's selection, or its whole
    // document without one: only with a connected database and a signed-in
    // user holding permission 86. Sender, CC and BCC as "Compose Mail
    // Message" gives them, To as given, Subject or "DefaultSubject"; no
    // template; brought forward. The window, or null.
    QWidget* ComposeMailFromContent(RichView* View, const QString& Subject, const QString& To);
    void tbrvmComposeMailfromContentClick();
    // With the mail window's focused message: its subject ("Re: " added
    // unless it holds "Re:") and its sender as the recipient.
    void tbrvmComposeReplyfromContentClick();
    void tbrvmSendToMobileDeviceClick();
    void tvrvmSendContentasNetworkNoteClick();
    // The search window (made once) with the selection's first 80
    // characters as its words, searching unless it searches while typing;
    // only while no mail is received, with the database connected and a
    // signed-in user holding permission 21 or 22.
    void mnurvResearchDOClick();
    // The selection becomes the pending content (NewItemSeedText) while the
    // add-linked command ActionName runs, and is cleared on every way out.
    void NewLinkedItemFromContent(const QString& ActionName);
    void tbistNewTaskClick() { NewLinkedItemFromContent(QStringLiteral("actAddLinkedTask")); }
    void tbistNewAppointmentClick() { NewLinkedItemFromContent(QStringLiteral("actAddLinkedAppointment")); }
    void tbistNewJournalClick() { NewLinkedItemFromContent(QStringLiteral("actAddLinkedJournal")); }
    void tbistNewScribeNoteClick() { NewLinkedItemFromContent(QStringLiteral("actAddLinkedNote")); }

    // The column chooser. AttachListHeaderMenu gives a list's header the
    // menu (lists whose windows have a header menu of their own keep it);
    // OpenListHeaderMenu fills it for List (pmlvHeaderPopup) and pops it up
    // at the header's point At (through PopupListHeaderMenu when a test sets
    // it); pmlvHeaderClick shows or hides a column of that list.
    void AttachListHeaderMenu(QAbstractItemView* List);
    void OpenListHeaderMenu(QAbstractItemView* List, const QPoint& At);
    std::function<void(QMenu*, const QPoint&)> PopupListHeaderMenu;
    QMenu* pmlvHeader = nullptr;
    void pmlvHeaderPopup();
    void pmlvHeaderClick(int Column);

    // "Copy", "Cut" and "Paste" (category "Edit") for the widget that has
    // the keyboard focus within the program; "Edit Current Note" (enabled
    // and shown for a current note, a signed-in user and permission 41; it
    // does nothing when run).
    QAction *actGenCopy = nullptr, *actGenCut = nullptr, *actGenPaste = nullptr;
    QAction* actEditCurrentNote = nullptr;
    void actGenCopyExecute();
    void actGenCutExecute();
    void actGenPasteExecute();
    void actGenEditUpdate();
    void actEditCurrentNoteUpdate();

    // A RichView XML document read from Stream (from its start) into View,
    // formatted. False for a missing view or stream and on any error (the
    // view then keeps what it showed).
    bool LoadRichViewXML(RichView* View, QIODevice* Stream);
    // The toolbar lock of every window (LockAllToolbars).
    void LockToolbars(bool Locked) { LockAllToolbars(Locked); }
    // The date editors' validation: an error text is cleared; the value and
    // the error flag are left as they are.
    static void dtDatePropertiesValidate(QString& DisplayValue, QString& ErrorText, bool& Error);

private:
    void makeContentCommands();
    std::unique_ptr<QMenu> FHeaderMenu;
    QPointer<QAbstractItemView> FHeaderMenuList;

public:
    // ==== End of the content commands.

    // ==== Database maintenance (dm_maintenance.cpp; the copy loop, the
    // cipher menu, the password's characters and the orphan rule are plain
    // code in app/database/database_maintenance.h, the backup's name in
    // app/database/new_database_names.h). The commands of the open local
    // database: backup copies, repair, compact, the database password and
    // the clean-up of mail bodies no message refers to. Each first offers a
    // backup. Repair, compact and the password take the database out of
    // use while the engine rebuilds its file, then connect it again and
    // reopen every table; when that fails the database stays closed until
    // the user opens it again.
    //
    // Update rules (all four of backup, restore, repair and compact off for a
    // database on a server): backup with a connected local database, a user
    // signed in and "Backup" (15); restore always disabled and hidden, as
    // there is no restore yet; repair and compact with the database also
    // open and an administrator holding "Repair" (17) or "Compact" (18);
    // the password with a connected, local, open database and an
    // administrator; the orphan clean-up enabled for an administrator.
    QAction* actBackupDatabase = nullptr;
    QAction* actRestoreDatabase = nullptr;
    QAction* actRepairDatabase = nullptr;
    QAction* actCompactDatabase = nullptr;
    QAction* actSetDatabasePassword = nullptr;
    QAction* actFixOrphanedRecords = nullptr;
    void actMaintenanceUpdate();
    // The backup: the proposed file in the backup folder, the question
    // ("Choose &Filename...", "&Make Backup", "&Cancel") and the copy.
    void actBackupDatabaseExecute();
    // Repair: the question (Sender null: asked by a reader that found the
    // file damaged), then the engine's repair with the cursor-level table
    // repair and the tables reopened.
    void actRepairDatabaseExecute(QObject* Sender);
    // Compact: the main file, then the full-text index file.
    void actCompactDatabaseExecute();
    // The password dialog, then the file rewritten with the new cipher (or
    // none) and reopened. The password is never written anywhere; only
    // the "Auto Login" choice goes to the side file "<file>.ini".
    void actSetDatabasePasswordExecute();
    // The stored mail bodies no message refers to deleted in one statement
    // inside a transaction.
    void actFixOrphanedRecordsExecute();
    // Copies every table of the open local database into the new file
    // FileName (created with the open database's cipher and session
    // count; its pages as they are stored when the new file would store
    // them alike) in the two-bar progress window, which ends with the report
    // and stays until the user closes it. Nothing without a connected local
    // database; a file that cannot be made or connected is said in an
    // Error message. The source stays open and unchanged.
    void CopyDatabaseTo(const QString& FileName);
    // The copy's table progress and the engine's progress of repair,
    // compaction and re-encryption, shown in their windows.
    void aTableProgress(bool& Abort, double Percent, const QString& TableName);
    void EDatabaseProgress(double Percent);
    // Set while repair or compaction runs.
    bool MaintenanceBusy = false;
    // Tests only: called with each table's name before the copy takes it
    // (what it throws fails that table; while one is set the copy goes
    // table by table, never page by page), and with each step of repair,
    // compaction and re-encryption ("disconnect", "engine", "reconnect").
    std::function<void(const QString& Table)> CopyTableHook;
    std::function<void(const QString& Step)> MaintenanceStepHook;
    // The database and network event log: it writes nothing.
    void WriteDatabaseLog(const QString& Text);
    // The handlers of the engine database EDatabase2, which no database is
    // ever connected through: each builds its log line for WriteDatabaseLog.
    void EDatabase2ReceiveTextMessage(const QString& Text);
    void EDatabase2Error(int ErrorCode, const QString& ErrorMessage, int NativeError);
    void EDatabase2AfterConnect();
    void EDatabase2AfterDisconnect();
    void EDatabase2AfterConnectionLost();
    void EDatabase2AfterServerShutdown();
    void EDatabase2AfterExecuteSQL(const QString& SQL);
    void EDatabase2AfterRecord(const QString& TableName, const QString& Operation);
    void EDatabase2Before(const QString& What);
    void EDatabase2BeforeRecord(const QString& TableName, const QString& Operation);

private:
    void makeMaintenanceActions();
    // Runs Operation on Database (the main or the index database) taken out
    // of use: its tables closed, disconnected, exclusive, the engine's
    // progress shown. When Operation answers True the database is connected
    // again and its tables reopened. False when anything raised: the
    // database is then left disconnected and the progress window closed.
    bool withDatabaseOutOfUse(TVelmDB& Database, const std::function<bool(ruv::TRUVDatabase&)>& Operation);
    void maintenanceStep(const QString& Step);
    // The end of CopyDatabaseTo: the partial file takes FileName or, with
    // errors, goes; the report in form when it is still the progress window.
    void finishCopy(const QString& partial, const QString& FileName, TFormProgress* form, QString errors);
    QList<QAction*> FMaintenanceActions;

public:
    // ==== End of database maintenance.

private:
    std::unique_ptr<TMailSlice> FMail;
    int FDatabaseUnits = 0;  // see BeginDatabaseUnit
    void makeDatabaseSlice();
    void closeDatabase(bool SaveState);
    void repaintMiniBar();
    void updateDatabaseActions();
    bool connectLocal(const QString& FileName);
    void openChosenFile(const QString& FileName);
    void offerConversion(const QString& FileName);
    // The navigator's part (dm_navigator.cpp). A section window's tree
    // keeps its expanded nodes when the window is freed.
    void saveSectionTreeOf(QWidget* Window);
    bool navChildrenVisible(TNavigatorTree* Tree, TNavNode* Node);
    // Whether a node of Data gets the expand arrow, given whether its folder
    // has rows below it.
    bool navCanExpand(TNavigatorTree* Tree, const TNavNodeData& Data, bool HasChildRows) const;
    // The ids among Ids (folders of one level) that have rows below them,
    // read with one query.
    std::unordered_set<int> navParentsAmong(const std::vector<int>& Ids);
    int navUnread(const TNavNodeData& Data) const;
    std::unique_ptr<TVelmPngImageList> FImageListSmilies;
    std::unique_ptr<TVelmPngImageList> FImageListNoteBullets;
    std::unique_ptr<TNotesSlice> FNotes;
    void customizeToolbar(QToolBar* Toolbar, const QStringList& Offered);
    void makeDatabaseObjects();
    void makeActions();
    // A modal tool action's dialog (the flag markers editor only while
    // FlagMarkers is open).
    void runModalTool(const QString& ClassName);
    void loadStampFormats();
    void destroyDatabaseObjects();
    void makeSectionActions();
    void destroySectionWindows();
    void sectionWindowMade(int Code, TBaseSubForm* Window);
    void saveToolbarLayoutOf(QWidget* Window);
    std::unique_ptr<TMainHostServices> FMainHostServices;
    QPointer<QWidget> FMainMadeHere;
    QList<QAction*> FSectionActions;

    QString FDatabaseName;
    QHash<QString, QPointer<QWidget>> FToolWindows;
    std::unique_ptr<QMenu> FToolsMenu;
    int FCurrentSection = 0;
    int FSectionBefore = 0;
    int FFormsMode = 0;

    // Folders, counts and caches (dm_folders.cpp, dm_caches.cpp).
    void writeItemCount(int FolderId, bool Add, int Value);
    TVelmDBTable* itemTable(const QString& TableName) const;
    // The cache of a source table object (null for another table).
    std::unique_ptr<TVelmDBTable>* cacheSlotOf(const TVelmDBTable* Source);
    std::array<std::unique_ptr<TVelmDBTable>*, kCacheTableCount> cacheSlots();
    void makeCacheTables();
    QHash<int, QString> FNewFolderNameTemplates;
    // Count writes held back while mail is received: the last count set (when
    // one was) and the changes added after it, per folder.
    std::vector<std::function<void()>> FHeldCountWrites;
    std::atomic<bool> FMailReceiving{false};

    // Navigator editing (dm_navigator_edit.cpp, dm_flags_menu.cpp).
    bool moveFolderNode(TNavigatorTree* Tree, TNavNode* Folder, TNavNode* Target, TNavDropMode Mode);
    void dropItems(TNavigatorTree* Tree, const TNavDragItems& Source, TNavNode* Target);
    void hideFlagBalloon();
    void makeFlagMenu();
    void fillFlagsMenu(QMenu* Menu);
    // After folders were made in the chooser: Tree rebuilt from TopType with
    // the folders of its focused node's path opened again, Select run, and
    // the focused node expanded.
    void rebuildThroughPath(TNavigatorTree* Tree, TFolderType TopType, const std::function<void()>& Select);
    QPointer<TNavigatorTree> FPendingTree;
    TNavNode* FPendingNode = nullptr;
    QPointer<TBalloon> FBalloon;
    std::unique_ptr<QWidget> FOwnBalloon;
    std::unique_ptr<QMenu> FFlagsMenu, FFlagMarkersMenu;


public:
    // ==== Item commands (dm_commands.cpp, dm_commands_linked.cpp): "Add
    // New ...", "Add SubTask", "Edit ...", "Add Linked ...", "Tax Rates",
    // the types and categories commands, the two mail managers and "Add
    // Bookmark", each an action found by name (Action). Their rules set
    // each one's enabled and visible states from the open database, the
    // signed-in user's permissions and the current section and item; they
    // run as one of ActionUpdates (menus before they show, the update pass,
    // and after a database, user or section change). The editors come from
    // the registry of app/sections/item_editor.h; a command whose editor or
    // window is not registered yet says that it is not available.
    //
    // The pending content: text the rich-text menu's commands that turn a
    // selection into a new linked item put here just before they run an
    // "Add Linked ..." command and clear right after; a new item's editor
    // (and the note or journal entry made at once) starts with it.
    QString NewItemSeedText;
    // The vault window's selected item and the ledger kind of the finance
    // window's current transaction (3 bank, 10 sales, 20 purchases, anything
    // else general); their windows set them.
    int CurrentVaultItemID = -1;
    int CurrentFinanceType = 0;
    // The item of the current section a new linked item joins: calendar the
    // selected appointment, contacts, tasks, notes, journals (the selected
    // entry), mind maps (the cell), planner (the event), mail, bookmarks,
    // finance (the transaction), resources; -1 for the others.
    int LinkedItemId(int Section) const;
    // The rules of every item command and of "Flag Markers".
    void UpdateItemCommands();
    // A new editor of ClassName: record id -1, the setup, prepared for a new
    // item (with NewItemSeedText when there is some) and shown, freed when
    // closed. With NeedsFolders nothing happens unless the Folders table is
    // usable. Null when nothing was opened (the user is told when the editor
    // is not registered).
    QWidget* OpenNewItemEditor(const QString& ClassName, bool NeedsFolders = true, const TNewItemSetup& Setup = {});
    // The edit commands: for the current id of their kind, when the
    // database is connected, the id is 0 or more and a user is signed in
    // ("Edit Contact Details" also needs permission 35): a missing row is
    // told; an editor open for the record comes forward (a transaction
    // editor not restored; a bank editor holding any row of the
    // transaction); else a new editor with
    // the id, loaded and shown (a transaction in the editor of
    // CurrentFinanceType, a vault item with the vault window's hiding of
    // passwords). The editor shown, or null.
    enum class TEditCommand { Contact, Bookmark, Task, Resource, VaultItem, Transaction };
    QWidget* EditItem(TEditCommand Command);
    // The same for the record Id instead of the current one (the calendar's
    // task and contact events).
    QWidget* EditItem(TEditCommand Command, int Id);
    // A new contact editor filled from the vCard in Stream, shown and marked
    // changed (so closing it unsaved asks); null without the editor, or when
    // the editor refused the stream (it told the user why).
    QWidget* NewContactFromVCard(QIODevice& Stream);
    void actAddNewAppointmentExecute();
    void actAddNewPasswordExecute();
    void actEditTaxRatesExecute();
    // "Add Linked Vault Item" is never enabled: vault items are not linked.
    // Run anyway, it says so (while the Folders table is usable).
    void actAddLinkedPasswordExecute();
    // The add-linked commands (dm_commands_linked.cpp). Each does nothing
    // unless the Folders table is usable (the mind map's excepted), and
    // nothing more when AskLinkNewItem declines. An editor kind opens its
    // editor (ClassName) with the link request; mail opens the message
    // window with it. A note is made at once in the notebook the chooser
    // gives (named by the note template, the pending content its body), a
    // journal entry under the journal's top folder dated today; each is
    // selected in its window, made current, linked and the related-links
    // lists refreshed. An appointment is made through the calendar window's
    // new-event editor, and only the row that editor reports it stored is
    // linked. The new item's id (a window for the editors), 0 or -1 when
    // none was made.
    QWidget* AddLinkedInEditor(int NewKind, const QString& ClassName);
    QWidget* actAddLinkedMailExecute();
    int actAddLinkedNoteExecute();
    int actAddLinkedJournalExecute();
    int actAddLinkedMindscapeExecute();
    int actAddLinkedAppointmentExecute();

private:
    void makeItemCommands();
    void makeAddLinkedHandlers();
    // The link request of a new item of NewKind; False when declined.
    bool askLinkRequest(int NewKind, TItemLinkRequest& Request);
    // A document made at once for a link: its link kind, its folder type,
    // the chooser's top and new-folder types (0: no chooser, under the
    // section's top folder dated today), its section, its body and where
    // its id goes.
    struct TLinkedDocument {
        int Kind;
        int Type;
        int TopType;
        int FolderType;
        int Section;
        QString Body;
        std::function<void(int Id)> SetCurrent;
    };
    int addLinkedDocument(const TLinkedDocument& Document);
    QList<QAction*> FItemCommands;

public:
    // ==== End of item commands.

public:
    // ==== Contacts (dm_contacts.cpp): the data module's side of the
    // contacts section.
    // The contacts slice (contacts_slice.h), made on first use by the
    // factory the program registered; null when none is registered. Its
    // editors go with it.
    TContactsSlice* ContactsSlice();
    // The contact the contacts window shows (-1 none), kept with the
    // per-database state; the contact commands act on it.
    int CurrentContactID() const { return DatabaseState.CurrentContactID; }
    void SetCurrentContactID(int Id) { DatabaseState.CurrentContactID = Id; }
    // The folder of the contact editor's list files: "Defaults" in the data
    // folder.
    QString DefaultsFolder() const;
    // The postal address the contact editors' "Copy Full Address" copied
    // last (street, city, state, postal code, country), kept for the run;
    // CopiedAddressText is what it put on the clipboard.
    std::array<QString, 5> CopiedAddress;
    QString CopiedAddressText;

private:
    std::unique_ptr<TContactsSlice> FContacts;

public:
    // ==== End of contacts.

public:
    // ==== Following links (dm_links_dispatch.cpp), the link history
    // (dm_link_history.cpp) and composing mail (dm_compose_mail.cpp).
    //
    // The one place a link is followed. With CountVisit, a web address of a
    // bookmark (the whole link, shorter than 250 characters, while a
    // database is open) has its visit counted first; a failure there is
    // rolled back and the link is still followed. Then the link, trimmed,
    // goes by the kind its start gives (app/links/link_schemes.h): item
    // links show the item's section with its folder and item selected
    // (recorded in the link history first), commands run the data module's
    // actions, note documents open in their window, help, phone and mail
    // links go to the help viewer, the dialer and the composer, and the rest
    // leaves through the link launcher. Links of a Document or from Outside
    // are untrusted: a command runs only after a confirmation naming it,
    // "ztsys://opendb=" opens only a database file and "ztnote://" only a
    // note document, after the launcher's file question. A link that names
    // nothing ends silently; a section whose window has not landed answers
    // with its frame, a command whose action has not landed says so.
    void OpenLink(const QString& URL, bool CountVisit, TLinkSource Source = TLinkSource::Document);
    // The read-only rich-text views' handlers: a click on an item follows
    // its target (the item's tag, else a text item's own text); the hint of
    // a link item, with a picture's details.
    void rveHomeJump(RichView* Sender, const ItemHit& Hit, TLinkSource Source = TLinkSource::Document);
    QString rveHomeItemHint(RichView* Sender, const ItemHit& Hit, const QString& Hint);
    // An item's notes in a read-only view (dm_note_display.cpp). Plain
    // text: a non-empty Text added as paragraphs of style 0, laid out and
    // repainted. XML: the view themed, the document read from XmlText, and
    // when that fails the text added as plain text.
    void ShowPlainNoteText(RichView* View, const QString& Text);
    void ShowNoteXML(RichView* View, const QString& XmlText);
    // Inserts the document of XmlText at the editor's caret with the
    // editor's styles (one undo step); nothing for an empty text or one that
    // is no document.
    void InsertRichXMLAtCaret(RichEdit* Editor, const QString& XmlText);
    // Makes the cell of BlockId (its database id) the canvas's only selected
    // and current cell, scrolled into view; the mind maps window refreshes
    // its views in any case. False when no cell has that id.
    bool SelectMindscapeBlock(TMindscape* Canvas, int BlockId);
    // The home page customisation (its slice sets it); until then the links
    // that ask for it say it is not available.
    std::function<void()> CustomizeHomePage;
    // Where links leave the program: the link launcher, the dialer and the
    // help viewer (LaunchUrl, DialPhoneNumber, ShowHelpTopic; tests record).
    std::function<void(const QString& Link)> LaunchLinkOutlet;
    std::function<void(const QString& Number)> DialOutlet;
    std::function<void(const QString& Topic)> HelpOutlet;

    // -- The link history. AddHistoryLink records a followed link (nothing
    // while the history itself steps). "Back", "Forward" and "Clear Related
    // Links History" (category "Database"; each visible exactly when it is
    // enabled) step with no visit counted, each link followed with the trust
    // it was recorded with; "Related Links Settings" stays disabled and
    // hidden. Closing the database clears the history.
    TLinkHistory LinkHistory;
    void AddHistoryLink(const QString& URL, TLinkSource Source = TLinkSource::Document);
    QAction* actHistoryBack = nullptr;
    QAction* actHistoryForward = nullptr;
    QAction* actHistoryClear = nullptr;
    QAction* actRelatedLinksSettings = nullptr;
    void actHistoryBackExecute();
    void actHistoryForwardExecute();
    void actHistoryClearExecute();
    void actHistoryBackUpdate();
    void actHistoryForwardUpdate();
    void actHistoryClearUpdate();

    // -- Composing mail in the message window of the mail section
    // (link_windows.h). "Compose Mail Message" (actAddMail, category
    // "Database"): enabled while a database is open and a user holding
    // permission 86 is signed in, visible with that permission; a new
    // message with the sender ("LastFromAddress" while "UseLastAddress" is
    // on), "DefaultSubject", "DefaultCC" and "DefaultBCC". ComposeMail does
    // the same for the given sender, recipients and subject (empty sender or
    // subject: the defaults) and brings the window forward; it does nothing
    // unless a database is connected and such a user is signed in. Both
    // return the window, or null when none was opened.
    static constexpr int kComposeMailPermission = 86;
    QAction* actAddMail = nullptr;
    QWidget* actAddMailExecute();
    // "Compose Draft/Template Message" (actAddNewDraft): the same rule; a new
    // message that is a draft of its own, stored by "Save to Drafts".
    QAction* actAddNewDraft = nullptr;
    QWidget* actAddNewDraftExecute();
    void actAddMailUpdate();
    QWidget* ComposeMail(const QString& From, const QString& To, const QString& Subject);

private:
    void makeLinkSlice();
    void destroyLinkSlice();
    void makeLinkActions();
    // A command of the link slice (category "Database", disabled and hidden
    // until its update rule runs); Hint null for none, Image -1 for none.
    QAction* newLinkAction(const char* Name, const char* Caption, const char* Hint, int Image);
    void makeComposeActions();
    void countBookmarkVisit(const QString& URL);
    void followCommand(const TLinkMatch& Match, TLinkSource Source);
    void followNoteDocument(const TLinkMatch& Match, TLinkSource Source);
    void followFolderItem(const TLinkMatch& Match);
    void followNote(const TLinkMatch& Match);
    void followJournal(const TLinkMatch& Match);
    void followCalendar(const TLinkMatch& Match);
    void followMailTo(const QString& Recipients, const QString& Link);
    // A new message window filled with the values; Link, when given, is the
    // link request it takes before it shows.
    // Template False leaves the new-mail template out.
    QWidget* openComposeWindow(const QString& From, const QString& To, const QString& Subject,
                               const TItemLinkRequest* Link = nullptr, bool Template = true);
    std::unique_ptr<TLaunchHost> FLaunchHost;
    QList<QAction*> FLinkActions;
    // ==== End of following links.

public:
    // ==== Item links, the related-links lists and links to files and disk
    // folders (dm_links.cpp, dm_related_links.cpp, dm_file_links.cpp). A
    // link is a Links row naming both ends by id and link type
    // (app/links/link_types.h); direction means nothing to the user. Every
    // id goes into SQL as a bound parameter.
    //
    // Appends one Links row. False when Folders is missing or closed or
    // ToIdType is -1. Callers then run RefreshAllRelatedLinks.
    bool AddLinkRecord(int FromIdType, int FromId, int ToId, int ToIdType);
    // The record chooser's answer: the chosen item's id, its folder type and
    // its internal link (-1, -1 and empty when nothing was chosen).
    struct TChosenItem {
        int Id = -1;
        int FolderType = -1;
        QString Link;
    };
    // The "Choose an item" dialog, shown modally: True when the user
    // confirmed a choice. Set by the window that brings it; while it is
    // empty the commands that need it say that it is not available yet.
    std::function<bool(TChosenItem& Chosen)> ChooseItemDialog;
    // Lets the user choose the item to link to FromId of FromIdType. False
    // without Folders, without permission 23 "Add Related Links" (said in a
    // message), when nothing was chosen or the chosen kind cannot be linked.
    // A link in the same direction that exists already is refused with a
    // message (still True); otherwise one Links row is added. Callers then
    // run RefreshAllRelatedLinks.
    bool ChooseAndLinkItem(int FromIdType, int FromId);
    // The internal link of an item the user chooses (for hyperlinks in rich
    // text); empty when nothing was chosen or its kind cannot be linked.
    void ChooseItemLink(QString& URL);
    // The Links rows that touch the item (a link to itself counts once); 0
    // for Id <= 0 or without a database.
    int CountLinks(int Id, int IdType);
    // Before a new item of NewKind is added: when the current section has a
    // selected item, asks whether to link the new item to it. With the link
    // button IdType and Id receive that item and its type is returned;
    // otherwise 0 and they are left alone. No selected item: 0, no question.
    int AskLinkNewItem(int NewKind, int& IdType, int& Id);
    // The same choice without asking (file links): the type, or 0.
    int GetCurrentLinkTarget(int& IdType, int& Id);
    // Removes every Links row naming one of Ids of IdType at either end.
    // The item deletes of the sections call it inside the transaction that
    // deletes the items, so links never outlive their items; the engine's
    // errors reach the caller, on a server a failure answers False.
    bool DeleteItemLinks(int IdType, const std::vector<int>& Ids);

    // -- The related-links lists. Every section window sets up its list
    // with SetUpRelatedLinksList (pictures, double click, popup menu, keys)
    // and fills it with LoadRelatedLinks whenever its current item changes.
    // LoadRelatedLinks leaves the list alone without an open database, a
    // signed-in user and open tables, empties it for ItemId < 0, else fills
    // it with both directions' links (a row per link whose item still
    // exists, under one header per kind) and the links that need no row
    // (a mail's contacts, a contact's mails, a contact's or a resource's
    // transactions, as the settings allow); all expanded but "Mail
    // Received" and "Mail Sent", sorted by the list's column. An engine
    // error still leaves the list expanded and sorted and goes on.
    void SetUpRelatedLinksList(TRelatedLinksList* List);
    void LoadRelatedLinks(TRelatedLinksList* Tree, int ItemId, int ItemIdType);
    // LoadRelatedLinks for a window's list: an engine error is told in the
    // message dialog instead of going on.
    void ShowRelatedLinks(TRelatedLinksList* Tree, int ItemId, int ItemIdType);
    // Reloads every open list for its window's current item: the section
    // windows' lists (TSectionWindow::RelatedLinksList; the calendar's for
    // the kind its window names), the files explorer's file links (the tool
    // window "TFilesExplorer", its TFileLinksWindow::UpdateFileLinks) and each open task
    // editor (an item editor of class "TTaskEditorForm", app/sections/
    // item_editor.h, holding a task above 0 and a TRelatedLinksList), the
    // last opened first.
    void RefreshAllRelatedLinks();
    // The lists' popup menu and its three commands (Tag 0 locate, 1 open,
    // 2 remove) on the focused row of the list it last opened for;
    // pmLinksListPopup sets their enabled states and the default item.
    // Removing needs permission 24 "Delete Related Links".
    QMenu* pmLinksList = nullptr;
    QAction* tbiOpenSelectedItem = nullptr;
    QAction* tbiLocateGoSelectedItem = nullptr;
    QAction* tbiRemovelink = nullptr;
    void pmLinksListPopup(TRelatedLinksList* List);
    void vstNoteLinksDblClick(TRelatedLinksList* List);
    void tbiOpenSelectedItemClick(int Tag);
    // Pops the menu at a screen point (QMenu::popup unless a test sets it).
    std::function<void(QMenu*, const QPoint&)> PopupLinksMenu;
    // Opens a mail in its own message window; the mail section sets it,
    // until then opening a mail row says that it is not available yet.
    std::function<void(int MailId)> OpenMessageWindow;

    // -- Links to files and disk folders. "Add Link to File..." and "Add
    // Link to Disk Folder..." are enabled and visible while the user holds
    // permission 23 and the current section has a current item. Each path
    // under 250 characters becomes a FileLinkProperties row (a folder's
    // ending in "/") joined to the current item; then the lists are
    // refreshed once.
    QAction* actAddLinkedFile = nullptr;
    QAction* actAddLinkedLocalFolder = nullptr;
    void actAddLinkedFileExecute();
    void actAddLinkedLocalFolderExecute();
    void actAddLinkedFileUpdate();
    void actAddLinkedLocalFolderUpdate();
    // Links dropped files to the current item (the section windows' drop).
    void LinkFilesToCurrentItem(const QStringList& Files);
    // The id of Path's FileLinkProperties row (the same text exactly), or
    // -1: no such row, no open database, or a path of 250 characters or more.
    int FindFileLinkId(const QString& Path);
    // The files explorer's "Link Selected File To...": Path's row (appended
    // when there is none) linked to an item the user chooses
    // (ChooseAndLinkItem); every related-links list is refreshed after a
    // link. The row's id in *LinkId (-1 when there is none); False when
    // nothing was linked.
    bool LinkFileToChosenItem(const QString& Path, int* LinkId = nullptr);
    // The disk folder picker (SelectDiskFolder of the program's pickers):
    // Prompt, the window caption, the folder in (the start) and out. The
    // program sets it; while it is empty the command says it is missing.
    std::function<bool(const QString& Prompt, const QString& Caption, QString& Folder)> SelectDiskFolderOutlet;

private:
    void makeRelatedLinksSlice();
    bool linkFileRow(const QString& Path, int ConnectionType, int TargetType, int TargetId);
    int currentLinkTarget(int& IdType, int& Id) const;
    QPointer<TRelatedLinksList> FLinksMenuList;
    std::unique_ptr<QMenu> FLinksMenu;
    // ==== End of item links.

public:
    // ==== The MiniBar's services to the other slices (dm_minibar.cpp). The
    // MiniBar sets the calls while it exists; without it each does nothing.
    // An alert message (TSmallMain.ShowAlert): Text is alert markup, every
    // outside text in it passed through EscapeAlertText
    // (tools/minibar/alert_window.h).
    std::function<void(int ImageIndex, const QString& Text, bool RemoveSameKind)> MiniBarShowAlert;
    void ShowAlert(int ImageIndex, const QString& Text, bool RemoveSameKind);
    // The note server saved a received note: its file and the sender's
    // claimed name are kept below and the MiniBar's WMNoteReceived runs by a
    // queued call on the GUI thread. Safe to call from any thread.
    void NoteReceived(const QString& FileName, const QString& Sender);
    QString ReceivedNoteFileName;
    QString ReceivedNoteSender;
    std::function<void()> MiniBarNoteReceived;
    // Notes to other computers (sections/notes/transfer sets the calls at
    // start-up): the send command of every rich-text window on View's
    // document named Name (True when it went out), and "Send To Mobile
    // Device...". Until they are set each says it is not available.
    std::function<bool(RichView* View, const QString& Name)> SendNetworkNoteOutlet;
    std::function<void(RichView* View, const QString& Name)> SendContentToMobileDeviceOutlet;
    bool SendNetworkNote(RichView* View, const QString& Name);
    void SendContentToMobileDevice(RichView* View, const QString& Name);
    // "Word Count and Statistics": the statistics window on Editor's
    // document, modal (the notes section sets the outlet at start-up).
    // Nothing for a null editor; without the outlet it says it is not
    // available.
    std::function<void(RichView* Editor)> ShowDocumentStatisticsOutlet;
    void ShowDocumentStatistics(RichView* Editor);
    // The global hot keys (TSmallMain.RegisterHotKeys and UnregisterHotKeys):
    // the settings window's command releases them before it shows and takes
    // them again after it closes.
    std::function<void()> MiniBarRegisterHotKeys;
    std::function<void()> MiniBarUnregisterHotKeys;
    // The accounts the next mail check looks at: -1 all, else the account's
    // position. "Check All Accounts For New Messages" and the hot key set it.
    int MailCheckAccountIndex = -1;
    // The bookmark services the bookmarks slice sets (empty until then):
    // the bookmark editor for a new bookmark of URL and Title (BrowserKind
    // 1 .. 10 captures a thumbnail from that browser first, 0 none), and the
    // builder of the "Go to Bookmark" menu, which fills the menu it is given
    // afresh; "Open from Notes Folder" is built by FillZtNotesFilesMenu.
    std::function<void(const QString& URL, const QString& Title, int BrowserKind)> AddBookmarkForUrl;
    std::function<void(QMenu* Item)> sbmGoToURLsPopup;
    std::function<void(QMenu* Item)> sbmZtNotesFilesPopup;
    // ==== End of the MiniBar's services.

public:
    // ==== The program's own browser (dm_browser.cpp; the slice is
    // sections/vault/browser). The program hands the slice over at start-up;
    // the link launcher's own-browser route asks it, and its actions are
    // found by Action() like the module's own (RegisterSliceAction puts one
    // in the place of the Tools menu's stand-in of the same name).
    void SetBrowserSlice(std::unique_ptr<TBrowserSlice> Slice);
    TBrowserSlice* Browser() const { return FBrowser.get(); }
    void RegisterSliceAction(QAction* Action);
    // The folder new bookmarks go into and its name, set by the bookmark
    // menus' "Add a New Bookmark in ..." and the bookmarks window.
    int CurrentBookmarkFolderId = 0;
    QString CurrentBookmarkFolderName;

private:
    std::unique_ptr<TBrowserSlice> FBrowser;
    QList<QAction*> FSliceActions;
    // ==== End of the program's own browser.

public:
    // ==== Bookmark services (dm_bookmarks.cpp; the rest of the slice is
    // sections/vault/bookmarks, which sets the hooks at start-up).
    // The status of URL, asked once (at most 2,048 bytes read, 302 as 200,
    // 0 without an answer), with the busy cursor meanwhile.
    int CheckURL(const QString& URL);
    // GETs URL (user agent "Zentavo 3", 30 s connect time-out, no cache);
    // redirects followed; on 200 or 302 the body into Stream (ReadOnce: at
    // most Bytes of it).
    // The status with 302 as 200, 0 without an answer.
    int DownloadURL(QIODevice& Stream, const QString& URL, qint64 Bytes, bool ReadOnce, const QString& Headers);
    // The address and title handed to the bookmark editor, and the id of
    // the bookmark added last.
    QString PendingBookmarkURL;
    QString PendingBookmarkTitle;
    int LastAddedBookmarkId = -1;
    // "Add Bookmark" (actAddBookmark): the bookmarks slice asks the
    // program's browser first; without it the editor opens empty.
    std::function<void()> actAddBookmarkExecute;
    // ==== End of bookmark services.

public:
    // ==== Theme, colours and fonts (dm_theme.cpp). "Set Theme To...":
    // "Velm Theme", "Reset to Windows Style", the colour palette, "Other
    // Color...", the two font commands and "Cancel"; every colour chosen
    // ends in ThemeColorPaletteChange, which keeps it (in the settings, and
    // in the database's state while "SaveThemeColorPerDatabase" is on) and
    // applies the theme to every window. The font dialogs take sizes 4 to 12.
    QMenu* ThemeSubmenuItem = nullptr;
    TThemeColorPalette* ThemeColorPalette = nullptr;
    QAction* actThemeSetToVelm = nullptr;
    QAction* actThemeSetWindows = nullptr;
    QAction* actThemeCustom = nullptr;
    QAction* actChangeBaseFont = nullptr;
    QAction* actChangeMenuFont = nullptr;
    // Do Not Disturb: the calendar's reminders are off while it is on; its
    // face follows the switch. Usable while Folders is open and a user is
    // signed in.
    QAction* actDoNotDisturb = nullptr;
    // The calendar's automatic refresh switch ("AutoRefreshCalendar"),
    // there for a user who may open the calendar.
    QAction* actAutoRefreshCalendar = nullptr;
    static TColor velmColorSetGetColorInfo(int Col, int Row);
    void ThemeColorPaletteChange();
    void actThemeSetToVelmExecute();
    void actThemeSetWindowsExecute();
    void actThemeCustomExecute();
    void actChangeBaseFontExecute();
    void actChangeMenuFontExecute();
    void actDoNotDisturbExecute();
    void actDoNotDisturbUpdate();
    void actAutoRefreshCalendarExecute();
    void actAutoRefreshCalendarUpdate();
    // The rich-text editors' colour table (255 swatches), filled once when
    // the module is made, before the settings load.
    void InitColorTables();
    std::vector<TNamedColor> RichTextColors;
    // The theme values of the settings copied into the palette and the
    // database state, the palette showing the base colour (after loading).
    void ApplyThemeSettings();

private:
    void makeThemeActions();
    bool chooseThemeFont(QString& Name, int& Size);
    std::unique_ptr<QMenu> FThemeMenu;
    std::unique_ptr<TThemeColorPalette> FThemePalette;
    // ==== End of theme, colours and fonts.

public:
    // ==== Types and categories, the colour dialog and folder properties
    // (dm_categories.cpp, dm_folder_properties.cpp).
    // The data module's colour dialog: opens on Color (a BGR colour, clNone
    // as black) with the custom colours of the settings, which keep what the
    // user changed there; True with the chosen colour in Color on OK. Tests
    // and the driver answer it through RunColorDialog when set.
    bool ExecuteColorDialog(int32_t& Color, QWidget* Parent = nullptr);
    std::function<bool(int32_t& Color)> RunColorDialog;
    // The lookup table object of one of the nine lists by its table name
    // ("AppCategories", ...); null for any other name.
    TVelmDBTable* CategoryTable(const QString& TableName) const;

    // "Properties...": the "Folder Item Properties" dialog for Node of Tree
    // (TFolderPropertiesForm), filled from its Folders row; on "&Save" the
    // row of Node and, as the dialog's scope asks, of every node below it
    // (also in folders never expanded) is written and the nodes repainted,
    // and "Keep as new defaults" makes the display part the default of the
    // type's style slot. Nothing for a closed Folders table, a node without
    // record or a row that is gone. Without the section's edit right the
    // dialog only shows. Runs the dialog through RunFolderPropertiesDialog
    // when set (tests, the driver), else modally.
    void ShowFolderProperties(TNavigatorTree* Tree, TNavNode* Node);
    std::function<int(QDialog&)> RunFolderPropertiesDialog;

private:
    void makeCategoryCommands();
    // With Folders in edit state on the row of Data: Icon appended to
    // ImageListFolders (16 x 16 when Small, else at its own size) and
    // registered for the folder, written into customfoldericon as an icon
    // file, and ImageIndex 61; Data's image becomes the new picture. A
    // failure to append or to encode leaves the picture as it was.
    void storeCustomFolderIcon(TNavNodeData& Data, const QImage& Icon, bool Small);
    // Shared, so the module's destructor needs no complete type.
    std::shared_ptr<class TdmCategoryHost> FCategoryHost;
    std::unique_ptr<QMenu> FManageTypesMenu;
    // ==== End of types and categories.

public:
    // ==== The settings window (dm_settings_dialog.cpp, app/dialogs/
    // settings_form.h).
    // "Settings and Preferences" (category "Tools", image 8), always enabled
    // and visible; the Tools menu and the link "ztsys://Settings" run it.
    QAction* actSettings = nullptr;
    // Opens "Zentavo Settings" modally with the MiniBar's hot keys released:
    // on the page of Sender's positive "Tag" property, else on the page it
    // showed last. On OK the options go back (those kept per user only while
    // signed in), the alert window, the mail check interval, an open
    // reminder window, the calendar's and journals' date navigators and the
    // single-note windows follow at once, the default-mail-client offer runs
    // while "CheckDefaultMailClient" is on, and the settings file is saved.
    // The hot keys are registered again after OK and Cancel alike.
    void actSettingsExecute(QObject* Sender = nullptr);
    // Runs the set-up dialog in place of its modal loop when set (tests and
    // the driver); the result counts as the dialog's.
    std::function<int(QDialog&)> RunSettingsDialog;
    // The MiniBar's alert window values, set by the MiniBar while it exists;
    // without it the values are kept in AlertLookWithoutMiniBar.
    std::function<TAlertLook()> MiniBarAlertLook;
    std::function<void(const TAlertLook&)> MiniBarSetAlertLook;
    TAlertLook AlertLookWithoutMiniBar;
    // The start-up's offer to become the default mail client (set by the
    // program; nothing without it).
    std::function<void()> OfferDefaultMailClient;

private:
    void makeSettingsAction();
    // What the settings window asks of the module while it is open.
    friend class TdmSettingsHost;
    // ==== End of the settings window.

public:
    // ==== Help, about, the support sender and the update check
    // (dm_help.cpp). The commands of category "Help"; the web site and the
    // update check are off while their address settings are empty, the
    // support sender while "sendora" is missing from the program folder.
    QAction* actHelp = nullptr;
    QAction* actRoughGuide = nullptr;
    QAction* actVelmWebSite = nullptr;
    QAction* actAbout = nullptr;
    QAction* actFeedback = nullptr;
    QAction* actCustomerSupport = nullptr;
    QAction* actSendVLM = nullptr;
    QAction* actCheckForUpdates = nullptr;
    // The help topic of the current section; empty (the viewer's default)
    // for home and while the sections are shown in multiple windows.
    QString SectionHelpTopic() const;
    void actVelmWebSiteExecute();
    void actAboutExecute();
    void actSendVLMExecute();
    void actCheckForUpdatesExecute();
    // "Open Remote Database...": the connection dialog, then the open.
    void actOpenRemoteDatabaseDialog();
    // A server database of the recent databases ("mysql://USER@HOST:PORT/
    // DATABASE"): opened at once when the keyring holds the password of that
    // server and user, else the connection dialog asks, filled in with it.
    void ReopenServerDatabase(const QString& Entry);

private:
    void makeHelpActions();
    void updateHelpActions();
    QList<QAction*> FHelpActions;
    // ==== End of help.
};

// The data module while it exists (null otherwise).
extern Tdm* dm;

// The text of a phrase's DocumentBody bytes: up to the first zero byte,
// UTF-8 when valid, else Windows-1252 (dm_phrases.cpp).
QString PhraseTextFromBytes(const std::string& Bytes);
