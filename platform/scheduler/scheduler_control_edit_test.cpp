// The scheduler control's owner hooks and clipboard: an owner's drawing
// takes the parts it says it painted, the event text and work-time
// questions reach the views, a drag and a resize with the mouse, and cut,
// copy and paste through the clipboard's JSON (read back by Python).
#include "platform/scheduler/scheduler_control.h"

#include "platform/scheduler/scheduler_clipboard.h"
#include "platform/scheduler/scheduler_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives each test an empty storage and a control showing Monday 21 to Friday 25 December 2026. The
// helpers turn days, minutes and events into viewport points, so the tests can press and sample
// pixels where the layout really put things.
class SchedulerControlEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        control_.resize(700, 700);
        control_.SetStorage(&storage_);
        control_.ShowDays(At(2026, 12, 21), 5);
    }
    // Grabbing paints the viewport into an image, which also runs the owner's drawing functions.
    QImage picture() { return control_.viewport()->grab().toImage(); }
    // Presses at From, moves past the drag distance and releases at To.
    void drag(QPoint From, QPoint To)
    {
        QWidget* surface = control_.viewport();
        QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, From);
        // A move event names no button of its own; the held left button goes in the argument after
        // it, and without it this would be a plain hover. The 8 pixels down start the drag before
        // the jump to the target.
        QMouseEvent first(QEvent::MouseMove, QPointF(From + QPoint(0, 8)), surface->mapToGlobal(QPointF(From + QPoint(0, 8))),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &first);
        QMouseEvent second(QEvent::MouseMove, QPointF(To), surface->mapToGlobal(QPointF(To)), Qt::NoButton, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(surface, &second);
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, To);
    }
    // The centre of the day view's cell of Day at Minutes (the view scrolled to the top).
    QPoint cellCentre(TDateTime Day, int Minutes)
    {
        // Layout rectangles count from the top of the whole day, so the scroll position is
        // subtracted to get a viewport point. With 30-minute rows, minute 90 is row 3. A day that
        // is not shown gives a null point.
        const TDayViewLayout& layout = control_.DayLayout();
        for (int column = 0; column < layout.ColumnCount(); ++column)
            if (layout.Day(column) == Day)
                return layout.CellRect(column, Minutes / layout.Params().TimeScale).center()
                       - QPoint(0, control_.verticalScrollBar()->value());
        return {};
    }
    // Returns the event's first laid-out piece in viewport coordinates, or an empty rectangle if
    // the event has none. An event laid out in several pieces would need more than this.
    QRect shownRect(const TSchedulerEvent* Event)
    {
        for (const TLaidOutEvent& piece : control_.LaidOutEvents())
            if (piece.Event == Event)
                return piece.Rect.translated(0, -control_.verticalScrollBar()->value());
        return {};
    }

    // Declared before the control, which is given its address, so that it is destroyed after the
    // control.
    TSchedulerStorage storage_;
    TSchedulerControl control_;
};

TEST_F(SchedulerControlEdit, TheOwnersPaintingReplacesWhatItSaysItPainted)
{
    TSchedulerEvent* event = AddEvent(storage_, "Review", At(2026, 12, 22, 1, 0), At(2026, 12, 22, 3, 0));
    int eventCalls = 0, topCalls = 0, hourCalls = 0;
    control_.OnCustomDrawEvent = [&](QPainter& Painter, TSchedulerEventDraw& Draw) {
        ++eventCalls;
        EXPECT_EQ(Draw.Event, event);
        // This is the text after OnGetEventDisplayText, set further down, has added its suffix:
        // the drawing function receives the finished text, not the bare caption.
        EXPECT_EQ(Draw.Text, "Review [Meeting]");
        Painter.fillRect(Draw.Rect, QColor(0, 200, 0));
        // Tells the control that the background is painted. If it were painted again, the green
        // sampled below would be gone.
        Draw.BackgroundDone = true;
    };
    control_.OnCustomDrawTimeRulerTop = [&](QPainter& Painter, const TSchedulerRulerTopDraw& Draw) {
        ++topCalls;
        // With a single time zone the ruler has one column, so the rectangle for the other zone is
        // empty.
        EXPECT_TRUE(Draw.Other.isEmpty());
        Painter.fillRect(Draw.Current, QColor(200, 0, 0));
        return true;
    };
    control_.OnCustomDrawTimeRulerHour = [&](QPainter& Painter, const TSchedulerRulerHourDraw& Draw) {
        ++hourCalls;
        EXPECT_EQ(Draw.LinesPerHour, 2);
        // The hour is padded to two digits with a zero, so 3 gives "03:00".
        EXPECT_EQ(Draw.HourText, QStringLiteral("%1:00").arg(Draw.Hour, 2, 10, QLatin1Char('0')));
        Painter.fillRect(Draw.Rect, QColor(0, 0, 200));
        return true;
    };
    control_.OnGetEventDisplayText = [](const TSchedulerEvent&, const QString& Text) { return Text + " [Meeting]"; };
    // At the top of the day the event at 01:00 and the first hours lie inside the picture.
    control_.verticalScrollBar()->setValue(0);
    const QImage image = picture();
    EXPECT_GT(eventCalls, 0);
    // One picture paints the ruler's top cell once. The hours are checked with a lower bound,
    // since their number depends on the row height.
    EXPECT_EQ(topCalls, 1);
    EXPECT_GT(hourCalls, 10);
    const QRect box = shownRect(event);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_EQ(image.pixelColor(box.center() + QPoint(0, 12)), QColor(0, 200, 0));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(5, control_.DayLayout().TimeTop() + 5), QColor(0, 0, 200));
    // With the second zone the top cell has both columns and the hours are the control's.
    hourCalls = 0;
    // The hour function stays set, so the zero calls expected at the end show that the control no
    // longer asks it. QRect::right() is the last pixel inside, hence the + 1 for two columns that
    // touch.
    control_.OnCustomDrawTimeRulerTop = [&](QPainter&, const TSchedulerRulerTopDraw& Draw) {
        EXPECT_FALSE(Draw.Other.isEmpty());
        EXPECT_EQ(Draw.Other.right() + 1, Draw.Current.left());
        return true;
    };
    control_.SetAdditionalTimeZone(30, true);
    control_.Relayout();
    picture();
    EXPECT_EQ(hourCalls, 0);
}

