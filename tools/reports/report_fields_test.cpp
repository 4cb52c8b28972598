// The report kinds, field lists and operators.
#include "tools/reports/report_fields.h"

#include <gtest/gtest.h>

namespace {

// Pins the exact spelling of the table names, with one lower-case name and one unknown name that
// must both give null.
TEST(ReportKinds, TablesAreComparedCaseSensitively)
{
    ASSERT_EQ(ReportKinds().size(), 10u);
    EXPECT_EQ(ReportKindOfTable(QStringLiteral("Zire"))->Kind, rpkZire);
    // The expected text is a std::string so that the characters are compared; two const char
    // pointers would only be compared by address.
    EXPECT_EQ(ReportKindOfTable(QStringLiteral("Zire"))->GroupCaption, std::string("Zire Bookmarks"));
    EXPECT_EQ(ReportKindOfTable(QStringLiteral("Finance"))->Permission, 103);
    EXPECT_EQ(ReportKindOfTable(QStringLiteral("contacts")), nullptr);
    EXPECT_EQ(ReportKindOfTable(QStringLiteral("MindScape")), nullptr);
    EXPECT_EQ(ReportKindInfo(8), nullptr);
}

TEST(ReportFields, ListsLookupsAndMarks)
{
    // Goes through ReportKinds, so a kind added there without a field list fails here, and the
    // table name in the message tells which one.
    for (const TReportKindInfo& kind : ReportKinds()) {
        const std::vector<TReportFieldsMap> fields = ReportFieldList(kind.Kind);
        EXPECT_FALSE(fields.empty()) << kind.Table;
        EXPECT_LE(fields.size(), size_t(kMaxReportFields)) << kind.Table;
    }
    const std::vector<TReportFieldsMap> contacts = ReportFieldList(rpkContacts);
    EXPECT_EQ(FieldIndex(contacts, QStringLiteral("Folders.Name")), 1);
    // Fourth because the separator after the two joined columns is counted.
    EXPECT_EQ(FieldIndex(contacts, QStringLiteral("FileAs")), 4);
    EXPECT_EQ(FieldCaption(contacts, QStringLiteral("Birthday")), QStringLiteral("Birthdate"));
    EXPECT_EQ(FieldCaption(contacts, QStringLiteral("FileAs")), QStringLiteral("FileAs"));
    EXPECT_EQ(FieldCaption(contacts, QStringLiteral("fileas")), QString());
    // The contact list does contain "-" entries; 0 shows that the lookup passes over them.
    EXPECT_EQ(FieldIndex(contacts, QStringLiteral("-")), 0);
    const TReportFieldsMap* extra = FindReportField(contacts, QStringLiteral("ExtraFields"));
    // Stops the test here if the field is missing, before the pointer is used.
    ASSERT_TRUE(extra);
    EXPECT_TRUE(extra->MayShow && extra->MayFilter && !extra->MaySort);
    const TReportFieldsMap* body = FindReportField(contacts, QStringLiteral("Body"));
    EXPECT_TRUE(body->MayShow && !body->MayFilter && !body->MaySort);
    EXPECT_EQ(body->ValueType, rvtLongText);
    // The bookmarks' stored password is never offered.
    EXPECT_EQ(FindReportField(ReportFieldList(rpkZire), QStringLiteral("Password")), nullptr);
    EXPECT_EQ(FieldCaption(ReportFieldList(rpkFinance), QStringLiteral("GrossAmount")), QStringLiteral("Gross"));
    // The temporary list lives until the end of the full expression, so reading through the
    // returned pointer is valid within this one statement.
    EXPECT_EQ(FindReportField(ReportFieldList(rpkFinance), QStringLiteral("GrossAmount"))->ValueType, rvtAmount);
}

TEST(ReportOperators, TextsAndMenuOrder)
{
    // The leading space is part of the expected text.
    EXPECT_EQ(ConditionOperator(4)->Shown, std::string(" doesn't contain"));
    EXPECT_EQ(ConditionOperator(10)->MenuCaption, std::string("Ends With"));
    EXPECT_EQ(ConditionOperator(0), nullptr);
    EXPECT_EQ(ConditionOperator(11), nullptr);
    std::vector<int> order;
    for (const TConditionOperator& op : ConditionOperatorMenu())
        order.push_back(op.Value);
    // The numbers come from the Value of the copied rows, so this also catches a row of the
    // operator table that was moved out of place.
    EXPECT_EQ(order, (std::vector<int>{1, 8, 2, 7, 5, 6, 3, 4, 9, 10}));
    EXPECT_EQ(kNewConditionOperator, 3);
}

}  // namespace
