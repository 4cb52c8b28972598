// The data module's theme commands: the "Set Theme To..." menu with its
// colour palette, the theme and font commands, the rich-text colour table,
// Do Not Disturb and the calendar's automatic refresh switch (see dm.h).
#include "app/datamodule/dm.h"
#include "app/datamodule/theme_colors.h"

#include "app/datamodule/theme_palette.h"
#include "app/sections/section_codes.h"
#include "app/settings/app_settings.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/font_dialog.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

// The palette's own colour for the Velm theme.
constexpr TColor kVelmThemeColor = 0xE0D0C8;
// Both the size a font dialog opens on and the limits it is given come from these two, so it does
// not open on a size outside its own range. A stored 14 is offered as 12 and a stored 2 as 4.
constexpr int kFontSizeMin = 4;
constexpr int kFontSizeMax = 12;

}  // namespace

// Makes the commands first, then the menu that holds them, since addAction needs the finished
// actions. Until this has run ThemeColorPalette and the action pointers may be unset, which is why
// ApplyThemeSettings and the two Update methods test them for null.
void Tdm::makeThemeActions()
{
    // Action is a reference to the module's own pointer, so the call fills the member itself. The
    // module is the QObject parent and deletes the action with itself.
    auto make = [this](QAction*& Action, const char* Name, const char* Category, const char* Caption,
                       const char* Hint) {
        Action = new QAction(QString::fromLatin1(Caption), this);
        Action->setObjectName(QString::fromLatin1(Name));
        Action->setProperty("category", QString::fromLatin1(Category));
        Action->setToolTip(QString::fromLatin1(Hint));
        Action->setStatusTip(QString::fromLatin1(Hint));
        RegisterSliceAction(Action);
    };
    make(actThemeSetToVelm, "actThemeSetToVelm", "Theme", "Velm Theme", "Velm Theme");
    make(actThemeSetWindows, "actThemeSetWindows", "Theme", "Reset to Windows Style", "Reset to Windows Style");
    make(actThemeCustom, "actThemeCustom", "Theme", "Other Color...", "Other Color...");
    make(actChangeBaseFont, "actChangeBaseFont", "Theme", "Change Base Font", "Change Base Font");
    make(actChangeMenuFont, "actChangeMenuFont", "Theme", "Change Menu and Toolbar Font",
         "Change Menu and Toolbar Font");
    make(actDoNotDisturb, "actDoNotDisturb", "Tools", "Do Not Disturb",
         "Do Not Disturb - Reminder Alarms and Events are Enabled");
    make(actAutoRefreshCalendar, "actAutoRefreshCalendar", "Calendar", "Auto Refresh Calendar",
         "Auto Refresh Calendar");
    // Without this the setChecked calls below would show no mark in the menu.
    actAutoRefreshCalendar->setCheckable(true);
    connect(actThemeSetToVelm, &QAction::triggered, this, [this] { actThemeSetToVelmExecute(); });
    connect(actThemeSetWindows, &QAction::triggered, this, [this] { actThemeSetWindowsExecute(); });
    connect(actThemeCustom, &QAction::triggered, this, [this] { actThemeCustomExecute(); });
    connect(actChangeBaseFont, &QAction::triggered, this, [this] { actChangeBaseFontExecute(); });
    connect(actChangeMenuFont, &QAction::triggered, this, [this] { actChangeMenuFontExecute(); });
    connect(actDoNotDisturb, &QAction::triggered, this, [this] { actDoNotDisturbExecute(); });
    connect(actAutoRefreshCalendar, &QAction::triggered, this, [this] { actAutoRefreshCalendarExecute(); });
    // Both commands depend on who is signed in, which changes long after this point, so their
    // state is worked out again in this callback and not fixed here.
    ActionUpdates.push_back([this] {
        actDoNotDisturbUpdate();
        actAutoRefreshCalendarUpdate();
    });

    // The menu has no parent widget: FThemeMenu owns it, and ThemeSubmenuItem is a plain pointer
    // to the same menu that must not be deleted.
    FThemeMenu = std::make_unique<QMenu>(QStringLiteral("Set Theme To..."));
    ThemeSubmenuItem = FThemeMenu.get();
    ThemeSubmenuItem->setObjectName(QStringLiteral("ThemeSubmenuItem"));
    // Other menus take the submenu in through its menuAction, which is a separate object from the
    // QMenu, so the name is set on both.
    ThemeSubmenuItem->menuAction()->setObjectName(QStringLiteral("ThemeSubmenuItem"));
    ThemeSubmenuItem->addAction(actThemeSetToVelm);
    ThemeSubmenuItem->addAction(actThemeSetWindows);
    ThemeSubmenuItem->addSeparator();
    // The module's palette holds the colour; the menus show grids of it.
    FThemePalette = std::make_unique<TThemeColorPalette>();
    ThemeColorPalette = FThemePalette.get();
    // The colour commands only call SetColor on the palette and rely on this callback to store the
    // colour and repaint the windows.
    ThemeColorPalette->OnChange = [this] { ThemeColorPaletteChange(); };
    ThemeSubmenuItem->addAction(new TThemePaletteAction(*ThemeColorPalette, ThemeSubmenuItem));
    ThemeSubmenuItem->addSeparator();
    ThemeSubmenuItem->addAction(actThemeCustom);
    ThemeSubmenuItem->addAction(actChangeBaseFont);
    ThemeSubmenuItem->addAction(actChangeMenuFont);
    ThemeSubmenuItem->addSeparator();
    // No handler is connected: choosing the item just closes the menu, as a click on any plain
    // menu item does.
    ThemeSubmenuItem->addAction(QStringLiteral("Cancel"));
    RegisterSliceAction(ThemeSubmenuItem->menuAction());
}

