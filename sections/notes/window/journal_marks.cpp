// The journal date marks (see journal_marks.h).
#include "sections/notes/window/journal_marks.h"

#include "data/front/velm_db_query.h"

#include <algorithm>
#include <cmath>

std::vector<double> ReadJournalDateMarks(TVelmDB& Db, double From, double To)
{
    TVelmDBQuery query(&Db);
    query.GetSQL()->SetText("SELECT DiaryDate FROM DiaryProperties WHERE (DiaryDate>=:deFrom) and (DiaryDate<=:deUntil) ");
    query.ParamByName("deFrom").SetAsDateTime(From);
    query.ParamByName("deUntil").SetAsDateTime(To);
    query.Open();
    std::vector<double> marks;
    for (query.First(); !query.GetEof(); query.Next()) {
        // The whole part of a date value is its day, so 45000.25 and 45000.75 both become 45000
        // and give one mark.
        const double day = std::floor(query.GetAsDateTime("DiaryDate"));
        // Searching the list drops repeated days wherever they come and keeps the rows' order,
        // which the query leaves open.
        if (std::find(marks.begin(), marks.end(), day) == marks.end())
            marks.push_back(day);
    }
    query.Close();
    return marks;
}
