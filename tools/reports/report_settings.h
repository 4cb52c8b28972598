// The report settings file (".ztr"): an INI file holding any number of report
// definitions, read and changed through TFastIniFile.
//
//   [ReportsConfig]               NumOfReports, the highest report number in use
//   [ReportsDefs_<n>]             one report: name, table, texts, layout, sort,
//                                 print settings, counts and its last run
//   [ReportsDefs_<n>_Column_<i>]  one data column
//   [ReportsDefs_<n>_Condition_<i>] one filter condition
//
// Numbers are never reused: deleting writes State=Deleted and nothing is ever
// erased. The file is opened afresh for every read or change and written
// when it is let go, so two windows (the reports window, the Run Report
// menu) never hold stale copies. Before any change the folder "Reports" of
// the data folder is made; when it still does not exist nothing is written.
//
// TReportSettings is the file layer; the run (report_run.h) and the reports
// window read definitions through it, the data module's Run Report menu the
// report list.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <functional>
#include <vector>

class TFileDialog;

inline constexpr char kReportsConfigSection[] = "ReportsConfig";
inline constexpr char kReportDeleted[] = "Deleted";

// The section names of report n and of its column or condition i.
QString ReportSection(int Number);
QString ReportColumnSection(int Number, int Column);
QString ReportConditionSection(int Number, int Condition);

// Colours of a report are Windows colour values 00BBGGRR.
inline constexpr int kWhiteColor = 0xFFFFFF;
inline constexpr int kDefaultTableBorderColor = 0xEEEEEE;
inline constexpr int kUnreadableTableBorderColor = 0xC0C0C0;
inline constexpr int kDefaultLabelCellColor = 0xF1F1F1;

struct TReportColumn {
    int Number = 0;             // i of its section
    QString DataField;          // a field expression; empty: "(Choose Field)"
    QString ColumnTitle;
    int DataFieldOrder = 0;     // the column number when missing
    QString LabelFontStyle;     // FontToString texts; empty: the window font
    QString DataFontStyle;
    int LabelCellBackgroundColor = kDefaultLabelCellColor;
    int DataCellBackgroundColor = kWhiteColor;
    QString ColumnWidth;        // as stored; empty or 0: automatic
    QString ColumnAlign = QStringLiteral("Left");
};

struct TReportCondition {
    int Number = 0;
    QString FieldName;
    int ConditionOperator = 0;  // 1 .. 10; 0 none
    QString ConditionValue;     // empty: "(unused)"
};

struct TReportDefinition {
    int Number = 0;
    QString State;
    QString ReportName;
    QString ReportTable;
    QString ReportTitle;
    QString ReportDescription;
    QString StartOfReportText;
    QString StartOfReportTextFontStyle;
    QString EndOfReportText;
    QString EndOfReportTextFontStyle;
    QString CustomDateFormat;
    QString AfterEachRecord = QStringLiteral("Nothing");
    QString Layout = QStringLiteral("Classic Table");
    int ReportBackgroundColor = kWhiteColor;
    // Missing: $00EEEEEE; present but unreadable: $00C0C0C0, as the run takes it.
    int TableBorderColor = kDefaultTableBorderColor;
    int TableCellPadding = 3;
    QString HeaderText;
    QString FooterText;
    int LeftMargin = 10, RightMargin = 10, TopMargin = 10, BottomMargin = 10;
    QString ReportSortColumn;
    QString ReportSortDirection = QStringLiteral("Ascending");
    int NumOfColumns = 0;
    int NumOfConditions = 0;
    TDateTime LastRun = 0;
    int NumOfItems = 0;
    int TimeTaken = 0;
    // Without the deleted ones: columns by DataFieldOrder (then number),
    // conditions in number order.
    std::vector<TReportColumn> Columns;
    std::vector<TReportCondition> Conditions;
};

// A report as the report tree and the Run Report menu list it.
struct TReportListEntry {
    int Number = 0;
    QString Name;
    QString Table;
    QString Title;
    int Kind = 0;
};

class TReportSettings {
public:
    // FileName: the settings file; DataFolder: the data folder, whose
    // "Reports" folder must exist before anything is written.
    TReportSettings(QString FileName, QString DataFolder);

    const QString& FileName() const { return FFileName; }
    bool Exists() const;

    // The listed reports 1 .. NumOfReports in number order: those with an
    // empty State, a known table and a kind whose section MaySee(the kind's
    // section right) allows. An empty MaySee allows every kind.
    std::vector<TReportListEntry> LoadReportSettings(const std::function<bool(int Permission)>& MaySee = {}) const;
    int NumOfReports() const;

    // Report n with every key read (defaults for missing or unreadable
    // values), its columns and conditions without the deleted ones.
    TReportDefinition ReadDefinition(int Number) const;

    // "Create a New Report" for a kind: n := NumOfReports + 1 is written and
    // the kind's template goes into ReportsDefs_<n>. Kind 0 (the root of the
    // report tree) writes only the raised count. Returns n, or 0 when
    // nothing could be written.
    int NewReport(int Kind);
    // Report m copied key by key into n := NumOfReports + 1, with every
    // column and condition section, deleted ones included. Returns n (0 when
    // nothing was written).
    int DuplicateReport(int Source);
    bool DeleteReport(int Number);
    // A new column or condition: number NumOfColumns + 1 (NumOfConditions +
    // 1), the count written. A new column's section gets DataFieldOrder =
    // its number, a new condition's FieldName empty and operator 3. Returns the number, 0 when nothing was written.
    int AddColumn(int Number);
    int AddCondition(int Number);
    bool DeleteColumn(int Number, int Column);
    bool DeleteCondition(int Number, int Condition);

    // One key of a report, column or condition section.
    bool WriteReportValue(int Number, const QString& Key, const QString& Value);
    bool WriteColumnValue(int Number, int Column, const QString& Key, const QString& Value);
    bool WriteConditionValue(int Number, int Condition, const QString& Key, const QString& Value);

    // LastRun, NumOfItems and TimeTaken of a finished run.
    bool RecordRun(int Number, TDateTime LastRun, int Count, int Seconds);

    // Makes the folder "Reports" of the data folder; True when it exists.
    bool EnsureReportsFolder() const;
    // The data folder's "Reports" folder.
    QString ReportsFolder() const;

private:
    // Runs Change on a freshly opened file when the reports folder exists
    // and writes it; False when the folder is missing or the write failed.
    bool Change(const std::function<void(class TFastIniFile&)>& Change);

    QString FFileName;
    QString FDataFolder;
};

// The report settings file of the options: the stored one when it exists,
// else the data folder's "Reports/ReportSettings.ztr".
QString CurrentReportsFileName(const QString& Stored, const QString& DataFolder);

// The report's document file: the data folder's "Reports", the report's
// name without / | \ < > ? * : and double quotes, trimmed, "_Report_", the
// number and ".ztn". Empty for a number below 1.
QString GetReportDocumentPath(const QString& DataFolder, const QString& ReportName, int Number);

// The three settings-file commands. Each sets up Dialog (the data module's
// shared open or save dialog) and runs it; a cancelled dialog changes
// nothing. The chosen path becomes Current and its folder LastOpenPath.
// Save As first copies the current file over the chosen one when it exists.
// True when the current file changed.
bool CreateReportSettings(TFileDialog& Dialog, QString& Current, QString& LastOpenPath);
bool OpenReportSettings(TFileDialog& Dialog, QString& Current, QString& LastOpenPath);
bool SaveReportSettingsAs(TFileDialog& Dialog, QString& Current, QString& LastOpenPath);
