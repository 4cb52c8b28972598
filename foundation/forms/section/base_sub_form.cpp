// The section window base (see base_sub_form.h).
#include "foundation/forms/section/base_sub_form.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/main_host.h"
#include "foundation/forms/section/frame_layout.h"
#include "foundation/forms/section/section_host.h"
#include "foundation/forms/section/section_rules.h"
#include "foundation/launch/desktop_shortcut.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/winutils/desktop_checks.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

TSectionHost* host() { return SectionHost(); }

struct SectionCommand {
    const char* caption;
    const char* action;
    const char* hint;
};

// The "Go To Section" commands, in menu order.
constexpr SectionCommand kSections[] = {
    {"Home", "actGoToHome", "Home"},
    {"Calendar", "actGoToCalendar", "Calendar and Appointments"},
    {"Contacts", "actGoToContacts", "Contacts"},
    {"Finance", "actGoToFinance", "Finance and Spreadsheets"},
    {"Journal", "actGoToJournal", "Journal"},
    {"Zire", "actGoToBookmarks", "URLs and Web Site Bookmarks"},
    {"Mailer", "actGoToMail", "Mail"},
    {"Zurezuvid", "actGoToMindscape", "Zurezuvid"},
    {"Planner", "actGoToPlanner", "Year Planner"},
    {"Reports", "actGoToReports", "Reports"},
    {"Resources", "actGoToResources", "Users and Resources"},
    {"Vuzezu", "actGoToNotes", "Notes and Documents"},
    {"Tasks", "actGoToTasks", "Tasks"},
    {"Vault", "actGoToPasswords", "Passwords Manager"},
};

// Counts whole days from 30 December 1899, which is day zero: 1 January 1900 gives 2. The result
// has no time part.
TDateTime todayAsDateTime()
{
    return static_cast<TDateTime>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

} // namespace

// The painted section header; a left release pops up "Go To Section".
class TSectionHeaderBox : public QWidget {
public:
    explicit TSectionHeaderBox(TBaseSubForm* Form) : QWidget(nullptr), form_(Form) {}

protected:
    // The host and the form's date are read at each repaint, so calling update() is enough to show
    // a changed date or theme. With no host only a flat fill in a shifted face colour is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter canvas(this);
        if (TSectionHost* h = host())
            PaintSectionHeader(canvas, size(), *h, form_->HeaderToday());
        else
            canvas.fillRect(rect(), ToQColor(ShiftColor(ThemePalette.BtnFace, 32)));
    }
    // Just the horizontal position is passed on, because headerReleased places the menu along the
    // bottom edge of the header wherever the click landed vertically.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            form_->headerReleased(event->position().toPoint().x());
    }

private:
    // Not owned. The box sits in the form's own widget tree, so it is destroyed with the form and
    // the pointer stays valid for the box's whole life.
    TBaseSubForm* form_;
};

