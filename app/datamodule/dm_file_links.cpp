// Links to files and disk folders (see dm.h): the two commands, the drop of
// files on a section window, and the FileLinkProperties row behind each
// linked path.
#include "app/datamodule/dm.h"

#include "app/links/link_types.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QAction>

namespace {

// Checked by both commands, by the state of their actions and by the drop of files.
constexpr int kFileLinksPermission = 23;
// The column holds 250 characters; longer paths are left out.
constexpr qsizetype kLinkedPathLimit = 250;

// The current item a file link may attach to, by section: the data
// module's current ids (finance: its transaction).
int fileLinkItemOf(const Tdm& Module, int Section)
{
    const TDatabaseStateOptions& s = Module.DatabaseState;
    switch (Section) {
    case 1: return Module.CurrentAppointmentID;
    case 2: return s.CurrentContactID;
    case 3: return s.CurrentTaskID;
    case 4: return s.CurrentNoteID;
    case 5: return Module.CurrentJournalID;
    case 6: return s.CurrentMindscapeCellDBId;
    case 7: return s.CurrentPlannerEventDBId;
    case 9: return s.CurrentMailID;
    case 10: return s.CurrentBookmarkID;
    case 12: return s.CurrentFinanceTransID;
    case 13: return s.CurrentResID;
    // Sections without a case, such as 8 and 11, give -1. The action updates accept only ids above
    // 0, so both commands disappear there.
    default: return -1;
    }
}

} // namespace

void Tdm::actAddLinkedFileUpdate()
{
    const bool enabled = SignedIn() && HasPermission(kFileLinksPermission) &&
                         fileLinkItemOf(*this, CurrentSection()) > 0;
    actAddLinkedFile->setEnabled(enabled);
    actAddLinkedFile->setVisible(enabled);
}

void Tdm::actAddLinkedLocalFolderUpdate()
{
    const bool enabled = SignedIn() && HasPermission(kFileLinksPermission) &&
                         fileLinkItemOf(*this, CurrentSection()) > 0;
    actAddLinkedLocalFolder->setEnabled(enabled);
    actAddLinkedLocalFolder->setVisible(enabled);
}

// Adds a new row on each call, even for a path that already has one; LinkFileToChosenItem looks
// for an existing row first. False means that the row or its link was not made.
bool Tdm::linkFileRow(const QString& Path, int ConnectionType, int TargetType, int TargetId)
{
    // The limit itself is refused: the longest path stored has 249 UTF-16 units.
    if (Path.size() >= kLinkedPathLimit)
        return false;
    FileLinkProperties->Append();
    // The path is stored as the wide text it is, so any name opens again.
    FileLinkProperties->SetAsWideString("LinkedFileName", Path);
    FileLinkProperties->SetAsInteger("ConnectionType", ConnectionType);
    if (!FileLinkProperties->Post())
        return false;
    // The id exists only once the row is posted, and the link record needs it.
    const int64_t id = FileLinkProperties->GetLastAutoIncValue("id");
    if (id < 0)
        return false;
    return AddLinkRecord(TargetType, TargetId, int(id), ConnectionType);
}

void Tdm::LinkFilesToCurrentItem(const QStringList& Files)
{
    int type = 0, id = 0;
    if (!FileLinkProperties || !FileLinkProperties->GetActive() || Files.isEmpty() ||
        !HasPermission(kFileLinksPermission) || GetCurrentLinkTarget(type, id) == 0)
        return;
    // The target was read once before the loop, so all files go to the same item. Results are
    // ignored: a path that is too long is skipped and the others are still linked.
    for (const QString& path : Files)
        linkFileRow(path, ltFile, type, id);
    RefreshAllRelatedLinks();
}

