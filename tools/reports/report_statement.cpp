// The report statement builder (see report_statement.h).
#include "tools/reports/report_statement.h"

#include "base/datetime/datetime_format.h"

#include <QSet>
#include <QStringList>

#include <cmath>

namespace {

// Turns a report definition into one SELECT text, its bound parameters and a map from result
// fields back to report columns. BuildReportStatement drives the rest: it looks up the kind's
// entry in a fixed table, walks the columns into a select list, turns conditions into typed values
// and then tests, and adds the joins that the finished texts call for. The order matters, because
// joins are found by searching the select list and WHERE text. Values travel beside the text in
// Params, whose positions match the numbers in the placeholders. Date words are resolved against a
// single TReportMoments passed in by the caller.
struct Join {
    const char* Field;  // added when this name occurs in the select list or the WHERE part
    const char* Text;
};

struct KindStatement {
    TReportKind Kind;
    const char* From;
    std::vector<Join> Joins;
    const char* LinkId = nullptr;  // the two hidden link items of the table layout
    const char* LinkFolder = nullptr;
    // The mailer entry overrides this with "RUFolderId"; the alias also becomes the item's name in
    // Items, so code reading the result must use the same spelling.
    const char* LinkFolderAlias = "RUFolder";
    // Zero means that no folder type test is added.
    int FolderType = 0;  // the notes and journals kinds list only this folder type
};

const std::vector<KindStatement>& kindStatements()
{
    // Built once on first use and constant afterwards, so pointers into it stay valid. Every From
    // and Text begins and ends with a space, which lets the builder append them without
    // separators. Notes and journals carry their properties join in From, so it is present
    // whatever is selected; the tables in Joins are added on demand.
    static const std::vector<KindStatement> list{
        {rpkContacts, " FROM Contacts ",
         {{"Folders.Name", " LEFT JOIN Folders  ON (Contacts.Folder=Folders.id) "},
          {"FlagMarkers.Name", " LEFT JOIN FlagMarkers  ON (Contacts.flag1=FlagMarkers.id) "}},
         "Contacts.id", "Contacts.Folder"},
        {rpkTasks, " FROM TaskEvents ",
         {{"Resources.Caption", " LEFT JOIN Resources  ON (TaskEvents.ResourceID=Resources.ResourceID) "},
          {"TaskTypes.Name", " LEFT JOIN TaskTypes  ON (TaskEvents.GenericType=TaskTypes.id) "},
          {"FlagMarkers.Name", " LEFT JOIN FlagMarkers  ON (TaskEvents.flag1=FlagMarkers.id) "},
          {"TaskCategories.Name", " LEFT JOIN TaskCategories  ON (TaskEvents.GenericCategory=TaskCategories.id) "},
          {"Folders.Name", " LEFT JOIN Folders  ON (TaskEvents.FolderId=Folders.id) "}},
         "TaskEvents.id", "TaskEvents.FolderId"},
        {rpkAppointments, " FROM DayViewEvents ",
         {{"Resources.Caption", " LEFT JOIN Resources  ON (DayViewEvents.ResourceID=Resources.ResourceID) "},
          {"AppTypes.Name", " LEFT JOIN AppTypes  ON (DayViewEvents.GenericType=AppTypes.id) "},
          {"FlagMarkers.Name", " LEFT JOIN FlagMarkers  ON (DayViewEvents.flag1=FlagMarkers.id) "},
          {"AppCategories.Name", " LEFT JOIN AppCategories  ON (DayViewEvents.GenericCategory=AppCategories.id) "}}},
        {rpkVuzezu, " FROM Folders  LEFT JOIN NoteProperties  ON (Folders.id=NoteProperties.NoteId) ",
         {{"FlagMarkers.Name", " LEFT JOIN FlagMarkers  ON (Folders.flag1=FlagMarkers.id) "}},
         nullptr, nullptr, "RUFolder", 202},
        {rpkJournals, " FROM Folders  LEFT JOIN DiaryProperties  ON (Folders.id=DiaryProperties.DiaryId) ",
         {{"FlagMarkers.Name", " LEFT JOIN FlagMarkers  ON (Folders.flag1=FlagMarkers.id) "}},
         nullptr, nullptr, "RUFolder", 102},
        {rpkZire, " FROM Bookmarks ",
         {{"FlagMarkers.Name", " LEFT JOIN FlagMarkers  ON (Bookmarks.flag1=FlagMarkers.id) "},
          {"Folders.Name", " LEFT JOIN Folders  ON (Bookmarks.FolderId=Folders.id) "}},
         "Bookmarks.id", "Bookmarks.FolderId"},
        {rpkPlanner, " FROM PlannerRecs ", {{"Folders.Name", " LEFT JOIN Folders  ON (PlannerRecs.PlannerId=Folders.id) "}}},
        {rpkMailer, " FROM EmailList ",
         {{"FlagMarkers.Name", " LEFT JOIN FlagMarkers  ON (EmailList.FlagId=FlagMarkers.id) "},
          {"Folders.Name", " LEFT JOIN Folders  ON (EmailList.FolderId=Folders.id) "},
          {"EmailBody.Body", " LEFT JOIN EmailBody ON (EmailList.BodyId=EmailBody.id) "}},
         "EmailList.id", "EmailList.FolderId", "RUFolderId"},
        {rpkResources, " FROM Resources ",
         {{"FlagMarkers.Name", " LEFT JOIN FlagMarkers  ON (Resources.flag1=FlagMarkers.id) "},
          {"Folders.Name", " LEFT JOIN Folders  ON (Resources.FolderId=Folders.id) "},
          {"ResourceTypes.Name", " LEFT JOIN ResourceTypes  ON (Resources.GenericType=ResourceTypes.id) "},
          {"ResourceCategories.Name", " LEFT JOIN ResourceCategories  ON (Resources.GenericCategory=ResourceCategories.id) "}},
         "Resources.id", "Resources.FolderId"},
        {rpkFinance, " FROM FinanceTrans ",
         {{"Contacts.FileAs", " LEFT JOIN Contacts  ON (FinanceTrans.ContactId=Contacts.id) "},
          {"Resources.Caption", " LEFT JOIN Resources  ON (FinanceTrans.ResourceId=Resources.id) "},
          {"FinanceTransTypes.Name", " LEFT JOIN FinanceTransTypes  ON (FinanceTrans.TransType=FinanceTransTypes.id) "},
          {"FlagMarkers.Name", " LEFT JOIN FlagMarkers  ON (FinanceTrans.flag01=FlagMarkers.id) "},
          {"Folders.Name", " LEFT JOIN Folders  ON (FinanceTrans.FolderId=Folders.id) "}}},
    };
    return list;
}

// Linear search by kind; null for a kind without an entry, which makes BuildReportStatement return
// an empty statement.
const KindStatement* kindStatement(int Kind)
{
    for (const KindStatement& entry : kindStatements())
        if (entry.Kind == Kind)
            return &entry;
    return nullptr;
}

// A listed expression as statement text: a plain column between backticks,
// table.column bare.
QString quoted(const QString& Expression)
{
    // Backticks around a whole "Folders.Name" would name one column with a dot in it, so dotted
    // expressions stay bare. Plain ones need the quotes when the name holds a space or is a
    // reserved word.
    return Expression.contains(QLatin1Char('.')) ? Expression : QLatin1Char('`') + Expression + QLatin1Char('`');
}

// For "DueDate" and "Due Duration" this gives `DueDate` as "Due Duration"; the double quotes allow
// spaces in the alias.
QString item(const QString& Expression, const QString& Alias)
{
    return quoted(Expression) + QStringLiteral(" as \"") + Alias + QLatin1Char('"');
}

// Day must have no time part, otherwise the sum runs into the next day.
TDateTime endOfDay(TDateTime Day) { return Day + EncodeTime(23, 59, 59, 999); }

// The moment without its seconds when it has a time of day, else its day.
TDateTime cutForComparison(TDateTime Value)
{
    // For example, 14:35:50 becomes 14:35:00, while a pure date passes through unchanged.
    const TDateTime day = DateOf(Value);
    if (TimeOf(Value) == 0)
        return day;
    const TimeParts time = DecodeTime(Value);
    return day + EncodeTime(time.hour, time.minute, 0, 0);
}

// The operators are 3 contains, 4 does not contain, 9 starts with and 10 ends with, as
// conditionTest builds them.
bool isLikeOperator(int Operator) { return Operator == 3 || Operator == 4 || Operator == 9 || Operator == 10; }

// The test of one condition, or empty when it adds none.
QString conditionTest(const QString& Field, int Operator, TReportParam Param, std::vector<TReportParam>& Params)
{
    // "(blank)" is handled before any parameter is made, because these tests compare with no value
    // and must not use up a placeholder number. Case and surrounding spaces are ignored, and only
    // text values can carry the word.
    if (Param.Type == TReportParam::Text && Param.TextValue.trimmed().compare(QLatin1String("(blank)"), Qt::CaseInsensitive) == 0) {
        switch (Operator) {
        case 3:
        // arg() replaces both occurrences of %1, so the field is named twice from one argument.
        case 5: return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(Field);
        case 4:
        case 6:
        case 7:
        case 8: return QStringLiteral("(%1 IS NOT NULL)").arg(Field);
        // The remaining operators, such as 1 or 9, have no blank form, so the condition is
        // dropped.
        default: return QString();
        }
    }
    // Only text can be matched as a pattern.
    if (isLikeOperator(Operator) && Param.Type != TReportParam::Text)
        return QString();
    // The number comes from the parameters already stored: with two in Params, this one becomes P3
    // and appears as ":P3" in the text.
    Param.Name = QStringLiteral("P%1").arg(Params.size() + 1);
    const QString placeholder = QLatin1Char(':') + Param.Name;
    QString test;
    switch (Operator) {
    case 1: test = Field + QStringLiteral(" >= ") + placeholder; break;
    case 2: test = Field + QStringLiteral(" <= ") + placeholder; break;
    case 3:
        // The wildcards go into the bound value and not into the statement text: "abc" is bound as
        // "%abc%". Param is a by-value copy, so the caller's value is untouched.
        Param.TextValue = QLatin1Char('%') + Param.TextValue + QLatin1Char('%');
        test = Field + QStringLiteral(" LIKE ") + placeholder;
        break;
    case 4:
        Param.TextValue = QLatin1Char('%') + Param.TextValue + QLatin1Char('%');
        test = Field + QStringLiteral(" NOT LIKE ") + placeholder;
        break;
    case 5: test = Field + QStringLiteral(" = ") + placeholder; break;
    case 6: test = Field + QStringLiteral(" <> ") + placeholder; break;
    case 7: test = Field + QStringLiteral(" < ") + placeholder; break;
    case 8: test = Field + QStringLiteral(" > ") + placeholder; break;
    case 9:
        Param.TextValue += QLatin1Char('%');
        test = Field + QStringLiteral(" LIKE ") + placeholder;
        break;
    case 10:
        Param.TextValue.prepend(QLatin1Char('%'));
        test = Field + QStringLiteral(" LIKE ") + placeholder;
        break;
    // Returning before the push keeps Params free of entries that no placeholder refers to.
    default: return QString();
    }
    // Stored only once the test exists, so the numbering has no gaps and each entry matches one
    // placeholder.
    Params.push_back(Param);
    return QLatin1Char('(') + test + QLatin1Char(')');
}

}  // namespace

