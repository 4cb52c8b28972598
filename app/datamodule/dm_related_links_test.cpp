// The related-links list filled by the data module against a Links fixture
// holding every kind of item, dumped as headers and rows (title, details,
// date, URL); the smart links of a contact and of a mail; the double click
// in both modes; removing a link from two open lists; and links to files
// and disk folders through the two commands and a drop.
#include "app/datamodule/dm_links_test_support.h"

#include "app/sections/item_editor.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/utils/date_texts.h"
#include "foundation/utils/web_texts.h"

#include <QDir>
#include <QMenu>

namespace {

// 19 December 2025, 10:00.
constexpr TDateTime kLinksToday = 46010.0;
// Times are fractions of a day, so 10 / 24 moves the clock to ten in the morning. A due time of 15
// / 24 on the same day is then still ahead, and a mail of 8 / 24 is already past.
constexpr TDateTime kLinksNow = kLinksToday + 10.0 / 24;

// Every header and row as the list shows them.
QStringList DumpLinks(TRelatedLinksList& List)
{
    QStringList lines;
    for (int h = 0; h < List.HeaderCount(); ++h) {
        const TRelatedLinkData& header = *List.Header(h);
        QString line = List.CellText(header, 0);
        if (const QString count = TRelatedLinksList::StaticText(header); !count.isEmpty())
            line += " " + count;
        line += " <" + header.URL + ">";
        // A collapsed header is only marked; its rows are dumped all the same, so an expectation
        // lists rows that a user would not see until the header is opened.
        if (!List.IsHeaderExpanded(h))
            line += " collapsed";
        lines << line;
        for (int r = 0; r < List.RowCount(h); ++r) {
            const TRelatedLinkData& row = *List.Row(h, r);
            // Rows are indented by two spaces to tell them from headers, and empty columns keep
            // their separators, so a missing date shows as two blanks before the URL.
            lines << "  " + List.CellText(row, 0) + " | " + List.CellText(row, 1) + " | " + List.CellText(row, 2) +
                         " <" + row.URL + ">";
        }
    }
    return lines;
}

// Adds a fixed clock and a record of launched links to the links fixture. Without the clock, texts
// such as "Due today." or a bare time for today's mail would change with the day the tests run.
class TdmRelatedLinks : public TdmItemLinks {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below use the module it provides. TearDown runs in
        // the opposite order and gives the clock back before the base cleans up.
        TdmItemLinks::SetUp();
        SetTestClock(kLinksNow);
        // Links meant for the system are collected here instead of being started, so a test can
        // open a file row without any program being run.
        module->LaunchLinkOutlet = [this](const QString& Link) { launched << Link; };
    }
    void TearDown() override
    {
        ClearTestClock();
        TdmItemLinks::TearDown();
    }
    // Notes, mind maps, planners, spreadsheets and journals share the Folders table, and
    // FolderType alone tells them apart: the tests pass 202, 402, 502, 1740 and 102 for them in
    // that order. The returned id is the one to use in link records.
    int AddDocument(int FolderType, const QString& Name, const QString& Notes, TDateTime Created)
    {
        return AddRow(*module->Folders, {{"FolderType", FolderType},
                                         {"ParentId", 0},
                                         {"Name", Name},
                                         {"Notes", Notes},
                                         {"CreationDate", Created},
                                         {"ImageIndex", 15}});
    }
    // URLs in the order they were handed to the outlet; a fresh fixture per test means it starts
    // empty.
    QStringList launched;
};

