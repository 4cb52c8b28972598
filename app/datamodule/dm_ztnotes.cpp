// The data module's single-note documents: "Create New ZtNote", "Open
// ztNote...", the recent list's clicks, the menus that browse the ZtNotes
// folder, and the services the phrase menus and toolbars share (see dm.h).
#include "app/datamodule/dm.h"

#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "app/settings/app_settings.h"
#include "app/folders/folder_types.h"
#include "engine/collation/collation.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/winutils/window_utils.h"
#include "platform/richtext/edit/rich_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

namespace {

// Full paths in the program's text order, letter case ignored.
void sortByPath(QFileInfoList& Entries)
{
    // The pointers from utf16() stay valid only while their strings live, so both paths are held
    // in locals for the whole comparison. A negative result puts A first, and two equal paths give
    // false both ways, as std::sort demands.
    std::sort(Entries.begin(), Entries.end(), [](const QFileInfo& A, const QFileInfo& B) {
        const QString a = A.absoluteFilePath(), b = B.absoluteFilePath();
        return ruv::CompareTextW(reinterpret_cast<const char16_t*>(a.utf16()), int32_t(a.size()),
                                 reinterpret_cast<const char16_t*>(b.utf16()), int32_t(b.size()), true) < 0;
    });
}

// Menu items show "&" as a mnemonic mark unless it is doubled.
QString menuText(QString Text) { return Text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// The items a menu filled afresh lets go; submenus go with their actions.
void emptyMenu(QMenu* Menu)
{
    // Deletion is deferred rather than immediate, so an action can still be asked for its submenu
    // after being scheduled. The parent tests protect borrowed entries: the shared explorer action
    // that FillZtNotesFilesMenu adds is merely taken out, while items the menu created itself are
    // destroyed.
    for (QAction* action : Menu->actions()) {
        Menu->removeAction(action);
        if (action->parent() == Menu)
            action->deleteLater();
        // A submenu's own action belongs to the submenu, not to this menu, so the test above
        // passes it by; deleting the submenu takes that action with it.
        if (QMenu* sub = action->menu(); sub && sub->parent() == Menu)
            sub->deleteLater();
    }
}

} // namespace

// Builds the two note actions, owned by the data module, and three submenus that hold nothing
// until they are shown. Each submenu is refilled on every aboutToShow, so it follows the recent
// list and the disk. Since the actions and menus are appended to member lists, a second call would
// add duplicates.
void Tdm::makeZtNoteActions()
{
    const auto make = [this](const char* Name, const char* Caption, const char* Shortcut) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setProperty("category", QStringLiteral("Tools"));
        action->setToolTip(QString::fromLatin1(Caption));
        action->setStatusTip(QString::fromLatin1(Caption));
        if (*Shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(Shortcut)));
            // Application scope lets the shortcut work from whichever of the program's windows is
            // active, not just one that carries the action.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        FZtNoteActions << action;
        return action;
    };
    actNewZtNote = make("actNewZtNote", "Create New ZtNote", "Ctrl+Shift+N");
    actOpenZtNote = make("actOpenZtNote", "Open ztNote...", "");
    connect(actNewZtNote, &QAction::triggered, this, [this] { NewZtNoteWindow(); });
    sbmZtNotesFilesPopup = [this](QMenu* Submenu) { FillZtNotesFilesMenu(Submenu); };
    // The section windows' single-note menu entries.
    const auto submenu = [this](const char* Name, const char* Title, std::function<void(QMenu*)> Fill) {
        // These menus have no parent widget; FZtNoteMenus owns them. The raw pointer in the lambda
        // is sound because the connection ends when the menu, its sender, is destroyed.
        auto menu = std::make_unique<QMenu>(QString::fromLatin1(Title));
        menu->setObjectName(QString::fromLatin1(Name));
        menu->menuAction()->setObjectName(QString::fromLatin1(Name));
        QMenu* raw = menu.get();
        connect(raw, &QMenu::aboutToShow, this, [raw, Fill] { Fill(raw); });
        FZtNoteMenus.push_back(std::move(menu));
    };
    submenu("MRUZtNotes", "Recent ZtNotes", [this](QMenu* Menu) { fillRecentZtNotesMenu(Menu); });
    submenu("betbimOpenZtNote", "Open from ZtNotes Folder", [this](QMenu* Menu) { FillZtNotesFilesMenu(Menu); });
    submenu("betbimReceivedNotes", "Received Notes", [this](QMenu* Menu) {
        // A nonzero Tag tells FillZtNotesFilesMenu to list the folder in Hint instead of the top
        // ZtNotes folder. Fetching the path here also creates the folder before it is read.
        Menu->setProperty("Tag", 1);
        Menu->setProperty("Hint", ZtNotesReceivedFolder());
        FillZtNotesFilesMenu(Menu);
    });
    connect(actOpenZtNote, &QAction::triggered, this, [this] {
        // An empty name means the dialog was cancelled. A chosen file takes the same route as a
        // click in the recent list, so a note already open is reused.
        const QString file = ChooseZtNoteToOpen();
        if (!file.isEmpty())
            MRUZtNotesClick(file);
    });
}

