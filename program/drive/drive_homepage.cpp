// The driver's commands for the "Customize Home Page" dialog. The dialog
// stays open while the commands after "homepage open" run:
//   homepage open         "Customize Home Page..." of the home window's menu
//                         (Ctrl+T); once the dialog has closed prints
//                         "HOMEPAGE ok", "HOMEPAGE cancel", or "HOMEPAGE none"
//                         when it did not open (a message said why)
//   homepage panels       "HOMEPAGE panels=<letters> <title>|<title>..." of the
//                         panel list
//   homepage set NAME VALUE  the control NAME: a check box or radio button to
//                         1 or 0, a number field to VALUE, a list chooser or
//                         a menu chooser to the entry whose text is VALUE, a
//                         text field to the rest of the line
//   homepage check LIST TEXT 0|1  ticks or clears the entry TEXT of the check
//                         list LIST (vstFlaggedData, vstLastAdded, vstFlags)
//   homepage select N     the panel list's entry N (from 1) focused
//   homepage up|down      "Move Up" or "Move Down"
//   homepage page N       the dialog's page N (from 0)
//   homepage ok|cancel    OK (the pictures checked first) or Cancel
//   homepage look         "HOMEPAGE header=<0|1> leftpanel=<0|1>" of the home window
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "tools/home/custom_home_page_form.h"
#include "tools/home/home_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace {

int homePageResult = -1;

THomeForm* drivenHomeWindow() { return dm ? dynamic_cast<THomeForm*>(dm->SectionWindow(0)) : nullptr; }

void openHomePageDialog(TDriveContext& Context)
{
    THomeForm* home = drivenHomeWindow();
    if (!home)
        return Context.Fail(QStringLiteral("homepage open: the home window is not open"));
    QAction* customize = home->findChild<QAction*>(QStringLiteral("TBXItem405"));
    if (!customize)
        return Context.Fail(QStringLiteral("homepage open: no \"Customize Home Page...\" command"));
    // The later commands run inside the dialog's loop, the dialog open.
    QTimer::singleShot(0, dm, [&Context, customize = QPointer<QAction>(customize)] {
        homePageResult = -1;
        RunCustomHomePageDialog() = [](QDialog& Dialog) {
            homePageResult = Dialog.exec();
            return homePageResult;
        };
        if (customize)
            customize->trigger();
        RunCustomHomePageDialog() = nullptr;
        Context.Print(homePageResult < 0                       ? QStringLiteral("HOMEPAGE none")
                      : homePageResult == QDialog::Accepted ? QStringLiteral("HOMEPAGE ok")
                                                            : QStringLiteral("HOMEPAGE cancel"));
    });
}

bool homePageMenuEntry(QPushButton* Chooser, const QString& Text)
{
    QMenu* menu = Chooser->menu();
    emit menu->aboutToShow();
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && QString(item->text()).remove(QLatin1Char('&')) == QString(Text).remove(QLatin1Char('&'))) {
            item->trigger();
            return true;
        }
    return false;
}

void homePageSetControl(TDriveContext& Context, TCustomHomePageForm& Form, const QString& Argument)
{
    const QString name = Argument.section(QLatin1Char(' '), 0, 0);
    const QString value = Argument.section(QLatin1Char(' '), 1).trimmed();
    QWidget* widget = name.isEmpty() ? nullptr : Form.findChild<QWidget*>(name);
    if (!widget)
        return Context.Fail(QStringLiteral("homepage set: no control \"%1\"").arg(name));
    auto* push = qobject_cast<QPushButton*>(widget);
    if (push && push->menu()) {
        if (!homePageMenuEntry(push, value))
            return Context.Fail(QStringLiteral("homepage set: %1 has no entry \"%2\"").arg(name, value));
    } else if (auto* check = qobject_cast<QAbstractButton*>(widget); check && check->isCheckable()) {
        check->setChecked(value == QLatin1String("1"));
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        spin->setValue(value.toInt());
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const int index = combo->findText(value);
        if (index < 0)
            return Context.Fail(QStringLiteral("homepage set: %1 has no entry \"%2\"").arg(name, value));
        combo->setCurrentIndex(index);
    } else {
        return Context.Fail(QStringLiteral("homepage set: \"%1\" cannot be set").arg(name));
    }
}

void homePageCheckEntry(TDriveContext& Context, TCustomHomePageForm& Form, const QString& Argument)
{
    const QString list = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    const QString text = rest.section(QLatin1Char(' '), 0, -2);
    const QString state = rest.section(QLatin1Char(' '), -1);
    auto* widget = Form.findChild<QListWidget*>(list);
    if (!widget || widget == Form.vstPanels)
        return Context.Fail(QStringLiteral("homepage check: no check list \"%1\"").arg(list));
    const QList<QListWidgetItem*> found = widget->findItems(text, Qt::MatchExactly);
    if (found.isEmpty() || (state != QLatin1String("0") && state != QLatin1String("1")))
        return Context.Fail(QStringLiteral("homepage check: %1 has no entry \"%2\" (or no 0 or 1)").arg(list, text));
    found.first()->setCheckState(state == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

ZT_DRIVE_COMMAND(homepage)
{
    const QString line = Argument.trimmed();
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1).trimmed();
    if (verb == QLatin1String("open"))
        return openHomePageDialog(Context);
    if (verb == QLatin1String("look")) {
        THomeForm* home = drivenHomeWindow();
        if (!home)
            return Context.Fail(QStringLiteral("homepage look: the home window is not open"));
        Context.Print(QStringLiteral("HOMEPAGE header=%1 leftpanel=%2")
                          .arg(home->pbHomeHead()->isHidden() ? 0 : 1)
                          .arg(home->SidePanelShrunken() ? 0 : 1));
        return;
    }
    TCustomHomePageForm* form = TCustomHomePageForm::Shown();
    if (!form)
        return Context.Fail(QStringLiteral("homepage %1: the dialog is not open").arg(verb));
    if (verb == QLatin1String("panels")) {
        Context.Print(QStringLiteral("HOMEPAGE panels=%1 %2")
                          .arg(form->Choices().Panels(), form->Choices().PanelTitles().join(QLatin1Char('|'))));
    } else if (verb == QLatin1String("set")) {
        homePageSetControl(Context, *form, rest);
    } else if (verb == QLatin1String("check")) {
        homePageCheckEntry(Context, *form, rest);
    } else if (verb == QLatin1String("select")) {
        const int row = rest.toInt() - 1;
        if (row < 0 || row >= form->vstPanels->count())
            return Context.Fail(QStringLiteral("homepage select: no panel entry ") + rest);
        form->vstPanels->setCurrentRow(row);
    } else if (verb == QLatin1String("up")) {
        form->velmButton1->click();
    } else if (verb == QLatin1String("down")) {
        form->velmButton2->click();
    } else if (verb == QLatin1String("page")) {
        const int page = rest.toInt();
        if (page < 0 || page >= form->TePageControl1->count())
            return Context.Fail(QStringLiteral("homepage page: no page ") + rest);
        form->TePageControl1->setCurrentIndex(page);
    } else if (verb == QLatin1String("ok")) {
        form->TeButton1->click();
    } else if (verb == QLatin1String("cancel")) {
        form->TeButton2->click();
    } else {
        Context.Fail(QStringLiteral("homepage: unknown argument ") + line);
    }
}
