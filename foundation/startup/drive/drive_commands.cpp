// The driver's list of the data module's commands (see drive.h):
//   actions             runs the action updates, then prints one line per
//                       action of the data module (its action list, then the
//                       go-to and window-mode commands):
//                       "ACTION <name> enabled=<0|1> visible=<0|1> checked=<0|1>"
#include "foundation/startup/drive/drive.h"

#include "app/datamodule/dm.h"

#include <QAction>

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
