// The report statement: report_probe statement over settings files, one table
// of cases, and the value conversions and moments directly.
#include "tools/reports/report_statement.h"

#include "base/datetime/datetime_format.h"
#include "tools/reports/report_test_support.h"

#include <QSet>

namespace {

// Checks report statements at two levels. The parameterised cases write a settings file with one
// report definition, run the probe program on it and compare every printed line with the expected
// statement and its bound values. The plain tests below call TReportMoments, ConvertConditionValue
// and BuildReportStatement directly, for the moments, the typed values and the result field names.
// The day is passed in throughout, on the command line or through TReportMoments::At, so the
// expected dates stay fixed whenever the tests run.
struct StatementCase {
    // Becomes the test's name through the callback at the end of the suite below, so it must be
    // unique in the table and made of letters and digits without blanks.
    const char* Name;
    QByteArray Definition;  // the body of [ReportsDefs_1] and its sections
    // Compared as a whole list: a condition that is dropped must leave neither a WHERE part nor a
    // param line behind.
    QStringList Expected;   // the statement line, then the param lines
    // Stands last with a default so that most cases can leave it out. For Contacts and Tasks
    // "table" adds the items RUid and RUFolder to the statement, "vertical" does not.
    const char* Layout = "table";
};

class ReportStatement : public testing::TestWithParam<StatementCase> {};

TEST_P(ReportStatement, ProbePrintsTheStatementAndItsBoundValues)
{
    // Must live until the probe has ended, since its temporary directory goes away with it.
    TReportFolder folder;
    // The definition follows the section header directly, so its keys up to its first own header
    // belong to the report itself.
    folder.Write("[ReportsConfig]\r\nNumOfReports=1\r\n[ReportsDefs_1]\r\n" + GetParam().Definition);
    // 16 December 2026 is a Wednesday.
    const TProbeResult result =
        RunReportProbe({QStringLiteral("statement"), folder.File(), QStringLiteral("1"), QStringLiteral("--today"),
                        QStringLiteral("2026-12-16"), QStringLiteral("--layout"), QString::fromLatin1(GetParam().Layout)});
    // RunProgram gives -1 when the probe does not exit normally, so a crash fails here as well.
    EXPECT_EQ(result.ExitCode, 0);
    // Lines() drops empty lines but trims nothing, so blanks inside and at the end of a statement
    // count. The expected text for FinanceTrans, for example, ends with one.
    EXPECT_EQ(result.Lines(), GetParam().Expected);
}

// The text ends inside the section of column 2. Whatever is appended without a new header becomes
// a key of that column, not of the report.
const QByteArray kContacts = "ReportTable=Contacts\r\nReportSortColumn=FileAs\r\nNumOfColumns=2\r\n"
                             "[ReportsDefs_1_Column_1]\r\nDataField=FileAs\r\n"
                             "[ReportsDefs_1_Column_2]\r\nDataField=Body\r\n";

// Adds one condition to the Contacts report. The count line lands in the section of column 2 at
// first, so a result must pass through fixCount before it is used as a definition.
QByteArray contactsWith(const char* Field, int Operator, const char* Value)
{
    return kContacts + "NumOfConditions=1\r\n[ReportsDefs_1_Condition_1]\r\nFieldName=" + Field +
           "\r\nConditionOperator=" + QByteArray::number(Operator) + "\r\nConditionValue=" + Value + "\r\n";
}

// NumOfConditions must sit in the report's own section.
QByteArray fixCount(QByteArray Text)
{
    // Must match the line contactsWith writes byte for byte, or the misplaced count would stay in
    // the text beside the inserted one.
    const QByteArray line = "NumOfConditions=1\r\n";
    // The removal has to come before the insertion: the other way round it would take out the new
    // line too, as replace works on every occurrence.
    Text.replace(line, QByteArray());
    // "NumOfColumns=" occurs once in kContacts, within the report's own section, so the count is
    // inserted once, just before "NumOfColumns=2".
    return Text.replace("NumOfColumns=", line + "NumOfColumns=");
}

// Ends with a blank, and the cases append text that starts with one. The two blanks before WHERE
// and "Order by" are therefore part of the exact comparison.
const QString kContactsSelect =
    QStringLiteral("SELECT `FileAs` as \"FileAs\", `Body` as \"Notes\", Contacts.id as \"RUid\", "
                   "Contacts.Folder as \"RUFolder\" FROM Contacts ");

// In these cases operator 2 gives <=, 3 a LIKE with % on both sides, 5 equality and 8 >. Wednesday
// 16 December with "End of Week" binds Sunday 20 December 23:59:00, the seconds cut off. The
// number "fifty" binds 0 and " Not Done" binds False. A condition on an unlisted field, with
// operator 11 or on an amount vanishes without an error. The join case uses Folders in a column
// and TaskTypes in a condition, yet TaskTypes is joined first: the order of the joins does not
// follow the order of use.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportStatement,
    testing::Values(
        StatementCase{"ContactsNamesAndNotesWithTheLinkItems", kContacts, {kContactsSelect + " Order by `FileAs` ASC"}},
        StatementCase{"TheVerticalLayoutHasNoLinkItems", kContacts,
                      {QStringLiteral("SELECT `FileAs` as \"FileAs\", `Body` as \"Notes\" FROM Contacts  Order by "
                                      "`FileAs` ASC")},
                      "vertical"},
        StatementCase{"EndOfWeekBindsSundayToTheMinute",
                      "ReportTable=Tasks\r\nNumOfColumns=1\r\nNumOfConditions=1\r\nReportSortDirection=Descending\r\n"
                      "ReportSortColumn=DueDate\r\n[ReportsDefs_1_Column_1]\r\nDataField=Subject\r\n"
                      "[ReportsDefs_1_Condition_1]\r\nFieldName=DueDate\r\nConditionOperator=2\r\n"
                      "ConditionValue=End of Week\r\n",
                      {QStringLiteral("SELECT `Subject` as \"Subject\", TaskEvents.id as \"RUid\", TaskEvents.FolderId as "
                                      "\"RUFolder\" FROM TaskEvents  WHERE (`DueDate` <= :P1) Order by `DueDate` DESC"),
                       QStringLiteral("param P1 2026-12-20 23:59:00")}},
        StatementCase{"BlankEqualsTestsNullOrEmpty", fixCount(contactsWith("CompanyName", 5, "(blank)")),
                      {kContactsSelect + " WHERE (`CompanyName` IS NULL OR `CompanyName` = '') Order by `FileAs` ASC"}},
        StatementCase{"BlankNotEqualTestsNotNull", fixCount(contactsWith("CompanyName", 6, "(blank)")),
                      {kContactsSelect + " WHERE (`CompanyName` IS NOT NULL) Order by `FileAs` ASC"}},
        StatementCase{"BlankStartsWithIsDropped", fixCount(contactsWith("CompanyName", 9, "(blank)")),
                      {kContactsSelect + " Order by `FileAs` ASC"}},
        StatementCase{"ATypedValueIsOnlyABoundValue", fixCount(contactsWith("CompanyName", 3, "\"'); DROP TABLE Contacts; --\"")),
                      {kContactsSelect + " WHERE (`CompanyName` LIKE :P1) Order by `FileAs` ASC",
                       QStringLiteral("param P1 %'); DROP TABLE Contacts; --%")}},
        StatementCase{"AFieldOutsideTheListIsDropped", fixCount(contactsWith("Password", 5, "x")),
                      {kContactsSelect + " Order by `FileAs` ASC"}},
        StatementCase{"AnUnknownOperatorIsDropped", fixCount(contactsWith("FileAs", 11, "x")),
                      {kContactsSelect + " Order by `FileAs` ASC"}},
        StatementCase{"AnAmountConditionIsDropped",
                      "ReportTable=Finance\r\nNumOfColumns=1\r\nNumOfConditions=1\r\n"
                      "[ReportsDefs_1_Column_1]\r\nDataField=Description\r\n"
                      "[ReportsDefs_1_Condition_1]\r\nFieldName=GrossAmount\r\nConditionOperator=1\r\n"
                      "ConditionValue=100\r\n",
                      {QStringLiteral("SELECT `Description` as \"Description\" FROM FinanceTrans ")}},
        StatementCase{"JoinsOnlyWhenUsedInTheirOrder",
                      "ReportTable=Tasks\r\nNumOfColumns=2\r\nNumOfConditions=1\r\n"
                      "[ReportsDefs_1_Column_1]\r\nDataField=Folders.Name\r\n"
                      "[ReportsDefs_1_Column_2]\r\nDataField=Subject\r\n"
                      "[ReportsDefs_1_Condition_1]\r\nFieldName=TaskTypes.Name\r\nConditionOperator=5\r\n"
                      "ConditionValue=Call\r\n",
                      {QStringLiteral("SELECT Folders.Name as \"FolderName\", `Subject` as \"Subject\" FROM TaskEvents  "
                                      "LEFT JOIN TaskTypes  ON (TaskEvents.GenericType=TaskTypes.id)  LEFT JOIN Folders  "
                                      "ON (TaskEvents.FolderId=Folders.id)  WHERE (TaskTypes.Name = :P1)"),
                       QStringLiteral("param P1 Call")},
                      "vertical"},
        StatementCase{"NotesRestrictToTheirFolderType",
                      "ReportTable=Vuzezu\r\nNumOfColumns=1\r\n[ReportsDefs_1_Column_1]\r\nDataField=Folders.Name\r\n",
                      {QStringLiteral("SELECT Folders.Name as \"Name\" FROM Folders  LEFT JOIN NoteProperties  ON "
                                      "(Folders.id=NoteProperties.NoteId)  WHERE (Folders.FolderType = 202)")}},
        StatementCase{"DueDurationAndRecurrenceStandForSeveralItems",
                      "ReportTable=Appointments\r\nNumOfColumns=1\r\n[ReportsDefs_1_Column_1]\r\n"
                      "DataField=RecurrenceInfo\r\n",
                      {QStringLiteral("SELECT `RecurrenceInfo` as \"Recurrence\", `EventType` as \"RIEventType\", "
                                      "`StartDate` as \"RIStartDate\", `EndDate` as \"RIEndDate\", `Options` as "
                                      "\"RIOptions\" FROM DayViewEvents ")}},
        StatementCase{"YesNoAndNumbersAreTyped",
                      "ReportTable=Tasks\r\nNumOfColumns=1\r\nNumOfConditions=2\r\n[ReportsDefs_1_Column_1]\r\n"
                      "DataField=DueDuration\r\n[ReportsDefs_1_Condition_1]\r\nFieldName=Done\r\nConditionOperator=5\r\n"
                      "ConditionValue= Not Done\r\n[ReportsDefs_1_Condition_2]\r\nFieldName=PercentComplete\r\n"
                      "ConditionOperator=8\r\nConditionValue=fifty\r\n",
                      {QStringLiteral("SELECT `DueDate` as \"Due Duration\", `Done` as \"DueDone\" FROM TaskEvents  "
                                      "WHERE (`Done` = :P1) AND (`PercentComplete` > :P2)"),
                       QStringLiteral("param P1 False"), QStringLiteral("param P2 0")},
                      "vertical"},
        StatementCase{"AStoredPasswordColumnIsNotSelected",
                      "ReportTable=Zire\r\nNumOfColumns=2\r\n[ReportsDefs_1_Column_1]\r\nDataField=Title\r\n"
                      "[ReportsDefs_1_Column_2]\r\nDataField=Password\r\n",
                      {QStringLiteral("SELECT `Title` as \"Title\" FROM Bookmarks ")},
                      "vertical"}),
    [](const testing::TestParamInfo<StatementCase>& info) { return std::string(info.param.Name); });

