// The MiniBar window (see small_main.h). The window keeps no bar state of its
// own beyond what Qt needs: every decision is TMiniBarLogic's, every menu
// entry of the data module is the module's action or a disabled stand-in
// with the same caption.
#include "tools/minibar/small_main.h"

#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"
#include "platform/hotkeys/global_hotkeys.h"
#include "platform/sound/sound_player.h"
#include "tools/minibar/bookmark_hint.h"
#include "tools/minibar/alert_window.h"
#include "app/sections/section_codes.h"
#include "app/splash/splash_form.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/appstate/app_state.h"
#include "foundation/controls/graytheme/gray_theme.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/balloon.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/main_host.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/forms/unsaved_editor.h"
#include "foundation/winutils/window_utils.h"
#include "foundation/minibardef/minibar_folders.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/folders/folders.h"
#include "foundation/themes/theme_registry.h"
#include "tools/minibar/database_menu.h"
#include "tools/minibar/exit_check.h"

#include <QAction>
#include <QDateTime>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRegion>
#include <QScreen>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cstdio>

using minibar::TvFormObj;

namespace {

// An action of the data module by name: its action list first, then the
// actions other slices gave it.
QAction* dataModuleAction(const QString& Name)
{
    if (!dm)
        return nullptr;
    if (QAction* action = dm->Action(Name))
        return action;
    return dm->findChild<QAction*>(Name, Qt::FindDirectChildrenOnly);
}

// Runs a module action as a menu click would. An unknown name is reported to the user, while an
// action that is known but disabled is passed over silently.
void runDataModuleActionByName(const QString& Name)
{
    QAction* action = dataModuleAction(Name);
    if (!action) {
        DynaMessOK(mkInformation,
                   QStringLiteral("This command is not available in this version of Zentavo yet: ") + Name);
        return;
    }
    // An action's enabled state is only as fresh as the last update, so it is brought up to date
    // before it is tested.
    dm->UpdateActions();
    if (action->isEnabled())
        action->trigger();
}


constexpr int kButtonImageCount = 29;  // "MiniBar_0000" .. "MiniBar_0028"

// The go-to actions of the main menu and of the tray menu, by section code.
const std::vector<int> kMainMenuSections = {0, 1, 2, 12, 5, 10, 9, 6, 7, 8, 13, 3, 4, 11};
// The same codes as in the main menu, with 13 and 8 in the opposite order. A new section has to be
// added to both lists.
const std::vector<int> kTrayMenuSections = {0, 1, 2, 12, 5, 10, 9, 6, 7, 13, 8, 3, 4, 11};

// The region of bitmap's pixels that are not fully transparent.
QRegion opaqueRegion(const QImage& bitmap)
{
    // Built from one-pixel-high runs and not from single pixels, which keeps the number of
    // rectangles small. An image without opaque pixels gives an empty region.
    QRegion region;
    for (int y = 0; y < bitmap.height(); ++y) {
        // The line is read as 32-bit pixels, so the bitmap has to be in a 32-bit format with
        // alpha.
        const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
        int start = -1;
        // x goes one step past the last pixel, where opaque is false without line[x] being read.
        // That closes a run touching the right edge: with a width of 5 and pixels 2 to 4 opaque, x
        // = 5 adds QRect(2, y, 3, 1).
        for (int x = 0; x <= bitmap.width(); ++x) {
            const bool opaque = x < bitmap.width() && qAlpha(line[x]) > 0;
            if (opaque && start < 0)
                start = x;
            if (!opaque && start >= 0) {
                region += QRect(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return region;
}

// Looks for alpha 0 only, as opaqueRegion does, so half-transparent pixels do not count.
// PaintLayered uses it to decide whether the window needs a mask at all.
bool hasTransparentPixel(const QImage& bitmap)
{
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            if (qAlpha(line[x]) == 0)
                return true;
    }
    return false;
}

}  // namespace

// The order of the steps matters: the actions come before the menus that hold them, the menus
// before the tray icon that shows one, and the bar's size before its placement. The hooks in dm
// are set after all this, because they call into members made here.
TSmallMain::TSmallMain(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Window | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SmallMain"));
    setWindowTitle(QStringLiteral("Zentavo MiniBar"));
    // Per-pixel alpha where a compositor runs; elsewhere the mask that
    // PaintLayered sets from the bitmap's alpha cuts the window.
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt sends move events only while a button is held down, and the hot button
    // and its hint would not follow the pointer.
    setMouseTracking(true);
    QFont barFont(MapFontFamily(QStringLiteral("MS Shell Dlg 2")));
    barFont.setPointSize(8);
    setFont(barFont);
    // The methods below reach the cursor, menus, module actions, links and mail through these
    // members, so replacing one of them redirects those methods. These are the defaults.
    CursorPos = [] { return QCursor::pos(); };
    PopupMenu = [](QMenu* menu, QPoint point) { menu->popup(point); };
    RunModuleAction = [](const QString& Name) { runDataModuleActionByName(Name); };
    // dm is tested when the link is followed and not when the lambda is made, as the data module
    // may be gone by then.
    LinkOutlet = [](const QString& URL, TLinkSource Source) {
        if (dm)
            dm->OpenLink(URL, true, Source);
    };
    // False stands both for a missing data module and for a mail that ComposeMail did not produce.
    // actOnRemoteParams tells the user about either in the same words.
    ComposeOutlet = [](const QString& To, const QString& Subject) {
        return dm && dm->ComposeMail(QString(), To, Subject) != nullptr;
    };
    AlertWindow = new TAlertWindow(this);
    // A null QImage stands for "no picture", when there is no data module, no image list or no
    // such index.
    AlertWindow->Picture = [](int ImageIndex) {
        const QImage* picture = dm && dm->ImageListMain32 ? dm->ImageListMain32->DecodedPicture(ImageIndex) : nullptr;
        return picture ? *picture : QImage();
    };
    AlertWindow->OnAnchorClick = [this](const QString& Anchor) { AlertWindowAnchorClick(Anchor); };
    HotKeys = new TGlobalHotKeys(this);
    HotKeys->OnHotKey = [this](int Id) { WMHotKey(Id); };
    setAcceptDrops(true);

    // The timer polls the cursor ten times a second, because a pointer that has left the window
    // sends it no more moves. It is not started here but by the first mouse move over the bar.
    HoverTimer = new QTimer(this);
    HoverTimer->setInterval(100);
    connect(HoverTimer, &QTimer::timeout, this, [this] { HoverTick(); });

    // The program's one balloon; the application's hints reach the status
    // texts through one filter.
    Balloon = new TBalloon(this);
    // The navigator trees show their flag hints in it too.
    if (dm)
        dm->SetBalloon(Balloon);
    // Installed on the application object, the filter sees the events of every widget, which is
    // how status tips from any window arrive in eventFilter.
    qApp->installEventFilter(this);

    Bar.Options.DefinitionFile = DefaultDefinitionFile();
    // makeMenus adds these actions to its menus and makeTrayIcon takes pmSysTray from makeMenus,
    // so the three calls cannot change places.
    makeActions();
    makeMenus();
    // makeTrayIcon returns early when there is no tray, and the pointer then has to be null for
    // the destructor.
    TrayIcon = nullptr;
    makeTrayIcon();
    // The bar's size is known once the definition is read; the placement
    // needs it.
    RebuildBar();
    LoadMiniBarSettings();
    AlertWindow->WindowColor = ToQColor(TColor(Bar.Options.AlertWindowColor));
    AlertWindow->WindowColorTo = ToQColor(TColor(Bar.Options.AlertWindowColorTo));
    AlertWindow->WindowPosition = Bar.Options.AlertWindowPosition;
    // At least 5 is used, so a stored 2 works as 5. Only the window gets the raised value here;
    // Bar.Options keeps the number that was read.
    AlertWindow->DisplayTime = std::max(5, Bar.Options.AlertDisplayTime);

    SetThemeBaseColor(dm ? TColor(dm->Options.MainThemeColor) : clBtnFace);
    // Every toolbar, menu and status bar of the program is drawn by the gray theme.
    SelectTheme(QString::fromLatin1(kVelmGrayThemeName));

    // Through these hooks the data module reaches the bar. Each one captures this, so a hook added
    // here also has to be cleared in the destructor.
    if (dm) {
        dm->MiniBarRepaint = [this] { PaintLayered(); };
        dm->MiniBarApplyTheme = [this] { ApplyTheme(); };
        dm->MiniBarDisplayAppHint = [this] { DisplayAppHint(); };
        dm->MiniBarShowAlert = [this](int ImageIndex, const QString& Text, bool RemoveSameKind) {
            ShowAlert(ImageIndex, Text, RemoveSameKind);
        };
        dm->MiniBarNoteReceived = [this] { WMNoteReceived(); };
        dm->MiniBarRegisterHotKeys = [this] { RegisterHotKeys(); };
        dm->MiniBarUnregisterHotKeys = [this] { UnregisterHotKeys(); };
        // The settings window edits the alert window's values, which the bar
        // keeps in its own section.
        dm->MiniBarAlertLook = [this] {
            return TAlertLook{Bar.Options.AlertWindowPosition, Bar.Options.AlertDisplayTime,
                              Bar.Options.AlertWindowColor, Bar.Options.AlertWindowColorTo};
        };
        dm->MiniBarSetAlertLook = [this](const TAlertLook& Look) {
            // Each value goes to two places: Bar.Options, which SaveMiniBarSettings writes at
            // exit, and the live alert window, which shows the change at once. The time is raised
            // to 5 before it is stored, so both hold the same number.
            Bar.Options.AlertWindowPosition = Look.WindowPosition;
            Bar.Options.AlertDisplayTime = std::max(5, Look.DisplayTime);
            Bar.Options.AlertWindowColor = Look.WindowColor;
            Bar.Options.AlertWindowColorTo = Look.WindowColorTo;
            AlertWindow->WindowPosition = Bar.Options.AlertWindowPosition;
            AlertWindow->DisplayTime = Bar.Options.AlertDisplayTime;
            AlertWindow->WindowColor = ToQColor(TColor(Bar.Options.AlertWindowColor));
            AlertWindow->WindowColorTo = ToQColor(TColor(Bar.Options.AlertWindowColorTo));
            AlertWindow->update();
        };
        // The keys the settings show as on work from the start.
        RegisterHotKeys();
        // The last database, when the user wants it open again.
        OpenLastDatabaseAtStart();
        // The current section; the main window, when there is one, to the front.
        dm->ShowSection(dm->CurrentSection());
        if (Main)
            Main->raise();
    }
}

// Cuts the ties to objects that can outlive the bar: the application's event filter, the hooks in
// dm and the system-wide hot keys.
TSmallMain::~TSmallMain()
{
    qApp->removeEventFilter(this);
    if (dm) {
        dm->MiniBarRepaint = nullptr;
        dm->MiniBarApplyTheme = nullptr;
        dm->MiniBarDisplayAppHint = nullptr;
        dm->MiniBarShowAlert = nullptr;
        dm->MiniBarNoteReceived = nullptr;
        dm->MiniBarRegisterHotKeys = nullptr;
        dm->MiniBarUnregisterHotKeys = nullptr;
        dm->MiniBarAlertLook = nullptr;
        dm->MiniBarSetAlertLook = nullptr;
    }
    HotKeys->UnregisterAll();
    // The icon is also a child of the bar. Deleting it here takes it off the parent's list, so it
    // is not deleted a second time.
    delete TrayIcon;  // takes the icon off the tray
    TrayIcon = nullptr;
}

// ---- The bar.

void TSmallMain::LoadMiniBarSettings()
{
    // False while the window is minimised or maximised. The flag goes along with the options,
    // because the geometry is not the user's normal placement then.
    const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    // Emptied first, so that a position left from an earlier load cannot pass for one read from
    // the file.
    Bar.Options.Top.reset();
    Bar.Options.Left.reset();
    try {
        LoadMiniBarOptions(MainSettingsFile(), normal, Bar.Options);
    } catch (const EFileStreamError& e) {
        // The start-up has told the user that the settings cannot be read;
        // the bar keeps its defaults.
        std::fprintf(stderr, "MiniBar settings not read: %s\n", e.what());
    }
    // The available geometry leaves out task bars and panels. One rectangle is collected for each
    // screen, so the placement can take all of them into account.
    std::vector<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    move(StoredOrDefaultPosition(Bar.Options, QSize(Bar.PictureWidth(), Bar.BarHeight()), WorkArea(), screens));
    // UpdateActions uses all the actions without testing them. makeActions creates them together,
    // so one of them being there stands for the rest.
    if (actShowBubbleHints)
        UpdateActions();
}

// Lets EFileStreamError through to the caller. In the exit check the SaveBarSettings step catches
// it and tells the user.
void TSmallMain::SaveMiniBarSettings()
{
    const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    SaveMiniBarOptions(MainSettingsFile(), Bar.Options, normal, pos());
}

// The position in the list is the picture's number. Data that cannot be decoded gives a null image
// that still takes its place, so the later numbers do not shift.
std::vector<QImage> TSmallMain::buttonImages() const
{
    std::vector<QImage> images;
    for (int i = 0; i < kButtonImageCount; ++i)
        images.push_back(QImage::fromData(
            FindProgramResource(QStringLiteral("PNGICON"), NumberedResourceName(QStringLiteral("MiniBar_"), i))));
    return images;
}

// Reads the definition, builds the picture and sizes the window to it. After a failed read the
// user is told and the bar is built from what Bar holds. Nothing is painted here, so a caller with
// a visible bar has to call PaintLayered afterwards.
void TSmallMain::RebuildBar()
{
    try {
        Bar.LoadBarDefinition();
    } catch (const EFileStreamError& e) {
        DynaMessOK(mkError, QStringLiteral("The MiniBar definition could not be read: %1")
                                .arg(QString::fromUtf8(e.what())));
    }
    Bar.BuildPicture(buttonImages());
    resize(Bar.PictureWidth(), Bar.BarHeight());
}

// Every change of look ends here: the button states are refreshed, the picture is composed into
// FComposed, and size and mask are made to fit it. While the bar is hidden it does nothing, so
// showBar has to clear the flag and show the window first.
void TSmallMain::PaintLayered()
{
    if (FBarHidden || !isVisible())
        return;
    // The inputs are asked for on every paint, so buttons follow a sign-in, a closed database or a
    // changed permission without a separate notice. Without a data module the database and sign-in
    // flags are both false.
    if (dm)
        Bar.UpdateEnabled(dm->Folders && dm->Folders->GetActive(), dm->SignedIn(),
                          [](int permission) { return dm && dm->HasPermission(permission); });
    else
        Bar.UpdateEnabled(false, false, {});
    // Nearness to the mouse is measured against the window's present geometry, before the resize
    // below can change it. The size can therefore differ from one hover tick to the next.
    const QSize windowSize = Bar.WindowSize(IsMouseNearBar());
    FComposed = Bar.Compose(windowSize, IsMouseOverBar());
    if (size() != windowSize)
        resize(windowSize);  // the top-left corner stays
    // The mask is needed only when some pixel is fully transparent. Otherwise an old mask has to
    // go, or it would keep cutting the new picture to the former outline.
    if (hasTransparentPixel(FComposed))
        setMask(opaqueRegion(FComposed));
    else if (!mask().isEmpty())
        clearMask();
    // This only asks for a repaint; paintEvent later draws whatever FComposed holds then.
    update();
}

void TSmallMain::ApplyTheme()
{
    // The built picture is kept only when all three hold: style 0, a picture already built and the
    // image file present in the program's folder. In all other cases it is built again from the
    // button images.
    if (Bar.Options.PictureStyle == 0 && !Bar.Picture.isNull() &&
        QFileInfo::exists(ProgramFile(QStringLiteral("System/MiniBar/minibar.png"))))
        return;
    Bar.BuildPicture(buttonImages());
    PaintLayered();
}

// Takes a caption from the style menu and adds the extension, so "Default" becomes "Default.mbd".
// When the search finds no such file, the path in the shipped folder is used, and a failure to
// read it is reported by RebuildBar.
void TSmallMain::SelectBarDefinition(const QString& Caption)
{
    const QString fileName = Caption + QStringLiteral(".mbd");
    const QString found = minibar::FindDefinitionFile(fileName);
    Bar.Options.DefinitionFile = found.isEmpty() ? minibar::ShippedDefinitionFolder() + u'/' + fileName : found;
    RebuildBar();
    PaintLayered();
}

void TSmallMain::RunBarDesigner()
{
    const QString program = ProgramFile(QStringLiteral("barwright"));
    if (!QFileInfo(program).isFile()) {
        DynaMessOK(mkError, QStringLiteral("Unable to open the MiniBar Designer because it can't be found. "
                                           "Reinstalling Zentavo may rectify this."));
        return;
    }
    // Called before the start is attempted, so it also hears of a start that fails afterwards.
    if (OnStart)
        OnStart(program);
    // The program file itself with an empty argument list: no shell is involved.
    if (!QProcess::startDetached(program, QStringList()))
        DynaMessOK(mkError, QStringLiteral("The MiniBar Designer (%1) could not be started.").arg(program));
}

// Tag is the number of an entry in the position menu, 0 to 6. The place is worked out from the
// full picture and not from the window's size, which PaintLayered may have changed.
void TSmallMain::SetPosition(int Tag)
{
    move(BarPosition(Tag, WorkArea(), QSize(Bar.PictureWidth(), Bar.BarHeight())));
    PaintLayered();
}

bool TSmallMain::IsMouseOverBar() const
{
    return IsPointOverRect(geometry(), CursorPos());
}

bool TSmallMain::IsMouseNearBar() const
{
    return IsPointNearRect(geometry(), CursorPos());
}

// The screen the bar is on decides, then the primary screen. With no screen at all a fixed 1024 by
// 768 area keeps the placement code working.
QRect TSmallMain::WorkArea() const
{
    QScreen* barScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    return barScreen ? barScreen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// ---- Mouse and timer.

void TSmallMain::BarMouseMove(QPoint Point)
{
    // Point is in the window's own coordinates, as in the other mouse methods. The hot button is
    // settled first, because both the painting and the hint depend on it.
    Bar.UpdateHot(Point);
    // The first move starts the polling, and it goes on after the pointer has left, so the bar can
    // return to its idle look. With ManualHoverTicks set the timer stays off and HoverTick has to
    // be called by hand.
    if (!ManualHoverTicks && !HoverTimer->isActive())
        HoverTimer->start();
    PaintLayered();
    updateHint();
}

// Keeps the balloon in step with the button under the pointer. FCurrentHint holds the text last
// dealt with; it is cleared when no button has a hint to show, so coming back to the same button
// opens the bubble again.
void TSmallMain::updateHint()
{
    const TvFormObj* button = Bar.HintButton();
    if (!button) {
        Balloon->HideBalloon();
        FCurrentHint.clear();
        return;
    }
    // Moves within one button end here, otherwise each of them would show the bubble anew.
    if (button->Hint == FCurrentHint)
        return;
    // Remembered before the option is tested, so the text counts as dealt with even while bubbles
    // are switched off.
    FCurrentHint = button->Hint;
    if (!Bar.Options.BubbleHints)
        return;
    const TBubbleHint bubble = MakeBubbleHint(button->Hint);
    // The bubble points at the middle of the button's lower edge: Left 40, Width 20, Top 4 and
    // Height 24 give (50, 28) in the bar, which toScreen turns into a screen position.
    const QPoint anchor = toScreen(QPoint(button->Left + button->Width / 2, button->Top + button->Height));
    const TBalloonPlacement place = PlaceBubbleHint(anchor, y(), WorkArea().height(), Balloon->size());
    Balloon->ShowBalloon(place.Point.x(), place.Point.y(), bubble.Title, bubble.Text, 0, 5, place.Placement);
    if (OnHint)
        OnHint(bubble.Title, bubble.Text);
}

// A press either takes an enabled button or starts moving the bar. The command itself waits for
// BarMouseRelease.
void TSmallMain::BarMousePress(QPoint Point)
{
    Balloon->HideBalloon();
    Bar.UpdateHot(Point);
    // The result is kept until the bar has been painted, because startSystemMove hands the mouse
    // over to the window system.
    const bool pressed = Bar.Press(Point);
    PaintLayered();
    if (pressed)
        return;
    // No enabled button under the cursor: the bar follows the mouse.
    if (OnDrag)
        OnDrag();
    else if (windowHandle())
        windowHandle()->startSystemMove();
}

void TSmallMain::BarMouseRelease(QPoint Point)
{
    Balloon->HideBalloon();
    Bar.UpdateHot(Point);
    // Release gives the button whose command is to run, or null when there is none, as after a
    // drag of the bar.
    const TvFormObj* taken = Bar.Release();
    // A command may rebuild the bar, so it gets a copy of the button.
    const std::optional<TvFormObj> button = taken ? std::optional<TvFormObj>(*taken) : std::nullopt;
    PaintLayered();
    // Runs after the painting, so the button is already drawn as released when the command opens a
    // menu, a dialog or the exit question.
    if (button)
        runCommand(*button, toScreen(Point));
}

void TSmallMain::BarRightRelease(QPoint Point)
{
    Balloon->HideBalloon();
    popup(pmMainForm, toScreen(Point));
}

// Does for a resting or departed pointer what BarMouseMove does for a moving one. Painting on each
// tick also picks up states that changed without the mouse, such as a new sign-in.
void TSmallMain::HoverTick()
{
    const QPoint cursor = CursorPos();
    // Subtracting pos() turns the screen position into one in the bar: a cursor at (510, 12) over
    // a bar at (500, 0) becomes (10, 12). Off the bar, nullopt leaves no button hot.
    if (IsPointOverRect(geometry(), cursor))
        Bar.UpdateHot(cursor - pos());
    else
        Bar.UpdateHot(std::nullopt);
    PaintLayered();
}

// Commands with a job of their own are handled in the switch and end with a return. What is left
// is looked up as a section button.
void TSmallMain::runCommand(const TvFormObj& Button, QPoint ScreenPoint)
{
    const int command = int(Button.Command);
    // The title, help and settings buttons are drawn but run nothing.
    if (command == 0 || command == 12 || command == 13 || command == 14)
        return;
    // Told of the command before it runs, and not told of the four numbers dropped above.
    if (OnCommand)
        OnCommand(command, Button.Name);
    switch (command) {
    // close() goes through closeEvent, so this button asks the same questions as "Close and Exit
    // Zentavo" and the user can still stay.
    case 1:
        close();
        return;
    case 2:
        if (Main) {
            if (Main->isMinimized())
                Main->showNormal();
            else
                Main->showMinimized();
        }
        return;
    case 3:
        hideBar();
        return;
    case 15:
        popup(pmMainMenu, ScreenPoint);
        return;
    case 16:
        popup(pmLayouts, ScreenPoint);
        return;
    case 20:
        // The bookmark menu needs the permission of section 10. Without it, or without a data
        // module, the click does nothing.
        if (dm && dm->HasPermission(SectionInfo(10)->Permission))
            popup(GoToBookmarkSubmenu, ScreenPoint);
        return;
    case 22:
        if (dm && dm->ToolsSubmenuItem)
            popup(dm->ToolsSubmenuItem, ScreenPoint);
        return;
    case 23:
        popup(ReopenZtNoteSubmenu, ScreenPoint);
        return;
    default:
        break;
    }
    const int section = SectionOfCommand(Button.Command);
    // A number that is neither a command nor a section button ends here without a message.
    if (section < 0)
        return;
    showSection(section);
    // A maximised main window is restored and maximised again, so the
    // section shown fills it; not after the calendar.
    if (section != 1 && Main && Main->isMaximized()) {
        // With updates switched off, the short normal state between the two calls is not drawn.
        Main->setUpdatesEnabled(false);
        Main->showNormal();
        Main->showMaximized();
        Main->setUpdatesEnabled(true);
    }
}

// OnSection is told even when there is no data module to show the section.
void TSmallMain::showSection(int Code)
{
    if (OnSection)
        OnSection(Code);
    if (dm)
        dm->ShowSection(Code);
}

// The one way to open a menu from a button, a right click or a hot key. A menu that does not exist
// is ignored, so callers need not test for it.
void TSmallMain::popup(QMenu* Menu, QPoint ScreenPoint)
{
    if (Menu && PopupMenu)
        PopupMenu(Menu, ScreenPoint);
}

void TSmallMain::hideBar()
{
    // Set before the window state changes, because changeEvent would otherwise take this
    // minimising for one from the system and hide the bar a second time. From here on PaintLayered
    // does nothing.
    FBarHidden = true;
    Balloon->HideBalloon();
    setWindowState(windowState() | Qt::WindowMinimized);
    hide();
    UpdateActions();
}

void TSmallMain::showBar()
{
    // Cleared before show(), since showEvent calls PaintLayered, which returns at once while the
    // flag is set.
    FBarHidden = false;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    PaintLayered();
    UpdateActions();
}

// ---- Actions and menus.

void TSmallMain::makeActions()
{
    // Each action belongs to the bar and carries its member name as object name, so it can be
    // found by that name.
    auto make = [this](const char* name, const char* caption, bool checkable = false) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        return action;
    };
    actHideMiniBar = make("actHideMiniBar", "Hide MiniBar");
    actShowMiniBar = make("actShowMiniBar", "Show MiniBar");
    actMinimizeZentavo = make("actMinimizeZentavo", "Minimize Zentavo Main Window");
    actRestoreZentavo = make("actRestoreZentavo", "Restore Zentavo Main Window");
    actShowBubbleHints = make("actShowBubbleHints", "Show MiniBar Help Bubbles", true);
    actFadeIfMouseOut = make("actFadeIfMouseOut", "Fade MiniBar when Mouse Not Over Window", true);
    actAutoHide = make("actAutoHide", "Auto Hide MiniBar", true);
    actCloseAndExit = make("actCloseAndExit", "Close and Exit Zentavo");
    connect(actHideMiniBar, &QAction::triggered, this, [this] { hideBar(); });
    connect(actShowMiniBar, &QAction::triggered, this, [this] { showBar(); });
    connect(actMinimizeZentavo, &QAction::triggered, this, [] {
        if (Main)
            Main->showMinimized();
    });
    connect(actRestoreZentavo, &QAction::triggered, this, [] {
        if (Main)
            Main->showNormal();
    });
    connect(actShowBubbleHints, &QAction::triggered, this, [this] {
        // The option in Bar.Options is what counts, and UpdateActions sets the check mark from it.
        // The same holds for the fade and auto-hide actions below, so the option must be flipped
        // before UpdateActions runs.
        Bar.Options.BubbleHints = !Bar.Options.BubbleHints;
        Balloon->HideBalloon();
        UpdateActions();
    });
    connect(actFadeIfMouseOut, &QAction::triggered, this, [this] {
        Bar.Options.FadeIfMouseOut = !Bar.Options.FadeIfMouseOut;
        PaintLayered();
        UpdateActions();
    });
    connect(actAutoHide, &QAction::triggered, this, [this] {
        Bar.Options.AutoHide = !Bar.Options.AutoHide;
        PaintLayered();
        UpdateActions();
    });
    connect(actCloseAndExit, &QAction::triggered, this, [this] { close(); });
}

// Shows one action of each pair: hide or show, minimise or restore. Without a main window, both
// actions of the second pair disappear. The menus call this each time they are about to open, as
// the main window can change state without the bar being told.
void TSmallMain::UpdateActions()
{
    actHideMiniBar->setEnabled(!FBarHidden);
    actHideMiniBar->setVisible(!FBarHidden);
    actShowMiniBar->setEnabled(FBarHidden);
    actShowMiniBar->setVisible(FBarHidden);
    const bool mainMinimized = Main && Main->isMinimized();
    actMinimizeZentavo->setEnabled(Main && !mainMinimized);
    actMinimizeZentavo->setVisible(Main && !mainMinimized);
    actRestoreZentavo->setEnabled(mainMinimized);
    actRestoreZentavo->setVisible(mainMinimized);
    actShowBubbleHints->setChecked(Bar.Options.BubbleHints);
    actFadeIfMouseOut->setChecked(Bar.Options.FadeIfMouseOut);
    actAutoHide->setChecked(Bar.Options.AutoHide);
}

QAction* TSmallMain::moduleAction(const QString& Name, const QString& Caption)
{
    if (dm)
        if (QAction* action = dm->Action(Name))
            return action;
    // The subsystem that owns the command has not come yet: a disabled
    // entry with the command's caption.
    auto* standIn = new QAction(Caption, this);
    standIn->setObjectName(Name);
    standIn->setEnabled(false);
    FStandIns << standIn;
    return standIn;
}

void TSmallMain::addGoToActions(QMenu* Menu, const std::vector<int>& Codes)
{
    // SectionInfo's result is used without a test, so each code in the lists above has to be a
    // known section.
    for (int code : Codes) {
        const TSectionInfo* info = SectionInfo(code);
        Menu->addAction(moduleAction(QString::fromLatin1(info->ActionName), QString::fromLatin1(info->ActionCaption)));
    }
}

void TSmallMain::fillRecentMenu(QMenu* Menu, bool Databases)
{
    // The recent entries stand between the fixed items before and the
    // separator and "Cancel" after them.
    for (QAction* action : Menu->actions())
        if (action->property("recentEntry").toBool()) {
            // The entry lives on until the event loop gets to delete it. Taking away its name
            // keeps a search for "mruDatabases0" from finding the old entry in place of the new
            // one.
            Menu->removeAction(action);
            action->setObjectName({});
            action->deleteLater();
        }
    if (!dm)
        return;
    const TRecentList& list = Databases ? dm->Options.mruDatabases : dm->Options.MRUZtNotes;
    // The fixed item the new entries go in front of. For databases it is item 0, the clear-history
    // action; for notes it is item 1, the separator after "Create New ZtNote". Inserting each
    // entry before the same item keeps the list's order. In a shorter menu value() gives null, and
    // the entries are appended.
    QAction* before = Menu->actions().value(Databases ? 0 : 1);
    for (int i = 0; i < list.Count(); ++i) {
        auto* entry = new QAction(list.DisplayText(i), Menu);
        entry->setProperty("recentEntry", true);
        // The entry shows the list's display text, while the tool tip holds the stored item, which
        // is also what gets opened.
        entry->setToolTip(list.Items().at(i));
        if (Databases) {
            // Found by this name by the scripted driver.
            entry->setObjectName(QStringLiteral("mruDatabases%1").arg(i));
            ConnectRecentDatabase(*entry, list.Items().at(i));
        } else {
            entry->setObjectName(QStringLiteral("MRUZtNotes%1").arg(i));
            // The path is copied into the handler, so the entry does not depend on the recent
            // list, which may change before the click.
            connect(entry, &QAction::triggered, this, [path = list.Items().at(i)] {
                if (dm)
                    dm->MRUZtNotesClick(path);
            });
        }
        Menu->insertAction(before, entry);
    }
}

// Builds each menu once and hangs the shared ones in several places: the style submenu, for
// example, is in the MiniBar, layouts and right-click menus. A submenu therefore has to exist
// before the first menu that takes it in. The contents that change are filled by handlers run when
// a menu opens.
void TSmallMain::makeMenus()
{
    auto menu = [this](const char* name, const char* title) {
        auto* m = new QMenu(QString::fromLatin1(title), this);
        m->setObjectName(QString::fromLatin1(name));
        // Connected as soon as the menu exists, so it runs before the filling handlers that are
        // connected later: Qt calls slots in the order of connection.
        connect(m, &QMenu::aboutToShow, this, [this] {
            UpdateActions();
            if (dm)
                dm->UpdateActions();
        });
        return m;
    };
    // The item has no handler. Choosing it closes the menu, as any choice does, and nothing else
    // happens.
    auto cancel = [](QMenu* m) { m->addAction(QStringLiteral("Cancel")); };

    StyleSubmenu = menu("SpTBXSubmenuItem4", "MiniBar Style");
    connect(StyleSubmenu, &QMenu::aboutToShow, this, [this] { RebuildStyleSubmenu(); });

    PositionSubmenu = menu("PositionSubmenu", "Set Position");
    // The number serves as caption index, item data and argument of SetPosition, so the captions
    // and BarPosition have to agree on what 0 to 6 mean.
    for (int tag = 0; tag < 7; ++tag) {
        QAction* item = PositionSubmenu->addAction(BarPositionCaption(tag));
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { SetPosition(tag); });
    }
    PositionSubmenu->addSeparator();
    cancel(PositionSubmenu);

    MiniBarSubmenu = menu("MiniBarSubmenu", "MiniBar");
    MiniBarSubmenu->addAction(actShowMiniBar);
    MiniBarSubmenu->addAction(actHideMiniBar);
    MiniBarSubmenu->addSeparator();
    MiniBarSubmenu->addMenu(StyleSubmenu);
    MiniBarSubmenu->addMenu(PositionSubmenu);
    MiniBarSubmenu->addSeparator();
    MiniBarSubmenu->addAction(actShowBubbleHints);
    MiniBarSubmenu->addAction(actFadeIfMouseOut);
    MiniBarSubmenu->addAction(actAutoHide);

    ReopenSubmenu = menu("ReopenSubmenu", "Reopen");
    if (dm)
        ReopenSubmenu->addAction(dm->ClearDatabaseHistory);
    ReopenSubmenu->addSeparator();
    cancel(ReopenSubmenu);
    connect(ReopenSubmenu, &QMenu::aboutToShow, this, [this] { fillRecentMenu(ReopenSubmenu, true); });
    // The scripted driver reaches the entries by name: the action updates
    // keep them current too.
    if (dm)
        dm->ActionUpdates.push_back([this, reopen = QPointer<QMenu>(ReopenSubmenu)] {
            // This callback stays in dm's list when the bar is gone. The menu is destroyed with
            // the bar and the guarded pointer becomes null, which keeps the callback from using a
            // bar that no longer exists.
            if (reopen)
                fillRecentMenu(reopen, true);
        });

    ReopenZtNoteSubmenu = menu("ReopenZtNoteSubmenu", "Reopen ZtNote");
    ReopenZtNoteSubmenu->addAction(moduleAction(QStringLiteral("actNewZtNote"), QStringLiteral("Create New ZtNote")));
    ReopenZtNoteSubmenu->addSeparator();
    NotesFolderSubmenu = menu("smiZtNotesFiles", "Open from Notes Folder");
    connect(NotesFolderSubmenu, &QMenu::aboutToShow, this, [this] { FillNotesFolderMenu(); });
    // Filled once now as well as at each opening, so the submenu has an entry from the start.
    FillNotesFolderMenu();
    ReopenZtNoteSubmenu->addMenu(NotesFolderSubmenu);
    ReopenZtNoteSubmenu->addSeparator();
    cancel(ReopenZtNoteSubmenu);
    connect(ReopenZtNoteSubmenu, &QMenu::aboutToShow, this, [this] { fillRecentMenu(ReopenZtNoteSubmenu, false); });

    GoToBookmarkSubmenu = menu("smiGoToURLs", "Go to Bookmark");
    connect(GoToBookmarkSubmenu, &QMenu::aboutToShow, this, [this] { FillGoToBookmarkMenu(); });
    connect(GoToBookmarkSubmenu, &QMenu::hovered, this, [this](QAction* item) { showBookmarkHint(item); });
    connect(GoToBookmarkSubmenu, &QMenu::aboutToHide, this, [this] {
        if (FBookmarkHint)
            FBookmarkHint->hide();
    });
    FillGoToBookmarkMenu();

    QAction* tools = moduleAction(QStringLiteral("ToolsSubmenuItem"), QStringLiteral("Tools"));

    pmMainForm = menu("pmMainForm", "MiniBar");
    pmMainForm->addAction(actShowMiniBar);
    pmMainForm->addAction(actHideMiniBar);
    pmMainForm->addSeparator();
    pmMainForm->addAction(actRestoreZentavo);
    pmMainForm->addAction(actMinimizeZentavo);
    pmMainForm->addSeparator();
    pmMainForm->addMenu(StyleSubmenu);
    pmMainForm->addSeparator();
    pmMainForm->addAction(actCloseAndExit);

    pmMainMenu = menu("pmMainMenu", "Menu");
    pmMainMenu->addAction(moduleAction(QStringLiteral("actOpenDatabase"), QStringLiteral("Open Database...")));
    pmMainMenu->addAction(
        moduleAction(QStringLiteral("actOpenRemoteDatabase"), QStringLiteral("Open Remote Database...")));
    pmMainMenu->addMenu(ReopenSubmenu);
    pmMainMenu->addAction(moduleAction(QStringLiteral("actCloseDatabase"), QStringLiteral("Close Current Database")));
    pmMainMenu->addSeparator();
    pmMainMenu->addAction(moduleAction(QStringLiteral("actNewZtNote"), QStringLiteral("Create New ZtNote")));
    pmMainMenu->addMenu(ReopenZtNoteSubmenu);
    pmMainMenu->addSeparator();
    pmMainMenu->addAction(tools);
    pmMainMenu->addMenu(MiniBarSubmenu);
    pmMainMenu->addSeparator();
    addGoToActions(pmMainMenu, kMainMenuSections);
    pmMainMenu->addSeparator();
    pmMainMenu->addAction(actCloseAndExit);

    pmLayouts = menu("pmLayouts", "Layouts");
    pmLayouts->addSeparator();
    pmLayouts->addMenu(PositionSubmenu);
    QMenu* themes = menu("smiColorTheme", "Set Color Theme to");
    // The data module's theme menu lends its items.
    QAction* themeMenu = moduleAction(QStringLiteral("ThemeSubmenuItem"), QStringLiteral("(themes)"));
    if (themeMenu->menu())
        themes->addActions(themeMenu->menu()->actions());
    else
        themes->addAction(themeMenu);
    pmLayouts->addMenu(themes);
    pmLayouts->addMenu(StyleSubmenu);
    pmLayouts->addSeparator();
    pmLayouts->addAction(actShowBubbleHints);
    pmLayouts->addAction(actFadeIfMouseOut);
    pmLayouts->addAction(actAutoHide);

    pmSysTray = menu("pmSysTray", "Zentavo");
    pmSysTray->addAction(actRestoreZentavo);
    pmSysTray->addAction(actMinimizeZentavo);
    pmSysTray->addSeparator();
    pmSysTray->addAction(actHideMiniBar);
    pmSysTray->addAction(actShowMiniBar);
    // The bar's "MiniBar" submenu under another caption.
    auto* options = new QAction(QStringLiteral("MiniBar Options"), this);
    // A menu has only one title for its own entry, so a second caption needs a separate action
    // that opens the same menu.
    options->setMenu(MiniBarSubmenu);
    pmSysTray->addAction(options);
    pmSysTray->addSeparator();
    pmSysTray->addAction(moduleAction(QStringLiteral("actNewZtNote"), QStringLiteral("Create New ZtNote")));
    pmSysTray->addMenu(ReopenZtNoteSubmenu);
    pmSysTray->addSeparator();
    QMenu* goTo = menu("smiGoToSection", "Go to Section");
    addGoToActions(goTo, kTrayMenuSections);
    pmSysTray->addMenu(goTo);
    pmSysTray->addAction(tools);
    pmSysTray->addAction(moduleAction(QStringLiteral("actStartCheckingMails"),
                                      QStringLiteral("Check All Accounts For New Messages")));
    pmSysTray->addSeparator();
    QMenu* help = menu("smiHelp", "Help");
    help->addAction(moduleAction(QStringLiteral("actHelp"), QStringLiteral("Help...")));
    help->addSeparator();
    help->addAction(moduleAction(QStringLiteral("actRoughGuide"), QStringLiteral("Rough Guide to Zentavo")));
    help->addSeparator();
    help->addAction(moduleAction(QStringLiteral("actCheckForUpdates"), QStringLiteral("Check For Updates")));
    help->addSeparator();
    help->addAction(moduleAction(QStringLiteral("actCustomerSupport"), QStringLiteral("Customer Support")));
    help->addAction(moduleAction(QStringLiteral("actFeedback"), QStringLiteral("Feedback")));
    help->addSeparator();
    help->addAction(moduleAction(QStringLiteral("actVelmWebSite"), QStringLiteral("Velm Online...")));
    help->addSeparator();
    help->addAction(moduleAction(QStringLiteral("actAbout"), QStringLiteral("About Zentavo")));
    pmSysTray->addMenu(help);
    pmSysTray->addSeparator();
    pmSysTray->addAction(actCloseAndExit);
    pmSysTray->addSeparator();
    pmSysTray->addAction(QStringLiteral("Close This Menu"));
    UpdateActions();
}

// Lists the definitions anew at each opening, so files added or removed meanwhile show up. The
// order is the editor, "Default", the others by name, then "Cancel".
void TSmallMain::RebuildStyleSubmenu()
{
    for (QAction* action : StyleSubmenu->actions()) {
        StyleSubmenu->removeAction(action);
        action->deleteLater();
    }
    StyleSubmenu->addAction(QStringLiteral("Run MiniBar Editor"), this, [this] { RunBarDesigner(); });
    // "Default" is listed whether or not such a file is found, and the loop below skips
    // default.mbd so that it does not appear twice.
    QStringList captions{QStringLiteral("Default")};
    QStringList others;
    for (const QString& folder : minibar::DefinitionFolders()) {
        const QDir dir(folder);
        for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.mbd")}, QDir::Files)) {
            if (file.fileName().compare(QStringLiteral("default.mbd"), Qt::CaseInsensitive) == 0)
                continue;
            const QString caption = file.completeBaseName();
            // The same name in two folders gives one entry: with "Slim.mbd" in the first and
            // "slim.mbd" in the second, only "Slim" is listed. SelectBarDefinition gets the name
            // alone and does its own search for the file.
            const bool seen = std::any_of(others.begin(), others.end(), [&](const QString& other) {
                return other.compare(caption, Qt::CaseInsensitive) == 0;
            });
            if (!seen)
                others << caption;
        }
    }
    std::sort(others.begin(), others.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    captions << others;
    const QString inUse = QFileInfo(Bar.Options.DefinitionFile).fileName();
    for (const QString& caption : captions) {
        QAction* item = StyleSubmenu->addAction(caption);
        item->setCheckable(true);
        // Only the file name is compared, without its folder and without regard to case, so
        // "Default" is checked while "default.mbd" is in use.
        item->setChecked((caption + QStringLiteral(".mbd")).compare(inUse, Qt::CaseInsensitive) == 0);
        connect(item, &QAction::triggered, this, [this, caption] { SelectBarDefinition(caption); });
    }
    StyleSubmenu->addAction(QStringLiteral("Cancel"));
}

void TSmallMain::makeTrayIcon()
{
    // Without a tray host the bar works alone; its own menus keep "Hide
    // MiniBar" and "Show MiniBar" reachable.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    QPixmap picture;
    picture.loadFromData(FindProgramResource(QStringLiteral("ICON"), QStringLiteral("ZENTVSYSTRAY_0000")));
    TrayIcon = new QSystemTrayIcon(QIcon(picture), this);
    TrayIcon->setToolTip(QStringLiteral("Zentavo 3"));
    TrayIcon->setContextMenu(pmSysTray);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click is handled here. The context menu is opened by Qt itself, and other
        // reasons, such as a double click, are ignored.
        if (reason == QSystemTrayIcon::Trigger)
            WMTrayIcon();
    });
    TrayIcon->show();
}

