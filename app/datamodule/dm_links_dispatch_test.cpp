// The link dispatcher over a database from the template, with recording
// section windows registered for the sections links lead to: each has a
// navigator tree over the real Folders rows and an item list whose rows
// carry item ids, filled for the folder selected. What each link did is
// read back as "section, folder selected, item selected" and from the
// windows' log; links that leave the program are recorded at the outlets.
#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"

#include "foundation/controls/panel.h"
#include "app/datamodule/dm_sections_test_support.h"
#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime_format.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/launch_host.h"
#include "foundation/launch/launch_switches.h"
#include "foundation/launch/link_launcher.h"
#include "platform/richtext/view/rich_view.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"

#include <QAction>
#include <QFile>
#include <QLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <deque>
#include <map>

namespace {

// What the recording windows share: the items of each folder and the log.
struct TLinkWorld {
    // Keyed by folder id. A folder the test gave no items simply shows an empty list, so the item
    // read back for it is 0.
    std::map<int, std::vector<int>> Items;
    // What ShownEvents hands out. A test fills it before opening a calendar link, and its order
    // matters when several entries share an id.
    std::vector<TCalendarEventRef> Events;
    QStringList Log;
};

// One class stands in for every section. Queries from the module are answered out of the shared
// world, and commands are written to its log in the order they arrive, so a test can check order
// as well as content. The world is held by reference and must outlive the window's use of it.
class TLinkWindow : public TBaseSubForm, public TSectionWindow {
public:
    TLinkWindow(int Code, Tdm& Module, TLinkWorld& World) : FCode(Code), FWorld(World)
    {
        FTree = new TNavigatorTree(Code, PanelBodyBack(), &Module);
        FList = new QTreeView(PanelBodyBack());
        FList->setModel(&FModel);
        FEditor = new RichView(PanelBodyBack());
        // The view is kept small on purpose: sixty lines do not fit in a height of 120, so
        // reaching the checkpoint paragraph added after them needs a scroll that the test can
        // measure.
        FEditor->resize(300, 120);
        RichItems& items = FEditor->document().items;
        for (int i = 0; i < 60; ++i)
            items.addParagraph(QStringLiteral("Line %1").arg(i), 0);
        // addParagraph returns the index of the new paragraph, which is used at once to name its
        // checkpoint. It is the last paragraph, so the scroll position stays 0 unless the "#intro"
        // part of a link is followed.
        items[items.addParagraph(QStringLiteral("Intro"), 0)].checkpoint = QStringLiteral("intro");
        PanelBodyBack()->layout()->addWidget(FTree);
        PanelBodyBack()->layout()->addWidget(FList);
        PanelBodyBack()->layout()->addWidget(FEditor);
    }
    int SectionCode() const override { return FCode; }
    void UpdateLook() override {}
    TNavigatorTree* NavigatorTree() const override { return FTree; }
    void NavigatorNodeChanged(TNavigatorTree*, TNavNode* Node) override
    {
        // Clearing drops the old rows and with them the current index. An item id read back later
        // therefore belongs to the folder now focused, not to the one before. The node passed in
        // must carry data.
        FModel.clear();
        for (int id : FWorld.Items[Node->Data()->Id]) {
            auto* row = new QStandardItem(QString::number(id));
            // The id is stored under the role that Where() reads; the row's text is there for
            // display only.
            row->setData(id, kItemIdRole);
            FModel.appendRow(row);
        }
    }
    QAbstractItemView* ItemList() const override { return FList; }
    RichView* NoteTextEditor() const override { return FEditor; }
    void RunQuickSearch(const QString& Text) override { FWorld.Log << QStringLiteral("search ") + Text; }
    // The default number format keeps six significant digits, so 39481 prints as "39481" while
    // 39481.4 would print as "39481.4". A time of day left in the date would thus show in the log.
    void SetJournalDate(double Date) override { FWorld.Log << QStringLiteral("journal date %1").arg(Date); }
    void UpdateTree() override { FWorld.Log << QStringLiteral("journal tree"); }
    void MoveSchedulerToDate(double Date) override { FWorld.Log << QStringLiteral("scheduler %1").arg(Date); }
    void ClearEventSelection() override { FWorld.Log << QStringLiteral("clear events"); }
    std::vector<TCalendarEventRef> ShownEvents() const override { return FWorld.Events; }
    void ShowEvent(const TCalendarEventRef& Event) override
    {
        FWorld.Log << QStringLiteral("event %1 kind %2").arg(Event.Id).arg(Event.Kind);
    }
    RichView* Editor() const { return FEditor; }

private:
    int FCode;
    TLinkWorld& FWorld;
    TNavigatorTree* FTree;
    QTreeView* FList;
    RichView* FEditor;
    QStandardItemModel FModel;
};

// SetUp and TearDown both walk this list, so a section added here is registered and unregistered
// together. Sections 8 and 11 get no recording window.
constexpr int kLinkSections[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13};

class TdmLinks : public TdmSectionsBase {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        TdmSectionsBase::SetUp();
        for (int code : kLinkSections)
            RegisterSectionWindow(code, [this](int Code) -> TBaseSubForm* {
                return new TLinkWindow(Code, *module, world);
            });
        // The three outlets replace launching, dialling and help with log entries, so a link that
        // leaves the program has no effect on the desktop running the tests.
        module->LaunchLinkOutlet = [this](const QString& Link) { world.Log << "launch " + Link; };
        module->DialOutlet = [this](const QString& Number) { world.Log << "dial " + Number; };
        module->HelpOutlet = [this](const QString& Topic) { world.Log << "help " + Topic; };
    }
    void TearDown() override
    {
        // An empty factory takes each registration back. The lambdas hold a pointer to this
        // fixture, which is destroyed after the test, so leaving them registered would let a later
        // test call into a dead object.
        for (int code : kLinkSections)
            RegisterSectionWindow(code, {});
        TdmSectionsBase::TearDown();
        // Two tests change the ask-before-launching switch through a free function, so its value
        // is not part of the fixture and has to be reset for the next test.
        ResetLaunchSwitches();
    }
    void OpenAndSignIn()
    {
        // The database is opened before the sign-in. SignIn then receives every number from 1 to
        // 113, both ends included, so that the links are not held back for want of one of them.
        OpenDatabase();
        std::vector<int> all;
        for (int p = 1; p <= 113; ++p)
            all.push_back(p);
        SignIn(all);
    }
    int Top(int Type)
    {
        // Finds or creates: a folder of this type that the database already has is reused, and
        // only when the id is not positive is a new one added under parent 0. Add, by contrast,
        // creates a folder on each call.
        const int id = module->GetFolderIdByType(Type);
        return id > 0 ? id : module->AddFolder(0, Type, {}, 0, 0, 0, QStringLiteral("Top"));
    }
    int Add(int Parent, int Type, const QString& Name)
    {
        return module->AddFolder(Parent, Type, {}, 0, 0, 0, Name);
    }
    // "section folder item" of what a link left selected.
    QString Where()
    {
        const int section = module->CurrentSection();
        // The cast gives null when the section has no window or one of another class. Folder and
        // item then stay 0, so a fresh module in section 0 reads as "0 0 0".
        auto* window = dynamic_cast<TLinkWindow*>(module->SectionWindow(section));
        int folder = 0, item = 0;
        if (window) {
            if (TNavNode* node = window->NavigatorTree()->FocusedNode(); node && node->HasData())
                folder = node->Data()->Id;
            // With no current row the index is invalid, its data is an empty variant and toInt
            // gives 0. "4 0 0" therefore means section 4 with neither a folder nor an item
            // selected.
            item = window->ItemList()->currentIndex().data(kItemIdRole).toInt();
        }
        return QStringLiteral("%1 %2 %3").arg(section).arg(folder).arg(item);
    }
    TLinkWindow* Window(int Code) { return dynamic_cast<TLinkWindow*>(module->SectionWindow(Code)); }

