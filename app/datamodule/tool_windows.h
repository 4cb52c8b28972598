// The tool windows the data module's actions show ("Encrypt Files...",
// "Decrypt Files...", ...). The tools stand above the data module and it
// cannot include them, so the program registers a factory for each window,
// under the window's class name, at start-up; the data module makes the
// window through it on first use.
//
// The same registry makes the other windows that the data module opens for
// other parts of the program (the single-note window, the mail message
// window, the record chooser, the search window, the print preview, the
// reminder window, the desktop tools), by class name. Each such window
// implements the small interface that the caller's part declares; the data
// module casts to it after making the window. A window not registered yet
// makes its command do nothing, never fail.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// The task reminder window ("TReminderForm"): after tasks are deleted the
// data module asks it to drop the entries whose rows are gone.
class TReminderWindow {
public:
    virtual ~TReminderWindow() = default;
    virtual void DropDeletedItems() = 0;
};

// The files explorer ("TFilesExplorer"): when links change the data module
// asks it to look its selected file's links up again.
class TFileLinksWindow {
public:
    virtual ~TFileLinksWindow() = default;
    virtual void UpdateFileLinks() = 0;
};

// Makes a new top-level tool window; the caller owns it.
using TToolWindowFactory = std::function<QWidget*()>;

// Registers (or replaces) the factory of ClassName; an empty factory
// unregisters it.
void RegisterToolWindow(const QString& ClassName, TToolWindowFactory Factory);
bool IsToolWindowRegistered(const QString& ClassName);
// A new window of ClassName, or null when none is registered.
QWidget* MakeToolWindow(const QString& ClassName);