// ---- Main form duties.

void TSmallMain::WMRemoteParams(const QStringList& arguments)
{
    // Opening a database lets events through: a start handing over while
    // one list is being acted on waits for its turn.
    FPendingRemote.push_back(arguments);
    // The list being acted on stays in the queue until it is done, so more than one entry means
    // that a loop is running or waiting for its timer. That loop will reach this list too, and a
    // second one would act on two lists at once.
    if (FPendingRemote.size() > 1)
        return;
    actOnPendingRemote();
}

void TSmallMain::actOnPendingRemote()
{
    while (!FPendingRemote.empty()) {
        // A modal window (a question, a password dialog) runs inside the
        // code of the window that opened it: opening a database or a link
        // now could close that window under it. The lists wait until the
        // user has closed it.
        if (QApplication::activeModalWidget()) {
            // The front list stays queued while the timer runs, so lists arriving meanwhile only
            // join the queue and start no second timer.
            QTimer::singleShot(kRemoteRetryMs, this, [this] { actOnPendingRemote(); });
            return;
        }
        actOnRemoteParams(FPendingRemote.front());
        // Removed only after the work is done. If list B arrives while A is being acted on, the
        // size becomes 2 and WMRemoteParams returns; then A is removed and the loop goes on with
        // B. Removing A first would let B start in the middle of A.
        FPendingRemote.pop_front();
    }
}