    TLinkWorld world;
};

TEST_F(TdmLinks, EveryKindOfLinkReachesItsSectionFolderAndItem)
{
    OpenAndSignIn();
    const int contacts = Top(600);
    const int tasks = Top(300);
    const int taskFolder = Add(tasks, 301, "Errands");
    const int notes = Top(200);
    const int note = Add(notes, 202, "Plans");
    const int planners = Top(500);
    const int planner = Add(planners, 502, "Holidays");
    const int maps = Top(400);
    const int map = Add(maps, 402, "Ideas");
    const int finance = Top(1700);
    const int sheet = Add(finance, 1740, "Budget");
    const int resources = Top(1500);
    const int mails = Top(1300);
    const int inbox = Add(mails, 1301, "Inbox");
    // Item 17 exists both in the contacts folder and in the inbox, so a link that reached the
    // wrong section could not pass on the item id alone. The planner folder gets no items, which
    // is why "/31" on a planner link still reads back as item 0.
    world.Items[contacts] = {15, 16, 17};
    world.Items[taskFolder] = {30, 31};
    world.Items[resources] = {5, 6};
    world.Items[inbox] = {17};
    auto n = [](int value) { return QString::number(value); };

    const struct {
        QString link;
        QString where;  // empty: the section stays as it was
        int history;    // entries the link adds
    } cases[] = {
        {"contact://0/17", "2 " + n(contacts) + " 17", 1},
        {"  task://" + n(taskFolder) + "/31 ", "3 " + n(taskFolder) + " 31", 1},
        {"emailer://0/17", "", 1},
        {"emailer://" + n(inbox) + "/17", "9 " + n(inbox) + " 17", 1},
        {"resource://0/6", "13 " + n(resources) + " 6", 1},
        {"section://0", "", 1},
        {"section://9", "9 " + n(inbox) + " 17", 1},  // the mail window keeps its selection
        {"plennick://id.0", "4 0 0", 1},
        {"plennick://id." + n(note) + "&q=budget#intro", "4 " + n(note) + " 0", 1},
        {"planner://" + n(planner) + "/31", "7 " + n(planner) + " 0", 1},
        {"planner://" + n(planner), "7 " + n(planner) + " 0", 1},
        {"planner://0/31", "", 1},
        {"mindscape://" + n(map), "6 " + n(map) + " 0", 1},
        {"financesheet://" + n(sheet), "12 " + n(sheet) + " 0", 1},
        {"CONTACT://3/5", "", 0},
        {"https://example.org/?from=contact://1/2", "", 0},
        {"zthelp://Contacts", "", 0},
        {"dialer://555 123", "", 0},
    };
    for (const auto& c : cases) {
        // Compared later with a trailing space, so that a section is not mistaken for one starting
        // with the same digit: "1 " does not match "13 5 0".
        const QString before = QString::number(module->CurrentSection());
        const size_t entries = module->LinkHistory.Entries().size();
        // This is the first notes link in the table, so the window must not exist before it. That
        // makes the row cover creating the notes window with no note chosen.
        if (c.link.startsWith("plennick://id.0")) {
            EXPECT_EQ(module->SectionWindow(4), nullptr);
        }
        module->OpenLink(c.link, true);
        const QString where = Where();
        if (c.where.isEmpty())
            EXPECT_TRUE(where.startsWith(before + " ")) << c.link.toStdString() << " -> " << where.toStdString();
        else
            EXPECT_EQ(where, c.where) << c.link.toStdString();
        EXPECT_EQ(module->LinkHistory.Entries().size(), entries + size_t(c.history)) << c.link.toStdString();
        if (c.link.startsWith("plennick://id.0")) {
            EXPECT_EQ(module->DatabaseState.CurrentNoteID, 0);
        }
    }
    // The notes window is still there after later links moved to other sections, so its scroll
    // position can be checked now. It is above 0 only if the link's "#intro" was followed.
    EXPECT_GT(Window(4)->Editor()->scrollY(), 0);
    EXPECT_EQ(world.Log, QStringList({"search budget", "launch CONTACT://3/5",
                                      "launch https://example.org/?from=contact://1/2", "help Contacts",
                                      "dial 555 123"}));
}

