// The calendar window's detail pane: the card of the selected appointment
// and resource from the program's templates, the comments of each kind
// saved to its row under its right, and the Links tab of the selection.
#include "sections/calendar/window/calendar_window_test_support.h"

#include "sections/calendar/data/calendar_overlays_scenario.h"
#include "sections/finance/frame/preview_card.h"

#include "app/links/related_links_list.h"
#include "app/fulltext/index_tables.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "testing/support/html_reference.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextBrowser>

namespace {

// Adds three steps to the window fixture: selecting an event as a user would, typing and saving a
// comment, and reading a row back by SQL. The tests compare the form's state with the row, so a
// save that only looked done would show.
class CalendarDetails : public CalendarWindow {
protected:
    // Goes to the event's date first, so that it lies in the shown range when it is selected, and
    // then lets waiting events run so the pane catches up. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void select(const QString& Subject)
    {
        TSchedulerEvent* event = Find(Subject);
        ASSERT_NE(event, nullptr) << Subject.toStdString();
        control().GoToDate(event->Start());
        control().SelectEvent(event);
        QApplication::processEvents();
    }
    // Types Text into the comments editor and runs "Save" when it is offered.
    bool typeAndSave(const QString& Text)
    {
        TNoteEditForm* editor = form_->FCommentsEditor;
        editor->rve->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(editor->rve, Text);
        // Called by hand, so the enabled state is current for the text just typed.
        form_->actSaveCommentsUpdate();
        if (!form_->actSaveComments->isEnabled())
            return false;
        form_->actSaveComments->trigger();
        // True means only that the save was offered and run. Whether the text reached its row is
        // for the caller to check.
        return true;
    }
    std::string column(const std::string& Sql)
    {
        auto query = Query(Sql);
        return query->GetEof() ? std::string("<none>") : query->GetAsWideString(query->GetFieldName(0)).toStdString();
    }
};

// The subject holds tags and an ampersand. If the card put it into its HTML unescaped, the tags
// would vanish from the page's text and turn up among its tags, so both are checked.
TEST_F(CalendarDetails, AppointmentCardShowsItsValuesAsText)
{
    const int id = AddThroughEditor(QStringLiteral("Plan <b>review</b> & lunch"), CalAt(2026, 2, 10, 9),
                                    CalAt(2026, 2, 10, 9, 30));
    ASSERT_GT(id, 0);
    Exec("UPDATE DayViewEvents SET Location = 'Room \"A\"' WHERE id = " + std::to_string(id));
    select(QStringLiteral("Plan <b>review</b> & lunch"));
    EXPECT_EQ(form_->RecordTabs->TabItems()->Items(0)->Caption(), QStringLiteral("&Appointment"));
    const ParsedHtmlPage page = ParseHtmlPage(form_->LastCardHtml.toStdString());
    EXPECT_NE(page.text.find("Plan <b>review</b> & lunch"), std::string::npos) << page.text;
    EXPECT_NE(page.text.find("Not a recurring event."), std::string::npos);
    EXPECT_EQ(page.tags.find(" b b "), std::string::npos);
    // The same check on the pane itself, since LastCardHtml is the card's source and not what is
    // displayed.
    EXPECT_TRUE(form_->rveAppDet->toPlainText().contains(QStringLiteral("Plan <b>review</b> & lunch")));

    form_->resize(1100, 700);
    QApplication::processEvents();
    EXPECT_TRUE(form_->grab().save(screenshotPath("calendar-details")));
}

// Goes from nothing selected to an event and back, so the notice must hide and also return.
TEST_F(CalendarDetails, WithNothingSelectedTheCardSaysSoAndOffersANewAppointment)
{
    const int id = AddThroughEditor(QStringLiteral("Chosen"), CalAt(2026, 2, 10, 9), CalAt(2026, 2, 10, 10));
    ASSERT_GT(id, 0);
    form_->resize(1100, 700);
    control().ClearEventSelection();
    QApplication::processEvents();
    EXPECT_TRUE(form_->labNoSelection->isVisible());
    EXPECT_EQ(form_->labNoSelection->text(),
              QStringLiteral("No appointment selected \u2014 <a href=\"run\">Add a New Appointment</a>"));
    // Less than three lines of the label's font, so the sentence may wrap once but not be squeezed
    // into a narrow column.
    EXPECT_LT(form_->labNoSelection->height(), 3 * form_->labNoSelection->fontMetrics().height());
    select(QStringLiteral("Chosen"));
    EXPECT_FALSE(form_->labNoSelection->isVisible());
    control().ClearEventSelection();
    QApplication::processEvents();
    EXPECT_TRUE(form_->labNoSelection->isVisible());
    EXPECT_TRUE(form_->grab().save(screenshotPath("calendar-nothing-selected")));
}

TEST_F(CalendarDetails, MissingTemplateNamesItsPath)
{
    AddThroughEditor(QStringLiteral("Lonely"), CalAt(2026, 2, 10, 11), CalAt(2026, 2, 10, 12));
    // Set before the event is selected, so that the selection already builds its card from the
    // missing file.
    form_->FAppointmentCardFile = QStringLiteral("/nonexistent/Details.html");
    select(QStringLiteral("Lonely"));
    // The card again, as after an edit.
    form_->ShowSelectedItemDetails();
    EXPECT_TRUE(form_->rveAppDet->toPlainText().contains(QStringLiteral("/nonexistent/Details.html")));
    EXPECT_TRUE(form_->rveAppDet->toPlainText().contains(QStringLiteral("cannot be found.")));
}

TEST_F(CalendarDetails, AppointmentCommentsSavedUnderTheRight)
{
    const int id = AddThroughEditor(QStringLiteral("Notes here"), CalAt(2026, 2, 10, 13), CalAt(2026, 2, 10, 14));
    // 5 is a marker: the save must replace it, and the check below looks for that digit in the
    // stored value.
    Exec("UPDATE DayViewEvents SET LastIndexTime = 5 WHERE id = " + std::to_string(id));
    form_->RecordTabsChange(1);
    select(QStringLiteral("Notes here"));
    // Kind and id together name the row a save will write, so both must follow the selection.
    EXPECT_EQ(form_->FCommentsItemKind, 3000);
    EXPECT_EQ(form_->FCommentsItemId, id);

    // Without "Edit Appointments" the editor is read-only and "Save" hidden.
    Grant({prCalendar});
    // The selection has not changed; opening the tab again is what makes the editor take up the
    // new rights.
    form_->RecordTabsChange(1);
    EXPECT_TRUE(form_->FCommentsEditor->rve->isReadOnly());
    EXPECT_FALSE(form_->actSaveComments->isVisible());

    Grant({prCalendar, prEditAppointments});
    form_->RecordTabsChange(1);
    ASSERT_FALSE(form_->FCommentsEditor->rve->isReadOnly());
    ASSERT_TRUE(typeAndSave(QStringLiteral("Bring the slides")));
    EXPECT_FALSE(form_->FCommentsEditor->IsModified());
    EXPECT_NE(column("SELECT Notes FROM DayViewEvents WHERE id = " + std::to_string(id)).find("Bring the slides"),
              std::string::npos);
    // A missing row would pass this check as well, but the check on Notes just before has shown
    // that the row is there.
    EXPECT_EQ(column("SELECT LastIndexTime FROM DayViewEvents WHERE id = " + std::to_string(id)).find('5'),
              std::string::npos);

    // A row deleted meanwhile is not written and the text stays modified.
    QTest::keyClicks(form_->FCommentsEditor->rve, QStringLiteral(" more"));
    // Deleted by SQL behind the form's back. The form still holds the id and still offers the
    // save, so only the save itself can find the row gone.
    Exec("DELETE FROM DayViewEvents WHERE id = " + std::to_string(id));
    form_->actSaveCommentsUpdate();
    ASSERT_TRUE(form_->actSaveComments->isEnabled());
    form_->actSaveComments->trigger();
    // Staying modified keeps the typed text marked as unsaved, so the form does not take the
    // failed save for a finished one.
    EXPECT_TRUE(form_->FCommentsEditor->IsModified());
}

// One link starts at the appointment and the other ends at it. The caption must count both
// directions, 1 + 1 = 2.
TEST_F(CalendarDetails, LinksTabCountsTheSelectionsLinks)
{
    const int id = AddThroughEditor(QStringLiteral("Linked"), CalAt(2026, 2, 10, 15), CalAt(2026, 2, 10, 16));
    ASSERT_GT(id, 0);
    Exec("INSERT INTO Links (FromId, FromIdType, ToId, ToIdType) VALUES (" + std::to_string(id) + ", 3000, 7, 2000)");
    Exec("INSERT INTO Links (FromId, FromIdType, ToId, ToIdType) VALUES (8, 1000, " + std::to_string(id) + ", 3000)");
    // The tab is opened first, so the selection alone has to bring the count up to date.
    form_->RecordTabsChange(2);
    select(QStringLiteral("Linked"));
    EXPECT_EQ(form_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("&Links (2)"));
}

// Runs in stages that build on each other: the card of each kind, a refused edit, the saves of a
// task and a contact from one table, and last the journal page, which is stored differently.
TEST_F(CalendarDetails, EachKindsCommentsReachItsRow)
{
    // The clock stands on 2 March, the day of the contact's birthday, which is why its card is
    // expected to say that it is due today.
    SetTestClock(OverlayDay(2026, 3, 2, 9));
    const int task = AddOverlayTask(*module_, {"Report due", OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 3), "", false, 0, 0});
    const int contact = AddOverlayContact(*module_, "Fox, Ada", OverlayDay(1990, 3, 2), 0);
    const int journal = AddOverlayJournal(*module_, "Trip notes", OverlayDay(2026, 3, 3, 20), OverlayDay(2026, 3, 3));
    Exec("UPDATE TaskEvents SET LastIndexTime = 5");
    Exec("UPDATE Contacts SET LastIndexTime = 5");
    // Proves that the marker reached the contact's row. Without this, the later count of "0" could
    // be true from the start.
    ASSERT_EQ(column("SELECT COUNT(*) FROM Contacts WHERE LastIndexTime = 5"), "1");
    data_->RefreshCalendar();
    // The month view holds both 2 and 3 March, so pick can select each event without moving the
    // calendar.
    control().GoToDate(OverlayDay(2026, 3, 2), TGoToDateMode::Month);

