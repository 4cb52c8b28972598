// TGoToDateDialog: the scheduler's "go to date" dialog: a date and a view
// mode, preset with the date the caller gives (the calendar's current one).
#pragma once

#include "base/datetime/datetime.h"
#include "platform/scheduler/scheduler_control.h"

#include <QDialog>

class QComboBox;
class QDateEdit;

class TGoToDateDialog : public QDialog {
public:
    TGoToDateDialog(TDateTime Date, TGoToDateMode Mode, QWidget* Parent = nullptr);

    TDateTime Date() const;
    TGoToDateMode Mode() const;
    void SetDate(TDateTime Date);
    void SetMode(TGoToDateMode Mode);

    QDateEdit* DateEdit() const { return FDate; }
    QComboBox* ModeBox() const { return FMode; }

private:
    QDateEdit* FDate;
    QComboBox* FMode;
};
