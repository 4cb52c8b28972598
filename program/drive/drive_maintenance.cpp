// The driver's backup command (see drive.h):
//   backup PATH         copies the open database into PATH as "Backup
//                       Database..." does, without its question; prints
//                       "BACKUP <status line>" and one "BACKUP-REPORT <line>"
//                       per line of the report, then closes the report window
//   backup --keep PATH  the same, the report window left open (for a look at
//                       it)
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "foundation/dialogs/progress_forms.h"

#include <QLabel>
#include <QPlainTextEdit>

ZT_DRIVE_COMMAND(backup)
{
    if (!dm)
        return Context.Fail(QStringLiteral("backup: the data module is gone"));
    QString path = Argument.trimmed();
    const bool keep = path.startsWith(QLatin1String("--keep "));
    if (keep)
        path = path.mid(7).trimmed();
    if (path.isEmpty())
        return Context.Fail(QStringLiteral("backup needs a file name"));
    if (!dm->Connected())
        return Context.Fail(QStringLiteral("backup: no database is open"));
    dm->CopyDatabaseTo(path);
    if (!FormProgress) {
        Context.Print(QStringLiteral("BACKUP not made"));
        return;
    }
    Context.Print(QStringLiteral("BACKUP ") + FormProgress->Label2->text());
    for (const QString& line : FormProgress->Memo1->toPlainText().split(QLatin1Char('\n')))
        Context.Print(QStringLiteral("BACKUP-REPORT ") + line);
    FormProgress->CloseDelayMs = 0;
    if (!keep)
        FormProgress->close();
}