TEST(ReportMoments, WordsNameTheirMoments)
{
    // Wednesday 16 December 2026, 10:30.
    const TReportMoments moments = TReportMoments::At(EncodeDate(2026, 12, 16) + EncodeTime(10, 30, 0, 0));
    // The expected texts go down to the millisecond because the "end of" moments lie one
    // millisecond before the next midnight. The week runs from Monday the 14th to Sunday the 20th.
    const struct {
        const char* Word;
        const char* Moment;
    } cases[] = {
        {"today", "2026-12-16 00:00:00.000"},        {"now", "2026-12-16 10:30:00.000"},
        {"tomorrow", "2026-12-17 00:00:00.000"},     {"yesterday", "2026-12-15 00:00:00.000"},
        {"end of today", "2026-12-16 23:59:59.999"}, {"end of yesterday", "2026-12-15 23:59:59.999"},
        {"start of week", "2026-12-14 00:00:00.000"}, {"end of week", "2026-12-20 23:59:59.999"},
        {"start of month", "2026-12-01 00:00:00.000"}, {"end of month", "2026-12-31 23:59:59.999"},
    };
    for (const auto& test : cases) {
        const std::optional<TDateTime> moment = moments.Moment(QString::fromLatin1(test.Word));
        // Has to be an ASSERT: the next line dereferences the optional, which must not happen when
        // it is empty.
        ASSERT_TRUE(moment) << test.Word;
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", *moment), test.Moment) << test.Word;
    }
    // A word outside the list gives an empty optional rather than some default moment.
    EXPECT_FALSE(moments.Moment(QStringLiteral("next week")));
    // A Sunday belongs to the week that started the Monday before.
    const TReportMoments sunday = TReportMoments::At(EncodeDate(2026, 12, 20));
    // Sunday the 20th less six days is Monday the 14th. A week starting on Sunday would give the
    // 20th itself.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", *sunday.Moment(QStringLiteral("start of week"))), "2026-12-14");
}

