// TTaskPadHost: what a saved task asks of the calendar window's task pad.
// The calendar window implements it once it shows a task pad; the task
// editor, which stands beside the calendar rather than below it, finds it
// on the calendar's section window and, after a save, refills the pad and
// selects the saved task in it. A calendar window without it is left alone.
#pragma once

class QAbstractItemView;

class TTaskPadHost {
public:
    virtual ~TTaskPadHost() = default;
    // TCalendarForm.FillTaskPad: the pad refilled from TaskEvents.
    virtual void FillTaskPad() = 0;
    // The pad's list (vstTaskPad), whose rows give their task id under
    // kItemIdRole; null while there is none.
    virtual QAbstractItemView* TaskPad() = 0;
};
