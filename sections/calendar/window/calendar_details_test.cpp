// The calendar window's detail pane: the card of the selected appointment
// and resource from the program's templates, the comments of each kind
// saved to its row under its right, and the Links tab of the selection.
#include "sections/calendar/window/calendar_window_test_support.h"

#include "app/links/related_links_list.h"
#include "foundation/controls/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/testsupport/html_reference.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextBrowser>

namespace {

class CalendarDetails : public CalendarWindow {
protected:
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
        form_->actSaveCommentsUpdate();
        if (!form_->actSaveComments->isEnabled())
            return false;
        form_->actSaveComments->trigger();
        return true;
    }
    std::string column(const std::string& Sql)
    {
        auto query = Query(Sql);
        return query->GetEof() ? std::string("<none>") : query->GetAsWideString(query->GetFieldName(0)).toStdString();
    }
};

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
    EXPECT_TRUE(form_->rveAppDet->toPlainText().contains(QStringLiteral("Plan <b>review</b> & lunch")));

    form_->resize(1100, 700);
    QApplication::processEvents();
    EXPECT_TRUE(form_->grab().save(screenshotPath("calendar-details")));
}

TEST_F(CalendarDetails, MissingTemplateNamesItsPath)
{
    AddThroughEditor(QStringLiteral("Lonely"), CalAt(2026, 2, 10, 11), CalAt(2026, 2, 10, 12));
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
    Exec("UPDATE DayViewEvents SET LastIndexTime = 5 WHERE id = " + std::to_string(id));
    form_->RecordTabsChange(1);
    select(QStringLiteral("Notes here"));
    EXPECT_EQ(form_->FCommentsItemKind, 3000);
    EXPECT_EQ(form_->FCommentsItemId, id);

    // Without "Edit Appointments" the editor is read-only and "Save" hidden.
    Grant({prCalendar});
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
    EXPECT_EQ(column("SELECT LastIndexTime FROM DayViewEvents WHERE id = " + std::to_string(id)).find('5'),
              std::string::npos);

    // A row deleted meanwhile is not written and the text stays modified.
    QTest::keyClicks(form_->FCommentsEditor->rve, QStringLiteral(" more"));
    Exec("DELETE FROM DayViewEvents WHERE id = " + std::to_string(id));
    form_->actSaveCommentsUpdate();
    ASSERT_TRUE(form_->actSaveComments->isEnabled());
    form_->actSaveComments->trigger();
    EXPECT_TRUE(form_->FCommentsEditor->IsModified());
}

TEST_F(CalendarDetails, LinksTabCountsTheSelectionsLinks)
{
    const int id = AddThroughEditor(QStringLiteral("Linked"), CalAt(2026, 2, 10, 15), CalAt(2026, 2, 10, 16));
    ASSERT_GT(id, 0);
    Exec("INSERT INTO Links (FromId, FromIdType, ToId, ToIdType) VALUES (" + std::to_string(id) + ", 3000, 7, 2000)");
    Exec("INSERT INTO Links (FromId, FromIdType, ToId, ToIdType) VALUES (8, 1000, " + std::to_string(id) + ", 3000)");
    form_->RecordTabsChange(2);
    select(QStringLiteral("Linked"));
    EXPECT_EQ(form_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("&Links (2)"));
}

}  // namespace
