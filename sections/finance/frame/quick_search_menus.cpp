// The quick-search bar's operator and history menus (see
// quick_search_menus.h).
#include "sections/finance/frame/quick_search_menus.h"

#include "sections/finance/frame/quick_search_bar.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// Builds the quick-search toolbar and fills its operator and history menus. AddQuickSearchBar
// creates the widgets under Panel and hands back plain pointers to them, the menus still empty;
// the window then passes those menus to the two fill functions. FillQuickSearchOperatorMenu
// appends, so it suits one call per menu, while FillQuickSearchHistoryMenu clears first and can
// run again before each showing. Both end in addCancel, and both report a choice through a
// callback copied into the entry's connection.
void addCancel(QMenu& Menu, const TQuickSearchMenuLook& Look)
{
    if (!Look.CancelEntry)
        return;
    Menu.addSeparator();
    // No handler is connected: choosing the entry just closes the menu, as any choice does.
    Menu.addAction(QStringLiteral("Cancel"));
}

}  // namespace

TQuickSearchBarWidgets AddQuickSearchBar(QWidget* Panel, const TQuickSearchBarLook& Look, QObject* TermKeys)
{
    TQuickSearchBarWidgets bar;
    QWidget* holder = Panel;
    if (Look.Docked) {
        holder = new QWidget(Panel);
        holder->setObjectName(QStringLiteral("TBXDock17"));
        holder->setProperty("Tag", 17);
        // Constructing the layout on holder installs it there, which is what lets holder->layout()
        // take the toolbar below.
        auto* dockLayout = new QHBoxLayout(holder);
        dockLayout->setContentsMargins(0, 0, 0, 0);
    }
    QToolBar* toolbar = bar.tbQuickSearch = new QToolBar(holder);
    toolbar->setObjectName(QStringLiteral("tbQuickSearch"));
    toolbar->setWindowTitle(Look.Title);
    if (Look.Docked) {
        toolbar->setProperty("Tag", 17);
        holder->layout()->addWidget(toolbar);
    }
    // A panel with no layout, or one that is not a box layout, gives null here: the bar is still
    // built and returned, but not placed. A negative DockIndex makes insertWidget append.
    if (auto* layout = qobject_cast<QBoxLayout*>(Panel->layout()))
        layout->insertWidget(Look.DockIndex, Look.Docked ? holder : toolbar);

    auto* label = new QLabel(QStringLiteral("&Search"), toolbar);
    toolbar->addWidget(label);
    // Menu is a reference to a field of bar, so the pointer is filled in by the call itself and
    // can be named right after it. The calls run in the bar's left-to-right order.
    const auto chooser = [&](const char* Name, const char* Hint, QMenu*& Menu, bool ReadsAsLink) {
        return AddQuickSearchChooser(toolbar, Name, Look.Hints ? QString::fromLatin1(Hint) : QString(), Menu,
                                     ReadsAsLink);
    };
    bar.cbQuickSearchField =
        chooser("cbQuickSearchField", "Click to change which column to search in", bar.pmQuickSearchField,
                Look.LinkChoosers);
    bar.pmQuickSearchField->setObjectName(QStringLiteral("cbQuickSearchFieldPopup"));
    bar.smiQuickSearchOperator =
        chooser("smiQuickSearchOperator", "Click to change how to match search text", bar.pmQuickSearchOperator,
                Look.LinkChoosers);
    bar.pmQuickSearchOperator->setObjectName(QStringLiteral("pmQuickSearchOperator"));

    bar.edQuickSearchTerm = new QLineEdit(toolbar);
    bar.edQuickSearchTerm->setObjectName(QStringLiteral("edQuickSearchTerm"));
    if (Look.FixedTermWidth)
        bar.edQuickSearchTerm->setFixedWidth(Look.TermWidth);
    else
        bar.edQuickSearchTerm->setMinimumWidth(Look.TermWidth);
    // Installing a filter does not pass ownership; a null TermKeys leaves the box with its normal
    // key handling.
    if (TermKeys)
        bar.edQuickSearchTerm->installEventFilter(TermKeys);
    // The "&" in "&Search" works through the buddy: Alt+S puts the focus in the term box.
    label->setBuddy(bar.edQuickSearchTerm);
    toolbar->addWidget(bar.edQuickSearchTerm);

    bar.smiQuickSearchHistory =
        chooser("smiQuickSearchHistory", "History of previous searches", bar.MRUQuickSearch, false);
    bar.smiQuickSearchHistory->setText(QStringLiteral("History"));
    bar.MRUQuickSearch->setObjectName(QStringLiteral("MRUQuickSearch"));
    return bar;
}

void FillQuickSearchOperatorMenu(QMenu& Menu, const std::function<void(TQuickSearchOperator)>& Choose,
                                 const TQuickSearchMenuLook& Look)
{
    const TQuickSearchOperator first = Look.StartsWithFirst ? TQuickSearchOperator::StartsWith
                                                            : TQuickSearchOperator::Contains;
    const TQuickSearchOperator second = Look.StartsWithFirst ? TQuickSearchOperator::Contains
                                                             : TQuickSearchOperator::StartsWith;
    for (TQuickSearchOperator op : {first, second, TQuickSearchOperator::EndsWith, TQuickSearchOperator::RegExpr}) {
        QAction* entry = Menu.addAction(QuickSearchOperatorCaption(op));
        entry->setData(int(op));
        if (op == TQuickSearchOperator::RegExpr && Look.RegExprHint)
            entry->setToolTip(QStringLiteral("Matches Regular Expression"));
        // Choose and op are captured by value because the entry is triggered long after this call
        // has returned and its loop variable is gone.
        QObject::connect(entry, &QAction::triggered, &Menu, [Choose, op] { Choose(op); });
    }
    addCancel(Menu, Look);
}

void FillQuickSearchHistoryMenu(QMenu& Menu, const TQuickSearchHistory& History,
                                const std::function<void(const QString& Term)>& Pick,
                                std::initializer_list<QAction*> Commands, const TQuickSearchMenuLook& Look)
{
    // Clearing deletes the entries the menu itself made, with their connections. The window's
    // Commands have other owners and survive to be added again.
    Menu.clear();
    for (const QString& term : History.Entries()) {
        // A menu reads "&" as the mark of a shortcut letter.
        QAction* entry = Menu.addAction(QString(term).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The captured term is the unescaped one: "Smith & Jones" is listed as "Smith && Jones",
        // but Pick receives "Smith & Jones".
        QObject::connect(entry, &QAction::triggered, &Menu, [Pick, term] { Pick(term); });
    }
    Menu.addSeparator();
    for (QAction* command : Commands)
        Menu.addAction(command);
    addCancel(Menu, Look);
}