// Both moments come from the same clock value, so Today cannot slip to another day than Now when a
// run crosses midnight.
TReportMoments TReportMoments::At(TDateTime Now)
{
    TReportMoments moments;
    moments.Now = Now;
    moments.Today = DateOf(Now);
    return moments;
}

// Compares the word exactly against the table below, so the caller must trim and lower-case it
// first, as ResolveReportDate does.
std::optional<TDateTime> TReportMoments::Moment(const QString& Word) const
{
    const TDateTime tomorrow = Today + 1, yesterday = Today - 1;
    // DayOfWeek: 1 Sunday .. 7 Saturday; the week starts on Monday.
    const TDateTime monday = Today - ((DayOfWeek(Today) + 5) % 7);
    const DateParts date = DecodeDate(Today);
    const TDateTime firstOfMonth = EncodeDate(date.year, date.month, 1);
    // The last day's number equals the length of the month, so leap years are covered by
    // DaysInMonth.
    const TDateTime lastOfMonth = EncodeDate(date.year, date.month, DaysInMonth(date.year, date.month));
    const struct {
        const char* Word;
        TDateTime Moment;
    } words[] = {
        {"today", Today},
        {"now", Now},
        {"tomorrow", tomorrow},
        {"yesterday", yesterday},
        {"start of today", Today},
        {"start of tomorrow", tomorrow},
        {"start of yesterday", yesterday},
        {"end of today", endOfDay(Today)},
        {"end of tomorrow", endOfDay(tomorrow)},
        {"end of yesterday", endOfDay(yesterday)},
        {"start of week", monday},
        {"end of week", endOfDay(monday + 6)},
        {"start of month", firstOfMonth},
        {"end of month", endOfDay(lastOfMonth)},
    };
    for (const auto& entry : words)
        if (Word == QLatin1String(entry.Word))
            return entry.Moment;
    return std::nullopt;
}

