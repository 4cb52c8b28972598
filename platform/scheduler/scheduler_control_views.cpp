// The scheduler control's groups, resource navigator bar, view settings and
// the painting of the week, time grid and year views (see
// scheduler_control.h); the day and month views are scheduler_control.cpp's.
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/week_days.h"

#include "platform/scheduler/scheduler_storage.h"
#include "platform/scheduler/time_zones.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Sunday stands at index 0, the base of WeekDayIndexOf. paintYear gets weekdays that count from 1
// and subtracts one before it looks here. The painters also cut these names to two or three
// letters.
const char* const kWeekDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Indexed by the decoded month less one, as decoded months run from 1 to 12.
const char* const kMonthCaptions[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
// The order must be that of TResourceNavigatorButton, because makeNavigatorBar casts the loop
// index to the button and takes the glyph at the same index.
const char* const kNavigatorGlyphs[] = {"|<", "<<", "<", ">", ">>", ">|", "-", "+"};

QString clockText(TDateTime Value)
{
    // Times are fractions of a day, so 0.5 / 86400 is half a second. It keeps a 09:00 stored a
    // hair too low from showing as 08:59.
    const TimeParts parts = DecodeTime(Value + 0.5 / 86400);
    // Both parts are padded to two digits. The time grid's hour captions rely on that, as they
    // take the first two characters as the hour.
    return QStringLiteral("%1:%2").arg(parts.hour, 2, 10, QLatin1Char('0')).arg(parts.minute, 2, 10, QLatin1Char('0'));
}

}  // namespace

// ---- Groups.

TSchedulerGrouping TSchedulerControl::StoredGrouping(TSchedulerViewMode View) const
{
    // Only the day, week and month views keep a grouping of their own. Grouping answers for the
    // time grid and the year before it gets here.
    switch (View) {
    case TSchedulerViewMode::Day:
        return FDayGrouping;
    case TSchedulerViewMode::Week:
        return FWeekGrouping;
    case TSchedulerViewMode::Month:
        return FMonthGrouping;
    default:
        return TSchedulerGrouping::None;
    }
}

TSchedulerGrouping TSchedulerControl::Grouping(TSchedulerViewMode View) const
{
    // The week view falls back on grouping by date, the day and month views by resource.
    // EffectiveGrouping weighs this against the stored choice.
    const TSchedulerGrouping fallback = View == TSchedulerViewMode::Week ? TSchedulerGrouping::Date : TSchedulerGrouping::Resource;
    if (View == TSchedulerViewMode::TimeGrid)
        return TSchedulerGrouping::Resource;
    // A year cell is a whole day with no room for groups, so the year view has none whatever is
    // stored.
    if (View == TSchedulerViewMode::Year)
        return TSchedulerGrouping::None;
    return EffectiveGrouping(StoredGrouping(View), fallback);
}

void TSchedulerControl::SetGrouping(TSchedulerViewMode View, TSchedulerGrouping Kind)
{
    // The setting is kept per view, so changing one that is not on screen leaves the shown view's
    // grouping alone. The time grid and the year have nothing to set and return before the
    // relayout.
    switch (View) {
    case TSchedulerViewMode::Day:
        FDayGrouping = Kind;
        break;
    case TSchedulerViewMode::Week:
        FWeekGrouping = Kind;
        break;
    case TSchedulerViewMode::Month:
        FMonthGrouping = Kind;
        break;
    default:
        return;
    }
    Relayout();
}

TSchedulerGrouping TSchedulerControl::ActiveGrouping() const
{
    // With no visible resource there is nothing to group by, so even the time grid, whose Grouping
    // is fixed to Resource, answers None here.
    if (VisibleResources().empty())
        return TSchedulerGrouping::None;
    return Grouping(FMode);
}

