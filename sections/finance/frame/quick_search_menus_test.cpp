// The quick-search bar as the contacts, mail and item-section windows build
// it (its widgets, their names and order, each window's look), and its operator
// and history menus as every section window fills them: the entries and
// their order, the closing "Cancel" where the window asks for it, a term
// with "&" shown as typed, and a chosen entry reaching its handler.
#include "sections/finance/frame/quick_search_menus.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The menu's entries as text, "-" for a separator.
QStringList entries(const QMenu& Menu)
{
    QStringList texts;
    // A separator has no text of its own, so it needs the "-" to show in a comparison. Other texts
    // come raw, with "&&" still doubled.
    for (QAction* action : Menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Runs the docked bar through two looks, which differ in title, hints, term width and dock
// position, and checks the same widget order and menu links for both.
TEST(QuickSearchMenus, TheBarHoldsItsPartsInOrderWithEachWindowsLook)
{
    for (const bool contactsLook : {false, true}) {
        // The panel owns the whole bar, so the pointers in bar are good for this round of the loop
        // and no longer.
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        // Two widgets stand in the layout beforehand so that the two positions can be told apart:
        // DockIndex 1 lands between them, -1 after them at index 2.
        layout->addWidget(new QLabel(QStringLiteral("list")));
        layout->addWidget(new QLabel(QStringLiteral("status")));
        TQuickSearchBarLook look;
        look.Title = contactsLook ? QStringLiteral("Quick Search Bar") : QStringLiteral("Quick Search");
        look.Hints = contactsLook;
        look.TermWidth = contactsLook ? 118 : 120;
        look.FixedTermWidth = contactsLook;
        look.DockIndex = contactsLook ? -1 : 1;
        const TQuickSearchBarWidgets bar = AddQuickSearchBar(&panel, look, nullptr);
        ASSERT_NE(bar.tbQuickSearch, nullptr);
        // Docked keeps its default of true, so the toolbar's parent is the dock and not the panel.
        QWidget* dock = bar.tbQuickSearch->parentWidget();
        EXPECT_EQ(dock->objectName(), QStringLiteral("TBXDock17"));
        EXPECT_EQ(layout->indexOf(dock), contactsLook ? 2 : 1);
        EXPECT_EQ(bar.tbQuickSearch->windowTitle(), look.Title);
        QStringList names;
        // The toolbar wraps each added widget in an action; going through the actions gives the
        // widgets in display order. The label was given no object name and is therefore listed by
        // its class, "QLabel".
        for (QAction* action : bar.tbQuickSearch->actions())
            if (QWidget* widget = bar.tbQuickSearch->widgetForAction(action))
                names << (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                         : widget->objectName());
        EXPECT_EQ(names, QStringList({"QLabel", "cbQuickSearchField", "smiQuickSearchOperator", "edQuickSearchTerm",
                                      "smiQuickSearchHistory"}));
        EXPECT_EQ(bar.cbQuickSearchField->menu(), bar.pmQuickSearchField);
        EXPECT_EQ(bar.pmQuickSearchField->objectName(), QStringLiteral("cbQuickSearchFieldPopup"));
        EXPECT_EQ(bar.smiQuickSearchOperator->menu(), bar.pmQuickSearchOperator);
        EXPECT_EQ(bar.smiQuickSearchHistory->menu(), bar.MRUQuickSearch);
        EXPECT_EQ(bar.MRUQuickSearch->objectName(), QStringLiteral("MRUQuickSearch"));
        EXPECT_EQ(bar.smiQuickSearchHistory->text(), QStringLiteral("History"));
        // Without Hints the chooser gets an empty hint, and the button's tooltip must then stay
        // empty too.
        EXPECT_EQ(bar.smiQuickSearchHistory->toolTip().isEmpty(), !contactsLook);
        EXPECT_EQ(bar.smiQuickSearchOperator->toolTip().isEmpty(), !contactsLook);
        EXPECT_EQ(bar.edQuickSearchTerm->minimumWidth(), look.TermWidth);
        // A fixed width sets minimum and maximum alike, so the maximum equals 118 in the contacts
        // look; with a minimum of 120 alone the maximum stays at Qt's large default.
        EXPECT_EQ(bar.edQuickSearchTerm->maximumWidth() == look.TermWidth, contactsLook);
        auto* label = qobject_cast<QLabel*>(bar.tbQuickSearch->widgetForAction(bar.tbQuickSearch->actions().value(0)));
        // An assertion that stops the test, since the next line dereferences the label.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), bar.edQuickSearchTerm);
    }
}

// Covers the other placement, where the toolbar goes straight into the panel's layout, together
// with the link look of the two choosers.
TEST(QuickSearchMenus, AnUndockedBarStandsInThePanelWithLinkChoosers)
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(new QLabel(QStringLiteral("cards")));
    TQuickSearchBarLook look;
    look.Title = QStringLiteral("Quick Search");
    look.Hints = true;
    look.TermWidth = 160;
    look.Docked = false;
    look.LinkChoosers = true;
    const TQuickSearchBarWidgets bar = AddQuickSearchBar(&panel, look, nullptr);
    EXPECT_EQ(bar.tbQuickSearch->parentWidget(), &panel);
    // DockIndex is left at -1, so the bar follows the one widget already there and gets index 1.
    EXPECT_EQ(layout->indexOf(bar.tbQuickSearch), 1);
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("TBXDock17")), nullptr);
    // A dynamic property that was never set reads back as an invalid QVariant, which tells
    // "untagged" from a tag of 0.
    EXPECT_FALSE(bar.tbQuickSearch->property("Tag").isValid());
    for (QToolButton* chooser : {bar.cbQuickSearchField, bar.smiQuickSearchOperator}) {
        EXPECT_TRUE(chooser->font().underline());
        EXPECT_TRUE(chooser->autoRaise());
        EXPECT_FALSE(chooser->toolTip().isEmpty());
    }
    // The history button is made with ReadsAsLink false whatever LinkChoosers says.
    EXPECT_FALSE(bar.smiQuickSearchHistory->font().underline());
    EXPECT_EQ(bar.smiQuickSearchHistory->toolTip(), QStringLiteral("History of previous searches"));
    EXPECT_EQ(bar.edQuickSearchTerm->minimumWidth(), 160);
    // FixedTermWidth is off, so 160 is a lower bound and the box may grow.
    EXPECT_NE(bar.edQuickSearchTerm->maximumWidth(), 160);

    // The docked bars keep plain choosers.
    QWidget other;
    // The layout registers itself with the widget; without it the dock would have no place to be
    // inserted.
    new QVBoxLayout(&other);
    // An all-default look means docked with plain choosers, so this call pins the defaults of the
    // struct as well.
    const TQuickSearchBarWidgets docked = AddQuickSearchBar(&other, TQuickSearchBarLook{}, nullptr);
    EXPECT_EQ(docked.tbQuickSearch->property("Tag").toInt(), 17);
    EXPECT_FALSE(docked.cbQuickSearchField->font().underline());
}

