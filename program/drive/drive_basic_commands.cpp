// The driver's commands of the start-up (see drive.h).
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "foundation/forms/section/base_sub_form.h"
#include "tools/minibar/small_main.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace {

int flag(bool value)
{
    return value ? 1 : 0;
}

// The data module's action of that name, else one of a window (the MiniBar's own).
QAction* findAction(const QString& name)
{
    if (!dm)
        return nullptr;
    if (QAction* action = dm->Action(name))
        return action;
    if (auto* action = dm->findChild<QAction*>(name))
        return action;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* action = window->findChild<QAction*>(name))
            return action;
    return nullptr;
}

} // namespace

QWidget* DriveShownWindow(TDriveContext& context)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Offscreen nothing is ever activated, and the MiniBar is not what a user
    // looks at once a section is shown: take the current section's window
    // (its main window when docked), then the active one, then the bar.
    QWidget* active = QApplication::activeWindow();
    if (active && active != context.MainForm())
        return active;
    if (dm)
        if (QWidget* section = dm->SectionWindow(dm->CurrentSection()); section && section->isVisible())
            return section->window();
    if (active)
        return active;
    return context.MainForm();
}

namespace {

std::optional<QString> answerOrCancel(const QString& argument)
{
    if (argument.trimmed() == QLatin1String("cancel"))
        return std::nullopt;
    return argument;
}

} // namespace

ZT_DRIVE_COMMAND(wait)
{
    bool ok = false;
    const int ms = Argument.trimmed().toInt(&ok);
    if (!ok || ms < 0)
        return Context.Fail(QStringLiteral("wait needs milliseconds, not \"%1\"").arg(Argument));
    Context.Wait(ms);
}

ZT_DRIVE_COMMAND(quit)
{
    TSmallMain* form = Context.MainForm();
    if (!form)
        return;
    // A window that refuses to close keeps the run going, as it keeps the program.
    if (form->close())
        Context.Finished = true;
}

ZT_DRIVE_COMMAND(screenshot)
{
    const QString name = Argument.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return Context.Fail(QStringLiteral("screenshot needs a plain name, not \"%1\"").arg(Argument));
    QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
    QDir().mkpath(folder);
    QWidget* window = DriveShownWindow(Context);
    if (!window)
        return Context.Fail(QStringLiteral("screenshot: no window is shown"));
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!window->grab().save(path))
        return Context.Fail(QStringLiteral("screenshot: cannot write %1").arg(path));
    Context.Print(QStringLiteral("SCREENSHOT ") + path);
}

ZT_DRIVE_COMMAND(state)
{
    Context.Print(QStringLiteral("STATE database=%1 connected=%2 open=%3 signedin=%4 section=%5 user=%6")
                      .arg(dm ? dm->DatabaseFileName() : QString())
                      .arg(flag(dm && dm->Connected()))
                      .arg(flag(dm && dm->DatabaseOpen))
                      .arg(flag(dm && dm->SignedIn()))
                      .arg(dm ? dm->CurrentSection() : 0)
                      .arg(dm ? dm->UserCaption() : QString()));
}

ZT_DRIVE_COMMAND(action)
{
    const QString name = Argument.trimmed();
    // The updates may remake actions (a menu of recent files), so they run first.
    if (dm)
        dm->UpdateActions();
    QAction* action = findAction(name);
    if (!action) {
        Context.Print(QStringLiteral("ACTION %1 missing").arg(name));
        return;
    }
    const bool enabled = action->isEnabled();
    Context.Print(QStringLiteral("ACTION %1 %2").arg(name, enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
    if (enabled)
        action->trigger();
}

ZT_DRIVE_COMMAND(answer)
{
    bool ok = false;
    const int slot = Argument.trimmed().toInt(&ok);
    if (!ok)
        return Context.Fail(QStringLiteral("answer needs a button slot, not \"%1\"").arg(Argument));
    Context.Answers.push_back(slot);
}

ZT_DRIVE_COMMAND(file)
{
    if (Argument.trimmed().isEmpty())
        return Context.Fail(QStringLiteral("file needs a path or \"cancel\""));
    Context.Files.push_back(answerOrCancel(Argument.trimmed()));
}

ZT_DRIVE_COMMAND(password)
{
    // The text is taken as written: blanks around it belong to the password.
    Context.Passwords.push_back(answerOrCancel(Argument));
}
