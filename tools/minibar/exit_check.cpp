// The exit check's order (see exit_check.h).
#include "tools/minibar/exit_check.h"

// Each step is tested before its call, since calling an empty std::function throws. The saving
// loop is reached only when no question has returned false.
bool RunExitCheck(const TExitSteps& steps)
{
    for (const auto* question : {&steps.Confirm, &steps.CloseEditors, &steps.CloseSectionWindows,
                                 &steps.CloseExplorer})
        if (*question && !(*question)())
            return false;
    for (const auto* step : {&steps.EmptyTrash, &steps.SaveSettings, &steps.SaveDatabaseState,
                             &steps.SaveBarSettings})
        if (*step)
            (*step)();
    return true;
}
