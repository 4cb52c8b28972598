// The go-to-date dialog (see go_to_date_dialog.h).
#include "platform/scheduler/go_to_date_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>

// Lets the user pick a date and a view to show it in. The widgets hold the state and no copy is
// kept beside them: the setters write into them, and the getters convert back from what they show.
// The constructor presets both through the same setters a caller may use later. OK and Cancel just
// end the dialog, so the caller reads the choice afterwards.
TGoToDateDialog::TGoToDateDialog(TDateTime Date, TGoToDateMode Mode, QWidget* Parent)
    : QDialog(Parent), FDate(new QDateEdit(this)), FMode(new QComboBox(this))
{
    setObjectName(QStringLiteral("TGoToDateDialog"));
    setWindowTitle(QStringLiteral("Go To Date"));
    FDate->setObjectName(QStringLiteral("deDate"));
    FDate->setCalendarPopup(true);
    FDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    FMode->setObjectName(QStringLiteral("cbShowIn"));
    FMode->addItem(QStringLiteral("Day View"), static_cast<int>(TGoToDateMode::OneDay));
    FMode->addItem(QStringLiteral("Work Week View"), static_cast<int>(TGoToDateMode::WorkWeek));
    FMode->addItem(QStringLiteral("Week View"), static_cast<int>(TGoToDateMode::Week));
    FMode->addItem(QStringLiteral("Month View"), static_cast<int>(TGoToDateMode::Month));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Date:"), FDate);
    form->addRow(QStringLiteral("&Show In:"), FMode);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    SetDate(Date);
    // Must follow the addItem calls, because SetMode looks the mode up among the box's items.
    SetMode(Mode);
}

TDateTime TGoToDateDialog::Date() const
{
    const QDate date = FDate->date();
    return EncodeDate(date.year(), date.month(), date.day());
}

void TGoToDateDialog::SetDate(TDateTime Date)
{
    // The date editor holds whole days, so a time of day in Date is dropped.
    const DateParts parts = DecodeDate(Date);
    FDate->setDate(QDate(parts.year, parts.month, parts.day));
}

TGoToDateMode TGoToDateDialog::Mode() const
{
    return static_cast<TGoToDateMode>(FMode->currentData().toInt());
}

void TGoToDateDialog::SetMode(TGoToDateMode Mode)
{
    // findData gives -1 for a mode the box does not list; the first entry, the day view, is then
    // chosen.
    FMode->setCurrentIndex(std::max(0, FMode->findData(static_cast<int>(Mode))));
}
