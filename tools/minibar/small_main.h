// TSmallMain: the MiniBar, the application's main form. A frameless,
// always-on-top tool window (no taskbar entry) titled "Zentavo MiniBar" that
// shows the bar of a MiniBar definition with per-pixel alpha. What needs no
// screen (the definition, the picture, hit testing, the composed bitmap,
// placement, hints) is TMiniBarLogic (minibar_logic.h); this window feeds it
// the mouse and the 100 ms hover timer, runs the buttons' commands, owns the
// bar's menus and actions, the program's one balloon, the tray icon and the
// status texts of the section windows, receives the arguments of later starts
// and runs the exit check (exit_check.h) before the program ends.
//
// Sections are shown through the data module (Tdm::ShowSection); the data
// module reaches the bar through its MiniBar calls (MiniBarRepaint,
// MiniBarApplyTheme, MiniBarDisplayAppHint, MiniBarShowAlert,
// MiniBarNoteReceived), which the window sets while it exists.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "tools/minibar/minibar_logic.h"
#include "app/links/link_schemes.h"
#include "tools/minibar/remote_params.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TAlertWindow;
class TBalloon;
class TGlobalHotKeys;

class TSmallMain : public TWinMagnetForm {
public:
    explicit TSmallMain(QWidget* Owner = nullptr);
    ~TSmallMain() override;

    // The bar's state and logic.
    TMiniBarLogic Bar;

    // ---- The bar (definition, picture, window).
    // Reads section "MiniBar" of the settings file and places the bar: the
    // stored position when a present screen shows it, else the top centre.
    void LoadMiniBarSettings();
    // Writes section "MiniBar". Throws EFileStreamError when it cannot.
    void SaveMiniBarSettings();
    // Loads the definition, makes the picture by the picture style and gives
    // the window the picture's width and the bar's height.
    void RebuildBar();
    // Composes the bar (state rows, tint, fading, auto-hide) and shows it;
    // nothing while the bar is hidden. Called after a database opens or
    // closes and after sign-in or sign-out.
    void PaintLayered();
    // Renders the picture again in the current palette (rendering style
    // only) and repaints.
    void ApplyTheme();
    // Caption "Default" or a definition's name without ".mbd": that file of
    // the definition folders becomes the definition; the bar is rebuilt.
    void SelectBarDefinition(const QString& Caption);
    // Starts the program folder's "barwright" (no arguments, no shell); tells
    // the user when it is missing.
    void RunBarDesigner();
    // Moves the bar to position Tag (0 .. 6) of the work area.
    void SetPosition(int Tag);
    // The bitmap shown now (after PaintLayered).
    const QImage& ComposedBitmap() const { return FComposed; }
    // The cursor over the window rectangle / within 5 pixels of it.
    bool IsMouseOverBar() const;
    bool IsMouseNearBar() const;
    // The work area: the available geometry of the bar's screen.
    QRect WorkArea() const;

    // ---- Mouse and timer, in the bar's own pixels. The window's events call
    // these; the probe calls them directly.
    void BarMouseMove(QPoint Point);
    void BarMousePress(QPoint Point);
    void BarMouseRelease(QPoint Point);
    void BarRightRelease(QPoint Point);
    // One tick of the hover timer.
    void HoverTick();
    QTimer* HoverTimer;
    // True: the hover timer is never started (the probe ticks by hand).
    bool ManualHoverTicks = false;

    // ---- Actions and menus.
    QAction *actHideMiniBar, *actShowMiniBar, *actMinimizeZentavo, *actRestoreZentavo, *actShowBubbleHints,
        *actFadeIfMouseOut, *actAutoHide, *actCloseAndExit;
    // Sets the actions' enabled, visible and checked states.
    void UpdateActions();
    QMenu *pmMainForm, *pmMainMenu, *pmLayouts, *pmSysTray;
    QMenu* MiniBarSubmenu;     // "MiniBar"
    QMenu* StyleSubmenu;       // "MiniBar Style", rebuilt at every opening
    QMenu* PositionSubmenu;    // "Set Position"
    QMenu* ReopenSubmenu;      // "Reopen"
    QMenu* ReopenZtNoteSubmenu;  // "Reopen ZtNote"
    QMenu* GoToBookmarkSubmenu;  // "Go to Bookmark"
    QMenu* NotesFolderSubmenu;   // "Open from Notes Folder"
    // Fills the style submenu from the definition folders.
    void RebuildStyleSubmenu();

