// The parameter editor's nodes and rules (see report_parameters.h).
#include "tools/reports/report_parameters.h"

#include "foundation/settings/ini_values.h"
#include "tools/reports/report_statement.h"

#include <algorithm>

namespace {

// Turns a report definition into a tree of editable nodes, and turns an edit or a menu choice on a
// node back into key writes. BuildParameterTree copies values out of the definition into nodes
// that also carry the file key and the column or condition number. ParamNewTextWrite and
// ParamMenuChoiceWrites use these to form TParamWrite records, and ApplyParamWrite passes one on
// to the settings. Nodes are plain copies, so a write leaves the tree as it was and the caller has
// to update or rebuild it.
const QString kChooseField = QStringLiteral("(Choose Field)");

// Number names the section a later write goes to, so column and condition nodes must pass theirs.
// Field, Operator and Order stay at their defaults for the callers to fill.
TParamNode node(int Kind, const char* Caption, int Editor, const char* Key, const QString& Value, int Number = 0)
{
    TParamNode n;
    n.Kind = Kind;
    n.Caption = QString::fromLatin1(Caption);
    n.Editor = Editor;
    n.Key = QString::fromLatin1(Key);
    n.Value = Value;
    n.Number = Number;
    return n;
}

// Kind must be negative, since IsGroup goes by the sign alone. Editor stays pedNone, which rules
// out both editing in place and a drop-down.
TParamNode group(int Kind, const char* Caption)
{
    TParamNode n;
    n.Kind = Kind;
    n.Caption = QString::fromLatin1(Caption);
    return n;
}

QString fontOr(const QString& Stored, const QString& WindowFont) { return Stored.isEmpty() ? WindowFont : Stored; }

// The children take the column's number, so a write from one of them reaches the same column
// section as the field node. Stored and new columns both come through here.
TParamNode columnNode(const TReportColumn& Column, const QString& WindowFont)
{
    TParamNode field = node(pnkDataField, "Data Field", pedFieldMenu, "DataField", Column.DataField, Column.Number);
    // ParamValueText looks up the shown caption through Field, while Value is what belongs to Key;
    // both need the expression.
    field.Field = Column.DataField;
    field.Order = Column.DataFieldOrder;
    const int n = Column.Number;
    field.Children = {
        node(pnkColumnLabel, "Column Label", pedText, "ColumnTitle", Column.ColumnTitle, n),
        node(pnkLabelFont, "Label Font Style", pedFont, "LabelFontStyle", fontOr(Column.LabelFontStyle, WindowFont), n),
        node(pnkDataFont, "Data Font Style", pedFont, "DataFontStyle", fontOr(Column.DataFontStyle, WindowFont), n),
        node(pnkLabelColor, "Label Cell Background Color", pedColor, "LabelCellBackgroundColor",
             ParamColorText(Column.LabelCellBackgroundColor), n),
        node(pnkDataColor, "Data Cell Background Color", pedColor, "DataCellBackgroundColor",
             ParamColorText(Column.DataCellBackgroundColor), n),
        node(pnkColumnWidth, "Column Width", pedNumber, "ColumnWidth", Column.ColumnWidth, n),
        node(pnkColumnAlign, "Text Alignment", pedAlignMenu, "ColumnAlign", Column.ColumnAlign, n),
    };
    return field;
}

// The caption given here is not shown: ParamCaptionText builds a condition's caption from Field
// and Operator. Value and Key hold the comparison value, the part that is typed in place.
TParamNode conditionNode(const TReportCondition& Condition)
{
    TParamNode n = node(pnkCondition, "Choose Field", pedCondition, "ConditionValue", Condition.ConditionValue,
                        Condition.Number);
    n.Field = Condition.FieldName;
    n.Operator = Condition.ConditionOperator;
    return n;
}

// Accepts a whole decimal number that fits an int, with spaces around it allowed: " 42 " gives 42,
// while "4.5", an empty text and 3000000000 fail. On failure *Value keeps what it held, and
// callers rely on that for their fallback.
bool isNumber(const QString& Text, int* Value = nullptr)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    if (ok && Value)
        *Value = value;
    return ok;
}