// Builds the whole frame in one pass: shared icons, nested main window, header panel, actions,
// menus, toolbars, status bar, and last the context menu hooks, which need the widgets created
// before them. Menu merging and toolbar arrangement are left to layOutFrame, which runs at showing
// time.
TBaseSubForm::TBaseSubForm(QWidget* Owner) : TWinMagnetForm(Owner)
{
    setWindowTitle(QStringLiteral("Zentavo"));
    resize(706, 480);
    if (TSectionHost* h = host()) {
        // The list belongs to the host and is shared between section windows. It is filled only
        // while its count is zero, so later windows skip the load; it must happen before
        // buildActions, which takes its icons from this list.
        TVelmPngImageList* small = h->ImageLists().Small;
        // The first section window fills the shared list for all later ones.
        if (small && small->Count() == 0) {
            LoadPngIconResources(small, QStringLiteral("IL1_"), 557);
            // Set only in the window that did the loading; windows that found the list already
            // filled leave the flag alone.
            FFilledImageListSmall = true;
        }
        // Mode 1: a window of its own with its own taskbar entry.
        if (h->FormsMode() == 1 && parentWidget())
            setParent(nullptr, windowFlags() | Qt::Window);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A main window nested inside this form supplies the menu bar, the dockable toolbar areas and
    // the status bar. Adding it to the layout makes it an ordinary child that fills the form and
    // is deleted with it.
    FMainWindow = new QMainWindow(nullptr, Qt::Widget);
    layout->addWidget(FMainWindow);

    FPanelBodyBack = new TvelmPanel;
    FPanelBodyBack->BevelOuter = bvNone;
    auto* body = new QVBoxLayout(FPanelBodyBack);
    body->setContentsMargins(4, 4, 4, 4);
    body->setSpacing(0);
    FPanelSectionHeader = new TvelmPanel;
    FPanelSectionHeader->BevelOuter = bvNone;
    FPanelSectionHeader->setFixedHeight(22);
    auto* headerLayout = new QVBoxLayout(FPanelSectionHeader);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    FHeaderBox = new TSectionHeaderBox(this);
    headerLayout->addWidget(FHeaderBox);
    body->addWidget(FPanelSectionHeader);
    // The stretch takes up the spare height, which keeps the 22 pixel header at the top of the
    // body instead of centring it.
    body->addStretch(1);
    FMainWindow->setCentralWidget(FPanelBodyBack);
    // Resizes are watched from here on, before the menu bar exists. That works because eventFilter
    // only queues layOutFrame on a zero timer, which cannot fire until control is back in the
    // event loop and the frame is complete.
    FMainWindow->installEventFilter(this);

    // The order matters. buildMenus puts the actGen and other base actions into its menus, so
    // buildActions comes first; buildToolbars hangs the logo bar on FMenuBar and reuses
    // FReopenMenu, so it must follow buildMenus.
    buildActions();
    buildToolbarsMenu();
    buildMenus();
    buildToolbars();

    FStatusBar = new QStatusBar;
    FStatusBar->setFixedHeight(26);
    FStatusBarCaption = new QLabel;
    // The caption (a file path, a hint) gives way to the section's counters
    // and buttons rather than pushing them out of the window.
    FStatusBarCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FStatusBar->addWidget(FStatusBarCaption, 1);
    FStatusBar->addPermanentWidget(new QLabel(QStringLiteral("Zentavo version 3")));
    FMainWindow->setStatusBar(FStatusBar);

    // All five widgets share one popup menu. Which of them was clicked is recorded by
    // PrepareToolbarsMenu when the menu opens, so the menu's commands know their target.
    for (QWidget* widget : {static_cast<QWidget*>(FLogo), static_cast<QWidget*>(FMain),
                            static_cast<QWidget*>(FSections), static_cast<QWidget*>(FStatusBar),
                            static_cast<QWidget*>(FHeaderBox)})
        attachToolbarsMenu(widget);
}

TBaseSubForm::~TBaseSubForm() = default;

QWidget* TBaseSubForm::pbSectionHeader() const { return FHeaderBox; }

// Zero means that no date has been set, and today's date is then worked out at each call, so the
// header moves on by itself at its next repaint after midnight.
TDateTime TBaseSubForm::HeaderToday() const { return FHeaderToday != 0 ? FHeaderToday : todayAsDateTime(); }

QAction* TBaseSubForm::moduleAction(const QString& Name, const QString& Caption, const QString& Hint)
{
    if (TSectionHost* h = host())
        if (QAction* action = h->Action(Name))
            return action;
    // The subsystem that owns the command is not there yet: a disabled
    // stand-in with the command's caption.
    auto* standIn = new QAction(Caption, this);
    standIn->setObjectName(Name);
    standIn->setStatusTip(Hint);
    standIn->setToolTip(Hint.isEmpty() ? Caption : Hint);
    standIn->setEnabled(false);
    FStandIns << standIn;
    return standIn;
}

// Creates the commands this window owns itself, unlike the shared ones fetched through
// moduleAction. Their enabled and visible states are not set here; UpdateActions works them out
// when a frame menu is about to open.
void TBaseSubForm::buildActions()
{
    auto make = [this](const char* name, const char* category, const char* caption, const char* hint,
                       QKeySequence shortcut = {}) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setProperty("category", QString::fromLatin1(category));
        // An empty hint is not set, so Qt falls back to the action's text for the tooltip and the
        // status bar gets no message.
        if (*hint) {
            action->setToolTip(QString::fromLatin1(hint));
            action->setStatusTip(QString::fromLatin1(hint));
        }
        action->setShortcut(shortcut);
        // Limits the shortcut to focus inside the widget that holds the action. Each section
        // window has its own Copy, Paste, Cut and Undo on the same keys, and a wider context would
        // make Ctrl+C ambiguous with several windows open.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        return action;
    };
    actGenCopy = make("actGenCopy", "Edit", "Copy", "", QKeySequence(Qt::CTRL | Qt::Key_C));
    actGenPaste = make("actGenPaste", "Edit", "Paste", "", QKeySequence(Qt::CTRL | Qt::Key_V));
    actGenCut = make("actGenCut", "Edit", "Cut", "", QKeySequence(Qt::CTRL | Qt::Key_X));
    actGenUndo = make("actGenUndo", "Edit", "Undo", "", QKeySequence(Qt::CTRL | Qt::Key_Z));
    actGenDelete = make("actGenDelete", "Edit", "Delete", "");
    actPrintSettings = make("actPrintSettings", "File", "Printer Settings...", "");
    actCloseWindow = make("actCloseWindow", "File", "Close This Window", "Close This Window");
    actCopyItemAsURL = make("actCopyItemAsURL", "Edit", "Copy Item's Internal URL",
                            "Copies the current record's internal URL for making a hyperlink");
    actCopyItemAsNamedURL = make("actCopyItemAsNamedURL", "Edit", "Copy Item's Internal URL with Name",
                                 "Copies the current record's internal URL and Name for making a hyperlink");
    actCreateDTShortCut = make("actCreateDTShortCut", "Edit", "Create Desktop Shortcut to Item", "");
    actImportExport = make("actImportExport", "File", "Import or Export Data...", "");
    // Image indexes into ImageListSmall.
    actGenCopy->setProperty("imageIndex", 103);
    actGenPaste->setProperty("imageIndex", 109);
    actGenCut->setProperty("imageIndex", 108);
    actGenUndo->setProperty("imageIndex", 432);
    actGenDelete->setProperty("imageIndex", 220);
    // Icons are given only where the list reaches the index. With 300 pictures loaded, Copy (103),
    // Paste (109), Cut (108) and Delete (220) get theirs, while Undo (432) stays without one.
    if (TSectionHost* h = host()) {
        if (TVelmPngImageList* small = h->ImageLists().Small) {
            for (QAction* action : {actGenCopy, actGenPaste, actGenCut, actGenUndo, actGenDelete}) {
                const int index = action->property("imageIndex").toInt();
                if (index < small->Count())
                    action->setIcon(small->Icon(index));
            }
        }
    }
    // Adding the actions to the form itself ties their shortcuts to the form and its children, so
    // they work with the focus anywhere in the window and not just through the menus.
    for (QAction* action : ActionBaseList())
        addAction(action);

    connect(actGenCopy, &QAction::triggered, this, [this] { runEdit(int(TEditCommand::Copy)); });
    connect(actGenPaste, &QAction::triggered, this, [this] { runEdit(int(TEditCommand::Paste)); });
    connect(actGenCut, &QAction::triggered, this, [this] { runEdit(int(TEditCommand::Cut)); });
    connect(actGenUndo, &QAction::triggered, this, [this] { runEdit(int(TEditCommand::Undo)); });
    connect(actGenDelete, &QAction::triggered, this, [this] { runEdit(int(TEditCommand::Delete)); });
    connect(actCopyItemAsURL, &QAction::triggered, this, [this] { copyItemURL(false); });
    connect(actCopyItemAsNamedURL, &QAction::triggered, this, [this] { copyItemURL(true); });
    connect(actCreateDTShortCut, &QAction::triggered, this, [this] { createDesktopShortcut(); });
    connect(actPrintSettings, &QAction::triggered, this, [this] { printerSettings(); });
    connect(actImportExport, &QAction::triggered, this, [] {
        if (TSectionHost* h = host())
            h->ShowImportExport();
    });
    connect(actCloseWindow, &QAction::triggered, this, [this] { closeThisWindow(); });
}

QList<QAction*> TBaseSubForm::ActionBaseList() const
{
    return {actGenCopy,     actGenPaste,      actGenCut,        actGenUndo,           actGenDelete,   actPrintSettings,
            actCloseWindow, actCopyItemAsURL, actCopyItemAsNamedURL, actCreateDTShortCut, actImportExport};
}

