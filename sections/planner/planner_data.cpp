// The year planner's data (see planner_data.h).
#include "sections/planner/planner_data.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Builds the column name of one event type: the number padded to two digits between "et" and Kind,
// so 1 with "BackColor" gives "et01BackColor" and 15 with "Name" gives "et15Name". The longest
// name built here has 13 characters, well inside the buffer; a longer Kind would be cut short by
// snprintf.
std::string typeColumn(int Number, const char* Kind)
{
    char name[24];
    std::snprintf(name, sizeof name, "et%2.2d%s", Number, Kind);
    return name;
}

// Finds the row that the caller then reads or edits in place. A closed table answers False without
// being searched, because the active check comes first.
bool locateId(TVelmDBTable& Table, const char* Column, int Id)
{
    return Table.GetActive() && Table.Locate(Column, TVariant::FromInteger(Id));
}

// The three columns that adding and editing an event write alike. It neither opens nor posts an
// edit: the caller must already have called Append or Edit, and must Post afterwards.
void writeValues(TVelmDBTable& Records, const TPlannerEventValues& Values)
{
    Records.SetAsWideString("Description", Values.Description);
    Records.SetAsDateTime("StartDate", Values.StartDate);
    Records.SetAsDateTime("EndDate", Values.EndDate);
}

}  // namespace

bool ReadPlannerLook(TVelmDBTable& Properties, int PlannerId, TPlannerLook& Look)
{
    // Returning before the first assignment is what leaves Look untouched when there is no row.
    if (!locateId(Properties, "PlannerId", PlannerId))
        return false;
    Look.PlannerBackColor = Properties.GetAsInteger("PlannerBackColor");
    Look.EvenMonthColor = Properties.GetAsInteger("EvenMonthColor");
    Look.OddMonthColor = Properties.GetAsInteger("OddMonthColor");
    Look.MonthBorderColor = Properties.GetAsInteger("MonthBorderColor");
    Look.WeekEndColor = Properties.GetAsInteger("WeekEndColor");
    Look.WeekEndFontColor = Properties.GetAsInteger("WeekEndFontColor");
    Look.HeadingBackColor = Properties.GetAsInteger("HeadingBackColor");
    Look.HeadingFontColor = Properties.GetAsInteger("HeadingFontColor");
    Look.PlannerYear = Properties.GetAsInteger("PlannerYear");
    Look.PlannerView = Properties.GetAsInteger("PlannerView");
    // Columns count from 1 and the array from 0: et01 fills Types[0] and et15 fills Types[14]. An
    // event's EventTypeIndex follows the array, so index 5 means the et06 columns.
    for (int n = 1; n <= kPlannerTypeCount; ++n) {
        TPlannerLook::TType& type = Look.Types[size_t(n - 1)];
        type.BackColor = Properties.GetAsInteger(typeColumn(n, "BackColor"));
        type.FontColor = Properties.GetAsInteger(typeColumn(n, "FontColor"));
        type.Name = Properties.GetAsWideString(typeColumn(n, "Name"));
    }
    return true;
}

bool WritePlannerLook(TVelmDBTable& Properties, int PlannerId, const TPlannerLook& Look)
{
    // The row has to be found before Edit, since Edit and the setters work on whichever row is
    // current.
    if (!locateId(Properties, "PlannerId", PlannerId))
        return false;
    Properties.Edit();
    Properties.SetAsInteger("PlannerBackColor", Look.PlannerBackColor);
    Properties.SetAsInteger("EvenMonthColor", Look.EvenMonthColor);
    Properties.SetAsInteger("OddMonthColor", Look.OddMonthColor);
    Properties.SetAsInteger("MonthBorderColor", Look.MonthBorderColor);
    Properties.SetAsInteger("WeekEndColor", Look.WeekEndColor);
    Properties.SetAsInteger("WeekEndFontColor", Look.WeekEndFontColor);
    Properties.SetAsInteger("HeadingBackColor", Look.HeadingBackColor);
    Properties.SetAsInteger("HeadingFontColor", Look.HeadingFontColor);
    Properties.SetAsInteger("PlannerYear", Look.PlannerYear);
    Properties.SetAsInteger("PlannerView", Look.PlannerView);
    // The same shift by one as in ReadPlannerLook. The two loops must stay in step, or a look
    // would come back with its types moved to other places.
    for (int n = 1; n <= kPlannerTypeCount; ++n) {
        const TPlannerLook::TType& type = Look.Types[size_t(n - 1)];
        Properties.SetAsInteger(typeColumn(n, "BackColor"), type.BackColor);
        Properties.SetAsInteger(typeColumn(n, "FontColor"), type.FontColor);
        Properties.SetAsWideString(typeColumn(n, "Name"), type.Name);
    }
    return Properties.Post();
}

