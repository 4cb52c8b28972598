// The calendar's cards from template lines and rows of a database file,
// read back by Python's html.parser: the tags a card holds and the text a
// reader sees.
#include "sections/calendar/window/calendar_cards.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/base/test_support.h"
#include "engine/components/session.h"
#include "testing/support/html_reference.h"
#include "foundation/utils/date_texts.h"
#include "foundation/utils/locale_dates.h"
#include "platform/scheduler/recurrence_info.h"
#include "base/dataset/field_type.h"
#include "platform/scheduler/scheduler_event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Each test gets a new database file with one empty row in both tables. The helpers edit that
// current row in place, so values set earlier in a test stay until they are overwritten.
class CalendarCards : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the engine runs before a database object is made, and the template
        // file exists before the connection opens it.
        ruv::StartDatabaseEngine();
        schema::WriteTemplate(folder_.File("cards.zt3"));
        db_ = std::make_unique<TVelmDB>("Zentv");
        db_->UseLocalEngine("Zentv");
        db_->SetDatabaseFileName(folder_.File("cards.zt3"));
        db_->SetConnected(true);
        // The loop takes the addresses of the members so that it can fill them; comparing the
        // address with events_ picks the table name.
        for (auto* slot : {&events_, &contacts_}) {
            *slot = std::make_unique<TVelmDBTable>(db_.get(), false, slot == &events_ ? "DayViewEvents" : "Contacts");
            (*slot)->CreateLocalTable();
            (*slot)->SetActive(true);
            (*slot)->Append();
            (*slot)->Post();
        }
        // Noon, not midnight, so the clock has a fraction that the contact helper must cut off
        // before days are counted.
        context_.Now = EncodeDate(2026, 3, 10) + 0.5;
        // Only id 2 has a name, and its "&" shows whether type names are escaped.
        context_.AppTypeName = [](int Id) { return Id == 2 ? QStringLiteral("Meeting & Call") : QString(); };
        // The low byte is red, so 0x0000FF comes out as #FF0000 in the card.
        context_.AppTypeColor = [](int Id) { return Id == 2 ? 0x0000FFu : 0u; };
    }
    void TearDown() override
    {
        // The tables were made on the database's pointer, so they go first, then the database, and
        // the engine stops last.
        events_.reset();
        contacts_.reset();
        db_.reset();
        ruv::StopDatabaseEngine();
    }
    // The appointment: a pattern (EventType), its all-day bit, its times and
    // its recurrence record.
    void setAppointment(int EventType, bool AllDay, TDateTime Start, TDateTime End, const TRecurrenceInfo& Info = {})
    {
        events_->Edit();
        events_->SetAsInteger("EventType", EventType);
        events_->SetAsInteger("Options", AllDay ? eoAllDay : 0);
        events_->SetAsDateTime("StartDate", Start);
        events_->SetAsDateTime("EndDate", End);
        // The record is written through a blob stream and stored back while the row is still being
        // edited, so this has to come before Post.
        const QByteArray bytes = Info.Encode();
        std::unique_ptr<TStream> stream = events_->CreateBlobStream("RecurrenceInfo", TBlobStreamMode::bmWrite);
        stream->Seek(0, TSeekOrigin::soBeginning);
        stream->Write(bytes.constData(), bytes.size());
        events_->StoreBlobStream("RecurrenceInfo", stream.get());
        events_->Post();
    }
    void set(TVelmDBTable& Table, const char* Column, const QString& Value)
    {
        Table.Edit();
        // Memo columns take their text through a different setter, so the column's type is looked
        // up first and the tests can name either sort of column.
        if (const auto type = TFieldType(Table.GetFieldType(Column)); type == ftMemo || type == ftFmtMemo)
            Table.SetWideMemo(Column, Value);
        else
            Table.SetAsWideString(Column, Value);
        Table.Post();
    }
    void setDate(TVelmDBTable& Table, const char* Column, TDateTime Value)
    {
        Table.Edit();
        Table.SetAsDateTime(Column, Value);
        Table.Post();
    }
    // Goes through the real renderer, so one call covers both finding the token and the field's
    // HTML.
    QString appointment(const QString& Line)
    {
        return RenderCalendarCard({Line}, [this](const QString& Name) {
            return AppointmentCardFieldHtml(*events_, Name, context_);
        });
    }
    QString contact(const QString& Line)
    {
        return RenderCalendarCard({Line}, [this](const QString& Name) {
            // Today is passed as a whole day; with noon left in, the distance to a birthday would
            // not be a whole number of days.
            return CalendarContactCardFieldHtml(*contacts_, Name, std::floor(context_.Now));
        });
    }

    // Declared first and so destroyed last: the folder outlives the database and tables that use
    // its file.
    ruv::testsupport::ScratchFolder folder_;
    std::unique_ptr<TVelmDB> db_;
    std::unique_ptr<TVelmDBTable> events_, contacts_;
    TCalendarCardContext context_;
};

