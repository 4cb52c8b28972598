// The fixed tables of the reports: the ten report kinds a definition's
// "ReportTable" names (their group captions, pictures and the section right
// that shows them), the fields each kind offers (TReportFieldsMap: caption,
// expression, value type and what the field may be used for) and the ten
// condition operators. Every identifier a report statement names comes from
// these lists (report_statement.h), never from the settings file alone.
// Plain code: the settings file layer, the statement builder, the run and
// the reports window read them.
#pragma once

#include <QString>

#include <vector>

// The kind numbers, as the reports window keeps them (8 is not used).
enum TReportKind : int {
    rpkNone = 0,
    rpkContacts = 1,
    rpkTasks = 2,
    rpkAppointments = 3,
    rpkVuzezu = 4,
    rpkJournals = 5,
    rpkZire = 6,
    rpkPlanner = 7,
    rpkMailer = 9,
    rpkResources = 10,
    rpkFinance = 11,
};

struct TReportKindInfo {
    TReportKind Kind;
    const char* Table;         // the "ReportTable" value
    const char* GroupCaption;  // the kind's group node in the report tree
    int GroupImage;            // its picture in the folder images
    int Permission;            // the section right without which the kind is hidden
};

// The ten kinds in the order of their kind numbers.
const std::vector<TReportKindInfo>& ReportKinds();
// The kind a "ReportTable" value names (compared case-sensitively), or null.
const TReportKindInfo* ReportKindOfTable(const QString& Table);
// The kind of a number, or null (8 and anything outside 1 .. 11).
const TReportKindInfo* ReportKindInfo(int Kind);

// Value types of a report field.
enum TReportValueType : int {
    rvtText = 0,
    rvtDate = 1,
    rvtNumber = 2,
    rvtLongText = 4,
    rvtYesNo = 5,
    rvtAmount = 6,
};

// One entry of a kind's field list. The expression "-" is a menu separator
// that offers nothing. (Its own name: the CSV import's field map, linked into
// the same program, is another type.)
struct TReportFieldsMap {
    bool Used = true;
    QString Caption;     // the expression itself when the list gives none
    QString Expression;  // a column of the kind's table, or table.column of a joined one
    int ValueType = rvtText;
    bool MayFilter = true;
    bool MayShow = true;
    bool MaySort = true;

    bool IsSeparator() const { return Expression == QLatin1String("-"); }
};

inline constexpr int kMaxReportFields = 100;

// The field list of a kind, in list order (at most 100 entries); empty for
// an unknown kind. The bookmarks' stored password is not offered: a report
// would show and save it in a document anyone can open.
std::vector<TReportFieldsMap> ReportFieldList(int Kind);
// The entry whose expression is exactly Expression (case-sensitive), or
// null; separators are never found.
const TReportFieldsMap* FindReportField(const std::vector<TReportFieldsMap>& Fields, const QString& Expression);
// The caption of Expression, empty when it is not listed.
QString FieldCaption(const std::vector<TReportFieldsMap>& Fields, const QString& Expression);
// The entry number (from 1) of Expression, 0 when it is not listed.
int FieldIndex(const std::vector<TReportFieldsMap>& Fields, const QString& Expression);

// The condition operators 1 .. 10.
struct TConditionOperator {
    int Value;
    const char* Shown;        // after the field's caption in the parameter editor
    const char* MenuCaption;  // what the operator menu offers
};

inline constexpr int kNewConditionOperator = 3;

// The operator of Value, or null outside 1 .. 10.
const TConditionOperator* ConditionOperator(int Value);
// The operators in the order the menu lists them: 1, 8, 2, 7, 5, 6, 3, 4, 9, 10.
std::vector<TConditionOperator> ConditionOperatorMenu();
