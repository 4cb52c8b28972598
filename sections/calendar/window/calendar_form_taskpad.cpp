// The calendar window's side of the task pad (see calendar_form.h and
// calendar_task_pad.h): the pad made on the Tasks tab, and the window's
// members the task editor, the year planner and the detail pane call.
#include "sections/calendar/window/calendar_form.h"

#include "sections/calendar/window/calendar_task_pad.h"

#include <QLayout>
#include <QTreeView>

void TCalendarForm::FillTaskPad()
{
    if (TaskPadPanel)
        TaskPadPanel->FillTaskPad();
}

QAbstractItemView* TCalendarForm::TaskPad() { return TaskPadPanel ? TaskPadPanel->vstTaskPad : nullptr; }

void TCalendarForm::UpdateTaskPadItem(int TaskId, const QString& Subject, double StartDate, double DueDate)
{
    if (TaskPadPanel)
        TaskPadPanel->UpdateTaskPadItem(TaskId, Subject, StartDate, DueDate);
}

void TCalendarForm::MarkSelectedTasks(int Operation)
{
    if (TaskPadPanel)
        TaskPadPanel->MarkSelectedTasks(Operation);
}

void TCalendarForm::LoadTaskPadFilter(const QString& ResourceID)
{
    if (TaskPadPanel)
        TaskPadPanel->LoadTaskPadFilter(ResourceID);
}

void TCalendarForm::makeTaskPad()
{
    TaskPadPanel = new TCalendarTaskPad(this, PanelTabs[3]);
    PanelTabs[3]->layout()->addWidget(TaskPadPanel);
}