TEST_F(TdmLinks, CalendarAndJournalLinksReadTheirDatesInEitherForm)
{
    // The default format settings are shared beyond this test, so they are saved here and put back
    // at the end.
    const TFormatSettings saved = DefaultFormatSettings();
    TFormatSettings british;  // English (United Kingdom)
    british.shortDateFormat = "dd/mm/yyyy";
    SetDefaultFormatSettings(british);
    // A calendar link does nothing while no database is open.
    module->UserSignedIn = true;
    // The user is marked as signed in by hand, which leaves the closed database as the reason the
    // link does nothing: no window is created and the section stays 0.
    module->OpenLink("calendar://03-02-2008@7^2", true);
    EXPECT_EQ(module->SectionWindow(1), nullptr);
    EXPECT_EQ(module->CurrentSection(), 0);

    OpenAndSignIn();
    // (date(2008, 2, 3) - date(1899, 12, 30)).days
    const QString day = QStringLiteral("39481");
    // The entries test the choice of event for "@7": the first has id 5 and is passed over, the
    // second has id 7 and is shown as kind 2000, and the third, also id 7, is not reached.
    world.Events = {{0, 5, 3000, 39481.4}, {1, 7, 2000, 39481.5}, {2, 7, 3000, 39481.6}};
    // Day and month are written with dashes and then with slashes. Both must give 3 February, day
    // 39481, though the short date format in force uses slashes.
    for (const char* link : {"calendar://03-02-2008@7^2", "calendar://03/02/2008@7^2"}) {
        world.Log.clear();
        module->OpenLink(link, true);
        EXPECT_EQ(module->CurrentSection(), 1);
        EXPECT_EQ(world.Log, QStringList({"scheduler " + day, "clear events", "event 7 kind 2000"})) << link;
    }
    // The fixed form clears first and takes appointments and contacts' dates only.
    world.Events = {{0, 7, 4000, 39481.4}, {1, 7, 3000, 39481.6}};
    world.Log.clear();
    // Traced through the two events: both have id 7, but kind 4000 comes first and is skipped, so
    // the event shown is the one of kind 3000.
    module->OpenLink("calendarfd://03-02-2008@7^2", true);
    EXPECT_EQ(world.Log, QStringList({"clear events", "scheduler " + day, "event 7 kind 3000"}));

    world.Log.clear();
    module->OpenLink("journal://03/02/2008@id.9", true);
    EXPECT_EQ(module->CurrentSection(), 5);
    EXPECT_EQ(world.Log, QStringList({"journal date " + day, "journal tree"}));
    world.Log.clear();
    // Text that is not a date must not reach the journal window: neither the date nor the tree
    // call is logged.
    module->OpenLink("journal://someday@9", true);
    EXPECT_TRUE(world.Log.isEmpty());
    SetDefaultFormatSettings(saved);
}