// Uses the same formatter as the card, so the expected times follow the locale of the machine
// running the test.
QString shortTime(TDateTime Value) { return FormatDateTimeText(QStringLiteral("t"), Value); }

// Runs one row through each event type. The occurrence, exception and plain cases carry a valid
// record too, which shows that the type alone decides their wording.
TEST_F(CalendarCards, AppointmentRecurrenceInWords)
{
    const TDateTime day = EncodeDate(2026, 3, 2);
    TRecurrenceInfo every3 = TRecurrenceInfo::Default(day);
    // The default record repeats daily, so a periodicity of 3 reads "every 3 days".
    every3.Periodicity = 3;
    TRecurrenceInfo weekdays = TRecurrenceInfo::Default(day);
    // This day type turns the daily pattern into "every weekday".
    weekdays.DayType = 2;
    const struct {
        int type;
        bool allDay;
        TRecurrenceInfo info;
        QString expected;
    } cases[] = {
        {etPattern, false, every3,
         QStringLiteral("A recurring event  occurs every 3 days from ") + shortTime(day + 9.0 / 24) +
             QStringLiteral(" to ") + shortTime(day + 9.5 / 24)},
        {etPattern, true, weekdays, QStringLiteral("A recurring event  occurs every weekday for the whole day ")},
        {etCustom, true, weekdays, QStringLiteral("Customized recurring event  occurs every weekday for the whole day ")},
        {etOccurrence, false, every3, QStringLiteral("recurring event ")},
        {etException, false, every3, QStringLiteral("recurring event ")},
        {etNone, false, every3, QStringLiteral("Not a recurring event.")},
    };
    for (const auto& c : cases) {
        // A timed case runs from 9/24 to 9.5/24 of the day, that is 9:00 to 9:30. An all-day case
        // runs from midnight to the next midnight.
        setAppointment(c.type, c.allDay, day + (c.allDay ? 0 : 9.0 / 24), day + (c.allDay ? 1 : 9.5 / 24), c.info);
        const ParsedHtmlPage page = ParseHtmlPage(appointment(QStringLiteral("<p>|~Field=Recurrence|</p>")).toStdString());
        EXPECT_EQ(page.text, c.expected.toStdString()) << c.type;
    }
}

// Fills the row with text that looks like markup or like a token, then checks both the tags and
// the visible text. Row text that turned into markup would show up as an extra tag.
TEST_F(CalendarCards, AppointmentFieldsAreTextAndLinks)
{
    // Ends at midnight on 4 March, so the EndDate case below expects 3 March.
    setAppointment(etNone, true, EncodeDate(2026, 3, 3), EncodeDate(2026, 3, 4));
    set(*events_, "Attachments", QStringLiteral("C:\\Docs\\Plan.doc\tnote\r\nno tab here\r\n\tempty path"));
    set(*events_, "Location", QStringLiteral("Tom & Jerry's"));
    set(*events_, "Subject", QStringLiteral("<script>alert(1)</script>"));
    set(*events_, "Contact", QStringLiteral("|~Field=Location|"));
    // GenericType is a number, so it is set directly instead of through the text helper.
    events_->Edit();
    events_->SetAsInteger("GenericType", 2);
    events_->Post();
    const std::string longMarch3 = FormatDateTimeText(QStringLiteral("dddddd"), EncodeDate(2026, 3, 3)).toStdString();
    // Of the three attachment lines only the first has a path before its tab, so one link is
    // expected. The Reference case holds a token that must stay as text, the lower-case "field"
    // token must still be found, and a token without its closing bar stays as written.
    const struct {
        const char* line;
        std::string tags, text;
    } cases[] = {
        {"<p>|~Field=EndDate|</p>", "p", longMarch3},
        {"<p>|~Field=AttachmentsHLNP|</p>", "p a=file:///C|/Docs/Plan.doc br", "Plan.doc"},
        {"<p>|~Field=AttachmentsHL|</p>", "p a=file:///C|/Docs/Plan.doc br", "C:\\Docs\\Plan.doc"},
        {"<p>|~Field=Location|</p>", "p", "Tom & Jerry's"},
        {"<p>|~Field=Subject|</p>", "p", "<script>alert(1)</script>"},
        {"<p>|~Field=Reference|</p>", "p", "|~Field=Location|"},
        {"<p>|~field=GenericType| |~Field=GenericTypeColor|</p>", "p", "Meeting & Call #FF0000"},
        {"<p>|~Field=NoSuchColumn|</p>", "p", "Unknown Field:NoSuchColumn"},
        {"<p>|~Field=ReminderDate|</p>", "p", ""},
        {"<p>|~Field=Subject</p>", "p", "|~Field=Subject"},
    };
    for (const auto& c : cases) {
        const ParsedHtmlPage page = ParseHtmlPage(appointment(QString::fromLatin1(c.line)).toStdString());
        EXPECT_EQ(page.tags, c.tags) << c.line;
        EXPECT_EQ(page.text, c.text) << c.line;
    }
}

