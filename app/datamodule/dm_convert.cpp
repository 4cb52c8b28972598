// Converting a version-1 database into a new file (see dm.h).
#include "app/datamodule/dm.h"

#include "foundation/dialogs/dyna_mess.h"

#include <QFileInfo>

void Tdm::ConvertOldDatabase(const QString& FileName)
{
    if (!QFileInfo::exists(FileName)) {
        DynaMessOK(mkError, QStringLiteral("Unable to open and convert this database file because it doesn't exist."));
        return;
    }
    DynaMessOK(mkInformation, QStringLiteral("Converting databases of version 1 is not available yet."));
}