// The current appointment's link, checked under two locales, is the one the
// dispatcher reads.
TEST_F(TdmLinks, AnAppointmentsLinkIsTheSameUnderEveryLocale)
{
    OpenAndSignIn();
    TVelmDBTable& events = *module->DayViewEvents;
    events.Append();
    // Half past two in the afternoon, 14.5 / 24 of a day. The expected link holds the day alone,
    // so the time must be dropped while the link is built.
    events.SetAsDateTime("StartDate", 39481 + 14.5 / 24);
    events.SetAsWideString("ResourceID", "2");
    events.Post();
    const int id = int(events.GetLastAutoIncValue("id"));
    // The link is built from the current section and the current appointment, so both are set
    // before it is asked for.
    module->CurrentAppointmentID = id;
    module->SetCurrentSection(1);
    const TFormatSettings saved = DefaultFormatSettings();
    // The three formats differ in field order and separator, yet each must give "03-02-2008". If
    // the link followed the format, one written under one locale could be misread under another.
    for (const char* format : {"m/d/yyyy", "dd/mm/yyyy", "yyyy-mm-dd"}) {
        TFormatSettings settings;
        settings.shortDateFormat = format;
        SetDefaultFormatSettings(settings);
        EXPECT_EQ(module->GetCurrentItemURL(false), QStringLiteral("calendar://03-02-2008@%1^2").arg(id)) << format;
    }
    SetDefaultFormatSettings(saved);
}