QString Tdm::ZtNotesFolder() const
{
    const QString folder = DataFilesFolder() + QStringLiteral("/ZtNotes");
    // mkpath also succeeds when the folder is already there, so repeated calls do no harm. Its
    // result is not checked: the caller gets the path either way.
    QDir().mkpath(folder);
    return folder;
}

QString Tdm::ZtNotesReceivedFolder() const
{
    const QString folder = ZtNotesFolder() + QStringLiteral("/Received Notes");
    QDir().mkpath(folder);
    return folder;
}

QAction* Tdm::ZtNoteMenuAction(const QString& Name) const
{
    // Finds a submenu by the object name given in makeZtNoteActions, such as "MRUZtNotes". The
    // action returned still belongs to its menu, and null means that no menu has that name.
    for (const std::unique_ptr<QMenu>& menu : FZtNoteMenus)
        if (menu->objectName() == Name)
            return menu->menuAction();
    return nullptr;
}

void Tdm::fillRecentZtNotesMenu(QMenu* Menu)
{
    emptyMenu(Menu);
    const TRecentList& list = Options.MRUZtNotes;
    for (int i = 0; i < list.Count(); ++i) {
        const QString path = list.Items().at(i);
        QAction* entry = Menu->addAction(menuText(list.DisplayText(i)));
        entry->setObjectName(QStringLiteral("MRUZtNotes%1").arg(i));
        entry->setStatusTip(path);
        entry->setToolTip(path);
        // The path is captured by value, not looked up by index, because a click can remove an
        // entry from the list and shift the ones after it.
        connect(entry, &QAction::triggered, this, [this, path] { MRUZtNotesClick(path); });
    }
    if (list.Count() == 0)
        Menu->addAction(QStringLiteral("(no recent ZtNotes)"))->setEnabled(false);
}

// Only the last suffix is dropped before ampersands are doubled: "Q&A.draft.ztn" becomes
// "Q&&A.draft", which the menu shows as "Q&A.draft".
QString Tdm::sbmZtNotesFilesDrawCaption(const QString& Path) { return menuText(QFileInfo(Path).completeBaseName()); }

void Tdm::sbmZtNotesFilesClick(QAction* Item)
{
    if (Item)
        MRUZtNotesClick(Item->property("Hint").toString());
}

