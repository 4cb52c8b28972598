// What both reminder windows share (see reminder_pane.h).
#include "sections/calendar/window/reminder_pane.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/program_resources.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>

namespace {

// place() sets the splitter strip to this many pixels and takes the same amount off the height
// left for the list.
constexpr int kSplitterHeight = 6;

}  // namespace

// Reparents List to the pane, so Qt deletes it together with the pane. There is no layout object:
// place() sets each child's geometry by hand and dereferences all of them, so its first call has
// to stay after the last child is created.
TReminderPane::TReminderPane(QWidget* List, QWidget* Parent) : QWidget(Parent), FList(List)
{
    FList->setParent(this);
    SplitterReminderDet = new TVelmSplitter(this);
    SplitterReminderDet->setObjectName(QStringLiteral("SplitterReminderDet"));
    SplitterReminderDet->SetAlign(alBottom);
    // A height of 1 is what place() gives a shrunken panel, so it is not remembered; otherwise the
    // height to return to would be lost.
    SplitterReminderDet->OnMoved = [this] {
        if (!SplitterReminderDet->Shrunken() && PanelReminderDet->height() > 1)
            FPanelHeight = PanelReminderDet->height();
        place();
    };
    PanelReminderDet = new QWidget(this);
    PanelReminderDet->setObjectName(QStringLiteral("PanelReminderDet"));
    SetControlAlign(PanelReminderDet, alBottom);
    Notes = new TvelmRichView(PanelReminderDet);
    Notes->setObjectName(QStringLiteral("rvNotes"));
    // Links in the notes open through the data module.
    Notes->onJump = [this](const QString&, const ItemHit& Hit) {
        // Without a data module a click on a link does nothing.
        if (dm)
            dm->rveHomeJump(Notes, Hit);
    };
    place();
}

// Heights below 1 become 1. While the pane is shrunken only the remembered height and the restore
// size change, because place() keeps the panel at 1 pixel.
void TReminderPane::SetPanelHeight(int Height)
{
    FPanelHeight = std::max(1, Height);
    SplitterReminderDet->SetRestoreSize(FPanelHeight);
    place();
}

bool TReminderPane::Shrunken() const
{
    return SplitterReminderDet->Shrunken();
}

void TReminderPane::SetShrunken(bool Value)
{
    SplitterReminderDet->SetShrunken(Value);
    // Set after the change of state, so that the restore size is FPanelHeight whatever the
    // splitter did to it while shrinking.
    SplitterReminderDet->SetRestoreSize(FPanelHeight);
    place();
}

void TReminderPane::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    place();
}

void TReminderPane::place()
{
    const QRect area = rect();
    // Leaves 60 pixels for the list and splitter where it can. A pane 360 high with FPanelHeight
    // 110 gets a panel of 110 and a list of 244; at 150 high the panel is cut to 90 and the list
    // gets 54. FPanelHeight itself is not changed, so a taller window brings the 110 back. The
    // inner max keeps the upper bound from falling below 1, which std::clamp does not allow.
    const int panel = SplitterReminderDet->Shrunken() ? 1 : std::clamp(FPanelHeight, 1, std::max(1, area.height() - 60));
    const int splitterTop = area.height() - panel - kSplitterHeight;
    // In a pane less than 7 pixels high splitterTop is negative, so the list's height stops at 0.
    FList->setGeometry(0, 0, area.width(), std::max(0, splitterTop));
    SplitterReminderDet->setGeometry(0, splitterTop, area.width(), kSplitterHeight);
    PanelReminderDet->setGeometry(0, area.height() - panel, area.width(), panel);
    Notes->setGeometry(PanelReminderDet->rect());
}

// ---- Settings.

void TReminderWindowSettings::Read(TvelmRegistry& Registry)
{
    // A missing value leaves its optional empty, which lets Apply() tell "not stored" from a
    // stored 0.
    auto integer = [&Registry](const char* Name, std::optional<int>& Value) {
        if (Registry.ValueExists(QLatin1String(Name)))
            Value = Registry.ReadInteger(QLatin1String(Name));
    };
    integer("Top", Top);
    integer("Left", Left);
    integer("Width", Width);
    integer("Height", Height);
    integer("SnoozeTime.index", SnoozeIndex);
    integer("PanelReminderDet.height", PanelHeight);
    if (Registry.ValueExists(QStringLiteral("SplitterReminderDet.shrunken")))
        Shrunken = Registry.ReadBool(QStringLiteral("SplitterReminderDet.shrunken"));
}