    // The card first: the contact's caption and its white picture box.
    auto pick = [&](int Kind, const char* Caption) {
        TSchedulerEvent* event = OverlayEvent(Storage(), Kind, QString::fromUtf8(Caption));
        ASSERT_NE(event, nullptr) << Caption;
        control().SelectEvent(event);
        QApplication::processEvents();
    };
    pick(ekContact, "Birthday: Fox, Ada");
    EXPECT_EQ(form_->RecordTabs->TabItems()->Items(0)->Caption(), QStringLiteral("C&ontact"));
    EXPECT_NE(form_->LastCardHtml.indexOf(QStringLiteral("Due today.")), -1);
    // The cast relies on the pane's document being a TPreviewCardDocument; with another class
    // behind it the call would be undefined.
    const QImage box = static_cast<TPreviewCardDocument*>(form_->rveAppDet->document())->PictureFor(
        QStringLiteral("|~img=ContactImage~|"));
    EXPECT_EQ(box.size(), QSize(96, 96));
    EXPECT_EQ(box.pixelColor(40, 40), QColor(Qt::white));
    pick(ekTask, "Report due");
    EXPECT_EQ(form_->RecordTabs->TabItems()->Items(0)->Caption(), QStringLiteral("Tas&k"));
    EXPECT_NE(form_->LastCardHtml.indexOf(QStringLiteral("Zentavo 3.1")), -1);
    pick(ekJournal, "Trip notes");
    EXPECT_EQ(form_->RecordTabs->TabItems()->Items(0)->Caption(), QStringLiteral("&Journal"));

