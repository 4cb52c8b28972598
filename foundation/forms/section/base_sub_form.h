// TBaseSubForm: the frame every section window shares. One embedded main
// window (a QMainWindow used as a child widget) gives it the menu bar, the
// four docks as toolbar areas and the status bar; PanelBodyBack holds the
// painted section header and the section's own content. The base's own
// actions (edit commands, item links, printer settings, import/export, close)
// live in ActionBaseList; every other menu item and toolbar button shows the
// data module's action of the same name (TSectionHost::Action), or a disabled
// stand-in with the same caption while that action does not exist yet.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "base/datetime/datetime.h"

#include <QHash>
#include <QList>

class QAction;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class TvelmPanel;
class TVelmPngImageList;
class TSectionHeaderBox;

class TBaseSubForm : public TWinMagnetForm {
public:
    explicit TBaseSubForm(QWidget* Owner = nullptr);
    ~TBaseSubForm() override;

    // Re-applies the shared theme: the palette from its face colour, the
    // toolbar colours and the data module's look of every control.
    virtual void ApplyTheme();

    // Toolbar caption modes: 0 captions under the icons, 1 on their right,
    // 2 none; every window's toolbars alike (the data module's
    // SetToolbarCaptionMode is this).
    static void SetToolbarCaptionMode(QToolBar* Toolbar, int Mode);

    // The image list a base toolbar shows (ImageListMain24 for tbMain at
    // creation, ImageListSectionsMedium for tbSections); null for others.
    TVelmPngImageList* ToolbarImages(QToolBar* Toolbar) const;
    // Gives tbMain or tbSections the data module's list of that icon size
    // (16, 24 or 32); any other size or toolbar is left as it is.
    void SetToolbarIconSize(QToolBar* Toolbar, int Size);
    // The caption mode a toolbar shows (0, 1 or 2 as above).
    int ToolbarCaptionMode(QToolBar* Toolbar) const;

    // Appends the toolbar item of a command name ("Separator", a split
    // button, the PocketPC submenu or a plain button) with caption mode
    // Placement. Names the toolbars do not carry add nothing (false).
    bool AddToolbarItem(QToolBar* Toolbar, const QString& ActionName, int Placement);
    // The command names toolbar items may carry, in no particular order.
    static bool IsToolbarItemName(const QString& ActionName);

    // Sets the component the toolbar context menu acts on and updates the
    // menu's enabled and checked states (the menu's popup step).
    void PrepareToolbarsMenu(QWidget* Component);
    QWidget* PopupComponent() const { return FPopupComponent; }

    // Widgets and menus other code and tests reach.
    QMainWindow* MainWindow() const { return FMainWindow; }
    QMenuBar* tbMainMenu() const { return FMenuBar; }
    QToolBar* tbLogo() const { return FLogo; }
    QToolBar* tbMain() const { return FMain; }
    QToolBar* tbSections() const { return FSections; }
    QStatusBar* tbStatusBar() const { return FStatusBar; }
    QLabel* StatusBarCaption() const { return FStatusBarCaption; }
    TvelmPanel* PanelBodyBack() const { return FPanelBodyBack; }
    TvelmPanel* PanelSectionHeader() const { return FPanelSectionHeader; }
    QWidget* pbSectionHeader() const;
    QMenu* pmToolbars() const { return FToolbarsMenu; }
    QMenu* tbsmGoToSection() const { return FGoToSection; }
    QMenu* mnuReopen() const { return FReopenMenu; }
    QMenu* smHelp() const { return FHelpMenu; }
    QLineEdit* bfmHelpSearchEdit() const { return FHelpSearch; }
    // A menu or context-menu command by its caption (first match), or null.
    QAction* FindAction(const QString& Caption) const;
    // The base's own actions.
    QAction *actGenCopy, *actGenPaste, *actGenCut, *actGenUndo, *actGenDelete, *actPrintSettings,
        *actCloseWindow, *actCopyItemAsURL, *actCopyItemAsNamedURL, *actCreateDTShortCut, *actImportExport;
    QList<QAction*> ActionBaseList() const;

    // The update step of the base's actions (Qt has no idle update: menus
    // and the context menu run it when they open, tests call it).
    void UpdateActions();

    // The day the header shows; the clock's date unless set (tests).
    void SetHeaderToday(TDateTime Today) { FHeaderToday = Today; }
    TDateTime HeaderToday() const;

    // Whether ImageListSmall was filled by this window's creation.
    bool FilledImageListSmall() const { return FFilledImageListSmall; }

protected:
    // Every showing: status text refresh and ApplyTheme. The first showing
    // also runs FirstShow once (FShownOnce).
    virtual void FormShow();
    virtual void FirstShow() {}
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TSectionHeaderBox;
    void buildMenus();
    // One menu bar without repeated titles, the section's toolbars in rows.
    void layOutFrame();
    void buildToolbars();
    void buildActions();
    void buildToolbarsMenu();
    QAction* moduleAction(const QString& Name, const QString& Caption, const QString& Hint = {});
    void attachToolbarsMenu(QWidget* Widget);
    void setToolbarImages(QToolBar* Toolbar, TVelmPngImageList* List);
    // Gives the main toolbar's commands on Toolbar their main-list pictures
    // when Toolbar shows the main lists.
    void giveMainToolbarPictures(QToolBar* Toolbar);
    void setToolButtonMenu(QToolBar* Toolbar, QAction* Action, QMenu* Menu, int PopupMode);
    void headerReleased(int X);

    void runEdit(int Command);
    void copyItemURL(bool WithName);
    void createDesktopShortcut();
    void printerSettings();
    void closeThisWindow();
    void hideThisToolbar();
    void dockTo(int Area);
    void setIconSize(int Size);
    void setCaptionMode(int Mode);
    void toggleLock();

    QMainWindow* FMainWindow;
    QMenuBar* FMenuBar;
    QToolBar *FLogo, *FMain, *FSections;
    QStatusBar* FStatusBar;
    QLabel* FStatusBarCaption;
    TvelmPanel *FPanelBodyBack, *FPanelSectionHeader;
    TSectionHeaderBox* FHeaderBox;
    QMenu *FToolbarsMenu, *FGoToSection, *FViewMenu, *FReopenMenu = nullptr, *FHelpMenu = nullptr;
    QLineEdit* FHelpSearch;
    QWidget* FPopupComponent = nullptr;
    QAction* toolbarAction(const QString& Name);
    QMenu* pocketPCMenu();
    QHash<QToolBar*, TVelmPngImageList*> FToolbarImages;
    QMenu* FZtNoteMenu = nullptr;
    QList<QAction*> FStandIns;
    bool FShownOnce = false;
    bool FFrameLayoutPending = false;
    bool FFilledImageListSmall = false;
    TDateTime FHeaderToday = 0;
};
