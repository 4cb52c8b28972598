// The calendar window's own drawing (see calendar_form.h): the clock in the
// day view's time ruler and its hour cells, every event's box (gradient,
// task bar, pictures, flag, resource picture, text colour and style), the
// resource headers, the date navigator's tinted months and marked days, the
// text shown on an event, each resource's work time and the balloon with an
// event's notes. What goes where is calendar_drawing.h's; this file only
// paints. Painting reads names through the data module's cached lookups
// and makes no window.
#include "sections/calendar/window/calendar_form.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/balloon.h"
#include "foundation/utils/text_utils.h"
#include "platform/scheduler/date_navigator.h"
#include "platform/scheduler/scheduler_event.h"
#include "sections/calendar/window/calendar_drawing.h"

#include <QAction>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace {

// Every TColor in this file reaches Qt through here. ResolveColor runs before ToQColor, so callers
// can pass palette entries and computed colours without resolving them first.
QColor colour(TColor Color)
{
    return ToQColor(ResolveColor(Color));
}

// The gradient runs straight down: both its points have the rectangle's left x, so only the height
// of a pixel decides its colour.
void fillGradient(QPainter& Painter, const QRect& Rect, TColor Top, TColor Bottom)
{
    // The values are compared as given, before they are resolved. Two different entries that
    // resolve to one colour take the gradient path and still come out flat.
    if (Top == Bottom) {
        Painter.fillRect(Rect, colour(Top));
        return;
    }
    QLinearGradient gradient(Rect.topLeft(), Rect.bottomLeft());
    gradient.setColorAt(0, colour(Top));
    gradient.setColorAt(1, colour(Bottom));
    Painter.fillRect(Rect, gradient);
}

// Turns the list named in a TEventPicture into the data module's own list. The result is null
// without a data module, so the caller has to test it before use.
TVelmPngImageList* pictureList(TPictureList List)
{
    if (!dm)
        return nullptr;
    switch (List) {
    case TPictureList::Flags:
        return dm->ImageListFlagMarkers;
    case TPictureList::Users:
        return dm->ImageListUsers;
    // Small leaves the switch and shares the last return, which also answers for a value outside
    // the enumeration.
    case TPictureList::Small:
        break;
    }
    return dm->ImageListSmall;
}

// The faces of the clock, made once: morning light, afternoon darker, the
// additional zone's faces in blue.
const QImage& clockFace(bool Afternoon, bool OtherZone)
{
    static QImage faces[4];
    // The two flags add up to an index from 0 to 3: morning is 0, afternoon 1, the other zone's
    // morning 2 and its afternoon 1 + 2 = 3.
    QImage& face = faces[(Afternoon ? 1 : 0) + (OtherZone ? 2 : 0)];
    // A null image marks a face not painted yet. The caller gets a reference to the static image
    // itself, so it must draw on a copy, as paintClock does.
    if (!face.isNull())
        return face;
    face = QImage(kClockSize, kClockSize, QImage::Format_ARGB32_Premultiplied);
    // The transparent ground lets the column's gradient show around the round dial.
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dial = OtherZone ? (Afternoon ? QColor(0x9F, 0xB8, 0xD8) : QColor(0xDD, 0xEA, 0xFA))
                                  : (Afternoon ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xFF, 0xFF, 0xFF));
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
    painter.setBrush(dial);
    // The inset keeps the outline inside the image: the pen is 1.5 wide, so 0.75 of it lies
    // outside the ellipse, which itself starts 1.5 from the edge.
    painter.drawEllipse(QRectF(1.5, 1.5, kClockSize - 3, kClockSize - 3));
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    const QPoint centre(kClockSize / 2, kClockSize / 2);
    // Twelve ticks, all starting at length 15. Hours 0, 3, 6 and 9 reach in to 12 and so are three
    // long; the others stop at 14 and are one long.
    for (int hour = 0; hour < 12; ++hour)
        painter.drawLine(HandEnd(centre, hour, 12, 15), HandEnd(centre, hour, 12, hour % 3 == 0 ? 12 : 14));
    return face;
}