TEST_F(TdmLinks, CommandLinksOfDocumentsAskAndUntrustedFilesAreRefused)
{
    OpenAndSignIn();
    // The settings window counts its openings instead of showing.
    int runs = 0;
    // Returning Rejected ends the settings command as if the user had cancelled, so the runs can
    // be counted without a window waiting for input.
    module->RunSettingsDialog = [&runs](QDialog&) {
        ++runs;
        return int(QDialog::Rejected);
    };
    std::deque<int> answers;
    QStringList said;
    // Each dialog takes the next prepared answer. Once they run out it is cancelled, so an
    // unexpected question neither blocks the test nor agrees to anything, and it still shows up in
    // the number of texts collected.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        if (answers.empty())
            return int(mrCancelSlot);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    });
    // Both files are created empty. They have to exist, so that a refusal comes from the kind of
    // file and not from a missing one.
    const QString text = dir.path() + "/notes.txt";
    QFile(text).open(QIODevice::WriteOnly);
    QFile(dir.path() + "/other.ztn").open(QIODevice::WriteOnly);
    SetAskBeforeLaunchingFile(true);

    // The same settings link is tried from three sources: from a document or from outside it asks
    // first, from the program it runs at once. For the text file rows a Yes is waiting, yet the
    // single dialog is the message naming the expected extension.
    const struct {
        const char* name;
        QString link;
        TLinkSource source;
        std::vector<int> answers;
        int runs;     // actSettings runs after the link
        int dialogs;  // questions and messages shown
        QString said;  // a text the last dialog holds
    } cases[] = {
        {"a note's command, refused", "ztsys://Settings", TLinkSource::Document, {mrCancelSlot}, 0, 1, "ztsys://Settings"},
        {"a note's command, affirmed", "ztsys://Settings", TLinkSource::Document, {mrYesSlot}, 1, 1, "ztsys://Settings"},
        {"the home page's command", "ztsys://Settings", TLinkSource::Program, {}, 1, 0, ""},
        {"a later start's command", " ztsys://Settings", TLinkSource::Outside, {mrYesSlot}, 1, 1, "run"},
        {"no command inside a text", "xx ztsys://Settings", TLinkSource::Document, {}, 0, 0, ""},
        {"a text file as a database", "ztsys://opendb=" + text, TLinkSource::Document, {mrYesSlot}, 0, 1, ".zt3"},
        {"a text file as a note", "ztnote://" + text, TLinkSource::Document, {mrYesSlot}, 0, 1, ".ztn"},
        {"a note document asks the file question", "ztnote://" + dir.path() + "/other.ztn", TLinkSource::Document,
         {mrCancelSlot}, 0, 1, "open this file"},
        {"a command that is off (no support sender here)", "ztsys://sendvlm", TLinkSource::Program, {}, 0, 1,
         "cannot be used at the moment"},
        {"the guide is not there", "ztsys://ReadRoughGuide", TLinkSource::Program, {}, 0, 1,
         "Unable to open the Rough Guide because it can't be found."},
        {"no customisation yet", "zt://.HomePageSelectorMenu.popup", TLinkSource::Program, {}, 0, 1,
         "not available"},
    };
    for (const auto& c : cases) {
        // Answers, texts, counter and log are all reset for each row, so these cases do not depend
        // on their order.
        answers.assign(c.answers.begin(), c.answers.end());
        said.clear();
        runs = 0;
        world.Log.clear();
        module->OpenLink(c.link, true, c.source);
        EXPECT_EQ(runs, c.runs) << c.name;
        EXPECT_EQ(said.size(), c.dialogs) << c.name << ": " << said.join(" | ").toStdString();
        // The count check above does not stop the test on failure, so the list may be empty here,
        // and last() may not be called on an empty list.
        if (!c.said.isEmpty() && !said.isEmpty()) {
            EXPECT_TRUE(said.last().contains(c.said)) << c.name << ": " << said.last().toStdString();
        }
    }
    // The refused "opendb" link must leave the current database open.
    EXPECT_TRUE(module->DatabaseOpen);
    int customized = 0;
    // Once the callback is set, the popup link that was answered with "not available" in the table
    // runs it instead, as does the customise command, and no dialog appears.
    module->CustomizeHomePage = [&customized] { ++customized; };
    said.clear();
    module->OpenLink("ztsys://CustomizeHomePage", true, TLinkSource::Program);
    module->OpenLink("zt://.HomePageSelectorMenu.popup", true, TLinkSource::Program);
    EXPECT_EQ(customized, 2);
    EXPECT_TRUE(said.isEmpty());
}

