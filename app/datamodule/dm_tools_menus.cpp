// The Tools menu's own submenus and items (see dm.h, "Tools, devices,
// reports and list export"): "Run Report..." rebuilt from the current report
// settings file at every opening, the other installed programs of the maker
// read once from the key store, and the menu's popup step that shows or
// hides "Run Report..." and "Admin".
#include "app/datamodule/dm.h"

#include "app/navigator/locate.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/keystore/key_store.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QMenu>
#include <QWidget>

#include <vector>

namespace {

// The two rights work in steps. The first alone shows the "Run Report..." submenu, but it stays
// empty until the user also has the second.
constexpr int kPermissionAccessReports = 10;
constexpr int kPermissionRunReports = 20;
constexpr int kReportsSection = 8;
constexpr int kReportImage = 39;
const QString kRunReportCaption = QStringLiteral("Run Report...");

// The submenus of "Run Report...", in order: caption, picture of the small
// list, the section right the user needs and the ReportTable value listed.
const struct {
    const char* caption;
    int image;
    int permission;
    // Compared exactly with a definition's ReportTable; a report whose value matches no row here
    // is not listed.
    const char* table;
} kReportGroups[] = {
    {"Calendar Appointments", 10, 1, "Appointments"},
    {"Contacts", 11, 2, "Contacts"},
    {"Finance Transactions", 42, 103, "Finance"},
    {"Journals", 13, 5, "Journals"},
    {"Zire Bookmarks", 22, 7, "Zire"},
    {"Mailer", 26, 9, "Mailer"},
    {"MindScape", 14, 8, "MindScape"},
    {"Planner", 16, 6, "Planner"},
    {"Resources", 40, 12, "Resources"},
    {"Vuzezu Notes", 15, 4, "Vuzezu"},
    {"Tasks", 17, 3, "Tasks"},
};

// One listed report definition of the file.
struct TReportEntry {
    // The n of the section ReportsDefs_n, not a position in the list. If ReportsDefs_2 is skipped,
    // the entries carry 1 and 3, and ToolsRunReportClick looks the report up by that number.
    int Number;
    QString Name;
    QString Table;
};

// The report definitions of the settings file FileName that are not hidden
// by a State, in file order. A file that cannot be read lists none.
std::vector<TReportEntry> readReportEntries(const QString& FileName)
{
    std::vector<TReportEntry> entries;
    try {
        TFastIniFile file(FileName);
        const int count = file.ReadInteger(QStringLiteral("ReportsConfig"), QStringLiteral("NumOfReports"), 0);
        // Sections are numbered from 1. A missing NumOfReports reads as 0 and lists nothing.
        for (int n = 1; n <= count; ++n) {
            const QString section = QStringLiteral("ReportsDefs_%1").arg(n);
            // Any text in State hides the definition, whatever it says.
            if (!file.ReadString(section, QStringLiteral("State"), QString()).isEmpty())
                continue;
            entries.push_back({n, file.ReadString(section, QStringLiteral("ReportName"), QString()),
                               file.ReadString(section, QStringLiteral("ReportTable"), QString())});
        }
    } catch (const EFileStreamError&) {
        // Drops what was read before the failure, so the menu never shows half a list. Other
        // exceptions pass on to the caller.
        entries.clear();
    }
    return entries;
}

} // namespace

