// The numbers the planner window's parts share: the folder types of the
// planner navigator, the link kind of a planner event, and the user rights
// the planner asks for.
#pragma once

namespace planner_codes {

constexpr int kTopType = 500;      // the planners' top folder
constexpr int kFolderType = 501;   // a planner folder
constexpr int kPlannerType = 502;  // a planner
constexpr int kPlannerEventKind = 13000;
constexpr int kCalendarRight = 1;        // "Access Calendar"
constexpr int kTasksRight = 3;           // "Access Tasks"
constexpr int kPrintRight = 19;          // "Print"
constexpr int kAddPlannerRight = 46;     // "Add Planner"
constexpr int kEditPlannerRight = 47;    // "Edit Planner"
constexpr int kPlannerRootRight = 96;    // the items of the planners' top folder

}  // namespace planner_codes
