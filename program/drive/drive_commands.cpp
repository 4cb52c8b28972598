// The driver's commands for the data module's item commands (see drive.h):
//   actions             runs the action updates, then prints one line per
//                       action of the data module (its action list, then the
//                       go-to and window-mode commands):
//                       "ACTION <name> enabled=<0|1> visible=<0|1> checked=<0|1>"
//   choosefolder ID [NAME] | cancel
//                       the next folder chooser selects folder ID (and takes
//                       NAME as the new item's name) and presses OK, printing
//                       "CHOOSER ok <id> <name>"; cancel (or an id it does not
//                       show) closes it with Cancel: "CHOOSER cancel"
//   appointment save SUBJECT | cancel
//                       the next appointment editor gets SUBJECT and Save
//                       ("APPOINTMENT saved <subject> id=<n>") or Cancel
//                       ("APPOINTMENT cancelled")
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_tree.h"
#include "sections/calendar/window/calendar_event_editor.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

ZT_DRIVE_COMMAND(actions)
{
    if (!dm)
        return Context.Fail(QStringLiteral("actions: the data module is gone"));
    dm->UpdateActions();
    QList<QAction*> all = dm->ActionList();
    for (QAction* go : dm->GoToActions)
        all << go;
    all << dm->actGoToSearch << dm->actFormsModeFree << dm->actFormsSingleWindow;
    for (QAction* action : all) {
        if (!action)
            continue;
        Context.Print(QStringLiteral("ACTION %1 enabled=%2 visible=%3 checked=%4")
                          .arg(action->objectName())
                          .arg(int(action->isEnabled()))
                          .arg(int(action->isVisible()))
                          .arg(int(action->isChecked())));
    }
}

namespace {

// The answer the next folder chooser gets: the folder to choose (-1 to
// cancel) and the new item's name (empty: as offered).
struct TChooserAnswer {
    int FolderId = -1;
    QString Name;
};
std::optional<TChooserAnswer>& pendingChooserAnswer()
{
    static std::optional<TChooserAnswer> answer;
    return answer;
}

// The answer the next appointment editor gets: the subject saved, or none
// to cancel.
std::optional<std::optional<QString>>& pendingAppointmentAnswer()
{
    static std::optional<std::optional<QString>> answer;
    return answer;
}

TNavNode* chooserNode(TChooseItemFolderForm& Form, int Id)
{
    return WalkNavigatorNodes(*Form.vst, true, [Id](TNavNode* Node) { return Node->Data()->Id == Id; });
}

} // namespace

ZT_DRIVE_COMMAND(choosefolder)
{
    if (!dm)
        return Context.Fail(QStringLiteral("choosefolder: the data module is gone"));
    const QString line = Argument.trimmed();
    TChooserAnswer answer;
    if (line != QLatin1String("cancel")) {
        bool ok = false;
        answer.FolderId = line.section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (!ok)
            return Context.Fail(QStringLiteral("choosefolder needs a folder id or cancel"));
        answer.Name = line.section(QLatin1Char(' '), 1);
    }
    pendingChooserAnswer() = answer;
    TDriveContext* context = &Context;
    dm->RunChooseFolderDialog = [context](QDialog& Dialog) {
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        std::optional<TChooserAnswer> pending = pendingChooserAnswer();
        pendingChooserAnswer().reset();
        if (!pending)
            return form.exec();
        form.show();
        QApplication::processEvents();
        TNavNode* node = pending->FolderId >= 0 ? chooserNode(form, pending->FolderId) : nullptr;
        if (!node) {
            context->Print(QStringLiteral("CHOOSER cancel"));
            form.reject();
            return form.result();
        }
        form.vst->FocusAndSelect(node);
        if (!pending->Name.isEmpty())
            form.edtItemName->setText(pending->Name);
        context->Print(QStringLiteral("CHOOSER ok %1 %2").arg(pending->FolderId).arg(form.edtItemName->text()));
        form.btnOK->click();
        return form.result();
    };
}

ZT_DRIVE_COMMAND(appointment)
{
    const QString line = Argument.trimmed();
    if (line == QLatin1String("cancel"))
        pendingAppointmentAnswer() = std::optional<QString>();
    else if (line.startsWith(QLatin1String("save ")))
        pendingAppointmentAnswer() = std::optional<QString>(line.mid(5).trimmed());
    else
        return Context.Fail(QStringLiteral("appointment needs save SUBJECT or cancel"));
    TDriveContext* context = &Context;
    TCalendarEventEditor::SetPresenter([context](TCalendarEventEditor& Editor) {
        std::optional<std::optional<QString>> pending = pendingAppointmentAnswer();
        pendingAppointmentAnswer().reset();
        if (!pending) {
            Editor.exec();
            return;
        }
        if (!*pending) {
            context->Print(QStringLiteral("APPOINTMENT cancelled"));
            Editor.Cancel();
            return;
        }
        Editor.teSubject->setText(**pending);
        Editor.Save();
        context->Print(QStringLiteral("APPOINTMENT saved %1 id=%2").arg(**pending).arg(Editor.SavedItemId()));
    });
}
