// Window front, search and capture; see window_utils.h.
#include "foundation/winutils/window_utils.h"

#include "foundation/dialogs/dyna_mess.h"
#include "platform/folders/folders.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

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
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return window->isActiveWindow();
}

QWidget* FindWindowByTitlePart(const QString& TitlePart)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->windowTitle().left(255).contains(TitlePart))
            continue;
        ForceForegroundWindow(window);
        return window;
    }
    return nullptr;
}

QString CaptureFileName()
{
    const QFileInfo programFolder(ProgramFolder());
    const QString folder = programFolder.isDir() && programFolder.isWritable() ? ProgramFolder() : DataFolder();
    return folder + QStringLiteral("/LastCapture.bmp");
}

bool CaptureWindowToFile(QWidget* Window)
{
    if (!Window || Window->size().isEmpty())
        return false;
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
    // Unbuffered, so that a write cut short (a full disk, a size limit) shows
    // in write()'s count and the last capture stays.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        DynaMessOK(mkError, QStringLiteral("Creating %1 failed: %2").arg(fileName, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.error() == QFileDevice::NoError || file.errorString().isEmpty()
            ? QStringLiteral("the file was not written completely")
            : file.errorString();
        file.cancelWriting();
        DynaMessOK(mkError, QStringLiteral("Writing %1 failed: %2").arg(fileName, reason));
        return false;
    }
    return true;
}
