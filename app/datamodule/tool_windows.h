// The tool windows the data module's actions show ("Encrypt Files...",
// "Decrypt Files...", ...). The tools stand above the data module and it
// cannot include them, so the program registers a factory for each window,
// under the window's class name, at start-up; the data module makes the
// window through it on first use.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Makes a new top-level tool window; the caller owns it.
using TToolWindowFactory = std::function<QWidget*()>;

// Registers (or replaces) the factory of ClassName; an empty factory
// unregisters it.
void RegisterToolWindow(const QString& ClassName, TToolWindowFactory Factory);
bool IsToolWindowRegistered(const QString& ClassName);
// A new window of ClassName, or null when none is registered.
QWidget* MakeToolWindow(const QString& ClassName);