TEST_F(TdmLinks, ABookmarksVisitsAreCountedAndAFailedCountStillFollowsTheLink)
{
    OpenAndSignIn();
    const QString address = QStringLiteral("https://example.org/news");
    // Twenty characters of prefix and 230 letters make an address of 250 characters. Its link is
    // still launched, but its count stays at the starting 3.
    const QString longAddress = QStringLiteral("https://example.org/") + QString(230, QLatin1Char('a'));
    TVelmDBTable& bookmarks = *module->Bookmarks;
    for (const QString& url : {address, longAddress}) {
        bookmarks.Append();
        bookmarks.SetAsWideString("URL", url);
        bookmarks.SetAsInteger("flag3", 3);
        bookmarks.Post();
    }
    module->OpenLink(address, true);
    module->OpenLink(address, true);
    module->OpenLink(address, false);
    module->OpenLink(longAddress, true);
    int writes = 0;
    // Returning false makes each write fail from here on. The counter proves that a write was
    // attempted, so the unchanged visit count is not just the result of skipping the step.
    module->Zentv->WriteFailureHook = [&](const std::string&) {
        ++writes;
        return false;
    };
    module->OpenLink(address, true);
    module->Zentv->WriteFailureHook = nullptr;
    EXPECT_GT(writes, 0);
    // The failed write must not leave a transaction open, or later changes would end up inside it.
    EXPECT_EQ(module->Zentv->TransactionDepth(), 0);
    // Four launches, but a count of 5 further down: the two opens with true raise flag3 from 3 to
    // 5, while the open with false and the one whose write failed add nothing.
    EXPECT_EQ(world.Log.count("launch " + address), 4);
    EXPECT_EQ(world.Log.count("launch " + longAddress), 1);

    // Read back by the engine's SQL tool on the closed file.
    module->CloseDatabase();
    // A separate process reads the file, so the result shows what was really stored and not what
    // the module holds in memory. Ordering by id puts the short address first.
    const ProgramResult counts =
        RunProgram({ZT_ZTSQL, "-c", "SELECT flag3 FROM Bookmarks ORDER BY id", file});
    ASSERT_EQ(counts.exitCode, 0) << counts.output;
    // Only lines made up of a single number are kept, which drops the heading and anything else
    // the tool prints around the values.
    EXPECT_EQ(QString::fromStdString(counts.output).split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^\\s*\\d+\\s*$")),
              QStringList({"5", "3"}))
        << counts.output;
}