TEST(ReportValues, ConditionValuesAreConvertedByType)
{
    // The 45 seconds matter: they show whether a bound date is cut to the minute or rounded.
    const TReportMoments moments = TReportMoments::At(EncodeDate(2026, 12, 16) + EncodeTime(10, 30, 45, 0));
    // Blanks and case around the word are ignored, and 10:30:45 becomes 10:30:00. Rounding would
    // have given 10:31:00.
    EXPECT_EQ(ConvertConditionValue(rvtDate, QStringLiteral(" NOW "), moments)->Display(),
              QStringLiteral("2026-12-16 10:30:00"));
    // Text that names no moment gives no value at all, so callers must test the optional before
    // they use it.
    EXPECT_FALSE(ConvertConditionValue(rvtDate, QStringLiteral("someday"), moments));
    // The type decides here, not the text: "5" is a fine number, but amounts have no conversion.
    // This matches the amount condition that the statement case above expects to be dropped.
    EXPECT_FALSE(ConvertConditionValue(rvtAmount, QStringLiteral("5"), moments));
    EXPECT_FALSE(ConvertConditionValue(rvtLongText, QStringLiteral("x"), moments));
    // The words for yes are matched without regard to case or surrounding blanks.
    for (const char* yes : {"closed", "TRUE", " yes", "Done"})
        EXPECT_TRUE(ConvertConditionValue(rvtYesNo, QString::fromLatin1(yes), moments)->BooleanValue) << yes;
    // Any other word counts as no instead of failing, as "maybe" shows. A yes/no condition thus
    // still binds a value when its text is unknown.
    for (const char* no : {"open", "false", "no", "not done", "maybe"})
        EXPECT_FALSE(ConvertConditionValue(rvtYesNo, QString::fromLatin1(no), moments)->BooleanValue) << no;
    EXPECT_EQ(ConvertConditionValue(rvtNumber, QStringLiteral(" 42 "), moments)->IntegerValue, 42);
    // Text keeps its blanks, unlike the other types, so a condition compares with exactly what was
    // typed.
    EXPECT_EQ(ConvertConditionValue(rvtText, QStringLiteral(" as typed "), moments)->TextValue,
              QStringLiteral(" as typed "));
}

}  // namespace

