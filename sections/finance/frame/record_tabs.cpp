// The record tabs' menus (see record_tabs.h).
#include "sections/finance/frame/record_tabs.h"

#include "foundation/controls/tabset/tabset.h"

#include <QBoxLayout>
#include <QMenu>
#include <QToolBar>

// Fills the tab menu from the live tab collection, flips a tab's visibility and moves the strip's
// panel within the layout. Each entry carries only its tab's index to ToggleRecordTabVisible,
// which looks the item up again, so the check marks are a snapshot that the next fill renews.
void FillShowHideTabsMenu(QMenu* Menu, TvelmTabset* Tabs)
{
    Menu->clear();
    TTabCollection* tabs = Tabs->TabItems();
    for (int tab = 1; tab < tabs->Count(); ++tab) {
        TTabCollectionItem* item = tabs->Items(tab);
        QAction* entry = Menu->addAction(item->Caption());
        entry->setCheckable(true);
        entry->setChecked(item->Visible());
        if (tab == Tabs->TabIndex()) {
            entry->setEnabled(false);
            Menu->setDefaultAction(entry);
        }
        QObject::connect(entry, &QAction::triggered, Menu, [Tabs, tab] { ToggleRecordTabVisible(Tabs, tab); });
    }
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Cancel"));
}

void ToggleRecordTabVisible(TvelmTabset* Tabs, int Tab)
{
    TTabCollection* tabs = Tabs->TabItems();
    // The index was captured when the menu was filled, so it is tested against the present count.
    if (Tab < 1 || Tab >= tabs->Count())
        return;
    TTabCollectionItem* item = tabs->Items(Tab);
    item->SetVisible(!item->Visible());
}

void PlaceRecordTabs(QBoxLayout* DetLayout, QWidget* PanelRecordTabs, TvelmTabset* Tabs, QToolBar* Toolbar,
                     int Position)
{
    if (!DetLayout || Position < 0 || Position > 3)
        return;
    DetLayout->removeWidget(PanelRecordTabs);
    const bool horizontal = Position < 2;
    DetLayout->setDirection(horizontal ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (horizontal) {
        // A side placement fixed both width limits at 24; they are opened again here, or the strip
        // would stay 24 wide above the pages.
        PanelRecordTabs->setMinimumWidth(0);
        PanelRecordTabs->setMaximumWidth(QWIDGETSIZE_MAX);
        PanelRecordTabs->setFixedHeight(24);
    } else {
        PanelRecordTabs->setMinimumHeight(0);
        PanelRecordTabs->setMaximumHeight(QWIDGETSIZE_MAX);
        PanelRecordTabs->setFixedWidth(24);
    }
    static const TVelmTabPosition positions[] = {pTop, pBottom, pLeft, pRight};
    Tabs->SetTabPosition(positions[Position]);
    Toolbar->setVisible(horizontal);
    // Even positions go before the pages and odd ones after: 2 (left) gives index 0, 3 (right)
    // gives index 1.
    DetLayout->insertWidget(Position % 2 == 0 ? 0 : 1, PanelRecordTabs);
}
