// The data module's section-window slice (see dm.h): showing a section by
// code, the single-window and multiple-windows modes, closing the section
// windows, the go-to commands, the services TMain asks of the data module,
// the theme applied to every open window, and the home window's sign-in
// panel and page. The windows themselves come from the registry of
// app/sections; a code without a registered window gets the section frame.
#include "app/datamodule/dm.h"

#include "app/sections/section_codes.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/forms/main_host.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/forms/win_magnet_form.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/themes/theme_registry.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <cstdlib>

namespace {

const QString kToolbarKey = QStringLiteral("ToolbarOptions");

// The order the forms-mode commands show the open windows again (never home).
constexpr int kReshowOrder[] = {1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 13, 11, 12};
// The order the theme reaches the section windows after the MiniBar.
constexpr int kThemeOrder[] = {2, 0, 9, 3, 1, 4, 5, 7, 6, 8, 10, 11, 13, 12};

qint64 systemSeconds()
{
    // The monotonic clock counts from system start and never goes back.
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 1000;
}

// Runs a section window's own command, found by its object name.
void runWindowAction(QWidget* Window, const char* Name)
{
    if (!Window)
        return;
    if (QAction* action = Window->findChild<QAction*>(QString::fromLatin1(Name)))
        action->trigger();
}

bool canTakeFocus(const QWidget* Widget)
{
    return Widget->isVisible() && Widget->isEnabled() && Widget->focusPolicy() != Qt::NoFocus;
}

// What TMain asks of the data module.
class TdmMainHostServices : public TMainHostServices {
public:
    explicit TdmMainHostServices(Tdm& Module) : module_(Module) {}
    int FormsMode() override { return module_.FormsMode(); }
    bool CloseSectionWindows(bool IncludeHome) override { return module_.CloseSectionWindows(IncludeHome); }
    bool VaultLockMinimize() override { return module_.Options.VaultLockMinimize; }
    bool PasswordsWindowExists() override { return module_.SectionWindow(kVaultSection) != nullptr; }
    void LockVault() override { runWindowAction(module_.SectionWindow(kVaultSection), "actLockVault"); }

private:
    Tdm& module_;
};

} // namespace

void Tdm::makeSectionActions()
{
    MonotonicSeconds = systemSeconds;
    for (int code = 0; code < kSectionCount; ++code) {
        const TSectionInfo& info = *SectionInfo(code);
        auto* action = new QAction(QString::fromLatin1(info.ActionCaption), this);
        action->setObjectName(QString::fromLatin1(info.ActionName));
        action->setProperty("category", QStringLiteral("Sections"));
        action->setProperty("imageIndex", info.ImageIndex);
        action->setToolTip(QString::fromLatin1(info.ActionHint));
        action->setStatusTip(QString::fromLatin1(info.ActionHint));
        action->setShortcut(QKeySequence(QString::fromLatin1(info.Shortcut)));
        // Every section window carries these actions: the shortcut works in
        // whichever of them is active.
        action->setShortcutContext(Qt::ApplicationShortcut);
        action->setCheckable(true);
        action->setIcon(ImageListSectionsMedium->Icon(info.ImageIndex));
        connect(action, &QAction::triggered, this, [this, code] { ShowSection(code); });
        GoToActions[code] = action;
        FSectionActions << action;
    }
    actGoToSearch = new QAction(QStringLiteral("Search"), this);
    actGoToSearch->setObjectName(QStringLiteral("actGoToSearch"));
    actGoToSearch->setProperty("category", QStringLiteral("Sections"));
    actFormsModeFree = new QAction(QStringLiteral("Open Sections In Multiple Windows"), this);
    actFormsModeFree->setObjectName(QStringLiteral("actFormsModeFree"));
    actFormsSingleWindow = new QAction(QStringLiteral("Open Sections In Single Window"), this);
    actFormsSingleWindow->setObjectName(QStringLiteral("actFormsSingleWindow"));
    connect(actFormsModeFree, &QAction::triggered, this, [this] { actFormsModeFreeExecute(); });
    connect(actFormsSingleWindow, &QAction::triggered, this, [this] { actFormsSingleWindowExecute(); });
    FSectionActions << actGoToSearch << actFormsModeFree << actFormsSingleWindow;

    // Qt has no idle-time action update: a slow pass stands in for it.
    ActionUpdateTimer = new QTimer(this);
    ActionUpdateTimer->setInterval(250);
    connect(ActionUpdateTimer, &QTimer::timeout, this, [this] { UpdateActions(); });
    ActionUpdateTimer->start();
    ActionUpdates.push_back([this] { UpdateGoToActions(); });
    UpdateGoToActions();

    FMainHostServices = std::make_unique<TdmMainHostServices>(*this);
    SetMainHostServices(FMainHostServices.get());
}