// Built afresh from the storage at each call, in the storage's order, so a changed Visible flag
// counts from the next call on. Without a storage the list is empty.
std::vector<TGroupResource> TSchedulerControl::VisibleResources() const
{
    std::vector<TGroupResource> list;
    if (!FStorage)
        return list;
    const TSchedulerResources& resources = FStorage->Resources();
    for (int i = 0; i < resources.Count(); ++i) {
        const TSchedulerResource& item = resources.Item(i);
        // The image index is asked with i, the place among all resources, not the place in this
        // filtered list. The two differ as soon as an earlier resource is hidden.
        if (item.Visible)
            list.push_back({item.ResourceID, item.Name, item.Color, resources.ImageIndex(i)});
    }
    return list;
}

// Cuts the navigator's page out of the visible resources. With four visible, three per page and
// First() at 1, it returns the second to the fourth.
std::vector<TGroupResource> TSchedulerControl::ShownResources() const
{
    const std::vector<TGroupResource> all = VisibleResources();
    // The navigator may still hold a position from a longer list, so the start is clamped to the
    // present size. At the very end the page is empty, and the iterators below stay within the
    // list.
    const int first = std::clamp(FNavigator.First(), 0, static_cast<int>(all.size()));
    const int count = std::min(FNavigator.PerPage(), static_cast<int>(all.size()) - first);
    return std::vector<TGroupResource>(all.begin() + first, all.begin() + first + std::max(0, count));
}

void TSchedulerControl::SetResourcesPerPage(int Count)
{
    FNavigator.SetPerPage(Count);
    Relayout();
}

void TSchedulerControl::SetResourceNavigatorVisibility(TResourceNavigatorVisibility Mode)
{
    FNavigator.Visibility = Mode;
    Relayout();
}

bool TSchedulerControl::ResourceNavigatorShown() const
{
    // isHidden asks about the bar's own flag, so the answer does not depend on whether the control
    // itself is on screen yet.
    return FNavigatorBar && !FNavigatorBar->isHidden();
}

void TSchedulerControl::ResourceNavigatorClick(TResourceNavigatorButton Button)
{
    // Only a click that the navigator answers with true costs a relayout.
    if (FNavigator.Click(Button))
        Relayout();
}

QToolButton* TSchedulerControl::ResourceNavigatorButton(TResourceNavigatorButton Button) const
{
    // The cast to an unsigned type makes a negative value huge, so the one comparison below
    // rejects both ends. Before makeNavigatorBar has run the list is empty and the answer is null.
    const size_t index = static_cast<size_t>(Button);
    return index < FNavigatorButtons.size() ? FNavigatorButtons[index] : nullptr;
}

// Builds the bar once, hidden; placeNavigatorBar decides later whether and where it shows. A
// second call would append another set of buttons, and the lookup by index would still find the
// first. The Qt parents own the bar and its buttons.
void TSchedulerControl::makeNavigatorBar()
{
    FNavigatorBar = new QWidget(this);
    FNavigatorBar->setObjectName(QStringLiteral("ResourceNavigator"));
    auto* layout = new QHBoxLayout(FNavigatorBar);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    // The stretch before the buttons takes up the spare width and pushes them to the far end of
    // the bar.
    layout->addStretch(1);
    for (int i = 0; i < kResourceNavigatorButtonCount; ++i) {
        const auto button = static_cast<TResourceNavigatorButton>(i);
        auto* tool = new QToolButton(FNavigatorBar);
        tool->setText(QLatin1String(kNavigatorGlyphs[i]));
        tool->setToolTip(ResourceNavigatorHint(button));
        tool->setAutoRaise(true);
        // A click on the bar leaves the keyboard focus where it was, so the keys go on working in
        // the view.
        tool->setFocusPolicy(Qt::NoFocus);
        // The button is captured by value, since the loop variable is gone by the time of a click.
        connect(tool, &QToolButton::clicked, this, [this, button] { ResourceNavigatorClick(button); });
        layout->addWidget(tool);
        FNavigatorButtons.push_back(tool);
    }
    FNavigatorBar->hide();
}

