// Deleting tasks as the task commands do (the tasks window's "Delete" and
// the calendar's task pad): each task with its links, all in one
// transaction, a failure rolled back and told through the common message
// dialog. The caller asked the user first and refreshes its list after.
#pragma once

#include <vector>

// True when the rows and their links were deleted.
bool DeleteTasksWithTheirLinks(const std::vector<int>& Ids);