// Needs the launchers in FToolActions, so it runs after makeToolLaunchers. It gives them their
// icons, puts a real submenu in place of the plain "Run Report..." entry and adds the other
// programs.
void Tdm::makeToolsMenus()
{
    // The launchers come before the pictures are loaded.
    for (QAction* action : std::as_const(FToolActions)) {
        // Launchers made with image -1 have no picture, and the range check leaves them without an
        // icon.
        const int image = action->property("imageIndex").toInt();
        if (ImageListSmall && image >= 0 && image < ImageListSmall->Count())
            action->setIcon(ImageListSmall->Icon(image));
    }
    // Everything below hangs on the Tools menu. Without it smiToolsRunReport is not made here, and
    // the popup step that dereferences it is not connected either.
    if (!ToolsSubmenuItem)
        return;
    // The menu has no parent widget, so this pointer owns it; smiToolsRunReport is only a view of
    // it.
    FRunReportMenu = std::make_unique<QMenu>(kRunReportCaption);
    smiToolsRunReport = FRunReportMenu.get();
    smiToolsRunReport->setObjectName(QStringLiteral("smiToolsRunReport"));
    smiToolsRunReport->menuAction()->setObjectName(QStringLiteral("smiToolsRunReport"));
    connect(smiToolsRunReport, &QMenu::aboutToShow, this, [this] { smiToolsRunReportPopup(); });
    for (QAction* entry : ToolsSubmenuItem->actions())
        if (!entry->menu() && entry->text() == kRunReportCaption) {
            // The old entry marks the position, so the submenu is inserted before it and only then
            // is the entry removed and deleted.
            ToolsSubmenuItem->insertMenu(entry, smiToolsRunReport);
            ToolsSubmenuItem->removeAction(entry);
            delete entry;
            break;
        }
    makeDefaultsMenus();
    connect(ToolsSubmenuItem, &QMenu::aboutToShow, this, [this] { ToolsSubmenuItemPopup(); });
    ActionUpdates.push_back([this] { ToolsSubmenuItemPopup(); });
    // Sets the first state at once; later calls come from the menu opening and from ActionUpdates.
    // It has to follow the creation of smiToolsRunReport, which it uses unchecked.
    ToolsSubmenuItemPopup();
    BuildOtherAppsMenu();
}

void Tdm::ToolsSubmenuItemPopup()
{
    const bool reports = SignedIn() && HasPermission(kPermissionAccessReports);
    smiToolsRunReport->menuAction()->setVisible(reports);
    smiToolsRunReport->menuAction()->setEnabled(reports);
    // "Admin" shows exactly with "Build Search Index" (113).
    if (AdminSubmenuItem)
        updateAdminSubmenu();
}

