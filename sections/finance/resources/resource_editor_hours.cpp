// The resource editor's Calendar page: the weekly working time with its
// "All Same" boxes and rules, the lane's colours, the icon palette and
// "Shown in Calendar" (see resource_editor_form.h).
#include "sections/finance/resources/resource_editor_form.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeEdit>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Indexed 0 for Monday to 6 for Sunday. TeCheckBoxDays, the pairs in cxTimeEdits and the arrays of
// TWorkingWeek use the same day index, so the order here can't change on its own.
const char* const kDayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Only hours and minutes survive the way through a QTime, so a value shown in a field and read
// back by valueOf has minute precision.
QTime timeOf(double Value)
{
    int hours = 0, minutes = 0;
    SplitTimeOfDay(Value, hours, minutes);
    return QTime(hours, minutes);
}

double valueOf(const QTime& Time) { return TimeOfDayValue(Time.hour(), Time.minute()); }

}  // namespace

// Builds the page's controls and connects them, but fills in no values: the week comes later
// through ShowWeek. The caller receives the page without a parent and has to place it in a layout
// or container that takes it over.
QWidget* TResourceItemEditor2Form::buildCalendarPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PageCalendar"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 4, 8, 4);

    auto* hours = new QGroupBox(QStringLiteral(" Working Hours and Days "), page);
    auto* grid = new QGridLayout(hours);
    grid->addWidget(new QLabel(QStringLiteral("Day of week"), hours), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Day Starts At"), hours), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Day Ends At"), hours), 0, 2);
    // Without a data module the 24-hour format is used; "h:mm AP" needs both dm and the option
    // switched off.
    const QString format = dm && !dm->Options.CalUse24HourFormat ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm");
    for (int day = 0; day < 7; ++day) {
        auto* box = new QCheckBox(QLatin1String(kDayNames[day]), hours);
        box->setObjectName(QStringLiteral("TeCheckBox%1").arg(day + 1));
        TeCheckBoxDays[size_t(day)] = box;
        grid->addWidget(box, day + 1, 0);
        for (int end = 0; end < 2; ++end) {
            auto* time = new QTimeEdit(hours);
            // Object names count from 1 while the array counts from 0. Tuesday's end has day 1 and
            // end 1, so it is named cxTimeEdit4 and sits at index 3.
            time->setObjectName(QStringLiteral("cxTimeEdit%1").arg(day * 2 + end + 1));
            time->setDisplayFormat(format);
            cxTimeEdits[size_t(day * 2 + end)] = time;
            grid->addWidget(time, day + 1, 1 + end);
            // Every day's fields run the rules, not only Monday's and
            // Tuesday's, so no day keeps an end before its start.
            connect(time, &QTimeEdit::timeChanged, this, [this, end] { end ? endChanged() : startChanged(); });
        }
    }
    TeCheckBox10 = new QCheckBox(QStringLiteral("All Same"), hours);
    TeCheckBox10->setObjectName(QStringLiteral("TeCheckBox10"));
    TeCheckBox8 = new QCheckBox(QStringLiteral("All Same"), hours);
    TeCheckBox8->setObjectName(QStringLiteral("TeCheckBox8"));
    TeCheckBox9 = new QCheckBox(QStringLiteral("All Same"), hours);
    TeCheckBox9->setObjectName(QStringLiteral("TeCheckBox9"));
    grid->addWidget(TeCheckBox10, 8, 0);
    grid->addWidget(TeCheckBox8, 8, 1);
    grid->addWidget(TeCheckBox9, 8, 2);
    // These boxes are connected to clicked, not toggled. ShowWeek calls setChecked on them, which
    // doesn't emit clicked, so redrawing the week can't start these handlers again.
    connect(TeCheckBox10, &QCheckBox::clicked, this, [this] { daysAllSameClicked(); });
    connect(TeCheckBox8, &QCheckBox::clicked, this, [this] { startsAllSameClicked(); });
    connect(TeCheckBox9, &QCheckBox::clicked, this, [this] { endsAllSameClicked(); });
    // Of the day boxes only Monday's has a handler, because the others are disabled while the days
    // are all the same.
    connect(TeCheckBoxDays[0], &QCheckBox::clicked, this, [this] { mondayClicked(); });
    lblAllSameHint = new QLabel(QLatin1String(kAllSameHint), hours);
    lblAllSameHint->setObjectName(QStringLiteral("lblAllSameHint"));
    lblAllSameHint->setStyleSheet(QStringLiteral("color: green;"));
    lblAllSameHint->setWordWrap(true);
    grid->addWidget(lblAllSameHint, 9, 0, 1, 3);
    layout->addWidget(hours);

    auto* view = new QGroupBox(QStringLiteral(" Calendar View "), page);
    auto* form = new QGridLayout(view);
    const auto panel = [this, view](const char* Name) {
        auto* button = new QToolButton(view);
        button->setObjectName(QLatin1String(Name));
        button->setFixedSize(60, 22);
        button->setAutoFillBackground(true);
        return button;
    };
    clrColor = panel("clrColor");
    dyColor = panel("dyColor");
    connect(clrColor, &QToolButton::clicked, this, [this] { ChooseHeaderColor(); });
    connect(dyColor, &QToolButton::clicked, this, [this] { ChooseDayColor(); });
    smUserIcon = new QToolButton(view);
    smUserIcon->setObjectName(QStringLiteral("smUserIcon"));
    smUserIcon->setPopupMode(QToolButton::InstantPopup);
    smUserIcon->setIconSize(QSize(16, 16));
    auto* iconMenu = new QMenu(smUserIcon);
    FIconPalette = new TResourceIconPalette(iconMenu, dm && dm->ImageListUsers ? dm->ImageListUsers->Count() : 0);
    // ChooseIcon doesn't mark the form as changed, so a user's choice does that here. The menu is
    // closed by hand because a click inside an embedded widget doesn't trigger a menu action.
    FIconPalette->OnChoose = [this, iconMenu](int Icon) {
        ChooseIcon(Icon);
        markChanged();
        iconMenu->close();
    };
    auto* paletteItem = new QWidgetAction(iconMenu);
    // The action takes ownership of the palette, so FIconPalette must not be deleted separately
    // and is valid only as long as the action lives.
    paletteItem->setDefaultWidget(FIconPalette);
    iconMenu->addAction(paletteItem);
    smUserIcon->setMenu(iconMenu);
    cbShowInCalendar = new QCheckBox(QStringLiteral("Shown in Calendar"), view);
    cbShowInCalendar->setObjectName(QStringLiteral("cbShowInCalendar"));
    form->addWidget(new QLabel(QStringLiteral("Header Color"), view), 0, 0);
    form->addWidget(clrColor, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Day Color"), view), 0, 2);
    form->addWidget(dyColor, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("Icon"), view), 1, 0);
    form->addWidget(smUserIcon, 1, 1);
    form->addWidget(cbShowInCalendar, 1, 2, 1, 2);
    form->setColumnStretch(4, 1);
    layout->addWidget(view);
    layout->addStretch(1);
    return page;
}

