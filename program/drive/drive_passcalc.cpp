// The driver's commands for the Password Generator and the Expression
// Calculator (see drive.h). Both windows are reached as a user reaches
// them: "open" presses their key (F8, F7) on the MiniBar, and the other
// commands work the window's controls, found by their names.
//
//   passgen open            F8 pressed
//   passgen option NAME     the option clicked: upper, lower, mix, alpha,
//                           numbers, symbols, spaces
//   passgen min N | max N   N typed into the length edit, then Enter
//   passgen generate | copy | close   the button clicked
//   (each prints "PASSGEN min=N max=N case=upper|lower|mix alpha=0|1
//   numbers=0|1 symbols=0|1 spaces=0|1 password=<text>"; copy prints
//   "CLIPBOARD <text> secret=0|1" first)
//
//   calc open               F7 pressed
//   calc eval TEXT          TEXT as the expression, then "Ca&lculate"
//   calc type TEXT          TEXT typed at the end of the expression
//   calc immediate          "I&mmediate calculation while editing" clicked
//   calc put | clear | copy | close   the button clicked
//   calc insert ENTRY       the Insert menu's ENTRY chosen ("pi", "sqrt()",
//                           "Last Result")
//   (each prints "CALC expression=<text> result=<text> error=0|1"; copy
//   prints "CLIPBOARD <text> secret=0|1" first)
#include "program/drive/drive.h"
#include "program/drive/drive_typing.h"

#include "tools/minibar/small_main.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <iterator>

namespace {

QWidget* shownPasscalcWindow(const QString& ClassName)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == ClassName && window->isVisible())
            return window;
    return nullptr;
}

// Presses Key on the MiniBar (or the active window) as the user does.
void pressToolKey(TDriveContext& Context, Qt::Key Key)
{
    QWidget* target = QApplication::activeWindow();
    if (!target) {
        // Offscreen nothing is active until told: the MiniBar takes the key
        // as it does on a desktop where it has the focus.
        target = Context.MainForm();
        if (!target)
            return Context.Fail(QStringLiteral("no window to press the key on"));
        QApplication::setActiveWindow(target);
    }
    QTest::keyClick(target, Key);
    QApplication::processEvents();
}

void printPasscalcClipboard(TDriveContext& Context)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const bool secret = data && data->data(QStringLiteral("x-kde-passwordManagerHint")) == "secret";
    Context.Print(QStringLiteral("CLIPBOARD %1 secret=%2").arg(data ? data->text() : QString()).arg(secret ? 1 : 0));
}

template <class TChild>
TChild* passcalcControl(TDriveContext& Context, QWidget* Window, const char* Name)
{
    auto* child = Window->findChild<TChild*>(QString::fromLatin1(Name));
    if (!child)
        Context.Fail(QStringLiteral("%1 has no control %2").arg(Window->objectName(), QString::fromLatin1(Name)));
    return child;
}

bool passcalcClick(TDriveContext& Context, QWidget* Window, const char* Name)
{
    auto* button = passcalcControl<QAbstractButton>(Context, Window, Name);
    if (button)
        button->click();
    return button;
}

void printPassGen(TDriveContext& Context, QWidget* Window)
{
    const auto checked = [Window](const char* Name) {
        auto* button = Window->findChild<QAbstractButton*>(QString::fromLatin1(Name));
        return button && button->isChecked() ? 1 : 0;
    };
    const auto* minimum = Window->findChild<QSpinBox*>(QStringLiteral("RzMultiEdit1"));
    const auto* maximum = Window->findChild<QSpinBox*>(QStringLiteral("RzMultiEdit2"));
    const auto* password = Window->findChild<QLineEdit*>(QStringLiteral("RzMultiEdit3"));
    if (!minimum || !maximum || !password)
        return Context.Fail(QStringLiteral("passgen: the window lacks its edits"));
    const char* letterCase = checked("RzRadioButton1") ? "upper" : checked("RzRadioButton3") ? "mix" : "lower";
    Context.Print(QStringLiteral("PASSGEN min=%1 max=%2 case=%3 alpha=%4 numbers=%5 symbols=%6 spaces=%7 password=%8")
                      .arg(minimum->value())
                      .arg(maximum->value())
                      .arg(QString::fromLatin1(letterCase))
                      .arg(checked("RzCheckBox1"))
                      .arg(checked("RzCheckBox2"))
                      .arg(checked("RzCheckBox4"))
                      .arg(checked("RzCheckBox3"))
                      .arg(password->text()));
}

