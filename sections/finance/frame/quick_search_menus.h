// The two menus of a quick-search bar that every section window fills the
// same way: the operator chooser ("Contains", "Starts With", "Ends With",
// "RegExpr") and the history of earlier terms followed by the bar's own
// commands ("Paste and Search", "Clear Search History"). The bar itself,
// the field chooser and the search are the window's.
#pragma once

#include "sections/finance/frame/quick_search.h"

#include <functional>
#include <initializer_list>

class QAction;
class QMenu;

struct TQuickSearchMenuLook {
    // The "RegExpr" entry says "Matches Regular Expression" as its hint.
    bool RegExprHint = false;
    // A separator and a "Cancel" entry close the menu.
    bool CancelEntry = false;
};

// Adds the four operators to Menu in the bar's order; choosing one calls
// Choose with it.
void FillQuickSearchOperatorMenu(QMenu& Menu, const std::function<void(TQuickSearchOperator)>& Choose,
                                 const TQuickSearchMenuLook& Look);

// Replaces Menu's entries with History's terms, newest first (an "&" in a
// term shows as itself), then a separator and Commands. Choosing a term
// calls Pick with it.
void FillQuickSearchHistoryMenu(QMenu& Menu, const TQuickSearchHistory& History,
                                const std::function<void(const QString& Term)>& Pick,
                                std::initializer_list<QAction*> Commands, const TQuickSearchMenuLook& Look);