    // Every right used below except the one to edit contacts, so the refusal that follows can come
    // from that right alone.
    Grant({prCalendar, prTasks, prEditTasks, prContacts, prJournals, prEditJournal});
    form_->RecordTabsChange(1);
    // Without "Edit Contacts" a birthday's text cannot be changed.
    pick(ekContact, "Birthday: Fox, Ada");
    EXPECT_TRUE(form_->FCommentsEditor->rve->isReadOnly());
    EXPECT_FALSE(typeAndSave(QStringLiteral("refused")));

    Grant({prCalendar, prTasks, prEditTasks, prContacts, prEditContacts, prJournals, prEditJournal});
    // Reads the stored last-change value of a table, so that the values before and after the saves
    // can be compared.
    auto marker = [this](const char* Table) {
        QString value;
        module_->ReadDBValue(1, LastChangeKey(QLatin1String(Table)), value);
        return value.toStdString();
    };
    // Taken before the first successful save; read any later, they might already hold the change
    // they are meant to reveal.
    const std::string journalMarker = marker("DiaryProperties"), taskMarker = marker("TaskEvents");
    // Each entry pairs the query for the text with one that counts the row while it still has the
    // marker 5. A contact keeps its text in Body, a task in Notes.
    const struct {
        int kind;
        const char* caption;
        std::string text, indexed;
    } kinds[] = {
        {ekTask, "Report due", "SELECT Notes FROM TaskEvents WHERE id = " + std::to_string(task),
         "SELECT COUNT(*) FROM TaskEvents WHERE LastIndexTime = 5 AND id = " + std::to_string(task)},
        {ekContact, "Birthday: Fox, Ada", "SELECT Body FROM Contacts WHERE id = " + std::to_string(contact),
         "SELECT COUNT(*) FROM Contacts WHERE LastIndexTime = 5 AND id = " + std::to_string(contact)},
    };
    for (const auto& k : kinds) {
        pick(k.kind, k.caption);
        form_->RecordTabsChange(1);
        // The text carries the kind's number, so text that landed in the other kind's row would
        // not be found here.
        ASSERT_TRUE(typeAndSave(QStringLiteral("Said by %1").arg(k.kind))) << k.caption;
        EXPECT_FALSE(form_->FCommentsEditor->IsModified());
        EXPECT_NE(column(k.text).find("Said by " + std::to_string(k.kind)), std::string::npos) << k.caption;
        // The count was 1 before the save, so "0" means the marker is gone. The text found just
        // above rules out a deleted row.
        EXPECT_EQ(column(k.indexed), "0") << k.caption;
    }