TEST_F(SchedulerControlEdit, TheWorkTimeQuestionColoursEachSlot)
{
    // Returning true makes this the final answer, so the control's own hours play no part: 02:00
    // to 02:59 is work and the rest is not.
    control_.OnIsWorkTime = [](const QString&, TDateTime Time, bool& Work) {
        Work = DecodeTime(Time).hour == 2;
        return true;
    };
    // The colours are fixed so that the test does not depend on the desktop's theme. Work slots
    // are expected in exactly the Base colour.
    QPalette colours = control_.palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Button, QColor(200, 200, 200));
    control_.setPalette(colours);
    control_.verticalScrollBar()->setValue(0);
    const QImage image = picture();
    const QColor work = Qt::white;
    // Minutes 120 and 240 are rows 4 and 8 of Monday's column. The storage is empty, so no event
    // covers either cell.
    const QPoint two = cellCentre(At(2026, 12, 21), 120);
    const QPoint four = cellCentre(At(2026, 12, 21), 240);
    EXPECT_EQ(image.pixelColor(two), work);
    EXPECT_NE(image.pixelColor(four), work);
    EXPECT_TRUE(control_.IsWorkTime(QString(), At(2026, 12, 21, 2, 30)));
    EXPECT_FALSE(control_.IsWorkTime(QString(), At(2026, 12, 21, 10, 0)));
    // Without an answer of the owner the control's own hours decide.
    control_.OnIsWorkTime = {};
    // The hours are fractions of a day: 9.0 / 24 is 0.375. The times below probe both ends, with
    // 09:00 inside and 17:00 already outside, and then noon on a day that is not worked.
    control_.SetWorkTime(0x3E, 9.0 / 24, 17.0 / 24);
    EXPECT_FALSE(control_.IsWorkTime(QString(), At(2026, 12, 21, 8, 59)));
    EXPECT_TRUE(control_.IsWorkTime(QString(), At(2026, 12, 21, 9, 0)));
    EXPECT_FALSE(control_.IsWorkTime(QString(), At(2026, 12, 21, 17, 0)));
    EXPECT_FALSE(control_.IsWorkTime(QString(), At(2026, 12, 20, 12, 0)));  // a Sunday
}

TEST_F(SchedulerControlEdit, TheMouseMovesAnEventAndStretchesIt)
{
    TSchedulerEvent* event = AddEvent(storage_, "Review", At(2026, 12, 22, 1, 0), At(2026, 12, 22, 2, 0));
    int asked = 0, sized = 0;
    // Counts the question and allows the drag in one expression, as the count is above zero once
    // it is raised.
    control_.OnBeforeDragEvent = [&](TSchedulerEvent&) { return ++asked > 0; };
    control_.OnAfterSizingEvent = [&](TSchedulerEvent*) { ++sized; };
    control_.verticalScrollBar()->setValue(0);
    // Minute 90 is the 01:30 row. The cell dropped on gives the new start, and the event keeps its
    // hour, so it ends at 02:30 on the new day.
    drag(shownRect(event).center(), cellCentre(At(2026, 12, 24), 90));
    EXPECT_EQ(asked, 1);
    EXPECT_NEAR(event->Start(), At(2026, 12, 24, 1, 30), 1e-6);
    EXPECT_NEAR(event->Finish(), At(2026, 12, 24, 2, 30), 1e-6);
    // Its bottom edge, half an hour further.
    const QRect box = shownRect(event);
    // One pixel above the bottom is still the edge that resizes. The drop cell is included: minute
    // 150 is the 02:30 row, whose end, 03:00, becomes the finish while the start stays.
    drag(QPoint(box.center().x(), box.bottom() - 1), cellCentre(At(2026, 12, 24), 150));
    EXPECT_EQ(sized, 1);
    EXPECT_NEAR(event->Start(), At(2026, 12, 24, 1, 30), 1e-6);
    EXPECT_NEAR(event->Finish(), At(2026, 12, 24, 3, 0), 1e-6);
}

