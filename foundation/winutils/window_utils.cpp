// Window front, search and capture; see window_utils.h.
#include "foundation/winutils/window_utils.h"

#include "foundation/dialogs/dyna_mess.h"
#include "platform/folders/folders.h"

#include <QApplication>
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
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        DynaMessOK(mkError, QStringLiteral("Creating %1 failed: %2").arg(fileName, file.errorString()));
        return false;
    }
    QImageWriter writer(&file, "bmp");
    if (!writer.write(picture) || !file.commit()) {
        DynaMessOK(mkError, QStringLiteral("Writing %1 failed: %2").arg(fileName, writer.errorString()));
        return false;
    }
    return true;
}
