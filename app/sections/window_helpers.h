// Small checks and builders the section windows share: whether a table of
// the data module is open, whether an in-place editor of a list or tree is
// being typed in, and a window command whose shortcut holds while the focus
// is inside the window (so two windows side by side keep their own keys).
#pragma once

#include "data/front/velm_db_table.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <memory>

// True when Table exists and is open.
inline bool TableOpen(const std::unique_ptr<TVelmDBTable>& Table) { return Table && Table->GetActive(); }

// True while an in-place editor of View has the focus.
inline bool EditingInPlace(const QAbstractItemView* View)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus != View->viewport() && View->viewport()->isAncestorOf(focus);
}

// A command of Owner named Name with the text Caption, added to Owner; Keys
// (when given) work while the focus is within Owner.
inline QAction* AddWindowAction(QWidget* Owner, const QString& Name, const QString& Caption,
                                const QKeySequence& Keys = {})
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(Name);
    if (!Keys.isEmpty()) {
        action->setShortcut(Keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    Owner->addAction(action);
    return action;
}

// Action made checkable and checked as Checked; returns Action.
inline QAction* MakeCheckable(QAction* Action, bool Checked)
{
    Action->setCheckable(true);
    Action->setChecked(Checked);
    return Action;
}