void Tdm::smiToolsRunReportPopup()
{
    // clear() does not delete submenus, since their actions belong to them, so each group from the
    // last opening is released here first. deleteLater puts that off until control is back in the
    // event loop.
    for (QAction* item : smiToolsRunReport->actions())
        if (QMenu* group = item->menu())
            group->deleteLater();
    smiToolsRunReport->clear();
    // Comes after the clearing, so reports listed for an earlier user do not stay in the menu.
    if (!SignedIn() || !HasPermission(kPermissionAccessReports) || !HasPermission(kPermissionRunReports))
        return;
    QHash<QString, QMenu*> groups;
    for (const auto& group : kReportGroups) {
        if (!HasPermission(group.permission))
            continue;
        auto* menu = new QMenu(QString::fromLatin1(group.caption), smiToolsRunReport);
        if (ImageListSmall && group.image < ImageListSmall->Count())
            menu->setIcon(ImageListSmall->Icon(group.image));
        smiToolsRunReport->addMenu(menu);
        // Groups the user has no right to never enter the hash, which also keeps their reports out
        // of the loop below.
        groups.insert(QString::fromLatin1(group.table), menu);
    }
    const QIcon reportIcon =
        ImageListFolders && kReportImage < ImageListFolders->Count() ? ImageListFolders->Icon(kReportImage) : QIcon();
    for (const TReportEntry& entry : readReportEntries(ReportSettingsFileName())) {
        // Table names match exactly, as the reports window reads them.
        QMenu* group = groups.value(entry.Table);
        // Null here means an unknown table or a group left out for want of a right.
        if (!group)
            continue;
        // A copy, because replace() changes the string in place. "Profit & Loss" becomes "Profit
        // && Loss", which Qt shows with one ampersand instead of taking it as a shortcut mark.
        QString caption = entry.Name;
        QAction* item = group->addAction(reportIcon, caption.replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setData(entry.Number);
        connect(item, &QAction::triggered, this, [this, item] { ToolsRunReportClick(item); });
    }
    // Emptiness is known only once all reports are placed. The hash has no order, but the menu
    // order was already fixed by addMenu.
    for (QMenu* group : std::as_const(groups))
        group->menuAction()->setVisible(!group->actions().isEmpty());
}

void Tdm::ToolsRunReportClick(QAction* Item)
{
    if (!Item)
        return;
    const int number = Item->data().toInt();
    // The section is shown before its window is asked for; if there is still no window, the
    // command ends quietly.
    ShowSection(kReportsSection);
    QWidget* window = SectionWindow(kReportsSection);
    if (!window)
        return;
    // The window's selected report is the node selected in its report tree.
    auto* tree = window->findChild<QAbstractItemView*>(QStringLiteral("vstReps"));
    if (!tree || !tree->model())
        return;
    // Compiling works on the selected report, so the command must not go on when the number is not
    // found, or it would compile whichever report was selected before.
    bool found = false;
    if (auto* navigator = dynamic_cast<TNavigatorTree*>(tree)) {
        found = LoadAndSelectNodeById(navigator, number) != nullptr;
    } else {
        const QModelIndex index = FindItemById(*tree->model(), number, true);
        FocusAndSelectIndex(*tree, index);
        found = index.isValid();
    }
    if (!found)
        return;
    // Lets events already queued, such as those following the selection, be handled before the
    // report is compiled.
    QApplication::processEvents();
    if (auto* compile = window->findChild<QAction*>(QStringLiteral("actCompileReport")))
        compile->trigger();
}

void Tdm::BuildOtherAppsMenu()
{
    TKeyStore store;
    const QString root = QStringLiteral("Software\\Velm");
    const QStringList keys = store.GetKeyNames(root);
    // With no keys the menu gets no heading either.
    if (keys.isEmpty() || !ToolsSubmenuItem)
        return;
    auto* label = new QAction(QStringLiteral("Other installed Velm apps"), ToolsSubmenuItem);
    label->setObjectName(QStringLiteral("OtherVelmAppsLabel"));
    QFont underlined = label->font();
    underlined.setUnderline(true);
    label->setFont(underlined);
    // Disabled, so the underlined line serves as a heading and cannot be chosen.
    label->setEnabled(false);
    ToolsSubmenuItem->addAction(label);
    const QString ownPath = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    for (const QString& key : keys) {
        if (!store.OpenKey(root + QLatin1Char('\\') + key, false))
            continue;
        const QString path = store.ReadString(QStringLiteral("Executable"));
        // An entry needs both values and an existing file, and must not be this program itself;
        // the paths are compared without regard to case.
        const bool usable = store.ValueExists(QStringLiteral("Executable")) && store.ValueExists(QStringLiteral("DisplayName"))
                            && path.compare(ownPath, Qt::CaseInsensitive) != 0 && QFileInfo(path).isFile();
        // Trimming covers an empty AppVersion: "Notes" plus a space plus nothing becomes "Notes".
        const QString caption =
            (store.ReadString(QStringLiteral("DisplayName")) + QLatin1Char(' ') + store.ReadString(QStringLiteral("AppVersion")))
                .trimmed();
        // Closed before the usable check, so skipped keys are closed too.
        store.CloseKey();
        if (!usable)
            continue;
        auto* item = new QAction(caption, ToolsSubmenuItem);
        // The index is taken before the path is appended, so it equals the path's position: 0 for
        // the first. Removing or reordering entries in ToolList would make items start the wrong
        // program.
        item->setData(static_cast<int>(ToolList.size()));
        ToolList << path;
        connect(item, &QAction::triggered, this, [this, item] { TBItemToolMenuLaunchItem(item); });
        ToolsSubmenuItem->addAction(item);
    }
}

void Tdm::TBItemToolMenuLaunchItem(QAction* Item)
{
    const int index = Item ? Item->data().toInt() : -1;
    if (index < 0 || index >= ToolList.size())
        return;
    const QString name = Item->text();
    const QString path = ToolList.at(index);
    // The menu is filled once, so the program may have been removed or moved since; the file is
    // checked again at the click.
    if (!QFileInfo(path).isFile()) {
        DynaMessOK(mkInformation, QStringLiteral("%1 is no longer at the installed location: %2").arg(name, path));
        return;
    }
    // ProgramStarter is the function makeToolLaunchers sets to a detached start, unless one was
    // already in place.
    if (!ProgramStarter(path, QStringList()))
        DynaMessOK(mkError, QStringLiteral("%1 could not be started: %2").arg(name, path));
}