void printCalc(TDriveContext& Context, QWidget* Window)
{
    const auto* source = Window->findChild<QLineEdit*>(QStringLiteral("edSource"));
    const auto* result = Window->findChild<QLineEdit*>(QStringLiteral("edResult"));
    if (!source || !result)
        return Context.Fail(QStringLiteral("calc: the window lacks its edits"));
    Context.Print(QStringLiteral("CALC expression=%1 result=%2 error=%3")
                      .arg(source->text(), result->text())
                      .arg(result->property("errorMark").toBool() ? 1 : 0));
}

}  // namespace

ZT_DRIVE_COMMAND(passgen)
{
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    if (command == QLatin1String("open"))
        pressToolKey(Context, Qt::Key_F8);
    if (Context.Finished)
        return;
    QWidget* window = shownPasscalcWindow(QStringLiteral("TPassGenForm"));
    if (!window)
        return Context.Fail(QStringLiteral("passgen: the Password Generator is not shown"));
    static const struct {
        const char* option;
        const char* control;
    } options[] = {{"upper", "RzRadioButton1"}, {"lower", "RzRadioButton2"}, {"mix", "RzRadioButton3"},
                   {"alpha", "RzCheckBox1"},    {"numbers", "RzCheckBox2"},  {"symbols", "RzCheckBox4"},
                   {"spaces", "RzCheckBox3"}};
    if (command == QLatin1String("open")) {
    } else if (command == QLatin1String("option")) {
        const auto* found = std::find_if(std::begin(options), std::end(options),
                                         [&rest](const auto& entry) { return rest == QLatin1String(entry.option); });
        if (found == std::end(options))
            return Context.Fail(QStringLiteral("passgen option: no option \"%1\"").arg(rest));
        if (!passcalcClick(Context, window, found->control))
            return;
    } else if (command == QLatin1String("min") || command == QLatin1String("max")) {
        auto* edit = passcalcControl<QSpinBox>(Context, window, command == QLatin1String("min") ? "RzMultiEdit1" : "RzMultiEdit2");
        if (!edit)
            return;
        edit->setFocus();
        edit->selectAll();
        DriveTypeText(edit, rest);
        QTest::keyClick(edit, Qt::Key_Return);
    } else if (command == QLatin1String("generate")) {
        if (!passcalcClick(Context, window, "MMButton3"))
            return;
    } else if (command == QLatin1String("copy")) {
        if (!passcalcClick(Context, window, "CopyButton"))
            return;
        printPasscalcClipboard(Context);
    } else if (command == QLatin1String("close")) {
        if (!passcalcClick(Context, window, "CloseButton"))
            return;
    } else {
        return Context.Fail(QStringLiteral("passgen: unknown command \"%1\"").arg(command));
    }
    printPassGen(Context, window);
}

ZT_DRIVE_COMMAND(calc)
{
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("open"))
        pressToolKey(Context, Qt::Key_F7);
    if (Context.Finished)
        return;
    QWidget* window = shownPasscalcWindow(QStringLiteral("TQuickCalcForm"));
    if (!window)
        return Context.Fail(QStringLiteral("calc: the Expression Calculator is not shown"));
    auto* source = passcalcControl<QLineEdit>(Context, window, "edSource");
    if (!source)
        return;
    if (command == QLatin1String("open")) {
    } else if (command == QLatin1String("eval")) {
        source->setText(rest);
        if (!passcalcClick(Context, window, "btnCalculate"))
            return;
    } else if (command == QLatin1String("type")) {
        source->setFocus();
        source->end(false);
        DriveTypeText(source, rest);
    } else if (command == QLatin1String("immediate")) {
        if (!passcalcClick(Context, window, "cbImmediate"))
            return;
    } else if (command == QLatin1String("put") || command == QLatin1String("clear") ||
               command == QLatin1String("copy") || command == QLatin1String("close")) {
        const char* names[] = {"btnPut", "btnClear", "btnCopy", "btnClose"};
        const int which = command == QLatin1String("put") ? 0 : command == QLatin1String("clear") ? 1
                          : command == QLatin1String("copy")                                     ? 2
                                                                                                  : 3;
        if (!passcalcClick(Context, window, names[which]))
            return;
        if (which == 2)
            printPasscalcClipboard(Context);
    } else if (command == QLatin1String("insert")) {
        auto* menu = passcalcControl<QMenu>(Context, window, "InsertMenu");
        if (!menu)
            return;
        Q_EMIT menu->aboutToShow();
        QAction* entry = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == rest)
                entry = action;
        if (!entry)
            return Context.Fail(QStringLiteral("calc insert: no entry \"%1\"").arg(rest));
        entry->trigger();
    } else {
        return Context.Fail(QStringLiteral("calc: unknown command \"%1\"").arg(command));
    }
    printCalc(Context, window);
}
