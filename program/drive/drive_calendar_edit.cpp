// The driver's gestures on calendar events, each done as a user does it
// (the mouse on the scheduler's view, the window's commands, the search
// bar):
//   calendar drag SUBJECT DATE HH:MM [resource ID]  the event dragged in the
//                          day view onto that day's cell (of the resource's
//                          column): "DRAGGED <subject> <start> <finish> resource=<id>"
//                          or "NOT DRAGGED <subject>"
//   calendar resize SUBJECT start|end HH:MM  its top or bottom edge dragged
//                          to that time: "RESIZED <subject> <start> <finish>"
//                          or "NOT RESIZED <subject>"
//   calendar copy SUBJECT  "Copy Appointment" on the event: "COPIED <subject> clipboard=<n>"
//   calendar cut SUBJECT   "Cut Appointment": "CUT <subject> gone|kept clipboard=<n>"
//                          (n: the events our clipboard type holds)
//   calendar paste DATE HH:MM  "Paste Appointment" with that time selected:
//                          "PASTED <subject> <start> <finish> resource=<id> id=<n>"
//                          per new event, or "NOT PASTED"
//   calendar clipboard     "CLIPBOARD <json>" (our type's JSON, or empty)
//   calendar key KEY       the key pressed in the scheduler: "KEY <key> selected=<subjects>"
//   calendar find first|next subject|comments starts|contains|ends TEXT
//                          the search bar filled and "Find First" or "Find
//                          Next": "FOUND <subject> <start>" or the message
//   calendar hover SUBJECT the mouse resting on the event: "BALLOON <title>"
//                          and "BALLOONTEXT <text, line breaks as \n>", or "NO BALLOON"
//   calendar popup SUBJECT [CAPTION]  a right click on the event: "POPUP <entries
//                          as shown, "-" a separator, "(x)" a disabled one,
//                          joined by " | ">"; with CAPTION that entry chosen
#include "program/drive/drive_calendar_edit.h"

#include "app/datamodule/dm.h"
#include "foundation/dialogs/balloon.h"
#include "program/drive/drive.h"
#include "program/drive/drive_calendar_times.h"
#include "program/drive/drive_words.h"
#include "platform/scheduler/scheduler_clipboard.h"
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/window/calendar_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <set>

namespace {

TSchedulerControl* scheduler() { return CalendarForm->cxScheduler1; }

TSchedulerEvent* eventNamed(const QString& Subject)
{
    TSchedulerStorage* storage = dm ? dm->SchedulerDBStorage() : nullptr;
    for (int i = 0; storage && i < storage->EventCount(); ++i)
        if (storage->Event(i)->Caption() == Subject)
            return storage->Event(i);
    return nullptr;
}

// The event of that item id and kind as the store holds it now (a write
// may have reloaded the store).
TSchedulerEvent* eventOf(int Id, int Kind)
{
    TSchedulerStorage* storage = dm ? dm->SchedulerDBStorage() : nullptr;
    for (int i = 0; storage && i < storage->EventCount(); ++i)
        if (storage->Event(i)->ItemId() == Id && storage->Event(i)->ItemKind() == Kind)
            return storage->Event(i);
    return nullptr;
}

// The event's box on screen (viewport pixels), after the view went to its day.
QRect shownBox(const TSchedulerEvent* Event)
{
    TSchedulerControl* control = scheduler();
    for (const TLaidOutEvent& piece : control->LaidOutEvents()) {
        if (piece.Event != Event)
            continue;
        if (control->DayViewActive() && !piece.InAllDayBand)
            return piece.Rect.translated(0, -control->verticalScrollBar()->value());
        return piece.Rect;
    }
    return {};
}

// The centre of the day view's time cell of Day at TimeOfDay in the column of
// ResourceID (any column of the day when empty).
std::optional<QPoint> cellPoint(TDateTime Day, TDateTime TimeOfDay, const QString& ResourceID)
{
    TSchedulerControl* control = scheduler();
    const TDayViewLayout& layout = control->DayLayout();
    const int minutes = static_cast<int>(std::lround(TimeOfDay * kMinutesPerDay));
    for (int column = 0; column < layout.ColumnCount(); ++column) {
        if (layout.Day(column) != Day || (!ResourceID.isEmpty() && layout.ColumnResourceID(column) != ResourceID))
            continue;
        for (int line = 0; line < layout.LineCount(); ++line)
            if (layout.LineMinutes(line) <= minutes && minutes < layout.LineMinutes(line) + layout.Params().TimeScale)
                return layout.CellRect(column, line).center() - QPoint(0, control->verticalScrollBar()->value());
    }
    return std::nullopt;
}

void mouseMove(QWidget* Surface, QPoint At, Qt::MouseButtons Buttons)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(At), Surface->mapToGlobal(QPointF(At)), Qt::NoButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(Surface, &move);
}