void TSmallMain::actOnRemoteParams(const QStringList& arguments)
{
    const std::vector<TRemoteAction> actions = ClassifyRemoteParams(arguments);
    // Reports what was really done: a database that did open, and a link that was refused.
    auto effect = [this](const char* Effect, const QString& Text) {
        if (OnRemoteEffect)
            OnRemoteEffect(QString::fromLatin1(Effect), Text);
    };
    for (const TRemoteAction& action : actions) {
        switch (action.kind) {
        case TRemoteActionKind::OpenDatabase:
            // A database that is already open is left as it is, without a message or a reported
            // effect.
            if (!IsOpenDatabaseFile(action.text) && OpenHandedOverDatabase(action.text))
                effect("OPEN-DATABASE", action.text);
            break;
        // What another start hands over is untrusted: the dispatcher asks
        // before a file and opens only note documents as notes.
        case TRemoteActionKind::OpenNote:
            if (LinkOutlet)
                LinkOutlet(QStringLiteral("ztnote://") + action.text, TLinkSource::Outside);
            break;
        case TRemoteActionKind::OpenLink:
            if (LinkOutlet)
                LinkOutlet(action.text, TLinkSource::Outside);
            break;
        case TRemoteActionKind::Refused:
            effect("REFUSED", action.text);
            DynaMessOK(mkInformation, QStringLiteral("This link cannot be opened from the command line."));
            break;
        case TRemoteActionKind::Compose:
            // "-compose" with a blank address is dropped without a message.
            if (action.text.trimmed().isEmpty())
                break;
            // Tested before composing, so the user learns what is missing. All four have to hold:
            // a data module, an open database, a signed-in user and the mail permission.
            if (!dm || !dm->Connected() || !dm->SignedIn() || !dm->HasPermission(Tdm::kComposeMailPermission))
                DynaMessOK(mkError, QStringLiteral("In order to send, compose or receive messages, you need to have "
                                                   "a database open, signed in and available."));
            else if (ComposeOutlet && !ComposeOutlet(action.text, action.subject))
                DynaMessOK(mkInformation,
                           QStringLiteral("Composing mail is not available in this version of Zentavo yet."));
            break;
        }
    }
    // Called once the whole list has been acted on, and also when it held nothing to do.
    if (OnRemoteParams)
        OnRemoteParams(arguments, actions);
}