// A mail message window that records what it was given.
class TRecordingMailWindow : public QWidget, public TMailComposeWindow {
public:
    void SetSender(const QString& From) override { Fields << "from " + From; }
    void SetRecipients(const QString& To) override { Fields << "to " + To; }
    void SetSubject(const QString& Subject) override { Fields << "subject " + Subject; }
    void SetCC(const QString& CC) override { Fields << "cc " + CC; }
    void SetBCC(const QString& BCC) override { Fields << "bcc " + BCC; }
    void SetLinkRequest(int Kind, int, int) override { Fields << QStringLiteral("link %1").arg(Kind); }
    // Recording the visibility here checks two orders at once: the window is shown before the
    // template is applied, and the template comes after the address and subject fields.
    void ApplyNewMailTemplate() override { Fields << QStringLiteral("template shown %1").arg(isVisible()); }
    QStringList Fields;
};

TEST_F(TdmLinks, MailLinksComposeWithTheUsersDefaults)
{
    QStringList said;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return int(mrCancelSlot);
    });
    // No message window yet: a mail link leaves for the desktop's mail program.
    OpenAndSignIn();
    module->OpenLink("mailto:ann@example.org", true);
    module->OpenLink("bob@example.org", true);
    EXPECT_EQ(world.Log, QStringList({"launch mailto:ann@example.org", "launch bob@example.org"}));

    // The guarded pointers turn null if a window is destroyed elsewhere, so the deletes at the end
    // of the test are harmless in that case.
    std::vector<QPointer<TRecordingMailWindow>> made;
    RegisterToolWindow(kMailMessageWindowClass, [&made] {
        auto* window = new TRecordingMailWindow;
        made.push_back(window);
        return window;
    });
    module->Options.UseMailer = true;
    module->Options.UseLastAddress = false;
    module->Options.LastFromAddress = "me@example.org";
    module->Options.DefaultCC = "boss@example.org";
    module->Options.DefaultBCC = "files@example.org";
    module->Options.DefaultSubject = "Hello";
    // The link names only a recipient. The subject, CC and BCC come from the options, and the
    // sender stays empty because UseLastAddress is off.
    module->OpenLink("mailto:ann@example.org", true);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->windowTitle(), "Zentavo - Compose New Mail Message");
    EXPECT_EQ(made[0]->Fields, QStringList({"from ", "to ann@example.org", "subject Hello", "cc boss@example.org",
                                            "bcc files@example.org", "template shown 1"}));
    module->Options.UseLastAddress = true;
    // A subject passed in takes precedence over the default one: "Budget" replaces "Hello", while
    // the copies still come from the options.
    ASSERT_NE(module->ComposeMail({}, "cy@example.org", "Budget"), nullptr);
    EXPECT_EQ(made[1]->Fields, QStringList({"from me@example.org", "to cy@example.org", "subject Budget",
                                            "cc boss@example.org", "bcc files@example.org", "template shown 1"}));
    ASSERT_NE(module->actAddMailExecute(), nullptr);
    EXPECT_EQ(made[2]->Fields, QStringList({"from me@example.org", "to ", "subject Hello", "cc boss@example.org",
                                            "bcc files@example.org", "template shown 1"}));
    // Nobody signed in: no window, and the user is told why.
    module->UserSignedIn = false;
    module->OpenLink("mailto:ann@example.org", true);
    // Still the three windows made before, so the refusal comes before the factory is called.
    EXPECT_EQ(made.size(), 3u);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("signed in"));
    module->UpdateActions();
    EXPECT_FALSE(module->actAddMail->isEnabled());
    for (auto& window : made)
        delete window.data();
    // The factory refers to the local list of windows, so it has to be unregistered before this
    // function returns.
    RegisterToolWindow(kMailMessageWindowClass, {});
}