// One contact is linked to an item of each kind, and the whole dump is compared at once. That pins
// the header order, the row order, the counts and the URL format together, so a change to any of
// them shows up here.
TEST_F(TdmRelatedLinks, AContactsListShowsEveryKindUnderItsHeader)
{
    const int contact = AddRow(*module->Contacts,
                                 {{"FileAs", "Baker, Ann"}, {"Folder", 4}, {"PrimaryEmailAddress", "ann@example.org"}});
    // The blanks, line breaks and tab around the text must be gone in the details column, which is
    // expected to read just "Roses first".
    const int note = AddDocument(202, "Garden plan", "  \r\nRoses first\t\r\n", 46001.5);
    const int mindMap = AddDocument(402, "Move", "", 46002);
    const int planner = AddDocument(502, "Year 2026", "", 46003);
    const int sheet = AddDocument(1740, "Budget", " Q1 ", 46004);
    const int journal = AddDocument(102, "Monday", "", 46005);
    // 46011 is the day after the fixed today, so the URL is expected to carry 20-12-2025, followed
    // by the id and then the ResourceID after the caret.
    const int appointment = AddRow(*module->DayViewEvents, {{"Subject", "Dentist"},
                                                             {"Location", "High Street"},
                                                             {"StartDate", 46011.0 + 9.0 / 24},
                                                             {"ResourceID", "R1"}});
    // Due at 15:00 on the fixed day while the clock stands at 10:00, which gives "In Progress, Due
    // today."; the date column shows the start date, not the due date.
    const int dueToday = AddRow(*module->TaskEvents, {{"Subject", "Call the plumber"},
                                                      {"FolderId", 12},
                                                      {"Status", "In Progress"},
                                                      {"StartDate", 46009.0},
                                                      {"DueDate", kLinksToday + 15.0 / 24}});
    // With neither a start nor a due date, the details hold the status alone and the date column
    // stays empty.
    const int noDue = AddRow(*module->TaskEvents, {{"Subject", "Tidy the shed"}, {"FolderId", 12}, {"Status", "Waiting"}});
    const int event =
        AddRow(*module->PlannerRecs,
               {{"Description", "Holiday"}, {"PlannerId", planner}, {"StartDate", 46020.0}, {"EndDate", 46027.0}});
    // A block has no date of its own in the list, and its URL needs the id of the mind map as well
    // as its own.
    const int block = AddRow(*module->MindMapRecs, {{"TitleText", "Boxes"}, {"MindMapId", mindMap}});
    const int bookmark = AddRow(*module->Bookmarks, {{"Title", "Seeds"}, {"URL", "https://seeds.example"}, {"FolderId", 5}});
    // Neither address belongs to the contact, so this mail can appear only through its stored
    // link, under "Mailer Messages" and with both sender and recipient in the details.
    const int mail = AddRow(*module->EmailList, {{"Subject", "Quote"},
                                                 {"RawSentFrom", "bob@example.org"},
                                                 {"RawSentTo", "shop@example.org"},
                                                 {"EmailSentDate", 46008.5},
                                                 {"FolderId", 3}});
    // No ContactId is set, which keeps this transaction under "Finance" and out of the contact's
    // direct transactions.
    const int transaction = AddRow(*module->FinanceTrans, {{"TransactionRef", "INV-7"},
                                                           {"Description", "Paint"},
                                                           {"TransDate", 46007.0},
                                                           {"FolderId", 8}});
    // Mails from and to the contact, and a transaction of the contact.
    AddRow(*module->EmailList, {{"Subject", "Hello"},
                                {"RawSentFrom", "ann@example.org"},
                                {"RawSentTo", "me@example.org"},
                                {"EmailSentDate", kLinksToday + 8.0 / 24},
                                {"FolderId", 3}});
    // Together with the mail above, this makes ids mail + 1 and mail + 2 in the expected URLs.
    // Adding another mail row in between would shift them.
    AddRow(*module->EmailList, {{"Subject", "Re: Hello"},
                                {"RawSentFrom", "me@example.org"},
                                {"RawSentTo", "ann@example.org"},
                                {"EmailSentDate", 46006.0},
                                {"FolderId", 4}});
    // The ContactId alone brings this row in; no link record is made for it. Its id is expected to
    // be transaction + 1, so no other transaction may be inserted before it.
    AddRow(*module->FinanceTrans, {{"TransactionRef", "REC-1"},
                                   {"Description", "Deposit"},
                                   {"TransDate", 46005.0},
                                   {"FolderId", 9},
                                   {"ContactId", contact}});
    // The percent sign must be written as %25 in the file URL, while the Cyrillic letters and the
    // blank are expected to stay readable.
    const int file =
        AddRow(*module->FileLinkProperties, {{"LinkedFileName", "/home/ann/Документы/план 100%.txt"}, {"ConnectionType", 60000}});
    // The path ends with a slash, so nothing is left after the last one: with short names switched
    // on, the title column is empty and the path appears only in the details.
    const int folder = AddRow(*module->FileLinkProperties, {{"LinkedFileName", "/home/ann/Документы/"}, {"ConnectionType", 61000}});

    // Each pair is type first, then id, while AddLinkRecord takes the id before the type for the
    // second end. The deleted resource still produces its header, and the appointment folder must
    // produce nothing at all.
    const std::pair<int, int> others[] = {
        {ltNote, note}, {ltMindMap, mindMap}, {ltPlanner, planner}, {ltSpreadsheet, sheet}, {ltJournal, journal},
        {ltAppointment, appointment}, {ltTask, dueToday}, {ltPlannerEvent, event}, {ltMindMapBlock, block},
        {ltBookmark, bookmark}, {ltMail, mail}, {ltFinanceTransaction, transaction}, {ltFile, file},
        {ltDiskFolder, folder}, {ltResource, 9999} /* deleted */, {ltAppointmentFolder, 3} /* never shown */,
    };
    for (const auto& [type, id] : others)
        ASSERT_TRUE(module->AddLinkRecord(ltContact, contact, id, type));
    // The other direction, and one link to itself.
    ASSERT_TRUE(module->AddLinkRecord(ltTask, noDue, contact, ltContact));
    // Stored once but touching the contact at both ends, this link is listed twice, which is why
    // "Contacts (2)" has two identical rows.
    ASSERT_TRUE(module->AddLinkRecord(ltContact, contact, contact, ltContact));

    // With the full path off, the title is the bare file name and the folder moves to the details
    // column.
    module->Options.ShowFullPathnameofFileLinks = false;
    TRelatedLinksList list;
    module->SetUpRelatedLinksList(&list);
    module->LoadRelatedLinks(&list, contact, ltContact);
    const QString day = QStringLiteral("calendar://20-12-2025@%1^R1").arg(appointment);
    // Headers come in alphabetical order and so do the rows below them. The leading blank in "
    // Direct Transactions" puts it ahead of "Appointments". Some kinds share a header: the
    // spreadsheet and the transaction both count under "Finance", the planner and its event under
    // "Year Planners". Only the two smart mail headers start collapsed.
    EXPECT_EQ(DumpLinks(list).join('\n'),
              QStringList({
                  " Direct Transactions (1) <section://12>",
                  QStringLiteral("  REC-1 | Deposit | %1 <financetrans://9/%2>")
                      .arg(DateTimeToDisplayText(46005.0)).arg(transaction + 1),
                  "Appointments (1) <section://1>",
                  QStringLiteral("  Dentist | High Street | %1 <%2>").arg(DateTimeToDisplayText(46011.0 + 9.0 / 24), day),
                  QStringLiteral("Contacts (2) <section://2>"),
                  QStringLiteral("  Baker, Ann |  |  <contact://4/%1>").arg(contact),
                  QStringLiteral("  Baker, Ann |  |  <contact://4/%1>").arg(contact),
                  "Finance (2) <section://12>",
                  QStringLiteral("  Budget | Q1 | %1 <financesheet://%2>").arg(DateTimeToDisplayText(46004)).arg(sheet),
                  QStringLiteral("  INV-7 | Paint | %1 <financetrans://8/%2>").arg(DateTimeToDisplayText(46007)).arg(transaction),
                  "Journals (1) <section://5>",
                  QStringLiteral("  Monday |  | %1 <journal://%2@%3>").arg(DateTimeToDisplayText(46005), "14-12-2025").arg(journal),
                  "Local Files (1) <>",
                  QStringLiteral("  план 100%.txt | /home/ann/Документы/ |  <file:///home/ann/Документы/план 100%25.txt>"),
                  "Local Folders (1) <>",
                  QStringLiteral("   | /home/ann/Документы/ |  <file:///home/ann/Документы/>"),
                  "Mail Received (1) <section://9> collapsed",
                  QStringLiteral("  Hello | me@example.org | %1 <emailer://3/%2>").arg(TimeToDisplayText(kLinksToday + 8.0 / 24)).arg(mail + 1),
                  "Mail Sent (1) <section://9> collapsed",
                  QStringLiteral("  Re: Hello | me@example.org | %1 <emailer://4/%2>").arg(DateTimeToDisplayText(46006)).arg(mail + 2),
                  "Mailer Messages (1) <section://9>",
                  QStringLiteral("  Quote | From: bob@example.org  To: shop@example.org | %1 <emailer://3/%2>")
                      .arg(DateTimeToDisplayText(46008.5)).arg(mail),
                  "Notes (1) <section://4>",
                  QStringLiteral("  Garden plan | Roses first | %1 <plennick://id.%2>").arg(DateTimeToDisplayText(46001.5)).arg(note),
                  "Resources <section://13>",
                  "Tasks (2) <section://3>",
                  QStringLiteral("  Call the plumber | In Progress, Due today. | %1 <task://12/%2>").arg(DateTimeToDisplayText(46009)).arg(dueToday),
                  QStringLiteral("  Tidy the shed | Waiting |  <task://12/%1>").arg(noDue),
                  "URLs (1) <section://10>",
                  QStringLiteral("  Seeds | https://seeds.example |  <urlbookmark://5/%1>").arg(bookmark),
                  "Year Planners (2) <section://7>",
                  QStringLiteral("  Holiday | %1 to %2 | %3 <planner://%4/%5>")
                      .arg(DateTimeToDisplayText(46020), DateTimeToDisplayText(46027), DateTimeToDisplayText(46020))
                      .arg(planner).arg(event),
                  QStringLiteral("  Year 2026 |  | %1 <planner://%2>").arg(DateTimeToDisplayText(46003)).arg(planner),
                  "Zurezuvid (2) <section://6>",
                  QStringLiteral("  Boxes |  |  <mindscapeblock://%1/%2>").arg(mindMap).arg(block),
                  QStringLiteral("  Move |  | %1 <mindscape://%2>").arg(DateTimeToDisplayText(46002)).arg(mindMap),
              }).join('\n'));
}

