// TTaskPadHost: what a saved task asks of the calendar window's task pad.
// The calendar window implements it once it shows a task pad; the task
// editor, which stands beside the calendar rather than below it, finds it
// on the calendar's section window and, after a save, refills the pad and
// selects the saved task in it. A calendar window without it is left alone.
#pragma once

class QAbstractItemView;
class QString;

class TTaskPadHost {
public:
    virtual ~TTaskPadHost() = default;
    // TCalendarForm.FillTaskPad: the pad refilled from TaskEvents.
    virtual void FillTaskPad() = 0;
    // The pad's list (vstTaskPad), whose rows give their task id under
    // kItemIdRole; null while there is none.
    virtual QAbstractItemView* TaskPad() = 0;
    // TCalendarForm.UpdateTaskPadItem: the pad's entry of TaskId shows the
    // subject and dates given (a task moved on the year planner); nothing
    // is stored, and nothing happens when the pad does not list the task.
    virtual void UpdateTaskPadItem(int /*TaskId*/, const QString& /*Subject*/, double /*StartDate*/,
                                   double /*DueDate*/)
    {
    }
};
