// The task's card from template lines and a TaskEvents row on a database
// file, read back by Python's html.parser: which tags the card holds and
// what text a reader sees.
#include "sections/tasks/details/task_preview_card.h"

#include "testing/support/html_reference.h"
#include "foundation/utils/date_texts.h"
#include "foundation/utils/locale_dates.h"
#include "sections/tasks/list/task_table_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using ParsedCard = ParsedHtmlPage;

// Renders one-line templates against a task row in a database table and checks the HTML as a
// reader of the page would get it. The fixture appends one task, sets the card's clock to 16
// December 2026 at noon and names a single type id and a single category id. The tests change that
// row, call render and pass the result to parseCard, whose tags and text are compared apart from
// each other. Expected dates and time spans mostly come from the same text helpers the card uses,
// with a few literal pieces to pin the wording.
ParsedCard parseCard(const QString& Html) { return ParseHtmlPage(Html.toStdString()); }

class TaskPreviewCard : public TaskTableTest {
protected:
    void SetUp() override
    {
        // The table behind tasks_ is the base fixture's, so its set-up has to run before a row can
        // be appended.
        TaskTableTest::SetUp();
        tasks_->Append();
        tasks_->SetAsWideString("Subject", QStringLiteral("Plain"));
        tasks_->Post();
        // Half a day past midnight, so the due text also has to cut the clock down to a whole day.
        card_.Now = EncodeDate(2026, 12, 16) + 0.5;
        // Id 3 alone has a name; another id gives an empty text, which is how the card expects an
        // unknown type to be reported.
        card_.TypeName = [](int Id) { return Id == 3 ? QStringLiteral("Errand") : QString(); };
        card_.CategoryName = [](int Id) { return Id == 4 ? QStringLiteral("Home & Garden") : QString(); };
    }
    // The value is posted before the card reads the row, so a test sees a finished record and not
    // one still being edited.
    void set(const char* Column, const QString& Value)
    {
        tasks_->Edit();
        tasks_->SetAsWideString(Column, Value);
        tasks_->Post();
    }
    void setDate(const char* Column, TDateTime Value)
    {
        tasks_->Edit();
        tasks_->SetAsDateTime(Column, Value);
        tasks_->Post();
    }
    QString render(const QString& Line) { return card_.Render({Line}, *tasks_); }

    TTaskPreviewCard card_;
};

