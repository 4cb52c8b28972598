// The driver's second-writer command (see drive.h):
//   holdtasks begin     starts a transaction and adds a task row in it, so
//                       this session holds the TaskEvents table as another
//                       user's unsaved change does; prints "HOLD begun"
//   holdtasks end       commits that transaction (rolls it back when the
//                       commit meets another session); prints "HOLD released"
//                       or "HOLD released rolled-back"
// A second run of the program on the same database then meets the lock.
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"

#include <exception>

ZT_DRIVE_COMMAND(holdtasks)
{
    if (!dm || !dm->Connected() || !dm->TaskEvents)
        return Context.Fail(QStringLiteral("holdtasks: no database is open"));
    const QString step = Argument.trimmed();
    try {
        if (step == QLatin1String("begin")) {
            dm->StartTransaction();
            dm->TaskEvents->Append();
            dm->TaskEvents->SetAsWideString("Subject", QStringLiteral("Held by another session"));
            if (!dm->TaskEvents->Post())
                return Context.Fail(QStringLiteral("holdtasks: the row was not written"));
            Context.Print(QStringLiteral("HOLD begun"));
        } else if (step == QLatin1String("end")) {
            // The other run's retries may meet the commit; either way the
            // table is free afterwards, which is what the command is for.
            bool committed = false;
            try {
                committed = dm->CommitTransaction();
            } catch (const std::exception&) {
            }
            if (!committed) {
                try {
                    dm->RollbackTransaction();
                } catch (const std::exception&) {
                }
            }
            Context.Print(committed ? QStringLiteral("HOLD released") : QStringLiteral("HOLD released rolled-back"));
        } else {
            return Context.Fail(QStringLiteral("holdtasks needs begin or end, not \"%1\"").arg(step));
        }
    } catch (const std::exception& e) {
        return Context.Fail(QStringLiteral("holdtasks: ") + QString::fromLocal8Bit(e.what()));
    }
}