    // ---- Main form duties.
    TBalloon* Balloon;          // the program's one balloon
    QSystemTrayIcon* TrayIcon;  // null without a tray host
    // Acts on the arguments of a start (see remote_params.h), each argument
    // whole as the start gave it: a database file that exists and is not the
    // open database is opened in its place (database_menu.h); note documents
    // ("ztnote://" + the file) and the "-go" links that a command line may
    // open go to the link dispatcher as links from outside, the others are
    // refused with "This link cannot be opened from the command line." and
    // nothing runs; a "-compose" request opens a new message (Tdm.ComposeMail)
    // while a database is connected and a user with the right to compose
    // mail (86) is signed in, otherwise it gets the message that one is
    // needed. While a modal window is open the lists wait, and are acted
    // on in their order once none is.
    void WMRemoteParams(const QStringList& arguments);
    // The start-up message, posted once the window exists: the bar minimised
    // and hidden when ShowOrganizerMiniBar is off, the splash closed, the
    // main host window to the front, then the start's own arguments.
    void WMStartUp(const QStringList& ownArguments);

    // ---- The alert window (alert_window.h), made with the bar and set from
    // the "AlertWindow." keys of section "MiniBar".
    TAlertWindow* AlertWindow;
    // Adds a message of picture ImageIndex: with RemoveSameKind every
    // message of that picture goes first (from the last to the first); the
    // text is "<b>Zentavo Alert Message</b><BR>", the time "tt, dddddd",
    // "<HR><BR>" and Text, which is alert markup: outside texts in it must
    // have gone through EscapeAlertText. The alert sound plays (without
    // waiting) when PlaySoundOnAlert is on, then the window shows. An error
    // while showing is swallowed; the message stays in the list.
    void ShowAlert(int ImageIndex, const QString& Text, bool RemoveSameKind);
    // A click on a link of an alert: every message is removed, then the link
    // is followed with its visit counted.
    void AlertWindowAnchorClick(const QString& Anchor);
    // A received note (the data module's ReceivedNoteFileName and sender),
    // by ShowRecdNoteMode: 2 opens it in a single-note window in front, 1
    // announces it in an alert (picture 25, replacing the one before) with
    // a link that opens it; other values nothing. Mode 2 opens at most
    // kReceivedNoteWindows windows a minute; the notes past them are
    // announced as mode 1 does, so a flood of notes opens no flood of windows.
    void WMNoteReceived();
    static constexpr int kReceivedNoteWindows = 4;
    // The navigator trees' deferred clicks, kept by the data module: the
    // flag menu at the cursor, and the icon choice for the pending node.
    void WMFlagMenu();
    void WMChooseFolderIcon();

    // ---- Global hot keys (platform/hotkeys), registered at creation and
    // again after the settings window. RegisterHotKeys releases ids 1 .. 4
    // and registers each whose "Use_hotkey<n>" is on with the combination of
    // "_hotkeytext<n>" (stored back in its portable form); a failure is
    // silent. UnregisterHotKeys releases all four.
    TGlobalHotKeys* HotKeys;
    void RegisterHotKeys();
    void UnregisterHotKeys();
    // A press of hot key Id (1 .. 4) runs its "_hotkey<n>action"; other ids
    // nothing.
    void WMHotKey(int Id);
    // The hot-key action codes: 1 "actAddBookmark", 2 "actNewZtNote",
    // 3 "Reopen ZtNote" at (0, 0), 4 "actAddNewMail", 5 "actAddNewContact",
    // 6 "actAddNewAppointment", 7 "actAddNewTask", 10 the main window restored
    // or minimised, 20 .. 27 sections 1 .. 7 and 9, 28 section 0, 29 and 30
    // sections 11 and 10, 42 and 43 sections 13 and 12 (each followed by the
    // main window to the front), 40 "Go to Bookmark" and 41 "Tools" at
    // (0, 0), 50 the mail check of all accounts; any other code nothing. An
    // action that has not come yet says so.
    void RunHotKeyAction(int Code);

    // ---- Drops on the bar: accepted while a database is connected and the
    // data carries a text or a web address. A web address (with the title a
    // browser gives it) becomes a new bookmark (Tdm.AddBookmarkForUrl, browser
    // kind 0) by a queued call once the drop has returned, if a database is
    // still connected then; anything else does nothing.
    void WMDroppedLink(const QString& URL, const QString& Title);

