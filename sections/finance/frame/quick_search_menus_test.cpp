// The quick-search bar's operator and history menus as every section window
// fills them: the entries and their order, the closing "Cancel" where the
// window asks for it, a term with "&" shown as typed, and a chosen entry
// reaching its handler.
#include "sections/finance/frame/quick_search_menus.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// The menu's entries as text, "-" for a separator.
QStringList entries(const QMenu& Menu)
{
    QStringList texts;
    for (QAction* action : Menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST(QuickSearchMenus, OperatorMenuListsTheFourOperatorsAndReportsTheChoice)
{
    for (const bool cancel : {false, true}) {
        QMenu menu;
        std::vector<TQuickSearchOperator> chosen;
        FillQuickSearchOperatorMenu(menu, [&](TQuickSearchOperator Op) { chosen.push_back(Op); },
                                    TQuickSearchMenuLook{cancel, cancel});
        QStringList expected{"Contains", "Starts With", "Ends With", "RegExpr"};
        if (cancel)
            expected << "-" << "Cancel";
        EXPECT_EQ(entries(menu), expected);
        EXPECT_EQ(menu.actions().value(3)->toolTip(),
                  cancel ? QStringLiteral("Matches Regular Expression") : QStringLiteral("RegExpr"));
        menu.actions().value(2)->trigger();
        menu.actions().value(3)->trigger();
        EXPECT_EQ(chosen, (std::vector<TQuickSearchOperator>{TQuickSearchOperator::EndsWith,
                                                              TQuickSearchOperator::RegExpr}));
    }
    EXPECT_EQ(QuickSearchOperatorCaption(TQuickSearchOperator::StartsWith), QStringLiteral("Starts With"));
    EXPECT_EQ(QuickSearchOperatorCaption(TQuickSearchOperator(7)), QStringLiteral("Contains"));
}

TEST(QuickSearchMenus, HistoryMenuShowsTermsAsTypedThenTheCommands)
{
    TQuickSearchHistory history;
    history.Add(QStringLiteral("older"));
    history.Add(QStringLiteral("Smith & Jones"));
    QAction paste(QStringLiteral("Paste and Search"));
    QAction clear(QStringLiteral("Clear Search History"));
    QMenu menu;
    menu.addAction(QStringLiteral("left over from the last showing"));
    QStringList picked;
    for (const bool cancel : {false, true}) {
        FillQuickSearchHistoryMenu(menu, history, [&](const QString& Term) { picked << Term; }, {&paste, &clear},
                                   TQuickSearchMenuLook{false, cancel});
        QStringList expected{"Smith && Jones", "older", "-", "Paste and Search", "Clear Search History"};
        if (cancel)
            expected << "-" << "Cancel";
        EXPECT_EQ(entries(menu), expected);
        // Shown with the "&" itself, not as a shortcut mark.
        EXPECT_EQ(menu.actions().value(0)->iconText(), QStringLiteral("Smith & Jones"));
    }
    menu.actions().value(0)->trigger();
    menu.actions().value(1)->trigger();
    EXPECT_EQ(picked, QStringList({"Smith & Jones", "older"}));
}

}  // namespace
