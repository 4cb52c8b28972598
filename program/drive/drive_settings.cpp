// The driver's commands for the settings window ("Settings and
// Preferences"). The window stays open while the commands after "settings"
// run, so "screenshot" takes its picture and "settings-set" changes it:
//   settings PAGE        opens the window on page PAGE (0 .. 21); prints
//                        "SETTINGS PAGE|<group caption>|<tree captions, ",">"
//   settings-set NAME VALUE  sets the window's control NAME: a check box or
//                        radio button to 1 or 0, a number field to VALUE, a
//                        hot-key field to a combination ("Ctrl+Alt+K"), an
//                        action menu to its code, a time field to "HH:mm", a
//                        text field or a chooser to the rest of the line;
//                        prints "SETTINGS-SET NAME"
//   settings-ok, settings-cancel  closes it with OK (the options taken,
//                        applied and saved) or Cancel; prints "SETTINGS ok" or
//                        "SETTINGS cancel" once the command has ended
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/dialogs/settings_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {

QPointer<TSettingsForm> openSettings;
int settingsResult = 0;

QStringList treeCaptions(const TSettingsForm& Form)
{
    QStringList captions;
    for (QTreeWidgetItemIterator it(Form.vst); *it; ++it)
        captions << (*it)->text(0);
    return captions;
}

// The open settings window, or a failure of the command.
TSettingsForm* settingsWindow(TDriveContext& Context, const QString& Command)
{
    if (!openSettings)
        Context.Fail(Command + QStringLiteral(": the settings window is not open"));
    return openSettings;
}

void closeSettings(TDriveContext& Context, const QString& Command, bool Accept)
{
    TSettingsForm* form = settingsWindow(Context, Command);
    if (!form)
        return;
    if (Accept)
        form->accept();
    else
        form->reject();
}

[[maybe_unused]] const bool settingsOkRegistered =
    RegisterDriveCommand(QStringLiteral("settings-ok"), [](TDriveContext& Context, const QString&) {
        closeSettings(Context, QStringLiteral("settings-ok"), true);
    });
[[maybe_unused]] const bool settingsCancelRegistered =
    RegisterDriveCommand(QStringLiteral("settings-cancel"), [](TDriveContext& Context, const QString&) {
        closeSettings(Context, QStringLiteral("settings-cancel"), false);
    });

void settingsSetCommand(TDriveContext& Context, const QString& Argument)
{
    TSettingsForm* form = settingsWindow(Context, QStringLiteral("settings-set"));
    if (!form)
        return;
    const QString name = Argument.section(QLatin1Char(' '), 0, 0);
    const QString value = Argument.section(QLatin1Char(' '), 1).trimmed();
    QWidget* widget = form->findChild<QWidget*>(name);
    if (!widget || name.isEmpty())
        return Context.Fail(QStringLiteral("settings-set: no control \"%1\"").arg(name));
    if (auto* button = dynamic_cast<TSettingsValueButton*>(widget))
        button->SetValue(value.toInt());
    else if (auto* check = qobject_cast<QAbstractButton*>(widget))
        check->setChecked(value == QLatin1String("1"));
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(value.toInt());
    else if (auto* keys = qobject_cast<QKeySequenceEdit*>(widget))
        keys->setKeySequence(QKeySequence::fromString(value, QKeySequence::PortableText));
    else if (auto* time = qobject_cast<QTimeEdit*>(widget))
        time->setTime(QTime::fromString(value, QStringLiteral("HH:mm")));
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentText(value);
    else
        return Context.Fail(QStringLiteral("settings-set: \"%1\" cannot be set").arg(name));
    Context.Print(QStringLiteral("SETTINGS-SET ") + name);
}

[[maybe_unused]] const bool settingsSetRegistered =
    RegisterDriveCommand(QStringLiteral("settings-set"), settingsSetCommand);

}  // namespace

ZT_DRIVE_COMMAND(settings)
{
    bool ok = false;
    const int page = Argument.trimmed().toInt(&ok);
    if (!ok || page < 0 || page >= kSettingsPageCount)
        return Context.Fail(QStringLiteral("settings needs a page number from 0 to 21"));
    if (!dm)
        return Context.Fail(QStringLiteral("settings: no data module"));
    dm->RunSettingsDialog = [&Context, page](QDialog& Dialog) {
        auto& form = static_cast<TSettingsForm&>(Dialog);
        openSettings = &form;
        form.ShowPage(page);
        Context.Print(QStringLiteral("SETTINGS %1|%2|%3")
                          .arg(form.CurrentPage())
                          .arg(form.GroupBox->title(), treeCaptions(form).join(QLatin1Char(','))));
        // The later commands run inside this loop, the window open.
        settingsResult = form.exec();
        return settingsResult;
    };
    // The command runs once this one has returned, so the script goes on
    // while the window is open.
    QTimer::singleShot(0, dm, [&Context] {
        if (!dm)
            return;
        settingsResult = QDialog::Rejected;
        dm->actSettingsExecute();
        dm->RunSettingsDialog = nullptr;
        Context.Print(settingsResult == QDialog::Accepted ? QStringLiteral("SETTINGS ok")
                                                          : QStringLiteral("SETTINGS cancel"));
    });
}