// Brings the bar in line with the present resources and view: the count first, then the decision
// to show, the room for it, its place and the state of its buttons.
void TSchedulerControl::placeNavigatorBar()
{
    if (!FNavigatorBar)
        return;
    // The navigator must know the new count before Visible and Enabled are asked below, or they
    // would answer for the old list.
    FNavigator.SetCount(static_cast<int>(VisibleResources().size()));
    const bool grouped = Grouping(FMode) != TSchedulerGrouping::None;
    const bool show = grouped && FNavigator.Visible();
    const int height = show ? FNavigatorBar->sizeHint().height() : 0;
    // Reserves a strip under the viewport for the bar. A height of 0 gives the strip back when the
    // bar is hidden.
    setViewportMargins(0, 0, 0, height);
    FNavigatorBar->setVisible(show);
    if (show) {
        // Read after the margins are set, because they change the viewport's geometry.
        const QRect area = viewport()->geometry();
        FNavigatorBar->setGeometry(area.left(), area.bottom() + 1 + (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0),
                                   area.width(), height);
        for (int i = 0; i < kResourceNavigatorButtonCount; ++i)
            FNavigatorButtons[static_cast<size_t>(i)]->setEnabled(FNavigator.Enabled(static_cast<TResourceNavigatorButton>(i)));
    }
}

void TSchedulerControl::SetResourceImagePosition(TResourceImagePosition Position)
{
    FImagePosition = Position;
    Relayout();
}

void TSchedulerControl::SetRotateResourceCaptions(bool Value)
{
    // A repaint is enough, as paintResourceHeader reads the flag for each header it draws and no
    // rectangle depends on it.
    FRotateCaptions = Value;
    viewport()->update();
}

// ---- View settings.

void TSchedulerControl::SetWeekCompressWeekends(bool Value)
{
    FWeekCompress = Value;
    Relayout();
}

void TSchedulerControl::SetDayWorkTimeOnly(bool Value)
{
    FDayWorkTimeOnly = Value;
    Relayout();
}

void TSchedulerControl::SetAlwaysShowEventTime(bool Value)
{
    FAlwaysShowTime = Value;
    viewport()->update();
}

void TSchedulerControl::SetTimeGridMajorUnit(TTimeGridUnit Unit)
{
    // Only the major unit is set. paintTimeGrid asks the layout for the minor unit that goes with
    // it.
    FMajorUnit = Unit;
    Relayout();
}

void TSchedulerControl::SetTimeGridWorkDaysOnly(bool Value)
{
    FGridWorkDays = Value;
    Relayout();
}

void TSchedulerControl::SetTimeGridWorkTimeOnly(bool Value)
{
    FGridWorkTime = Value;
    Relayout();
}

void TSchedulerControl::SetAdditionalTimeZone(int Index, bool Show)
{
    // The zone's index is kept even while the zone is hidden, so it can be shown again with the
    // same one.
    FAdditionalZone = Index;
    FShowAdditionalZone = Show;
    Relayout();
}

int TSchedulerControl::AdditionalTimeZoneOffset() const
{
    // Half a day past the first shown day is its noon, clear of clock changes in the night. This
    // one offset serves all the days in view.
    return AdditionalTimeZoneOffsetMinutes(FAdditionalZone, FFirstDay + 0.5);
}

// ---- Painting.