// Fills one level of the folder tree: the explorer action, the notes, the subfolders, then
// "Cancel". Each subfolder becomes a menu that calls this method again when it opens, so deep
// trees cost nothing until browsed. Tag and Hint on the menu carry the folder from one level to
// the next.
void Tdm::FillZtNotesFilesMenu(QMenu* Submenu)
{
    if (!Submenu)
        return;
    const QString folder = Submenu->property("Tag").toInt() != 0 ? Submenu->property("Hint").toString()
                                                                 : ZtNotesFolder();
    // Only compared with: the folder is made when it is first used.
    const QString received = QFileInfo(ZtNotesFolder() + QStringLiteral("/Received Notes")).absoluteFilePath();
    emptyMenu(Submenu);
    if (QAction* explorer = Action(QStringLiteral("actLaunchFilesExplorer")))
        Submenu->addAction(explorer);
    Submenu->addSeparator();
    const QDir dir(folder);
    // Case-insensitive name filters, as the folder's own file names are
    // written by other systems too.
    QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.ztn")}, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    sortByPath(files);
    for (const QFileInfo& file : files) {
        QAction* item = Submenu->addAction(sbmZtNotesFilesDrawCaption(file.absoluteFilePath()));
        // sbmZtNotesFilesClick reads the full path back from this property, as the caption has
        // lost both folder and suffix.
        item->setProperty("Hint", file.absoluteFilePath());
        item->setStatusTip(file.absoluteFilePath());
        item->setToolTip(file.absoluteFilePath());
        item->setIcon(ImageListFolders->Icon(FolderTypeImageIndex(202)));
        connect(item, &QAction::triggered, this, [this, item] { sbmZtNotesFilesClick(item); });
    }
    Submenu->addSeparator();
    // Plain folders only: no links, nothing hidden.
    QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    sortByPath(folders);
    for (const QFileInfo& sub : folders) {
        // Having Submenu as parent is what lets emptyMenu recognise and delete this menu at the
        // next refill.
        auto* menu = new QMenu(menuText(sub.completeBaseName()), Submenu);
        // Without a nonzero Tag the submenu would ignore its Hint and list the top ZtNotes folder
        // again.
        menu->setProperty("Tag", 1);
        menu->setProperty("Hint", sub.absoluteFilePath());
        menu->menuAction()->setStatusTip(sub.absoluteFilePath());
        // Whole paths are compared, so a folder called "Received Notes" deeper in the tree still
        // gets the ordinary picture.
        const int type = sub.absoluteFilePath() == received ? 1310 : 201;
        menu->setIcon(ImageListFolders->Icon(FolderTypeImageIndex(type)));
        menu->menuAction()->setProperty("Image", type == 1310 ? QStringLiteral("received") : QStringLiteral("folder"));
        // Read when it opens, not before.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillZtNotesFilesMenu(menu); });
        Submenu->addMenu(menu);
    }
    if (!folders.isEmpty())
        Submenu->addSeparator();
    // Has no handler; choosing it simply closes the menu.
    Submenu->addAction(QStringLiteral("Cancel"));
}

void Tdm::SetToolbarCaptionMode(QToolBar* Toolbar, int Mode) { TBaseSubForm::SetToolbarCaptionMode(Toolbar, Mode); }

namespace {

// The focused text edit control or rich-text editor (the focus may sit on a
// part of it, such as its viewport), or null.
QWidget* focusedEditControl()
{
    // Climbs from the focused widget through its parents, nearest first, and stops at the window
    // boundary so that an edit control in an owner window is not picked up. The window itself is
    // tested before the stop.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
            qobject_cast<QPlainTextEdit*>(widget) || dynamic_cast<RichEdit*>(widget))
            return widget;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

bool Tdm::IsEditControlFocused() const { return focusedEditControl() != nullptr; }

bool Tdm::PasteTextToFocusedControl(const QString& Text)
{
    // Empty text is refused before the clipboard is touched, so a false result leaves its contents
    // as they were.
    QWidget* control = Text.isEmpty() ? nullptr : focusedEditControl();
    if (!control)
        return false;
    QApplication::clipboard()->setText(Text);
    // Posted: the control pastes once the menu that asked has closed.
    QTimer::singleShot(0, control, [target = QPointer<QWidget>(control)] {
        // The control may have been destroyed between the request and this event; the guarded
        // pointer is then null.
        if (!target)
            return;
        if (auto* line = qobject_cast<QLineEdit*>(target.data()))
            line->paste();
        else if (auto* text = qobject_cast<QTextEdit*>(target.data()))
            text->paste();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(target.data()))
            plain->paste();
        else if (auto* rich = dynamic_cast<RichEdit*>(target.data()))
            rich->paste();
    });
    // True means that the paste has been queued, not that it has happened. The text stays on the
    // clipboard afterwards.
    return true;
}