// No link records are made in this test, so every header that appears comes from comparing mail
// addresses.
TEST_F(TdmRelatedLinks, AMailsListShowsTheContactsOfItsSenderAndTheSettingsSwitchSmartLinksOff)
{
    const int mail = AddRow(*module->EmailList, {{"Subject", "Offer"},
                                                 {"RawSentFrom", "ann@example.org"},
                                                 {"RawSentTo", "me@example.org"},
                                                 {"FolderId", 3}});
    const int ann = AddRow(*module->Contacts, {{"FileAs", "Baker, Ann"}, {"Folder", 4}, {"PrimaryEmailAddress", "ann@example.org"}});
    // Has an address, but not the sender's, so it must stay out of the list; a match on anything
    // looser would raise the count to 2.
    AddRow(*module->Contacts, {{"FileAs", "Cole, Bob"}, {"Folder", 4}, {"PrimaryEmailAddress", "bob@example.org"}});
    // An address that would end the SQL text if it were pasted in.
    const int tricky = AddRow(*module->Contacts, {{"FileAs", "Quote, Q"}, {"Folder", 4}, {"PrimaryEmailAddress", "q\"' OR 1=1 --"}});
    TRelatedLinksList list;
    module->LoadRelatedLinks(&list, mail, ltMail);
    EXPECT_EQ(DumpLinks(list), QStringList({"Contacts (related by Mail address) (1) <section://2>",
                                            QStringLiteral("  Baker, Ann |  |  <contact://4/%1>").arg(ann)}));
    // The list still holds the header of the mail before, so a count of 0 also shows that loading
    // an item without links clears the old content.
    module->LoadRelatedLinks(&list, tricky, ltContact);
    EXPECT_EQ(list.HeaderCount(), 0);
    // A mail without a sender is no mail of the contacts without an address.
    AddRow(*module->Contacts, {{"FileAs", "Nobody"}, {"Folder", 4}});
    // Both the sender here and the address of "Nobody" are empty, and two empty values must not
    // count as a match.
    const int anonymous = AddRow(*module->EmailList, {{"Subject", "?"}, {"FolderId", 3}});
    module->LoadRelatedLinks(&list, anonymous, ltMail);
    EXPECT_EQ(list.HeaderCount(), 0);
    // The same mail gave one header above, so the empty list can only be due to the setting.
    module->Options.SmartLinksMailsToContacts = false;
    module->LoadRelatedLinks(&list, mail, ltMail);
    EXPECT_EQ(list.HeaderCount(), 0);
    // A negative id empties the list; without a user it stays as it is.
    module->Options.SmartLinksMailsToContacts = true;
    // Filled again first, because the next two steps need content that can either stay or go.
    module->LoadRelatedLinks(&list, mail, ltMail);
    module->UserSignedIn = false;
    // The sign-in is looked at before the id: without a user even -1, which would otherwise empty
    // the list, changes nothing.
    module->LoadRelatedLinks(&list, -1, ltMail);
    EXPECT_EQ(list.HeaderCount(), 1);
    module->UserSignedIn = true;
    module->LoadRelatedLinks(&list, -1, ltMail);
    EXPECT_EQ(list.HeaderCount(), 0);
}