void TSmallMain::WMStartUp(const QStringList& ownArguments)
{
    // The bar is hidden, the splash closed and the main window brought forward before the start's
    // own arguments are acted on, since these may open windows and ask questions.
    if (!ShowOrganizerMiniBar)
        hideBar();
    CloseSplashForm();
    if (Main) {
        Main->raise();
        Main->activateWindow();
    }
    WMRemoteParams(ownArguments);
}

// ---- The alert window.

void TSmallMain::ShowAlert(int ImageIndex, const QString& Text, bool RemoveSameKind)
{
    // Earlier messages with the same picture go first, so repeated alerts of one kind do not pile
    // up.
    if (RemoveSameKind)
        AlertWindow->RemoveMessagesOfImage(ImageIndex);
    const QString when = QString::fromStdString(FormatDateTime("tt, dddddd", Now()));
    // Text goes into the message as markup and is not escaped here. Callers have to pass anything
    // that came from outside through EscapeAlertText, as WMNoteReceived does.
    AlertWindow->AddMessage(ImageIndex, QStringLiteral("<b>Zentavo Alert Message</b><BR>") + EscapeAlertText(when) +
                                            QStringLiteral("<HR><BR>") + Text);
    try {
        // Inside the try, so an exception from the sound is caught as well. The message has been
        // added by then and is not lost.
        if (dm && dm->Options.PlaySoundOnAlert && !dm->Options.PlaySoundOnAlertFile.isEmpty())
            PlaySoundFile(dm->Options.PlaySoundOnAlertFile);
        AlertWindow->Popup();
    } catch (const std::exception& e) {
        // The message stays in the list; the next alert shows it again.
        std::fprintf(stderr, "The alert window could not be shown: %s\n", e.what());
    }
}