void TBaseSubForm::buildMenus()
{
    FMenuBar = new QMenuBar;
    FMainWindow->setMenuBar(FMenuBar);
    auto module = [this](const char* name, const char* caption, const char* hint = "") {
        return moduleAction(QString::fromLatin1(name), QString::fromLatin1(caption), QString::fromLatin1(hint));
    };

    QMenu* file = FMenuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("smFile"));
    file->addAction(module("actSignOut", "Sign Out", "Signs out but doesn't close the current database"));
    file->addSeparator();
    file->addAction(module("actCreateDatabase", "Create Database...", "Create a New Database"));
    file->addAction(module("actOpenDatabase", "Open Database..."));
    file->addAction(module("actOpenRemoteDatabase", "Open Remote Database...", "Open Remote Database"));
    QMenu* reopen = file->addMenu(QStringLiteral("Reopen"));
    reopen->setObjectName(QStringLiteral("mnuReopen"));
    // Kept so that the arrow of the "Open Database..." toolbar button can show this same menu
    // instead of a second copy.
    FReopenMenu = reopen;
    reopen->addAction(module("actOpenDatabase", "Open Database..."));
    reopen->addAction(module("actOpenRemoteDatabase", "Open Remote Database...", "Open Remote Database"));
    reopen->addSeparator();
    reopen->addAction(module("mruDatabases", "(recent databases)"));
    reopen->addSeparator();
    reopen->addAction(module("ClearDatabaseHistory", "Clear History"));
    reopen->addSeparator();
    // Has no handler. Choosing it just closes the menu, as choosing an entry does in Qt. The other
    // "Cancel" entries in this class work the same way.
    reopen->addAction(QStringLiteral("Cancel"));
    file->addAction(module("actCloseDatabase", "Close Current Database"));
    file->addSeparator();
    file->addAction(module("actRepairDatabase", "Repair Database...", "Repair Database"));
    file->addAction(module("actCompactDatabase", "Compact Database...", "Compact Database to make it smaller"));
    file->addAction(module("actSetDatabasePassword", "Set or Change Database Password",
                           "Set or Change Database Password"));
    file->addSeparator();
    FGoToSection = file->addMenu(QStringLiteral("Go To Section"));
    FGoToSection->setObjectName(QStringLiteral("tbsmGoToSection"));
    for (const SectionCommand& section : kSections)
        FGoToSection->addAction(module(section.action, section.caption, section.hint));
    file->addSeparator();
    file->addAction(actImportExport);
    file->addSeparator();
    file->addAction(actPrintSettings);
    file->addSeparator();
    file->addAction(module("actBackupDatabase", "Backup Database...", "Make a Backup of the Current Database"));
    file->addSeparator();
    file->addAction(actCloseWindow);
    file->addAction(module("actExitZt", "Exit Zentavo", "Exit and Close All of Zentavo"));

    QMenu* edit = FMenuBar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("smEdit"));
    edit->addAction(actGenUndo);
    edit->addSeparator();
    edit->addActions({actGenCut, actGenCopy, actGenPaste, actGenDelete});
    edit->addSeparator();
    edit->addActions({actCopyItemAsURL, actCopyItemAsNamedURL, actCreateDTShortCut});

    FViewMenu = FMenuBar->addMenu(QStringLiteral("&View"));
    FViewMenu->setObjectName(QStringLiteral("smView"));
    FViewMenu->addAction(module("ThemeSubmenuItem", "Set Theme To..."));
    QMenu* toolbars = FViewMenu->addMenu(QStringLiteral("Toolbars and Panels"));
    toolbars->setObjectName(QStringLiteral("tbiviewsmToolbars"));
    // The submenu is empty at this point, so its entry is hidden to avoid offering a menu with
    // nothing in it.
    toolbars->menuAction()->setVisible(false);

    QMenu* tools = FMenuBar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("smTools"));
    // A fixed first entry that the refill below relies on: it removes everything from index 1 on
    // and leaves index 0. Qt does not draw a leading separator by default, so it is not seen.
    tools->addSeparator();
    // The data module's shared "Tools" submenu shows its items here, taken
    // afresh each time the menu opens.
    QAction* shared = host() ? host()->Action(QStringLiteral("ToolsSubmenuItem")) : nullptr;
    if (QMenu* sharedMenu = shared ? shared->menu<QMenu*>() : nullptr) {
        // The lambda can outlive the data module's menu. The guarded pointer turns null when that
        // menu is destroyed, and the refill then leaves just the separator instead of touching a
        // dead object.
        const QPointer<QMenu> source(sharedMenu);
        auto fill = [tools, source] {
            // Works on a copy of the list, so removing entries does not disturb the loop. With a
            // separator and two tools, indexes 1 and 2 are removed and the current tools appended.
            // removeAction does not delete the actions, which belong to the shared menu.
            const QList<QAction*> items = tools->actions();
            for (int i = 1; i < items.size(); ++i)
                tools->removeAction(items.at(i));
            if (!source)
                return;
            Q_EMIT source->aboutToShow();  // the data module's update of its items
            tools->addActions(source->actions());
        };
        // Filled once right away so that the entries are present before the menu is first opened;
        // FindAction, for one, searches the menus without opening them.
        fill();
        // Connected before the state update at the end of this method. Qt runs slots in the order
        // of connection, so the list is refreshed first and the enabled states are brought up to
        // date after it.
        connect(tools, &QMenu::aboutToShow, this, fill);
    } else {
        tools->addAction(module("ToolsSubmenuItem", "(tools)"));
    }

    QMenu* help = FMenuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("smHelp"));
    FHelpMenu = help;
    help->addAction(module("actHelp", "Help..."));
    help->addSeparator();
    // A widget action lets a label and an edit stand in the menu as one entry. The action takes
    // ownership of searchBox, and the edit goes with it.
    auto* searchAction = new QWidgetAction(help);
    auto* searchBox = new QWidget;
    auto* searchLayout = new QHBoxLayout(searchBox);
    searchLayout->setContentsMargins(4, 2, 4, 2);
    searchLayout->addWidget(new QLabel(QStringLiteral("Search Help for")));
    FHelpSearch = new QLineEdit;
    FHelpSearch->setObjectName(QStringLiteral("bfmHelpSearchEdit"));
    FHelpSearch->setFixedWidth(100);
    FHelpSearch->setToolTip(QStringLiteral("Enter the text you want help with, then press Enter"));
    searchLayout->addWidget(FHelpSearch);
    searchAction->setDefaultWidget(searchBox);
    searchAction->setText(QStringLiteral("helper"));
    help->addAction(searchAction);
    // Enter hands the text to the help viewer's search; the edit keeps it.
    connect(FHelpSearch, &QLineEdit::returnPressed, this, [this] { ShowHelpSearch(FHelpSearch->text()); });
    auto* searchShortcut = new QAction(this);
    searchShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    // popup() returns at once, unlike exec(), so the focus can be moved into the edit while the
    // menu is open. The order matters: the edit is not visible, and cannot usefully take the
    // focus, before the menu shows.
    connect(searchShortcut, &QAction::triggered, this, [this, help] {
        help->popup(mapToGlobal(QPoint(0, 0)));
        FHelpSearch->setFocus();
    });
    // A shortcut works only when its action is attached to a widget. This one is in no menu, so it
    // is attached to the form.
    addAction(searchShortcut);
    help->addSeparator();
    help->addAction(module("actRoughGuide", "Rough Guide to Zentavo"));
    help->addSeparator();
    help->addAction(module("actCheckForUpdates", "Check For Updates"));
    help->addSeparator();
    help->addAction(module("actCustomerSupport", "Customer Support"));
    help->addAction(module("actFeedback", "Feedback"));
    help->addSeparator();
    help->addAction(module("actVelmWebSite", "Velm Online..."));
    help->addSeparator();
    help->addAction(module("actAbout", "About Zentavo"));

    // The frame's own menus take in the section's menus of the same title.
    for (QMenu* menu : {file, edit, FViewMenu, tools, help})
        menu->setProperty("frameMenu", true);
    // Installed after the frame's own five menus are in place, so adding those does not request a
    // layout. Menus that a section adds later do, through eventFilter.
    FMenuBar->installEventFilter(this);

    // States are refreshed just before a menu appears, the host's shared actions first and then
    // this window's own, so what the user sees reflects the current focus, section and rights.
    for (QMenu* menu : {file, edit, FViewMenu, tools, help})
        connect(menu, &QMenu::aboutToShow, this, [this] {
            if (TSectionHost* h = host())
                h->UpdateHostActions();
            UpdateActions();
        });
}