void Tdm::actAddLinkedFileExecute()
{
    int type = 0, id = 0;
    if (!FileLinkProperties || !FileLinkProperties->GetActive() || !HasPermission(kFileLinksPermission) ||
        GetCurrentLinkTarget(type, id) == 0)
        return;
    // The dialog object is a member kept between uses, so what an earlier use may have left in it
    // is set anew.
    od.Title = QStringLiteral("Velm Zentavo  - Link Item to File(s)");
    od.Filter = QStringLiteral("All files (*.*)|*");
    od.FilterIndex = 1;
    od.FileName.clear();
    od.DefaultExt.clear();
    od.FileMustExist = true;
    od.PathMustExist = true;
    od.AllowMultiSelect = true;
    const bool chosen = od.Execute();
    // Set back before the answer is looked at, so that a cancelled dialog does not leave multiple
    // selection on for the next use.
    od.AllowMultiSelect = false;
    if (!chosen)
        return;
    for (const QString& path : od.Files)
        linkFileRow(path, ltFile, type, id);
    RefreshAllRelatedLinks();
}

void Tdm::actAddLinkedLocalFolderExecute()
{
    int type = 0, id = 0;
    if (!FileLinkProperties || !FileLinkProperties->GetActive() || !HasPermission(kFileLinksPermission) ||
        GetCurrentLinkTarget(type, id) == 0)
        return;
    if (!SelectDiskFolderOutlet) {
        DynaMessOK(mkInformation, QStringLiteral("Choosing a disk folder is not available in this version of Zentavo."));
        return;
    }
    QString folder = Options.LastAddLinkLocalFolder;
    if (!SelectDiskFolderOutlet(QStringLiteral("Choose a folder to link item to"), Options.LastAddLinkLocalFolder,
                                folder))
        return;
    // With one closing slash, "/data/docs" and "/data/docs/" are stored as the same path. The
    // slash counts towards the limit, so a folder of 249 characters without it is not linked.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Remembered before the length check, so the next choice starts here even when this folder is
    // too long to link.
    Options.LastAddLinkLocalFolder = folder;
    if (folder.size() >= kLinkedPathLimit)
        return;
    linkFileRow(folder, ltDiskFolder, type, id);
    RefreshAllRelatedLinks();
}

int Tdm::FindFileLinkId(const QString& Path)
{
    if (Path.isEmpty() || Path.size() >= kLinkedPathLimit || !Connected() || !DatabaseOpen || !FileLinkProperties ||
        !FileLinkProperties->GetActive())
        return -1;
    // Locate also moves the table to the row it finds, and the comparison and the id below are
    // read from that row. If it stops at "/a/Report.txt" for "/a/report.txt", the result is -1.
    if (!FileLinkProperties->Locate("LinkedFileName", TVariant::FromWideString(Path.toStdU16String())))
        return -1;
    // The column's order may ignore case; a file name does not.
    if (FileLinkProperties->GetAsWideString("LinkedFileName") != Path)
        return -1;
    return FileLinkProperties->GetAsInteger("id");
}

bool Tdm::LinkFileToChosenItem(const QString& Path, int* LinkId)
{
    if (LinkId)
        *LinkId = -1;
    // These conditions are tested here as well because FindFileLinkId answers -1 both for a path
    // without a row and for a table it cannot use, and only the first may lead to a new row.
    if (Path.isEmpty() || Path.size() >= kLinkedPathLimit || !Connected() || !DatabaseOpen || !FileLinkProperties ||
        !FileLinkProperties->GetActive())
        return false;
    int id = FindFileLinkId(Path);
    if (id < 0) {
        FileLinkProperties->Append();
        FileLinkProperties->SetAsWideString("LinkedFileName", Path);
        FileLinkProperties->SetAsInteger("ConnectionType", ltFile);
        if (!FileLinkProperties->Post())
            return false;
        id = int(FileLinkProperties->GetLastAutoIncValue("id"));
        if (id < 0)
            return false;
    }
    // Handed out before the user chooses an item, so the caller has the row's id even when no link
    // is made and the result is false.
    if (LinkId)
        *LinkId = id;
    if (!ChooseAndLinkItem(ltFile, id))
        return false;
    RefreshAllRelatedLinks();
    return true;
}