// The contact has one smart link, the mail, and one stored link, the task, so both modes and the
// remove command can be checked against each sort of row.
TEST_F(TdmRelatedLinks, ADoubleClickOpensOrJumpsAsTheSettingSays)
{
    TLinksListRegistrations registrations({3}, log);
    const int contact = AddRow(*module->Contacts, {{"FileAs", "Baker, Ann"}, {"Folder", 4}, {"PrimaryEmailAddress", "ann@example.org"}});
    const int mail = AddRow(*module->EmailList, {{"Subject", "Hello"}, {"RawSentFrom", "ann@example.org"}, {"FolderId", 3}});
    // The task needs a real folder because its URL is built as folder id, then task id, and that
    // URL is checked in the history.
    const int folder = module->AddFolder(0, 301, {}, 0, 0, 0, "Calls");
    const int task = AddRow(*module->TaskEvents, {{"Subject", "Call Ann"}, {"FolderId", folder}});
    ASSERT_TRUE(module->AddLinkRecord(ltContact, contact, task, ltTask));
    std::vector<int> opened;
    module->OpenMessageWindow = [&](int Id) { opened.push_back(Id); };
    TRelatedLinksList list;
    module->SetUpRelatedLinksList(&list);
    module->LoadRelatedLinks(&list, contact, ltContact);
    // Rows are children of their header in the model, so the current index is set to the first
    // child of the header found. A failing ASSERT here leaves only the lambda, not the test around
    // it.
    auto focus = [&](const QString& Header) {
        const int h = list.FindHeader(Header);
        ASSERT_GE(h, 0) << Header.toStdString();
        list.setCurrentIndex(list.model()->index(0, 0, list.model()->index(h, 0)));
    };

    // 0: the item opens in its own window.
    module->Options.LinkListDblClickMode = 0;
    focus("Mail Received");
    module->vstNoteLinksDblClick(&list);
    EXPECT_EQ(opened, std::vector<int>{mail});
    // The popup handler works out the default command and the enabled states for the current row,
    // so it has to run before they are checked.
    module->pmLinksListPopup(&list);
    EXPECT_EQ(module->pmLinksList->defaultAction(), module->tbiOpenSelectedItem);
    EXPECT_TRUE(module->tbiOpenSelectedItem->isEnabled());
    EXPECT_FALSE(module->tbiRemovelink->isEnabled());  // a smart link has no row to remove

    // 1: the item is located in its section, and the link is in the history.
    module->Options.LinkListDblClickMode = 1;
    focus("Tasks");
    module->vstNoteLinksDblClick(&list);
    EXPECT_EQ(module->CurrentSection(), 3);
    ASSERT_FALSE(module->LinkHistory.Entries().empty());
    EXPECT_EQ(module->LinkHistory.Entries().back().URL, QStringLiteral("task://%1/%2").arg(folder).arg(task));
    module->pmLinksListPopup(&list);
    EXPECT_EQ(module->pmLinksList->defaultAction(), module->tbiLocateGoSelectedItem);
    EXPECT_TRUE(module->tbiRemovelink->isEnabled());
    // A header opens its section.
    list.setCurrentIndex(list.model()->index(list.FindHeader("Tasks"), 0));
    // Moves away from section 3 first; otherwise the check below would pass even if the click on
    // the header did nothing.
    module->SetCurrentSection(0);
    module->vstNoteLinksDblClick(&list);
    EXPECT_EQ(module->CurrentSection(), 3);
    EXPECT_EQ(module->LinkHistory.Entries().back().URL, "section://3");
    // Still the one mail from mode 0: neither jump opened a message window.
    EXPECT_EQ(opened.size(), 1u);
}

