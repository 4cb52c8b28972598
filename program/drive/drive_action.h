// Running a section window's command from a driver script as its key or
// menu would: the window's update step first, then "ACTION <caption>
// enabled|disabled" printed, and the command triggered when it is enabled.
#pragma once

#include "program/drive/drive.h"

#include <QAction>
#include <QApplication>

#include <functional>

inline void RunWindowAction(TDriveContext& Context, QAction* Action, const std::function<void()>& Update)
{
    if (Update)
        Update();
    Context.Print(QStringLiteral("ACTION %1 %2").arg(Action->text().remove(QLatin1Char('&')),
                                                      Action->isEnabled() ? QStringLiteral("enabled")
                                                                          : QStringLiteral("disabled")));
    if (Action->isEnabled())
        Action->trigger();
    QApplication::processEvents();
}