    // ---- The "Go to Bookmark" items' hint painter (bookmark_hint.h): for a
    // tag above 0 with the Bookmarks table open, "Unavailable" for a missing
    // bookmark, the painted thumbnail hint (UseDefault false, HintBitmap set)
    // for one with a thumbnail, "?" on any error; otherwise the item keeps
    // its ordinary hint.
    void URLsItemDrawHint(QAction* Item, QImage& HintBitmap, bool& UseDefault, QString& HintText);
    // Fills "Go to Bookmark" afresh: the data module's builder when there is
    // one, else the bookmarks of the Bookmarks table the user may see, each
    // going to its address.
    void FillGoToBookmarkMenu();
    // Fills "Open from Notes Folder" by the data module's builder; without
    // one a disabled entry says the folder cannot be listed yet.
    void FillNotesFolderMenu();
    // The tray icon's left click: by SysTrayClickAction, 0 toggles the bar,
    // 1 shows the current section.
    void WMTrayIcon();
    // The status text of the current section's window (see minibar_logic.h
    // for the connection text).
    void SetStatusText(const QString& Text);
    // The application's current hint into the status text; nothing while
    // mail is received or sent.
    void DisplayAppHint();
    // The exit check; true when the program may end. Nothing is written
    // unless it is.
    bool FormCloseQuery();

    // True while mail is received or sent, and emptying the deleted-mail
    // folder at exit (unset: the data module's EmptyDeletedItemsFolder);
    // set by the mail slice.
    std::function<bool()> MailBusy;
    std::function<void()> EmptyDeletedItemsFolder;

    // ---- Observation points and seams for tests and the probe.
    std::function<void(const QStringList&, const std::vector<TRemoteAction>&)> OnRemoteParams;
    // What a start's arguments did beside links and compose requests:
    // "OPEN-DATABASE" with the file opened, "REFUSED" with the link refused.
    std::function<void(const QString& Effect, const QString& Text)> OnRemoteEffect;
    // Where the bar's links go (Tdm.OpenLink with the visit counted) and the
    // compose requests (Tdm.ComposeMail; true when a message window opened).
    std::function<void(const QString& URL, TLinkSource Source)> LinkOutlet;
    std::function<bool(const QString& To, const QString& Subject)> ComposeOutlet;
    // Runs the data module's action of that name after the action updates
    // when it is enabled; one that has not come yet says so.
    std::function<void(const QString& Name)> RunModuleAction;
    std::function<void(int Command, const QString& Name)> OnCommand;
    std::function<void(int Code)> OnSection;
    std::function<void()> OnDrag;  // set: replaces the system move
    std::function<void(const QString& Title, const QString& Text)> OnHint;
    std::function<void(const QString& Program)> OnStart;
    // The cursor in screen pixels (QCursor::pos by default).
    std::function<QPoint()> CursorPos;
    // Pops a menu at a screen point (QMenu::popup by default).
    std::function<void(QMenu*, QPoint)> PopupMenu;

protected:
    void dragEnterEvent(class QDragEnterEvent* event) override;
    void dragMoveEvent(class QDragMoveEvent* event) override;
    void dropEvent(class QDropEvent* event) override;
    void keyPressEvent(class QKeyEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;
    void mouseMoveEvent(class QMouseEvent* event) override;
    void mousePressEvent(class QMouseEvent* event) override;
    void mouseReleaseEvent(class QMouseEvent* event) override;
    void showEvent(class QShowEvent* event) override;
    void changeEvent(class QEvent* event) override;
    bool eventFilter(QObject* watched, class QEvent* event) override;

private:
    void makeActions();
    void makeMenus();
    void makeTrayIcon();
    QAction* moduleAction(const QString& Name, const QString& Caption);
    void addGoToActions(QMenu* Menu, const std::vector<int>& Codes);
    void fillRecentMenu(QMenu* Menu, bool Databases);
    void runCommand(const minibar::TvFormObj& Button, QPoint ScreenPoint);
    void showSection(int Code);
    void popup(QMenu* Menu, QPoint ScreenPoint);
    void hideBar();
    void showBar();
    void exitProgram();
    void updateHint();
    void showStatusText(const QString& Text, int TextImage);
    std::vector<QImage> buttonImages() const;
    QPoint toScreen(QPoint Point) const { return pos() + Point; }

    QImage FComposed;
    QString FCurrentHint;
    QString FAppHint;
    bool FFirstShown = false;
    bool FExitAllowed = false;
    bool FBarHidden = false;
    QList<QAction*> FStandIns;
    QWidget* FBookmarkHint = nullptr;
    std::deque<QStringList> FPendingRemote;  // the list acted on first
    std::deque<qint64> FReceivedNoteOpenings;  // when mode 2 opened a window (ms since the epoch)
    static constexpr int kRemoteRetryMs = 200;  // how often a waiting list looks again
    void actOnPendingRemote();
    void actOnRemoteParams(const QStringList& arguments);
    void showBookmarkHint(QAction* Item);
};
