// The driver's "archive" command (see drive.h): "Archive Files..." (F6) run
// through the program with the real dialog.
//   archive SOURCE|DEST[|zip|run[|PASSWORD[|exit]]]  the dialog opened, its
//                       folders set, the type chosen (default zip), with
//                       PASSWORD typed twice and "Encrypted" ticked, with
//                       exit the exit option ticked; Start pressed. When the
//                       run ends: "ARCHIVE <status> name=<archive name box>
//                       log=<last log line>", then Close pressed (unless the
//                       dialog already closed); "ARCHIVE closed" once it
//                       is gone (with exit, the program ends instead).
//   archive shot NAME   the dialog as build/screenshots/NAME.png, then
//                       closed: "SCREENSHOT <path>"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

QDialog* openArchiveDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("TBackupForm") && window->isVisible())
            return qobject_cast<QDialog*>(window);
    return nullptr;
}

template <typename T>
T* control(QDialog* Dialog, const char* Name)
{
    return Dialog->findChild<T*>(QLatin1String(Name));
}

struct TRepeat {
    std::function<bool()> Step;
    int Tries = 0;
};

// One try; the next is owned by its timer alone, so a run the program ends
// half-way leaves nothing behind.
void repeatStep(const std::shared_ptr<TRepeat>& Repeat)
{
    if (Repeat->Step() || ++Repeat->Tries > 1200)
        return;
    QTimer::singleShot(50, [Repeat] { repeatStep(Repeat); });
}

// Calls Step every 50 ms until it answers true (at most 60 s).
void repeatUntil(std::function<bool()> Step)
{
    auto repeat = std::make_shared<TRepeat>(TRepeat{std::move(Step)});
    QTimer::singleShot(0, [repeat] { repeatStep(repeat); });
}

}  // namespace

ZT_DRIVE_COMMAND(archive)
{
    if (!dm || !dm->actBackupFiles)
        return Context.Fail(QStringLiteral("archive: no data module"));
    const QStringList fields = Argument.split(QLatin1Char('|'));
    if (Argument.startsWith(QLatin1String("shot "))) {
        const QString name = Argument.mid(5).trimmed();
        repeatUntil([&Context, name] {
            QDialog* dialog = openArchiveDialog();
            if (!dialog)
                return false;
            // The driver's own "screenshot" command takes the dialog, now the shown window.
            FindDriveCommand(QStringLiteral("screenshot"))(Context, name);
            control<QPushButton>(dialog, "MMButton1")->click();
            return true;
        });
    } else {
        if (fields.size() < 2)
            return Context.Fail(QStringLiteral("archive needs SOURCE|DEST[|zip|run[|PASSWORD[|exit]]]"));
        auto started = std::make_shared<bool>(false);
        repeatUntil([&Context, fields, started] {
            QDialog* dialog = openArchiveDialog();
            if (!dialog)
                return false;
            auto* start = control<QPushButton>(dialog, "B_Connect");
            auto* stop = control<QPushButton>(dialog, "MMButton5");
            if (!*started) {
                control<QComboBox>(dialog, "RzComboBox1")->setEditText(fields[0]);
                control<QComboBox>(dialog, "RzComboBox2")->setEditText(fields[1]);
                const bool selfExtracting = fields.value(2) == QLatin1String("run");
                control<QRadioButton>(dialog, selfExtracting ? "velmRadioButton1" : "velmRadioButton2")->setChecked(true);
                const QString password = fields.value(3);
                control<QLineEdit>(dialog, "velmEdit2")->setText(password);
                control<QLineEdit>(dialog, "velmEdit3")->setText(password);
                control<QCheckBox>(dialog, "velmCheckBox1")->setChecked(!password.isEmpty());
                control<QCheckBox>(dialog, "velmCheckBox2")->setChecked(fields.value(4) == QLatin1String("exit"));
                *started = true;
                start->click();
                return false;
            }
            if (stop->isEnabled())
                return false;  // still running
            const QStringList log = control<QPlainTextEdit>(dialog, "rzm")->toPlainText().split(QLatin1Char('\n'));
            Context.Print(QStringLiteral("ARCHIVE %1 name=%2 log=%3")
                              .arg(control<QLabel>(dialog, "RzPanel1")->text(),
                                   control<QLineEdit>(dialog, "velmEdit1")->text(), log.value(log.size() - 1)));
            control<QPushButton>(dialog, "MMButton1")->click();
            return true;
        });
    }
    // The dialog runs modally here; the steps above act on it meanwhile.
    dm->actBackupFiles->trigger();
    Context.Print(QStringLiteral("ARCHIVE closed"));
}