// The text is trimmed and lowered before the comparison, so "Not Done" matches "not done"; the
// words in the list must stay in lower case.
bool isYesNoWord(const QString& Text)
{
    static const char* const words[] = {"open", "false", "no", "not done", "closed", "true", "yes", "done"};
    const QString word = Text.trimmed().toLower();
    return std::any_of(std::begin(words), std::end(words),
                       [&word](const char* w) { return word == QLatin1String(w); });
}

// The condition value to write, or nothing (see ParamNewTextWrite).
std::optional<QString> conditionValue(const TReportFieldsMap* Field, const QString& Text, const TReportMoments& Moments)
{
    // ParamNewTextWrite passes its lookup result on unchecked, so a condition whose field is not
    // found ends here and accepts no value.
    if (!Field)
        return std::nullopt;
    switch (Field->ValueType) {
    case rvtText:
        return Text;
    case rvtDate:
        // The resolved moment only decides whether the text is accepted. The text itself is
        // written, so "End of Month" is stored as words and not as the day it resolves to.
        if (Text.trimmed().isEmpty() || ResolveReportDate(Text, Moments) > 1)
            return Text;
        return std::nullopt;
    case rvtNumber: {
        // Empty has to be caught before the conversion, which would turn it into 0 and stop the
        // condition from showing as "(unused)".
        if (Text.trimmed().isEmpty())
            return QString();
        int value = 0;
        isNumber(Text, &value);
        return QString::number(value);
    }
    case rvtYesNo:
        if (Text.trimmed().isEmpty() || isYesNoWord(Text))
            return Text;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

TParamMenuItem choice(const QString& Caption, const QString& Value, const QString& Hint = {})
{
    TParamMenuItem item;
    item.Caption = Caption;
    item.Value = Value;
    item.Hint = Hint;
    return item;
}

TParamMenuItem separator()
{
    TParamMenuItem item;
    item.Kind = TParamMenuItem::Separator;
    return item;
}

// Entries laid out as the menus show them: 24 entries, then a separator and
// "More..." holding the rest by the same rule; each level closed by a
// separator and "Cancel".
std::vector<TParamMenuItem> paged(std::vector<TParamMenuItem> Entries)
{
    std::vector<TParamMenuItem> menu;
    // Exactly 24 entries still fit on one level. With 50, this level shows 24, its submenu 24 and
    // the next submenu 2. Separators among the entries count toward the 24.
    if (int(Entries.size()) > kMenuItemsBeforeMore) {
        menu.assign(Entries.begin(), Entries.begin() + kMenuItemsBeforeMore);
        menu.push_back(separator());
        TParamMenuItem more;
        more.Kind = TParamMenuItem::More;
        more.Caption = QStringLiteral("More...");
        // The recursion ends because each call takes 24 entries off the front, and this branch
        // leaves at least one for the next level.
        more.Items = paged(std::vector<TParamMenuItem>(Entries.begin() + kMenuItemsBeforeMore, Entries.end()));
        menu.push_back(more);
    } else {
        menu = std::move(Entries);
    }
    menu.push_back(separator());
    TParamMenuItem cancel;
    cancel.Kind = TParamMenuItem::Cancel;
    cancel.Caption = QStringLiteral("Cancel");
    menu.push_back(cancel);
    return menu;
}

// Caption and Value are the same text because these settings are stored in the words the menu
// shows; rewording a caption changes what is written.
std::vector<TParamMenuItem> captions(std::initializer_list<const char*> Captions)
{
    std::vector<TParamMenuItem> entries;
    for (const char* caption : Captions)
        entries.push_back(choice(QString::fromLatin1(caption), QString::fromLatin1(caption)));
    return entries;
}

}  // namespace

TParamSection TParamNode::Section() const
{
    if (Kind == pnkCondition)
        return psCondition;
    // The column kinds form the unbroken range 100 to 107. A new column kind must fall within
    // these bounds or move them, or its writes would go to the report section.
    if (Kind >= pnkDataField && Kind <= pnkDataColor)
        return psColumn;
    return psReport;
}

QString DefaultWindowFontText() { return FontToString(TFontDescription()); }

// The cast to unsigned keeps a negative colour at eight digits, so -1 gives $FFFFFFFF; the zero
// fill does the same for small values, so 0xF1F1F1 gives $00F1F1F1.
QString ParamColorText(int Color) { return QStringLiteral("$%1").arg(uint(Color), 8, 16, QLatin1Char('0')).toUpper(); }

std::vector<TParamNode> BuildParameterTree(const TReportDefinition& Def, const QString& WindowFont,
                                           const TReportRights& Rights)
{
    TParamNode conditions = group(pnkConditions, "Filter Conditions");
    for (const TReportCondition& condition : Def.Conditions)
        conditions.Children.push_back(conditionNode(condition));

    TParamNode columns = group(pnkColumns, "Data Columns");
    for (const TReportColumn& column : Def.Columns)
        columns.Children.push_back(columnNode(column, WindowFont));
    // Def.Columns come by DataFieldOrder already; the sort keeps it so.
    std::stable_sort(columns.Children.begin(), columns.Children.end(),
                     [](const TParamNode& a, const TParamNode& b) { return a.Order < b.Order; });
    // A group without its right is only marked. It is still built in full, so the five groups keep
    // their positions whatever the rights are.
    columns.Hidden = !Rights.Change;

    TParamNode sorting = group(pnkSorting, "Sorting");
    TParamNode sortColumn = node(pnkSortColumn, "Sort by Column", pedFieldMenu, "ReportSortColumn", Def.ReportSortColumn);
    // ParamValueText reads the sort node's Field and not its Value; without this line the node
    // would show "(Choose Field)".
    sortColumn.Field = Def.ReportSortColumn;
    sorting.Children = {sortColumn, node(pnkSortDirection, "Direction", pedDirectionMenu, "ReportSortDirection",
                                         Def.ReportSortDirection)};

    TParamNode settings = group(pnkReportSettings, "Report Settings");
    TParamNode start = node(pnkStartText, "Text on Start of Report", pedText, "StartOfReportText", Def.StartOfReportText);
    start.Children = {node(pnkStartFont, "Font Style", pedFont, "StartOfReportTextFontStyle",
                           fontOr(Def.StartOfReportTextFontStyle, WindowFont))};
    TParamNode end = node(pnkEndText, "Text on End of Report", pedText, "EndOfReportText", Def.EndOfReportText);
    end.Children = {node(pnkEndFont, "Font Style", pedFont, "EndOfReportTextFontStyle",
                         fontOr(Def.EndOfReportTextFontStyle, WindowFont))};
    // The list takes start and end as copies, so their font nodes have to be attached before this
    // statement.
    settings.Children = {
        node(pnkTitle, "Title of report", pedText, "ReportTitle", Def.ReportTitle),
        node(pnkDescription, "Brief Description", pedText, "ReportDescription", Def.ReportDescription),
        start,
        end,
        node(pnkDateFormat, "Custom Date Format", pedText, "CustomDateFormat", Def.CustomDateFormat),
        node(pnkAfterRecord, "After Each Record", pedAfterRecordMenu, "AfterEachRecord", Def.AfterEachRecord),
        node(pnkLayout, "Data Fields Layout", pedLayoutMenu, "Layout", Def.Layout),
        node(pnkBackgroundColor, "Page Background Color", pedColor, "ReportBackgroundColor",
             ParamColorText(Def.ReportBackgroundColor)),
        node(pnkBorderColor, "Table Border Color", pedColor, "TableBorderColor", ParamColorText(Def.TableBorderColor)),
        node(pnkCellPadding, "Table Cell Padding", pedNumber, "TableCellPadding", QString::number(Def.TableCellPadding)),
    };
    settings.Hidden = !Rights.Change;

    TParamNode print = group(pnkPrintSettings, "Print Settings");
    print.Children = {
        node(pnkHeader, "Header Text", pedText, "HeaderText", Def.HeaderText),
        node(pnkFooter, "Footer Text", pedText, "FooterText", Def.FooterText),
        node(pnkLeftMargin, "Left Margin (MM)", pedNumber, "LeftMargin", QString::number(Def.LeftMargin)),
        node(pnkRightMargin, "Right Margin (MM)", pedNumber, "RightMargin", QString::number(Def.RightMargin)),
        node(pnkTopMargin, "Top Margin (MM)", pedNumber, "TopMargin", QString::number(Def.TopMargin)),
        node(pnkBottomMargin, "Bottom Margin (MM)", pedNumber, "BottomMargin", QString::number(Def.BottomMargin)),
    };
    print.Hidden = !Rights.Print;
    return {conditions, columns, sorting, settings, print};
}

// Number serves as the order too, so column 3 gets order 3. The other values are those of a
// default TReportColumn, and nothing is written to the settings here.
TParamNode NewColumnNode(int Number, const QString& WindowFont)
{
    TReportColumn column;
    column.Number = Number;
    column.DataFieldOrder = Number;
    return columnNode(column, WindowFont);
}

TParamNode NewConditionNode(int Number)
{
    TReportCondition condition;
    condition.Number = Number;
    condition.ConditionOperator = kNewConditionOperator;
    return conditionNode(condition);
}

QString ParamCaptionText(const TParamNode& Node, const std::vector<TReportFieldsMap>& Fields)
{
    if (Node.Kind != pnkCondition)
        return Node.Caption;
    QString caption = FieldCaption(Fields, Node.Field);
    if (caption.isEmpty())
        caption = kChooseField;
    // Shown is appended as it is, so it has to bring its own leading space, as in "Due Date less
    // or equal". An operator number without an entry gives null and leaves the field's caption
    // alone.
    if (const TConditionOperator* op = ConditionOperator(Node.Operator))
        caption += QString::fromLatin1(op->Shown);
    return caption;
}

// Position is zero-based and counts places among the siblings, so the suffix follows the display
// order: a column with Number 1 in second place reads 2.
QString ParamCaptionSuffix(const TParamNode& Node, int Position)
{
    if (Node.Kind == pnkDataField)
        return QString::number(Position + 1);
    if (Node.Kind == pnkConditions || Node.Kind == pnkColumns)
        return QStringLiteral("(%1)").arg(Node.Children.size());
    return QString();
}

QString ParamValueText(const TParamNode& Node, const std::vector<TReportFieldsMap>& Fields)
{
    // Colour nodes have to leave here, because their Value holds text such as $00F1F1F1 that the
    // last return would show.
    if (Node.IsGroup() || Node.Editor == pedColor)
        return QString();
    if (Node.Kind == pnkDataField || Node.Kind == pnkSortColumn) {
        const QString caption = FieldCaption(Fields, Node.Field);
        return caption.isEmpty() ? kChooseField : caption;
    }
    if (Node.Kind == pnkCondition)
        return Node.Value.isEmpty() ? QStringLiteral("(unused)") : Node.Value;
    return Node.Value;
}

std::optional<int> ParamColor(const TParamNode& Node)
{
    if (Node.Editor != pedColor)
        return std::nullopt;
    uint32_t color = 0;
    if (!StringToColor(Node.Value, color))
        return std::nullopt;
    return int(color);
}

// The test takes in pedCondition (8), so a condition has a drop-down and is edited in place as
// well.
bool ParamHasDropDown(const TParamNode& Node) { return !Node.IsGroup() && Node.Editor > 3; }

bool ParamEditableInPlace(const TParamNode& Node)
{
    return !Node.IsGroup() && ((Node.Editor >= 0 && Node.Editor <= 3) || Node.Editor == pedCondition);
}

std::optional<TParamWrite> ParamNewTextWrite(const TParamNode& Node, const QString& Text,
                                             const std::vector<TReportFieldsMap>& Fields, const TReportMoments& Moments)
{
    if (!ParamEditableInPlace(Node))
        return std::nullopt;
    TParamWrite write{Node.Section(), Node.Number, Node.Key, Text};
    switch (Node.Editor) {
    case pedText:
        return write;
    case pedNumber: {
        int value = 0;
        // The checks stop at the first number found: with 10 held, "25" gives 25 and "wide" gives
        // 10. Clearing the text also brings back the held number, since an empty text is not a
        // number.
        if (!isNumber(Text, &value) && !isNumber(Node.Value, &value))
            value = 0;
        write.Value = QString::number(value);
        return write;
    }
    case pedCondition:
        // The optional tells a refused value from an accepted empty one: an empty string inside it
        // clears the condition, while nullopt means no write.
        if (const std::optional<QString> value = conditionValue(FindReportField(Fields, Node.Field), Text, Moments)) {
            write.Value = *value;
            return write;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::vector<TParamMenuItem> ParamMenuItems(TParamMenu Menu, const TParamNode& Node,
                                           const std::vector<TReportFieldsMap>& Fields)
{
    std::vector<TParamMenuItem> entries;
    switch (Menu) {
    case pmnField:
        for (const TReportFieldsMap& field : Fields) {
            if (field.IsSeparator()) {
                entries.push_back(separator());
                continue;
            }
            // Sort nodes and conditions each have their own flag; a node of another kind falls to
            // MayShow.
            const bool allowed = Node.Kind == pnkSortColumn ? field.MaySort
                                 : Node.Kind == pnkCondition ? field.MayFilter
                                                             : field.MayShow;
            if (allowed)
                entries.push_back(choice(field.Caption, field.Expression, field.Expression));
        }
        break;
    case pmnOperator:
        // The menu shows captions but the operator's number is written, so an entry's place does
        // not matter: "Greater Than" stands second and writes 8.
        for (const TConditionOperator& op : ConditionOperatorMenu())
            entries.push_back(choice(QString::fromLatin1(op.MenuCaption), QString::number(op.Value)));
        break;
    case pmnAlign:
        entries = captions({"Left", "Right", "Center"});
        break;
    case pmnDirection:
        entries = captions({"Ascending", "Descending"});
        break;
    case pmnLayout:
        entries = captions({"Classic Table", "Vertical"});
        break;
    case pmnAfterRecord:
        entries = captions({"Nothing", "Separator Line", "Blank Line", "Page Break"});
        break;
    }
    return paged(std::move(entries));
}

std::vector<TParamWrite> ParamMenuChoiceWrites(TParamMenu Menu, const TParamNode& Node, const TParamMenuItem& Item)
{
    // Separators, "More..." and "Cancel" stand for no value, so choosing one writes nothing.
    if (Item.Kind != TParamMenuItem::Choice)
        return {};
    switch (Menu) {
    case pmnField:
        // One choice gives two writes: the label follows the field, so a title typed earlier is
        // replaced by the field's caption.
        if (Node.Kind == pnkDataField)
            return {{psColumn, Node.Number, QStringLiteral("DataField"), Item.Value},
                    {psColumn, Node.Number, QStringLiteral("ColumnTitle"), Item.Caption}};
        if (Node.Kind == pnkCondition)
            return {{psCondition, Node.Number, QStringLiteral("FieldName"), Item.Value}};
        if (Node.Kind == pnkSortColumn)
            return {{psReport, 0, QStringLiteral("ReportSortColumn"), Item.Value}};
        return {};
    case pmnOperator:
        if (Node.Kind == pnkCondition)
            return {{psCondition, Node.Number, QStringLiteral("ConditionOperator"), Item.Value}};
        return {};
    case pmnDirection:
    case pmnLayout:
    case pmnAfterRecord:
        // The node's own key picks the setting, so one return serves three menus; Node must be the
        // one the menu was opened for.
        return {{psReport, 0, Node.Key, Item.Caption}};
    case pmnAlign:
        // Kept so the node shows what was chosen; the run does not align by it.
        if (Node.Kind == pnkColumnAlign)
            return {{psColumn, Node.Number, Node.Key, Item.Caption}};
        return {};
    }
    return {};
}

bool ApplyParamWrite(TReportSettings& Settings, int Number, const TParamWrite& Write)
{
    // Number is the report, Write.Number the column or condition within it. Report-level writes
    // ignore Write.Number.
    switch (Write.Section) {
    case psColumn:
        return Settings.WriteColumnValue(Number, Write.Number, Write.Key, Write.Value);
    case psCondition:
        return Settings.WriteConditionValue(Number, Write.Number, Write.Key, Write.Value);
    case psReport:
        break;
    }
    return Settings.WriteReportValue(Number, Write.Key, Write.Value);
}
