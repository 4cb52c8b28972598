// The reports window's parameter editor as plain data: the tree of one
// report's definition (five groups with their nodes, captions, editors and
// file keys), what its two columns show, the value menus of the drop-down
// nodes and the rules that turn an edit or a menu choice into writes to the
// settings file. The window (window/reports_form.h) shows the nodes in its
// tree view and hands every write to TReportSettings at once; the tests
// check the rules headless.
#pragma once

#include "tools/reports/report_fields.h"
#include "tools/reports/report_settings.h"
#include "tools/reports/report_tree.h"

#include <QString>

#include <optional>
#include <vector>

struct TReportMoments;

// What a node stands for (groups are negative).
enum TParamNodeKind : int {
    pnkConditions = -1,
    pnkColumns = -2,
    pnkSorting = -3,
    pnkReportSettings = -4,
    pnkPrintSettings = -5,
    pnkCondition = 5000,
    pnkDataField = 100,
    pnkColumnWidth = 101,
    pnkColumnAlign = 102,
    pnkColumnLabel = 103,
    pnkLabelFont = 104,
    pnkDataFont = 105,
    pnkLabelColor = 106,
    pnkDataColor = 107,
    pnkSortColumn = 8000,
    pnkSortDirection = 7000,
    pnkTitle = 3000,
    pnkDescription = 3001,
    pnkStartText = 3002,
    pnkEndText = 3003,
    pnkDateFormat = 3004,
    pnkStartFont = 3102,
    pnkEndFont = 3103,
    pnkBackgroundColor = 3200,
    pnkBorderColor = 3201,
    pnkCellPadding = 3202,
    pnkAfterRecord = 6000,
    pnkLayout = 6001,
    pnkHeader = 2100,
    pnkFooter = 2101,
    pnkLeftMargin = 2000,
    pnkRightMargin = 2001,
    pnkTopMargin = 2002,
    pnkBottomMargin = 2003,
};

// How a node's value is edited.
enum TParamEditor : int {
    pedNone = -1,
    pedText = 0,
    pedNumber = 2,
    pedFieldMenu = 4,
    pedAlignMenu = 5,
    pedDirectionMenu = 7,
    pedCondition = 8,
    pedLayoutMenu = 9,
    pedAfterRecordMenu = 10,
    pedFont = 11,
    pedColor = 12,
};

inline constexpr int kMaxReportColumns = 24;
inline constexpr int kMaxReportConditions = 199;
inline constexpr int kMenuItemsBeforeMore = 24;

// Where a node's value lives in the settings file.
enum TParamSection : int { psReport, psColumn, psCondition };

struct TParamNode {
    int Kind = 0;
    QString Caption;
    QString Value;
    int Editor = pedNone;
    QString Field;     // a column's, condition's or sort node's field expression
    int Operator = 0;  // a condition's
    int Number = 0;    // the column or condition number; 0 for report-level nodes
    int Order = 0;     // a "Data Field" node's DataFieldOrder
    QString Key;       // the file key of Value
    bool Hidden = false;
    std::vector<TParamNode> Children;

    bool IsGroup() const { return Kind < 0; }
    TParamSection Section() const;
};

// One key written into the report's, a column's or a condition's section.
struct TParamWrite {
    TParamSection Section = psReport;
    int Number = 0;
    QString Key;
    QString Value;
    bool operator==(const TParamWrite&) const = default;
};

// The five groups of Definition: "Filter Conditions" (the conditions in
// number order), "Data Columns" (a "Data Field" node with its seven children
// per column, by DataFieldOrder), "Sorting", "Report Settings" and "Print
// Settings". Fonts default to WindowFont. "Data Columns" and "Report
// Settings" are hidden without the change right, "Print Settings" without
// the print right.
std::vector<TParamNode> BuildParameterTree(const TReportDefinition& Definition, const QString& WindowFont,
                                           const TReportRights& Rights);
// A new column's node with its children at their defaults; order = Number.
TParamNode NewColumnNode(int Number, const QString& WindowFont);
// A new condition's node: no field, operator 3, no value.
TParamNode NewConditionNode(int Number);

// The window's font text: the settings' default font.
QString DefaultWindowFontText();

// Column 0: the caption; a condition shows its field's caption (or "(Choose
// Field)") followed by the operator's text.
QString ParamCaptionText(const TParamNode& Node, const std::vector<TReportFieldsMap>& Fields);
// What stands beside column 0 (a "Data Field" node's position, "(n)" of the
// conditions and columns groups), given the node's place among its
// siblings; empty otherwise.
QString ParamCaptionSuffix(const TParamNode& Node, int Position);
// Column 1: empty for a colour (the cell is painted) and a group; a field
// node its field's caption or "(Choose Field)"; a condition its value or
// "(unused)"; otherwise the value.
QString ParamValueText(const TParamNode& Node, const std::vector<TReportFieldsMap>& Fields);
// A colour node's colour (Windows 00BBGGRR), or nothing.
std::optional<int> ParamColor(const TParamNode& Node);
// Whether column 1 opens a menu or dialog (editor above 3).
bool ParamHasDropDown(const TParamNode& Node);
// Whether column 1 is edited in place (editor 0 to 3 or 8) and not a group.
bool ParamEditableInPlace(const TParamNode& Node);

// The write of an inline edit: a text editor writes the text; a number
// editor the text's integer, else the old value's, else 0; a condition's
// value by its field's type (text as typed; a date empty or resolving to a
// moment after day 1, as typed; a whole number as its integer, empty staying
// empty; yes/no empty or one of the yes/no words). Nothing for a group, a
// menu or dialog node, a value of another type and a rejected value.
std::optional<TParamWrite> ParamNewTextWrite(const TParamNode& Node, const QString& Text,
                                             const std::vector<TReportFieldsMap>& Fields, const TReportMoments& Moments);

// A value menu entry.
struct TParamMenuItem {
    enum TKind { Choice, Separator, More, Cancel };
    TKind Kind = Choice;
    QString Caption;
    QString Hint;   // a field's expression
    QString Value;  // what choosing writes: the expression, the caption or the operator number
    std::vector<TParamMenuItem> Items;  // of "More..."

    bool operator==(const TParamMenuItem&) const = default;
};

// Which menu a node's drop-down opens.
enum TParamMenu : int { pmnField, pmnOperator, pmnAlign, pmnDirection, pmnLayout, pmnAfterRecord };

// The entries of a menu for Node: the fields the node may use (sort node:
// may sort; "Data Field": may show; condition: may filter), the operators in
// menu order, or the fixed captions; after every 24 entries a separator and
// "More..." with the rest; every menu and submenu ends with a separator and
// "Cancel".
std::vector<TParamMenuItem> ParamMenuItems(TParamMenu Menu, const TParamNode& Node,
                                           const std::vector<TReportFieldsMap>& Fields);

// The writes of choosing Item from Menu for Node: a "Data Field" node its
// DataField and ColumnTitle, a condition its FieldName or its operator, the
// after-record, layout, direction and alignment nodes the caption, the sort
// node the expression.
std::vector<TParamWrite> ParamMenuChoiceWrites(TParamMenu Menu, const TParamNode& Node, const TParamMenuItem& Item);

// Applies one write to report Number of Settings; false when nothing was written.
bool ApplyParamWrite(TReportSettings& Settings, int Number, const TParamWrite& Write);

// A colour as the file keeps it: "$" and eight hexadecimal digits.
QString ParamColorText(int Color);