// Builds the three toolbars. The logo bar sits in the menu bar's corner and is not managed by the
// main window's docking, while the main and sections bars are docked there. Pictures are assigned
// after the buttons are added, because giveMainToolbarPictures walks the actions already on the
// toolbar.
void TBaseSubForm::buildToolbars()
{
    auto module = [this](const char* name, const char* caption, const char* hint = "") {
        return moduleAction(QString::fromLatin1(name), QString::fromLatin1(caption), QString::fromLatin1(hint));
    };
    const TSectionImageLists lists = host() ? host()->ImageLists() : TSectionImageLists{};

    // The "Helper Bar" stays at the far end of the menu row.
    FLogo = new QToolBar(QStringLiteral("Helper Bar"));
    FLogo->setObjectName(QStringLiteral("tbLogo"));
    FLogo->setMovable(false);
    FLogo->setFloatable(false);
    FLogo->addAction(module("actDoNotDisturb", "Do Not Disturb",
                            "Enable or Disable Reminder Alarms and other Timer Events"));
    FLogo->addAction(module("actSignOut", "Sign Out"));
    FLogo->addSeparator();
    FLogo->addAction(module("actVelmWebSite", "Velm Online..."));
    FLogo->addSeparator();
    auto* logo = new QLabel(QStringLiteral("Zentavo"));
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setFixedSize(62, 18);
    logo->setAlignment(Qt::AlignCenter);
    FLogo->addWidget(logo);
    // Help has its one place in the menu bar's "Help" menu, not here too.
    FMenuBar->setCornerWidget(FLogo, Qt::TopRightCorner);

    FMain = new QToolBar(QStringLiteral("Main Toolbar"));
    FMain->setObjectName(QStringLiteral("tbMain"));
    FMain->setFloatable(false);
    FMain->setAllowedAreas(Qt::AllToolBarAreas);
    FMain->addAction(module("actCreateDatabase", "Create Database..."));
    // The action is kept in a variable because the button can be found only after addAction has
    // created it. The arrow opens the recent list, while a click on the button itself still runs
    // the command.
    QAction* open = module("actOpenDatabase", "Open Database...");
    FMain->addAction(open);
    // Its arrow opens the "Reopen" menu.
    if (auto* button = qobject_cast<QToolButton*>(FMain->widgetForAction(open))) {
        button->setMenu(FReopenMenu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    FMain->addSeparator();
    FMain->addAction(module("actBackupDatabase", "Backup Database..."));
    FMain->addAction(module("actIncrementalIndex", "Incremental Quick Index"));
    FMain->addSeparator();
    FMain->addAction(module("actLaunchZtBrowser", "zt-Browser", "Launch zt-Browser"));
    QAction* pocket = module("actPocketPCtools", "PocketPC Tools");
    FMain->addAction(pocket);
    auto* pocketMenu = new QMenu(this);  // the designed menu; a stored layout gets pocketPCMenu()
    pocketMenu->setObjectName(QStringLiteral("actPocketPCtoolsMenu"));
    pocketMenu->addAction(module("actPDAinfo", "Mobile Device Information...",
                                 "Information on connected Mobile Device such as storage space"));
    pocketMenu->addSeparator();
    pocketMenu->addAction(module("actPDAimport", "Import from Mobile Device...", "Import data from mobile device"));
    pocketMenu->addAction(module("actPDAexport", "Export to Mobile Device...", "Export data to mobile device"));
    pocketMenu->addSeparator();
    pocketMenu->addAction(module("actPPCsync", "Sync with Mobile Device...",
                                 "Syncronize data between this database and the mobile device"));
    // InstantPopup opens the menu at any click on the button, so the button has no separate
    // command of its own to run.
    setToolButtonMenu(FMain, pocket, pocketMenu, QToolButton::InstantPopup);
    FMain->addAction(module("actLaunchIconLibrary", "Manage Icon Library"));
    FMain->addAction(module("actLaunchFilesExplorer", "Files Explorer"));
    FMain->addAction(module("actPasswordGenerator", "Password Generator"));
    FMain->addAction(module("actShowCalculator", "Expression Calculator"));
    FMain->addAction(module("actLaunchCommonPhrases", "Manage Quotes and Phrases"));
    FMain->addAction(module("actLaunchQuerySearcher", "Database Search"));
    FMain->addAction(module("actSettings", "Settings and Preferences"));
    FMain->addSeparator();
    FMain->addAction(module("actNewZtNote", "Create New ZtNote"));
    QAction* reopenNote = module("actOpenZtNote", "Reopen ZtNote");
    FMain->addAction(reopenNote);
    // Its arrow opens the single-note menu; the recent list and the two
    // folder lists come with the single-note windows.
    auto* noteMenu = new QMenu(this);
    // Kept so that AddToolbarItem can give the same menu to a reopen button it adds later.
    FZtNoteMenu = noteMenu;
    noteMenu->setObjectName(QStringLiteral("tbiZtNoteReopenMenu"));
    noteMenu->addAction(module("actLaunchFilesExplorer", "Files Explorer"));
    noteMenu->addAction(module("MRUZtNotes", "(recent ZtNotes)"));
    noteMenu->addSeparator();
    noteMenu->addAction(module("ClearZtNotesHistory", "Clear History"));
    noteMenu->addSeparator();
    noteMenu->addAction(module("betbimOpenZtNote", "Open from ZtNotes Folder"));
    noteMenu->addAction(module("betbimReceivedNotes", "Received Notes"));
    noteMenu->addSeparator();
    noteMenu->addAction(QStringLiteral("Cancel"));
    setToolButtonMenu(FMain, reopenNote, noteMenu, QToolButton::MenuButtonPopup);
    FMain->addAction(module("actNoteServerOn", "Allow ZtNotes to be Received"));
    FMain->addAction(module("actNoteServerOff", "Block All ZtNotes"));
    FMain->addSeparator();
    FMain->addAction(module("actAddNewAppointment", "Add New Appointment"));
    FMain->addAction(module("actAddNewContact", "Add New Contact"));
    FMain->addAction(module("actAddNewJournal", "Add New Journal Entry"));
    FMain->addAction(module("actAddNewMindscape", "Add New Zurezuvid"));
    FMain->addAction(module("actAddNewNote", "Add New Note"));
    FMain->addAction(module("actAddNewTask", "Add New Task"));
    FMain->addAction(module("actAddNewBookmark", "Add New Bookmark"));
    FMain->addAction(module("actAddNewPassword", "Add New Vault Item"));
    FMain->addAction(module("actAddNewMail", "Compose New Mail"));
    FMain->addAction(module("actAddNewDraft", "Compose Draft/Template Message"));
    FMain->addAction(module("actStartCheckingMails", "Check All Accounts"));
    FMainWindow->addToolBar(Qt::TopToolBarArea, FMain);
    setToolbarImages(FMain, lists.Main24);

    FSections = new QToolBar(QStringLiteral("Sections Toolbar"));
    FSections->setObjectName(QStringLiteral("tbSections"));
    FSections->setFloatable(false);
    for (const SectionCommand& section : kSections)
        FSections->addAction(module(section.action, section.caption, section.hint));
    FMainWindow->addToolBar(Qt::LeftToolBarArea, FSections);
    setToolbarImages(FSections, lists.SectionsMedium);
}

// Does nothing when the toolbar holds no button for the action, so it must be called after the
// action has been added. The toolbar button does not take ownership of the menu, which must have
// another owner.
void TBaseSubForm::setToolButtonMenu(QToolBar* Toolbar, QAction* Action, QMenu* Menu, int PopupMode)
{
    // On the button, not the action: the data module's actions are shared
    // by every window.
    if (auto* button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(Action))) {
        button->setMenu(Menu);
        button->setPopupMode(QToolButton::ToolButtonPopupMode(PopupMode));
    }
}

namespace {

// The main toolbar's commands and their pictures in the main lists
// (ImageListMain16/24/32): the role map of the program's pictures names each.
constexpr struct {
    const char* Action;
    // An index into the picture list, not a position in this table. An entry whose index is beyond
    // the end of the list leaves the action's icon as it was.
    int Image;
} kMainToolbarPictures[] = {
    {"actBackupDatabase", 0},      {"actShowCalculator", 1},       {"actOpenZtNote", 11},
    {"actNewZtNote", 12},          {"actAddNewJournal", 13},       {"actAddNewAppointment", 14},
    {"actAddNewContact", 15},      {"actAddNewNote", 16},          {"actAddNewMindscape", 17},
    {"actAddNewDraft", 18},        {"actAddNewPassword", 19},      {"actStartCheckingMails", 20},
    {"actAddNewTask", 21},         {"actAddNewBookmark", 22},      {"actAddNewMail", 24},
    {"actNoteServerOn", 25},       {"actNoteServerOff", 26},       {"actLaunchZtBrowser", 27},
    {"actLaunchIconLibrary", 28},  {"actLaunchFilesExplorer", 29}, {"actPasswordGenerator", 31},
    {"actOpenDatabase", 32},       {"actCreateDatabase", 33},      {"actPocketPCtools", 35},
    {"actIncrementalIndex", 38},   {"actBuildIndexTasks", 42},     {"actLaunchCommonPhrases", 8},
    {"actLaunchQuerySearcher", 9}, {"actSettings", 10},
};

}  // namespace

// Records which list the toolbar shows, sizes its icons to the list's height, then hands out
// pictures. The record must come first because giveMainToolbarPictures reads it. Without a list
// the size is 24.
void TBaseSubForm::setToolbarImages(QToolBar* Toolbar, TVelmPngImageList* List)
{
    FToolbarImages[Toolbar] = List;
    const int side = List ? List->Height : 24;
    Toolbar->setIconSize(QSize(side, side));
    giveMainToolbarPictures(Toolbar);
}

// Acts only on a toolbar whose recorded list is one of the three main ones; the sections toolbar,
// recorded with a sections list, keeps its icons. Actions are matched by object name. Since host
// actions are shared, the new icon also shows in every menu and window using the same action.
void TBaseSubForm::giveMainToolbarPictures(QToolBar* Toolbar)
{
    TSectionHost* h = host();
    TVelmPngImageList* list = h ? h->ImageLists().Main32 : nullptr;
    TVelmPngImageList* shown = FToolbarImages.value(Toolbar);
    if (!list || !shown || (shown != h->ImageLists().Main16 && shown != h->ImageLists().Main24 && shown != list))
        return;
    // The largest picture: the toolbar draws it at its own size, and menus
    // showing the same command scale it down.
    for (QAction* action : Toolbar->actions())
        for (const auto& picture : kMainToolbarPictures)
            if (action->objectName() == QLatin1String(picture.Action) && picture.Image < list->Count())
                action->setIcon(list->Icon(picture.Image));
}

// Gives null for a toolbar that was never assigned a list, which PrepareToolbarsMenu must tell
// apart from a real match.
TVelmPngImageList* TBaseSubForm::ToolbarImages(QToolBar* Toolbar) const { return FToolbarImages.value(Toolbar); }

// The commands take no target of their own: they act on FPopupComponent, which PrepareToolbarsMenu
// sets before each popup. The captions also serve as keys there, so changing one here means
// changing it in that method too.
void TBaseSubForm::buildToolbarsMenu()
{
    FToolbarsMenu = new QMenu(this);
    FToolbarsMenu->setObjectName(QStringLiteral("pmToolbars"));
    auto add = [this](const char* caption, auto slot) {
        QAction* action = FToolbarsMenu->addAction(QString::fromLatin1(caption));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("Hide This Toolbar", [this] { hideThisToolbar(); });
    add("Dock To Top", [this] { dockTo(Qt::TopToolBarArea); });
    add("Dock To Bottom", [this] { dockTo(Qt::BottomToolBarArea); });
    add("Dock To Left", [this] { dockTo(Qt::LeftToolBarArea); });
    add("Dock To Right", [this] { dockTo(Qt::RightToolBarArea); });
    FToolbarsMenu->addSeparator();
    // A click toggles the check mark, but this is only provisional: PrepareToolbarsMenu sets the
    // marks again from the toolbar's real picture list before each popup.
    add("Large Icons", [this] { setIconSize(32); })->setCheckable(true);
    add("Medium Icons", [this] { setIconSize(24); })->setCheckable(true);
    add("Small Icons", [this] { setIconSize(16); })->setCheckable(true);
    FToolbarsMenu->addSeparator();
    // The numbers are the caption modes of SetToolbarCaptionMode: 0 puts the text under the icon,
    // 1 beside it, and 2 shows the icon alone.
    add("Show Captions Under Icon", [this] { setCaptionMode(0); });
    add("Show Captions On Right", [this] { setCaptionMode(1); });
    add("No Captions", [this] { setCaptionMode(2); });
    FToolbarsMenu->addSeparator();
    // The clicked component only has to be some toolbar; the one opened for customizing is the
    // main toolbar even when the click was on another. The next command does the same for the
    // sections toolbar.
    add("Customize Main Toolbar...", [this] {
        if (qobject_cast<QToolBar*>(FPopupComponent) && host())
            host()->CustomizeMainToolbar(FMain);
    });
    add("Customize Section Toolbar...", [this] {
        if (qobject_cast<QToolBar*>(FPopupComponent) && host())
            host()->CustomizeSectionToolbar(FSections);
    });
    // Filled with the "&View" items when the menus exist.
    QAction* view = FToolbarsMenu->addAction(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("pmToolbarsView"));
    add("Lock All Toolbars", [this] { toggleLock(); })->setCheckable(true);
    FToolbarsMenu->addSeparator();
    FToolbarsMenu->addAction(QStringLiteral("Cancel"));
}

void TBaseSubForm::attachToolbarsMenu(QWidget* Widget)
{
    Widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu must be prepared before it is shown, as its states and its target depend on the
    // widget clicked. The position arrives in the widget's own coordinates and is converted for
    // the popup.
    connect(Widget, &QWidget::customContextMenuRequested, this, [this, Widget](const QPoint& at) {
        PrepareToolbarsMenu(Widget);
        FToolbarsMenu->popup(Widget->mapToGlobal(at));
    });
}

// Searches the toolbars menu first, then the menus under the menu bar, and returns the first exact
// match or null. Ampersands count: "View" finds the entry of the toolbars menu, not the "&View"
// title. "Cancel" likewise gives the toolbars menu's own entry, not the one under Reopen.
QAction* TBaseSubForm::FindAction(const QString& Caption) const
{
    QList<QMenu*> menus = FMenuBar->findChildren<QMenu*>();
    menus.prepend(FToolbarsMenu);
    for (QMenu* menu : menus)
        for (QAction* action : menu->actions())
            if (action->text() == Caption)
                return action;
    return nullptr;
}

// Sets the target and refreshes every state-dependent entry for it. A toolbar gets icon, caption
// and dock choices; any other widget, such as the status bar or the header, has them all disabled.
// With a null Component those entries keep their last state and only the lock mark is refreshed.
void TBaseSubForm::PrepareToolbarsMenu(QWidget* Component)
{
    FPopupComponent = Component;
    // Done at the first opening, because the toolbars menu is built before FViewMenu exists.
    // Afterwards the entry has its menu and is left alone.
    if (QAction* view = FindAction(QStringLiteral("View")); view && !view->menu())
        view->setMenu(FViewMenu);
    // Returns null for an unknown caption, and the callers below use the result without a test.
    // Each caption passed in must therefore match one from buildToolbarsMenu letter for letter.
    auto item = [this](const char* caption) {
        for (QAction* action : FToolbarsMenu->actions())
            if (action->text() == QLatin1String(caption))
                return action;
        return static_cast<QAction*>(nullptr);
    };
    // Index i stands for the same size here and in sets below: 0 large, 1 medium, 2 small. The
    // caption names share the loop only to be enabled or disabled together.
    const char* icons[] = {"Large Icons", "Medium Icons", "Small Icons"};
    const char* captions[] = {"Show Captions Under Icon", "Show Captions On Right", "No Captions"};
    const struct {
        const char* caption;
        Qt::ToolBarArea area;
    } docks[] = {{"Dock To Top", Qt::TopToolBarArea},
                 {"Dock To Bottom", Qt::BottomToolBarArea},
                 {"Dock To Left", Qt::LeftToolBarArea},
                 {"Dock To Right", Qt::RightToolBarArea}};
    auto* toolbar = qobject_cast<QToolBar*>(Component);
    if (Component && toolbar) {
        const TSectionImageLists lists = host() ? host()->ImageLists() : TSectionImageLists{};
        TVelmPngImageList* sets[3] = {nullptr, nullptr, nullptr};
        if (toolbar == FSections) {
            sets[0] = lists.SectionsLarge, sets[1] = lists.SectionsMedium, sets[2] = lists.SectionsSmall;
        } else if (toolbar == FMain) {
            sets[0] = lists.Main32, sets[1] = lists.Main24, sets[2] = lists.Main16;
        }
        const bool base = toolbar == FSections || toolbar == FMain;
        for (int i = 0; i < 3; ++i) {
            QAction* icon = item(icons[i]);
            // The test of sets[i] matters: a toolbar with no recorded list gives null, which would
            // equal a missing list and put a check mark on a size that is not in use.
            icon->setChecked(base && sets[i] && ToolbarImages(toolbar) == sets[i]);
            // Other toolbars: their icon items stay enabled, the commands leave them alone.
            icon->setEnabled(true);
            item(captions[i])->setEnabled(true);
        }
        // The side where the toolbar already is cannot be chosen. With the sections toolbar on the
        // left, "Dock To Left" is disabled and the other three are enabled. The logo bar gets no
        // dock choices, as it lives in the menu bar.
        for (const auto& dock : docks)
            item(dock.caption)->setEnabled(toolbar == FLogo ? false : FMainWindow->toolBarArea(toolbar) != dock.area);
    } else if (Component) {
        for (int i = 0; i < 3; ++i) {
            item(icons[i])->setEnabled(false);
            item(icons[i])->setChecked(false);
            item(captions[i])->setEnabled(false);
        }
        for (const auto& dock : docks)
            item(dock.caption)->setEnabled(false);
    }
    item("Lock All Toolbars")->setChecked(host() && host()->ToolbarsLocked());
}

// For the header the surrounding panel is hidden, not the box: the panel has a fixed height of 22
// pixels and would otherwise leave an empty strip. Components other than the header, toolbars,
// status bars and tab sets are ignored.
void TBaseSubForm::hideThisToolbar()
{
    if (!FPopupComponent)
        return;
    if (FPopupComponent == FHeaderBox)
        FPanelSectionHeader->hide();
    else if (qobject_cast<QToolBar*>(FPopupComponent) || qobject_cast<QStatusBar*>(FPopupComponent)
             || dynamic_cast<TvelmTabset*>(FPopupComponent))
        FPopupComponent->hide();
}

// Adding a toolbar that the main window already holds moves it to the new area. The logo bar is
// refused because docking it would pull it out of the menu bar's corner. show() makes sure that
// the moved bar is visible.
void TBaseSubForm::dockTo(int Area)
{
    auto* toolbar = qobject_cast<QToolBar*>(FPopupComponent);
    if (!toolbar || toolbar == FLogo)
        return;
    FMainWindow->addToolBar(static_cast<Qt::ToolBarArea>(Area), toolbar);
    toolbar->show();
}

void TBaseSubForm::setIconSize(int Size)
{
    SetToolbarIconSize(qobject_cast<QToolBar*>(FPopupComponent), Size);
}

// Accepts only 16, 24 and 32, and only the main and sections toolbars; any other call changes
// nothing. A failed cast in setIconSize arrives here as a null Toolbar and stops at the same
// check.
void TBaseSubForm::SetToolbarIconSize(QToolBar* Toolbar, int Size)
{
    if (!Toolbar || !host() || (Size != 16 && Size != 24 && Size != 32))
        return;
    const TSectionImageLists lists = host()->ImageLists();
    TVelmPngImageList* list = nullptr;
    if (Toolbar == FSections)
        list = Size == 32 ? lists.SectionsLarge : Size == 24 ? lists.SectionsMedium : lists.SectionsSmall;
    else if (Toolbar == FMain)
        list = Size == 32 ? lists.Main32 : Size == 24 ? lists.Main24 : lists.Main16;
    else
        return;
    setToolbarImages(Toolbar, list);
    // Sets the requested size over the one setToolbarImages took from the list. If the list for 32
    // is missing, that method falls back to 24, and this line still makes the icons 32.
    Toolbar->setIconSize(QSize(Size, Size));
}

// The reverse of SetToolbarCaptionMode: a mode of 0, 1 or 2 set there is read back unchanged.
// Styles that method does not set are also reported as 2, and a null toolbar as 0.
int TBaseSubForm::ToolbarCaptionMode(QToolBar* Toolbar) const
{
    if (!Toolbar)
        return 0;
    switch (Toolbar->toolButtonStyle()) {
    case Qt::ToolButtonTextUnderIcon: return 0;
    case Qt::ToolButtonTextBesideIcon: return 1;
    default: return 2;
    }
}

namespace {

// The plain buttons a toolbar item may carry. "actAddNewMindscape" is on the
// designed main toolbar, so it is known too: a stored layout keeps it.
constexpr const char* kPlainToolbarItems[] = {
    "actCreateDatabase", "actBackupDatabase", "actIncrementalIndex", "actBuildIndexTasks", "actLaunchZtBrowser",
    "actLaunchIconLibrary", "actLaunchFilesExplorer", "actPasswordGenerator", "actShowCalculator",
    "actLaunchCommonPhrases", "actLaunchQuerySearcher", "actSettings", "actNewZtNote", "actNoteServerOn",
    "actNoteServerOff", "actAddNewAppointment", "actAddNewContact", "actAddNewJournal", "actAddNewMindscape",
    "actAddNewNote", "actAddNewTask", "actAddNewBookmark", "actAddNewPassword", "actAddNewMail", "actAddNewDraft",
    "actDoNotDisturb", "actGoToHome", "actGoToCalendar", "actGoToContacts", "actGoToJournal", "actGoToMindscape",
    "actGoToNotes", "actGoToPlanner", "actGoToTasks", "actGoToReports", "actGoToMail", "actGoToBookmarks",
    "actGoToPasswords", "actGoToResources", "actGoToFinance"};

// The second half of the names IsToolbarItemName accepts. The menus for the database, note and
// PocketPC buttons are attached by name in AddToolbarItem, so being listed here does not by itself
// give a button a menu.
constexpr const char* kSplitToolbarItems[] = {"actOpenDatabase", "actOpenZtNote", "actStartCheckingMails",
                                              "actPocketPCtools"};

}  // namespace

// Compares the whole name, with case. A command that exists in the menus but is in neither list,
// such as actSignOut, is refused. "Separator" is not a name here either; AddToolbarItem handles it
// before asking.
bool TBaseSubForm::IsToolbarItemName(const QString& ActionName)
{
    for (const char* name : kPlainToolbarItems)
        if (ActionName == QLatin1String(name))
            return true;
    for (const char* name : kSplitToolbarItems)
        if (ActionName == QLatin1String(name))
            return true;
    return false;
}

QAction* TBaseSubForm::toolbarAction(const QString& Name)
{
    if (TSectionHost* h = host())
        if (QAction* action = h->Action(Name))
            return action;
    for (QAction* standIn : FStandIns)
        if (standIn->objectName() == Name)
            return standIn;
    const QString caption = Name == QLatin1String("actBuildIndexTasks")
                                ? QStringLiteral("Build Complete Full Text Index (slow)")
                                : Name;
    return moduleAction(Name, caption);
}

// Each call makes a new menu owned by the window, so every PocketPC button added gets its own. It
// holds three entries and no separators, fewer than the menu made in buildToolbars.
QMenu* TBaseSubForm::pocketPCMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("actPocketPCtoolsMenu"));
    for (const char* name : {"actPDAinfo", "actPDAimport", "actPDAexport"})
        menu->addAction(toolbarAction(QString::fromLatin1(name)));
    return menu;
}

