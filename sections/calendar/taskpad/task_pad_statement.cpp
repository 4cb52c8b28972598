// The task pad's statement and row tests (see task_pad_statement.h).
#include "sections/calendar/taskpad/task_pad_statement.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "base/datetime/datetime_format.h"
#include "sections/tasks/list/task_rows.h"

#include <array>
#include <stdexcept>

namespace {

// 23:59:59.999 as a part of a day.
const TDateTime kEndOfDay = EncodeTime(23, 59, 59, 999);

// Ties a date column to the filter field that holds its kind. The member pointer lets one loop in
// BuildTaskPadStatement read every date field of whichever filter it is given.
struct TDateColumn {
    const char* Column;
    int TTaskFilterProps::*Kind;
};
// In the order the statement takes them; the custom date is TickleDate.
const std::array<TDateColumn, 7> kDateColumns = {{
    {"DueDate", &TTaskFilterProps::DueDate},
    {"StartDate", &TTaskFilterProps::StartDate},
    {"CompletedDate", &TTaskFilterProps::CompletedDate},
    {"ReviewDate", &TTaskFilterProps::ReviewDate},
    {"TickleDate", &TTaskFilterProps::CustomDate},
    {"LastActivityDate", &TTaskFilterProps::LastActivityDate},
    {"ReminderDate", &TTaskFilterProps::ReminderDate},
}};

// Times of day in First and Last are dropped before the end of day is added, so callers may pass
// any moment of the two days. The end is the last millisecond rather than the next midnight
// because the statement compares with "<=".
TTaskPadRange range(const char* Start, const char* End, TDateTime First, TDateTime Last)
{
    return {QLatin1String(Start), QLatin1String(End), DateOf(First), DateOf(Last) + kEndOfDay};
}

// Kinds 6 to 17: the days before and after today.
struct TAround {
    int Before, After;
};
// Indexed by kind minus 6, so the order of the entries is part of the meaning of a stored kind.
// Kind 15 takes entry 9, {7, 7}: with today 10 February it runs from 3 February to 17 February.
const TAround kAround[] = {{1, 0},  {0, 1},  {1, 1},  {0, 7},  {0, 14}, {0, 21},
                           {1, 7},  {1, 14}, {1, 21}, {7, 7},  {14, 14}, {21, 21}};

TTaskPadParam param(const QString& Name, TTaskPadParam::TKind Kind)
{
    TTaskPadParam made;
    made.Name = Name;
    made.Kind = Kind;
    return made;
}

TTaskPadParam textParam(const QString& Name, const QString& Value)
{
    TTaskPadParam made = param(Name, TTaskPadParam::Text);
    made.TextValue = Value;
    return made;
}

TTaskPadParam dateParam(const QString& Name, TDateTime Value)
{
    TTaskPadParam made = param(Name, TTaskPadParam::Date);
    made.DateValue = Value;
    return made;
}

TTaskPadParam integerParam(const QString& Name, int Value)
{
    TTaskPadParam made = param(Name, TTaskPadParam::Integer);
    made.IntegerValue = Value;
    return made;
}

// Keeps the first parameter of a name and drops later ones. Two columns with the same kind share
// one pair of names, and kind 5 shares "sot" with the overdue part. That is sound because a name
// gets the same value wherever one statement uses it, all ranges being worked out from the same
// days.
void addParam(std::vector<TTaskPadParam>& Params, TTaskPadParam Param)
{
    for (const TTaskPadParam& known : Params)
        if (known.Name == Param.Name)
            return;
    Params.push_back(std::move(Param));
}

}  // namespace

