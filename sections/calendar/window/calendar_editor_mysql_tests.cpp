// The appointment editor on a MariaDB server (the data front's fixture): an
// appointment made through the editor with a type, a category, a flag, its
// subject's colours and style, a contact, a sound, an attachment and
// formatted notes; its row read by the mariadb client; loaded again and
// every value shown back in the editor; then deleted through the editor.
#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/data/calendar_mysql_test_support.h"
#include "sections/calendar/window/calendar_cards.h"
#include "sections/calendar/window/calendar_event_editor.h"
#include "data/front/velm_db_table.h"
#include "testing/support/html_reference.h"
#include "foundation/utils/locale_dates.h"
#include "platform/scheduler/recurrence_info.h"
#include "platform/scheduler/scheduler_event.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

// The lists the editor's menus offer.
const char* const kEditorLists =
    "INSERT INTO AppTypes (Name, Color, Position) VALUES ('Client meeting', 255, 1);\n"
    "INSERT INTO AppCategories (Name, Color, Position) VALUES ('Sales', 65280, 1);\n"
    "INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage, ImageIndex) VALUES ('Urgent', 1, 1, 0);\n";

// The two runs share one path: SetPresenter installs a function, and RunCalendarEventEditor shows
// the editor and calls it in place of the modal loop. The first run fills in a new event and saves
// it, the client then reads the row, and the second run opens the reloaded event, compares its
// controls and deletes it.
TEST(CalendarEditorMySQL, EveryValueThroughTheEditorAndBack)
{
    REQUIRE_MARIADB_SERVER();
    // The lists go in with the schema, before the module opens, because the menus and the flag
    // cache further down need these rows.
    ASSERT_EQ(Server().Sql(FreshSchemaScript() + kEditorLists).exitCode, 0);
    TCalendarServerModule on;
    ASSERT_TRUE(on.opened);
    Tdm& module = on.module;
    TCalendarData& data = on.data;
    QStringList& messages = on.messages;
    const QTemporaryDir& dir = on.dir;
    module.FillFlagCache();
    TSchedulerStorage& storage = data.Storage();
    const QString agenda = dir.path() + "/agenda.pdf";
    const QString sound = dir.path() + "/Gong.wav";
    for (const QString& path : {agenda, sound}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the text holds zero bytes; without it the write would stop
        // after "RIFF".
        file.write("RIFF\0\0\0\0WAVE", 12);
    }
    // Each pick takes the front colour and removes it, so the list must hold one entry per pick,
    // in the order of the ChangeSubjectColor calls: background first, then text.
    std::vector<int32_t> colors{0x00FFFF, 0x800000};
    module.RunColorDialog = [&colors](int32_t& Color) {
        Color = colors.front();
        colors.erase(colors.begin());
        return true;
    };
    // The same answer serves both choosers: a filter that mentions wav gets the sound, any other
    // gets the PDF. The earlier presenter is kept so that it can be put back at the end.
    const TFileDialogPresenter oldFiles = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        Dialog.FileName = Dialog.Filter.contains("wav") ? sound : agenda;
        return true;
    });

    TSchedulerEditRequest request;
    request.Storage = &storage;
    request.NewEvent = storage.CreateEvent();
    // The times must be set here, before the run, because the editor's constructor takes its own
    // copy of the event's data.
    TSchedulerEventData& fresh = request.NewEvent->NewData();
    fresh.Start = EncodeDateTime({2026, 3, 3}, {9, 0, 0, 0});
    fresh.Finish = EncodeDateTime({2026, 3, 3}, {10, 0, 0, 0});
    fresh.State = tlsBusy;
    fresh.SetEnabled(true);
    // Stays -1 if the presenter is not reached, which the check for a positive id would report.
    int saved = -1;
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Meet Acme");
        // The menus are filled when they are about to open. No menu opens here, so each is filled
        // by hand before an entry is triggered.
        editor.FillTypeMenu(false);
        // Index 2 is the third entry, where the list's single row is expected after two entries of
        // the menu's own.
        editor.TypeMenu->actions().at(2)->trigger();
        editor.FillTypeMenu(true);
        editor.CategoryMenu->actions().at(2)->trigger();
        editor.FillFlagMenu();
        // The menu's text adds the home page mark, while the button is later expected to show just
        // "Urgent".
        for (QAction* item : editor.FlagMenu->actions())
            if (item->text() == "Urgent [On Home Page]")
                item->trigger();
        editor.ChangeSubjectColor(true);
        editor.ChangeSubjectColor(false);
        // Toggled as S, then B, while the row is expected to hold "BS": the stored letters do not
        // follow the order of the clicks.
        for (QChar letter : {u'S', u'B'})
            editor.ToggleSubjectStyle(letter);
        editor.cbxContact->setText("John Carter");
        editor.ChooseSoundFromDisk();
        editor.AttachAdd();
        editor.NoteEditor->rve->insertText("Renewal terms");
        // Italic has to apply to the text just inserted, so it is selected first, and the action
        // list is pointed at this editor's view before the action is triggered.
        editor.NoteEditor->rve->selectAll();
        editor.NoteEditor->RichEditActionList->setTarget(editor.NoteEditor->rve);
        editor.NoteEditor->RichEditActionList->trigger("FontItalic");
        editor.Save();
        // Read after Save has closed the dialog; the editor object lives until Run returns.
        saved = editor.SavedItemId();
    });
    EXPECT_EQ(RunCalendarEventEditor(request), TSchedulerEditResult::Saved);
    ASSERT_GT(saved, 0) << messages.join('\n').toStdString();
    const std::string where = " FROM DayViewEvents WHERE id = " + std::to_string(saved);
    // One joined string checks the whole row. The ids are compared with zero because their values
    // don't matter, and the tab and line break in Attachments become visible marks. CONCAT_WS
    // skips NULL, so an unset column would shorten the text and fail the comparison.
    EXPECT_EQ(Server().Value("SELECT CONCAT_WS('|', Subject, GenericType > 0, GenericCategory > 0, flag1 > 0, "
                             "CAST(BackColor AS SIGNED), FontColor, FontStyle, Contact, AlarmFileName, "
                             "REPLACE(REPLACE(Attachments, CHAR(9), '<tab>'), CHAR(13, 10), '<crlf>'))" + where),
              "Meet Acme|1|1|1|" + std::to_string(0x00FFFF) + "|" + std::to_string(0x800000) + "|BS|John Carter|" +
                  sound.toStdString() + "|" + agenda.toStdString() + "<tab><crlf>");
    const std::string notes = Server().Value("SELECT Notes" + where);
    EXPECT_NE(notes.find("Renewal terms"), std::string::npos) << notes;
    EXPECT_NE(notes.find("italic"), std::string::npos) << notes;

    // Loads the events again from the database, so the second run shows what was stored and not
    // what the first editor held.
    data.LoadAppointmentsIntoScheduler();
    storage.EnsureAllLoaded();
    ASSERT_EQ(storage.EventCount(), 1);
    TSchedulerEditRequest again;
    again.Storage = &storage;
    again.Event = storage.Event(0);
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
        EXPECT_EQ(editor.cbType->text(), "Client meeting");
        EXPECT_EQ(editor.cbClass->text(), "Sales");
        EXPECT_EQ(editor.cbFlagMarker->text(), "Urgent");
        // The low byte is red: 0x00FFFF has red 255, green 255 and blue 0, and 0x800000 on the
        // next line has blue 128 alone.
        EXPECT_EQ(editor.teSubject->palette().color(QPalette::Base), QColor(255, 255, 0));
        EXPECT_EQ(editor.teSubject->palette().color(QPalette::Text), QColor(0, 0, 128));
        EXPECT_TRUE(editor.teSubject->font().bold() && editor.teSubject->font().strikeOut());
        EXPECT_EQ(editor.cbxContact->text(), "John Carter");
        // The button shows the sound's file name without its folder and extension.
        EXPECT_EQ(editor.cbSoundFile->text(), "Gong");
        ASSERT_EQ(editor.vstExtra->topLevelItemCount(), 1);
        EXPECT_EQ(editor.vstExtra->topLevelItem(0)->text(2), "agenda.pdf");
        QString xml;
        editor.NoteEditor->SaveToXMLString(xml);
        EXPECT_TRUE(xml.contains("Renewal terms") && xml.contains("italic"));
        // Loading fills every control through setters that signal changes; none of them may count
        // as an edit.
        EXPECT_FALSE(editor.Modified());
        editor.Delete();
    });
    EXPECT_EQ(RunCalendarEventEditor(again), TSchedulerEditResult::Deleted);
    // The presenter is static and would be used by the next editor in this process, so it is
    // emptied.
    TCalendarEventEditor::SetPresenter({});
    // The presenter being replaced refers to this test's local paths and must not outlive them.
    SetFileDialogPresenter(oldFiles);
    // The question about deleting is the sole message of both runs; an error or warning on the way
    // would appear here too.
    EXPECT_EQ(messages, QStringList{"Delete this appointment?"});
}

}  // namespace