// Two tasks link to the same note, and the note's list and one task's list are open side by side.
// Removing by item instead of by link row would take both links away.
TEST_F(TdmRelatedLinks, RemovingALinkAsksDeletesOnlyItsRowAndEveryOpenListFollows)
{
    TLinksListRegistrations registrations({3, 4}, log);
    const int note = AddDocument(202, "Garden plan", "", 46001);
    const int task = AddTask("Dig the beds");
    const int other = AddTask("Water");
    ASSERT_TRUE(module->AddLinkRecord(ltTask, task, note, ltNote));
    ASSERT_TRUE(module->AddLinkRecord(ltTask, other, note, ltNote));
    // The current ids decide which item each section's list is filled for, so they are set before
    // the lists are refreshed.
    module->DatabaseState.CurrentTaskID = task;
    module->DatabaseState.CurrentNoteID = note;
    module->ShowSection(3);
    module->ShowSection(4);
    auto* tasks = dynamic_cast<TLinksSectionWindow*>(module->SectionWindow(3));
    auto* notes = dynamic_cast<TLinksSectionWindow*>(module->SectionWindow(4));
    // Each cast gives null if the section has no window of this type, and the lines below would
    // then use a null pointer.
    ASSERT_TRUE(tasks && notes);
    module->SetUpRelatedLinksList(tasks->List);
    module->SetUpRelatedLinksList(notes->List);
    module->RefreshAllRelatedLinks();
    EXPECT_EQ(DumpLinks(*notes->List)[0], "Tasks (2) <section://3>");

    // Without permission 24 the command is disabled.
    SignIn({1, 2, 3, 4, 23});
    tasks->List->setCurrentIndex(tasks->List->model()->index(0, 0, tasks->List->model()->index(0, 0)));
    module->pmLinksListPopup(tasks->List);
    EXPECT_FALSE(module->tbiRemovelink->isEnabled());
    // Command 2 removes the selected link. It is called directly, past the disabled menu entry, to
    // show that the command checks the permission itself: no row goes and no question is asked.
    module->tbiOpenSelectedItemClick(2);
    EXPECT_EQ(LinkRows().size(), 2);
    EXPECT_TRUE(asked.empty());

    // With it: the question, with its "Don't show this again." box.
    SignIn(kLinkUserRights);
    module->Options.ConfirmDeleteItem = true;
    // Cancel comes first, so that both the question and the untouched rows can be checked before
    // anything is deleted.
    answer = mrCancelSlot;
    module->pmLinksListPopup(tasks->List);
    EXPECT_TRUE(module->tbiRemovelink->isEnabled());
    module->tbiOpenSelectedItemClick(2);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Message, "Are you sure you want to remove this link? This doesn't delete the actual records.");
    EXPECT_EQ(asked[0].YesCaption, "&Remove Link");
    EXPECT_TRUE(asked[0].DontShowOffered);
    EXPECT_EQ(LinkRows().size(), 2);
    answer = mrYesSlot;
    module->tbiOpenSelectedItemClick(2);
    // Rows read as type:id>type:id. The one left joins the other task (4000) to the note (1000),
    // so the shared note end did not cause a second deletion.
    EXPECT_EQ(LinkRows(), QStringList({QStringLiteral("4000:%1>1000:%2").arg(other).arg(note)}));
    // Nothing is refreshed by hand after the removal; the task's list loses its only header and
    // the note's list drops to one row through the command itself.
    EXPECT_EQ(tasks->List->HeaderCount(), 0);
    EXPECT_EQ(DumpLinks(*notes->List),
              QStringList({"Tasks (1) <section://3>", QStringLiteral("  Water |  |  <task://0/%1>").arg(other)}));
    // The items themselves stay.
    EXPECT_TRUE(module->TaskEvents->Locate("id", TVariant::FromInteger(task)));
    EXPECT_TRUE(module->Folders->Locate("id", TVariant::FromInteger(note)));

    // With the box ticked the next removal asks no more.
    tickDontShow = true;
    notes->List->setCurrentIndex(notes->List->model()->index(0, 0, notes->List->model()->index(0, 0)));
    module->pmLinksListPopup(notes->List);
    module->tbiOpenSelectedItemClick(2);
    EXPECT_FALSE(module->Options.ConfirmDeleteItem);
    EXPECT_TRUE(LinkRows().isEmpty());
    EXPECT_EQ(notes->List->HeaderCount(), 0);
}

