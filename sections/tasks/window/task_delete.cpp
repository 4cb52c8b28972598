// Deleting tasks with their links (see task_delete.h).
#include "sections/tasks/window/task_delete.h"

#include "app/datamodule/dm.h"
#include "app/links/link_types.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"

// Deletes the links of all the tasks first and then the task rows one by one, inside one
// transaction. Without the data module or its task table it answers false before a transaction is
// started. A refused link deletion rolls back without a message.
bool DeleteTasksWithTheirLinks(const std::vector<int>& Ids)
{
    if (!dm || !dm->TaskEvents)
        return false;
    dm->StartTransaction();
    try {
        if (!dm->DeleteItemLinks(ltTask, Ids)) {
            dm->RollbackTransaction();
            return false;
        }
        for (int id : Ids)
            dm->TaskEvents->LocateAndDelete("id", TVariant::FromInteger(id));
        return dm->CommitTransaction();
    } catch (const std::exception& e) {
        // Rolled back before the dialog, so no transaction stays open while the user reads the
        // message.
        dm->RollbackTransaction();
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return false;
    }
}