// One clock at Time with its text below when the column is high enough.
void paintClock(QPainter& Painter, const QRect& Column, TDateTime Time, bool OtherZone)
{
    fillGradient(Painter, Column, ThemePalette.BtnFace, ThemePalette.BtnHighlight);
    const TimeParts parts = DecodeTime(Time);
    const QPoint corner = ClockTopLeft(Column.left(), Column.width(), Column.top());
    // The hands go onto a copy of the face, which then goes back whole.
    QImage clock = clockFace(parts.hour >= 12, OtherZone).copy();
    {
        // This painter lives in a block of its own so that it has finished with the image before
        // the image is drawn into the column.
        QPainter hands(&clock);
        const QPoint centre(kClockSize / 2, kClockSize / 2);
        // Each pair is a step and the number of steps in a full circle. The minute hand moves by
        // 360 / 60 = 6 degrees, the hour hand by 360 / 24 = 15 degrees, so it can also stand
        // halfway between two hour ticks.
        const std::pair<int, int> steps[] = {{MinuteHandStep(parts.minute), 60}, {HourHandStep(parts.hour, parts.minute), 24}};
        const int lengths[] = {kMinuteHandLength, kHourHandLength};
        for (int i = 0; i < 2; ++i) {
            const QPoint end = HandEnd(centre, steps[i].first, steps[i].second, lengths[i]);
            // The shadow goes first, one pixel right and down with an alpha of 0x55 (a third), so
            // that the solid hand covers it where they overlap. The hour hand comes second in the
            // arrays and lies over the minute hand.
            hands.setPen(QPen(QColor::fromRgba(0x55555555u), 1));
            hands.drawLine(centre + QPoint(1, 1), end + QPoint(1, 1));
            hands.setPen(QPen(QColor::fromRgba(0xFF444444u), 1));
            hands.drawLine(centre, end);
        }
    }
    Painter.drawImage(corner, clock);
    if (!ClockTextFits(Column.bottom()))
        return;
    QFont font(MapFontFamily(QStringLiteral("Tahoma")));
    font.setPointSize(7);
    Painter.setFont(font);
    Painter.setPen(colour(ThemePalette.WindowText));
    // The text starts at the clock's left edge, 38 pixels below the column's top. Its rectangle
    // ends at the column's lower right corner, where Qt clips it.
    Painter.drawText(QRect(QPoint(corner.x(), Column.top() + 38), Column.bottomRight()), Qt::AlignLeft | Qt::AlignTop,
                     ClockTimeText(Time));
}

// Gives an empty name without a data module or table, or for an id of 0 or less, so typesJoin can
// pass on both names without testing them.
QString typeName(const std::unique_ptr<TVelmDBTable>& Table, int Id)
{
    QString name;
    if (dm && Table && Id > 0)
        dm->GetTypeName(Table.get(), Id, name, false);
    return name;
}

// The type and category join of an appointment or a task.
QString typesJoin(const TSchedulerEvent& Event)
{
    if (!dm)
        return {};
    const TSchedulerEventExtension& more = Event.Data().Extension;
    // Kind 4000 reads the task tables and every other kind the appointment tables. Callers
    // therefore sort out other kinds first, as EventDisplayText and cxScheduler1MouseMove do.
    const bool task = Event.ItemKind() == 4000;
    return TypeCategoryJoin(typeName(task ? dm->TaskTypes : dm->AppTypes, more.Type),
                            typeName(task ? dm->TaskCategories : dm->AppCategories, more.Category));
}

}  // namespace

