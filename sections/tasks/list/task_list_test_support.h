// Tasks for the list's tests: a task with the fields a case sets, on the
// test calendar (today is Wednesday 16 December 2026).
#pragma once

#include "sections/tasks/list/task_node_data.h"

#include "base/datetime/datetime.h"

#include <QString>

inline TDateTime TestToday() { return EncodeDate(2026, 12, 16); }

inline TDateTime TestDay(int Year, int Month, int Day, int Hour = 0, int Minute = 0)
{
    return EncodeDate(Year, Month, Day) + EncodeTime(Hour, Minute, 0, 0);
}

inline TTaskNodeData TestTask(int Id, const char* Subject, const char* Status = "Not Started", TDateTime Due = 0,
                              bool Done = false)
{
    TTaskNodeData task;
    task.Id = Id;
    task.Subject = QString::fromUtf8(Subject);
    task.Status = QString::fromUtf8(Status);
    task.DueDate = Due;
    task.Done = Done;
    task.Priority = QStringLiteral("Normal");
    return task;
}