// Appends one item and tells the caller whether the name was accepted. A null toolbar, an empty
// name or a name outside the lists gives false and leaves the toolbar untouched. A separator is
// added without looking at Placement.
bool TBaseSubForm::AddToolbarItem(QToolBar* Toolbar, const QString& ActionName, int Placement)
{
    if (!Toolbar || ActionName.isEmpty())
        return false;
    if (ActionName == QLatin1String("Separator")) {
        Toolbar->addSeparator();
        return true;
    }
    if (!IsToolbarItemName(ActionName))
        return false;
    QAction* action = toolbarAction(ActionName);
    if (Toolbar->actions().contains(action)) {
        // A widget shows an action once: a second button of the same
        // command is a copy that follows it and runs it.
        QAction* original = action;
        action = new QAction(Toolbar);
        // The copy carries the same object name, so giveMainToolbarPictures matches it just as it
        // matches the original.
        action->setObjectName(original->objectName());
        // Carries over the look and the state but not the shortcut, so the copy makes no second
        // claim on the same key.
        auto follow = [action, original] {
            action->setText(original->text());
            action->setIcon(original->icon());
            action->setToolTip(original->toolTip());
            action->setStatusTip(original->statusTip());
            action->setEnabled(original->isEnabled());
            action->setVisible(original->isVisible());
        };
        // The changed signal reports later changes only, so the copy must be brought level once by
        // hand.
        follow();
        // The receiver objects limit the life of both connections: this one ends when the copy is
        // deleted, the next one when the original is. Neither lambda can run with a dead pointer.
        connect(original, &QAction::changed, action, follow);
        connect(action, &QAction::triggered, original, [original] { original->trigger(); });
    }
    Toolbar->addAction(action);
    if (ActionName == QLatin1String("actOpenDatabase"))
        setToolButtonMenu(Toolbar, action, FReopenMenu, QToolButton::MenuButtonPopup);
    else if (ActionName == QLatin1String("actOpenZtNote"))
        setToolButtonMenu(Toolbar, action, FZtNoteMenu, QToolButton::MenuButtonPopup);
    else if (ActionName == QLatin1String("actPocketPCtools"))
        setToolButtonMenu(Toolbar, action, pocketPCMenu(), QToolButton::InstantPopup);
    // Runs after the item is on the toolbar, since it goes through the toolbar's actions. On a
    // toolbar not recorded with a main picture list it does nothing.
    giveMainToolbarPictures(Toolbar);
    // Qt keeps one caption mode per toolbar: the last item added sets it.
    SetToolbarCaptionMode(Toolbar, Placement);
    return true;
}