// Makes the balloon action and hands the scheduler and the date navigator their callbacks. The
// callbacks capture the form, so it must still exist whenever one of them is called.
void TCalendarForm::makeDrawing()
{
    actShowEventBalloon = makeAction("actShowEventBalloon", QStringLiteral("Show Event Balloon"));
    actShowEventBalloon->setCheckable(true);
    // setChecked does not emit triggered, so restoring the kept choice does not run the handler
    // below.
    actShowEventBalloon->setChecked(Kept.ShowEventBalloon);
    connect(actShowEventBalloon, &QAction::triggered, this, [this](bool On) {
        Kept.ShowEventBalloon = On;
        // Hiding is right for both directions: it also clears the remembered key, so after
        // switching on, the next mouse move over an event shows its balloon afresh.
        HideEventBalloon();
    });
    cxScheduler1->OnCustomDrawEvent = [this](QPainter& Painter, TSchedulerEventDraw& Draw) {
        cxScheduler1CustomDrawEvent(Painter, Draw);
    };
    cxScheduler1->OnCustomDrawResourceHeader = [this](QPainter& Painter, TSchedulerResourceHeaderDraw& Draw) {
        cxScheduler1CustomDrawResourceHeader(Painter, Draw);
    };
    // The two ruler callbacks answer with a return value; the event, header and navigator
    // callbacks report through fields of Draw instead.
    cxScheduler1->OnCustomDrawTimeRulerTop = [this](QPainter& Painter, const TSchedulerRulerTopDraw& Draw) {
        return cxScheduler1ViewDayCustomDrawTimeRuler(Painter, Draw);
    };
    cxScheduler1->OnCustomDrawTimeRulerHour = [this](QPainter& Painter, const TSchedulerRulerHourDraw& Draw) {
        return cxScheduler1ViewDayCustomDrawRulerHour(Painter, Draw);
    };
    cxScheduler1->OnGetEventDisplayText = [this](const TSchedulerEvent& Event, const QString& Caption) {
        return EventDisplayText(Event, Caption);
    };
    cxScheduler1->OnIsWorkTime = [this](const QString& ResourceID, TDateTime Time, bool& WorkTime) {
        return IsWorkTime(ResourceID, Time, WorkTime);
    };
    cxScheduler1->OnMouseMove = [this](const QPoint& At, Qt::MouseButtons Buttons) { cxScheduler1MouseMove(At, Buttons); };
    cxScheduler1->OnMouseLeave = [this] { cxScheduler1MouseLeave(); };
    DateNavigator->OnCustomDrawDayNumber = [this](TDateNavigatorDayDraw& Draw) {
        cxScheduler1DateNavigatorCustomDrawDayNumber(Draw);
    };
    DateNavigator->OnCustomDrawContent = [this](TDateNavigatorContentDraw& Draw) {
        cxScheduler1DateNavigatorCustomDrawContent(Draw);
    };
    if (QMenu* view = tbMainMenu() ? tbMainMenu()->findChild<QMenu*>(QStringLiteral("smView")) : nullptr)
        view->addAction(actShowEventBalloon);
}

// ---- Events.

