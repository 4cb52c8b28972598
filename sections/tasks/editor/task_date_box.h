// TTaskDateBox: the task editor's date box. A date (and, unless DateOnly, a
// time of day) that can also be "not set", shown empty; its button's menu
// offers Clear, Now and Today. Values are day counts (TDateTime) with 0 for
// "not set"; anything of 1 or less given to it reads as not set.
#pragma once

#include "base/datetime/datetime.h"

#include <QWidget>

#include <functional>

class QDateTimeEdit;
class QToolButton;

class TTaskDateBox : public QWidget {
public:
    TTaskDateBox(QWidget* Parent, const QString& Name, bool DateOnly);

    TDateTime Value() const;
    // Shows Value without telling OnChange.
    void SetValue(TDateTime Value);
    // The three commands of the button's menu, as the user picks them.
    void Clear();
    void SetNow();
    void SetToday();
    // Typing allowed (the reminder date box is locked while it follows a
    // task date); the button follows.
    void SetEditable(bool Editable);

    QDateTimeEdit* Edit() const { return FEdit; }
    QToolButton* Button() const { return FButton; }

    // Every change the user makes (typed, or from the menu).
    std::function<void()> OnChange;

private:
    void userChanged();

    QDateTimeEdit* FEdit = nullptr;
    QToolButton* FButton = nullptr;
    bool FDateOnly = false;
    bool FSetting = false;
};