void TReminderWindowSettings::Write(TvelmRegistry& Registry) const
{
    // An empty optional writes nothing, so a value already in the section stays as it was.
    auto integer = [&Registry](const char* Name, const std::optional<int>& Value) {
        if (Value)
            Registry.WriteInteger(QLatin1String(Name), *Value);
    };
    integer("Top", Top);
    integer("Left", Left);
    integer("Width", Width);
    integer("Height", Height);
    integer("SnoozeTime.index", SnoozeIndex);
    const bool shrunken = Shrunken.value_or(false);
    Registry.WriteBool(QStringLiteral("SplitterReminderDet.shrunken"), shrunken);
    if (!shrunken)
        integer("PanelReminderDet.height", PanelHeight);
}

TReminderWindowSettings TReminderWindowSettings::Capture(const QWidget& Window, const TReminderPane& Pane, int SnoozeIndex)
{
    TReminderWindowSettings settings;
    settings.Top = Window.y();
    settings.Left = Window.x();
    settings.Width = Window.width();
    settings.Height = Window.height();
    settings.SnoozeIndex = SnoozeIndex;
    settings.Shrunken = Pane.Shrunken();
    settings.PanelHeight = Pane.PanelHeight();
    return settings;
}

void TReminderWindowSettings::Apply(QWidget& Window, TReminderPane& Pane) const
{
    QRect place = Window.geometry();
    if (Left)
        place.moveLeft(*Left);
    if (Top)
        place.moveTop(*Top);
    // setWidth() and setHeight() keep the top left corner, so the position set above holds. A
    // stored width of 100 with a minimum of 200 gives 200.
    if (Width)
        place.setWidth(std::max(Window.minimumWidth(), *Width));
    if (Height)
        place.setHeight(std::max(Window.minimumHeight(), *Height));
    Window.setGeometry(place);
    // The height goes first because SetShrunken() hands FPanelHeight to the splitter as its
    // restore size.
    if (PanelHeight)
        Pane.SetPanelHeight(*PanelHeight);
    if (Shrunken)
        Pane.SetShrunken(*Shrunken);
}

// ---- Notes and pictures.

void ShowReminderNotes(RichView& View, const QString& Notes)
{
    ApplyRichViewTheme(View);
    if (!dm)
        return;
    // The test is exact: XML with a blank before the declaration is shown as plain text.
    if (Notes.startsWith(QLatin1String("<?xml")))
        dm->ShowNoteXML(&View, Notes);
    else
        dm->ShowPlainNoteText(&View, Notes);
}

QIcon ProgramPngIcon(const QString& Name)
{
    const QByteArray png = FindProgramResource(QStringLiteral("PNGICON"), Name);
    QPixmap pixmap;
    if (png.isEmpty() || !pixmap.loadFromData(png, "PNG"))
        return {};
    return QIcon(pixmap);
}

QIcon ReminderPicture(int Index)
{
    return ProgramPngIcon(NumberedResourceName(QStringLiteral("REMALM_"), Index));
}

void WithReminderSettings(const char* Section, bool Write, const std::function<void(TvelmRegistry& Registry)>& Step)
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        const QString section = QLatin1String(Section);
        // When reading, a section that does not exist ends here and Step is not run, so the
        // caller's defaults stand.
        if (!registry.OpenKey(section, Write) || (!Write && !registry.KeyExists(section)))
            return;
        // An exception derived from std::exception that Step throws also ends in the handler
        // below, and UpdateFile() is then skipped.
        Step(registry);
        if (Write)
            registry.UpdateFile();
    } catch (const std::exception& error) {
        qWarning("The window settings of section %s were not %s: %s", Section, Write ? "saved" : "read", error.what());
    }
}

QAction* MakeReminderAction(QWidget* Owner, const char* Name, const char* Caption, const char* Hint, int Picture)
{
    auto* action = new QAction(ReminderPicture(Picture), QString::fromLatin1(Caption), Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(QString::fromLatin1(Hint));
    action->setStatusTip(QString::fromLatin1(Hint));
    return action;
}