void TBaseSubForm::setCaptionMode(int Mode)
{
    if (auto* toolbar = qobject_cast<QToolBar*>(FPopupComponent))
        SetToolbarCaptionMode(toolbar, Mode);
}

// Values other than 0 and 1 mean icons only. Updates are off during the change so that the toolbar
// repaints once, in its final style.
void TBaseSubForm::SetToolbarCaptionMode(QToolBar* Toolbar, int Mode)
{
    if (!Toolbar)
        return;
    Toolbar->setUpdatesEnabled(false);
    Toolbar->setToolButtonStyle(Mode == 0   ? Qt::ToolButtonTextUnderIcon
                                : Mode == 1 ? Qt::ToolButtonTextBesideIcon
                                            : Qt::ToolButtonIconOnly);
    Toolbar->setUpdatesEnabled(true);
}

// The new state is the opposite of the host's stored one, not of the menu's check mark. It is
// stored first and then applied to the toolbars through the host, so the setting is shared and not
// kept in this window.
void TBaseSubForm::toggleLock()
{
    TSectionHost* h = host();
    if (!h)
        return;
    const bool locked = !h->ToolbarsLocked();
    h->SetToolbarsLocked(locked);
    h->LockAllToolbars(locked);
}

// Opens the menu under the header's bottom edge, level with the point of the click.
void TBaseSubForm::headerReleased(int X)
{
    FGoToSection->popup(FHeaderBox->mapToGlobal(QPoint(X, FHeaderBox->height())));
}