// The column comes first, then the row, both from 0: column 5, row 1 is the Velm theme's colour. A
// cell outside the 6 by 7 grid gives clBtnFace.
TColor Tdm::velmColorSetGetColorInfo(int Col, int Row) { return VelmColorSetColor(Col, Row); }

void Tdm::InitColorTables() { RichTextColors = RichTextColorTable(); }

// Copies the stored options into the live ThemePalette without repainting a window;
// ApplyThemeToAllWindows does that when it is called.
void Tdm::ApplyThemeSettings()
{
    ThemePalette.BtnFace = TColor(Options.MainThemeColor);
    ThemePalette.UIFontName = Options.MainThemeFontName;
    ThemePalette.UIFontSize = Options.MainThemeFontSize;
    ThemePalette.MenuFontName = Options.MainThemeMenuFontName;
    ThemePalette.MenuFontSize = Options.MainThemeMenuFontSize;
    DatabaseState.MainThemeColor = Options.MainThemeColor;
    // Shown without applying: the start applies the theme once, later.
    if (ThemeColorPalette)
        ThemeColorPalette->ShowColor(ThemePalette.BtnFace);
    // Caption and icon follow Options.DoNotDisturb, which may have changed together with the theme
    // options.
    actDoNotDisturbUpdate();
}

// Runs through OnChange after a colour is chosen. The three copies of the colour are written
// before the windows are told, so they repaint from the new value and the settings agree with the
// screen.
void Tdm::ThemeColorPaletteChange()
{
    const TColor colour = ThemeColorPalette->Color();
    ThemePalette.BtnFace = colour;
    Options.MainThemeColor = colour;
    DatabaseState.MainThemeColor = colour;
    ApplyThemeToAllWindows();
}

void Tdm::actThemeSetToVelmExecute()
{
    // The menu font goes in before SetColor, because SetColor is what applies the theme; set
    // afterwards, the font would wait for the next change. The base font stays as it is.
    ThemePalette.MenuFontName = Options.MainThemeMenuFontName = QStringLiteral("Segoe UI");
    ThemePalette.MenuFontSize = Options.MainThemeMenuFontSize = 8;
    // The colour holds blue in its high byte, so 0xE0D0C8 shows as #c8d0e0.
    ThemeColorPalette->SetColor(kVelmThemeColor);
}

void Tdm::actThemeSetWindowsExecute()
{
    ThemePalette.MenuFontName = Options.MainThemeMenuFontName = QStringLiteral("MS Shell Dlg 2");
    ThemePalette.MenuFontSize = Options.MainThemeMenuFontSize = 8;
    // BtnFace keeps the symbolic clBtnFace here, not a fixed colour, which is why
    // actThemeCustomExecute resolves it before offering it.
    ThemeColorPalette->SetColor(clBtnFace);
}

void Tdm::actThemeCustomExecute()
{
    // The dialog reads its starting colour from this variable and leaves the choice in it. On
    // Cancel the variable is dropped and the palette is not touched.
    int32_t colour = int32_t(ResolveColor(ThemePalette.BtnFace));
    if (ExecuteColorDialog(colour))
        ThemeColorPalette->SetColor(TColor(uint32_t(colour)));
}

