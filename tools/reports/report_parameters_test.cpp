// The parameter editor's nodes, what they show, their value menus and the
// writes of edits and menu choices.
#include "tools/reports/report_parameters.h"

#include "base/datetime/datetime_format.h"
#include "tools/reports/report_statement.h"
#include "tools/reports/report_test_support.h"

namespace {

// Checks the parameter rules without a window, on a small definition from tasksDefinition and the
// field lists from ReportFieldList. The tests build nodes from these, then compare what the nodes
// show, the menus they open and the writes that come back. The writes are compared as values and
// are not applied to a settings file. kMoments fixes the current moment at noon of one day, so
// that date phrases resolve alike on every run.
const TReportMoments kMoments = TReportMoments::At(EncodeDate(2026, 12, 16) + 0.5);

// Column 1 has DataFieldOrder 2 and column 2 has order 1, so list place and order disagree and a
// tree built without sorting would fail the tests. The condition has no value, which makes it show
// as "(unused)".
TReportDefinition tasksDefinition()
{
    TReportDefinition def;
    def.Number = 1;
    def.ReportTable = QStringLiteral("Tasks");
    TReportColumn subject;
    subject.Number = 1;
    subject.DataField = QStringLiteral("Subject");
    subject.DataFieldOrder = 2;
    TReportColumn due;
    due.Number = 2;
    due.DataField = QStringLiteral("DueDate");
    due.DataFieldOrder = 1;
    def.Columns = {subject, due};
    TReportCondition condition;
    condition.Number = 1;
    condition.FieldName = QStringLiteral("DueDate");
    condition.ConditionOperator = 2;
    def.Conditions = {condition};
    return def;
}

// Looks at one level only, not at grandchildren. The pointer leads into Nodes, so the tree must
// outlive it; null means no node of that kind.
const TParamNode* child(const std::vector<TParamNode>& Nodes, int Kind)
{
    for (const TParamNode& node : Nodes)
        if (node.Kind == Kind)
            return &node;
    return nullptr;
}

TEST(ReportParameters, TheFiveGroupsHoldTheirNodesInOrder)
{
    const std::vector<TParamNode> tree =
        BuildParameterTree(tasksDefinition(), DefaultWindowFontText(), TReportRights::All());
    // Has to stop the test on failure, because the lines below index the tree up to 4.
    ASSERT_EQ(tree.size(), 5u);
    QStringList groups;
    for (const TParamNode& group : tree)
        groups << group.Caption;
    EXPECT_EQ(groups, (QStringList{"Filter Conditions", "Data Columns", "Sorting", "Report Settings", "Print Settings"}));
    // Columns by DataFieldOrder, each with its seven children.
    const TParamNode& columns = tree[1];
    ASSERT_EQ(columns.Children.size(), 2u);
    // DueDate is listed second in the definition but has order 1, so finding it first proves the
    // sort.
    EXPECT_EQ(columns.Children[0].Field, "DueDate");
    QStringList children;
    for (const TParamNode& node : columns.Children[0].Children)
        children << node.Caption;
    EXPECT_EQ(children, (QStringList{"Column Label", "Label Font Style", "Data Font Style", "Label Cell Background Color",
                                     "Data Cell Background Color", "Column Width", "Text Alignment"}));
    // The fixture sets no fonts or colours: the font falls back to the window font, and the
    // default colour 0xF1F1F1 is padded to eight digits.
    EXPECT_EQ(columns.Children[0].Children[1].Value, DefaultWindowFontText());
    EXPECT_EQ(columns.Children[0].Children[3].Value, "$00F1F1F1");
    const TParamNode* start = child(tree[3].Children, pnkStartText);
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start->Children.size(), 1u);
    EXPECT_EQ(start->Children[0].Key, "StartOfReportTextFontStyle");
    QStringList print;
    for (const TParamNode& node : tree[4].Children)
        print << node.Key;
    EXPECT_EQ(print, (QStringList{"HeaderText", "FooterText", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin"}));
}

TEST(ReportParameters, GroupsHideWithoutTheChangeAndPrintRights)
{
    // All four combinations of the two rights, each with the expected state of the three groups
    // that depend on them. The conditions and sorting groups stay visible in each case.
    const struct {
        bool Change, Print;
        bool ColumnsHidden, SettingsHidden, PrintHidden;
    } cases[] = {
        {true, true, false, false, false},
        {false, true, true, true, false},
        {true, false, false, false, true},
        {false, false, true, true, true},
    };
    for (const auto& c : cases) {
        TReportRights rights;
        rights.Change = c.Change;
        rights.Print = c.Print;
        const std::vector<TParamNode> tree = BuildParameterTree(tasksDefinition(), DefaultWindowFontText(), rights);
        EXPECT_FALSE(tree[0].Hidden);
        EXPECT_EQ(tree[1].Hidden, c.ColumnsHidden);
        EXPECT_FALSE(tree[2].Hidden);
        EXPECT_EQ(tree[3].Hidden, c.SettingsHidden);
        EXPECT_EQ(tree[4].Hidden, c.PrintHidden);
    }
}

TEST(ReportParameters, TheColumnsShowTheirFieldsConditionsTheirOperatorsAndGroupsTheirCounts)
{
    const std::vector<TReportFieldsMap> fields = ReportFieldList(rpkTasks);
    const std::vector<TParamNode> tree =
        BuildParameterTree(tasksDefinition(), DefaultWindowFontText(), TReportRights::All());
    const TParamNode& condition = tree[0].Children[0];
    // Operator 2 shows as "less or equal", joined to the caption of the field that DueDate names.
    EXPECT_EQ(ParamCaptionText(condition, fields), "Due Date less or equal");
    EXPECT_EQ(ParamValueText(condition, fields), "(unused)");
    EXPECT_EQ(ParamCaptionSuffix(tree[0], 0), "(1)");
    EXPECT_EQ(ParamCaptionSuffix(tree[1], 0), "(2)");
    // This child is Subject, whose column number is 1; the suffix is still 2, because it counts
    // places in the sorted list.
    EXPECT_EQ(ParamCaptionSuffix(tree[1].Children[1], 1), "2");
    EXPECT_EQ(ParamValueText(tree[1].Children[0], fields), "Due Date");
    EXPECT_EQ(ParamValueText(NewColumnNode(3, DefaultWindowFontText()), fields), "(Choose Field)");
    EXPECT_EQ(ParamCaptionText(NewConditionNode(2), fields), "(Choose Field) contains");
    const TParamNode& labelColor = tree[1].Children[0].Children[3];
    EXPECT_EQ(ParamValueText(labelColor, fields), "");
    // The text $00F1F1F1 is read back to the number it was made from.
    EXPECT_EQ(ParamColor(labelColor), 0xF1F1F1);
    EXPECT_TRUE(ParamHasDropDown(labelColor));
    EXPECT_FALSE(ParamEditableInPlace(labelColor));
    // A condition's editor is 8, above the in-place range of 0 to 3, and is let in by name.
    EXPECT_TRUE(ParamEditableInPlace(condition));
    EXPECT_FALSE(ParamEditableInPlace(tree[0]));
}

TEST(ReportParameters, InlineEditsWriteByTheEditorAndTheConditionFieldsType)
{
    const std::vector<TReportFieldsMap> fields = ReportFieldList(rpkTasks);
    TParamNode condition = NewConditionNode(4);
    // The node is taken as a copy, because the tree it comes from is a temporary that ends with
    // this statement; a reference would dangle.
    TParamNode title = BuildParameterTree(tasksDefinition(), DefaultWindowFontText(), TReportRights::All())[3].Children[0];
    TParamNode margin = BuildParameterTree(tasksDefinition(), DefaultWindowFontText(), TReportRights::All())[4].Children[2];
    // Each row gives a field or a fixed node, the typed text and the value written, with nullopt
    // for a refusal. An empty QString is not a refusal: it clears the condition. Text that is no
    // number differs by node: "lots" in a condition gives 0, while "wide" in the margin keeps the
    // 10 it holds.
    const struct {
        const char* Field;  // null: the title or margin node
        bool Margin;
        const char* Text;
        std::optional<QString> Written;
    } cases[] = {
        {"DueDate", false, "End of Month", QStringLiteral("End of Month")},
        {"DueDate", false, "", QString()},
        {"DueDate", false, "next blue moon", std::nullopt},
        {"Subject", false, "anything at all", QStringLiteral("anything at all")},
        {"PercentComplete", false, "42", QStringLiteral("42")},
        {"PercentComplete", false, "", QString()},
        {"PercentComplete", false, "lots", QStringLiteral("0")},
        {"Done", false, "Not Done", QStringLiteral("Not Done")},
        {"Done", false, "maybe", std::nullopt},
        {"Notes", false, "text", std::nullopt},
        {"Nowhere", false, "text", std::nullopt},
        {nullptr, false, "My title", QStringLiteral("My title")},
        {nullptr, true, "25", QStringLiteral("25")},
        {nullptr, true, "wide", QStringLiteral("10")},
    };
    for (const auto& c : cases) {
        TParamNode node = title;
        if (c.Margin)
            node = margin;
        else if (c.Field) {
            node = condition;
            node.Field = QString::fromLatin1(c.Field);
        }
        const std::optional<TParamWrite> write = ParamNewTextWrite(node, QString::fromLatin1(c.Text), fields, kMoments);
        // Stops the test before the dereferences below when only one side has a value.
        ASSERT_EQ(write.has_value(), c.Written.has_value()) << c.Text;
        if (write) {
            EXPECT_EQ(write->Value, *c.Written) << c.Text;
            EXPECT_EQ(write->Key, node.Key);
        }
    }
    // A date in the user's short form is read and kept as typed.
    TParamNode due = condition;
    due.Field = QStringLiteral("DueDate");
    const QString typed = QString::fromStdString(FormatDateTime("ddddd", EncodeDate(2026, 12, 16)));
    ASSERT_TRUE(ParamNewTextWrite(due, typed, fields, kMoments).has_value()) << typed.toStdString();
    EXPECT_EQ(ParamNewTextWrite(due, typed, fields, kMoments)->Value, typed);
    // A number neither typed nor held is 0.
    margin.Value = QStringLiteral("x");
    EXPECT_EQ(ParamNewTextWrite(margin, QStringLiteral("y"), fields, kMoments)->Value, "0");
}

TEST(ReportParameters, FieldMenusPageEvery24EntriesAndEveryLevelEndsWithCancel)
{
    const std::vector<TReportFieldsMap> fields = ReportFieldList(rpkContacts);
    const std::vector<TParamMenuItem> menu = ParamMenuItems(pmnField, NewColumnNode(1, QString()), fields);
    // Guards the fixed indexes 24 and 25 used below.
    ASSERT_GT(menu.size(), 26u);
    EXPECT_EQ(menu[24].Kind, TParamMenuItem::Separator);
    EXPECT_EQ(menu[25].Kind, TParamMenuItem::More);
    EXPECT_EQ(menu[25].Caption, "More...");
    // 24 entries, a separator, "More...", a separator and "Cancel" make 28, however many fields
    // are left for the submenu.
    EXPECT_EQ(menu.size(), 28u);
    EXPECT_EQ(menu.back().Kind, TParamMenuItem::Cancel);
    EXPECT_EQ(menu.back().Caption, "Cancel");
    EXPECT_EQ(menu[menu.size() - 2].Kind, TParamMenuItem::Separator);
    EXPECT_EQ(menu[25].Items.back().Kind, TParamMenuItem::Cancel);
    EXPECT_EQ(menu[0].Caption, "FolderName");
    EXPECT_EQ(menu[0].Hint, "Folders.Name");
    // A condition is offered no field that may only be shown.
    std::function<bool(const std::vector<TParamMenuItem>&, const QString&)> offers =
        [&](const std::vector<TParamMenuItem>& Items, const QString& Caption) {
            // Looks into Items as well, since a field past the first 24 entries sits in a submenu.
            // The lambda calls itself through the std::function, captured by reference, which a
            // plain auto variable would not allow.
            return std::any_of(Items.begin(), Items.end(), [&](const TParamMenuItem& item) {
                return item.Caption == Caption || offers(item.Items, Caption);
            });
        };
    EXPECT_TRUE(offers(menu, "Notes"));
    EXPECT_FALSE(offers(ParamMenuItems(pmnField, NewConditionNode(1), fields), "Notes"));
    const std::vector<TParamMenuItem> operators = ParamMenuItems(pmnOperator, NewConditionNode(1), fields);
    EXPECT_EQ(operators[0].Caption, "Greater Than Or Equal To");
    EXPECT_EQ(operators[1].Caption, "Greater Than");
    // Ten operators, too few for paging, then the separator and "Cancel".
    EXPECT_EQ(operators.size(), 12u);
}

TEST(ReportParameters, ChoosingAFieldForAColumnWritesItsFieldAndLabel)
{
    const std::vector<TReportFieldsMap> fields = ReportFieldList(rpkTasks);
    const TParamNode column = NewColumnNode(3, DefaultWindowFontText());
    const std::vector<TParamMenuItem> menu = ParamMenuItems(pmnField, column, fields);
    // Searches the top level only, so "Due Date" has to be among the first 24 entries; the
    // assertion below guards the dereference.
    const auto due = std::find_if(menu.begin(), menu.end(), [](const TParamMenuItem& i) { return i.Caption == "Due Date"; });
    ASSERT_NE(due, menu.end());
    EXPECT_EQ(ParamMenuChoiceWrites(pmnField, column, *due),
              (std::vector<TParamWrite>{{psColumn, 3, "DataField", "DueDate"}, {psColumn, 3, "ColumnTitle", "Due Date"}}));
    const TParamNode condition = NewConditionNode(2);
    EXPECT_EQ(ParamMenuChoiceWrites(pmnField, condition, *due),
              (std::vector<TParamWrite>{{psCondition, 2, "FieldName", "DueDate"}}));
    const std::vector<TParamMenuItem> operators = ParamMenuItems(pmnOperator, condition, fields);
    // The second operator in the menu writes 8: the number written is the operator's own and not
    // its place.
    EXPECT_EQ(ParamMenuChoiceWrites(pmnOperator, condition, operators[1]),
              (std::vector<TParamWrite>{{psCondition, 2, "ConditionOperator", "8"}}));
    // Kind and Key are enough here, because the layout choice takes the key from the node and the
    // caption from the item.
    TParamNode layout;
    layout.Kind = pnkLayout;
    layout.Key = QStringLiteral("Layout");
    const std::vector<TParamMenuItem> layouts = ParamMenuItems(pmnLayout, layout, fields);
    EXPECT_EQ(ParamMenuChoiceWrites(pmnLayout, layout, layouts[1]),
              (std::vector<TParamWrite>{{psReport, 0, "Layout", "Vertical"}}));
    // The last entry is "Cancel", which must not write anything.
    EXPECT_TRUE(ParamMenuChoiceWrites(pmnLayout, layout, layouts.back()).empty());
}

}  // namespace
