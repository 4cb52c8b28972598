// The record tabs' two menus shared by the section windows that have a
// record card: "Show or Hide Record Tabs" (one checked item per tab from
// tab 1 on, the active tab's item the disabled default, a separator and
// "Cancel"; a click toggles that tab) and "Record Tabs Position" (the tab
// strip's panel placed above, below, left or right of the pages).
#pragma once

class QBoxLayout;
class QMenu;
class QToolBar;
class QWidget;
class TvelmTabset;

// Rebuilds Menu for Tabs (run as it is about to show).
void FillShowHideTabsMenu(QMenu* Menu, TvelmTabset* Tabs);
// Toggles the visibility of tab Tab (1 and up; tab 0 always stays).
void ToggleRecordTabVisible(TvelmTabset* Tabs, int Tab);
// Places PanelRecordTabs in the record card's layout: Position 0 top, 1
// bottom (height 24, the toolbar shown), 2 left, 3 right (width 24, the
// toolbar hidden).
void PlaceRecordTabs(QBoxLayout* DetLayout, QWidget* PanelRecordTabs, TvelmTabset* Tabs, QToolBar* Toolbar,
                     int Position);