void TSchedulerControl::paintResourceHeader(QPainter& Painter, const QRect& Rect, const TGroupResource& Resource)
{
    const bool selected = Resource.ResourceID == FSelResource;
    // The record points at the caller's resource, so an owner must not keep it after the callback.
    // Only TextColor and BackgroundDone are read back; a changed Rect has no effect.
    TSchedulerResourceHeaderDraw draw;
    draw.Rect = Rect;
    draw.Resource = &Resource;
    draw.Selected = selected;
    draw.TextColor = palette().color(QPalette::ButtonText);
    if (OnCustomDrawResourceHeader) {
        // Saved and restored so that the owner's pen, font or clip does not leak into the rest of
        // the header.
        Painter.save();
        OnCustomDrawResourceHeader(Painter, draw);
        Painter.restore();
    }
    if (!draw.BackgroundDone) {
        Painter.fillRect(Rect, selected ? palette().color(QPalette::Button).darker(110) : palette().color(QPalette::Button));
        Painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both
        // are cut by one to keep the frame inside the header.
        Painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    }
    QRect text = Rect.adjusted(2, 1, -2, -1);
    QPixmap picture = OnGetResourceImage ? OnGetResourceImage(Resource) : QPixmap();
    // The caption comes first in a narrow header.
    if (!picture.isNull() && text.width() < picture.deviceIndependentSize().width() + Painter.fontMetrics().horizontalAdvance(QStringLiteral("Name")))
        picture = QPixmap();
    if (!picture.isNull()) {
        // Measured in device-independent pixels, the painter's units, so a high-resolution picture
        // takes its intended room and not a multiple of it.
        const QSize size = picture.deviceIndependentSize().toSize();
        QRect place(QPoint(0, 0), size);
        // A header too low for the picture above or below its caption puts it beside.
        TResourceImagePosition position = FImagePosition;
        // Position is a local copy, so falling back to Left holds for this header alone and the
        // setting stays. A picture 32 high with a text line of 16 needs 48; a header with 40 to
        // spare puts the picture on the left.
        const bool stacked = position == TResourceImagePosition::Top || position == TResourceImagePosition::Bottom;
        if (stacked && text.height() < size.height() + Painter.fontMetrics().height())
            position = TResourceImagePosition::Left;
        // Each case sets the picture against one edge and then shrinks the text rectangle by it,
        // so the caption is centred in what remains.
        switch (position) {
        case TResourceImagePosition::Top:
            place.moveCenter(QPoint(text.center().x(), text.top() + size.height() / 2));
            text.setTop(place.bottom() + 1);
            break;
        case TResourceImagePosition::Bottom:
            place.moveCenter(QPoint(text.center().x(), text.bottom() - size.height() / 2));
            text.setBottom(place.top() - 1);
            break;
        // With the text's left at 2 and a picture 16 wide, the centre goes to 10, the picture
        // covers 3 to 18 and the caption starts at 20.
        case TResourceImagePosition::Left:
            place.moveCenter(QPoint(text.left() + size.width() / 2, text.center().y()));
            text.setLeft(place.right() + 2);
            break;
        case TResourceImagePosition::Right:
            place.moveCenter(QPoint(text.right() - size.width() / 2, text.center().y()));
            text.setRight(place.left() - 2);
            break;
        }
        Painter.drawPixmap(place, picture);
    }
    Painter.setPen(draw.TextColor);
    // A caption wider than its header turns on its side when asked.
    if (FRotateCaptions && Painter.fontMetrics().horizontalAdvance(Resource.Name) > text.width() && text.height() > text.width()) {
        Painter.save();
        // With the origin at the centre and a quarter turn to the left, the caption reads upwards.
        // The rectangle swaps width and height to match: a text area 20 wide and 80 high is drawn
        // as 80 by 20 around the origin.
        Painter.translate(text.center());
        Painter.rotate(-90);
        Painter.drawText(QRect(-text.height() / 2, -text.width() / 2, text.height(), text.width()), Qt::AlignCenter, Resource.Name);
        Painter.restore();
        return;
    }
    // The upright caption is elided to the room left. That room can fall below zero in a very
    // narrow header, hence the floor of 0.
    Painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                     Painter.fontMetrics().elidedText(Resource.Name, Qt::ElideRight, std::max(0, text.width())));
}