TEST_F(TdmRelatedLinks, FilesAndFoldersAreLinkedToTheCurrentItem)
{
    TLinksListRegistrations registrations({1, 3}, log);
    const int task = AddTask("Sort the photos");
    // New file links are attached to the current item of the current section, so both must be set,
    // with section 3 shown last.
    module->DatabaseState.CurrentTaskID = task;
    module->SetCurrentSection(3);
    module->ShowSection(1);
    module->ShowSection(3);
    auto* tasks = dynamic_cast<TLinksSectionWindow*>(module->SectionWindow(3));
    auto* calendar = dynamic_cast<TLinksSectionWindow*>(module->SectionWindow(1));
    ASSERT_TRUE(tasks && calendar);
    // The enabled and visible states are worked out only here, so it is called again after every
    // change of rights or current item below.
    module->UpdateActions();
    EXPECT_TRUE(module->actAddLinkedFile->isEnabled());
    EXPECT_TRUE(module->actAddLinkedLocalFolder->isVisible());

    const QString base = dir.path() + "/";
    const QString cyrillic = base + QStringLiteral("Фото/отпуск.jpg");
    // Padded to exactly 249 characters: a base of 20 would get 229 letters. This is the longest
    // path that is linked; the one with a further "b" has 250 and must be missing from the rows at
    // the end.
    const QString long249 = base + QString(249 - base.size(), QLatin1Char('a'));
    const QString long250 = long249 + "b";
    // Guards the arithmetic above: a test folder that is itself too long leaves nothing to pad,
    // and the length check below would mean nothing.
    ASSERT_EQ(long249.size(), 249);
    std::vector<TFileDialog> shown;
    // Answers in place of the real dialog with files that are never created. The copy is taken
    // before the answer is filled in, so it shows how the dialog was set up. The former presenter
    // is put back right after the command.
    const TFileDialogPresenter old = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        shown.push_back(Dialog);
        Dialog.Files = {base + "one.txt", cyrillic, long249, long250};
        return true;
    });
    // The calendar is open but not current. Four files are chosen and three linked, yet its window
    // may be refreshed only once for the whole batch.
    const int refreshes = calendar->Refreshes;
    module->actAddLinkedFile->trigger();
    SetFileDialogPresenter(old);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Title, "Velm Zentavo  - Link Item to File(s)");
    EXPECT_TRUE(shown[0].AllowMultiSelect);
    EXPECT_TRUE(shown[0].FileMustExist);
    // The dialog object is shared, so the multiple selection switched on for this command has to
    // be off again afterwards.
    EXPECT_FALSE(module->od.AllowMultiSelect);
    EXPECT_EQ(calendar->Refreshes - refreshes, 1);
    // The path that is too long is passed over without a message.
    EXPECT_TRUE(asked.empty());

    // A folder link ends with "/" whatever the picker answered; the folder
    // is offered again next time.
    QStringList starts;
    // Folder works both ways: it comes in as the folder to start from and goes out as the choice.
    // The answer is given without a final slash on purpose.
    module->SelectDiskFolderOutlet = [&](const QString& Prompt, const QString& Caption, QString& Folder) {
        EXPECT_EQ(Prompt, "Choose a folder to link item to");
        starts << Caption + "|" + Folder;
        Folder = base + QStringLiteral("Фото");
        return true;
    };
    module->actAddLinkedLocalFolder->trigger();
    // The second run starts from the remembered folder, slash included, and picks it again. The
    // same folder is then linked a second time: repeated choices are not merged.
    module->actAddLinkedLocalFolder->trigger();
    EXPECT_EQ(starts, QStringList({"|", base + QStringLiteral("Фото/|") + base + QStringLiteral("Фото/")}));

    // A drop links each file too.
    module->LinkFilesToCurrentItem({base + "dropped.pdf"});

    TVelmDBQuery query(module->Zentv.get());
    // Ordering by id gives the rows in the order they were made, so the files, the two folders and
    // the drop can be compared as one sequence.
    query.GetSQL()->SetText("SELECT * FROM FileLinkProperties ORDER BY id");
    query.Open();
    QStringList rows;
    for (query.First(); !query.GetEof(); query.Next())
        rows << QString::number(query.GetAsInteger("ConnectionType")) + " " + query.GetAsWideString("LinkedFileName");
    EXPECT_EQ(rows, QStringList({"60000 " + base + "one.txt", "60000 " + cyrillic, "60000 " + long249,
                                 "61000 " + base + QStringLiteral("Фото/"), "61000 " + base + QStringLiteral("Фото/"),
                                 "60000 " + base + "dropped.pdf"}));
    // Three files, two folder links and one dropped file make 6.
    EXPECT_EQ(LinkRows().size(), 6);
    EXPECT_EQ(module->CountLinks(task, ltTask), 6);

    // The Cyrillic path opens through the list.
    ASSERT_GE(tasks->List->FindHeader("Local Files"), 0);
    const int files = tasks->List->FindHeader("Local Files");
    EXPECT_EQ(tasks->List->RowCount(files), 4);
    // The row is searched for because its place in the list need not follow the order of linking.
    // The title is compared with the full path, as this test does not switch full paths off; -1
    // stops the test before it is used as an index.
    int cyrillicRow = -1;
    for (int r = 0; r < tasks->List->RowCount(files); ++r)
        if (tasks->List->Row(files, r)->Title == cyrillic)
            cyrillicRow = r;
    ASSERT_GE(cyrillicRow, 0);
    tasks->List->setCurrentIndex(tasks->List->model()->index(cyrillicRow, 0, tasks->List->model()->index(files, 0)));
    module->pmLinksListPopup(tasks->List);
    // Command 0 opens the row; the file URL lands in the recorded links, and turning it back into
    // a path must give the same Cyrillic name.
    module->tbiOpenSelectedItemClick(0);
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(FileUrlToPath(launched[0]), cyrillic);

    // Without permission 23, or without a current item, the commands go.
    SignIn({1, 3, 24});
    module->UpdateActions();
    EXPECT_FALSE(module->actAddLinkedFile->isEnabled());
    EXPECT_FALSE(module->actAddLinkedFile->isVisible());
    SignIn(kLinkUserRights);
    // The rights are restored first, so the missing item, marked by -1, is the only reason left
    // for the command to be disabled.
    module->DatabaseState.CurrentTaskID = -1;
    module->UpdateActions();
    EXPECT_FALSE(module->actAddLinkedLocalFolder->isEnabled());
}