QString TReportParam::Display() const
{
    // In the date format "nn" stands for minutes, since "mm" is the month. Text leaves the switch
    // and is returned unchanged.
    switch (Type) {
    case DateTime: return QString::fromStdString(FormatDateTime("yyyy-mm-dd hh:nn:ss", DateValue));
    case Integer: return QString::number(IntegerValue);
    case Boolean: return BooleanValue ? QStringLiteral("True") : QStringLiteral("False");
    case Text: break;
    }
    return TextValue;
}

TDateTime ResolveReportDate(const QString& Text, const TReportMoments& Moments)
{
    const QString word = Text.trimmed().toLower();
    // Date words are tried before parsing, so they work whatever the date format settings are.
    if (const std::optional<TDateTime> moment = Moments.Moment(word))
        return *moment;
    const std::optional<TDateTime> typed = TryStrToDateTime(word.toStdString(), DefaultFormatSettings());
    // The 0 for unreadable text falls below the limit checked in ConvertConditionValue, which then
    // drops the condition.
    return typed ? *typed : 0;
}

std::optional<TReportParam> ConvertConditionValue(int ValueType, const QString& Text, const TReportMoments& Moments)
{
    TReportParam param;
    switch (ValueType) {
    case rvtText:
        param.Type = TReportParam::Text;
        // Kept exactly as typed, including outer spaces; only the "(blank)" check in conditionTest
        // trims, and it does so on a copy.
        param.TextValue = Text;
        return param;
    case rvtDate: {
        const TDateTime moment = ResolveReportDate(Text, Moments);
        // Rejects the 0 of an unreadable date along with every moment up to and including 1.
        if (!(moment > 1))
            return std::nullopt;
        param.Type = TReportParam::DateTime;
        param.DateValue = cutForComparison(moment);
        return param;
    }
    case rvtNumber: {
        bool ok = false;
        const int value = Text.trimmed().toInt(&ok);
        param.Type = TReportParam::Integer;
        // Unlike a date, a number that cannot be read or does not fit an int keeps the condition,
        // with 0 as its value.
        param.IntegerValue = ok ? value : 0;
        return param;
    }
    case rvtYesNo: {
        const QString word = Text.trimmed().toLower();
        param.Type = TReportParam::Boolean;
        // Any word outside these four reads as False, so "no" and "open" give the same value.
        param.BooleanValue = word == QLatin1String("closed") || word == QLatin1String("true") ||
                             word == QLatin1String("yes") || word == QLatin1String("done");
        return param;
    }
    default:
        // Amounts and long texts take no value.
        return std::nullopt;
    }
}