void TSchedulerControl::paintWeek(QPainter& Painter)
{
    const QColor grid = palette().color(QPalette::Mid);
    const QColor face = palette().color(QPalette::Button);
    const QColor selection = palette().color(QPalette::Highlight);
    const TWeekViewParams& params = FWeekLayout.Params();
    const std::vector<TGroupResource>& resources = params.Resources;
    // The headers can repeat the resources, once for each date, so the index wraps: with three
    // resources header 4 is resource 1. The test for an empty list also guards the remainder
    // against division by zero.
    for (size_t i = 0; i < FWeekLayout.ResourceHeaders().size() && !resources.empty(); ++i)
        paintResourceHeader(Painter, FWeekLayout.ResourceHeaders()[i], resources[i % resources.size()]);
    for (size_t i = 0; i < FWeekLayout.Cells().size(); ++i) {
        const TWeekCell& cell = FWeekLayout.Cells()[i];
        // A cell with a negative Resource belongs to no group and is marked whichever resource is
        // selected.
        const bool inSelection = cell.Resource < 0 || FWeekLayout.CellResourceID(cell) == FSelResource;
        // The selection's finish is exclusive. A start of 100 and a finish of 101 mark day 100
        // only, and the small margin keeps a finish just above midnight through rounding from
        // marking day 101 too.
        const bool selected = inSelection && FSelAllDay && cell.Day >= std::floor(FSelStart) && cell.Day < FSelFinish - 1e-9;
        Painter.fillRect(cell.Rect, selected ? selection.lighter(160) : palette().color(QPalette::Base));
        const QRect caption(cell.Rect.left(), cell.Rect.top(), cell.Rect.width(), params.LineHeight);
        Painter.fillRect(caption, cell.Day == Today() ? face.darker(115) : face);
        Painter.setPen(grid);
        Painter.drawRect(cell.Rect.adjusted(0, 0, -1, -1));
        Painter.setPen(palette().color(QPalette::ButtonText));
        // The longest caption that fits the cell.
        const DateParts parts = DecodeAnyDate(cell.Day);
        const QString weekday = QLatin1String(kWeekDayNames[WeekDayIndexOf(cell.Day)]);
        const QString month = QLatin1String(kMonthCaptions[parts.month - 1]);
        // Ordered from longest to shortest, because the loop below stops at the first that fits.
        // For 10 February 2026 they are "Tuesday, 10 February", "Tue 10 Feb", "Tu 10" and "10".
        const QString captions[] = {QStringLiteral("%1, %2 %3").arg(weekday).arg(parts.day).arg(month),
                                    QStringLiteral("%1 %2 %3").arg(weekday.left(3)).arg(parts.day).arg(month.left(3)),
                                    QStringLiteral("%1 %2").arg(weekday.left(2)).arg(parts.day), QString::number(parts.day)};
        const QRect text = caption.adjusted(2, 0, -2, 0);
        // The bare day number stands even where it does not fit, so no cell goes without a
        // caption.
        QString shown = captions[3];
        for (const QString& candidate : captions)
            if (Painter.fontMetrics().horizontalAdvance(candidate) <= text.width()) {
                shown = candidate;
                break;
            }
        Painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, shown);
    }
    // Events come after all the cells, whose fills would otherwise cover them.
    for (const TLaidOutEvent& piece : FWeekLayout.Events())
        paintEventBox(Painter, piece, piece.Rect);
}

