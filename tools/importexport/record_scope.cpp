/*
 * Works out once, at construction, what a viewer may export, and then answers lookups from memory.
 * The constructor ends in one of three states: everything visible, a set of calendar names for
 * appointments, or a set of folder ids gathered by walking the Folders tree. The two visibility
 * queries read only that result, so later changes to folders or rights need a new object.
 */
#include "tools/importexport/record_scope.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/folder_visibility.h"
#include "data/front/velm_db_query.h"
#include "tools/importexport/wizard_rules.h"
#include "app/choosers/chooser_tables.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace {

struct TFolderRow {
    int Id;
    int Type;
};

} // namespace

TRecordScope::TRecordScope(TVelmDB& Database, const TExportKind& Kind, const TExportViewer& Viewer)
{
    const TFolderViewer& folders = Viewer.Folders;
    // An unset permission callback counts as holding no right.
    const auto holds = [&](int Permission) { return folders.HasPermission && folders.HasPermission(Permission); };
    if (folders.Administrator) {
        FEverything = true;
        return;
    }
    if (Kind.ItemType == 802) {
        // The calendar's own right decides whether any appointment counts.
        FAppointments = true;
        // Returning here leaves FResources empty, so ResourceVisible refuses every appointment.
        if (!holds(1))
            return;
        FResources.insert(QString());
        FResources.insert(Viewer.ResourceID);
        for (const QString& calendar : Viewer.Calendars)
            FResources.insert(calendar.trimmed());
        return;
    }
    const int viewAll = ViewAllPermissionOf(Kind.TopFolderType);
    if (viewAll > 0 && holds(viewAll)) {
        FEverything = true;
        return;
    }
    // The navigator's walk from the section's top folder, without a tree.
    QHash<int, std::vector<TFolderRow>> children;
    int top = 0;
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT id, ParentId, FolderType FROM Folders ORDER BY id");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        const TFolderRow row{query.GetAsInteger("id"), query.GetAsInteger("FolderType")};
        children[query.GetAsInteger("ParentId")].push_back(row);
        // Rows arrive in id order, so the lowest id wins when several folders have the top type.
        if (top == 0 && row.Type == Kind.TopFolderType)
            top = row.Id;
    }
    if (top <= 0 || !holds(NodePermissionOf(static_cast<TFolderType>(Kind.TopFolderType))))
        return;
    struct TPending {
        int Id;
        int Type;
        // True once the path has passed through an allowed folder; it is handed down to all deeper
        // levels.
        bool Below;
    };
    std::vector<TPending> pending = {{top, Kind.TopFolderType, false}};
    // Guards against parent loops in the table, which would otherwise keep the walk running
    // forever.
    QSet<int> seen = {top};
    while (!pending.empty()) {
        const TPending node = pending.back();
        pending.pop_back();
        if (!FolderChildrenVisible(static_cast<TFolderType>(node.Type), folders, node.Below))
            continue;
        for (const TFolderRow& child : children.value(node.Id)) {
            if (seen.contains(child.Id))
                continue;
            seen.insert(child.Id);
            if (!FolderChildVisible(static_cast<TFolderType>(child.Type), child.Id, folders, node.Below))
                continue;
            // Only children are inserted, so the top folder's own id stays out of the set. With
            // top 5, allowed folder 8 and 9 beneath it, 8 is queued with Below true, and 9 is then
            // judged with that flag.
            FFolders.insert(child.Id);
            pending.push_back({child.Id, child.Type, node.Below || folders.AllowedFolders.contains(child.Id)});
        }
    }
}

bool TRecordScope::FolderVisible(int FolderId) const
{
    // For an appointment scope this is false for any folder unless everything is visible.
    return FEverything || (!FAppointments && FFolders.contains(FolderId));
}

bool TRecordScope::ResourceVisible(const QString& ResourceID) const
{
    return FEverything || (FAppointments && FResources.contains(ResourceID));
}

TExportViewer ExportViewerOf(const Tdm& Module)
{
    TExportViewer viewer;
    viewer.Folders = Module.FolderViewer();
    viewer.ResourceID = Module.CurrentUser.ResourceID;
    // The calendars are stored one per line; a run of line breaks splits once, so "A\r\n\r\nB"
    // gives A and B.
    viewer.Calendars = Module.CurrentUser.TimeBlockLinks.split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                                               Qt::SkipEmptyParts);
    return viewer;
}
