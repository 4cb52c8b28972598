// An item editor's placement in the settings file (see editor_placement.h).
#include "foundation/forms/editor_placement.h"

#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "foundation/forms/main_host.h"

#include <QApplication>
#include <QScreen>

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
        // Only a stored position places the window; a stored size alone
        // leaves it to open over the window it came from.
        if (registry.ValueExists(QStringLiteral("MainWindow.Top")) || registry.ValueExists(QStringLiteral("MainWindow.Left")))
            Window.setGeometry(place);
        else
            Window.resize(place.size());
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

QWidget* OpenerWindow(const QWidget& Window)
{
    // A frameless bar (the MiniBar at a screen edge) is no window to open
    // over: the main window is, when it is shown.
    QWidget* active = QApplication::activeWindow();
    if (active && active != &Window && active->isVisible() && active->windowType() != Qt::Popup &&
        !(active->windowFlags() & Qt::FramelessWindowHint))
        return active;
    if (Main && Main != &Window && Main->isVisible())
        return Main;
    return nullptr;
}

void CentreOverOpener(QWidget& Window)
{
    if (Window.testAttribute(Qt::WA_Moved) || (Window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QWidget* opener = OpenerWindow(Window);
    if (!opener)
        return;
    if (!Window.testAttribute(Qt::WA_Resized)) {
        // The size the show would give it; still not one of its own code.
        Window.ensurePolished();
        Window.adjustSize();
        Window.setAttribute(Qt::WA_Resized, false);
    }
    QRect place(QPoint(), Window.size());
    place.moveCenter(opener->geometry().center());
    if (const QScreen* screen = opener->screen()) {
        // On the screen, or at least where the opener itself reaches.
        const QRect area = screen->availableGeometry().united(opener->frameGeometry());
        place.moveLeft(std::max(area.left(), std::min(place.left(), area.right() - place.width() + 1)));
        place.moveTop(std::max(area.top(), std::min(place.top(), area.bottom() - place.height() + 1)));
    }
    Window.move(place.topLeft());
}