// Reads through a query of its own rather than a table object passed in by the caller. A planner
// without events gives an empty vector.
std::vector<TPlannerEventRow> ReadPlannerEvents(TVelmDB& Database, int PlannerId)
{
    std::vector<TPlannerEventRow> rows;
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT * FROM PlannerRecs WHERE (PlannerId = :PlannerId);");
    query.ParamByName("PlannerId").SetAsInteger(PlannerId);
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        TPlannerEventRow row;
        row.Id = query.GetAsInteger("id");
        row.Description = query.GetAsWideString("Description");
        row.StartDate = query.GetAsDateTime("StartDate");
        row.EndDate = query.GetAsDateTime("EndDate");
        row.EventTypeIndex = query.GetAsInteger("EventTypeIndex");
        row.EventCategory = query.GetAsWideString("EventCategory");
        row.Notes = query.GetWideMemo("Notes");
        rows.push_back(std::move(row));
    }
    query.Close();
    return rows;
}

TYearPlannerItem PlannerEventItem(const TPlannerEventRow& Row)
{
    TYearPlannerItem item;
    item.Link = PlannerEventLink();
    item.Caption = Row.Description;
    item.Start = Row.StartDate;
    // Dates count in days, so a difference below 1 is less than a day. With a start of 100, an end
    // of 100.5 or even 98 becomes 101, while an end of exactly 101 or later is kept.
    item.End = Row.EndDate - Row.StartDate < 1 ? Row.StartDate + 1 : Row.EndDate;
    // Keeps the type usable as an index into the look's Types: 14 passes, 15 and -1 become 0. The
    // stored row keeps its own number.
    item.Type = Row.EventTypeIndex >= 0 && Row.EventTypeIndex < kPlannerTypeCount ? Row.EventTypeIndex : 0;
    item.Tag = Row.Id;
    return item;
}

int AppendPlannerEvent(TVelmDBTable& Records, int PlannerId, const TPlannerEventValues& Values)
{
    Records.Append();
    Records.SetAsInteger("PlannerId", PlannerId);
    writeValues(Records, Values);
    Records.SetAsWideString("EventCategory", Values.EventCategory);
    Records.SetAsInteger("EventTypeIndex", Values.EventTypeIndex);
    Records.SetAsInteger("ImageIndex", -1);
    Records.SetAsBoolean("Confidential", false);
    Records.SetWideMemo("Notes", Values.Notes);
    if (!Records.Post())
        return -1;
    // The id is asked for only after a successful Post, because the database assigns it when the
    // row is stored.
    return int(Records.GetLastAutoIncValue("id"));
}

// Overwrites every column the dialog supplies and sets ImageIndex and Confidential to the same
// fixed values as a new event gets. PlannerId is not written, so the event stays with its planner.
bool UpdatePlannerEvent(TVelmDBTable& Records, int EventId, const TPlannerEventValues& Values)
{
    if (!locateId(Records, "id", EventId))
        return false;
    Records.Edit();
    writeValues(Records, Values);
    Records.SetAsInteger("EventTypeIndex", Values.EventTypeIndex);
    Records.SetAsInteger("ImageIndex", -1);
    Records.SetAsBoolean("Confidential", false);
    Records.SetAsWideString("EventCategory", Values.EventCategory);
    Records.SetWideMemo("Notes", Values.Notes);
    return Records.Post();
}

// The type comes from the argument, not from Item.Type. EventCategory and Notes are not set here,
// unlike in AppendPlannerEvent.
int AppendControlEvent(TVelmDBTable& Records, int PlannerId, const TYearPlannerItem& Item, int EventTypeIndex)
{
    Records.Append();
    Records.SetAsInteger("PlannerId", PlannerId);
    Records.SetAsWideString("Description", Item.Caption);
    Records.SetAsDateTime("StartDate", Item.Start);
    Records.SetAsDateTime("EndDate", Item.End);
    Records.SetAsInteger("EventTypeIndex", EventTypeIndex);
    Records.SetAsInteger("ImageIndex", -1);
    Records.SetAsBoolean("Confidential", false);
    if (!Records.Post())
        return -1;
    return int(Records.GetLastAutoIncValue("id"));
}

bool WriteEventMove(TVelmDBTable& Records, const TYearPlannerItem& Item)
{
    // The tag holds the row's id because PlannerEventItem put it there. Type, category and notes
    // are left as they are, since a move changes none of them.
    if (!locateId(Records, "id", Item.Tag))
        return false;
    Records.Edit();
    Records.SetAsWideString("Description", Item.Caption);
    Records.SetAsDateTime("StartDate", Item.Start);
    Records.SetAsDateTime("EndDate", Item.End);
    return Records.Post();
}

