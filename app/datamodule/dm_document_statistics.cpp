// Tdm::ShowDocumentStatistics: the notes section's statistics window
// through its outlet (sections/notes/editor/document_statistics_form.h).
#include "app/datamodule/dm.h"

#include "foundation/dialogs/dyna_mess.h"

void Tdm::ShowDocumentStatistics(RichView* Editor)
{
    if (!Editor)
        return;
    if (ShowDocumentStatisticsOutlet)
        return ShowDocumentStatisticsOutlet(Editor);
    DynaMessOK(mkInformation, QStringLiteral("\"Word Count and Statistics\" is not available in this version of Zentavo yet."));
}