// Paints in passes that differ in clip and shift: the body moves with both scroll bars, the time
// headers only across, the resource headers only down, and the corner not at all. Each pass
// restores the painter so that its shift does not add to the next.
void TSchedulerControl::paintTimeGrid(QPainter& Painter)
{
    const QColor grid = palette().color(QPalette::Mid);
    const QColor face = palette().color(QPalette::Button);
    const TTimeGridParams& params = FGridLayout.Params();
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    // Two header lines of equal height: the major cells on top, the minor columns below them.
    const int headerHeight = 2 * params.HeaderHeight;
    const TTimeGridUnit minor = FGridLayout.MinorUnit();
    // The rows and their events scroll both ways under the fixed headers.
    Painter.save();
    // The clip is set before the shift and so stays fixed in the viewport. Set after it, the clip
    // would scroll along and let rows run over the headers.
    Painter.setClipRect(QRect(params.ResourceHeaderWidth, headerHeight, viewport()->width(), viewport()->height()));
    Painter.translate(-dx, -dy);
    for (int row = 0; row < FGridLayout.RowCount(); ++row) {
        const QRect rect = FGridLayout.RowRect(row);
        for (const TTimeGridColumn& column : FGridLayout.Columns()) {
            const QRect cell(column.Left, rect.top(), params.MinorWidth, rect.height());
            // FWorkDays holds one bit per weekday with Sunday as bit 0, so Monday to Friday is 2 +
            // 4 + 8 + 16 + 32 = 62. A column is judged by the day it starts on.
            const bool work = (FWorkDays & (1 << WeekDayIndexOf(column.Start))) != 0;
            Painter.fillRect(cell, work ? palette().color(QPalette::Base) : face.lighter(108));
            Painter.setPen(grid);
            Painter.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
    for (const TLaidOutEvent& piece : FGridLayout.Events())
        paintEventBox(Painter, piece, piece.Rect);
    Painter.restore();
    // The major and minor headers, scrolled across only.
    Painter.save();
    Painter.setClipRect(QRect(params.ResourceHeaderWidth, 0, viewport()->width(), headerHeight));
    Painter.translate(-dx, 0);
    for (const TTimeGridMajorCell& major : FGridLayout.MajorCells()) {
        Painter.fillRect(major.Rect, face);
        Painter.setPen(grid);
        Painter.drawRect(major.Rect.adjusted(0, 0, -1, -1));
        const DateParts parts = DecodeAnyDate(major.Start);
        QString text;
        switch (params.MajorUnit) {
        case TTimeGridUnit::Hour:
            // The hour is part of the caption here, as in "9 Feb 08:00".
            text = QStringLiteral("%1 %2 %3").arg(parts.day).arg(QLatin1String(kMonthCaptions[parts.month - 1]).left(3), clockText(major.Start));
            break;
        case TTimeGridUnit::Day:
        case TTimeGridUnit::Week:
            text = QStringLiteral("%1 %2 %3").arg(parts.day).arg(QLatin1String(kMonthCaptions[parts.month - 1])).arg(parts.year);
            break;
        case TTimeGridUnit::Month:
            text = QStringLiteral("%1 %2").arg(QLatin1String(kMonthCaptions[parts.month - 1])).arg(parts.year);
            break;
        case TTimeGridUnit::Quarter:
            // Whole division maps the months to quarters: May gives (5 - 1) / 3 + 1 = 2, so "Q2".
            text = QStringLiteral("Q%1 %2").arg((parts.month - 1) / 3 + 1).arg(parts.year);
            break;
        case TTimeGridUnit::Year:
            text = QString::number(parts.year);
            break;
        }
        Painter.setPen(palette().color(QPalette::ButtonText));
        Painter.drawText(major.Rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    for (const TTimeGridColumn& column : FGridLayout.Columns()) {
        // The top is one header height down, on the second line. Left is in unscrolled
        // coordinates, and the painter's shift moves it.
        const QRect cell(column.Left, params.HeaderHeight, params.MinorWidth, params.HeaderHeight);
        Painter.fillRect(cell, face);
        Painter.setPen(grid);
        Painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const DateParts parts = DecodeAnyDate(column.Start);
        QString text;
        switch (minor) {
        case TTimeGridUnit::Hour:
            // Only the hour's two digits, as the column is too narrow for the minutes.
            text = clockText(column.Start).left(2);
            break;
        case TTimeGridUnit::Day:
        case TTimeGridUnit::Week:
            text = QString::number(parts.day);
            break;
        default:
            text = QLatin1String(kMonthCaptions[parts.month - 1]).left(3);
        }
        Painter.setPen(palette().color(QPalette::ButtonText));
        Painter.drawText(cell, Qt::AlignCenter, text);
    }
    Painter.restore();
    // The resources' captions, scrolled down only.
    Painter.save();
    Painter.setClipRect(QRect(0, headerHeight, params.ResourceHeaderWidth, viewport()->height()));
    Painter.translate(0, -dy);
    for (int row = 0; row < FGridLayout.RowCount(); ++row) {
        const QRect rect = FGridLayout.RowHeaderRect(row);
        // A row past the end of the resource list has no caption to draw and gets the plain face
        // colour.
        if (row < static_cast<int>(params.Resources.size()))
            paintResourceHeader(Painter, rect, params.Resources[static_cast<size_t>(row)]);
        else
            Painter.fillRect(rect, face);
    }
    Painter.restore();
    // None of the clips above reaches the corner where the two headers meet, so it is filled last,
    // in viewport coordinates.
    Painter.fillRect(QRect(0, 0, params.ResourceHeaderWidth, headerHeight), face);
}

void TSchedulerControl::paintYear(QPainter& Painter)
{
    const QColor grid = palette().color(QPalette::Mid);
    const QColor face = palette().color(QPalette::Button);
    const QColor selection = palette().color(QPalette::Highlight);
    const TYearViewParams& params = FYearLayout.Params();
    Painter.fillRect(QRect(0, 0, viewport()->width(), params.HeaderHeight), face);
    Painter.setPen(palette().color(QPalette::ButtonText));
    // WeekDayOfColumn counts the weekdays from 1, the name table from 0.
    for (int column = 0; column < TYearViewLayout::kColumns; ++column)
        Painter.drawText(FYearLayout.HeaderRect(column), Qt::AlignCenter,
                         QLatin1String(kWeekDayNames[FYearLayout.WeekDayOfColumn(column) - 1]).left(2));
    for (int month = 1; month <= 12; ++month) {
        const QRect caption = FYearLayout.MonthCaptionRect(month);
        Painter.fillRect(caption, face);
        Painter.setPen(palette().color(QPalette::ButtonText));
        Painter.drawText(caption, Qt::AlignCenter, QLatin1String(kMonthCaptions[month - 1]).left(3));
        // Each month asks for its own number of days, so in a shorter month the places after its
        // last day get no cell.
        for (int day = 1; day <= FYearLayout.DaysIn(month); ++day) {
            const QRect cell = FYearLayout.DayRect(month, day);
            const TDateTime date = EncodeDate(params.Year, month, day);
            const int weekday = WeekDayOf(date);
            // WeekDayOf runs from 1 for Sunday to 7 for Saturday, so these two are the weekend.
            // FWorkDays plays no part in this view.
            QColor back = weekday == 1 || weekday == 7 ? face.lighter(104) : palette().color(QPalette::Base);
            // The selection replaces the weekend's shade. There is no resource to compare, as this
            // view has no groups.
            if (FSelAllDay && date >= std::floor(FSelStart) && date < FSelFinish - 1e-9)
                back = selection.lighter(160);
            Painter.fillRect(cell, back);
            Painter.setPen(grid);
            Painter.drawRect(cell.adjusted(0, 0, -1, -1));
            Painter.setPen(palette().color(QPalette::Text));
            // The number keeps to the cell's top line and leaves the rest of the cell to the
            // events.
            Painter.drawText(QRect(cell.left(), cell.top(), cell.width(), params.LineHeight), Qt::AlignCenter, QString::number(day));
        }
    }
    // Events are plain coloured bars here, without captions, and are drawn after every month's
    // cells so that none covers them.
    for (const TLaidOutEvent& piece : FYearLayout.Events()) {
        Painter.fillRect(piece.Rect, eventColor(*piece.Event));
        Painter.setPen(QColor(0x62, 0x62, 0x62));
        Painter.drawRect(piece.Rect.adjusted(0, 0, -1, -1));
    }
}
