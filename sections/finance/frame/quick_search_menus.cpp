// The quick-search bar's operator and history menus (see
// quick_search_menus.h).
#include "sections/finance/frame/quick_search_menus.h"

#include <QAction>
#include <QMenu>

namespace {

void addCancel(QMenu& Menu, const TQuickSearchMenuLook& Look)
{
    if (!Look.CancelEntry)
        return;
    Menu.addSeparator();
    Menu.addAction(QStringLiteral("Cancel"));
}

}  // namespace

void FillQuickSearchOperatorMenu(QMenu& Menu, const std::function<void(TQuickSearchOperator)>& Choose,
                                 const TQuickSearchMenuLook& Look)
{
    for (TQuickSearchOperator op : {TQuickSearchOperator::Contains, TQuickSearchOperator::StartsWith,
                                    TQuickSearchOperator::EndsWith, TQuickSearchOperator::RegExpr}) {
        QAction* entry = Menu.addAction(QuickSearchOperatorCaption(op));
        if (op == TQuickSearchOperator::RegExpr && Look.RegExprHint)
            entry->setToolTip(QStringLiteral("Matches Regular Expression"));
        QObject::connect(entry, &QAction::triggered, &Menu, [Choose, op] { Choose(op); });
    }
    addCancel(Menu, Look);
}

void FillQuickSearchHistoryMenu(QMenu& Menu, const TQuickSearchHistory& History,
                                const std::function<void(const QString& Term)>& Pick,
                                std::initializer_list<QAction*> Commands, const TQuickSearchMenuLook& Look)
{
    Menu.clear();
    for (const QString& term : History.Entries()) {
        // A menu reads "&" as the mark of a shortcut letter.
        QAction* entry = Menu.addAction(QString(term).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QObject::connect(entry, &QAction::triggered, &Menu, [Pick, term] { Pick(term); });
    }
    Menu.addSeparator();
    for (QAction* command : Commands)
        Menu.addAction(command);
    addCancel(Menu, Look);
}
