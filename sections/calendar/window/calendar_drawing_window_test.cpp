// The calendar window's own drawing, probed in its picture: the clock's
// hands at 10:50 (and the second clock of a zone 5 hours 30 minutes away),
// a task's bar and pictures, an appointment without a colour in the window
// colour, the resource headers in their title colours, the navigator's
// tinted months and marked days; the balloon over an appointment with
// long notes. Pictures go to build/screenshots/calendar-drawing.png and
// calendar-balloon.png.
#include "sections/calendar/window/calendar_window_test_support.h"

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/balloon.h"
#include "platform/scheduler/date_navigator.h"
#include "platform/scheduler/time_zones.h"
#include "sections/calendar/data/calendar_overlays_scenario.h"
#include "sections/calendar/window/calendar_drawing.h"

#include <QBuffer>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

class CalendarDrawingWindow : public CalendarWindow {
protected:
    // Wednesday 4 March 2026 at 10:50: Ann's and Bob's calendars, a task
    // with its pictures and bar, a birthday, a journal page, appointments.
    void Fill()
    {
        now_ = OverlayDay(2026, 3, 4, 10, 50);
        SetTestClock(now_);
        Exec("INSERT INTO Resources (Caption, ResourceID, Visible, TitleColor) VALUES ('Ann', 'R-Ann', TRUE, 16777215);"
             "INSERT INTO Resources (Caption, ResourceID, Visible, TitleColor) VALUES ('Bob', 'R-Bob', TRUE, 8388608);");
        data_->LoadSchedulerResources();
        module_->Options.OverlayTasksOnCalendar = true;
        module_->Options.OverlayJournalsOnCalendar = true;
        flag_ = AddFlag();
        form_->Kept.IconsOpenClosed = form_->Kept.IconsStatus = form_->Kept.IconsPriority = true;
        form_->Kept.OverlayTaskGauge = true;
        form_->Kept.ShowTasksOtherColor = false;
        AddOverlayTask(*module_, {"Gauge task", OverlayDay(2026, 3, 4, 6), OverlayDay(2026, 3, 4, 8), "R-Ann", false, 0, 0xA0E0A0});
        Exec("UPDATE TaskEvents SET Priority = 'Urgent' WHERE Subject = 'Gauge task'");
        AddOverlayContact(*module_, "Fox, Ada", OverlayDay(1990, 3, 4), 0);
        AddOverlayJournal(*module_, "Trip notes", OverlayDay(2026, 3, 4, 12, 30), OverlayDay(2026, 3, 4));
        control().SetSelectedResourceID(QStringLiteral("R-Ann"));
        EXPECT_GT(AddThroughEditor("Plain", OverlayDay(2026, 3, 4, 9), OverlayDay(2026, 3, 4, 10)), 0);
        control().SetSelectedResourceID(QStringLiteral("R-Bob"));
        EXPECT_GT(AddThroughEditor("Long notes", OverlayDay(2026, 3, 4, 11), OverlayDay(2026, 3, 4, 12)), 0);
        EXPECT_GT(AddThroughEditor("Thursday", OverlayDay(2026, 3, 5, 11), OverlayDay(2026, 3, 5, 12)), 0);
        Exec("UPDATE DayViewEvents SET BackColor = 0");
        Exec("UPDATE DayViewEvents SET flag1 = " + std::to_string(flag_) + " WHERE Subject = 'Plain'");
        Exec("UPDATE DayViewEvents SET Notes = '" + LongNotes().toStdString() + "' WHERE Subject = 'Long notes'");
        data_->RefreshCalendar();
        form_->resize(1000, 800);
        control().SetSelectedResourceID(QStringLiteral("R-Ann"));
        control().GoToDate(OverlayDay(2026, 3, 4), TGoToDateMode::OneDay);
        control().SetGrouping(TSchedulerViewMode::Day, TSchedulerGrouping::Resource);
        QApplication::processEvents();
        control().Relayout();
        control().verticalScrollBar()->setValue(control().DayLayout().TimeToY(5.5 / 24) - control().DayLayout().TimeTop());
    }
    // A flag marker with a red square for its picture.
    int AddFlag()
    {
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(QColor(220, 0, 0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        icon.save(&buffer, "PNG");
        TVelmDBTable& flags = *module_->FlagMarkers;
        flags.Append();
        flags.SetAsWideString("Name", QStringLiteral("Urgent"));
        flags.SetAsInteger("Position", 1);
        flags.SetAsInteger("ShowOnHomePage", 0);
        flags.SetAsInteger("ImageIndex", 0);
        std::unique_ptr<TStream> stream = flags.CreateBlobStream("customicon", TBlobStreamMode::bmWrite);
        stream->Write(png.constData(), png.size());
        flags.StoreBlobStream("customicon", stream.get());
        EXPECT_TRUE(flags.Post());
        return int(flags.GetLastAutoIncValue("id"));
    }
    // Notes of 1,000 characters, words of four letters.
    static QString LongNotes() { return QStringLiteral("word ").repeated(200); }
    QImage picture() { return form_->grab().toImage(); }
    // A point of the view's viewport in the window's picture.
    QPoint inWindow(QPoint ViewportPoint) { return control().viewport()->mapTo(form_, ViewportPoint); }
    const TLaidOutEvent* piece(const QString& Caption)
    {
        for (const TLaidOutEvent& laid : control().LaidOutEvents())
            if (laid.Event->Caption() == Caption)
                return &laid;
        return nullptr;
    }
    // The piece's box on the viewport (the time lines scroll).
    QRect box(const TLaidOutEvent& Piece)
    {
        return Piece.InAllDayBand ? Piece.Rect : Piece.Rect.translated(0, -control().verticalScrollBar()->value());
    }
    static bool near(QColor A, QColor B, int Slack)
    {
        return std::abs(A.red() - B.red()) <= Slack && std::abs(A.green() - B.green()) <= Slack && std::abs(A.blue() - B.blue()) <= Slack;
    }
    // A pixel of the hand's colour at End or one pixel around it.
    static bool handAt(const QImage& Image, QPoint End)
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (Image.pixelColor(End + QPoint(dx, dy)) == QColor(0x44, 0x44, 0x44))
                    return true;
        return false;
    }
    TDateTime now_ = 0;
    int flag_ = 0;
};

TEST_F(CalendarDrawingWindow, TheDayViewShowsTheClockTasksPicturesAndHeaders)
{
    Fill();
    const QImage image = picture();
    ASSERT_TRUE(image.save(screenshotPath("calendar-drawing")));

    // The clock: 36 pixels square, 19 left of the ruler's middle, 2 below its
    // top; at 10:50 the minute hand on step 50 of 60, the hour hand on 22 of 24.
    const int ruler = control().DayLayout().Params().RulerWidth;
    const QPoint corner = ClockTopLeft(0, ruler, 0);
    const QPoint centre = corner + QPoint(kClockSize / 2, kClockSize / 2);
    EXPECT_TRUE(handAt(image, inWindow(HandEnd(centre, 50, 60, kMinuteHandLength))));
    EXPECT_TRUE(handAt(image, inWindow(HandEnd(centre, HourHandStep(10, 50), 24, kHourHandLength))));
    EXPECT_EQ(HourHandStep(10, 50), 22);
    // Where the hands would stand at 10:29 nothing of them is drawn.
    EXPECT_FALSE(handAt(image, inWindow(HandEnd(centre, 29, 60, kMinuteHandLength))));

    // The task: its bar (42 % of the box, more than 7 pixels) in yellow along
    // the bottom, the open picture at its left, the status one beside it.
    const TLaidOutEvent* task = piece("Gauge task");
    ASSERT_NE(task, nullptr);
    const QRect taskBox = box(*task);
    const int bar = TaskBarWidth(42, taskBox.width());
    ASSERT_GT(bar, 7);
    const QColor barPixel = image.pixelColor(inWindow(QPoint(taskBox.left() + bar / 2, taskBox.bottom() - 1)));
    EXPECT_GT(barPixel.red(), 150);
    EXPECT_GT(barPixel.green(), 150);
    EXPECT_LT(barPixel.blue(), 80);
    EXPECT_FALSE(near(image.pixelColor(inWindow(QPoint(taskBox.left() + bar + 4, taskBox.bottom() - 1))), barPixel, 20));
    const auto iconPixel = [&](int Index, QPoint At) {
        const QImage* icon = module_->ImageListSmall->DecodedPicture(Index);
        if (!icon)
            return true;
        for (int y = 0; y < icon->height(); ++y)
            for (int x = 0; x < icon->width(); ++x)
                if (qAlpha(icon->pixel(x, y)) == 255)
                    return image.pixelColor(inWindow(At + QPoint(x, y))) == icon->pixelColor(x, y);
        return true;
    };
    EXPECT_TRUE(iconPixel(92, taskBox.topLeft() + QPoint(2, 2)));
    EXPECT_TRUE(iconPixel(91, taskBox.topLeft() + QPoint(20, 2)));

    // An appointment with colour 0 is filled from the window colour (its
    // gradient starts there), not black.
    const TLaidOutEvent* plain = piece("Plain");
    ASSERT_NE(plain, nullptr);
    const QColor window = ToQColor(ResolveColor(ThemePalette.Window));
    EXPECT_TRUE(near(image.pixelColor(inWindow(box(*plain).topRight() + QPoint(-4, 2))), window, 12));
    EXPECT_FALSE(near(image.pixelColor(inWindow(box(*plain).topRight() + QPoint(-4, 2))), Qt::black, 60));

    // Its flag stands at the text's left edge; the text moved past it.
    EXPECT_EQ(image.pixelColor(inWindow(box(*plain).topLeft() + QPoint(3 + 8, 2 + 8))), QColor(220, 0, 0));

    // The journal page carries its picture at its left.
    const TLaidOutEvent* journal = piece("Trip notes");
    ASSERT_NE(journal, nullptr);
    EXPECT_TRUE(iconPixel(190, box(*journal).topLeft() + QPoint(2, 2)));

    // The headers: Ann is the selected resource, Bob's is navy with a light caption.
    const QRect bob = control().DayLayout().GroupHeaderRect(1);
    EXPECT_EQ(image.pixelColor(inWindow(bob.topLeft() + QPoint(3, 3))), QColor(0, 0, 0x80));
    const QRect ann = control().DayLayout().GroupHeaderRect(0);
    EXPECT_EQ(image.pixelColor(inWindow(ann.topLeft() + QPoint(3, 3))), ToQColor(ResolveColor(ThemePalette.Highlight)));

    // The navigator: a day with events in dark yellow around light yellow
    // (today, the 4th, carries the navigator's frame), March's days on its tint.
    TDateNavigator& navigator = *form_->DateNavigator;
    const QRect marked = navigator.Model().DayRectOf(OverlayDay(2026, 3, 5));
    ASSERT_TRUE(navigator.Model().IsMarked(OverlayDay(2026, 3, 5)));
    EXPECT_EQ(image.pixelColor(navigator.mapTo(form_, marked.topLeft())), ToQColor(NavigatorBoldDayOuter()));
    EXPECT_EQ(image.pixelColor(navigator.mapTo(form_, marked.topLeft() + QPoint(1, 1))),
              ToQColor(NavigatorBoldDayInner(false, ThemePalette)));
    const QRect plainDay = navigator.Model().DayRectOf(OverlayDay(2026, 3, 30));
    EXPECT_TRUE(near(image.pixelColor(navigator.mapTo(form_, plainDay.topLeft() + QPoint(1, 1))), ToQColor(NavigatorMonthTint(3)), 12));
}

TEST_F(CalendarDrawingWindow, ASecondZoneHalfAnHourOffShowsItsOwnMinutes)
{
    Fill();
    // Asia/Kolkata: 5 hours 30 minutes from UTC.
    control().SetAdditionalTimeZone(58, true);
    control().Relayout();
    const int offset = AdditionalTimeZoneOffsetMinutes(58, now_);
    const TDateTime there = now_ + offset / kMinutesPerDay;
    const TimeParts parts = DecodeTime(there);
    ASSERT_NE(parts.minute, 50) << "the zone must stand half an hour off";
    const QImage image = picture();
    const int ruler = control().DayLayout().Params().RulerWidth;
    const QPoint centre = ClockTopLeft(0, ruler, 0) + QPoint(kClockSize / 2, kClockSize / 2);
    EXPECT_TRUE(handAt(image, inWindow(HandEnd(centre, MinuteHandStep(parts.minute), 60, kMinuteHandLength))));
    EXPECT_TRUE(handAt(image, inWindow(HandEnd(centre, HourHandStep(parts.hour, parts.minute), 24, kHourHandLength))));
    // The current zone's clock beside it still shows 10:50.
    const QPoint local = ClockTopLeft(ruler, ruler, 0) + QPoint(kClockSize / 2, kClockSize / 2);
    EXPECT_TRUE(handAt(image, inWindow(HandEnd(local, 50, 60, kMinuteHandLength))));
    EXPECT_EQ(ClockTimeText(there).right(2), parts.hour >= 12 ? "PM" : "AM");
}

TEST_F(CalendarDrawingWindow, TheBalloonShowsTheNotesOnceAndGoesWhenTheMouseLeaves)
{
    Fill();
    control().SetGrouping(TSchedulerViewMode::Day, TSchedulerGrouping::None);
    control().Relayout();
    const TLaidOutEvent* laid = piece("Long notes");
    ASSERT_NE(laid, nullptr);
    const QPoint at = box(*laid).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), control().viewport()->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(control().viewport(), &move);
    TBalloon* balloon = module_->Balloon();
    ASSERT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->TitleLabel->text(), "Long notes");
    // 400 of the 1,000 characters and ".....", wrapped at 90 columns.
    const QString shown = balloon->TextLabel->text();
    EXPECT_TRUE(QString(shown).remove(QStringLiteral("\r\n")).endsWith(LongNotes().left(400) + ".....")) << shown.toStdString();
    for (const QString& line : shown.split(QRegularExpression(QStringLiteral("\r?\n"))))
        EXPECT_LE(line.size(), 90);
    EXPECT_EQ(balloon->HideTimer->interval(), 30000);
    EXPECT_EQ(module_->BalloonItemKey, BalloonKey(laid->Event->Start()));
    ASSERT_TRUE(balloon->grab().toImage().save(screenshotPath("calendar-balloon")));
    // Moving within the event shows nothing new; leaving hides it.
    balloon->TitleLabel->setText(QStringLiteral("kept"));
    QMouseEvent again(QEvent::MouseMove, QPointF(at + QPoint(2, 0)), control().viewport()->mapToGlobal(QPointF(at + QPoint(2, 0))),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control().viewport(), &again);
    EXPECT_EQ(balloon->TitleLabel->text(), "kept");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control().viewport(), &leave);
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_TRUE(module_->BalloonItemKey.isEmpty());
    // With "Show Event Balloon" off nothing shows.
    form_->actShowEventBalloon->trigger();
    EXPECT_FALSE(form_->Kept.ShowEventBalloon);
    QApplication::sendEvent(control().viewport(), &move);
    EXPECT_FALSE(balloon->isVisible());
}

}  // namespace