// ---- The week

TWorkingWeek TResourceItemEditor2Form::Week() const
{
    // Reads the whole week from the controls; no second copy is kept in the form. Each handler
    // below takes this snapshot, lets a rule change it and hands it back to ShowWeek. Starts lie
    // at even indexes and ends at odd ones: Wednesday, day 2, uses 4 and 5.
    TWorkingWeek week;
    for (int day = 0; day < 7; ++day) {
        week.WorkDay[size_t(day)] = TeCheckBoxDays[size_t(day)]->isChecked();
        week.Begins[size_t(day)] = valueOf(cxTimeEdits[size_t(day * 2)]->time());
        week.Ends[size_t(day)] = valueOf(cxTimeEdits[size_t(day * 2 + 1)]->time());
    }
    week.DaysAllSame = TeCheckBox10->isChecked();
    week.StartsAllSame = TeCheckBox8->isChecked();
    week.EndsAllSame = TeCheckBox9->isChecked();
    return week;
}

void TResourceItemEditor2Form::ShowWeek(const TWorkingWeek& Week)
{
    // setTime emits timeChanged, which would run startChanged or endChanged on a week that is only
    // half written. The flag stops that. Its former value is put back instead of false, so a call
    // made while the flag is already up doesn't lower it too early.
    const bool running = FRuleRunning;
    FRuleRunning = true;
    for (int day = 0; day < 7; ++day) {
        TeCheckBoxDays[size_t(day)]->setChecked(Week.WorkDay[size_t(day)]);
        cxTimeEdits[size_t(day * 2)]->setTime(timeOf(Week.Begins[size_t(day)]));
        cxTimeEdits[size_t(day * 2 + 1)]->setTime(timeOf(Week.Ends[size_t(day)]));
    }
    TeCheckBox10->setChecked(Week.DaysAllSame);
    TeCheckBox8->setChecked(Week.StartsAllSame);
    TeCheckBox9->setChecked(Week.EndsAllSame);
    FRuleRunning = running;
    // Both calls read the controls, so they have to follow the loop and the three boxes above.
    enableAllSameFields();
    UpdateAllSameHint();
}