void Tdm::destroySectionWindows()
{
    if (MainHostServices() == FMainHostServices.get())
        SetMainHostServices(nullptr);
    // The windows still open at exit close here: their toolbars are kept.
    for (QPointer<QWidget>& window : SectionWindows) {
        if (!window)
            continue;
        saveToolbarLayoutOf(window);
        saveSectionTreeOf(window);
        delete window.data();
    }
    delete FMainMadeHere.data();
}

TBaseSubForm* Tdm::SectionWindow(int Code) const
{
    return Code >= 0 && Code < kSectionCount ? dynamic_cast<TBaseSubForm*>(SectionWindows[Code].data()) : nullptr;
}

void Tdm::sectionWindowMade(int Code, TBaseSubForm* Window)
{
    Window->setObjectName(QString::fromLatin1(SectionInfo(Code)->WindowName));
    SectionWindows[Code] = Window;
    try {
        LoadToolbarLayout(Window, kToolbarKey);
    } catch (const EFileStreamError& e) {
        qWarning("Toolbar layout of %s not read: %s", qPrintable(Window->objectName()), e.what());
    }
    SetUpSectionTree(Code, Window);
}

void Tdm::saveToolbarLayoutOf(QWidget* Window)
{
    auto* section = dynamic_cast<TBaseSubForm*>(Window);
    if (!section)
        return;
    try {
        SaveToolbarLayout(section, kToolbarKey);
    } catch (const EFileStreamError& e) {
        // The layout is a convenience: the window closes all the same.
        qWarning("Toolbar layout of %s not saved: %s", qPrintable(Window->objectName()), e.what());
    }
}

void Tdm::ShowSection(int Code)
{
    if (Code > kHighestSectionCode)
        return;
    if (!SignedIn())
        Code = kHomeSection;
    else if (const TSectionInfo* info = SectionInfo(Code); info && info->Permission > 0 &&
                                                             !HasPermission(info->Permission))
        return;  // the go-to commands of such a section are hidden anyway
    const int previous = FCurrentSection;

    TBaseSubForm* vault = SectionWindow(kVaultSection);
    if (previous == kVaultSection && vault) {
        VaultLeaveTime = double(MonotonicSeconds());
        if (Options.VaultLockAlways)
            runWindowAction(vault, "actLockVault");
    }
    if (Code == kVaultSection && vault && Options.VaultLockTimed &&
        std::llabs(MonotonicSeconds() - qint64(VaultLeaveTime)) >= Options.VaultTimeout_value)
        runWindowAction(vault, "actLockVault");

    if (Code != previous)
        FSectionBefore = previous;
    FCurrentSection = Code;

    TBaseSubForm* shown = nullptr;
    const int windowCode = Folders && Folders->GetActive() ? Code : kHomeSection;
    // "Last Used Section" starts in what the signed-in user last saw of a
    // database, not in the home page every open shows first.
    if (windowCode == Code && SignedIn() && SectionInfo(Code))
        Options.LastCurrentSection = Code;
    if (SectionInfo(windowCode)) {
        shown = SectionWindow(windowCode);
        if (!shown) {
            shown = MakeSectionWindow(windowCode);
            sectionWindowMade(windowCode, shown);
        }
        ShowSectionForm(shown);
        if (TSectionWindow* home = windowCode == kHomeSection ? AsSectionWindow(shown) : nullptr) {
            if (QWidget* grid = home->CardGrid()) {
                if (canTakeFocus(grid))
                    grid->setFocus();
                if (Options.AlwaysRefreshHomePageOnEntry)
                    home->RefreshHomePage();
            } else if (QWidget* userName = home->SignInUserName(); userName && canTakeFocus(userName)) {
                userName->setFocus();
            }
        }
    }
    // The window just shown stays, even when it is the previous code's
    // (home shown for a section while no database is open).
    if (Code != previous && SectionWindow(previous) != shown)
        HideSectionForm(previous);
    UpdateGoToActions();
    UpdateItemCommands();
}

