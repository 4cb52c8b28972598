// The desktop rectangle capture of the item editors ("Capture Part of
// Desktop" of the resource editor, the bookmark editor's capture): a still
// picture of the screen is shown over the whole desktop with a cross
// cursor, the user drags a rectangle with the left button, and the picture
// of that rectangle is put on the clipboard, where the caller takes it as
// it takes a pasted picture. Escape or the right button cancels.
//
// The interactive part can be replaced (SetDesktopAreaChooser), so tests
// and the scripted driver answer it without a pointer. Main thread only.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

// The still picture of the primary screen (null when none can be had), or
// the picture standing in for it.
QImage GrabDesktop();

// A picture offered as the screen in place of the real one (tests and the
// scripted driver); a null image gives the real screen again.
void SetDesktopSource(const QImage& Picture);
// True when a picture of the screen can be had: a picture stands in for
// it, or the windowing system gives one. The offscreen platform and
// Wayland (which gives no application a picture of the screen) do not.
bool DesktopCaptureAvailable();
// What the commands say when it cannot.
QString DesktopCaptureNotAvailableMessage();

// Chooses the area of Desktop to take; False when the user cancelled.
using TDesktopAreaChooser = std::function<bool(const QImage& Desktop, QRect& Area)>;
// Installs a chooser (an empty one restores the overlay); returns the old one.
TDesktopAreaChooser SetDesktopAreaChooser(TDesktopAreaChooser Chooser);

// Without a chooser installed, the overlay "DesktopAreaOverlay" is shown
// full screen over the picture and the dragged rectangle is taken (in the
// picture's pixels, normalised, clipped to it).
//
// Grabs the desktop, lets the chooser mark a rectangle and puts its
// picture on the clipboard. True when a picture of at least 2 by 2 pixels
// was put there; False (clipboard untouched) when the grab failed, the
// user cancelled or the rectangle was smaller.
bool CaptureDesktopAreaToClipboard();

