// Screen capture: the user drags a rectangle over a still picture of every
// screen and the part under it goes onto the clipboard as a picture. The
// picture of the screens comes from the windowing system where it gives one
// (an X11 session); on the offscreen platform and on Wayland, which gives no
// application a picture of the screen, capturing is not available and the
// caller says so. A test or the scripted driver sets a picture that stands
// in for the screens, and may give the rectangle to drag.
//
// Main thread only.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

enum class TScreenCaptureResult { Captured, Cancelled, NotAvailable };

// The message shown when no picture of the screen can be had.
QString ScreenCaptureNotAvailableMessage();

// True when a picture of the screens can be had (a source is set, or the
// windowing system gives one).
bool ScreenCaptureAvailable();
// The picture of every screen side by side, or the source standing in.
std::optional<QImage> GrabScreens();

// A picture offered as the screens in place of the real ones; nothing: the
// windowing system's again.
void SetScreenCaptureSource(std::optional<QImage> Picture);
// The rectangle (in the picture's pixels) dragged over the next capture
// window as soon as it shows, with mouse events as a user makes them;
// nothing: the user drags.
void SetScreenCaptureDrag(std::optional<QRect> Area);

// Shows the picture of the screens full size; the user drags a rectangle
// with the left button (Escape or the right button cancels). Captured: the
// part under the rectangle is on the clipboard as a picture.
TScreenCaptureResult CaptureScreenArea(QWidget* Parent = nullptr);
// The rectangle between the press and the release point (its size their
// distance), inside Bounds.
QRect DraggedArea(const QPoint& From, const QPoint& To, const QRect& Bounds);
