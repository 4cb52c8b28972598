// The driver's MiniBar commands (see drive.h):
//   alert [IMAGE TEXT]     TSmallMain.ShowAlert(IMAGE, TEXT) as another slice
//                          calls it (TEXT is alert markup), then the ALERT
//                          line; without them only the ALERT line
//   notereceived SENDER|FILE  the note server's notice of a received note
//                          (queued, as the server sends it), then the ALERT line
//   alertclick             a click on the first link of the message shown, then
//                          the ALERT line
//   alertshot NAME         the alert window into the screenshot folder as NAME.png;
//                          prints "SCREENSHOT <path>"
//   minibarmenu [TEXT]     the MiniBar's main menu: one "MINIBARMENU TEXT
//                          [disabled]" line per entry; with TEXT it runs the
//                          action updates and triggers that entry as a click
//                          does
// The ALERT line: "ALERT <shown 0|1> <position text>|<the message's text>" with
// line breaks as "\n".
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "tools/minibar/alert_window.h"
#include "tools/minibar/small_main.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {

void printAlert(TDriveContext& Context, TAlertWindow& Alert)
{
    QString text = Alert.TextView->toPlainText();
    text.replace(QChar::LineSeparator, QLatin1String("\\n")).replace(u'\n', QLatin1String("\\n"));
    Context.Print(QStringLiteral("ALERT %1 %2|%3").arg(Alert.isVisible() ? 1 : 0).arg(Alert.PositionText(), text));
}

TAlertWindow* alertWindow(TDriveContext& Context)
{
    TSmallMain* form = Context.MainForm();
    if (!form)
        Context.Fail(QStringLiteral("the MiniBar is gone"));
    return form ? form->AlertWindow : nullptr;
}

} // namespace

ZT_DRIVE_COMMAND(alert)
{
    TAlertWindow* alert = alertWindow(Context);
    if (!alert)
        return;
    if (Argument.trimmed().isEmpty())
        return printAlert(Context, *alert);
    bool ok = false;
    const int image = Argument.section(u' ', 0, 0).toInt(&ok);
    if (!ok)
        return Context.Fail(QStringLiteral("alert needs a picture number and a text"));
    Context.MainForm()->ShowAlert(image, Argument.section(u' ', 1), false);
    printAlert(Context, *alert);
}

ZT_DRIVE_COMMAND(notereceived)
{
    TAlertWindow* alert = alertWindow(Context);
    if (!alert || !dm)
        return;
    const int bar = Argument.indexOf(u'|');
    if (bar < 0)
        return Context.Fail(QStringLiteral("notereceived needs SENDER|FILE"));
    dm->NoteReceived(Argument.mid(bar + 1).trimmed(), Argument.left(bar));
    QCoreApplication::processEvents();
    printAlert(Context, *alert);
}

ZT_DRIVE_COMMAND(alertclick)
{
    TAlertWindow* alert = alertWindow(Context);
    if (!alert)
        return;
    if (alert->CurrentIndex() < 0 || alert->Message(alert->CurrentIndex()).Links.isEmpty())
        return Context.Fail(QStringLiteral("alertclick: the message shown has no link"));
    alert->ClickAnchor(alert->Message(alert->CurrentIndex()).Links.first());
    printAlert(Context, *alert);
}

ZT_DRIVE_COMMAND(alertshot)
{
    TAlertWindow* alert = alertWindow(Context);
    if (!alert)
        return;
    const QString name = Argument.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return Context.Fail(QStringLiteral("alertshot needs a plain name"));
    QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    alert->setWindowOpacity(1.0);
    if (!alert->grab().save(path))
        return Context.Fail(QStringLiteral("alertshot: cannot write ") + path);
    Context.Print(QStringLiteral("SCREENSHOT ") + path);
}

ZT_DRIVE_COMMAND(minibarmenu)
{
    TSmallMain* form = Context.MainForm();
    if (!form || !dm)
        return Context.Fail(QStringLiteral("minibarmenu: the MiniBar is gone"));
    const QString wanted = Argument.trimmed();
    dm->UpdateActions();
    emit form->pmMainMenu->aboutToShow();
    for (QAction* entry : form->pmMainMenu->actions()) {
        if (entry->isSeparator())
            continue;
        if (wanted.isEmpty()) {
            Context.Print(QStringLiteral("MINIBARMENU ") + entry->text() +
                          (entry->isEnabled() ? QString() : QStringLiteral(" [disabled]")));
        } else if (entry->text() == wanted) {
            if (!entry->isEnabled())
                return Context.Fail(QStringLiteral("minibarmenu: ") + wanted + QStringLiteral(" is disabled"));
            entry->trigger();
            return;
        }
    }
    if (!wanted.isEmpty())
        Context.Fail(QStringLiteral("minibarmenu: no entry ") + wanted);
}
