// The registered tool window factories (see tool_windows.h).
#include "app/datamodule/tool_windows.h"

#include <QHash>

namespace {

// A function-local static is built on first use, so a registration made during static
// initialisation finds the table ready.
QHash<QString, TToolWindowFactory>& toolWindowFactories()
{
    static QHash<QString, TToolWindowFactory> factories;
    return factories;
}

}  // namespace

void RegisterToolWindow(const QString& ClassName, TToolWindowFactory Factory)
{
    // Empty factories are never stored, so MakeToolWindow can call what it finds without a check;
    // calling an empty std::function throws.
    if (Factory)
        toolWindowFactories().insert(ClassName, std::move(Factory));
    else
        toolWindowFactories().remove(ClassName);
}

bool IsToolWindowRegistered(const QString& ClassName) { return toolWindowFactories().contains(ClassName); }

QWidget* MakeToolWindow(const QString& ClassName)
{
    const auto it = toolWindowFactories().constFind(ClassName);
    return it == toolWindowFactories().constEnd() ? nullptr : (*it)();
}
