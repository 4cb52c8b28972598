// The MiniBar's exit check: the steps that decide whether the program may end
// and what it writes on its way out. The questions come first (the
// confirmation, each unsaved editor, the section windows, the files
// explorer); only when all of them let the exit go ahead is the deleted-mail
// folder emptied and are the settings, the database state and the bar's
// settings saved, so a refused exit changes nothing on disk. The window
// (small_main.h) supplies each step; a step left empty counts as passed.
#pragma once

#include <functional>

struct TExitSteps {
    std::function<bool()> Confirm;              // the question "Are you sure ..."
    std::function<bool()> CloseEditors;         // unsaved editors, each asked in turn
    std::function<bool()> CloseSectionWindows;  // the main window or every section window
    std::function<bool()> CloseExplorer;        // the files explorer
    std::function<void()> EmptyTrash;           // only when AlwaysEmptyTrash is on
    std::function<void()> SaveSettings;
    std::function<void()> SaveDatabaseState;
    std::function<void()> SaveBarSettings;      // the hover timer stops first
};

// Runs the steps in the order above; false at the first refusal (no later
// step runs).
bool RunExitCheck(const TExitSteps& steps);