TEST_F(TdmRelatedLinks, AScreenshotOfAListWithSeveralKindsAndBothSmartLinkHeaders)
{
    const int contact = AddRow(*module->Contacts, {{"FileAs", "Baker, Ann"}, {"Folder", 4}, {"PrimaryEmailAddress", "ann@example.org"}});
    // Due on day 46012 with the clock at about 46010.42: only some 1.6 days are left, but calendar
    // days are counted, hence "Due in 2 days." below.
    const int task = AddRow(*module->TaskEvents, {{"Subject", "Call the plumber"}, {"Status", "In Progress"},
                                                  {"DueDate", kLinksToday + 2}, {"StartDate", 46009.0}});
    const int note = AddDocument(202, "Garden plan", "Roses first", 46001.5);
    const int file = AddRow(*module->FileLinkProperties, {{"LinkedFileName", "/home/ann/Документы/план.odt"}, {"ConnectionType", 60000}});
    AddRow(*module->EmailList, {{"Subject", "Hello"}, {"RawSentFrom", "ann@example.org"}, {"RawSentTo", "me@example.org"},
                                {"EmailSentDate", kLinksToday + 8.0 / 24}, {"FolderId", 3}});
    AddRow(*module->EmailList, {{"Subject", "Re: Hello"}, {"RawSentFrom", "me@example.org"}, {"RawSentTo", "ann@example.org"},
                                {"EmailSentDate", 46006.0}, {"FolderId", 4}});
    AddRow(*module->FinanceTrans, {{"TransactionRef", "REC-1"}, {"Description", "Deposit"}, {"TransDate", 46005.0},
                                   {"FolderId", 9}, {"ContactId", contact}});
    // Only the first pair spells out its type; the other braces take theirs from it.
    for (const auto& [type, id] : {std::pair{ltTask, task}, {ltNote, note}, {ltFile, file}})
        ASSERT_TRUE(module->AddLinkRecord(ltContact, contact, id, type));
    TRelatedLinksList list;
    module->SetUpRelatedLinksList(&list);
    module->LoadRelatedLinks(&list, contact, ltContact);
    list.ExpandHeaders({});
    list.resize(620, 330);
    list.show();
    // Saving a picture does not create folders, so the path has to exist before the save.
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    EXPECT_TRUE(list.grab().save(ZT_BINARY_DIR "/screenshots/related-links.png"));
    // Three headers come from the link records (tasks, notes, local files) and three from the
    // contact itself (mail received, mail sent, direct transactions).
    EXPECT_EQ(list.HeaderCount(), 6);
    EXPECT_GE(list.FindHeader("Mail Received"), 0);
    EXPECT_GE(list.FindHeader(" Direct Transactions"), 0);
    EXPECT_EQ(list.CellText(*list.Row(list.FindHeader("Tasks"), 0), 1), "In Progress, Due in 2 days.");
}

