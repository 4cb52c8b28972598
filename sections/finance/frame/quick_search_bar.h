// The widgets the quick-search bars of the section windows share: a field
// or match chooser that reads as a link and opens its menu, and the key
// filter of the search term (Enter, F3 and, where a window offers its
// history there, the Down key). The rules of the search are quick_search.h;
// each window builds its own bar from these.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMenu;
class QToolBar;
class QToolButton;

// A chooser on Bar named Name with the hint Hint (none when empty), opening
// Menu (made here, owned by the button) at a click; ReadsAsLink makes it
// flat and underlined like a link. The caption, the choice made, stays shown
// beside any picture the button is given.
QToolButton* AddQuickSearchChooser(QToolBar* Bar, const char* Name, const QString& Hint, QMenu*& Menu,
                                   bool ReadsAsLink = true);

// Enter, Return, F3 and Down pressed in the watched term are handed to
// OnKey; a key it answers True for goes no further.
class TQuickSearchKeys : public QObject {
public:
    TQuickSearchKeys(QObject* Parent, std::function<bool(int Key)> OnKey);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::function<bool(int Key)> FOnKey;
};