// Checks that StartsWithFirst swaps the first two entries and that data and callback follow the
// swap, not just the captions.
TEST(QuickSearchMenus, OperatorMenuCanOpenWithStartsWithAndCarriesEachOperator)
{
    QMenu menu;
    std::vector<TQuickSearchOperator> chosen;
    TQuickSearchMenuLook look;
    look.CancelEntry = true;
    look.StartsWithFirst = true;
    FillQuickSearchOperatorMenu(menu, [&](TQuickSearchOperator Op) { chosen.push_back(Op); }, look);
    EXPECT_EQ(entries(menu), QStringList({"Starts With", "Contains", "Ends With", "RegExpr", "-", "Cancel"}));
    const std::vector<TQuickSearchOperator> order{TQuickSearchOperator::StartsWith, TQuickSearchOperator::Contains,
                                                  TQuickSearchOperator::EndsWith, TQuickSearchOperator::RegExpr};
    // Entries 0 to 3 are the operators; 4 is the separator and 5 is "Cancel", which are left alone
    // so that chosen holds just the four choices.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(menu.actions().value(n)->data().toInt(), int(order[n]));
        // trigger() emits the signal as a click would, without the menu being shown.
        menu.actions().value(n)->trigger();
    }
    EXPECT_EQ(chosen, order);
}

