// The task editor's date box (see task_date_box.h).
#include "sections/tasks/editor/task_date_box.h"

#include "foundation/utils/locale_dates.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Wraps a QDateTimeEdit so that a date can also be unset, and converts between its QDateTime and
// day counts. Day 0 is 30 December 1899 and doubles as the editor's minimum, which is how an unset
// value is held and shown blank. SetValue raises FSetting so that the signal it causes is not
// taken for the user's; the menu commands then call userChanged themselves, so one pick makes one
// call of OnChange.
const QDate kDayZero(1899, 12, 30);

QDateTime toQDateTime(TDateTime Value)
{
    const double day = std::floor(Value);
    // Rounds to whole seconds: 0.5 gives 43200. A fraction that rounds up to 86400 rolls over into
    // the next day through addSecs, where a QTime of that size would be invalid.
    const int seconds = int(std::lround((Value - day) * 86400.0));
    return QDateTime(kDayZero.addDays(qint64(day)), QTime(0, 0)).addSecs(seconds);
}

TDateTime fromQDateTime(const QDateTime& Value)
{
    // Noon is 43200000 of 86400000 milliseconds and adds 0.5 to the day.
    return TDateTime(kDayZero.daysTo(Value.date())) + Value.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

TTaskDateBox::TTaskDateBox(QWidget* Parent, const QString& Name, bool DateOnly) : QWidget(Parent), FDateOnly(DateOnly)
{
    setObjectName(Name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    FEdit = new QDateTimeEdit(this);
    FEdit->setObjectName(Name + u"Edit"_s);
    // The earliest moment stands for "not set" and shows empty.
    FEdit->setMinimumDateTime(QDateTime(kDayZero, QTime(0, 0)));
    // One blank and not an empty text, because Qt takes an empty special value text as none and
    // would show the minimum date.
    FEdit->setSpecialValueText(u" "_s);
    FEdit->setDisplayFormat(DateOnly ? ShortDateFieldFormat() : ShortDateFieldFormat() + u" HH:mm"_s);
    FEdit->setDateTime(FEdit->minimumDateTime());
    layout->addWidget(FEdit, 1);
    FButton = new QToolButton(this);
    FButton->setObjectName(Name + u"Button"_s);
    FButton->setText(u"..."_s);
    FButton->setPopupMode(QToolButton::InstantPopup);
    // The field is one Tab stop; its menu is the mouse's way to a date.
    FButton->setFocusPolicy(Qt::NoFocus);
    auto* menu = new QMenu(FButton);
    connect(menu->addAction(u"Clear"_s), &QAction::triggered, this, [this] { Clear(); });
    if (!DateOnly)
        connect(menu->addAction(u"Now"_s), &QAction::triggered, this, [this] { SetNow(); });
    connect(menu->addAction(u"Today"_s), &QAction::triggered, this, [this] { SetToday(); });
    FButton->setMenu(menu);
    layout->addWidget(FButton);
    connect(FEdit, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!FSetting)
            userChanged();
    });
}

TDateTime TTaskDateBox::Value() const
{
    // The minimum is the mark for "not set", so it is answered as 0 before any conversion.
    if (FEdit->dateTime() <= FEdit->minimumDateTime())
        return 0;
    const TDateTime value = fromQDateTime(FEdit->dateTime());
    return FDateOnly ? std::floor(value) : value;
}

void TTaskDateBox::SetValue(TDateTime Value)
{
    FSetting = true;
    FEdit->setDateTime(Value > 1 ? toQDateTime(FDateOnly ? std::floor(Value) : Value) : FEdit->minimumDateTime());
    FSetting = false;
}

void TTaskDateBox::Clear()
{
    SetValue(0);
    userChanged();
}

void TTaskDateBox::SetNow()
{
    SetValue(FDateOnly ? std::floor(Now()) : Now());
    userChanged();
}

void TTaskDateBox::SetToday()
{
    SetValue(Today());
    userChanged();
}

void TTaskDateBox::SetEditable(bool Editable)
{
    FEdit->setReadOnly(!Editable);
    // isEnabled also asks about the box itself and its parents, so a caller has to enable the box
    // before this call or the button stays off.
    FButton->setEnabled(Editable && isEnabled());
}

void TTaskDateBox::userChanged()
{
    if (OnChange)
        OnChange();
}