// Decides the states of this window's own commands from the focused widget and the host. Without a
// host, or when nobody is signed in, the print and import/export commands are disabled and hidden.
// Close This Window is not touched, so it stays available.
void TBaseSubForm::UpdateActions()
{
    QWidget* focused = QApplication::focusWidget();
    // With no focused widget the command is disabled without asking EditCommandEnabled. Copy,
    // Paste and Cut stay visible when disabled, while Undo and Delete disappear from the menu.
    auto setEdit = [focused](QAction* action, TEditCommand command, bool visibleFollows) {
        const bool enabled = focused && EditCommandEnabled(command, focused);
        action->setEnabled(enabled);
        if (visibleFollows)
            action->setVisible(enabled);
    };
    setEdit(actGenCopy, TEditCommand::Copy, false);
    setEdit(actGenPaste, TEditCommand::Paste, false);
    setEdit(actGenCut, TEditCommand::Cut, false);
    setEdit(actGenUndo, TEditCommand::Undo, true);
    setEdit(actGenDelete, TEditCommand::Delete, true);

    TSectionHost* h = host();
    const bool signedIn = h && h->SignedIn();
    const int section = h ? h->CurrentSection() : 0;
    const bool links = h && ItemLinkCommandsEnabled(h->Connected(), signedIn, section, h->CurrentItemId(section));
    for (QAction* action : {actCopyItemAsURL, actCopyItemAsNamedURL, actCreateDTShortCut}) {
        action->setEnabled(links);
        action->setVisible(links);
    }
    // signedIn can be true only when there is a host, so h needs no test of its own here or in the
    // import/export check. The && must keep signedIn on the left.
    const bool print = signedIn && h->HasRight(QStringLiteral("Print"));
    actPrintSettings->setEnabled(print);
    actPrintSettings->setVisible(print);
    // Either right is enough, because a single command leads to both jobs.
    const bool importExport =
        signedIn && (h->HasRight(QStringLiteral("Import")) || h->HasRight(QStringLiteral("Export")));
    actImportExport->setEnabled(importExport);
    actImportExport->setVisible(importExport);
}