void TCalendarForm::cxScheduler1CustomDrawEvent(QPainter& Painter, TSchedulerEventDraw& Draw)
{
    // Works in three stages: the event's data and the kept options go into a TEventLookInput,
    // EventLook decides from them, and the rest paints that answer and writes the text settings
    // back into Draw.
    const TSchedulerEventData& data = Draw.Event->Data();
    const TSchedulerEventExtension& more = data.Extension;
    TEventLookInput input;
    // An event without a kind is drawn as kind 3000; cxScheduler1MouseMove makes the same
    // substitution.
    input.Kind = more.ItemKind > 0 ? more.ItemKind : 3000;
    input.PlatformColor = static_cast<TColor>(data.LabelColor);
    input.LabelColor = static_cast<TColor>(data.LabelColor);
    input.Selected = Draw.Selected;
    input.Gradients = actEventGradients && actEventGradients->isChecked();
    input.OverlayCustomColor = Kept.ShowTasksOtherColor;
    input.OverlayColor = static_cast<TColor>(Kept.OverlayTaskColor);
    input.ShowBar = Kept.OverlayTaskGauge;
    input.ShowOpenClosed = Kept.IconsOpenClosed;
    input.ShowStatus = Kept.IconsStatus;
    input.ShowPriority = Kept.IconsPriority;
    input.PercentComplete = more.PercentComplete;
    input.Done = more.Done;
    input.Status = more.TaskStatus;
    input.Priority = more.TaskPriority;
    // -1 stands for no flag picture. The picture loop below also passes over negative indexes.
    input.FlagImage = dm && more.Flag > 0 ? dm->GetFlagImageIndex(more.Flag) : -1;
    input.AllDay = data.AllDay();
    const bool daysView = cxScheduler1->DayViewActive() || cxScheduler1->WeekViewActive() || cxScheduler1->MonthViewActive();
    // An event counts as ungrouped only in the day, week or month view with no grouping. Elsewhere
    // the flag stays false and no resource picture is looked up.
    input.Ungrouped = daysView && cxScheduler1->ActiveGrouping() == TSchedulerGrouping::None;
    if (input.Ungrouped && dm)
        if (const Tdm::TdvResData* resource = dm->FindResourceData(data.ResourceID))
            input.ResourceImage = resource->ImageIndex;
    input.Width = Draw.Rect.width();
    // Measured from the box, not from the viewport: a box at 100 with its text at 106 gives 6.
    input.TextLeft = Draw.TextRect.left() - Draw.Rect.left();
    input.FontColor = more.FontColor;
    // clNone is no colour to write with, so it is flagged before EventLook chooses the text
    // colour.
    input.FontColorReadable = static_cast<TColor>(more.FontColor) != clNone;
    const TEventLook look = EventLook(input, ThemePalette);

    const QRect box = Draw.Rect;
    fillGradient(Painter, box, look.Color, look.Bottom);
    // QRect::bottom() is the last row inside the box, hence the + 1. For a box from row 10 with
    // height 20, bottom() is 29 and the bar starts at 30 - kBarHeight, ending on row 29.
    if (look.BarWidth > 0)
        fillGradient(Painter, QRect(box.left(), box.bottom() + 1 - kBarHeight, look.BarWidth, kBarHeight), TaskBarTop(),
                     TaskBarBottom());
    for (const TEventPicture& picture : look.Pictures) {
        TVelmPngImageList* list = pictureList(picture.List);
        // A stored index may have no picture in the list. Such a picture is passed over and the
        // others are still painted.
        if (!list || picture.Index < 0 || picture.Index >= list->Count())
            continue;
        // From the right, X is the distance from the box's right edge to the picture's left side:
        // in a box from 0 with width 100, an X of 20 puts the picture at 99 + 1 - 20 = 80.
        const int x = picture.FromRight ? box.right() + 1 - picture.X : box.left() + picture.X;
        try {
            DrawPngImageAlpha(list, picture.Index, Painter, x, box.top() + picture.Y, picture.Alpha);
        } catch (const std::exception&) {
            // A picture that cannot be decoded is left out; painting goes on.
        }
    }
    // From here on the results go back through Draw. The font and colour set below serve both the
    // scheduler's text and the all-day text painted at the end.
    Draw.Color = colour(look.Color);
    Draw.BackgroundDone = true;
    Draw.TextRect.setLeft(Draw.TextRect.left() + look.TextShift);
    Draw.TextColor = colour(look.TextColor);
    // Bits 1, 2, 4 and 8 are bold, italic, underline and strikeout, so 5 means bold and
    // underlined. With any bit set all four attributes are written, which also turns off the
    // missing ones; 0 leaves the given font alone.
    const uint8_t style = FontStyleLettersToFlags(more.FontStyle);
    if (style != 0) {
        Draw.Font.setBold(style & 1);
        Draw.Font.setItalic(style & 2);
        Draw.Font.setUnderline(style & 4);
        Draw.Font.setStrikeOut(style & 8);
    }
    // For a timed event Done is not set here; its text is left to the caller with the moved
    // TextRect, colour and font.
    if (!data.AllDay())
        return;
    // The window writes an all-day event's text itself, on one line.
    Painter.setFont(Draw.Font);
    Painter.setPen(Draw.TextColor);
    // The width is held at 0 for narrow boxes: 10 wide with a shift of 16 would give 10 - 2 - 16 =
    // -8.
    const QRect text(box.left() + 2 + look.TextShift, box.top(), std::max(0, box.width() - 2 - look.TextShift), box.height());
    // The text is shortened with the painter's own metrics, so the font must already be set on the
    // painter.
    Painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     Painter.fontMetrics().elidedText(Draw.Text, Qt::ElideRight, text.width()));
    Draw.Done = true;
}