void Tdm::ShowSectionForm(TBaseSubForm* Form)
{
    if (!Form)
        return;
    const TSectionWindow* section = AsSectionWindow(Form);
    const bool home = section ? section->SectionCode() == kHomeSection : Form == SectionWindow(kHomeSection);
    if (FFormsMode == 0 || home) {
        if (!Main)
            FMainMadeHere = new TMain();
        Main->DockSectionWindow(Form);
        Form->setEnabled(true);
        const QString file = QFileInfo(DatabaseFileName()).fileName();
        Main->setWindowTitle(file.isEmpty() ? QStringLiteral("Zentavo") : QStringLiteral("Zentavo - ") + file);
        Main->show();
        if (Main->isMinimized())
            Main->showNormal();
        // The section asked for is the one the user sees next.
        Main->raise();
        Main->activateWindow();
        return;
    }
    // A docked window that holds the main window's focus gives it up first:
    // taken out to a window of its own, it would leave the main window
    // remembering a focus widget that closing the section later frees.
    if (QWidget* focused = Form->window()->focusWidget(); focused && Form->window() != Form &&
                                                          (focused == Form || Form->isAncestorOf(focused)))
        focused->clearFocus();
    Form->setParent(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // HideSectionForm disabled it; a free window the user cannot use helps nobody.
    Form->setEnabled(true);
    Form->show();
    if (Form->isMinimized())
        Form->showNormal();
    Form->raise();
    Form->activateWindow();
}

void Tdm::ShowSectionFormIfAny(TBaseSubForm* Form)
{
    if (Form)
        ShowSectionForm(Form);
}

void Tdm::HideSectionForm(int Code)
{
    if (TBaseSubForm* window = SectionWindow(Code)) {
        window->hide();
        window->setEnabled(false);
    }
}

void Tdm::actFormsModeFreeExecute()
{
    FFormsMode = 1;
    for (int code : kReshowOrder)
        ShowSectionFormIfAny(SectionWindow(code));
}

void Tdm::actFormsSingleWindowExecute()
{
    FFormsMode = 0;
    for (int code : kReshowOrder)
        ShowSectionFormIfAny(SectionWindow(code));
}

void Tdm::UpdateGoToActions()
{
    const bool usable = Folders && Folders->GetActive();
    for (int code = 0; code < kSectionCount; ++code) {
        QAction* action = GoToActions[code];
        action->setChecked(FCurrentSection == code);
        if (code == kHomeSection)
            continue;
        const bool database = code == kCalendarSection ? Connected() : usable;
        const bool enabled = database && SignedIn() && HasPermission(SectionInfo(code)->Permission);
        action->setEnabled(enabled);
        action->setVisible(enabled);
    }
}

void Tdm::ApplyThemeToAllWindows()
{
    ApplyThemeBaseColor(ThemePalette.BtnFace);
    SharedThemeColors.PopupColor = ThemePalette.Menu;
    SharedThemeColors.PopupTextColor = ThemePalette.WindowText;
    SharedThemeColors.ToolbarColor = ThemePalette.BtnFace;
    SharedThemeColors.ToolbarTextColor = ThemePalette.WindowText;
    if (!ThemePalette.MenuFontName.isEmpty()) {
        QFont font(MapFontFamily(ThemePalette.MenuFontName));
        if (ThemePalette.MenuFontSize > 0)
            font.setPointSize(ThemePalette.MenuFontSize);
        SetThemeMenuFont(font);
    }
    for (QWidget* window : QApplication::topLevelWidgets())
        if (dynamic_cast<TWinMagnetForm*>(window))
            ApplyFormColors(window);
    // Docked section windows are no top-level windows.
    for (const QPointer<QWidget>& window : SectionWindows)
        if (window && !window->isWindow())
            ApplyFormColors(window);
    if (MiniBarApplyTheme)
        MiniBarApplyTheme();
    for (int code : kThemeOrder)
        if (TSectionWindow* window = AsSectionWindow(SectionWindow(code)))
            window->UpdateLook();
}

void Tdm::actSignInExecute()
{
    if (TSectionWindow* home = AsSectionWindow(SectionWindow(kHomeSection)))
        home->ShowSignInPanel();
}

void Tdm::HideSignInPanel()
{
    if (TSectionWindow* home = AsSectionWindow(SectionWindow(kHomeSection)))
        home->HideSignInPanel();
}

void Tdm::ReloadHomePage()
{
    TBaseSubForm* window = SectionWindow(kHomeSection);
    TSectionWindow* home = AsSectionWindow(window);
    if (!home)
        return;
    home->HideSignInPanel();
    // Posted, as the rebuild message is: the caller may be one of the page's
    // own handlers (the sign-in panel's OK), whose controls a rebuild replaces.
    QPointer<TBaseSubForm> guard(window);
    QMetaObject::invokeMethod(
        window,
        [guard] {
            if (TSectionWindow* page = AsSectionWindow(guard.data()))
                page->RebuildHomePage();
        },
        Qt::QueuedConnection);
    window->pbSectionHeader()->update();
}