void TSmallMain::AlertWindowAnchorClick(const QString& Anchor)
{
    const QString link = Anchor;  // Anchor may live in a message cleared here
    // All messages are cleared, not just the one clicked, and the window is gone before the link
    // opens something of its own.
    AlertWindow->ClearMessages();
    AlertWindow->hide();
    // Only links the program put into its own alerts get here.
    if (LinkOutlet)
        LinkOutlet(link, TLinkSource::Program);
}

void TSmallMain::WMNoteReceived()
{
    if (!dm || dm->ReceivedNoteFileName.isEmpty())
        return;
    const QString file = dm->ReceivedNoteFileName;
    // Mode 2 opens the note at once, mode 1 announces it, and any other value does nothing. Mode 2
    // falls back to the announcement when too many notes arrive within a minute, so a flood of
    // notes cannot fill the screen with windows.
    if (dm->Options.ShowRecdNoteMode == 2) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Keeps only the openings of the last 60000 milliseconds. With openings at 0 and 59000 and
        // the time now 60000, the first is dropped and the second still counts.
        while (!FReceivedNoteOpenings.empty() && now - FReceivedNoteOpenings.front() >= 60000)
            FReceivedNoteOpenings.pop_front();
        if (int(FReceivedNoteOpenings.size()) < kReceivedNoteWindows) {
            FReceivedNoteOpenings.push_back(now);
            // The note window opens it and comes to the front.
            if (LinkOutlet)
                LinkOutlet(QStringLiteral("ztnoterecd://") + file, TLinkSource::Program);
            return;
        }
        // Past the windows of a minute: announced instead.
    } else if (dm->Options.ShowRecdNoteMode != 1) {
        return;
    }
    // The sender is the peer's own claim: shown, never read as markup.
    ShowAlert(25,
              QStringLiteral("You have received a new ZtNote from <b>") + EscapeAlertText(dm->ReceivedNoteSender) +
                  QStringLiteral("</b>:<BR><BR>") + EscapeAlertText(QFileInfo(file).completeBaseName()) +
                  QStringLiteral("<BR><BR><A href=\"ztnoterecd://") + EscapeAlertText(file) +
                  QStringLiteral("\"><b>Show ZtNote...</b></A><BR><BR><BR>"),
              true);
}