    // A journal page: its body, its size and its page's dates, as the
    // journals window writes them.
    pick(ekJournal, "Trip notes");
    form_->RecordTabsChange(1);
    // Stops here if the editor belongs to another kind, before text is typed into the wrong row.
    ASSERT_EQ(form_->FCommentsItemKind, ckJournal);
    ASSERT_TRUE(typeAndSave(QStringLiteral("Day one")));
    EXPECT_FALSE(form_->FCommentsEditor->IsModified());
    EXPECT_NE(column("SELECT DocumentSize FROM DiaryProperties WHERE DiaryId = " + std::to_string(journal)), "0");
    // The same id is the DiaryId of the page and the id of its Folders row, so one save must touch
    // both tables.
    EXPECT_EQ(column("SELECT COUNT(*) FROM Folders WHERE ModifiedDate > 1 AND id = " + std::to_string(journal)), "1");
    EXPECT_NE(marker("DiaryProperties"), journalMarker);
    // The task was saved in the loop above, so its table's value must differ from the one read at
    // the start.
    EXPECT_NE(marker("TaskEvents"), taskMarker);
}

TEST_F(CalendarDetails, ResourceCardShowsItsPicture)
{
    // The angle brackets in ShortDesc show whether the card escapes a resource's texts too.
    Exec("INSERT INTO Resources (Caption, ResourceID, Visible, ShortDesc) VALUES ('Ada Fox', 'R-ADA', TRUE, 'Sales <lead>')");
    QImage photo(64, 64, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 30));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 95);
    TVelmDBTable& resources = *module_->Resources;
    // The picture is written through the table object, which edits the row it stands on, so the
    // new row has to be found first.
    ASSERT_TRUE(resources.Locate("ResourceID", TVariant::FromString("R-ADA")));
    resources.Edit();
    std::unique_ptr<TStream> stream = resources.CreateBlobStream("ThumbImage", TBlobStreamMode::bmWrite);
    stream->Seek(0, TSeekOrigin::soBeginning);
    stream->Write(jpeg.constData(), jpeg.size());
    // The filled stream is handed to the field before Post, so that the row is posted with its
    // picture.
    resources.StoreBlobStream("ThumbImage", stream.get());
    ASSERT_TRUE(resources.Post());
    // Loaded only after Post, so that the calendar knows the new resource before it is selected by
    // its ID.
    data_->LoadSchedulerResources();

    control().SetSelectedResourceID(QStringLiteral("R-ADA"));
    QApplication::processEvents();
    EXPECT_EQ(form_->RecordTabs->TabItems()->Items(0)->Caption(), QStringLiteral("&Resource"));
    const ParsedHtmlPage page = ParseHtmlPage(form_->LastCardHtml.toStdString());
    EXPECT_NE(page.text.find("Ada Fox"), std::string::npos);
    EXPECT_NE(page.text.find("Sales <lead>"), std::string::npos);
    const QImage shown = static_cast<TPreviewCardDocument*>(form_->rveAppDet->document())->PictureFor(
        QStringLiteral("|~img=ResourceImage~|"));
    // Must hold before the pixels are read, since (32, 32) has to lie inside the picture.
    ASSERT_EQ(shown.size(), QSize(64, 64));
    // JPEG does not keep colours exactly, so the filled red of 200 and green of 30 are checked by
    // wide bounds instead of equality.
    EXPECT_GT(shown.pixelColor(32, 32).red(), 150);
    EXPECT_LT(shown.pixelColor(32, 32).green(), 80);
    form_->resize(1000, 650);
    QApplication::processEvents();
    EXPECT_TRUE(form_->grab().save(screenshotPath("calendar-resource-card")));
}

}  // namespace