// Name and Size go in as the current font and are overwritten only when the dialog is accepted. An
// empty name or a size of 0 stands for "not set" and opens the dialog on the base font's value.
bool Tdm::chooseThemeFont(QString& Name, int& Size)
{
    TFontDialog dialog;
    dialog.Font = QFont(MapFontFamily(Name.isEmpty() ? ThemePalette.UIFontName : Name));
    dialog.Font.setPointSize(std::clamp(Size > 0 ? Size : ThemePalette.UIFontSize, kFontSizeMin, kFontSizeMax));
    dialog.Color = ToQColor(ThemePalette.WindowText);
    dialog.MinSize = kFontSizeMin;
    dialog.MaxSize = kFontSizeMax;
    if (!dialog.Execute())
        return false;
    // The dialog was opened on the family MapFontFamily gave, so the name handed back can differ
    // from the one passed in.
    Name = dialog.Font.family();
    Size = dialog.Font.pointSize();
    return true;
}

void Tdm::actChangeBaseFontExecute()
{
    QString name = ThemePalette.UIFontName;
    int size = ThemePalette.UIFontSize;
    if (!chooseThemeFont(name, size))
        return;
    ThemePalette.UIFontName = Options.MainThemeFontName = name;
    ThemePalette.UIFontSize = Options.MainThemeFontSize = size;
    ApplyThemeToAllWindows();
}

// Works on copies, so a cancelled dialog leaves an unset menu font unset, although the dialog
// itself opened on the base font.
void Tdm::actChangeMenuFontExecute()
{
    QString name = ThemePalette.MenuFontName;
    int size = ThemePalette.MenuFontSize;
    if (!chooseThemeFont(name, size))
        return;
    ThemePalette.MenuFontName = Options.MainThemeMenuFontName = name;
    ThemePalette.MenuFontSize = Options.MainThemeMenuFontSize = size;
    ApplyThemeToAllWindows();
}

void Tdm::actDoNotDisturbExecute()
{
    // The option is flipped even when there is no scheduler storage yet; the reminders are told
    // only if it exists. Active is the opposite of the option: Do Not Disturb on means reminders
    // inactive.
    Options.DoNotDisturb = !Options.DoNotDisturb;
    if (TSchedulerStorage* storage = SchedulerDBStorage())
        storage->Reminders().SetActive(!Options.DoNotDisturb);
    actDoNotDisturbUpdate();
}

void Tdm::actDoNotDisturbUpdate()
{
    if (!actDoNotDisturb)
        return;
    // The Folders table must be open and a user signed in, otherwise the command is hidden as well
    // as disabled.
    const bool usable = Folders && Folders->GetActive() && SignedIn();
    actDoNotDisturb->setEnabled(usable);
    actDoNotDisturb->setVisible(usable);
    const TDoNotDisturbLook look = DoNotDisturbLook(Options.DoNotDisturb);
    // An image list too short for this index keeps the icon the action already has.
    if (look.ImageIndex < ImageListMain16->Count())
        actDoNotDisturb->setIcon(ImageListMain16->Icon(look.ImageIndex));
    actDoNotDisturb->setText(look.Caption);
    actDoNotDisturb->setToolTip(look.Hint);
    actDoNotDisturb->setStatusTip(look.Hint);
}

void Tdm::actAutoRefreshCalendarExecute()
{
    Options.AutoRefreshCalendar = !Options.AutoRefreshCalendar;
    // Qt has already flipped the mark of a checkable action when it is clicked; setting it from
    // the option keeps the option as the one source.
    actAutoRefreshCalendar->setChecked(Options.AutoRefreshCalendar);
}

void Tdm::actAutoRefreshCalendarUpdate()
{
    if (!actAutoRefreshCalendar)
        return;
    // A missing calendar section counts as not allowed, so the pointer is tested before its
    // permission is read.
    const TSectionInfo* calendar = SectionInfo(kCalendarSection);
    const bool allowed = SignedIn() && calendar && HasPermission(calendar->Permission);
    actAutoRefreshCalendar->setEnabled(allowed);
    actAutoRefreshCalendar->setVisible(allowed);
    actAutoRefreshCalendar->setChecked(Options.AutoRefreshCalendar);
}
