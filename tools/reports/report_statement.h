// The statement a report runs: one SELECT over the main database built from
// a definition (report_settings.h) and its kind's field list
// (report_fields.h).
//
// Every column, table and join name in the text comes from the fixed lists;
// a definition's field that the list does not hold is left out. Every value
// a user typed into a condition reaches the database only as a bound
// parameter (":P1", ":P2", ... in the text), never as statement text; the
// data front binds it on the local engine and escapes it on a server.
//
// Also here: the reference moments ("today", "end of week", ...) computed
// once per run, and how a condition's text becomes a typed value.
#pragma once

#include "base/datetime/datetime.h"
#include "tools/reports/report_fields.h"
#include "tools/reports/report_settings.h"

#include <QString>

#include <optional>
#include <vector>

// The moments the date words name, computed once from the local clock.
struct TReportMoments {
    TDateTime Now = 0;
    TDateTime Today = 0;

    // From a moment of the clock (weeks run Monday to Sunday).
    static TReportMoments At(TDateTime Now);
    // The moment of a trimmed, lower-case word, or nothing.
    std::optional<TDateTime> Moment(const QString& Word) const;
};

// A condition's value converted by its field's type.
struct TReportParam {
    enum TType { Text, DateTime, Integer, Boolean };
    QString Name;  // without the colon
    TType Type = Text;
    QString TextValue;
    TDateTime DateValue = 0;
    int IntegerValue = 0;
    bool BooleanValue = false;

    // "text", a date "yyyy-mm-dd hh:nn:ss", a number, "True" or "False".
    QString Display() const;
};

// Reads Text as a value of ValueType (rvt...): the value, or nothing when
// the condition is dropped (amounts, long texts, dates not after day 1).
std::optional<TReportParam> ConvertConditionValue(int ValueType, const QString& Text, const TReportMoments& Moments);

// A date typed by the user or a date word as a moment (0 when unreadable).
TDateTime ResolveReportDate(const QString& Text, const TReportMoments& Moments);

// A data column of the run's table (TRepColumnDefs), in display order.
struct TRepColumnDefs {
    QString Label;      // ColumnTitle, followed by a tab when not empty
    QString DataField;
    int Width = 0;      // 0: automatic
    QString Align;
    int DataStyle = 0;  // text style numbers, set by the run
    int LabelStyle = 0;
    int DataColor = kWhiteColor;
    int LabelColor = kDefaultLabelCellColor;
    QString LabelFont, DataFont;  // font texts; empty: the window font
    bool LongText = false;        // written after each record, no table column
};

// What one result field of the statement stands for, in select order.
struct TReportSelectItem {
    // What the item is ("Name", "Due Duration", "DueDone"): the rules of
    // the run go by it.
    QString Alias;
    // The result field's own name: Alias the first time, made unique for a
    // field chosen again ("Name 2"), since one statement names each of its
    // result fields once.
    QString Field;
    int Column = -1;        // the walked column it shows (WalkedColumns); -1 for a hidden item
    int TableColumn = -1;   // its table column (TableColumns); -1 for long texts and hidden items
};

inline constexpr int kMaxReportTableColumns = 25;

struct TReportStatement {
    QString Sql;  // empty when the select list is empty
    std::vector<TReportParam> Params;
    // The walk of the data columns: the table columns (at most 25) and the
    // styles of every walked column in order (a label and a data font each).
    std::vector<TRepColumnDefs> TableColumns;
    std::vector<TRepColumnDefs> WalkedColumns;
    std::vector<TReportSelectItem> Items;  // one per result field
    bool HasLongText = false;
    bool HasSortColumn = false;
};

// True for a data field whose content is written after each record instead
// of into a table column.
bool IsLongTextColumn(const QString& DataField);

// Builds the statement of Definition for its kind. TableLayout: the
// "Classic Table" layout (adds the two link items of the linked kinds).
TReportStatement BuildReportStatement(const TReportDefinition& Definition, int Kind, bool TableLayout,
                                      const TReportMoments& Moments);
