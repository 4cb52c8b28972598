// The scheme table: what each link is, in order, only at its start.
#include "app/links/link_schemes.h"

#include <gtest/gtest.h>

namespace {

// Passes sample links of every kind through MatchLink and compares the kind and rest it answers,
// then checks which matches record history and what counts as a bare mail address. The samples are
// only classified; nothing is opened or run. The tests do not read the scheme tables, so a scheme
// added there needs its own row here.
TEST(LinkSchemes, EachLinkIsTheKindItsStartGives)
{
    const struct {
        const char* link;
        TLinkKind kind;
        const char* rest;
    } cases[] = {
        {"ztsys://Settings", TLinkKind::Command, ""},
        {"  ztsys://opendb=/data/a.zt3 ", TLinkKind::Command, "/data/a.zt3"},
        {"zt://opendatabasedialog.execute", TLinkKind::Command, ""},
        {"xx ztsys://Settings", TLinkKind::Launch, "xx ztsys://Settings"},
        {"ztsys://NoSuchCommand", TLinkKind::Launch, "ztsys://NoSuchCommand"},
        {"ztnoterecd:///tmp/a.ztn", TLinkKind::NoteRecord, "/tmp/a.ztn"},
        {"ztnote:///tmp/a.ztn", TLinkKind::NoteDocument, "/tmp/a.ztn"},
        {"section://9", TLinkKind::Section, "9"},
        {"zthelp://Contacts", TLinkKind::Help, "Contacts"},
        {"contact://0/17", TLinkKind::Contact, "0/17"},
        {"calendarfd://03-02-2008@7^2", TLinkKind::CalendarFixed, "03-02-2008@7^2"},
        {"calendar://03-02-2008@7^2", TLinkKind::Calendar, "03-02-2008@7^2"},
        {"task://12/345", TLinkKind::Task, "12/345"},
        {"urlbookmark://1/2", TLinkKind::Bookmark, "1/2"},
        {"resource://1/2", TLinkKind::Resource, "1/2"},
        {"emailer://0/17", TLinkKind::Mail, "0/17"},
        {"plennick://id.42#intro", TLinkKind::Note, "id.42#intro"},
        {"note://4/1", TLinkKind::NotesFolder, "4/1"},
        {"mindscape://8", TLinkKind::Mindscape, "8"},
        {"mindscapeblock://8/3", TLinkKind::MindscapeBlock, "8/3"},
        {"financesheet://5", TLinkKind::FinanceSheet, "5"},
        {"financetrans://5/6", TLinkKind::FinanceTrans, "5/6"},
        {"planner://5/31", TLinkKind::Planner, "5/31"},
        {"journal://03-02-2008@id.9", TLinkKind::Journal, "03-02-2008@id.9"},
        {"dailer://555", TLinkKind::Dial, "555"},
        {"dialer://555", TLinkKind::Dial, "555"},
        {"mailto:ann@example.org", TLinkKind::MailTo, "ann@example.org"},
        {"CONTACT://3/5", TLinkKind::Launch, "CONTACT://3/5"},
        {"https://example.org/?x=contact://1/2", TLinkKind::Launch, "https://example.org/?x=contact://1/2"},
        {"C:\\Docs\\a.txt", TLinkKind::Launch, "C:\\Docs\\a.txt"},
        {"c|\\Docs", TLinkKind::Launch, "c|\\Docs"},
        {"ann@example.org", TLinkKind::MailAddress, "ann@example.org"},
        {"plain words", TLinkKind::Other, "plain words"},
    };
    for (const auto& c : cases) {
        const TLinkMatch match = MatchLink(QString::fromLatin1(c.link));
        // Cast to int so that a failure shows the kinds as numbers, with the link beside them.
        EXPECT_EQ(int(match.kind), int(c.kind)) << c.link;
        EXPECT_EQ(match.rest, QString::fromLatin1(c.rest)) << c.link;
    }
    // Both texts stand in kLinkCommands, so the match carries a command pointer that can be
    // followed; for other kinds it is null.
    EXPECT_STREQ(MatchLink("ztsys://Settings").command->action, "actSettings");
    EXPECT_EQ(MatchLink("zt://.HomePageSelectorMenu.popup").command->kind, TLinkCommandKind::CustomizeHomePage);
}

TEST(LinkSchemes, OnlyTheItemBranchesRecordHistory)
{
    for (const char* link : {"ztnote://a.ztn", "section://1", "contact://1/2", "journal://x", "planner://1"})
        EXPECT_TRUE(MatchLink(link).recordsHistory()) << link;
    // Command lies before the run of recording kinds, Dial, MailTo, Launch and MailAddress lie
    // after it, and Help is the exception inside it.
    for (const char* link : {"ztsys://Settings", "zthelp://x", "dialer://1", "mailto:a@b.c", "http://x.org", "a@b.c"})
        EXPECT_FALSE(MatchLink(link).recordsHistory()) << link;
}

TEST(LinkSchemes, AMailAddressHasAnAtAfterItsFirstCharacterAndADotAfterIt)
{
    EXPECT_TRUE(LooksLikeMailAddress("ann@example.org"));
    EXPECT_FALSE(LooksLikeMailAddress("@example.org"));
    // The dot in "ann.smith" does not count, since it stands before the "@".
    EXPECT_FALSE(LooksLikeMailAddress("ann.smith@example"));
    EXPECT_FALSE(LooksLikeMailAddress("ann@example.org/x"));
    EXPECT_FALSE(LooksLikeMailAddress("ann\\b@example.org"));
}

} // namespace