TEST_F(TaskPreviewCard, FieldNamesFollowTheirGrammar)
{
    // The sixth case stops at "!", which is not a name character. The bodies carry no closing "|",
    // because FieldName is given the text in front of it.
    const struct {
        const char* body;
        const char* name;
    } cases[] = {
        {"Subject", "Subject"},         {"  Due.Msg", "Due.Msg"},       {"\"Type.Text\"", "Type.Text"},
        {"'my field' x", "my field"},   {"Subject extra", "Subject"},   {"a-b.c/d:e\\f_g!h", "a-b.c/d:e\\f_g"},
        {"'unclosed", "unclosed"},      {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTaskPreviewCard::FieldName(QString::fromUtf8(c.body)), QString::fromUtf8(c.name)) << c.body;
}

TEST_F(TaskPreviewCard, ValuesAreEscapedAndEveryPlaceholderReplaced)
{
    set("Subject", QStringLiteral("Tom & <b>Jerry</b> \"q\" 'a'\r\nline two"));
    // The second placeholder is written in lower case to show that the search for it ignores case.
    const QString html = render(QStringLiteral("<p>|~Field=Subject| and |~field=Subject|</p>"));
    const ParsedCard parsed = parseCard(html);
    // The value's markup never becomes tags; its line break does.
    EXPECT_EQ(parsed.tags, "p br br");
    // The parser adds no text for a br. The "\n" expected below is the value's own line feed, left
    // standing after the carriage return in front of it became the tag.
    const std::string typed = "Tom & <b>Jerry</b> \"q\" 'a'";
    EXPECT_EQ(parsed.text, typed + "\nline two and " + typed + "\nline two");
}

TEST_F(TaskPreviewCard, TheCardsOwnFields)
{
    tasks_->Edit();
    tasks_->SetAsInteger("GenericType", 3);
    tasks_->SetAsInteger("GenericCategory", 4);
    tasks_->SetAsBoolean("Done", false);
    tasks_->SetAsDateTime("DueDate", EncodeDate(2026, 12, 13) + 0.4);
    tasks_->SetAsFloat("PercentComplete", 40);
    tasks_->Post();
    // The last two lines hold a placeholder without its closing "|": it stays as typed, while the
    // complete one before it on the same line is still replaced. PercentComplete is written as a
    // float and has to read 40 without decimals.
    const struct {
        const char* line;
        const char* text;
    } cases[] = {
        {"|~Field=Type.Text|", "Errand"},
        {"|~Field=Class.Text|", "Home & Garden"},
        {"|~Field=Done.Text|", "Open"},
        {"|~Field=Due.Msg|", "Overdue by 3 days."},
        {"|~Field=Talvex.Version|", "Zentavo 3.1"},
        {"|~Field=PercentComplete|%", "40%"},
        {"|~Field=ReminderText|", ""},
        {"|~Field=ReminderLeft|", ""},
        {"|~Field=Nonsense|", "Unknown Field:Nonsense"},
        {"|~Field=Subject", "|~Field=Subject"},
        {"<i>|~Field=Subject|</i> |~Field=Subject", "Plain |~Field=Subject"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCard(render(QString::fromUtf8(c.line))).text, c.text) << c.line;
    // DueDate is not one of the card's own names, so it takes the column path and must match the
    // program's display text for dates.
    EXPECT_EQ(parseCard(render(QStringLiteral("|~Field=DueDate|"))).text,
              DateTimeToDisplayText(EncodeDate(2026, 12, 13) + 0.4).toStdString());
    EXPECT_EQ(parseCard(render(QStringLiteral("|~Field=CompletedDate|"))).text, "");
    EXPECT_EQ(TTaskPreviewCard::DueMessage(true, EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 16)), "Task is Closed");
    EXPECT_EQ(TTaskPreviewCard::DueMessage(false, 0, EncodeDate(2026, 12, 16)), "Open");
    // The time of day, 0.9, must not count: the 17th against the 16th is one whole day.
    EXPECT_EQ(TTaskPreviewCard::DueMessage(false, EncodeDate(2026, 12, 17) + 0.9, EncodeDate(2026, 12, 16)),
              "Due tomorrow.");
}

TEST_F(TaskPreviewCard, RemindersAheadAndPast)
{
    // 30 hours are 1.25 days, which the elapsed text has to give as 1 day, 6 hours and 0 minutes.
    const TDateTime ahead = card_.Now + 30.0 / 24;
    setDate("ReminderDate", ahead);
    const ParsedCard future = parseCard(render(QStringLiteral("|~Field=ReminderLeft|")));
    EXPECT_EQ(future.tags, "br");
    // The line break appears among the tags and not in the text, so the bracket follows the date
    // directly.
    EXPECT_EQ(future.text, (FormatDateTimeText(QStringLiteral("t, ddddd"), ahead) + QStringLiteral("(") +
                            ElapsedTimeText(card_.Now, ahead) + QStringLiteral(")"))
                               .toStdString());
    EXPECT_NE(future.text.find("1 day  6 hrs  0 mins"), std::string::npos) << future.text;

    setDate("TickleDate", card_.Now - 2);
    const std::string past = parseCard(render(QStringLiteral("|~Field=TickleLeft|"))).text;
    EXPECT_EQ(past, DueText(true, card_.Now - 2, card_.Now).toLower().toStdString());
    EXPECT_NE(past.find("2 day"), std::string::npos) << past;
    EXPECT_NE(past.find("overdue"), std::string::npos) << past;
    // Lowering the text once more changes nothing, which shows that it was in lower case already.
    EXPECT_EQ(QString::fromStdString(past), QString::fromStdString(past).toLower());
}

TEST_F(TaskPreviewCard, AttachmentsBecomeEscapedFileLinks)
{
    // A task without attachments gives no links at all, so the brackets stay empty.
    EXPECT_EQ(render(QStringLiteral("[|~Field=AttachmentsHL|][|~Field=AttachmentsHLNP|]")), "[][]");
    tasks_->Edit();
    // Four lines make two links: the second has no TAB and the third has nothing before its TAB.
    tasks_->SetWideMemo("Attachments", QStringLiteral("/home/ann/R&D <1>.pdf\t0\r\nno tab here\r\n\t5\r\n"
                                                      "C:\\Docs\\plan.txt\t1"));
    tasks_->Post();
    const ParsedCard full = parseCard(render(QStringLiteral("|~Field=AttachmentsHL|")));
    // The parser gives attributes back unescaped, so the name appears as typed. The path's own
    // leading slash is dropped, which leaves three slashes after "file:" and not four.
    EXPECT_EQ(full.tags, "a=file:///home/ann/R&D <1>.pdf br a=file:///C|/Docs/plan.txt br");
    EXPECT_EQ(full.text, "/home/ann/R&D <1>.pdfC:\\Docs\\plan.txt");
    const ParsedCard names = parseCard(render(QStringLiteral("|~Field=AttachmentsHLNP|")));
    // The targets are the same in both forms; what differs is the text shown.
    EXPECT_EQ(names.tags, full.tags);
    EXPECT_EQ(names.text, "R&D <1>.pdfplan.txt");
}

}  // namespace
