// The popup menu's rules without a window: the item states for a pane's
// selection and the user's rights, the file each export filter writes and
// the text "Copy Hyperlink" takes.
#include "app/datamodule/rich_view_menu.h"

#include "platform/richtext/document/rich_document.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every other row differs from the "selection" row in one input only, so a failing row points at a
// single rule.
TEST(RichViewMenu, PopupStates)
{
    const QString selection = QStringLiteral("Harbour walk at the quay!");
    // The text must be longer than kResearchCaptionLength (20), or the captions expected below
    // would not be cut.
    ASSERT_EQ(selection.size(), 25);
    // The rights are written as plain numbers, not as the header's constants, so a changed
    // constant makes a row fail.
    const std::set<int> all = {21, 22, 28, 31, 40, 43, 82, 86, 112};
    struct Case {
        const char* name;
        bool selected;
        int missing;  // a permission taken away, 0 none
        bool receiving, connected;
        // The expected flags are all bools in a fixed order: swapping two columns still compiles,
        // so keep the rows in step with this line.
        bool copy, mobile, compose, reply, task, appointment, note, journal, here, web;
    };
    // Taking 86 away clears both compose and reply, since a reply needs 86 and 82, while taking 82
    // away clears reply alone. Research in the program survives the loss of 21 because 22 is
    // enough, but not a receiving mail thread or a closed database; research on the web needs only
    // text.
    const Case cases[] = {
        {"no selection", false, 0, false, true, false, true, true, true, false, false, false, false, false, false},
        {"selection", true, 0, false, true, true, true, true, true, true, true, true, true, true, true},
        {"without 112", true, 112, false, true, true, false, true, true, true, true, true, true, true, true},
        {"without 86", true, 86, false, true, true, true, false, false, true, true, true, true, true, true},
        {"without 82", true, 82, false, true, true, true, true, false, true, true, true, true, true, true},
        {"without 28", true, 28, false, true, true, true, true, true, false, true, true, true, true, true},
        {"without 31", true, 31, false, true, true, true, true, true, true, false, true, true, true, true},
        {"without 40", true, 40, false, true, true, true, true, true, true, true, false, true, true, true},
        {"without 43", true, 43, false, true, true, true, true, true, true, true, true, false, true, true},
        {"without 21 (22 left)", true, 21, false, true, true, true, true, true, true, true, true, true, true, true},
        {"mail being received", true, 0, true, true, true, true, true, true, true, true, true, true, false, true},
        {"no database", true, 0, false, false, true, true, true, true, true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRichViewPopupInput input;
        input.HasSelection = c.selected;
        // The blanks and the line break around the selection check the trimming: 28 characters go
        // in, and the hint must be the bare 25.
        input.SelectedText = c.selected ? QStringLiteral("  ") + selection + QStringLiteral("\n") : QString();
        input.MailReceiving = c.receiving;
        input.Connected = c.connected;
        // Held true throughout, so that reply depends on the two mail rights alone.
        input.MailMessageFocused = true;
        // A missing value of 0 equals no permission number, so those rows keep the full set.
        input.HasPermission = [&](int p) { return p != c.missing && all.count(p) > 0; };
        const TRichViewPopupState state = RichViewPopupState(input);
        EXPECT_EQ(state.Copy.Enabled, c.copy);
        // This has no column because a rich view enables it in every row, which is also why SendTo
        // is expected on below.
        EXPECT_TRUE(state.NetworkNote.Enabled);
        EXPECT_EQ(state.SendToMobile.Enabled, c.mobile);
        EXPECT_EQ(state.ComposeMail.Enabled, c.compose);
        EXPECT_EQ(state.ComposeReply.Enabled, c.reply);
        // A reply that is not possible is hidden, not just greyed, so both flags follow the same
        // column.
        EXPECT_EQ(state.ComposeReply.Visible, c.reply);
        EXPECT_EQ(state.NewTask.Enabled, c.task);
        EXPECT_EQ(state.NewAppointment.Enabled, c.appointment);
        EXPECT_EQ(state.NewNote.Enabled, c.note);
        EXPECT_EQ(state.NewJournal.Enabled, c.journal);
        EXPECT_TRUE(state.SendTo.Enabled);
        EXPECT_EQ(state.ResearchHere.Visible, c.here);
        EXPECT_EQ(state.ResearchWeb.Visible, c.web);
        // The web column also tells whether there was text to research. Both captions are filled
        // from that text, even in the rows where ResearchHere stays hidden.
        if (c.web) {
            // The first 20 characters end with the blank after "the", so that blank stays in front
            // of the dots.
            EXPECT_EQ(state.ResearchHereCaption, QStringLiteral("Research \"Harbour walk at the ...\" in Zentavo"));
            EXPECT_EQ(state.ResearchWebCaption, QStringLiteral("Research \"Harbour walk at the ...\" on the Web"));
            EXPECT_EQ(state.ResearchWebHint, selection);
        }
    }
}

// One input is changed step by step, so each part relies on what the earlier ones left set.
TEST(RichViewMenu, SendToFollowsItsItemsAndAPlainWidgetGetsNothing)
{
    TRichViewPopupInput input;
    // With no right granted and no selection, the network note is the only thing left that can
    // enable SendTo.
    input.HasPermission = [](int) { return false; };
    TRichViewPopupState state = RichViewPopupState(input);
    EXPECT_TRUE(state.SendTo.Enabled);  // the network note needs no right
    EXPECT_FALSE(state.ComposeReply.Visible);

    // The selection and its text are filled in on purpose: the pane's kind alone must keep Copy,
    // SendTo and research off, while the link text still counts.
    input.IsRichView = false;
    input.HasSelection = true;
    input.SelectedText = QStringLiteral("text");
    input.HasHyperlinkText = true;
    state = RichViewPopupState(input);
    EXPECT_FALSE(state.Copy.Enabled);
    EXPECT_TRUE(state.CopyHyperlink.Enabled);
    EXPECT_FALSE(state.SendTo.Enabled);
    EXPECT_FALSE(state.ResearchWeb.Visible);

    // HasSelection is still true from the step above; without it the text would be ignored and the
    // captions left empty.
    input.IsRichView = true;
    input.SelectedText = QStringLiteral("short");
    // Right 22 alone must open ResearchHere, the other conditions holding by the input's defaults.
    input.HasPermission = [](int p) { return p == 22; };
    state = RichViewPopupState(input);
    EXPECT_EQ(state.ResearchHereCaption, QStringLiteral("Research \"short\" in Zentavo"));
    // The "\n" turns into a blank and the "\r" is removed, so the pair shows as one blank in the
    // caption, while the hint keeps the break as it was.
    input.SelectedText = QStringLiteral("two\r\nlines");
    state = RichViewPopupState(input);
    EXPECT_EQ(state.ResearchWebCaption, QStringLiteral("Research \"two lines\" on the Web"));
    EXPECT_EQ(state.ResearchWebHint, QStringLiteral("two\r\nlines"));
    EXPECT_TRUE(state.ResearchHere.Visible);
}

TEST(RichViewMenu, ExportFileOfEachFilter)
{
    EXPECT_TRUE(RichViewExportFilter().startsWith(QStringLiteral("Zentavo Note Document (*.ztn)|*.ztn|RTF Files")));
    // Six filters with a name and a pattern each, every one closed by a bar, make 12; a filter
    // added or a last bar dropped changes the count.
    EXPECT_EQ(RichViewExportFilter().count(QLatin1Char('|')), 12);
    const struct {
        const char* path;
        int filter;
        const char* file;  // empty: nothing written
        // Not compared in the rows with an empty file, where there is no target to hold a form.
        ExportForm form;
    } cases[] = {
        {"/x/notes.html", 5, "/x/notes.html", ExportForm::Html},
        {"/x/notes", 2, "/x/notes.rtf", ExportForm::Rtf},
        {"/x/notes.ztn", 2, "/x/notes.rtf", ExportForm::Rtf},
        {"/x/notes.rtf", 1, "/x/notes.ztn", ExportForm::Native},
        {"/x/notes", 3, "/x/notes.txt", ExportForm::Text},
        {"/x/notes.doc", 4, "/x/notes.txt", ExportForm::UnicodeText},
        {"/x/notes", 6, "/x/notes.htm", ExportForm::HtmlCss},
        {"/x/NOTES.HTM", 6, "/x/NOTES.HTM", ExportForm::HtmlCss},
        {"/x/notes.txt", 5, "/x/notes.txt.htm", ExportForm::Html},
        {"/x/notes", 7, "", ExportForm::Native},
        {"/x/notes", 0, "", ExportForm::Native},
        {"", 1, "", ExportForm::Native},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.filter));
        const auto target = RichViewExportTarget(QString::fromUtf8(c.path), c.filter);
        // Looks at the first character of the expected name: an empty string means that no target
        // may come back. ASSERT ends the test on a mismatch, before a target is read.
        ASSERT_EQ(target.has_value(), *c.file != 0);
        if (!target)
            continue;
        EXPECT_EQ(target->Path, QString::fromUtf8(c.file));
        EXPECT_EQ(target->Form, c.form);
    }
}

TEST(RichViewMenu, HyperlinkTextIsTheTargetElseTheText)
{
    RichItem link = RichItem::makeText(QStringLiteral("our site"), 0);
    // The tag differs from the visible text, so the check shows which of the two wins.
    link.tag = QStringLiteral("https://example.org/");
    EXPECT_EQ(HyperlinkTextOf(link), QStringLiteral("https://example.org/"));
    // Latin-1 has no "Ł" or "ź", so narrowing the text to such a code page would lose them here.
    EXPECT_EQ(HyperlinkTextOf(RichItem::makeText(QStringLiteral("Grüße, Łódź"), 0)), QStringLiteral("Grüße, Łódź"));
    // A line has neither a tag nor text of its own, so the answer is empty.
    EXPECT_EQ(HyperlinkTextOf(RichItem::makeLine(clNone, 1, LineStyle::Plain)), QString());
}

}  // namespace