namespace {

// The search bar starts in the bottom dock; where the user put it and its
// boxes' choices come back with the window.
TEST_F(CalendarWindow, TheSearchBarKeepsItsDockAndChoices)
{
    ASSERT_NE(form_->MainWindow(), nullptr);
    EXPECT_EQ(form_->MainWindow()->toolBarArea(form_->tbQuickSearch), Qt::BottomToolBarArea);
    form_->MainWindow()->addToolBar(Qt::TopToolBarArea, form_->tbQuickSearch);
    form_->cbAppSearchField->setCurrentIndex(1);
    form_->cbAppSearchOperator->setCurrentIndex(2);
    form_->cbAppFieldsSearchTerm->setText(QStringLiteral("Review"));
    form_->close();
    form_ = new TCalendarForm;
    form_->show();
    EXPECT_EQ(form_->MainWindow()->toolBarArea(form_->tbQuickSearch), Qt::TopToolBarArea);
    EXPECT_EQ(form_->cbAppSearchField->currentText(), "Comments");
    EXPECT_EQ(form_->cbAppSearchOperator->currentText(), "Ends with");
    EXPECT_EQ(form_->cbAppFieldsSearchTerm->text(), "Review");
    EXPECT_TRUE(form_->actFindFirst->isEnabled());
    EXPECT_EQ(form_->actFindFirst->shortcut(), QKeySequence(QStringLiteral("Ctrl+F3")));
    EXPECT_EQ(form_->actFindNext->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_FALSE(form_->actFirstAppointment->isVisible());
    EXPECT_FALSE(form_->actLastAppointment->isVisible());
}

}  // namespace
