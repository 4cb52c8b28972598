// The section windows' shared frame parts (see section_frame_parts.h).
#include "foundation/forms/section/section_frame_parts.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/settings/velm_registry.h"

#include <QAction>
#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QToolBar>

#include <algorithm>

// Builds and keeps the frame parts of a section window as free functions that hold no state of
// their own: the widgets, the settings and the placement come in as arguments. The toolbar
// functions open a key for each bar, while the placement functions use whichever key Registry
// already has open, so the caller opens the window's section before calling those. One
// TWindowPlacement carries the window's place: it is read before it is applied, and captured
// before it is written. HasPlacement must be set beforehand, since none of these functions sets
// it.
QLabel* MakeEmptyPaneLine(QWidget* Parent, const QString& Name, const QString& What, const QString& Caption,
                          const std::function<QAction*()>& Command, const std::function<void()>& Update,
                          const QString& Refusal)
{
    auto* line = new QLabel(Parent);
    line->setObjectName(Name);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);  // one line, not half the pane
    line->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    line->setText(What + QStringLiteral(" \u2014 <a href=\"run\">") + Caption + QStringLiteral("</a>"));
    line->hide();
    // The lambda outlives this call, so it holds copies of both functions and the text. With the
    // label as context the connection ends when the label is destroyed; whatever Command and
    // Update refer to must last as long.
    QObject::connect(line, &QLabel::linkActivated, line, [Command, Update, Refusal] {
        // Update comes before the check below, which would otherwise judge the action by an
        // outdated visible or enabled state. Command is asked at each click, so the action may be
        // created after the line.
        if (Update)
            Update();
        QAction* command = Command ? Command() : nullptr;
        if (command && command->isVisible() && command->isEnabled())
            command->trigger();
        else
            DynaMessOK(mkInformation, Refusal);
    });
    return line;
}

QWidget* AddSectionBody(TBaseSubForm& Form, const QString& Name, QObject* Watcher)
{
    auto* body = new QWidget(Form.PanelBodyBack());
    body->setObjectName(Name);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (Watcher)
        body->installEventFilter(Watcher);
    // With a layout of another kind the body is still returned as a child of the panel, but not
    // placed.
    if (auto* layout = qobject_cast<QBoxLayout*>(Form.PanelBodyBack()->layout())) {
        // Runs from the end so that taking an item out does not shift those still to be visited. A
        // spacer left in could share the spare height with the body; takeAt gives up ownership,
        // hence the delete.
        for (int i = layout->count() - 1; i >= 0; --i)
            if (layout->itemAt(i)->spacerItem())
                delete layout->takeAt(i);
        layout->insertWidget(1, body, 1);
    }
    return body;
}

void ShadeRecordTabsPanel(QWidget* Panel)
{
    const QColor face = ToQColor(ThemePalette.BtnFace);
    QPalette palette = Panel->palette();
    // A face of (240, 236, 20) becomes (208, 204, 0); without the lower limit a negative part
    // would make the colour invalid.
    palette.setColor(QPalette::Window,
                     QColor(std::max(0, face.red() - 32), std::max(0, face.green() - 32), std::max(0, face.blue() - 32)));
    Panel->setPalette(palette);
}

void ReadToolbarVisibility(TvelmRegistry& Registry, const QString& Section, std::initializer_list<QToolBar*> Bars)
{
    // A bar without a stored value keeps the visibility it has.
    for (QToolBar* bar : Bars)
        if (Registry.OpenKey(Section + QStringLiteral("\\Toolbar_") + bar->objectName(), false) &&
            Registry.ValueExists(QStringLiteral("Visible")))
            bar->setVisible(Registry.ReadBool(QStringLiteral("Visible")));
}

void WriteToolbarVisibility(TvelmRegistry& Registry, const QString& Section, std::initializer_list<QToolBar*> Bars,
                            QWidget* Window)
{
    // isVisibleTo tells whether the bar would show if Window did. Plain isVisible is false for
    // every bar once Window is hidden, and would store them all as off.
    for (QToolBar* bar : Bars)
        if (Registry.OpenKey(Section + QStringLiteral("\\Toolbar_") + bar->objectName(), true))
            Registry.WriteBool(QStringLiteral("Visible"), bar->isVisibleTo(Window));
}

void ReadWindowPlacement(TvelmRegistry& Registry, TWindowPlacement& Placement)
{
    if (!Placement.HasPlacement)
        return;
    // A missing key leaves Value alone, so what the caller put in Placement serves as the default.
    const auto readInt = [&Registry](const QString& Key, int& Value) {
        if (Registry.ValueExists(Key))
            Value = Registry.ReadInteger(Key);
    };
    if (Registry.ValueExists(QStringLiteral("Maximized")))
        Placement.Maximized = Registry.ReadBool(QStringLiteral("Maximized"));
    if (Placement.Maximized)
        return;
    readInt(QStringLiteral("Top"), Placement.Top);
    readInt(QStringLiteral("Left"), Placement.Left);
    readInt(QStringLiteral("Width"), Placement.Width);
    readInt(QStringLiteral("Height"), Placement.Height);
    // Top and Left are not required: with only Width 800 and Height 600 stored this is true, and
    // the position stays as the caller set it.
    Placement.PlacementRead =
        Registry.ValueExists(QStringLiteral("Width")) && Registry.ValueExists(QStringLiteral("Height"));
}

void WriteWindowPlacement(TvelmRegistry& Registry, const TWindowPlacement& Placement)
{
    if (!Placement.HasPlacement)
        return;
    Registry.WriteBool(QStringLiteral("Maximized"), Placement.Maximized);
    // Sizes written earlier stay in the section, but ReadWindowPlacement skips them while
    // "Maximized" is true.
    if (Placement.Maximized)
        return;
    Registry.WriteInteger(QStringLiteral("Top"), Placement.Top);
    Registry.WriteInteger(QStringLiteral("Left"), Placement.Left);
    Registry.WriteInteger(QStringLiteral("Width"), Placement.Width);
    Registry.WriteInteger(QStringLiteral("Height"), Placement.Height);
}

void ApplyWindowPlacement(QWidget& Window, const TWindowPlacement& Placement)
{
    if (!Placement.HasPlacement)
        return;
    // The flag is added to the present state so that other state flags survive. The sizes below
    // need PlacementRead, which only ReadWindowPlacement sets, so a placement that was merely
    // captured does not move a window.
    if (Placement.Maximized)
        Window.setWindowState(Window.windowState() | Qt::WindowMaximized);
    else if (Placement.PlacementRead && Placement.Width > 0 && Placement.Height > 0)
        Window.setGeometry(Placement.Left, Placement.Top, Placement.Width, Placement.Height);
}

void CaptureWindowPlacement(const QWidget& Window, TWindowPlacement& Placement)
{
    // HasPlacement is not looked at here. For a maximized window the sizes already in Placement
    // stay, so the full-screen size never replaces the normal one.
    Placement.Maximized = Window.isMaximized();
    if (Placement.Maximized)
        return;
    Placement.Top = Window.y();
    Placement.Left = Window.x();
    Placement.Width = Window.width();
    Placement.Height = Window.height();
}