bool TaskPadDateRange(int Kind, const TTaskPadDays& Days, TTaskPadRange& Range)
{
    const TDateTime today = DateOf(Days.Today);
    switch (Kind) {
    case 1:
        // The unset date as both bounds still makes a condition: the column must equal 1.0
        // exactly, so the kind is not ignored when no day is selected.
        if (!Days.HasSelection) {
            // Nothing selected: both bounds are the unset date 1.0.
            Range = {QStringLiteral("sop"), QStringLiteral("eop"), 1.0, 1.0};
            return true;
        }
        Range = range("sop", "eop", Days.FirstSelected, Days.LastSelected);
        return true;
    case 2:
        Range = range("sor", "eor", Days.FirstShown, Days.LastShown);
        return true;
    case 3: {
        const DateParts parts = DecodeDate(today);
        Range = range("som", "eom", EncodeDate(parts.year, parts.month, 1),
                      EncodeDate(parts.year, parts.month, DaysInMonth(parts.year, parts.month)));
        return true;
    }
    case 4: {
        // DayOfWeek counts 1 Sunday .. 7 Saturday; the week starts on Monday.
        const int fromMonday = (DayOfWeek(today) + 5) % 7;
        Range = range("sow", "eow", today - fromMonday, today - fromMonday + 6);
        return true;
    }
    case 5:
        Range = range("sot", "eot", today, today);
        return true;
    default:
        break;
    }
    // Guards the index into kAround, whose twelve entries cover exactly these kinds. Range is left
    // untouched when the answer is false.
    if (Kind < 6 || Kind > 17)
        return false;
    const TAround around = kAround[Kind - 6];
    // The kind's number in the name keeps kinds apart, so a due date of kind 6 and a start date of
    // kind 9 bind "soc6" and "soc9" side by side. The byte arrays are named locals because range()
    // reads them through bare pointers.
    const QByteArray start = "soc" + QByteArray::number(Kind);
    const QByteArray end = "eoc" + QByteArray::number(Kind);
    Range = range(start.constData(), end.constData(), today - around.Before, today + around.After);
    return true;
}

namespace {

// The trailing space matters, as the caller appends the next piece directly. The outer brackets
// keep the OR from swallowing the AND conditions that follow.
QString resourceCondition(const TTaskPadQueryOptions& Options)
{
    return Options.WithoutResource ? QStringLiteral("((ResourceID IS NULL) OR (ResourceID= :ResourceID )) ")
                                   : QStringLiteral("(ResourceID= :ResourceID ) ");
}

}  // namespace

// Builds the text and its parameters side by side: each name written into the SQL with a colon is
// added to Params without it. Under "All Tasks" only the resource and the pad's folder restrict
// the rows; otherwise the filter's conditions stand in one bracket and the overdue tasks in a
// second one joined by OR.
TTaskPadStatement BuildTaskPadStatement(const TTaskPadQueryOptions& Options)
{
    TTaskPadStatement statement;
    auto& params = statement.Params;
    addParam(params, textParam(QStringLiteral("ResourceID"), Options.ResourceID));
    // Folder 0 is a real choice here and only negative values mean all folders, unlike the
    // filter's own FolderId, which counts from 1.
    const bool byFolder = Options.Folder >= 0;
    const QString folder = byFolder ? QStringLiteral("AND (FolderId = :PadFolder) ") : QString();
    if (byFolder)
        addParam(params, integerParam(QStringLiteral("PadFolder"), Options.Folder));
    QString sql = QStringLiteral("SELECT * FROM TaskEvents ");
    if (Options.AllTasks) {
        sql += QStringLiteral("WHERE ") + resourceCondition(Options) + folder;
    } else {
        const TTaskFilterProps& filter = Options.Filter;
        sql += QStringLiteral("WHERE ( ") + resourceCondition(Options);
        for (const TDateColumn& date : kDateColumns) {
            TTaskPadRange range;
            // A kind without a range adds neither a condition nor parameters, so that column is
            // left unrestricted.
            if (!TaskPadDateRange(filter.*date.Kind, Options.Days, range))
                continue;
            const QString column = QLatin1String(date.Column);
            // The column name fills %1 in both comparisons. All three texts go in with one arg()
            // call, so nothing inserted is searched again for place markers.
            sql += QStringLiteral(" AND (%1>= :%2 ) and (%1<= :%3 ) ").arg(column, range.StartName, range.EndName);
            addParam(params, dateParam(range.StartName, range.Start));
            addParam(params, dateParam(range.EndName, range.End));
        }
        if (filter.FolderId > 0)
            sql += QStringLiteral("AND (FolderId=%1) ").arg(filter.FolderId);
        // Open and closed both ticked, or neither, gives no condition on Done.
        if (filter.StatusOpen && !filter.StatusClosed)
            sql += QStringLiteral("AND (Done = FALSE) ");
        else if (filter.StatusClosed && !filter.StatusOpen)
            sql += QStringLiteral("AND (Done = TRUE) ");
        if (filter.GenericType > 0)
            sql += QStringLiteral("AND (GenericType = %1) ").arg(filter.GenericType);
        if (filter.GenericCategory > 0)
            sql += QStringLiteral("AND (GenericCategory = %1) ").arg(filter.GenericCategory);
        sql += folder + QStringLiteral(" ) ");
        // The overdue part stands outside the filter's bracket, so the filter's dates, folder,
        // type and category do not hold for it. The resource and the pad's folder are therefore
        // repeated; without them the OR would bring in other resources' or folders' tasks.
        if (Options.IncludeOverdue) {
            sql += QStringLiteral(" OR ( ") + resourceCondition(Options) +
                   QStringLiteral("AND (DueDate> :anydate) AND (DueDate< :sot) AND (Done = FALSE) ") +
                   folder + QStringLiteral(") ");
            // The unset date 1.0 is the lower bound, and the comparison is strict, so tasks
            // without a due date do not count as overdue.
            addParam(params, dateParam(QStringLiteral("anydate"), 1.0));
            addParam(params, dateParam(QStringLiteral("sot"), DateOf(Options.Days.Today)));
        }
    }
    statement.Sql = sql + QLatin1Char(';');
    return statement;
}