TEST_F(TdmLinks, TheHistoryStepsBackAndForwardAndIsClearedWithTheDatabase)
{
    OpenAndSignIn();
    module->UpdateActions();
    EXPECT_FALSE(module->actHistoryBack->isVisible());
    EXPECT_FALSE(module->actRelatedLinksSettings->isEnabled());
    module->OpenLink("section://2", true);
    module->UpdateActions();
    // With a single entry there is nothing earlier to go back to, but there is already something
    // to clear.
    EXPECT_FALSE(module->actHistoryBack->isEnabled());
    EXPECT_TRUE(module->actHistoryClear->isEnabled());
    module->OpenLink("section://3", true);
    module->OpenLink("section://9", true);
    // Triggering a disabled action does nothing in Qt, so the states have to be refreshed before
    // the first step back.
    module->UpdateActions();
    module->actHistoryBack->trigger();
    EXPECT_EQ(module->CurrentSection(), 3);
    module->actHistoryBack->trigger();
    EXPECT_EQ(module->CurrentSection(), 2);
    // Steps move a position within the history and add no entries: after 2, 3, 9 and two steps
    // back there are still three. No refresh is called in between, so the steps themselves must
    // update the actions for the checks that follow.
    EXPECT_EQ(module->LinkHistory.Entries().size(), 3u);
    EXPECT_FALSE(module->actHistoryBack->isEnabled());
    module->actHistoryForward->trigger();
    EXPECT_EQ(module->CurrentSection(), 3);
    module->UpdateActions();
    module->actHistoryBack->trigger();
    // Opening a link from the middle drops what lay ahead. At section 2 the entries 3 and 9 go and
    // 10 is added, which leaves two entries and nothing to step forward to.
    module->OpenLink("section://10", true);
    EXPECT_EQ(module->LinkHistory.Entries().size(), 2u);
    module->UpdateActions();
    EXPECT_FALSE(module->actHistoryForward->isEnabled());
    EXPECT_TRUE(module->actHistoryBack->isVisible());
    EXPECT_EQ(module->actHistoryBack->text(), "Back");
    EXPECT_EQ(module->actHistoryClear->toolTip(), "Clear History of Visited Related Links");
    module->actHistoryClear->trigger();
    EXPECT_TRUE(module->LinkHistory.IsEmpty());
    EXPECT_FALSE(module->actHistoryBack->isEnabled() || module->actHistoryForward->isEnabled() ||
                 module->actHistoryClear->isEnabled());
    module->OpenLink("section://2", true);
    module->CloseDatabase();
    EXPECT_TRUE(module->LinkHistory.IsEmpty());
}

TEST_F(TdmLinks, TheLauncherHandsNoteDocumentsAndDatabasesToTheModule)
{
    QStringList loaded;
    std::vector<QPointer<QWidget>> made;
    RegisterToolWindow(kSingleNoteWindowClass, [&] {
        auto* window = new TRecordingNoteWindow(loaded);
        made.push_back(window);
        return window;
    });
    ASSERT_NE(LaunchHost(), nullptr);
    // With the question switched off the note document opens directly. No database has been opened
    // in this test, so note documents must not depend on one.
    SetAskBeforeLaunchingFile(false);
    const QString note = dir.path() + "/letter.ztn";
    QFile(note).open(QIODevice::WriteOnly);
    LaunchLink(note, false);
    EXPECT_EQ(loaded, QStringList{note});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0]->isVisible());
    EXPECT_EQ(module->LinkHistory.Entries().size(), 1u);

    // A database file switches the open database after its own question,
    // which the file switch does not silence.
    QStringList said;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return mrYesSlot;
    });
    LaunchLink(QString::fromStdString(file) + ".zt3", false);  // missing: nothing
    EXPECT_FALSE(module->Connected());
    const QString other = dir.path() + "/other.zt3";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(file), other));
    // QFile::copy carries the permissions over from the source, so write access is set explicitly
    // in case the source file is read-only.
    QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    LaunchLink(other, false);
    // One question for two launches: the missing file was dropped before anything was asked.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("A link asks Zentavo to open the database:\n\n" + other)) << said[0].toStdString();
    EXPECT_TRUE(module->Connected());
    EXPECT_EQ(module->DatabaseFileName(), other);
    EXPECT_EQ(module->Options.mruDatabases.Items().value(0), other);
    module->CloseDatabase();
    for (auto& window : made)
        delete window.data();
    // The factory holds references to the locals of this test and must be gone before they are.
    RegisterToolWindow(kSingleNoteWindowClass, {});
}

} // namespace