TEST(QuickSearchMenus, OperatorMenuListsTheFourOperatorsAndReportsTheChoice)
{
    for (const bool cancel : {false, true}) {
        QMenu menu;
        std::vector<TQuickSearchOperator> chosen;
        // The aggregate fills RegExprHint and CancelEntry in that order and leaves StartsWithFirst
        // false, so one flag drives both the hint and the closing entry.
        FillQuickSearchOperatorMenu(menu, [&](TQuickSearchOperator Op) { chosen.push_back(Op); },
                                    TQuickSearchMenuLook{cancel, cancel});
        QStringList expected{"Contains", "Starts With", "Ends With", "RegExpr"};
        if (cancel)
            expected << "-" << "Cancel";
        EXPECT_EQ(entries(menu), expected);
        // An action with no tooltip of its own answers with its text, hence "RegExpr" when the
        // hint is off.
        EXPECT_EQ(menu.actions().value(3)->toolTip(),
                  cancel ? QStringLiteral("Matches Regular Expression") : QStringLiteral("RegExpr"));
        // Picks entries 2 and 3, whose places are the same in both operator orders.
        menu.actions().value(2)->trigger();
        menu.actions().value(3)->trigger();
        EXPECT_EQ(chosen, (std::vector<TQuickSearchOperator>{TQuickSearchOperator::EndsWith,
                                                              TQuickSearchOperator::RegExpr}));
    }
    EXPECT_EQ(QuickSearchOperatorCaption(TQuickSearchOperator::StartsWith), QStringLiteral("Starts With"));
    // The number 7 cast to the operator type is expected to give the "Contains" caption rather
    // than an empty one.
    EXPECT_EQ(QuickSearchOperatorCaption(TQuickSearchOperator(7)), QStringLiteral("Contains"));
}

// Checks the order of terms and commands, the doubling of "&" in the menu text, and that refilling
// replaces what was there.
TEST(QuickSearchMenus, HistoryMenuShowsTermsAsTypedThenTheCommands)
{
    TQuickSearchHistory history;
    history.Add(QStringLiteral("older"));
    history.Add(QStringLiteral("Smith & Jones"));
    QAction paste(QStringLiteral("Paste and Search"));
    QAction clear(QStringLiteral("Clear Search History"));
    QMenu menu;
    // This entry is missing from the expected list below: it passes only if the fill clears the
    // menu first.
    menu.addAction(QStringLiteral("left over from the last showing"));
    QStringList picked;
    // The second round refills the same menu with the same two command actions, so they must have
    // outlived the first clearing.
    for (const bool cancel : {false, true}) {
        FillQuickSearchHistoryMenu(menu, history, [&](const QString& Term) { picked << Term; }, {&paste, &clear},
                                   TQuickSearchMenuLook{false, cancel});
        // The term added last comes first, and its "&" is doubled because entries() returns the
        // raw action text.
        QStringList expected{"Smith && Jones", "older", "-", "Paste and Search", "Clear Search History"};
        if (cancel)
            expected << "-" << "Cancel";
        EXPECT_EQ(entries(menu), expected);
        // Shown with the "&" itself, not as a shortcut mark.
        EXPECT_EQ(menu.actions().value(0)->iconText(), QStringLiteral("Smith & Jones"));
    }
    // Clearing also removed the first round's entries and connections, so each trigger reports one
    // term, in the form in which it was added to the history.
    menu.actions().value(0)->trigger();
    menu.actions().value(1)->trigger();
    EXPECT_EQ(picked, QStringList({"Smith & Jones", "older"}));
}

}  // namespace
