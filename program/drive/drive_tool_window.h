// The tool windows the driver keeps open offscreen between its commands
// (the flag markers editor, the mail rules window): made through the data
// module's tool window registry as its command makes them, shown without
// their modal loop, and kept until a command closes them.
#pragma once

#include "app/datamodule/tool_windows.h"
#include "program/drive/drive.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

// The open window of ClassName in Window, or a new one (Fresh: always new).
// Usable False, or no window registered, fails the run with What in the
// message and answers null.
template <class TWindow>
TWindow* DriveToolWindow(TDriveContext& Context, QPointer<TWindow>& Window, const QString& ClassName, bool Usable,
                         const QString& What, bool Fresh = false)
{
    if (Window && Window->isVisible() && !Fresh)
        return Window;
    delete Window.data();
    if (!Usable) {
        Context.Fail(What + QStringLiteral(": no database is open for it"));
        return nullptr;
    }
    Window = dynamic_cast<TWindow*>(MakeToolWindow(ClassName));
    if (!Window) {
        Context.Fail(What + QStringLiteral(": the window is not registered"));
        return nullptr;
    }
    Window->show();
    QApplication::processEvents();
    return Window;
}