void TSmallMain::WMFlagMenu()
{
    if (dm)
        dm->WMFlagMenu(CursorPos());
}

void TSmallMain::WMChooseFolderIcon()
{
    if (dm)
        dm->WMChooseFolderIcon();
}

void TSmallMain::WMTrayIcon()
{
    if (!dm)
        return;
    // Setting 0 toggles the bar. Setting 1 shows the current section and brings the main window to
    // the front. Any other value makes the click do nothing.
    if (dm->Options.SysTrayClickAction == 0) {
        if (FBarHidden)
            showBar();
        else
            hideBar();
    } else if (dm->Options.SysTrayClickAction == 1) {
        showSection(dm->CurrentSection());
        if (Main) {
            Main->raise();
            Main->activateWindow();
        }
    }
}

namespace {

// The status caption of a section window: the text, a blank after it, and
// the picture (list and index) as the label's properties for the bar to draw.
void setStatusCaption(TBaseSubForm* window, const QString& text, const char* list, int image)
{
    // A section window may have no caption label, and the text is then dropped.
    QLabel* caption = window->StatusBarCaption();
    if (!caption)
        return;
    caption->setText(text + u' ');
    caption->setProperty("imageList", QString::fromLatin1(list));
    caption->setProperty("imageIndex", image);
}

}  // namespace

void TSmallMain::SetStatusText(const QString& Text)
{
    showStatusText(Text, 453);
}

void TSmallMain::showStatusText(const QString& Text, int TextImage)
{
    if (!dm)
        return;
    TBaseSubForm* window = dm->SectionWindow(dm->CurrentSection());
    if (!window)
        return;
    QString text = Text;
    // A carriage return becomes a blank and a line feed vanishes, so "a\r\nb" gives "a b" with a
    // single blank. The caption has one line only.
    text.replace(u'\r', u' ');
    text.remove(u'\n');
    // Empty text, as when the pointer leaves a menu entry, goes on to the state of the database
    // below.
    if (!text.isEmpty()) {
        setStatusCaption(window, text, "Small", TextImage);
        return;
    }
    // A database with a file name is shown by that name, any other connected one by its database
    // name.
    if (dm->Connected() && !dm->DatabaseFileName().isEmpty())
        text = QStringLiteral("Current Database: ") + dm->DatabaseFileName();
    else if (dm->Connected())
        text = QStringLiteral("Connected to: ") + dm->DatabaseName();
    else
        text = QStringLiteral("No Database is connected");
    setStatusCaption(window, text, "Main16", 6);
}

void TSmallMain::DisplayAppHint()
{
    // While mail is being worked on, its own status text stays. The hint is kept in FAppHint but
    // not shown.
    if (MailBusy && MailBusy())
        return;
    showStatusText(FAppHint, 19);
}