// The target is whichever widget has the focus when the command runs, not the one UpdateActions
// looked at earlier; with no focus nothing happens.
void TBaseSubForm::runEdit(int Command)
{
    if (QWidget* focused = QApplication::focusWidget())
        RunEditCommand(static_cast<TEditCommand>(Command), focused);
}

// An empty URL means there is nothing to copy, and the clipboard then keeps its former content
// instead of being cleared.
void TBaseSubForm::copyItemURL(bool WithName)
{
    TSectionHost* h = host();
    if (!h)
        return;
    const QString url = h->GetCurrentItemURL(WithName);
    if (!url.isEmpty())
        QApplication::clipboard()->setText(url);
}

// Asks for the link with the item's name. An empty link ends the command silently, whereas a
// failure to create the shortcut is reported with the text returned in error.
void TBaseSubForm::createDesktopShortcut()
{
    TSectionHost* h = host();
    if (!h)
        return;
    const QString link = h->GetCurrentItemURL(true);
    if (link.isEmpty())
        return;
    QString error;
    if (!CreateItemDesktopShortcut(link, h->DatabaseFileName(), error))
        DynaMessOK(mkError, error);
}

// The printer check comes first, so without a printer the user gets the message whether or not
// there is a host.
void TBaseSubForm::printerSettings()
{
    if (PrinterInstalled()) {
        if (TSectionHost* h = host())
            h->ShowPrinterSetup();
        return;
    }
    DynaMessOK(mkError, QStringLiteral("A default printer must be defined first. Please consult the Windows help "
                                       "on setting up a default printer."));
}

// In mode 1 the section is a window of its own and closes itself alone. In any other mode, or
// without a host, the command closes the main window if there is one.
void TBaseSubForm::closeThisWindow()
{
    TSectionHost* h = host();
    if (h && h->FormsMode() == 1) {
        close();
        return;
    }
    if (Main)
        Main->close();
}

// Layout and FormShow run at every showing, FirstShow only at the first, after both. The flag is
// set before the call, so a showing triggered from within FirstShow does not start it again.
void TBaseSubForm::showEvent(QShowEvent* event)
{
    TWinMagnetForm::showEvent(event);
    layOutFrame();
    FormShow();
    if (!FShownOnce) {
        FShownOnce = true;
        FirstShow();
    }
}

void TBaseSubForm::layOutFrame()
{
    // Cleared before the work begins, so a menu change or resize that arrives during the layout
    // queues another pass instead of being dropped.
    FFrameLayoutPending = false;
    MergeMenuBar(FMenuBar);
    // Before the first showing the window has no width of its own yet: the
    // section is laid out for the narrowest screen it is made for.
    const int width = FMainWindow->isVisible() ? FMainWindow->width() : 1280;
    ArrangeSectionToolbars(FMainWindow, FMain, width);
    FitPaneToolbars(this, FMainWindow);
}

// Only observes: the event always goes on to the base class, whose answer is returned. Changes to
// the menu bar and resizes of the inner window share one pending flag, so three menus added in a
// row lead to a single layOutFrame.
bool TBaseSubForm::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    const bool menusChanged = Watched == FMenuBar && (type == QEvent::ActionAdded || type == QEvent::ActionChanged);
    const bool resized = Watched == FMainWindow && type == QEvent::Resize;
    if ((menusChanged || resized) && !FFrameLayoutPending) {
        // Sections add their menus one by one: lay out once they are done.
        FFrameLayoutPending = true;
        QTimer::singleShot(0, this, [this] { layOutFrame(); });
    }
    return TWinMagnetForm::eventFilter(Watched, Event);
}

// The theme is applied at every showing, so a window that was hidden during a theme change catches
// up when it appears again.
void TBaseSubForm::FormShow()
{
    if (TSectionHost* h = host())
        h->DisplayAppHint();
    ApplyTheme();
}

// Pushes the current theme colours to the frame. The host's own look is applied last, over the
// palettes set here.
void TBaseSubForm::ApplyTheme()
{
    ApplyThemeBaseColor(ThemePalette.BtnFace);
    // The toolbar colours: menus on the palette's menu colour, toolbars on
    // its face, both with the window text colour.
    QPalette bars = FMainWindow->palette();
    bars.setColor(QPalette::Window, ToQColor(ThemePalette.BtnFace));
    bars.setColor(QPalette::WindowText, ToQColor(ThemePalette.WindowText));
    bars.setColor(QPalette::ButtonText, ToQColor(ThemePalette.WindowText));
    // The search goes through all levels, so it also reaches the logo bar inside the menu bar and
    // any toolbars placed within the section's panes.
    for (QToolBar* toolbar : FMainWindow->findChildren<QToolBar*>())
        toolbar->setPalette(bars);
    FMenuBar->setPalette(bars);
    QPalette menus = bars;
    menus.setColor(QPalette::Window, ToQColor(ThemePalette.Menu));
    menus.setColor(QPalette::Base, ToQColor(ThemePalette.Menu));
    // Searched from the form and not from FMainWindow, because the toolbars menu and the toolbar
    // button menus are children of the form itself.
    for (QMenu* menu : findChildren<QMenu*>())
        menu->setPalette(menus);
    FStatusBar->setPalette(bars);
    // The header takes its colours while painting and not from a palette, so a repaint is all it
    // needs.
    FHeaderBox->update();
    if (TSectionHost* h = host())
        h->ApplyLookToForm(this);
}