// Checks the due texts around a fixed day, then the four lists, on the same contact row.
TEST_F(CalendarCards, ContactDatesAndLists)
{
    const TDateTime today = std::floor(context_.Now);
    // Today is 10 March 2026, and only the month and day of the birthday count. For 28 February
    // the distance is 10 days, as 2026 is not a leap year.
    const struct {
        TDateTime birthday;
        std::string due;
    } dues[] = {
        {EncodeDate(1980, 3, 9), "Due yesterday."},
        {EncodeDate(1980, 2, 28), "Over by 10 days."},
        {EncodeDate(1980, 3, 10), "Due today."},
        {EncodeDate(1980, 3, 11), "Due tomorrow."},
        {EncodeDate(1980, 3, 14), "Due in 4 days."},
    };
    for (const auto& d : dues) {
        setDate(*contacts_, "Birthday", d.birthday);
        EXPECT_EQ(ParseHtmlPage(contact(QStringLiteral("|~Field=BirthdayDue|")).toStdString()).text, d.due);
    }
    // Born on 29 February: this year's birthday is the day SetDateYear gives.
    setDate(*contacts_, "Birthday", EncodeDate(2000, 2, 29));
    // SetDateYear is asked instead of a fixed day: 28 February would give -10 and 1 March -9, and
    // the expected text follows either one.
    const int days = int(std::trunc(SetDateYear(2026, EncodeDate(2000, 2, 29)))) - int(today);
    EXPECT_EQ(ParseHtmlPage(contact(QStringLiteral("|~Field=BirthdayDue|")).toStdString()).text,
              QStringLiteral("Over by %1 days.").arg(-days).toStdString());

    set(*contacts_, "TelephoneNumbers", QStringLiteral("Work\t+1 555 <0100>\r\n\tno label\r\nHome\t"));
    set(*contacts_, "EmailAddresses", QStringLiteral("Mail\tann@example.org"));
    set(*contacts_, "URLs", QStringLiteral("Site\thttps://example.org/a?b=1&c=2\r\nOdd\tjavascript:alert(1)"));
    // Phone lines lacking a label or a number give no row. The "javascript:" address keeps its row
    // but gets no link, so its tags end without an "a". ExtraFields has no value in the row and
    // must give two cells with a non-breaking space each, which is C2 A0 in UTF-8.
    const struct {
        const char* field;
        std::string tags, text;
    } lists[] = {
        {"TelephoneNumbers", "table tr td div td a=dialer://+1 555 <0100>", "Work+1 555 <0100>"},
        {"EmailAddresses", "table tr td div td a=mailto:ann@example.org", "Mailann@example.org"},
        {"URLs", "table tr td div td a=https://example.org/a?b=1&c=2 tr td div td", "Sitehttps://example.org/a?b=1&c=2Oddjavascript:alert(1)"},
        {"ExtraFields", "table tr td div td", "\xC2\xA0\xC2\xA0"},
    };
    for (const auto& l : lists) {
        const ParsedHtmlPage page =
            ParseHtmlPage(contact(QStringLiteral("<table>|~Field=%1|</table>").arg(QLatin1String(l.field))).toStdString());
        EXPECT_EQ(page.tags, l.tags) << l.field;
        EXPECT_EQ(page.text, l.text) << l.field;
    }
    // An unknown name is answered with visible text, not an empty string, so a mistake in a
    // template can be seen.
    EXPECT_EQ(ParseHtmlPage(contact(QStringLiteral("|~Field=Nope|")).toStdString()).text, "Unknown Field:Nope");
}

TEST_F(CalendarCards, TaskCardNamesThisProgram)
{
    // The fixture has no task table, so this one is local and is gone before TearDown releases the
    // database.
    auto tasks = std::make_unique<TVelmDBTable>(db_.get(), false, "TaskEvents");
    tasks->CreateLocalTable();
    tasks->SetActive(true);
    tasks->Append();
    tasks->SetAsWideString("Subject", QStringLiteral("A & B"));
    tasks->Post();
    // The context has no task type or category names; neither field asked for here needs them.
    const QString html = RenderCalendarCard({QStringLiteral("|~Field=Kestrav.Version| |~Field=Subject|")},
                                            [&](const QString& Name) { return CalendarTaskCardFieldHtml(*tasks, Name, context_); });
    EXPECT_EQ(ParseHtmlPage(html.toStdString()).text, "Zentavo 3.1 A & B");
}

}  // namespace
