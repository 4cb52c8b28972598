// Window placement keys (see window_placement.h).
#include "app/printing/window_placement.h"

#include "foundation/settings/velm_registry.h"

#include <QRect>
#include <QWidget>

#include <algorithm>

void ReadWindowPlacement(QWidget& Window, TvelmRegistry& Registry)
{
    // A maximised window returns before any position key is read, so older values of those keys
    // have no effect on it.
    if (Registry.ValueExists(QStringLiteral("Maximized")) && Registry.ReadBool(QStringLiteral("Maximized"))) {
        Window.setWindowState(Qt::WindowMaximized);
        return;
    }
    // Starting from the present geometry is what lets each missing key keep its own part of it.
    QRect r = Window.geometry();
    if (Registry.ValueExists(QStringLiteral("Top")))
        r.moveTop(std::max(0, Registry.ReadInteger(QStringLiteral("Top"))));
    if (Registry.ValueExists(QStringLiteral("Left")))
        r.moveLeft(std::max(0, Registry.ReadInteger(QStringLiteral("Left"))));
    // Sizes have a floor of 200 by 150: a stored width of 120 becomes 200, while 640 stays as it
    // is.
    if (Registry.ValueExists(QStringLiteral("Width")))
        r.setWidth(std::max(200, Registry.ReadInteger(QStringLiteral("Width"))));
    if (Registry.ValueExists(QStringLiteral("Height")))
        r.setHeight(std::max(150, Registry.ReadInteger(QStringLiteral("Height"))));
    // move() places the window frame, which matches the x() and y() written on closing;
    // setGeometry() would place the area inside the frame instead.
    Window.move(r.topLeft());
    Window.resize(r.size());
}

void WriteWindowPlacement(const QWidget& Window, TvelmRegistry& Registry)
{
    if (Window.isMaximized()) {
        Registry.WriteBool(QStringLiteral("Maximized"), true);
        return;
    }
    // The False has to be written, since a True left from an earlier closing would otherwise win
    // at the next read.
    Registry.WriteBool(QStringLiteral("Maximized"), false);
    Registry.WriteInteger(QStringLiteral("Top"), Window.y());
    Registry.WriteInteger(QStringLiteral("Left"), Window.x());
    Registry.WriteInteger(QStringLiteral("Width"), Window.width());
    Registry.WriteInteger(QStringLiteral("Height"), Window.height());
}
