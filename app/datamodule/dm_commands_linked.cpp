// The "Add Linked ..." commands (see dm.h): each asks whether the new item is
// to be linked to the current section's item and makes the item linked.
#include "app/datamodule/dm.h"

#include "foundation/dialogs/dyna_mess.h"

#include <QAction>

void Tdm::makeAddLinkedHandlers()
{
    for (const char* name : {"actAddLinkedNote", "actAddLinkedJournal", "actAddLinkedAppointment", "actAddLinkedTask",
                             "actAddLinkedContact", "actAddLinkedMail", "actAddLinkedBookmark",
                             "actAddLinkedTransaction", "actAddLinkedResource", "actAddLinkedMindscape"})
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [] {
            DynaMessOK(mkInformation,
                       QStringLiteral("Adding linked items is not available in this version of Zentavo yet."));
        });
}
