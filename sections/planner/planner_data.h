// The year planner's data as plain functions over the data module's table
// objects: a planner's look (its PlannerProperties row), its events
// (PlannerRecs rows), the categories the event dialog offers
// (PlannerCategories), the rules of the period views and of the legend, and
// deleting a planner with everything it holds. The planner window calls
// these; the tests call them without a window. Every id goes to the SQL as a
// bound number. Local tables raise ERUVException on a failed write; on a
// server the writes answer False.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/yearplanner/yearplanner_items.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class Tdm;
class TVelmDB;
class TVelmDBTable;

constexpr int kPlannerTypeCount = 15;

// The look of a planner as its PlannerProperties row keeps it.
struct TPlannerLook {
    int32_t PlannerBackColor = 0;
    int32_t EvenMonthColor = 0;
    int32_t OddMonthColor = 0;
    int32_t MonthBorderColor = 0;
    int32_t WeekEndColor = 0;
    int32_t WeekEndFontColor = 0;
    int32_t HeadingBackColor = 0;  // the day headings
    int32_t HeadingFontColor = 0;  // the month headings
    int32_t PlannerYear = 0;
    int32_t PlannerView = 6;
    struct TType {
        int32_t BackColor = 0;
        int32_t FontColor = 0;
        QString Name;
    };
    std::array<TType, kPlannerTypeCount> Types{};
};

// The row of PlannerId into Look; False (Look unchanged) without one.
bool ReadPlannerLook(TVelmDBTable& Properties, int PlannerId, TPlannerLook& Look);
// Writes Look into the row of PlannerId, the columns in their stored order;
// False without a row or when the server refused.
bool WritePlannerLook(TVelmDBTable& Properties, int PlannerId, const TPlannerLook& Look);

// One PlannerRecs row as the planner reads it.
struct TPlannerEventRow {
    int Id = -1;
    QString Description;
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    int EventTypeIndex = 0;
    QString EventCategory;
    QString Notes;
};

// The events of a planner, in the order the database gives them.
std::vector<TPlannerEventRow> ReadPlannerEvents(TVelmDB& Database, int PlannerId);
// The item an event shows as: link "zentv", the description, an end at
// least one day after the start, a type outside 0 .. 14 shown as 0, the id
// as its tag.
TYearPlannerItem PlannerEventItem(const TPlannerEventRow& Row);
// The link text of the planner's own events.
inline QString PlannerEventLink() { return QStringLiteral("zentv"); }

// What the event dialog gives the add and edit commands.
struct TPlannerEventValues {
    QString Description;
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    QString EventCategory = QStringLiteral("None");
    int EventTypeIndex = 0;
    QString Notes;
};
// "Add a New Event": the new row's id, -1 when the server refused.
int AppendPlannerEvent(TVelmDBTable& Records, int PlannerId, const TPlannerEventValues& Values);
// "Edit Selected Event": False without the row or when refused.
bool UpdatePlannerEvent(TVelmDBTable& Records, int EventId, const TPlannerEventValues& Values);
// An item the control made: a row with the item's caption and days and
// the legend's type; its id, -1 when refused.
int AppendControlEvent(TVelmDBTable& Records, int PlannerId, const TYearPlannerItem& Item, int EventTypeIndex);
// An item the user moved or stretched: its caption and days written back.
bool WriteEventMove(TVelmDBTable& Records, const TYearPlannerItem& Item);
bool DeletePlannerEvent(TVelmDBTable& Records, int EventId);

// Deletes planner PlannerId: its events, its PlannerProperties row and its
// Folders row, in one transaction of the data module; on any failure all of
// it is rolled back and the engine's error (or False on a server) reaches
// the caller.
bool DeletePlannerWithEvents(Tdm& Module, int PlannerId);

// Adds Category to Categories unless it holds it already, compared without
// regard to case.
void AddCategoryOnce(QStringList& Categories, const QString& Category);

// The PlannerCategories rows by Position: id and name.
struct TPlannerCategory {
    int Id = -1;
    QString Name;
};
std::vector<TPlannerCategory> ReadPlannerCategories(TVelmDB& Database);
// A category name as a menu caption shows it as typed: every "&" doubled.
QString CategoryCaption(const QString& Name);

// The period commands: the view shown after "Previous Period View" and
// "Next Period View" (the same view where the command has no step), and
// whether the command is offered for a view.
int PreviousPeriodView(int View);
int NextPeriodView(int View);
bool HasPreviousPeriod(int View);
bool HasNextPeriod(int View);

// The legend below the planner: a band 70 pixels high centred in the box,
// three rows of five cells, types 0 .. 14 filling them column by column.
QRect PlannerLegendCell(int BoxWidth, int BoxHeight, int Type);
// The type of the cell under Point, -1 outside the cells.
int PlannerLegendTypeAt(int BoxWidth, int BoxHeight, const QPoint& Point);