QString TTaskPadStatement::Describe() const
{
    QString text = Sql;
    for (const TTaskPadParam& param : Params) {
        text += QLatin1Char('\n') + param.Name + QLatin1Char('=');
        switch (param.Kind) {
        case TTaskPadParam::Text: text += param.TextValue; break;
        case TTaskPadParam::Date:
            text += QString::fromStdString(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", param.DateValue));
            break;
        case TTaskPadParam::Integer: text += QString::number(param.IntegerValue); break;
        }
    }
    return text;
}

bool TaskPadRowPasses(const TTaskPadQueryOptions& Options, const QString& Status, const QString& Priority)
{
    if (Options.AllTasks)
        return true;
    // These tests are made on the row's text after reading, not in the SQL, so the query may
    // return more rows than are listed.
    return TaskFilterStatusPasses(Options.Filter, Status) && TaskFilterPriorityPasses(Options.Filter.Priority, Priority);
}

TTaskPadRead ReadTaskPad(TVelmDB& Database, TVelmDBQuery& Query, const TTaskPadStatement& Statement,
                         const TTaskPadQueryOptions& Options, const std::function<QString(const QString&)>& ResourceName)
{
    TTaskPadRead read;
    try {
        Query.Close();
        Query.GetSQL()->SetText(Statement.Sql.toStdString());
        // The text must be set before this loop, since the parameters are looked up by the names
        // it contains. Each name is bound once, even where the SQL uses it twice.
        for (const TTaskPadParam& param : Statement.Params) {
            TParam& bound = Query.ParamByName(param.Name.toStdString());
            switch (param.Kind) {
            case TTaskPadParam::Text: bound.SetAsWideString(param.TextValue.toStdU16String()); break;
            case TTaskPadParam::Date: bound.SetAsDateTime(param.DateValue); break;
            case TTaskPadParam::Integer: bound.SetAsInteger(param.IntegerValue); break;
            }
        }
        // Cleared just before opening, so that an error text found afterwards belongs to this
        // statement and not to an earlier one.
        Database.LastError.clear();
        Query.Open();
        // On MySQL a failure can show only as text in LastError. Throwing it leads into the same
        // handler as the failures that arrive as exceptions.
        if (Database.Kind() == dbkMySQL && !Database.LastError.empty())
            throw std::runtime_error(Database.LastError);
        for (Query.First(); !Query.GetEof(); Query.Next()) {
            TTaskNodeData row = ReadTaskNodeData(Query);
            if (!TaskPadRowPasses(Options, row.Status, row.Priority))
                continue;
            // An empty function must not be called, and a row without a resource keeps the name it
            // was read with. Only rows that passed the filter cost a lookup.
            if (ResourceName && !row.ResourceID.isEmpty())
                row.ResourceName = ResourceName(row.ResourceID);
            read.Rows.push_back(std::move(row));
        }
    } catch (const std::exception& error) {
        // The rows gathered so far stay in read.Rows, so callers have to look at Error to tell a
        // partial list from a full one.
        read.Error = QString::fromStdString(error.what());
        Query.Close();
    }
    return read;
}

QString TaskPadFilterCaption(const QString& Name)
{
    if (Name.isEmpty())
        return QStringLiteral("Filtered");
    // Exactly 20 characters still fit unshortened; 21 become 20 and three dots, so a caption never
    // exceeds 23.
    if (Name.size() > 20)
        return Name.left(20) + QStringLiteral("...");
    return Name;
}