// The widgets need the application object first. The test below this function runs as well, since
// gtest registers tests before main starts.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    return mariadb_test::RunTestsWithMariaDbServer(argc, argv);
}

namespace {

// The appointment's card from its row on the server: the recurrence in
// words, an escaped subject and the attachment's link.
TEST(CalendarCardsMySQL, TheAppointmentsCardFromItsServerRow)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_EQ(Server().Sql(FreshSchemaScript() + kEditorLists).exitCode, 0);
    TCalendarServerModule on;
    ASSERT_TRUE(on.opened);
    TVelmDBTable& events = *on.module.DayViewEvents;
    TRecurrenceInfo info = TRecurrenceInfo::Default(EncodeDate(2026, 3, 2));
    // Gives the "every 3 days" in the expected text.
    info.Periodicity = 3;
    events.Append();
    // Markup in the subject has to come out as text: the expected tags below contain no script.
    events.SetAsWideString("Subject", QStringLiteral("<script>x</script> & co"));
    // A time is a fraction of a day: 9.0 / 24 is 09:00, and 9.5 / 24 is 09:30.
    events.SetAsDateTime("StartDate", EncodeDate(2026, 3, 2) + 9.0 / 24);
    events.SetAsDateTime("EndDate", EncodeDate(2026, 3, 2) + 9.5 / 24);
    events.SetAsInteger("EventType", etPattern);
    events.SetAsInteger("Options", 0);
    // A tab parts the path from the text after it; the card is expected to show just the file
    // name.
    events.SetWideMemo("Attachments", QStringLiteral("C:\\Docs\\Plan.doc\tnote"));
    const QByteArray bytes = info.Encode();
    // The recurrence goes in as bytes: the stream is written from its start and handed back to the
    // table before Post, while the new row is still being edited.
    std::unique_ptr<TStream> stream = events.CreateBlobStream("RecurrenceInfo", TBlobStreamMode::bmWrite);
    stream->Seek(0, TSeekOrigin::soBeginning);
    stream->Write(bytes.constData(), bytes.size());
    events.StoreBlobStream("RecurrenceInfo", stream.get());
    ASSERT_TRUE(events.Post());
    const int id = int(events.GetLastAutoIncValue("id"));
    // Puts the table on the stored row, which the card's fields are then read from.
    ASSERT_TRUE(events.Locate("id", TVariant::FromInteger(id)));
    TCalendarCardContext context;
    const QString html = RenderCalendarCard(
        {QStringLiteral("<p>|~Field=Subject|</p><p>|~Field=Recurrence|</p><p>|~Field=AttachmentsHLNP|</p>")},
        [&](const QString& Name) { return AppointmentCardFieldHtml(events, Name, context); });
    const ParsedHtmlPage page = ParseHtmlPage(html.toStdString());
    EXPECT_EQ(page.tags, "p p p a=file:///C|/Docs/Plan.doc br");
    // The text of neighbouring elements is joined without a space, hence "coA". The times go
    // through the locale's own formatting, so the test holds under either clock style.
    EXPECT_EQ(page.text, ("<script>x</script> & coA recurring event  occurs every 3 days from " +
                          FormatDateTimeText(QStringLiteral("t"), EncodeDate(2026, 3, 2) + 9.0 / 24) + " to " +
                          FormatDateTimeText(QStringLiteral("t"), EncodeDate(2026, 3, 2) + 9.5 / 24) + "Plan.doc")
                             .toStdString());
}

}  // namespace