bool DeletePlannerEvent(TVelmDBTable& Records, int EventId)
{
    return Records.GetActive() && Records.LocateAndDelete("id", TVariant::FromInteger(EventId));
}

bool DeletePlannerWithEvents(Tdm& Module, int PlannerId)
{
    TVelmDB& database = *Module.Zentv;
    Module.StartTransaction();
    try {
        TVelmDBQuery events(&database);
        events.GetSQL()->SetText("DELETE FROM PlannerRecs WHERE PlannerId = :PlannerId");
        events.ParamByName("PlannerId").SetAsInteger(PlannerId);
        // Cleared first so that any text found after ExecSQL belongs to this delete and not to an
        // earlier statement.
        database.LastError.clear();
        events.ExecSQL();
        // On MySQL a failed statement is recognised by its error text; errors raised as exceptions
        // take the catch branch instead. Both ways end in a rollback.
        const bool refused = database.Kind() == dbkMySQL && !database.LastError.empty();
        // The folder and its properties row go inside the same transaction.
        if (refused || !Module.DeleteFolderAndItems(PlannerId, QString())) {
            Module.RollbackTransaction();
            return false;
        }
    } catch (...) {
        // The rollback comes before the rethrow, so the caller receives the original error with
        // the transaction already closed.
        Module.RollbackTransaction();
        throw;
    }
    return Module.CommitTransaction();
}

void AddCategoryOnce(QStringList& Categories, const QString& Category)
{
    // The first spelling wins: after "Travel", a later "TRAVEL" is dropped and the list keeps
    // "Travel" in its place.
    if (!Categories.contains(Category, Qt::CaseInsensitive))
        Categories << Category;
}

std::vector<TPlannerCategory> ReadPlannerCategories(TVelmDB& Database)
{
    std::vector<TPlannerCategory> categories;
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT * FROM PlannerCategories ORDER BY Position;");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next())
        categories.push_back({query.GetAsInteger("id"), query.GetAsWideString("Name")});
    query.Close();
    return categories;
}

QString CategoryCaption(const QString& Name)
{
    // Works on a copy for display only. Qt takes a single "&" in a menu caption as the mark of a
    // shortcut key, so "R&D" has to become "R&&D".
    QString caption = Name;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

// Views form three separate runs, 0 to 3, 4 to 5 and 7 to 18, and a step never leaves its run. The
// first of each run (0, 4, 7) has no previous view, and neither has 6 or a number outside the
// runs.
int PreviousPeriodView(int View)
{
    if ((View >= 1 && View <= 3) || (View >= 8 && View <= 18))
        return View - 1;
    if (View == 5)
        return 4;
    return View;
}

// The mirror of PreviousPeriodView: 3, 5 and 18 end their runs and come back unchanged. A change
// to the runs has to be made in both functions.
int NextPeriodView(int View)
{
    if ((View >= 0 && View <= 2) || (View >= 7 && View <= 17))
        return View + 1;
    if (View == 4)
        return 5;
    return View;
}

// Derived from the step itself, so whether the command is offered cannot disagree with what it
// does.
bool HasPreviousPeriod(int View)
{
    return PreviousPeriodView(View) != View;
}

bool HasNextPeriod(int View)
{
    return NextPeriodView(View) != View;
}

// Three rows need four gaps and five columns need six. In a box 600 by 80 the band starts at y 5,
// and cells are (70 - 12) / 3 = 19 high and (595 - 18) / 5 = 115 wide. Type 4 is column 1, row 1,
// so its corner is at x 3 + 3 + 118 = 124 and y 5 + 3 + 22 = 30. Type is not checked here; callers
// pass 0 to 14.
QRect PlannerLegendCell(int BoxWidth, int BoxHeight, int Type)
{
    constexpr int band = 70, space = 3;
    const int top = (BoxHeight - band) / 2;
    const int left = 3;
    const int bandWidth = (BoxWidth - 2) - left;
    const int height = (band - 4 * space) / 3;
    const int width = (bandWidth - 6 * space) / 5;
    const int column = Type / 3, row = Type % 3;
    return QRect(left + space + column * (width + space), top + space + row * (height + space), width, height);
}

// Tests the very rectangles PlannerLegendCell gives, so a hit always matches the layout. The gaps
// between cells belong to no type and give -1, as does everything outside the band.
int PlannerLegendTypeAt(int BoxWidth, int BoxHeight, const QPoint& Point)
{
    for (int type = 0; type < kPlannerTypeCount; ++type)
        if (PlannerLegendCell(BoxWidth, BoxHeight, type).contains(Point))
            return type;
    return -1;
}