bool IsLongTextColumn(const QString& DataField)
{
    // The list mixes expressions and captions, which is why the builder asks once with each. The
    // comparison is exact, including case.
    static const QStringList fields{QStringLiteral("Notes"),
                                    QStringLiteral("Body"),
                                    QStringLiteral("DocumentBody"),
                                    QStringLiteral("DiaryProperties.DocumentBody"),
                                    QStringLiteral("NoteProperties.DocumentBody"),
                                    QStringLiteral("EmailBody.Body"),
                                    QStringLiteral("Comments"),
                                    QStringLiteral("Raw Message Source")};
    return fields.contains(DataField);
}

TReportStatement BuildReportStatement(const TReportDefinition& Definition, int Kind, bool TableLayout,
                                      const TReportMoments& Moments)
{
    TReportStatement statement;
    // Held in a local for the whole build, because the field pointers found below are used until
    // the sort order is written.
    const std::vector<TReportFieldsMap> fields = ReportFieldList(Kind);
    const KindStatement* kind = kindStatement(Kind);
    if (!kind)
        return statement;

    // The walk of the data columns: a column whose field the list does not
    // hold (an empty one, or a field no longer offered) takes no place.
    QStringList items;
    QSet<QString> usedFields;  // upper-cased: the engine matches names without regard to case
    // Tries the wanted name, then "Name 2", "Name 3" and so on until one is free, and reserves it.
    // Result fields are told apart by name, so a column chosen twice needs two names.
    const auto uniqueField = [&usedFields](const QString& Wanted) {
        QString name = Wanted;
        for (int n = 2; usedFields.contains(name.toUpper()); ++n)
            name = Wanted + QLatin1Char(' ') + QString::number(n);
        usedFields.insert(name.toUpper());
        return name;
    };
    for (const TReportColumn& column : Definition.Columns) {
        // Long texts do not count towards the limit, but once 25 table columns exist the walk ends
        // for every later column, long texts included.
        if (int(statement.TableColumns.size()) == kMaxReportTableColumns)
            break;
        const TReportFieldsMap* field = FindReportField(fields, column.DataField);
        if (!field)
            continue;
        TRepColumnDefs def;
        def.Label = column.ColumnTitle.isEmpty() ? QString() : column.ColumnTitle + QLatin1Char('\t');
        def.DataField = field->Expression;
        // toInt gives 0 for empty or unreadable text, which means automatic width.
        def.Width = column.ColumnWidth.trimmed().toInt();
        def.Align = column.ColumnAlign;
        def.DataColor = column.DataCellBackgroundColor;
        def.LabelColor = column.LabelCellBackgroundColor;
        def.LabelFont = column.LabelFontStyle;
        def.DataFont = column.DataFontStyle;
        def.LongText = IsLongTextColumn(field->Expression) || IsLongTextColumn(field->Caption);
        // Both indexes are read before the pushes below, so they are the positions this column is
        // about to take. With one table column and one long text already walked, the next table
        // column gets walked 2 and tableColumn 1.
        const int walked = int(statement.WalkedColumns.size());
        const int tableColumn = def.LongText ? -1 : int(statement.TableColumns.size());
        statement.WalkedColumns.push_back(def);
        if (def.LongText)
            statement.HasLongText = true;
        else
            statement.TableColumns.push_back(def);

        // Adds one result field to the select list and to Items together, keeping the two in the
        // same order. Hidden fields get -1 for both columns: they are fetched but shown nowhere.
        auto add = [&](const char* Expression, const char* Alias, bool Shown) {
            const QString field = uniqueField(QString::fromLatin1(Alias));
            items << item(QString::fromLatin1(Expression), field);
            statement.Items.push_back(
                {QString::fromLatin1(Alias), field, Shown ? walked : -1, Shown ? tableColumn : -1});
        };
        // One report column here needs two result fields: the due date under the column's alias
        // and the done state as a hidden companion.
        if (field->Expression == QLatin1String("DueDuration")) {
            add("DueDate", "Due Duration", true);
            add("Done", "DueDone", false);
        } else if (field->Expression == QLatin1String("RecurrenceInfo")) {
            // The recurrence text is shown under one column, with the event type, dates and
            // options fetched beside it as four hidden fields.
            add("RecurrenceInfo", "Recurrence", true);
            add("EventType", "RIEventType", false);
            add("StartDate", "RIStartDate", false);
            add("EndDate", "RIEndDate", false);
            add("Options", "RIOptions", false);
        } else {
            const QString name = uniqueField(field->Caption);
            items << item(field->Expression, name);
            statement.Items.push_back({field->Caption, name, walked, tableColumn});
        }
    }
    // No listed column was found, so Sql stays empty and the caller can tell that there is nothing
    // to run.
    if (items.isEmpty())
        return statement;
    // The link items come after all data columns, so they do not shift the column positions. Kinds
    // without a LinkId, such as appointments, get none even in the table layout.
    if (TableLayout && kind->LinkId) {
        const QString folderAlias = QString::fromLatin1(kind->LinkFolderAlias);
        items << QString::fromLatin1(kind->LinkId) + QStringLiteral(" as \"RUid\"")
              << QString::fromLatin1(kind->LinkFolder) + QStringLiteral(" as \"") + folderAlias + QLatin1Char('"');
        statement.Items.push_back({QStringLiteral("RUid"), QStringLiteral("RUid"), -1, -1});
        statement.Items.push_back({folderAlias, folderAlias, -1, -1});
    }
    const QString selectList = items.join(QStringLiteral(", "));

    QStringList tests;
    // The number comes from the fixed kind table and not from the user, so it is written straight
    // into the text.
    if (kind->FolderType)
        tests << QStringLiteral("(Folders.FolderType = %1)").arg(kind->FolderType);
    for (const TReportCondition& condition : Definition.Conditions) {
        // A condition is skipped when its field or value is empty, its operator is not a known
        // one, or its value is the "(unused)" marker.
        if (condition.FieldName.isEmpty() || !ConditionOperator(condition.ConditionOperator) ||
            condition.ConditionValue.isEmpty() || condition.ConditionValue == QLatin1String("(unused)"))
            continue;
        const TReportFieldsMap* field = FindReportField(fields, condition.FieldName);
        if (!field)
            continue;
        const std::optional<TReportParam> value =
            ConvertConditionValue(field->ValueType, condition.ConditionValue, Moments);
        if (!value)
            continue;
        // conditionTest appends to statement.Params itself, so the placeholders are numbered in
        // the order in which the tests appear.
        const QString test = conditionTest(quoted(field->Expression), condition.ConditionOperator, *value, statement.Params);
        if (!test.isEmpty())
            tests << test;
    }
    // All tests must hold at once. Without any, the WHERE keyword is left out as well.
    const QString where = tests.isEmpty() ? QString() : QStringLiteral(" WHERE ") + tests.join(QStringLiteral(" AND "));

    QString from = QString::fromLatin1(kind->From);
    for (const Join& join : kind->Joins) {
        const QString name = QString::fromLatin1(join.Field);
        // A condition alone is enough to bring in a join: testing Folders.Name on contacts joins
        // Folders even when that column is not selected. Typed values cannot trigger one, since
        // the WHERE text holds only their placeholders.
        if (selectList.contains(name) || where.contains(name))
            from += QString::fromLatin1(join.Text);
    }

    QString order;
    const TReportFieldsMap* sort = FindReportField(fields, Definition.ReportSortColumn);
    // A sort column that is not in the list or may not be sorted leaves the order empty and
    // HasSortColumn false.
    if (sort && sort->MaySort) {
        statement.HasSortColumn = true;
        order = QStringLiteral(" Order by ") + quoted(sort->Expression) +
                (Definition.ReportSortDirection == QLatin1String("Descending") ? QStringLiteral(" DESC")
                                                                              : QStringLiteral(" ASC"));
    }
    // The later parts bring their own leading space, so empty where and order parts leave a valid
    // statement.
    statement.Sql = QStringLiteral("SELECT ") + selectList + from + where + order;
    return statement;
}