QString TCalendarForm::EventDisplayText(const TSchedulerEvent& Event, const QString& Caption) const
{
    // Adds the type and category in brackets when the action is checked: "Lunch" with the join
    // "Private" becomes "Lunch [Private]". An empty join leaves the caption as it is, without
    // empty brackets.
    if (!actShowAppTypeOnEvent || !actShowAppTypeOnEvent->isChecked())
        return Caption;
    if (Event.ItemKind() != 3000 && Event.ItemKind() != 4000)
        return Caption;
    const QString join = typesJoin(Event);
    return join.isEmpty() ? Caption : Caption + QStringLiteral(" [") + join + QLatin1Char(']');
}

// ---- Resource headers and work time.

void TCalendarForm::cxScheduler1CustomDrawResourceHeader(QPainter& Painter, TSchedulerResourceHeaderDraw& Draw)
{
    if (!Draw.Resource)
        return;
    // The record is null for a resource the data module does not know. ResourceHeaderColors is
    // told so by its second argument, and the title colour of 0 is then only a filler.
    const Tdm::TdvResData* record = dm ? dm->FindResourceData(Draw.Resource->ResourceID) : nullptr;
    const THeaderColors colors =
        ResourceHeaderColors(Draw.Selected, record != nullptr, record ? static_cast<TColor>(record->TitleColor) : 0, ThemePalette);
    Painter.fillRect(Draw.Rect, colour(colors.Fill));
    Painter.setPen(colour(ThemePalette.DkShadow3D));
    Painter.setBrush(Qt::NoBrush);
    // With a pen one pixel wide drawRect covers one row and column more than the rectangle's size,
    // so the rectangle is made smaller by one to keep the frame inside the header.
    Painter.drawRect(Draw.Rect.adjusted(0, 0, -1, -1));
    Draw.TextColor = colour(colors.Text);
    Draw.BackgroundDone = true;
}

// Returns false when there is no answer, for an empty id, no data module or an unknown resource,
// and WorkTime is then untouched. Only with true does WorkTime hold the resource's own hours.
bool TCalendarForm::IsWorkTime(const QString& ResourceID, TDateTime Time, bool& WorkTime) const
{
    if (ResourceID.isEmpty() || !dm)
        return false;
    const Tdm::TdvResData* record = dm->FindResourceData(ResourceID);
    if (!record)
        return false;
    TWorkWeek week;
    week.IsWorkDay = record->IsWorkDay;
    week.DayBegins = record->DayBegins;
    week.DayEnds = record->DayEnds;
    WorkTime = IsResourceWorkTime(week, Time);
    return true;
}

// ---- The time ruler.

bool TCalendarForm::cxScheduler1ViewDayCustomDrawTimeRuler(QPainter& Painter, const TSchedulerRulerTopDraw& Draw)
{
    // The time is read once, so both clocks show the same moment.
    const TDateTime now = Now();
    paintClock(Painter, Draw.Current, now, false);
    // A TDateTime counts in days, so the offset in minutes is divided by the minutes of a day: 360
    // minutes move the second clock by a quarter of a day.
    if (!Draw.Other.isEmpty())
        paintClock(Painter, Draw.Other, now + Draw.OtherOffsetMinutes / kMinutesPerDay, true);
    return true;
}

