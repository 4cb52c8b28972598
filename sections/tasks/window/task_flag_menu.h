// The tasks window's Flag drop-down: the "Flags Assigned" group (its bold,
// underlined label and "Clear All Assigned Flags"), the "Available Flags"
// group (its label, the data module's "Flag Markers" action and one item per
// flag marker in their menu order), then "Cancel". Nineteen flags stand on
// a level; before the twentieth a separator and a "More..." submenu take
// the rest, and so on. FillTaskFlagMenu only lays the menu out: the flags,
// their pictures and what a choice does come from the caller.
#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;

inline constexpr int kTaskFlagsPerLevel = 19;

struct TTaskFlagEntry {
    int Id = 0;
    QString Name;
    bool OnHomePage = false;
    QIcon Icon;
    int ImageHeight = 0;  // of the flag's picture, 0 without one
};

// A flag's caption: the name with "&" doubled, " [On Home Page]" after it
// when the home page shows it, and CR LF and a blank appended when its
// picture is taller than 16 pixels (a two-line item).
QString TaskFlagCaption(const TTaskFlagEntry& Flag);

struct TTaskFlagMenuSetup {
    // Both groups stay empty without the right to edit tasks.
    bool MayEdit = false;
    // The data module's "Flag Markers" action (null: left out).
    QAction* FlagMarkersAction = nullptr;
    std::vector<TTaskFlagEntry> Flags;
    // The flag shown as the default (bold) item: the one assigned last.
    int DefaultFlagId = 0;
    // A flag chosen, or 0 for "Clear All Assigned Flags".
    std::function<void(int FlagId)> Choose;
};

// Empties Menu and lays it out anew (submenus made as children of Menu).
void FillTaskFlagMenu(QMenu* Menu, const TTaskFlagMenuSetup& Setup);
