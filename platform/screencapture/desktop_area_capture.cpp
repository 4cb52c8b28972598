// The desktop rectangle capture (see desktop_area_capture.h).
#include "platform/screencapture/desktop_area_capture.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

// The rectangle between two corners, both inside, whichever way the drag went.
QRect between(const QPoint& A, const QPoint& B)
{
    // This QRect constructor counts both corners in, so (10,20) to (110,70) is 101 by 51 and a
    // plain click is 1 by 1.
    return QRect(QPoint(std::min(A.x(), B.x()), std::min(A.y(), B.y())),
                 QPoint(std::max(A.x(), B.x()), std::max(A.y(), B.y())));
}

TDesktopAreaChooser& chooser()
{
    // Empty until one is installed; CaptureDesktopAreaToClipboard takes an empty one as the sign
    // to show the overlay.
    static TDesktopAreaChooser installed;
    return installed;
}

// The still desktop, dimmed outside the rectangle being dragged.
class TOverlay : public QDialog {
public:
    explicit TOverlay(const QImage& Desktop) : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FDesktop(Desktop)
    {
        setObjectName(QStringLiteral("DesktopAreaOverlay"));
        setCursor(Qt::CrossCursor);
        setMouseTracking(true);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(screen->geometry());
        else
            resize(Desktop.size());
    }
    // In the picture's pixels, and set only on release; read it only after the dialog was
    // accepted.
    QRect Area;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), FDesktop);
        painter.fillRect(rect(), QColor(0, 0, 0, 70));
        if (FDragging) {
            const QRect marked = between(FPress, FCurrent);
            // Painted after the dimming, from the matching part of the picture, so the marked area
            // shows at full brightness.
            painter.drawImage(marked, FDesktop, toPicture(marked));
            painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
            // A one pixel pen draws one pixel beyond the rectangle's width and height; the
            // adjustment keeps the frame inside the marked area.
            painter.drawRect(marked.adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        if (Event->button() == Qt::RightButton) {
            reject();
            return;
        }
        if (Event->button() != Qt::LeftButton)
            return;
        FDragging = true;
        FPress = FCurrent = Event->position().toPoint();
        update();
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        // Mouse tracking also sends moves with no button held; those must not start a marking.
        if (!FDragging)
            return;
        FCurrent = Event->position().toPoint();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        if (!FDragging || Event->button() != Qt::LeftButton)
            return;
        FDragging = false;
        const QRect widgetArea = between(FPress, Event->position().toPoint());
        // Accepts a rectangle of any size, even a click; CaptureDesktopAreaToClipboard turns down
        // the small ones.
        Area = toPicture(widgetArea);
        accept();
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->key() == Qt::Key_Escape)
            reject();
    }

private:
    // Widget coordinates to the picture's pixels (a high-density screen's
    // picture is larger than the widget).
    QRect toPicture(const QRect& WidgetArea) const
    {
        if (width() <= 0 || height() <= 0)
            return {};
        const double sx = double(FDesktop.width()) / width(), sy = double(FDesktop.height()) / height();
        // Scales the edge after the last pixel, then steps back one, so the last pixel is covered
        // whole: at twice the density 10 .. 19 becomes 20 .. 39, where scaling 19 itself would end
        // at 38.
        const QRect scaled(QPoint(int(WidgetArea.left() * sx), int(WidgetArea.top() * sy)),
                           QPoint(int((WidgetArea.right() + 1) * sx) - 1, int((WidgetArea.bottom() + 1) * sy) - 1));
        // A drag can end outside the widget, so the result is cut to the picture.
        return scaled & FDesktop.rect();
    }

    QImage FDesktop;
    bool FDragging = false;
    QPoint FPress, FCurrent;
};

bool overlayChooser(const QImage& Desktop, QRect& Area)
{
    TOverlay overlay(Desktop);
    // Blocks in its own event loop until the drag ends or is cancelled; on cancel Area stays as
    // the caller had it.
    if (overlay.exec() != QDialog::Accepted)
        return false;
    Area = overlay.Area;
    return true;
}

QImage& desktopSource()
{
    static QImage picture;
    return picture;
}

}  // namespace

void SetDesktopSource(const QImage& Picture)
{
    desktopSource() = Picture;
}

bool DesktopCaptureAvailable()
{
    if (!desktopSource().isNull())
        return true;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
        platform.startsWith(QLatin1String("wayland")))
        return false;
    // Tries a real grab and throws it away, so each call that gets this far costs a picture of the
    // whole screen.
    return !GrabDesktop().isNull();
}

QString DesktopCaptureNotAvailableMessage()
{
    return QStringLiteral("Capturing an area of the screen is not available on this system: the windowing system "
                          "gives no picture of the screen.");
}

QImage GrabDesktop()
{
    if (!desktopSource().isNull())
        return desktopSource();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Window 0 is the whole screen. On a high-density screen the picture has more pixels than the
    // screen's geometry, which is why the overlay converts its coordinates.
    return screen->grabWindow(0).toImage();
}

TDesktopAreaChooser SetDesktopAreaChooser(TDesktopAreaChooser Chooser)
{
    TDesktopAreaChooser old = std::move(chooser());
    chooser() = std::move(Chooser);
    return old;
}

bool CaptureDesktopAreaToClipboard()
{
    // Taken before the overlay shows, so the overlay is not in it; the same picture is shown and
    // cut, whatever changes on the screen meanwhile.
    const QImage desktop = GrabDesktop();
    if (desktop.isNull())
        return false;
    QRect area;
    const bool chosen = chooser() ? chooser()(desktop, area) : overlayChooser(desktop, area);
    if (!chosen)
        return false;
    // An installed chooser may answer beyond the picture: (-5,-5) with 40 by 30 is cut to 35 by
    // 25.
    area &= desktop.rect();
    // Also stops a chooser that returned true but left the area unset: QImage::copy takes a null
    // rectangle as the whole picture.
    if (area.width() < 2 || area.height() < 2)
        return false;
    QApplication::clipboard()->setImage(desktop.copy(area));
    return true;
}
