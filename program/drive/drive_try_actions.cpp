// The driver's sweep over a section window's commands, and a second start
// that does not wait for its hand-over (see drive.h):
//   sectionactions          "SECTIONACTIONS <name>|<text>|enabled=<0|1>" for
//                           every named action of the current section window
//   trysectionactions [SKIP...]  triggers every enabled named action of the
//                           current section window once, in name order,
//                           except those named in SKIP; prints "TRY <name>"
//                           before each; any other modal window that opens
//                           meanwhile is rejected after a moment (its class
//                           printed as "TRYCLOSED <class> <title>"), so the
//                           sweep finds commands that crash or hang
//   handover ARGS           the program started once more with ARGS (split
//                           at blanks, double quotes keep blanks); waits
//                           only until that second start has ended, not for
//                           this one to act on what it handed over:
//                           "HANDOVER <exit code>"
//   closemodal              the open modal window rejected, as its Cancel
//                           or Escape does: "MODAL closed <class>" or "MODAL none"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace {

QList<QAction*> namedActions(TBaseSubForm& Window)
{
    QList<QAction*> actions;
    for (QAction* action : Window.findChildren<QAction*>())
        if (!action->objectName().isEmpty() && !action->menu())
            actions << action;
    std::sort(actions.begin(), actions.end(),
              [](QAction* A, QAction* B) { return A->objectName() < B->objectName(); });
    return actions;
}

// Rejects whatever modal window is up, over and over while Active lives.
void closeModalsWhile(TDriveContext& Context, QObject* Active)
{
    QPointer<QObject> alive(Active);
    QTimer::singleShot(300, Active, [&Context, alive] {
        if (!alive)
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            Context.Print(QStringLiteral("TRYCLOSED %1 %2").arg(QString::fromLatin1(modal->metaObject()->className()),
                                                               modal->windowTitle()));
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        closeModalsWhile(Context, alive);
    });
}

}  // namespace

ZT_DRIVE_COMMAND(sectionactions)
{
    TBaseSubForm* window = dm ? dm->SectionWindow(dm->CurrentSection()) : nullptr;
    if (!window)
        return Context.Fail(QStringLiteral("sectionactions: no section window"));
    for (QAction* action : namedActions(*window))
        Context.Print(QStringLiteral("SECTIONACTIONS %1|%2|enabled=%3")
                          .arg(action->objectName(), action->text())
                          .arg(action->isEnabled() ? 1 : 0));
}

ZT_DRIVE_COMMAND(trysectionactions)
{
    TBaseSubForm* window = dm ? dm->SectionWindow(dm->CurrentSection()) : nullptr;
    if (!window)
        return Context.Fail(QStringLiteral("trysectionactions: no section window"));
    const QStringList skip = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QObject guard;
    closeModalsWhile(Context, &guard);
    QPointer<TBaseSubForm> alive(window);
    // Commands may rebuild menus and their actions: each is looked up anew.
    QStringList names;
    for (QAction* action : namedActions(*window))
        if (!names.contains(action->objectName()))
            names << action->objectName();
    for (const QString& name : names) {
        if (!alive)
            break;
        if (skip.contains(name))
            continue;
        QAction* action = nullptr;
        for (QAction* candidate : namedActions(*alive))
            if (candidate->objectName() == name)
                action = candidate;
        if (!action || !action->isEnabled())
            continue;
        Context.Print(QStringLiteral("TRY %1|%2").arg(name, action->text()));
        action->trigger();
        QApplication::processEvents();
    }
    Context.Print(QStringLiteral("TRY done"));
}

ZT_DRIVE_COMMAND(closemodal)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return Context.Print(QStringLiteral("MODAL none"));
    Context.Print(QStringLiteral("MODAL closed %1").arg(QString::fromLatin1(modal->metaObject()->className())));
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

ZT_DRIVE_COMMAND(passwordwindow)
{
    if (Argument.trimmed() != QLatin1String("keep"))
        return Context.Fail(QStringLiteral("passwordwindow needs \"keep\""));
    Context.KeepPasswordWindow = true;
}

ZT_DRIVE_COMMAND(handover)
{
    const QStringList arguments = QProcess::splitCommand(Argument);
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&program, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&program, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    program.start(ProgramFile(QStringLiteral("zentavo")), arguments);
    loop.exec();
    if (program.state() != QProcess::NotRunning || program.exitStatus() != QProcess::NormalExit)
        return Context.Fail(QStringLiteral("handover: the second start did not end normally"));
    Context.Print(QStringLiteral("HANDOVER %1").arg(program.exitCode()));
}
