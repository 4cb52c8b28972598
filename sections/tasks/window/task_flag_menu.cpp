// The tasks window's Flag drop-down (see task_flag_menu.h).
#include "sections/tasks/window/task_flag_menu.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

namespace {

// A group's heading: bold and underlined, with its hint.
void addGroupLabel(QMenu* Menu, const QString& Caption, const QString& Hint, const char* Name)
{
    // Menu is the parent, so the clear() of the next filling deletes this action.
    auto* action = new QWidgetAction(Menu);
    action->setObjectName(QString::fromLatin1(Name));
    action->setText(Caption);
    auto* label = new QLabel(Caption, Menu);
    QFont font = label->font();
    font.setBold(true);
    font.setUnderline(true);
    label->setFont(font);
    label->setContentsMargins(6, 3, 6, 3);
    if (!Hint.isEmpty()) {
        label->setToolTip(Hint);
        action->setToolTip(Hint);
        action->setStatusTip(Hint);
    }
    // The action takes ownership of the label here, so the label goes when the action does.
    action->setDefaultWidget(label);
    Menu->addAction(action);
}

}  // namespace

QString TaskFlagCaption(const TTaskFlagEntry& Flag)
{
    // A single "&" in a menu text marks the shortcut letter and is not shown; "R&D" has to become
    // "R&&D" to read as R&D.
    QString caption = QString(Flag.Name).replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (Flag.OnHomePage)
        caption += QStringLiteral(" [On Home Page]");
    if (Flag.ImageHeight > 16)
        caption += QStringLiteral("\r\n ");
    return caption;
}

void FillTaskFlagMenu(QMenu* Menu, const TTaskFlagMenuSetup& Setup)
{
    // clear() deletes the actions Menu owns but not its submenus, which would pile up with each
    // filling. Submenus with another parent are left alone, and deeper "More..." menus go with the
    // one that holds them.
    for (QAction* action : Menu->actions())
        if (QMenu* sub = action->menu(); sub && sub->parent() == Menu)
            sub->deleteLater();
    Menu->clear();
    // Without the right to edit, only "Cancel" is laid out after the separator.
    if (Setup.MayEdit) {
        addGroupLabel(Menu, QStringLiteral("Flags Assigned"), QString(), "tbcAssignedFlagsLabel");
        QAction* clear = Menu->addAction(QStringLiteral("Clear All Assigned Flags"));
        clear->setObjectName(QStringLiteral("tbiClearAssignedFlags"));
        const QString clearHint = QStringLiteral("Clears all Flags assigned to selected records, or to clear only "
                                                 "one flag, select an assigned Flag.");
        clear->setToolTip(clearHint);
        clear->setStatusTip(clearHint);
        // Choose is copied into the connection, so Setup need not outlive this call.
        QObject::connect(clear, &QAction::triggered, Menu, [choose = Setup.Choose] {
            if (choose)
                choose(0);
        });
        Menu->addSeparator();

        addGroupLabel(Menu, QStringLiteral("Available Flags"),
                      QStringLiteral("Select a Flag to assign it to the selected records."), "tbcFlagMarkersLabel");
        if (Setup.FlagMarkersAction)
            Menu->addAction(Setup.FlagMarkersAction);
        Menu->addSeparator();
        QMenu* level = Menu;
        int onLevel = 0;
        for (const TTaskFlagEntry& flag : Setup.Flags) {
            // Tested before a flag is added, so exactly 19 flags give no submenu. 40 flags give 19
            // here, 19 in "More..." and 2 in the "More..." inside that one.
            if (onLevel == kTaskFlagsPerLevel) {
                level->addSeparator();
                auto* more = new QMenu(QStringLiteral("More..."), level);
                more->setObjectName(QStringLiteral("tbiMoreFlags"));
                level->addMenu(more);
                level = more;
                onLevel = 0;
            }
            QAction* item = level->addAction(flag.Icon, TaskFlagCaption(flag));
            item->setData(flag.Id);
            // A menu has its own default item, so a default flag within "More..." is marked there
            // and not on the first level.
            if (flag.Id == Setup.DefaultFlagId)
                level->setDefaultAction(item);
            // The id is captured by value because flag is gone once the loop ends.
            QObject::connect(item, &QAction::triggered, Menu, [choose = Setup.Choose, id = flag.Id] {
                if (choose)
                    choose(id);
            });
            ++onLevel;
        }
    }
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("tbiFlagCancel"));
}