QTimeEdit* TResourceItemEditor2Form::TimeField(int Day, bool End) const
{
    // Sunday's end, day 6, gives index 13, the last one. A day outside 0 to 6 gives a null
    // pointer, which the caller has to expect.
    return Day >= 0 && Day < 7 ? cxTimeEdits[size_t(Day * 2 + (End ? 1 : 0))] : nullptr;
}

QCheckBox* TResourceItemEditor2Form::WorkDayBox(int Day) const
{
    return Day >= 0 && Day < 7 ? TeCheckBoxDays[size_t(Day)] : nullptr;
}

void TResourceItemEditor2Form::enableAllSameFields()
{
    // Starts at 1, so Monday's box and times stay editable whatever the "All Same" boxes say. Each
    // of the three boxes locks only its own column.
    for (int day = 1; day < 7; ++day) {
        TeCheckBoxDays[size_t(day)]->setEnabled(!TeCheckBox10->isChecked());
        cxTimeEdits[size_t(day * 2)]->setEnabled(!TeCheckBox8->isChecked());
        cxTimeEdits[size_t(day * 2 + 1)]->setEnabled(!TeCheckBox9->isChecked());
    }
}

void TResourceItemEditor2Form::UpdateAllSameHint() { lblAllSameHint->setVisible(AllSameHintShown(Week())); }

void TResourceItemEditor2Form::startChanged()
{
    // Values set by a load or by ShowWeek are taken as they are; the start rule runs only on a
    // change from outside those two.
    if (FLoading || FRuleRunning)
        return;
    TWorkingWeek week = Week();
    ApplyStartRule(week);
    ShowWeek(week);
}

void TResourceItemEditor2Form::endChanged()
{
    // The same guard as in startChanged, needed because ShowWeek sets the end fields as well.
    if (FLoading || FRuleRunning)
        return;
    TWorkingWeek week = Week();
    ApplyEndRule(week);
    ShowWeek(week);
}

void TResourceItemEditor2Form::daysAllSameClicked()
{
    // The box has already flipped when clicked arrives, so Week() and isChecked() both give the
    // new state.
    TWorkingWeek week = Week();
    SetDaysAllSame(week, TeCheckBox10->isChecked());
    ShowWeek(week);
}

void TResourceItemEditor2Form::mondayClicked()
{
    // With the box off, Monday is a day like the others and its click needs no further work. With
    // it on, the rule runs again on a week that already holds Monday's new state.
    if (!TeCheckBox10->isChecked())
        return;
    TWorkingWeek week = Week();
    SetDaysAllSame(week, true);
    ShowWeek(week);
}

void TResourceItemEditor2Form::startsAllSameClicked()
{
    TWorkingWeek week = Week();
    SetStartsAllSame(week, TeCheckBox8->isChecked());
    ShowWeek(week);
}

void TResourceItemEditor2Form::endsAllSameClicked()
{
    TWorkingWeek week = Week();
    SetEndsAllSame(week, TeCheckBox9->isChecked());
    ShowWeek(week);
}

// ---- Colours and icon

