// xdg-open and xdg-mime, each started with an argument list (see desktop_open.h).
#include "foundation/desktop/desktop_open.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Finds the xdg tools and starts them through QProcess, with standard input on the null device so
// that they cannot wait for a terminal. Queries go through RunXdgMime, which blocks the calling
// thread until the tool ends; the two query functions cut its output down to one value and turn a
// failure into an empty string. DesktopOpen detaches its process instead, so its result tells
// whether xdg-open started, not whether the target opened.
constexpr int xdgMimeTimeoutMs = 15000;

} // namespace

bool RunXdgMime(const QStringList& arguments, QString& output, QString& error)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty()) {
        error = QStringLiteral("xdg-mime was not found (package xdg-utils).");
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // This is also false when the process never started, so a failed start gives the same message.
    // The second wait collects the killed process before the QProcess is destroyed.
    if (!process.waitForFinished(xdgMimeTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        error = QStringLiteral("xdg-mime did not finish.");
        return false;
    }
    // Set before the exit checks, so output can hold text even when the result is false.
    output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("xdg-mime failed: %1").arg(QString::fromUtf8(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

QString DesktopFileType(const QString& path)
{
    QString output, error;
    if (!RunXdgMime({QStringLiteral("query"), QStringLiteral("filetype"), path}, output, error))
        return {};
    // For example, "text/plain; charset=utf-8" becomes "text/plain".
    return output.section(QLatin1Char(';'), 0, 0).trimmed();
}

QString DesktopDefaultHandler(const QString& mimeType)
{
    // DesktopFileType returns an empty type on failure; passing that on costs no process start.
    if (mimeType.isEmpty())
        return {};
    QString output, error;
    if (!RunXdgMime({QStringLiteral("query"), QStringLiteral("default"), mimeType}, output, error))
        return {};
    return output.section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool DesktopOpen(const QString& target, QString& error)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('-'))) {
        error = QStringLiteral("\"%1\" cannot be handed to the desktop.").arg(target);
        return false;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        error = QStringLiteral("xdg-open was not found (package xdg-utils).");
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({target});
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        error = QStringLiteral("xdg-open could not be started: %1").arg(process.errorString());
        return false;
    }
    return true;
}

QString DesktopFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return folder.isEmpty() ? QDir::homePath() + QStringLiteral("/Desktop") : folder;
}