// A field chosen twice (and the fields whose hidden companions follow them)
// gives every result field a name of its own, so the engine accepts the
// statement; what each item is stays as it was.
TEST(ReportStatementNames, AFieldChosenTwiceNamesEachResultFieldOnce)
{
    const TReportMoments moments = TReportMoments::At(EncodeDate(2026, 12, 16));
    const struct {
        int Kind;
        const char* Field;
        QStringList Aliases;
    } cases[] = {
        {rpkTasks, "DueDuration", {"Due Duration", "DueDone", "Due Duration", "DueDone"}},
        {rpkAppointments, "RecurrenceInfo",
         {"Recurrence", "RIEventType", "RIStartDate", "RIEndDate", "RIOptions", "Recurrence", "RIEventType",
          "RIStartDate", "RIEndDate", "RIOptions"}},
        {rpkTasks, "Subject", {"Subject", "Subject"}},
    };
    for (const auto& c : cases) {
        TReportDefinition definition;
        // Two columns differ only in their number, which makes every item of the field, companions
        // included, appear twice.
        for (int n = 1; n <= 2; ++n) {
            TReportColumn column;
            column.Number = n;
            column.DataField = QString::fromLatin1(c.Field);
            definition.Columns.push_back(column);
        }
        // With false as the third argument the expected aliases hold no RUid or RUFolder, only the
        // items of the two columns.
        const TReportStatement statement = BuildReportStatement(definition, c.Kind, false, moments);
        QStringList aliases, fields;
        for (const TReportSelectItem& item : statement.Items) {
            aliases << item.Alias;
            // Upper case makes names that differ only in case count as duplicates in the check
            // below.
            fields << item.Field.toUpper();
        }
        // The second copy keeps the plain alias in its item. Only its result field gets a new
        // name, so code that looks at Alias sees "DueDone" both times.
        EXPECT_EQ(aliases, c.Aliases) << c.Field;
        // The set drops duplicates, so the sizes agree only if every result field name occurs
        // once.
        EXPECT_EQ(QSet<QString>(fields.begin(), fields.end()).size(), fields.size()) << c.Field;
        // The repeated field is numbered in the SQL itself: Subject chosen twice must give the
        // name "Subject 2" for the second.
        EXPECT_TRUE(statement.Sql.contains(" as \"" + c.Aliases[0] + " 2\"")) << statement.Sql.toStdString();
    }
}
