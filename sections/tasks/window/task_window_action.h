// The tasks window's actions are made one way: named for the settings and
// the driver, owned by the window, their shortcut answering only while the
// focus is inside it.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QWidget>

inline QAction* TaskWindowAction(QWidget* Owner, const char* Name, const QString& Caption,
                                 const char* Shortcut = nullptr)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    if (Shortcut) {
        action->setShortcut(QKeySequence(QString::fromLatin1(Shortcut)));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    Owner->addAction(action);
    return action;
}
