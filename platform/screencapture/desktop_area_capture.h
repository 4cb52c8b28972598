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

#include <functional>

class QWidget;

// The still picture of the primary screen (null when none can be had).
QImage GrabDesktop();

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

