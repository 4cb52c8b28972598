// Makes the Archive Files dialog reachable from the data module's command.
#include "app/datamodule/tool_windows.h"

#include "app/settings/app_settings.h"
#include "foundation/folders/folders.h"
#include "tools/desktop/archive/backup_form.h"

#include <QApplication>

void RegisterBackupWindow()
{
    RegisterToolWindow(QStringLiteral("TBackupForm"), [] {
        return new TBackupForm(MainSettingsFile(), WithTrailingSlash(DataFilesFolder()),
                               ProgramFolder() + QStringLiteral("/System/sfx.bin"), QApplication::activeWindow());
    });
}
