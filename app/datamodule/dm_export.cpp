// The data module's list export command (see dm.h, "Tools, devices, reports
// and list export"): the save dialog, then the file written through the walk
// and writer of list_export.h.
#include "app/datamodule/dm.h"

#include "app/datamodule/list_export.h"
#include "app/navigator/locate.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QSaveFile>

bool Tdm::ExportTreeListToCSV(QAbstractItemView* List, int SeparatorKind)
{
    if (!List || !List->model())
        return false;
    sd.Title = QStringLiteral("Velm Zentavo  - Export List as...");
    sd.DefaultExt = QStringLiteral("csv");
    sd.Filter = QStringLiteral("Comma Separated Values files (*.csv)|*.csv");
    sd.FilterIndex = 1;
    sd.InitialDir = Options.LastExportCSVListPath;
    sd.FileName.clear();
    if (!sd.Execute())
        return false;
    const QString folder = QFileInfo(sd.FileName).absolutePath();
    sd.InitialDir = folder;
    Options.LastExportCSVListPath = folder;
    const QChar separator = SeparatorKind == 2 ? QLatin1Char('\t') : QLatin1Char(',');

    QString failure;
    {
        // The busy cursor goes and the file is closed before anything is
        // shown to the user.
        TBusyCursor busy;
        QSaveFile file(sd.FileName);
        if (!file.open(QIODevice::WriteOnly))
            failure = file.errorString();
        else if (!WriteListExport(*List->model(), separator, file) || !file.commit())
            failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("The list could not be written to %1: %2").arg(sd.FileName, failure));
        return false;
    }
    return true;
}
