// The driver's look at the frame around a window (see drive.h):
//   menus            "MENUS File|Edit|..." the shown titles of the window's menu bar,
//                    then "MENUBAR enabled|disabled"
//   toolbars         one line per shown toolbar of the window: "TOOLBAR <name>|
//                    <caption>:visible|<caption>:overflow|..." (a command the
//                    toolbar's width pushed into its "»" popup is overflow)
//   windowsize W H   resizes the window the screenshot command takes
//   header           "HEADER <caption>" the section header's title
//   shortcuts        "SHORTCUT <key>|<action name>|<caption>" for every command
//                    of the window bound to Ctrl+S, C, V, X, Z or P
// The window is the active one, else the current section's window, as for
// "screenshot".
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/forms/section/section_host.h"
#include "foundation/forms/section/section_rules.h"
#include "tools/minibar/small_main.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>

namespace {

QWidget* frameWindow(TDriveContext& Context)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // The current section's window, unless another top-level window (an
    // editor, the search window) is the active one.
    QWidget* active = QApplication::activeWindow();
    if (dm)
        if (TBaseSubForm* section = dm->SectionWindow(dm->CurrentSection()); section && section->isVisible())
            if (!active || active == Context.MainForm() || active == section->window())
                return section;
    return active;
}

// The section's own menu bar when the window is a section, else the
// window's first one.
QMenuBar* menuBarOf(QWidget* Window)
{
    if (auto* section = dynamic_cast<TBaseSubForm*>(Window))
        return section->tbMainMenu();
    return Window ? Window->findChild<QMenuBar*>() : nullptr;
}

QString commandCaption(QAction* Action)
{
    QString caption = Action->text();
    if (caption.isEmpty())
        caption = Action->toolTip();
    if (caption.isEmpty())
        if (auto* widgetAction = qobject_cast<QWidgetAction*>(Action); widgetAction && widgetAction->defaultWidget())
            caption = widgetAction->defaultWidget()->objectName();
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('|'), QLatin1Char('/'));
    return caption;
}

} // namespace

ZT_DRIVE_COMMAND(menus)
{
    QMenuBar* bar = menuBarOf(frameWindow(Context));
    if (!bar)
        return Context.Fail(QStringLiteral("menus: the window has no menu bar"));
    QStringList titles;
    for (QAction* action : bar->actions())
        if (action->isVisible() && !action->isSeparator())
            titles << action->text().remove(QLatin1Char('&'));
    Context.Print(QStringLiteral("MENUS ") + titles.join(QLatin1Char('|')));
    Context.Print(QStringLiteral("MENUBAR ") + (bar->isEnabled() && bar->window()->isEnabled() ? QStringLiteral("enabled")
                                                                                                 : QStringLiteral("disabled")));
}

ZT_DRIVE_COMMAND(toolbars)
{
    QWidget* window = frameWindow(Context);
    if (!window)
        return Context.Fail(QStringLiteral("toolbars: no window is shown"));
    for (QToolBar* toolbar : window->findChildren<QToolBar*>()) {
        if (!toolbar->isVisible())
            continue;
        QStringList line{toolbar->objectName().isEmpty() ? toolbar->windowTitle() : toolbar->objectName()};
        for (QAction* action : toolbar->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            QWidget* shown = toolbar->widgetForAction(action);
            // The toolbar hides what does not fit and offers it in its popup.
            const bool inView = shown && shown->isVisible();
            line << commandCaption(action) + (inView ? QStringLiteral(":visible") : QStringLiteral(":overflow"));
        }
        Context.Print(QStringLiteral("TOOLBAR ") + line.join(QLatin1Char('|')));
    }
}

ZT_DRIVE_COMMAND(windowsize)
{
    const QStringList parts = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool wide = false, high = false;
    const int width = parts.value(0).toInt(&wide);
    const int height = parts.value(1).toInt(&high);
    if (parts.size() != 2 || !wide || !high || width < 200 || height < 200)
        return Context.Fail(QStringLiteral("windowsize needs a width and a height, not \"%1\"").arg(Argument));
    QWidget* window = frameWindow(Context);
    if (!window)
        return Context.Fail(QStringLiteral("windowsize: no window is shown"));
    window->window()->resize(width, height);
    Context.Print(QStringLiteral("WINDOWSIZE %1 %2").arg(window->window()->width()).arg(window->window()->height()));
}

ZT_DRIVE_COMMAND(header)
{
    TSectionHost* host = SectionHost();
    if (!host)
        return Context.Fail(QStringLiteral("header: no section host"));
    Context.Print(QStringLiteral("HEADER ") + SectionHeaderTitle(*host).Caption);
}

ZT_DRIVE_COMMAND(shortcuts)
{
    QWidget* window = frameWindow(Context);
    if (!window)
        return Context.Fail(QStringLiteral("shortcuts: no window is shown"));
    static const QList<QKeySequence> reserved{
        QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_V),
        QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_P)};
    QList<QAction*> actions = window->findChildren<QAction*>();
    for (QAction* action : window->actions())
        if (!actions.contains(action))
            actions << action;
    for (QAction* action : actions)
        for (const QKeySequence& key : action->shortcuts())
            if (reserved.contains(key))
                Context.Print(QStringLiteral("SHORTCUT %1|%2|%3")
                                  .arg(key.toString(), action->objectName(), action->text().remove(QLatin1Char('&'))));
}