QString Tdm::ChooseZtNoteToOpen()
{
    od.Title = QStringLiteral("Velm Zentavo  - Open an Existing ZtNote");
    od.Filter = QStringLiteral("ZtNote files (*.ztn)|*.ztn");
    od.FilterIndex = 1;
    // Starts in the folder of the last note chosen here, or in the ZtNotes folder if none is
    // remembered.
    od.InitialDir = Options.LastOpenZtNotesPath.isEmpty() ? ZtNotesFolder() : Options.LastOpenZtNotesPath;
    od.FileName.clear();
    od.FileMustExist = true;
    od.PathMustExist = true;
    const bool chosen = od.Execute();
    // The dialog object outlives this call, so the two must-exist flags are cleared on both
    // outcomes, before the cancel return.
    od.FileMustExist = false;
    od.PathMustExist = false;
    if (!chosen)
        return {};
    const QString folder = QFileInfo(od.FileName).absolutePath();
    od.InitialDir = folder;
    Options.LastOpenZtNotesPath = folder;
    return od.FileName;
}

QWidget* Tdm::NewZtNoteWindow()
{
    QWidget* window = MakeToolWindow(QString::fromLatin1(kSingleNoteWindowClass));
    // Anything other than a single-note window, null included, is discarded with a message;
    // deleting null is harmless. Callers must therefore expect null.
    if (!dynamic_cast<TSingleNoteWindow*>(window)) {
        delete window;
        DynaMessOK(mkInformation, QStringLiteral("Note documents cannot be opened in this version of Zentavo yet."));
        return nullptr;
    }
    // The window deletes itself when closed, so callers use the returned pointer but do not own
    // it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ForceForegroundWindow(window);
    return window;
}

// Opens a note by path, whether it comes from the recent list, a folder menu or the open dialog. A
// missing file leads to an offer to drop it from the list; otherwise windows already showing the
// note are reloaded and raised, and a new window is made only if there are none.
void Tdm::MRUZtNotesClick(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile()) {
        const int answer = DynaMessCustom2(
            mkError,
            FileName + QStringLiteral("\r\n\r\nThis ZtNote cannot be found. Would you like to remove it from the "
                                      "Recently Opened List?"),
            {}, QStringLiteral("&Remove from List"), QStringLiteral("Do &Not Remove"));
        if (answer == mrYesSlot)
            Options.MRUZtNotes.Remove(FileName);
        return;
    }
    const QString path = QFileInfo(FileName).absoluteFilePath();
    bool found = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* note = dynamic_cast<TSingleNoteWindow*>(window);
        if (!note || note->OpenFileName() != path)
            continue;
        // Set before the save question, so that refusing it leaves the open window alone and does
        // not bring up a second window on the same file.
        found = true;
        // Unsaved changes are the user's to keep or drop first.
        if (!note->AskToSaveChanges())
            continue;
        note->LoadFromFile(path);
        window->show();
        ForceForegroundWindow(window);
    }
    if (found)
        return;
    QWidget* window = NewZtNoteWindow();
    // If no window could be made, note is null and nothing more is said, since NewZtNoteWindow has
    // already told the user.
    if (auto* note = dynamic_cast<TSingleNoteWindow*>(window); note && !note->LoadFromFile(path))
        DynaMessOK(mkError, QStringLiteral("This file could not be read as a ZtNote:\n%1").arg(path));
}
