// Window front, search and capture; see window_utils.h.
#include "foundation/winutils/window_utils.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/filesaving/file_saving.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QWidget>

// Raises, finds and captures the program's own windows. A search goes through the visible
// top-level windows and hands the first match to the raising code, which restores, shows and
// activates it. A capture renders the widget, encodes it in memory and only then replaces the
// file, so a failed encoding leaves the last capture alone. Capture failures after the first
// checks are shown in a message and return false.
bool ForceForegroundWindow(QWidget* Window)
{
    if (!Window)
        return false;
    QWidget* window = Window->window();
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (window->isActiveWindow())
        return true;
    window->show();
    window->raise();
    window->activateWindow();
    // Activation arrives as an event, so pending events are handled before the state is read. User
    // input is held back so that no click or key runs in the middle.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return window->isActiveWindow();
}

QWidget* FindWindowByTitlePart(const QString& TitlePart)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only the first 255 characters of a title are searched. An empty TitlePart matches the
        // first visible window.
        if (!window->isVisible() || !window->windowTitle().left(255).contains(TitlePart))
            continue;
        // The result is ignored: the window is returned even when it was refused the focus.
        ForceForegroundWindow(window);
        return window;
    }
    return nullptr;
}

QString CaptureFileName()
{
    // The data folder: ZENTAVO_HOME when set (so two programs with homes of
    // their own never share a capture), else beside a writable program.
    return DataFolder() + QStringLiteral("/LastCapture.bmp");
}

bool CaptureWindowToFile(QWidget* Window)
{
    if (!Window || Window->size().isEmpty())
        return false;
    // RGB32 has no alpha channel, so the picture is stored opaque.
    const QImage picture = Window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) {
        DynaMessOK(mkError, QStringLiteral("Capturing the window failed."));
        return false;
    }
    const QString fileName = CaptureFileName();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(picture)) {
        DynaMessOK(mkError, QStringLiteral("Writing %1 failed: %2").arg(fileName, writer.errorString()));
        return false;
    }
    // On failure the last capture stays.
    const FileSaveResult saved = writeFileAtomically(fileName, bytes);
    if (!saved.saved()) {
        // Failing to open the file and failing to write it get different wording, both with the
        // file name and the reason.
        const QString message = saved.step == FileSaveResult::Opening ? QStringLiteral("Creating %1 failed: %2")
                                                                      : QStringLiteral("Writing %1 failed: %2");
        DynaMessOK(mkError, message.arg(fileName, saved.reason));
        return false;
    }
    return true;
}