// A press at From, the mouse moved past the drag distance, the release at To.
void mouseDrag(QPoint From, QPoint To)
{
    QWidget* surface = scheduler()->viewport();
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, From);
    const QPoint step = From + (To == From ? QPoint(0, 1) : QPoint(0, 0));
    mouseMove(surface, step + QPoint(QApplication::startDragDistance() + 1, 0), Qt::LeftButton);
    mouseMove(surface, To, Qt::LeftButton);
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, To);
}

int clipboardEvents()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QLatin1String(kSchedulerEventsMimeType)))
        return 0;
    return static_cast<int>(SchedulerEventsFromJson(mime->data(QLatin1String(kSchedulerEventsMimeType))).size());
}

// The view on the event's day (and Other, when given), the event selected.
void showAndSelect(TSchedulerEvent* Event, std::optional<TDateTime> Other = std::nullopt)
{
    TSchedulerControl* control = scheduler();
    std::vector<TDateTime> days = {std::floor(Event->Start())};
    if (Other)
        days.push_back(std::floor(*Other));
    control->ShowDays(days);
    control->SelectEvent(Event);
    control->MakeEventVisible(Event);
    CalendarForm->UpdateCalendarActions();
}

void drag(TDriveContext& Context, const QStringList& Words)
{
    const auto day = Words.size() > 2 ? DriveReadDate(Words[2]) : std::nullopt;
    const auto time = Words.size() > 3 ? DriveReadTime(Words[3]) : std::nullopt;
    const bool byResource = Words.size() > 5 && Words[4] == QLatin1String("resource");
    if (!day || !time || (Words.size() > 4 && !byResource))
        return Context.Fail(QStringLiteral("calendar drag needs SUBJECT YYYY-MM-DD HH:MM [resource ID]"));
    TSchedulerEvent* event = eventNamed(Words[1]);
    if (!event)
        return Context.Fail(QStringLiteral("calendar drag: no event ") + Words[1]);
    const QString resource = byResource ? Words[5] : QString();
    if (byResource)
        CalendarForm->SelectResource(resource);
    const int id = event->ItemId(), kind = event->ItemKind();
    showAndSelect(event, *day);
    const QRect box = shownBox(event);
    const auto target = cellPoint(*day, *time, resource);
    if (box.isEmpty() || !target)
        return Context.Fail(QStringLiteral("calendar drag: the event or the target cell is not shown"));
    const TSchedulerEventData before = event->Data();
    mouseDrag(box.center(), *target);
    TSchedulerEvent* now = eventOf(id, kind);
    if (!now || (now->Data().Start == before.Start && now->Data().ResourceID == before.ResourceID))
        return Context.Print(QStringLiteral("NOT DRAGGED ") + DriveShownWord(Words[1]));
    Context.Print(QStringLiteral("DRAGGED %1 %2 %3 resource=%4")
                      .arg(DriveShownWord(Words[1]), DriveMomentText(now->Start()), DriveMomentText(now->Finish()),
                           now->Data().ResourceID));
}

void resize(TDriveContext& Context, const QStringList& Words)
{
    const bool top = Words.size() > 2 && Words[2] == QLatin1String("start");
    const bool bottom = Words.size() > 2 && Words[2] == QLatin1String("end");
    const auto time = Words.size() > 3 ? DriveReadTime(Words[3]) : std::nullopt;
    if ((!top && !bottom) || !time)
        return Context.Fail(QStringLiteral("calendar resize needs SUBJECT start|end HH:MM"));
    TSchedulerEvent* event = eventNamed(Words[1]);
    if (!event)
        return Context.Fail(QStringLiteral("calendar resize: no event ") + Words[1]);
    const int id = event->ItemId(), kind = event->ItemKind();
    showAndSelect(event);
    const QRect box = shownBox(event);
    const TSchedulerControl* control = scheduler();
    // The finish is the end of the cell dropped on.
    const TDateTime cell = control->TimeScale() / kMinutesPerDay;
    const QString resource = control->DayLayout().Grouped() ? event->Data().ResourceID : QString();
    const auto target = cellPoint(std::floor(event->Start()), top ? *time : *time - cell, resource);
    if (box.isEmpty() || !target)
        return Context.Fail(QStringLiteral("calendar resize: the event or the target cell is not shown"));
    const TSchedulerEventData before = event->Data();
    mouseDrag(QPoint(box.center().x(), top ? box.top() + 1 : box.bottom() - 1), *target);
    TSchedulerEvent* now = eventOf(id, kind);
    if (!now || (now->Start() == before.Start && now->Finish() == before.Finish))
        return Context.Print(QStringLiteral("NOT RESIZED ") + DriveShownWord(Words[1]));
    Context.Print(QStringLiteral("RESIZED %1 %2 %3")
                      .arg(DriveShownWord(Words[1]), DriveMomentText(now->Start()), DriveMomentText(now->Finish())));
}

