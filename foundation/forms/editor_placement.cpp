// An item editor's placement in the settings file (see editor_placement.h).
#include "foundation/forms/editor_placement.h"

#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QWidget>

#include <algorithm>
#include <exception>

void LoadEditorPlacement(QWidget& Window, const QString& Section)
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(Section, false))
            return;
        if (registry.ValueExists(QStringLiteral("MainWindow.Maximized")) &&
            registry.ReadBool(QStringLiteral("MainWindow.Maximized"))) {
            Window.setWindowState(Window.windowState() | Qt::WindowMaximized);
            return;
        }
        QRect place = Window.geometry();
        if (registry.ValueExists(QStringLiteral("MainWindow.Top")))
            place.moveTop(registry.ReadInteger(QStringLiteral("MainWindow.Top")));
        if (registry.ValueExists(QStringLiteral("MainWindow.Left")))
            place.moveLeft(registry.ReadInteger(QStringLiteral("MainWindow.Left")));
        if (registry.ValueExists(QStringLiteral("MainWindow.Width")))
            place.setWidth(std::max(Window.minimumWidth(), registry.ReadInteger(QStringLiteral("MainWindow.Width"))));
        if (registry.ValueExists(QStringLiteral("MainWindow.Height")))
            place.setHeight(std::max(Window.minimumHeight(), registry.ReadInteger(QStringLiteral("MainWindow.Height"))));
        Window.setGeometry(place);
    } catch (const std::exception& failure) {
        qWarning("The placement of %s was not read: %s", qPrintable(Section), failure.what());
    }
}

void SaveEditorPlacement(const QWidget& Window, const QString& Section)
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(Section, true))
            return;
        if (Window.isMaximized()) {
            registry.WriteBool(QStringLiteral("MainWindow.Maximized"), true);
            return;
        }
        registry.WriteBool(QStringLiteral("MainWindow.Maximized"), false);
        registry.WriteInteger(QStringLiteral("MainWindow.Top"), Window.y());
        registry.WriteInteger(QStringLiteral("MainWindow.Left"), Window.x());
        registry.WriteInteger(QStringLiteral("MainWindow.Width"), Window.width());
        registry.WriteInteger(QStringLiteral("MainWindow.Height"), Window.height());
    } catch (const std::exception& failure) {
        qWarning("The placement of %s was not saved: %s", qPrintable(Section), failure.what());
    }
}