// Gathers the questions and tasks of leaving the program as steps; none of them runs before
// RunExitCheck is called. A step that returns false means the user wants to stay, and closeEvent
// then refuses the close.
bool TSmallMain::FormCloseQuery()
{
    TExitSteps steps;
    steps.Confirm = [] {
        if (!dm || !dm->Options.ConfirmZentvExit)
            return true;
        return DynaMessCustom2DontShow(dm->Options.ConfirmZentvExit, mkConfirmation,
                                       QStringLiteral("Are you sure you want to completely exit Zentavo"), {},
                                       QStringLiteral("&Exit Zentavo"), QStringLiteral("Do &Not Exit")) == mrYesSlot;
    };
    steps.CloseEditors = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Goes through the windows from the last to the first. Only visible editors with unsaved
        // changes are closed here, and a close that is refused stops the exit. The cast gives null
        // for windows that are no editors.
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
            const auto* editor = dynamic_cast<const TUnsavedEditor*>(*it);
            if (editor && (*it)->isVisible() && editor->HasUnsavedChanges() && !(*it)->close())
                return false;
        }
        return true;
    };
    steps.CloseSectionWindows = [] {
        // In forms mode 0 the main window is what has to close, and having none counts as closed.
        // In the other modes the section windows are closed one by one through dm.
        if (!dm || dm->FormsMode() == 0)
            return !Main || Main->close();
        return dm->CloseSectionWindows(true);
    };
    steps.CloseExplorer = [] {
        QWidget* explorer = dm ? dm->ToolWindow(QStringLiteral("TFilesExplorer")) : nullptr;
        return !explorer || !explorer->isVisible() || explorer->close();
    };
    steps.EmptyTrash = [this] {
        if (!dm || !dm->Options.AlwaysEmptyTrash)
            return;
        // The bar's own function, when set, takes the place of the module's.
        if (EmptyDeletedItemsFolder)
            EmptyDeletedItemsFolder();
        else
            dm->EmptyDeletedItemsFolder();
    };
    // The bar's settings live in the same file: one failure is told once.
    bool settingsFailed = false;
    // The steps capture this local flag by reference. That works because RunExitCheck has returned
    // before the flag goes out of scope, so the steps must not be kept for later.
    steps.SaveSettings = [&settingsFailed] {
        if (!dm)
            return;
        try {
            dm->SaveSettings();
        } catch (const EFileStreamError& e) {
            settingsFailed = true;
            DynaMessOK(mkError, QStringLiteral("The settings could not be saved: %1").arg(QString::fromUtf8(e.what())));
        }
    };
    steps.SaveDatabaseState = [] {
        if (dm)
            dm->SaveOpenDatabaseState();
    };
    steps.SaveBarSettings = [this, &settingsFailed] {
        // Stops the repainting during the exit. If the bar stays after all, the next mouse move
        // starts the timer again.
        HoverTimer->stop();
        try {
            SaveMiniBarSettings();
        } catch (const EFileStreamError& e) {
            if (!settingsFailed)
                DynaMessOK(mkError, QStringLiteral("The settings could not be saved: %1")
                                        .arg(QString::fromUtf8(e.what())));
        }
    };
    return RunExitCheck(steps);
}

void TSmallMain::exitProgram()
{
    // Set first, so a close event that follows is accepted at once and does not ask the user
    // again.
    FExitAllowed = true;
    Balloon->HideBalloon();
    // Ends the program's loop (the start-up listens for finished), also
    // when the bar is hidden.
    done(QDialog::Rejected);
}

// ---- Global hot keys.

void TSmallMain::RegisterHotKeys()
{
    for (int id = 1; id <= 4; ++id) {
        // Dropped even when the key will not be set again, so switching off or changing a key in
        // the settings takes effect. Ids run from 1 to 4 and the options from 0 to 3, hence id -
        // 1.
        HotKeys->Unregister(id);
        if (!dm || !dm->Options.UseHotkey[size_t(id - 1)])
            continue;
        const std::optional<QKeyCombination> key = HotKeyFromText(dm->Options.HotkeyText[size_t(id - 1)]);
        if (!key)
            continue;
        // The text is rewritten in the program's own spelling of the combination. Text that cannot
        // be read never gets here and stays as the user typed it.
        dm->Options.HotkeyText[size_t(id - 1)] = HotKeyText(*key);
        // A combination another program holds stays without its action.
        HotKeys->Register(id, *key);
    }
}

void TSmallMain::UnregisterHotKeys()
{
    for (int id = 1; id <= 4; ++id)
        HotKeys->Unregister(id);
}

void TSmallMain::WMHotKey(int Id)
{
    // The id becomes an index below, so anything outside 1 to 4 has to stop here.
    if (!dm || Id < 1 || Id > 4)
        return;
    RunHotKeyAction(dm->Options.HotkeyAction[size_t(Id - 1)]);
}

namespace {

// The section each section code of the hot-key table shows.
int hotKeySection(int Code)
{
    // Look the numbers up rather than work them out: codes 20 to 26 give sections 1 to 7, but 27
    // gives 9 and 28 gives 0. Section 8 has no code here.
    static const std::pair<int, int> sections[] = {{20, 1}, {21, 2}, {22, 3},  {23, 4},  {24, 5},  {25, 6},
                                                   {26, 7}, {27, 9}, {28, 0},  {29, 11}, {30, 10}, {42, 13},
                                                   {43, 12}};
    for (const auto& [code, section] : sections)
        if (code == Code)
            return section;
    // Section 0 is a real one, so "none" has to be negative and callers test for >= 0.
    return -1;
}

} // namespace

void TSmallMain::RunHotKeyAction(int Code)
{
    // Indexed by the code itself, so 6 runs "actAddNewAppointment". The nulls keep the places of 0
    // and 3: code 3 opens a menu in the switch below, and 0 does nothing.
    static const char* const itemActions[] = {nullptr,          "actAddBookmark",       "actNewZtNote",
                                              nullptr,          "actAddNewMail",        "actAddNewContact",
                                              "actAddNewAppointment", "actAddNewTask"};
    if (Code >= 1 && Code <= 7 && itemActions[Code]) {
        if (RunModuleAction)
            RunModuleAction(QString::fromLatin1(itemActions[Code]));
        return;
    }
    if (const int section = hotKeySection(Code); section >= 0) {
        showSection(section);
        // A hot key usually comes while another program has the focus, so showing the section
        // alone would leave the main window behind it.
        if (Main)
            ForceForegroundWindow(Main);
        return;
    }
    switch (Code) {
    // No click or button gives a place here, so menus called by hot key open at the top left of
    // the screen.
    case 3: popup(ReopenZtNoteSubmenu, QPoint(0, 0)); return;
    case 10:
        if (Main) {
            if (Main->isMinimized())
                Main->showNormal();
            else
                Main->showMinimized();
        }
        return;
    case 40: popup(GoToBookmarkSubmenu, QPoint(0, 0)); return;
    case 41:
        if (dm && dm->ToolsSubmenuItem)
            popup(dm->ToolsSubmenuItem, QPoint(0, 0));
        return;
    case 50:
        if (!dm)
            return;
        // Has to be set before the action runs, so that the action finds it.
        dm->MailCheckAccountIndex = -1;
        if (RunModuleAction)
            RunModuleAction(QStringLiteral("actStartCheckingMails"));
        return;
    default: return;
    }
}

// ---- Drops.

namespace {

// An empty URL means that the drop held no web address. Title is empty when the source gave none.
struct TDroppedLink {
    QString URL;
    QString Title;
};

// The web address a drop carries, with its title: a browser's
// "text/x-moz-url" (address and title on two lines, UTF-16), else the first
// address of the URI list, else the plain text when it is one address.
TDroppedLink droppedLink(const QMimeData& Data)
{
    if (Data.hasFormat(QStringLiteral("text/x-moz-url"))) {
        const QByteArray bytes = Data.data(QStringLiteral("text/x-moz-url"));
        // The size is in bytes and the text in 16-bit units, hence the division by 2; an odd last
        // byte is left out. The length is given because the data need not end in a zero.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                                bytes.size() / 2);
        const QStringList lines = text.split(u'\n');
        const QString url = lines.value(0).trimmed();
        // If the first line is no web address, the other forms are still tried. Zero characters
        // are taken out of the title, since some sources end the data with one.
        if (IsWebAddress(url))
            return {url, lines.value(1).trimmed().remove(QChar(0))};
    }
    for (const QUrl& url : Data.urls())
        if (IsWebAddress(url.toString()))
            return {url.toString(), {}};
    const QString text = Data.text().trimmed();
    if (IsWebAddress(text) && !text.contains(u'\n') && !text.contains(u' '))
        return {text, {}};
    return {};
}

// Looks only at the kinds of data offered, as it is asked on every move of the drag. Whether they
// hold a web address is found out in dropEvent.
bool acceptsDrop(const QMimeData* Data)
{
    return dm && dm->Connected() && Data &&
           (Data->hasText() || Data->hasUrls() || Data->hasFormat(QStringLiteral("text/x-moz-url")));
}

} // namespace

void TSmallMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSmallMain::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSmallMain::dropEvent(QDropEvent* event)
{
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // Accepted before the content is read, so a drop without a web address is answered too and
    // then simply has no effect.
    event->acceptProposedAction();
    // Copied out now, because the event's data cannot be used once this method has returned, while
    // the queued call runs later.
    const TDroppedLink link = droppedLink(*event->mimeData());
    if (link.URL.isEmpty())
        return;
    // The editor opens once the source program has its drop answered.
    QMetaObject::invokeMethod(
        this, [this, link] { WMDroppedLink(link.URL, link.Title); }, Qt::QueuedConnection);
}

void TSmallMain::WMDroppedLink(const QString& URL, const QString& Title)
{
    // Tested again, since the database may have been closed between the drop and this queued call.
    if (!dm || !dm->Connected())
        return;
    if (dm->AddBookmarkForUrl)
        dm->AddBookmarkForUrl(URL, Title, 0);
    else
        DynaMessOK(mkInformation, QStringLiteral("Adding bookmarks is not available in this version of Zentavo yet."));
}

// ---- The bookmark and notes-folder menus.

void TSmallMain::URLsItemDrawHint(QAction* Item, QImage& HintBitmap, bool& UseDefault, QString& HintText)
{
    // Items without a bookmark id, such as "(no bookmarks)", give 0. On this early return the
    // other arguments stay untouched, so the caller's default hint applies.
    const int id = Item ? Item->data().toInt() : 0;
    if (id <= 0 || !dm || !dm->Connected() || !dm->Bookmarks || !dm->Bookmarks->GetActive())
        return;
    try {
        const std::optional<TBookmarkHintData> bookmark = ReadBookmarkHintData(*dm->Bookmarks, id);
        if (!bookmark) {
            UseDefault = false;
            HintText = QStringLiteral("Unavailable");
            return;
        }
        const TBookmarkHint hint = PaintBookmarkHint(*bookmark, font(), QApplication::palette());
        if (hint.UseDefault)
            return;
        UseDefault = false;
        HintText = hint.Text;
        HintBitmap = hint.Bitmap;
    } catch (...) {
        // Whatever goes wrong while reading or painting ends here as a "?" hint, so no exception
        // passes through the menu's hover handling. The bitmap is cleared, as it may have been set
        // already.
        UseDefault = false;
        HintText = QStringLiteral("?");
        HintBitmap = QImage();
    }
}

void TSmallMain::showBookmarkHint(QAction* Item)
{
    // These are the default hint: the item's tool tip, which is the bookmark's address, shown as
    // text. URLsItemDrawHint changes them only when it has something better.
    QImage bitmap;
    bool useDefault = true;
    QString text = Item ? Item->toolTip() : QString();
    URLsItemDrawHint(Item, bitmap, useDefault, text);
    // Made at the first hint and used again for all later ones. It belongs to the bar and is
    // hidden when the menu closes.
    if (!FBookmarkHint) {
        auto* label = new QLabel(this, Qt::ToolTip);
        label->setObjectName(QStringLiteral("BookmarkHint"));
        FBookmarkHint = label;
    }
    auto* label = static_cast<QLabel*>(FBookmarkHint);
    // Set off from the cursor, so the hint does not lie under the pointer and cover the entry.
    const QPoint at = CursorPos() + QPoint(16, 16);
    if (!useDefault && !bitmap.isNull()) {
        // Picture and text hint exclude each other, so the one left from the entry before is taken
        // away first. The other branch hides the label for the same reason.
        QToolTip::hideText();
        label->setPixmap(QPixmap::fromImage(bitmap));
        label->adjustSize();
        label->move(at);
        label->show();
        return;
    }
    label->hide();
    if (!text.isEmpty())
        QToolTip::showText(at, text, GoToBookmarkSubmenu);
}

// Fills the menu anew at each opening, either through the module's own function or from the
// Bookmarks table. Each item carries the id in its data for the painted hint and the address as
// its tool tip.
void TSmallMain::FillGoToBookmarkMenu()
{
    for (QAction* action : GoToBookmarkSubmenu->actions()) {
        GoToBookmarkSubmenu->removeAction(action);
        action->deleteLater();
    }
    if (dm && dm->sbmGoToURLsPopup) {
        dm->sbmGoToURLsPopup(GoToBookmarkSubmenu);
        return;
    }
    int listed = 0;
    if (dm && dm->Connected() && dm->Bookmarks && dm->Bookmarks->GetActive()) {
        try {
            TVelmDB& db = *dm->Zentv;
            // The names are put between the quotes the open database uses, which may differ from
            // one kind of database to another.
            auto quoted = [&db](const char* name) { return db.OpenQuote() + name + db.CloseQuote(); };
            TVelmDBQuery bookmarks(&db);
            bookmarks.GetSQL()->SetText("SELECT " + quoted("id") + ", " + quoted("FolderId") + ", " + quoted("Title") +
                                        ", " + quoted("URL") + " FROM " + quoted("Bookmarks") + " ORDER BY " +
                                        quoted("Title") + ";");
            bookmarks.Open();
            for (bookmarks.First(); !bookmarks.GetEof(); bookmarks.Next()) {
                const int folder = bookmarks.GetAsInteger("FolderId");
                // A negative index means that the user may not see the folder, so its bookmarks
                // are left out of the menu.
                if (dm->GetAllowedFolderIndex(folder) < 0)
                    continue;
                const QString url = bookmarks.GetAsWideString("URL");
                QString title = bookmarks.GetAsWideString("Title");
                // A bookmark without a title is listed under its address, so no entry is blank.
                if (title.isEmpty())
                    title = url;
                // "&" in a title is no accelerator.
                QAction* item = GoToBookmarkSubmenu->addAction(QString(title).replace(u'&', QStringLiteral("&&")));
                item->setData(bookmarks.GetAsInteger("id"));
                item->setToolTip(url);
                // A bookmark's address is stored data (imported, synchronised):
                // its command links ask as a document's do.
                connect(item, &QAction::triggered, this, [this, url] {
                    if (LinkOutlet)
                        LinkOutlet(url, TLinkSource::Document);
                });
                ++listed;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "The bookmarks could not be listed: %s\n", e.what());
        }
    }
    // Also reached when reading failed. Entries added before the failure stay, and this line
    // appears only if there are none.
    if (listed == 0) {
        QAction* none = GoToBookmarkSubmenu->addAction(QStringLiteral("(no bookmarks)"));
        none->setEnabled(false);
    }
}

void TSmallMain::FillNotesFolderMenu()
{
    for (QAction* action : NotesFolderSubmenu->actions()) {
        NotesFolderSubmenu->removeAction(action);
        action->deleteLater();
    }
    if (dm && dm->sbmZtNotesFilesPopup) {
        dm->sbmZtNotesFilesPopup(NotesFolderSubmenu);
        return;
    }
    // A disabled placeholder for when the module has set no function to fill the menu.
    QAction* none = NotesFolderSubmenu->addAction(QStringLiteral("(notes folder)"));
    none->setObjectName(QStringLiteral("sbmZtNotesFiles"));
    none->setEnabled(false);
}

// ---- Qt events.

void TSmallMain::keyPressEvent(QKeyEvent* event)
{
    // The main window is no dialog: Esc does not close it.
    if (event->key() == Qt::Key_Escape)
        return;
    TWinMagnetForm::keyPressEvent(event);
}

void TSmallMain::closeEvent(QCloseEvent* event)
{
    // The questions have been answered already, so a second close passes without asking again.
    if (FExitAllowed) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    // Accepting the event closes only this window; the program's loop is ended by exitProgram.
    exitProgram();
}

void TSmallMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Copies the pixels together with their alpha. The usual mode would blend the picture over
    // what was there, and its transparent parts would not come out transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, FComposed);
}

void TSmallMain::mouseMoveEvent(QMouseEvent* event)
{
    BarMouseMove(event->position().toPoint());
}

void TSmallMain::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        BarMousePress(event->position().toPoint());
}

void TSmallMain::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        BarMouseRelease(event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        BarRightRelease(event->position().toPoint());
}

void TSmallMain::showEvent(QShowEvent* event)
{
    TWinMagnetForm::showEvent(event);
    // The constructor built the bar before the settings were read, so the first showing builds it
    // again with the loaded options. The flag is set first, so that a show event during the
    // rebuild does not start another.
    if (!FFirstShown) {
        FFirstShown = true;
        RebuildBar();
    }
    PaintLayered();
}

void TSmallMain::changeEvent(QEvent* event)
{
    TWinMagnetForm::changeEvent(event);
    // A minimise from the system hides the bar, as "Hide MiniBar" does.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !FBarHidden)
        QTimer::singleShot(0, this, [this] {
            // Tested again because the state may have changed since the event, which is left to
            // finish before the bar is hidden.
            if (isMinimized() && !FBarHidden)
                hideBar();
        });
}

bool TSmallMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // The same tip can arrive many times while the pointer moves, and only a change is shown.
        if (tip != FAppHint) {
            FAppHint = tip;
            DisplayAppHint();
        }
    }
    // The event is only watched and goes on to its receiver as usual, so other users of status
    // tips still get it.
    return TWinMagnetForm::eventFilter(watched, event);
}
