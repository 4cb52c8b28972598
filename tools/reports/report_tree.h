// The reports window's plain side of its report tree and overview: the
// rights a signed-in user holds over reports, the tree of the current
// settings file (the root named after the file, one group per kind the user
// may see, the reports under their group, every level sorted by caption
// ignoring case) and the text of an overview block. The window
// (window/reports_form.h) shows these; the tests read them headless.
#pragma once

#include "tools/reports/report_settings.h"

#include <QString>

#include <functional>
#include <vector>

class Tdm;

// The report rights of the signed-in user.
struct TReportRights {
    bool Run = false;     // 10 "Access Reports" and 20 "Run Reports"
    bool Create = false;  // 52 "Add Reports"
    bool Change = false;  // 53 "Edit Reports"
    bool Delete = false;  // 54 "Delete Reports"
    bool Print = false;   // 19 "Print"
    bool Export = false;  // 14 "Export"

    // From a permission test (HasPermission).
    static TReportRights From(const std::function<bool(int Permission)>& Granted);
    static TReportRights All();
};

inline constexpr int kReportTreeRoot = -10000;
inline constexpr int kReportTreeRootImage = 12;
inline constexpr int kReportNodeImage = 39;

// One node of the report tree: a report (Number above 0), a group (Number
// minus its kind) or the root (Number and Kind -10000).
struct TReportTreeNode {
    int Number = 0;
    int Kind = 0;
    QString Caption;
    int Image = 0;
    std::vector<TReportTreeNode> Children;

    bool IsReport() const { return Number > 0; }
};

// The caption of the root: the settings file's name without folder and extension.
QString ReportTreeRootCaption(const QString& SettingsFile);

// The whole tree: the root, a group per kind MaySee allows (the kind's
// section right; empty: every kind), each listed report under its group,
// every level sorted by caption ignoring case.
TReportTreeNode BuildReportTree(const QString& SettingsFile, const std::vector<TReportListEntry>& Reports,
                                const std::function<bool(int Permission)>& MaySee);

// The node of Number in Tree, or null.
const TReportTreeNode* FindReportTreeNode(const TReportTreeNode& Tree, int Number);

// An overview block's description: the title and the description, each on a
// line of its own when not empty, and for a report that ran the time of its
// last run ("t, dddddd"), its count and its seconds.
QString ReportOverviewText(const TReportDefinition& Definition);