// Paints one hour of the ruler, split into LinesPerHour divisions. The first division carries the
// hour, each further one a short line and its minute.
bool TCalendarForm::cxScheduler1ViewDayCustomDrawRulerHour(QPainter& Painter, const TSchedulerRulerHourDraw& Draw)
{
    const QRect cell = Draw.Rect;
    const QColor shadow = colour(ThemePalette.BtnShadow);
    Painter.fillRect(cell, colour(ThemePalette.BtnFace));
    Painter.setPen(shadow);
    Painter.drawLine(cell.topRight(), cell.bottomRight());
    // At least one line, since the next statement divides by it.
    const int lines = std::max(1, Draw.LinesPerHour);
    // Whole pixels only: a cell 50 high with 4 lines has divisions of 12, and the 2 pixels left
    // over stay at the bottom.
    const int division = cell.height() / lines;
    const int middle = cell.left() + cell.width() / 2;
    Painter.setPen(colour(ThemePalette.WindowText));
    // Starts at 1 because division 0 belongs to the hour's digits. With 4 lines the labels are 15,
    // 30 and 45; the 60.0 keeps fractions until lround, so 7 lines start with 8.57, shown as 9.
    for (int k = 1; k < lines; ++k) {
        const int y = cell.top() + k * division;
        Painter.setPen(shadow);
        Painter.drawLine(middle + 4, y, cell.right() - 6, y);
        Painter.setPen(colour(ThemePalette.WindowText));
        Painter.setFont(Draw.SmallFont);
        // Beside the hour's own minutes ("00") the minute stands in its division, below its line.
        Painter.drawText(QRect(middle + 2, y, cell.right() - middle - 4, division), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(std::lround(60.0 * k / lines)));
    }
    if (lines == 1) {
        Painter.setFont(Draw.Font);
        Painter.drawText(cell.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, Draw.HourText);
    } else {
        // Splits off the last three characters: "13:00" leaves "13" for the large font, and
        // right(2) below gives "00" for the small one. A text shorter than three gives empty
        // digits instead of a negative length.
        const QString digits = Draw.HourText.left(std::max<qsizetype>(0, Draw.HourText.size() - 3));
        Painter.setFont(Draw.LargeFont);
        Painter.drawText(QRect(cell.left(), cell.top(), middle - 2 - cell.left(), division), Qt::AlignRight | Qt::AlignVCenter,
                         digits);
        Painter.setFont(Draw.SmallFont);
        Painter.drawText(QRect(middle, cell.top(), cell.right() - middle, division), Qt::AlignHCenter | Qt::AlignVCenter,
                         Draw.HourText.right(2));
    }
    // The text above left the pen in the text colour, so the shadow is set again for the closing
    // line.
    Painter.setPen(shadow);
    // Hour 23 ends the day, so its line runs the full width; the other hours' lines start 5 pixels
    // in.
    if (Draw.Hour == 23)
        Painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    else
        Painter.drawLine(cell.left() + 5, cell.bottom(), cell.right(), cell.bottom());
    return true;
}

// ---- The date navigator.

void TCalendarForm::cxScheduler1DateNavigatorCustomDrawDayNumber(TDateNavigatorDayDraw& Draw)
{
    // In a dark theme, or on a day without a mark, nothing is painted and BackgroundDone stays as
    // it came.
    if (ThemePalette.DarkTheme || !Draw.Canvas || !DateNavigator->Model().IsMarked(Draw.Day))
        return;
    // The second fill is one pixel smaller on each side, so the first remains as a frame. The
    // number itself is not painted here.
    Draw.Canvas->fillRect(Draw.Rect, colour(NavigatorBoldDayOuter()));
    Draw.Canvas->fillRect(Draw.Rect.adjusted(1, 1, -1, -1), colour(NavigatorBoldDayInner(Draw.Selected, ThemePalette)));
    Draw.BackgroundDone = true;
}

