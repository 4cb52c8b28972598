// The "window" command: what a user sees of the keys and the placement of
// the window in front (see drive.h).
//
//   window              "WINDOW class=<C> title=<T> x=.. y=.. w=.. h=.. centre=<0|1> main=X,Y"
//                       centre: the window's centre lies within the main
//                       window; main: the main window's centre
//   window taborder     "TABORDER <stop> <stop> ...", each stop its object name
//                       (else its class), from the window's first Tab stop
//   window default      "DEFAULT <caption>" of the default push button, or "DEFAULT none"
//   window focus NAME   the focus given to the child of that object name
//   window main X Y W H the main window placed there
//   window calendar NAME  the calendar of date field NAME opened (its arrow clicked):
//                       "CALENDAR <shown year>-<shown month> value=<yyyy-MM-dd>"
//
// With no window in front, "window" prints "WINDOW none". The window in front is the modal one, else the active one, else the window
// of the focused widget, else the newest shown window that is not the main
// window or the MiniBar.
#include "program/drive/drive.h"

#include "foundation/forms/dialog_keys.h"
#include "foundation/forms/main_host.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace {

QWidget* frontWindow(TDriveContext& Context)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active != Main)
        return active;
    if (QWidget* focus = QApplication::focusWidget())
        return focus->window();
    QWidget* newest = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != Main && window != reinterpret_cast<QWidget*>(Context.MainForm()) &&
            window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip)
            newest = window;
    return newest;
}

QString stopName(const QWidget& Widget)
{
    if (!Widget.objectName().isEmpty() && !Widget.objectName().startsWith(QLatin1String("qt_")))
        return Widget.objectName();
    if (const QWidget* parent = Widget.parentWidget(); parent && !parent->objectName().isEmpty())
        return parent->objectName() + QLatin1Char('/') + QString::fromLatin1(Widget.metaObject()->className());
    return QString::fromLatin1(Widget.metaObject()->className());
}

} // namespace

ZT_DRIVE_COMMAND(window)
{
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    if (command == QLatin1String("main")) {
        bool ok = words.size() == 5;
        int values[4] = {};
        for (int i = 0; ok && i < 4; ++i)
            values[i] = words[i + 1].toInt(&ok);
        if (!ok || !Main)
            return Context.Fail(QStringLiteral("window main needs X Y W H and the main window"));
        Main->showNormal();
        Main->setGeometry(values[0], values[1], values[2], values[3]);
        QApplication::processEvents();
        Context.Print(QStringLiteral("MAIN %1 %2 %3 %4")
                          .arg(Main->geometry().x())
                          .arg(Main->geometry().y())
                          .arg(Main->width())
                          .arg(Main->height()));
        return;
    }
    QWidget* window = frontWindow(Context);
    if (!window && command.isEmpty())
        return Context.Print(QStringLiteral("WINDOW none"));
    if (!window)
        return Context.Fail(QStringLiteral("window: no window is shown"));
    if (command.isEmpty()) {
        const QRect place = window->geometry();
        const bool centred = Main && Main->isVisible() && Main->geometry().contains(place.center());
        const QRect main = Main ? Main->geometry() : QRect();
        Context.Print(QStringLiteral("WINDOW class=%1 title=%2 x=%3 y=%4 w=%5 h=%6 centre=%7 main=%8,%9")
                          .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle())
                          .arg(place.x())
                          .arg(place.y())
                          .arg(place.width())
                          .arg(place.height())
                          .arg(centred ? 1 : 0)
                          .arg(main.center().x())
                          .arg(main.center().y()));
    } else if (command == QLatin1String("taborder")) {
        QStringList names;
        for (const QWidget* stop : TabStops(*window))
            names << stopName(*stop);
        Context.Print(QStringLiteral("TABORDER ") + names.join(QLatin1Char(' ')));
    } else if (command == QLatin1String("default")) {
        QString caption = QStringLiteral("none");
        for (const QPushButton* button : window->findChildren<QPushButton*>())
            if (button->window() == window && button->isDefault() && button->isVisible())
                caption = button->text().remove(QLatin1Char('&'));
        Context.Print(QStringLiteral("DEFAULT ") + caption);
    } else if (command == QLatin1String("focus")) {
        auto* target = window->findChild<QWidget*>(words.value(1));
        if (!target)
            return Context.Fail(QStringLiteral("window focus: no \"%1\"").arg(words.value(1)));
        window->activateWindow();
        target->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        Context.Print(QStringLiteral("FOCUS ") + stopName(*QApplication::focusWidget()));
    } else if (command == QLatin1String("calendar")) {
        auto* field = window->findChild<QDateTimeEdit*>(words.value(1));
        if (!field || !field->calendarPopup())
            return Context.Fail(QStringLiteral("window calendar: no date field \"%1\" with a calendar").arg(words.value(1)));
        field->setFocus();
        // Its drop-down arrow clicked, at the right edge.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 6, field->height() / 2));
        QApplication::processEvents();
        QCalendarWidget* calendar = field->calendarWidget();
        Context.Print(QStringLiteral("CALENDAR %1-%2 value=%3")
                          .arg(calendar->yearShown())
                          .arg(calendar->monthShown(), 2, 10, QLatin1Char('0'))
                          .arg(field->date().toString(Qt::ISODate)));
        if (QWidget* popup = calendar->window(); popup != window)
            popup->hide();
    } else {
        Context.Fail(QStringLiteral("window: unknown command \"%1\"").arg(command));
    }
}