void copyOrCut(TDriveContext& Context, const QStringList& Words, bool Cut)
{
    if (Words.size() < 2)
        return Context.Fail(QStringLiteral("calendar copy|cut needs SUBJECT"));
    TSchedulerEvent* event = eventNamed(Words[1]);
    if (!event)
        return Context.Fail(QStringLiteral("calendar copy|cut: no event ") + Words[1]);
    showAndSelect(event);
    QAction* action = Cut ? CalendarForm->actCutAppointment : CalendarForm->actCopyAppointment;
    if (action->isVisible() && action->isEnabled())
        action->trigger();
    if (!Cut)
        return Context.Print(QStringLiteral("COPIED %1 clipboard=%2").arg(DriveShownWord(Words[1])).arg(clipboardEvents()));
    Context.Print(QStringLiteral("CUT %1 %2 clipboard=%3")
                      .arg(DriveShownWord(Words[1]), eventNamed(Words[1]) ? QStringLiteral("kept") : QStringLiteral("gone"))
                      .arg(clipboardEvents()));
}

void paste(TDriveContext& Context, const QStringList& Words)
{
    const auto day = Words.size() > 1 ? DriveReadDate(Words[1]) : std::nullopt;
    const auto time = Words.size() > 2 ? DriveReadTime(Words[2]) : std::nullopt;
    if (!day || !time)
        return Context.Fail(QStringLiteral("calendar paste needs YYYY-MM-DD HH:MM"));
    TSchedulerControl* control = scheduler();
    TSchedulerStorage* storage = dm->SchedulerDBStorage();
    std::set<const TSchedulerEvent*> before;
    for (int i = 0; i < storage->EventCount(); ++i)
        before.insert(storage->Event(i));
    control->ShowDays(*day, 1);
    control->ClearEventSelection();
    control->SetSelection(*day + *time, *day + *time + control->TimeScale() / kMinutesPerDay, false);
    CalendarForm->UpdateCalendarActions();
    QAction* action = CalendarForm->actPasteAppointment;
    if (action->isVisible() && action->isEnabled())
        action->trigger();
    bool any = false;
    for (int i = 0; i < storage->EventCount(); ++i) {
        const TSchedulerEvent* event = storage->Event(i);
        if (before.count(event))
            continue;
        any = true;
        Context.Print(QStringLiteral("PASTED %1 %2 %3 resource=%4 id=%5")
                          .arg(DriveShownWord(event->Caption()), DriveMomentText(event->Start()), DriveMomentText(event->Finish()),
                               event->Data().ResourceID)
                          .arg(event->ItemId()));
    }
    if (!any)
        Context.Print(QStringLiteral("NOT PASTED"));
}

void find(TDriveContext& Context, const QStringList& Words)
{
    const QStringList fields = {QStringLiteral("subject"), QStringLiteral("comments")};
    const QStringList operators = {QStringLiteral("starts"), QStringLiteral("contains"), QStringLiteral("ends")};
    const bool next = Words.size() > 1 && Words[1] == QLatin1String("next");
    if (Words.size() < 5 || (!next && Words[1] != QLatin1String("first")) || !fields.contains(Words[2])
        || !operators.contains(Words[3]))
        return Context.Fail(QStringLiteral("calendar find needs first|next subject|comments starts|contains|ends TEXT"));
    CalendarForm->cbAppSearchField->setCurrentIndex(static_cast<int>(fields.indexOf(Words[2])));
    CalendarForm->cbAppSearchOperator->setCurrentIndex(static_cast<int>(operators.indexOf(Words[3])));
    CalendarForm->cbAppFieldsSearchTerm->setText(Words.mid(4).join(QLatin1Char(' ')));
    scheduler()->ClearEventSelection();
    CalendarForm->UpdateCalendarActions();
    QAction* action = next ? CalendarForm->actFindNext : CalendarForm->actFindFirst;
    if (action->isEnabled())
        action->trigger();
    const auto selected = scheduler()->SelectedEvents();
    if (selected.empty())
        return Context.Print(QStringLiteral("NOT FOUND"));
    Context.Print(QStringLiteral("FOUND %1 %2").arg(DriveShownWord(selected.front()->Caption()), DriveMomentText(selected.front()->Start())));
}