void TCalendarForm::cxScheduler1DateNavigatorCustomDrawContent(TDateNavigatorContentDraw& Draw)
{
    if (ThemePalette.DarkTheme || !Draw.Canvas)
        return;
    QPainter& painter = *Draw.Canvas;
    const int month = DecodeDate(Draw.Month).month;
    const TColor tint = NavigatorMonthTint(month);
    painter.fillRect(Draw.Rect, colour(tint));
    QFont font = painter.font();
    // The month number is as tall as the content area. Qt does not accept a pixel size of 0 or
    // less, hence the lower bound of 1.
    font.setPixelSize(std::max(1, Draw.Rect.height()));
    painter.setFont(font);
    painter.setPen(colour(NavigatorNumberColor(tint)));
    painter.drawText(Draw.Rect, Qt::AlignCenter, QString::number(month));
    Draw.Done = true;
}

// ---- The event balloon.

TCalendarForm::TEventBalloonText TCalendarForm::EventBalloonText(const TSchedulerEvent& Event) const
{
    TEventBalloonText text;
    // The key comes from the event's start and serves twice: it goes into the body, and
    // cxScheduler1MouseMove compares it with the key of the balloon already shown.
    text.Key = BalloonKey(Event.Start());
    text.Title = BalloonTitle(Event.ItemKind() == 4000, Event.Caption(), typesJoin(Event));
    text.Body = BalloonBody(text.Key, BalloonNotes(Event.Data().Message));
    return text;
}

// The key is cleared together with the balloon. If it stayed, moving back onto the same event
// would look like a balloon already showing, and none would appear.
void TCalendarForm::HideEventBalloon()
{
    if (!dm)
        return;
    dm->BalloonItemKey.clear();
    dm->Balloon()->HideBalloon();
}

void TCalendarForm::cxScheduler1MouseLeave()
{
    HideEventBalloon();
}

// Runs on every mouse move, so it does as little as it can: it leaves early while the action is
// off and again when the balloon for this key is already up.
void TCalendarForm::cxScheduler1MouseMove(const QPoint& At, Qt::MouseButtons Buttons)
{
    if (!dm || !actShowEventBalloon || !actShowEventBalloon->isChecked())
        return;
    const THitInfo hit = cxScheduler1->HitTest(At);
    // Off an event, or with the left or right button held, the balloon is put away and its key
    // forgotten.
    if (!hit.OnEvent() || (Buttons & (Qt::LeftButton | Qt::RightButton))) {
        HideEventBalloon();
        return;
    }
    const int kind = hit.Event->ItemKind() > 0 ? hit.Event->ItemKind() : 3000;
    if (kind != 3000 && kind != 4000)
        return;
    const TEventBalloonText text = EventBalloonText(*hit.Event);
    // The same key means the balloon stays where it first appeared instead of following the
    // pointer.
    if (text.Key == dm->BalloonItemKey)
        return;
    dm->BalloonItemKey = text.Key;
    TBalloon* balloon = dm->Balloon();
    // The hit test uses viewport coordinates and the balloon screen coordinates; it points four
    // pixels right of and below the mouse.
    const QPoint screen = cxScheduler1->viewport()->mapToGlobal(At) + QPoint(4, 4);
    const QSize titleSize = balloon->TitleLabel->fontMetrics().size(0, text.Title);
    const QSize textSize = BalloonTextSize(balloon->TextLabel->fontMetrics(), text.Body);
    // This layout only measures the width. Its area runs from -65536 over 1 << 17 = 131072 pixels
    // each way, so no edge of a real screen affects the result.
    const int width =
        LayoutBalloon(screen.x(), screen.y(), titleSize, textSize, 0, QRect(-65536, -65536, 1 << 17, 1 << 17)).Window.width();
    // The last argument depends on the room to the left: at x = 120 with a balloon 200 wide it is
    // 1, at x = 300 it is 0.
    balloon->ShowBalloon(screen.x(), screen.y(), text.Title, text.Body, 0, 30, screen.x() < width ? 1 : 0);
}