// A task editor that records what it was given and shows a list.
class TRecordingTaskEditor : public QWidget, public TItemEditor {
public:
    // The list is a child of the editor, so deleting the editor deletes the list as well.
    TRecordingTaskEditor() { List = new TRelatedLinksList(this); }
    int RecordId() const override { return Id; }
    void SetRecordId(int Value) override { Id = Value; }
    void InitNewItem() override {}
    void LoadItem() override { ++Loads; }
    // Stays -1 until an id is handed over, so the test can tell that the id of the clicked task
    // arrived.
    int Id = -1;
    // Counts the loads, which shows that one double click loads the item exactly once.
    int Loads = 0;
    TRelatedLinksList* List;
};

TEST_F(TdmRelatedLinks, OpeningATaskRowRunsEditTaskAndAnOpenTaskEditorFollowsARefresh)
{
    std::vector<TRecordingTaskEditor*> editors;
    // The factory stands in for the real task form and keeps each editor it makes. It refers to a
    // local vector, so it must be unregistered before the test ends.
    RegisterItemEditor("TTaskEditorForm", [&editors]() -> QWidget* {
        editors.push_back(new TRecordingTaskEditor);
        return editors.back();
    });
    const int note = AddDocument(202, "Garden plan", "", 46001);
    const int task = AddTask("Dig the beds");
    ASSERT_TRUE(module->AddLinkRecord(ltNote, note, task, ltTask));
    TRelatedLinksList list;
    module->SetUpRelatedLinksList(&list);
    module->LoadRelatedLinks(&list, note, ltNote);
    list.setCurrentIndex(list.model()->index(0, 0, list.model()->index(0, 0)));
    module->Options.LinkListDblClickMode = 0;
    // Without the right to edit tasks the command says so.
    SignIn({1, 3, 4, 23, 24});
    module->vstNoteLinksDblClick(&list);
    // The permission is checked before the factory is called, so a refusal must not leave an
    // editor behind.
    EXPECT_TRUE(editors.empty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Message, "You do not have the permission to open this item.");
    SignIn(kLinkUserRights);
    module->vstNoteLinksDblClick(&list);
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0]->Id, task);
    EXPECT_EQ(editors[0]->Loads, 1);
    // Opening the task also makes it the current one.
    EXPECT_EQ(module->DatabaseState.CurrentTaskID, task);

    // The open editor's list follows a new link of its task.
    ASSERT_TRUE(module->AddLinkRecord(ltTask, task, note, ltNote));
    module->RefreshAllRelatedLinks();
    ASSERT_EQ(editors[0]->List->HeaderCount(), 1);
    EXPECT_EQ(editors[0]->List->RowCount(0), 2);
    // The test made these editors and deletes them itself, then clears the registration so that no
    // later call can reach the vector.
    for (TRecordingTaskEditor* editor : editors)
        delete editor;
    RegisterItemEditor("TTaskEditorForm", {});
}

} // namespace
