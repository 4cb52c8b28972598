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
// MiniBarApplyTheme, MiniBarDisplayAppHint), which the window sets while it
// exists.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "tools/minibar/minibar_logic.h"
#include "tools/minibar/remote_params.h"

#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TBalloon;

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
    // Fills the style submenu from the definition folders.
    void RebuildStyleSubmenu();

    // ---- Main form duties.
    TBalloon* Balloon;          // the program's one balloon
    QSystemTrayIcon* TrayIcon;  // null without a tray host
    // Acts on the arguments of a start (see remote_params.h): databases are
    // opened, "-go" links and note documents ("ztnote://" + the file) go to
    // the link dispatcher as links from outside, and a "-compose" request
    // opens a new message (Tdm.ComposeMail) while a database is open and a
    // user with the right to compose mail is signed in; otherwise it gets
    // the message that one is needed.
    void WMRemoteParams(const QStringList& arguments);
    // The start-up message, posted once the window exists: the bar minimised
    // and hidden when ShowOrganizerMiniBar is off, the splash closed, the
    // main host window to the front, then the start's own arguments.
    void WMStartUp(const QStringList& ownArguments);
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
    // folder at exit; set by the mail slice.
    std::function<bool()> MailBusy;
    std::function<void()> EmptyDeletedItemsFolder;

    // ---- Observation points and seams for tests and the probe.
    std::function<void(const QStringList&, const std::vector<TRemoteAction>&)> OnRemoteParams;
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
};