void hover(TDriveContext& Context, const QStringList& Words)
{
    if (Words.size() < 2)
        return Context.Fail(QStringLiteral("calendar hover needs SUBJECT"));
    TSchedulerEvent* event = eventNamed(Words[1]);
    if (!event)
        return Context.Fail(QStringLiteral("calendar hover: no event ") + Words[1]);
    TSchedulerControl* control = scheduler();
    control->ShowDays(std::floor(event->Start()), 1);
    control->MakeEventVisible(event);
    CalendarForm->HideEventBalloon();
    const QRect box = shownBox(event);
    if (box.isEmpty())
        return Context.Fail(QStringLiteral("calendar hover: the event is not shown"));
    mouseMove(control->viewport(), box.center(), Qt::NoButton);
    TBalloon* balloon = dm->Balloon();
    if (!balloon->isVisible())
        return Context.Print(QStringLiteral("NO BALLOON"));
    Context.Print(QStringLiteral("BALLOON ") + balloon->TitleLabel->text());
    QString text = balloon->TextLabel->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    Context.Print(QStringLiteral("BALLOONTEXT ") + text);
}

// A right click on the event, as a user gives it.
void popup(TDriveContext& Context, const QStringList& Words)
{
    TSchedulerEvent* event = eventNamed(Words.value(1));
    if (!event)
        return Context.Fail(QStringLiteral("calendar popup: no event ") + Words.value(1));
    TSchedulerControl* control = scheduler();
    control->ShowDays(std::floor(event->Start()), 1);
    control->MakeEventVisible(event);
    const QRect box = shownBox(event);
    if (box.isEmpty())
        return Context.Fail(QStringLiteral("calendar popup: the event is not shown"));
    QWidget* viewport = control->viewport();
    QTest::mousePress(viewport, Qt::RightButton, {}, box.center());
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, box.center(), viewport->mapToGlobal(box.center()));
    QApplication::sendEvent(viewport, &menuEvent);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, box.center());
    QMenu* menu = CalendarForm->pmDayView;
    if (!menu || !menu->isVisible())
        return Context.Fail(QStringLiteral("calendar popup: no menu shows"));
    QStringList entries;
    QAction* chosen = nullptr;
    for (QAction* entry : menu->actions()) {
        if (!entry->isVisible())
            continue;
        if (entry->isSeparator()) {
            entries << QStringLiteral("-");
            continue;
        }
        entries << (entry->isEnabled() ? entry->text() : QStringLiteral("(%1)").arg(entry->text()));
        if (Words.size() > 2 && entry->text() == Words.mid(2).join(QLatin1Char(' ')))
            chosen = entry;
    }
    Context.Print(QStringLiteral("POPUP ") + entries.join(QStringLiteral(" | ")));
    menu->hide();
    if (Words.size() <= 2)
        return;
    if (!chosen || !chosen->isEnabled() || chosen->menu())
        return Context.Fail(QStringLiteral("calendar popup: no enabled entry ") + Words.mid(2).join(QLatin1Char(' ')));
    chosen->trigger();
}

}  // namespace

bool DriveCalendarEdit(TDriveContext& Context, const QStringList& Words)
{
    const QString what = Words.value(0);
    if (what == QLatin1String("drag"))
        drag(Context, Words);
    else if (what == QLatin1String("resize"))
        resize(Context, Words);
    else if (what == QLatin1String("copy"))
        copyOrCut(Context, Words, false);
    else if (what == QLatin1String("cut"))
        copyOrCut(Context, Words, true);
    else if (what == QLatin1String("paste"))
        paste(Context, Words);
    else if (what == QLatin1String("clipboard")) {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        const QByteArray json = mime ? mime->data(QLatin1String(kSchedulerEventsMimeType)) : QByteArray();
        Context.Print(QStringLiteral("CLIPBOARD ") + QString::fromUtf8(json));
    } else if (what == QLatin1String("key")) {
        const QKeySequence sequence(Words.mid(1).join(QLatin1Char(' ')));
        if (sequence.isEmpty())
            return Context.Fail(QStringLiteral("calendar key needs a key")), true;
        scheduler()->setFocus();
        QTest::keyClick(scheduler(), sequence[0].key(), sequence[0].keyboardModifiers());
        QStringList selected;
        for (const TSchedulerEvent* event : scheduler()->SelectedEvents())
            selected << DriveShownWord(event->Caption());
        Context.Print(QStringLiteral("KEY %1 selected=%2").arg(sequence.toString(), selected.join(QLatin1Char(','))));
    } else if (what == QLatin1String("find"))
        find(Context, Words);
    else if (what == QLatin1String("hover"))
        hover(Context, Words);
    else if (what == QLatin1String("popup"))
        popup(Context, Words);
    else
        return false;
    return true;
}
