// The area capture (see screen_capture.h). The capture window is a
// frameless dialog holding the still picture; the drag draws a frame over
// it and its release ends the dialog.
#include "platform/screencapture/screen_capture.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

std::optional<QImage>& source()
{
    // Having a value is what counts: a null image set here still replaces the screens, and
    // CaptureScreenArea then answers NotAvailable.
    static std::optional<QImage> picture;
    return picture;
}

std::optional<QRect>& scriptedDrag()
{
    static std::optional<QRect> area;
    return area;
}

bool platformGivesScreens()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb");
}

// The window is as large as the picture, so mouse positions serve as picture pixels without
// scaling. Area holds a result only after the dialog was accepted.
class TCaptureWindow : public QDialog {
public:
    explicit TCaptureWindow(const QImage& Picture, QWidget* Parent) : QDialog(Parent), FPicture(Picture)
    {
        setObjectName(QStringLiteral("ScreenCaptureWindow"));
        setWindowTitle(QStringLiteral("Capture Area of Screen"));
        // Qt::Window keeps it a window of its own even with a parent.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setCursor(Qt::CrossCursor);
        setMouseTracking(true);
        resize(Picture.size());
    }
    QRect Area;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, FPicture);
        if (FDragging) {
            painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
            // Uses the same function as the release, so the frame shows what will be captured; the
            // adjustment keeps the pen's line inside it.
            painter.drawRect(DraggedArea(FFrom, FTo, FPicture.rect()).adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        if (Event->button() == Qt::RightButton)
            return reject();
        if (Event->button() != Qt::LeftButton)
            return;
        FDragging = true;
        FFrom = FTo = Event->position().toPoint();
        update();
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        if (!FDragging)
            return;
        FTo = Event->position().toPoint();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        if (!FDragging || Event->button() != Qt::LeftButton)
            return;
        FDragging = false;
        FTo = Event->position().toPoint();
        Area = DraggedArea(FFrom, FTo, FPicture.rect());
        // A click or a straight line marks nothing: the window stays open and the user can drag
        // again, and only Escape or the right button cancels.
        if (Area.isEmpty())
            return update();
        accept();
    }
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (Event->key() == Qt::Key_Escape)
            return reject();
        QDialog::keyPressEvent(Event);
    }

private:
    QImage FPicture;
    bool FDragging = false;
    QPoint FFrom, FTo;
};

// Delivers one mouse event straight to Target and returns once it is handled. Buttons are those
// held after the event, so a release passes none.
void sendMouse(QWidget* Target, QEvent::Type Type, const QPoint& At, Qt::MouseButtons Buttons)
{
    QMouseEvent event(Type, QPointF(At), Target->mapToGlobal(QPointF(At)), Qt::LeftButton, Buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(Target, &event);
}

}  // namespace

QString ScreenCaptureNotAvailableMessage()
{
    return QStringLiteral("Capturing an area of the screen is not available on this system: the windowing system "
                          "gives no picture of the screen.");
}

bool ScreenCaptureAvailable()
{
    // Grabs nothing, so a true answer is no promise: GrabScreens can still fail afterwards.
    return source().has_value() || platformGivesScreens();
}

std::optional<QImage> GrabScreens()
{
    if (source())
        return source();
    if (!platformGivesScreens())
        return std::nullopt;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QRect whole;
    // Screens may lie left of or above the origin: two of 1920 by 1080 at x -1920 and 0 give a
    // whole from -1920, 3840 wide.
    for (QScreen* screen : screens)
        whole |= screen->geometry();
    if (whole.isEmpty())
        return std::nullopt;
    QImage picture(whole.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and screens of different sizes leave gaps that no shot
    // covers.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (QScreen* screen : screens) {
        const QPixmap shot = screen->grabWindow(0);
        // One screen without a picture fails the whole grab, rather than leaving a black area in
        // its place.
        if (shot.isNull())
            return std::nullopt;
        // Moves the whole's corner to (0,0): with the screens above, the one at -1920 is painted
        // at 0 and the one at 0 at 1920.
        painter.drawPixmap(screen->geometry().topLeft() - whole.topLeft(), shot);
    }
    return picture;
}

void SetScreenCaptureSource(std::optional<QImage> Picture)
{
    source() = std::move(Picture);
}

void SetScreenCaptureDrag(std::optional<QRect> Area)
{
    scriptedDrag() = Area;
}

QRect DraggedArea(const QPoint& From, const QPoint& To, const QRect& Bounds)
{
    // The corners are the press and release points: the pixels between them.
    const QPoint topLeft(std::min(From.x(), To.x()), std::min(From.y(), To.y()));
    // The far corner is not counted in: (10,20) to (110,70) gives 100 by 50, the same when dragged
    // backwards, and equal x or y gives an empty area.
    const QSize size(std::abs(To.x() - From.x()), std::abs(To.y() - From.y()));
    // A drag can end outside the window; one wholly outside Bounds comes out empty.
    return QRect(topLeft, size).intersected(Bounds);
}

TScreenCaptureResult CaptureScreenArea(QWidget* Parent)
{
    const std::optional<QImage> picture = GrabScreens();
    if (!picture || picture->isNull())
        return TScreenCaptureResult::NotAvailable;
    TCaptureWindow window(*picture, Parent);
    window.move(0, 0);
    if (const std::optional<QRect> drag = scriptedDrag()) {
        // Runs only once exec below has started its event loop, with the window already open.
        // Naming the window as context drops the call if the window goes first.
        QTimer::singleShot(0, &window, [&window, drag] {
            sendMouse(&window, QEvent::MouseButtonPress, drag->topLeft(), Qt::LeftButton);
            sendMouse(&window, QEvent::MouseMove, drag->center(), Qt::LeftButton);
            // Not bottomRight(), which in QRect lies one pixel short: for (10,20) with 30 by 40
            // the release is at (40,60), and DraggedArea gives back exactly 30 by 40.
            sendMouse(&window, QEvent::MouseButtonRelease, drag->topLeft() + QPoint(drag->width(), drag->height()),
                      Qt::NoButton);
        });
    }
    if (window.exec() != QDialog::Accepted)
        return TScreenCaptureResult::Cancelled;
    // The window accepts only a non-empty area inside the picture; an empty default rectangle
    // would make copy take the whole picture.
    QApplication::clipboard()->setImage(picture->copy(window.Area));
    return TScreenCaptureResult::Captured;
}