TEST_F(SchedulerControlEdit, CutCopyAndPasteGoThroughOurOwnClipboardType)
{
    TSchedulerEvent* event = AddEvent(storage_, "Review \u00fcber", At(2026, 12, 22, 10, 0), At(2026, 12, 22, 11, 30));
    {
        // The values are edited in a copy and handed back through ModifyEvent. The item and event
        // ids are filled in so that the paste below can be seen to drop them, while Type has to
        // survive.
        TSchedulerEventData values = event->Data();
        values.Message = "Bring the slides";
        values.ResourceID = "R1";
        values.Extension.ItemId = 7;
        values.Extension.ItemKind = 3000;
        values.Extension.EventId = "guid-1";
        values.Extension.Type = 3;
        storage_.ModifyEvent(event, values);
    }
    // Plain text on the clipboard is not ours.
    QApplication::clipboard()->setText("not events");
    EXPECT_FALSE(TSchedulerControl::CanPaste());
    EXPECT_TRUE(control_.PasteEvents().empty());
    ASSERT_TRUE(control_.CopyEvents({event}));
    EXPECT_TRUE(TSchedulerControl::CanPaste());
    const QByteArray json = QApplication::clipboard()->mimeData()->data(kSchedulerEventsMimeType);

    // Python reads the values.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("events.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    // Closed before Python starts, so that the buffered bytes are in the file when it reads it.
    file.close();
    QProcess python;
    // The file name after the script becomes sys.argv[1]. Parsing with fromisoformat checks that
    // the dates are ISO text, and 10:00 to 11:30 has to come out as 90 minutes.
    python.start("/usr/bin/python3",
                 {"-c", "import json,sys,datetime\n"
                        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                        "e=d['Events'][0]\n"
                        "s=datetime.datetime.fromisoformat(e['Start']); f=datetime.datetime.fromisoformat(e['Finish'])\n"
                        "print(d['Format'], e['Caption'], e['Message'], s.isoformat(), int((f-s).total_seconds()//60), "
                        "e['ResourceID'], e['ItemKind'], e['Type'], e['EventID'], sep='|')",
                  file.fileName()});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QString::fromUtf8("zentavo-scheduler-events|Review \u00fcber|Bring the slides|2026-12-22T10:00:00|90|R1|3000|3|guid-1"));

    // Pasted on the selection: a new event on that time and resource, without ids.
    int inserted = 0;
    storage_.OnEventInserted = [&](TSchedulerEvent&) { ++inserted; };
    // The selection is half an hour long and the event 90 minutes. Only the selection's start
    // counts, so the copy runs from 14:00 to 15:30.
    control_.SetSelection(At(2026, 12, 29, 14, 0), At(2026, 12, 29, 14, 30), false);
    control_.SetSelectedResourceID("R2");
    const std::vector<TSchedulerEvent*> pasted = control_.PasteEvents();
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(inserted, 1);
    const TSchedulerEventData& copy = pasted.front()->Data();
    EXPECT_EQ(copy.Caption, event->Caption());
    EXPECT_EQ(copy.Message, "Bring the slides");
    EXPECT_EQ(copy.Start, At(2026, 12, 29, 14, 0));
    EXPECT_EQ(copy.Finish, At(2026, 12, 29, 15, 30));
    EXPECT_EQ(copy.ResourceID, "R2");
    EXPECT_EQ(copy.Extension.ItemId, -1);
    EXPECT_TRUE(copy.Extension.EventId.isEmpty());
    EXPECT_EQ(copy.Extension.Type, 3);
    EXPECT_EQ(storage_.EventCount(), 2);
    EXPECT_EQ(control_.SelectedEvents(), pasted);

    // The owner may refuse; a cut takes the event away.
    control_.OnPasteEvent = [](TSchedulerEventData&) { return false; };
    EXPECT_TRUE(control_.PasteEvents().empty());
    // The paste question does not concern a cut. Of the two events the pasted copy remains, and
    // the cut one can still be pasted from the clipboard.
    ASSERT_TRUE(control_.CutEvents({event}));
    EXPECT_EQ(storage_.EventCount(), 1);
    EXPECT_TRUE(TSchedulerControl::CanPaste());
    EXPECT_FALSE(control_.CutEvents({}));
    // JSON of another format and text that is no JSON both read as an empty list, which
    // PasteEvents takes as nothing to paste.
    EXPECT_TRUE(SchedulerEventsFromJson("{\"Format\":\"other\",\"Events\":[]}").empty());
    EXPECT_TRUE(SchedulerEventsFromJson("broken").empty());
}

}  // namespace
