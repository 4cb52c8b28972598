// The quick-search bar of the contacts, mail and item-section windows and the two
// menus every section window's bar fills the same way: the operator chooser
// ("Contains", "Starts With", "Ends With", "RegExpr") and the history of
// earlier terms followed by the bar's own commands ("Paste and Search",
// "Clear Search History"). The field chooser's entries, the commands and
// the search itself are the window's.
#pragma once

#include "sections/finance/frame/quick_search.h"

#include <functional>
#include <initializer_list>

class QAction;
class QLineEdit;
class QMenu;
class QObject;
class QToolBar;
class QToolButton;
class QWidget;

// Where the windows' bars differ.
struct TQuickSearchBarLook {
    QString Title;               // the toolbar's title ("Quick Search")
    bool Hints = false;          // the choosers and the history button explain themselves
    int TermWidth = 120;         // the term box's width
    bool FixedTermWidth = false; // exactly TermWidth, else at least
    int DockIndex = -1;          // the dock's place in Panel's box layout; -1 at the end
    // The bar stands in the dock "TBXDock17", both tagged 17; else the bar
    // itself goes into Panel's box layout at DockIndex, untagged.
    bool Docked = true;
    // The field and match choosers read as links (flat and underlined, see
    // AddQuickSearchChooser); else they are plain buttons.
    bool LinkChoosers = false;
};

// The bar's widgets under the windows' names.
struct TQuickSearchBarWidgets {
    QToolBar* tbQuickSearch = nullptr;
    QToolButton *cbQuickSearchField = nullptr, *smiQuickSearchOperator = nullptr, *smiQuickSearchHistory = nullptr;
    QLineEdit* edQuickSearchTerm = nullptr;
    QMenu *pmQuickSearchField = nullptr, *pmQuickSearchOperator = nullptr, *MRUQuickSearch = nullptr;
};

// A dock "TBXDock17" in Panel's box layout holding the bar "tbQuickSearch"
// (or the bar alone, as Look says):
// "&Search", the field chooser "cbQuickSearchField", the operator chooser
// "smiQuickSearchOperator", the term box "edQuickSearchTerm" (watched by
// TermKeys) and "History" ("smiQuickSearchHistory" with "MRUQuickSearch").
// The menus are empty; the window fills them.
TQuickSearchBarWidgets AddQuickSearchBar(QWidget* Panel, const TQuickSearchBarLook& Look, QObject* TermKeys);

struct TQuickSearchMenuLook {
    // The "RegExpr" entry says "Matches Regular Expression" as its hint.
    bool RegExprHint = false;
    // A separator and a "Cancel" entry close the menu.
    bool CancelEntry = false;
    // The operator menu opens with "Starts With", then "Contains"; else
    // "Contains" comes first.
    bool StartsWithFirst = false;
};

// Adds the four operators to Menu in the order Look gives, each entry
// carrying its operator (as int) as its data; choosing one calls Choose
// with it.
void FillQuickSearchOperatorMenu(QMenu& Menu, const std::function<void(TQuickSearchOperator)>& Choose,
                                 const TQuickSearchMenuLook& Look);

// Replaces Menu's entries with History's terms, newest first (an "&" in a
// term shows as itself), then a separator and Commands. Choosing a term
// calls Pick with it.
void FillQuickSearchHistoryMenu(QMenu& Menu, const TQuickSearchHistory& History,
                                const std::function<void(const QString& Term)>& Pick,
                                std::initializer_list<QAction*> Commands, const TQuickSearchMenuLook& Look);