void TResourceItemEditor2Form::showColorPanel(QToolButton* Panel, int Color)
{
    // The cast through uint32_t keeps the bit pattern of a negative stored colour. The style sheet
    // and the tooltip use the same name, of the form #rrggbb.
    const QColor shown = ToQColor(TColor(uint32_t(Color)));
    Panel->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid gray; }").arg(shown.name()));
    Panel->setToolTip(shown.name());
}

void TResourceItemEditor2Form::ChooseHeaderColor()
{
    // The dialog works on a copy, so FTitleColor keeps its value when the dialog is refused or
    // there is no data module.
    int32_t color = FTitleColor;
    if (!dm || !dm->ExecuteColorDialog(color, this))
        return;
    FTitleColor = color;
    showColorPanel(clrColor, FTitleColor);
    markChanged();
}

void TResourceItemEditor2Form::ChooseDayColor()
{
    // A copy again, for the same reason as in ChooseHeaderColor.
    int32_t color = FDayColor;
    if (!dm || !dm->ExecuteColorDialog(color, this))
        return;
    FDayColor = color;
    showColorPanel(dyColor, FDayColor);
    markChanged();
}

void TResourceItemEditor2Form::ChooseIcon(int Icon)
{
    // Set before refreshOwnCalendarNode, which reads it. The index is kept even when the image
    // list has no such icon: with 20 icons, index 25 gives an empty picture and the text "25", and
    // stays the form's value.
    FImageIndex = Icon;
    if (dm && dm->ImageListUsers && Icon >= 0 && Icon < dm->ImageListUsers->Count())
        smUserIcon->setIcon(dm->ImageListUsers->Icon(Icon));
    else
        smUserIcon->setIcon({});
    smUserIcon->setText(QString::number(Icon));
    refreshOwnCalendarNode();
}

// ---- The icon palette

TResourceIconPalette::TResourceIconPalette(QWidget* Parent, int IconCount) : QWidget(Parent), FIconCount(IconCount)
{
    setObjectName(QStringLiteral("IconPalette"));
    // Without tracking, move events would arrive only while a button is held, and the highlight
    // would not follow the pointer.
    setMouseTracking(true);
    setFixedSize(kIconPaletteColumns * kIconPaletteCell, kIconPaletteRows * kIconPaletteCell);
}

void TResourceIconPalette::ClickCell(int Row, int Column)
{
    // A negative result means the cell holds no icon, and the click is ignored.
    const int icon = IconPaletteIcon(Row, Column, FIconCount);
    if (icon >= 0 && OnChoose)
        OnChoose(icon);
}

void TResourceIconPalette::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int row = 0; row < kIconPaletteRows; ++row)
        for (int column = 0; column < kIconPaletteColumns; ++column) {
            const QRect cell(column * kIconPaletteCell, row * kIconPaletteCell, kIconPaletteCell, kIconPaletteCell);
            const int icon = IconPaletteIcon(row, column, FIconCount);
            // The test for icon >= 0 matters: FHighlighted is -1 after the pointer leaves, and a
            // bare comparison could then highlight a cell without an icon.
            painter.fillRect(cell, ToQColor(icon >= 0 && icon == FHighlighted ? ThemePalette.Highlight : ThemePalette.Window));
            // Checked against the list's present count, since FIconCount was fixed when the
            // palette was made.
            if (icon >= 0 && dm && dm->ImageListUsers && icon < dm->ImageListUsers->Count())
                dm->ImageListUsers->Icon(icon).paint(&painter, cell);
        }
}

void TResourceIconPalette::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint at = Event->position().toPoint();
    const int icon = IconPaletteIcon(at.y() / kIconPaletteCell, at.x() / kIconPaletteCell, FIconCount);
    // Repaints only when the pointer enters another cell, not on each pixel of movement.
    if (icon != FHighlighted) {
        FHighlighted = icon;
        update();
    }
}

void TResourceIconPalette::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton)
        return;
    // The cell under the pointer at release counts, not the one where the button was pressed.
    const QPoint at = Event->position().toPoint();
    ClickCell(at.y() / kIconPaletteCell, at.x() / kIconPaletteCell);
}

void TResourceIconPalette::leaveEvent(QEvent*)
{
    FHighlighted = -1;
    update();
}
