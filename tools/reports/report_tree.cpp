// The report tree and the overview texts (see report_tree.h).
#include "tools/reports/report_tree.h"

#include "base/datetime/datetime_format.h"
#include "tools/reports/report_fields.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The groups in the order the root lists them before sorting.
constexpr TReportKind kGroupOrder[] = {rpkContacts, rpkTasks,  rpkAppointments, rpkVuzezu,  rpkJournals,
                                       rpkPlanner,  rpkZire,   rpkResources,    rpkMailer,  rpkFinance};

// Sorts the given nodes and then, by recursion, the children of each, ending at nodes without any.
// The sort is stable, so captions that differ only in case keep the order in which they were
// added.
void sortByCaption(std::vector<TReportTreeNode>& Nodes)
{
    std::stable_sort(Nodes.begin(), Nodes.end(), [](const TReportTreeNode& a, const TReportTreeNode& b) {
        return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
    });
    for (TReportTreeNode& node : Nodes)
        sortByCaption(node.Children);
}

}  // namespace

TReportRights TReportRights::From(const std::function<bool(int)>& Granted)
{
    TReportRights rights;
    // Running needs both permissions. The second is not asked for when the first is refused, so
    // Granted must not count on seeing every number.
    rights.Run = Granted(10) && Granted(20);
    rights.Create = Granted(52);
    rights.Change = Granted(53);
    rights.Delete = Granted(54);
    rights.Print = Granted(19);
    rights.Export = Granted(14);
    return rights;
}

TReportRights TReportRights::All()
{
    return From([](int) { return true; });
}

// Only the last extension is removed: "My.Reports.ztr" gives "My.Reports".
QString ReportTreeRootCaption(const QString& SettingsFile) { return QFileInfo(SettingsFile).completeBaseName(); }

TReportTreeNode BuildReportTree(const QString& SettingsFile, const std::vector<TReportListEntry>& Reports,
                                const std::function<bool(int)>& MaySee)
{
    TReportTreeNode root;
    root.Number = root.Kind = kReportTreeRoot;
    root.Caption = ReportTreeRootCaption(SettingsFile);
    root.Image = kReportTreeRootImage;
    for (const TReportKind kind : kGroupOrder) {
        const TReportKindInfo* info = ReportKindInfo(kind);
        // An empty MaySee lets every kind through and must be tested before the call, as calling
        // an empty std::function throws. Skipping the kind also leaves out its reports, which are
        // added only under their group.
        if (!info || (MaySee && !MaySee(info->Permission)))
            continue;
        TReportTreeNode group;
        // The minus sign keeps groups apart from reports, whose numbers are above 0, so one search
        // by number serves both.
        group.Number = -kind;
        group.Kind = kind;
        group.Caption = QString::fromLatin1(info->GroupCaption);
        group.Image = info->GroupImage;
        for (const TReportListEntry& entry : Reports) {
            if (entry.Kind != kind)
                continue;
            TReportTreeNode report;
            report.Number = entry.Number;
            report.Kind = kind;
            report.Caption = entry.Name;
            report.Image = kReportNodeImage;
            group.Children.push_back(report);
        }
        // Stores a copy, so the group must have all its reports by now. A group without reports is
        // added as well.
        root.Children.push_back(group);
    }
    sortByCaption(root.Children);
    return root;
}

// Searches depth first and returns a pointer into Tree itself, valid only while the tree lives and
// its child vectors stay unchanged.
const TReportTreeNode* FindReportTreeNode(const TReportTreeNode& Tree, int Number)
{
    if (Tree.Number == Number)
        return &Tree;
    for (const TReportTreeNode& child : Tree.Children)
        if (const TReportTreeNode* found = FindReportTreeNode(child, Number))
            return found;
    return nullptr;
}

QString ReportOverviewText(const TReportDefinition& Definition)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    if (!Definition.ReportTitle.isEmpty())
        text += Definition.ReportTitle + crlf;
    if (!Definition.ReportDescription.isEmpty())
        text += Definition.ReportDescription + crlf;
    // A value of 1 or less means the report has not run, and the count and seconds are then left
    // out too.
    if (Definition.LastRun > 1) {
        // The leading line break sets the run's lines apart from the title and description by an
        // empty line.
        text += crlf + QStringLiteral("Last run on: ") +
                QString::fromStdString(FormatDateTime("t, dddddd", Definition.LastRun)) + crlf;
        text += QStringLiteral("Num of reported items: ") + QString::number(Definition.NumOfItems) + crlf;
        text += QStringLiteral("Time taken: ") + QString::number(Definition.TimeTaken) + QStringLiteral(" second(s)") +
                crlf;
    }
    return text;
}
