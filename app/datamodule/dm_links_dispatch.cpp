// The link dispatcher of the data module (see Tdm::OpenLink in dm.h): the
// visit count of bookmarked addresses, the command links, note documents,
// item links through the section windows' trees and lists, help, phone and
// mail links, and the launch host the link launcher of foundation/launch
// asks. What a link is comes from app/links (the scheme table and the link
// forms); the section windows answer through TSectionWindow. A section whose
// window has not landed shows its frame, which says so.
#include "app/datamodule/dm.h"
#include "app/datamodule/browser_slice.h"
#include "app/links/link_schemes.h"

#include "app/datamodule/link_windows.h"
#include "app/database/full_text_index.h"
#include "app/datamodule/sample_database.h"
#include "app/datamodule/tool_windows.h"
#include "app/links/link_forms.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_codes.h"
#include "app/sections/section_window.h"
#include "app/settings/app_settings.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/launch/launch_host.h"
#include "foundation/launch/link_launcher.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/winutils/window_utils.h"
#include "platform/canvas/mindscape.h"
#include "foundation/folders/folders.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Longer addresses are no bookmarks' (the column holds 250 characters).
constexpr int kCountedLinkLength = 250;
// The maker's web site, named where the guide is missing.
const QString kRoughGuide = QStringLiteral("Help/Rough Guide to Zentavo.pdf");
// Ends in a line break because the callers append the link itself.
const QString kNotAvailable = QStringLiteral("This command is not available in this version of Zentavo yet:\n");

constexpr int kMindMapsSection = 6;
// The two kinds a CalendarFixed link accepts in followCalendar; other events with the same id are
// passed over.
constexpr int kAppointmentKind = 3000;
constexpr int kContactDateKind = 2000;

// The folder-and-item links: the section, the top folder a folder of 0
// stands for (0: the folder must be given), the list's locate step.
struct TFolderItemRule {
    TLinkKind kind;
    int section;
    int topFolderType;
    bool topFolderAfterShowing;  // the folder may be 0 until the section is shown
    // Called on the data module with the window's list and the item id; null where the item is not
    // looked up in a list.
    QModelIndex (Tdm::*locate)(QAbstractItemView*, int);
    bool focusList;
};

// OpenLink sends eight link kinds to followFolderItem, and each needs its row here. A
// topFolderType of 0 means that a link with folder 0 is dropped.
const TFolderItemRule kFolderItemRules[] = {
    {TLinkKind::Contact, 2, 600, false, &Tdm::LocateContactNode, false},
    {TLinkKind::Task, 3, 300, false, &Tdm::LocateTaskNode, false},
    {TLinkKind::Bookmark, 10, 1100, false, &Tdm::LocateBookmarkNode, false},
    {TLinkKind::Resource, 13, 1500, true, &Tdm::LocateResourceNode, true},
    {TLinkKind::Mail, 9, 0, false, &Tdm::LocateMailNode, false},
    {TLinkKind::NotesFolder, 4, 0, false, nullptr, false},
    {TLinkKind::MindscapeBlock, 6, 0, false, nullptr, false},
    {TLinkKind::FinanceTrans, 12, 0, false, &Tdm::LocateFinanceTransNode, true},
};

// Returns null for a kind without a row. followFolderItem dereferences the result unchecked, so a
// kind added to its cases in OpenLink must be added to the table too.
const TFolderItemRule* folderItemRule(TLinkKind Kind)
{
    for (const TFolderItemRule& rule : kFolderItemRules)
        if (rule.kind == Kind)
            return &rule;
    return nullptr;
}

bool listTakesFocus(const QWidget* Widget)
{
    return Widget->isVisible() && Widget->isEnabled() && Widget->focusPolicy() != Qt::NoFocus;
}

// Judges by the last suffix, ignoring case: "Office.ZT3" passes, while "office.zt3.txt" does not
// because its suffix is "txt".
bool isDatabaseFile(const QString& FileName)
{
    const QString suffix = QFileInfo(FileName).suffix();
    for (const char* database : {"zt3", "zt2", "zt"})
        if (suffix.compare(QLatin1String(database), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isNoteDocument(const QString& FileName)
{
    return QFileInfo(FileName).suffix().compare(QLatin1String("ztn"), Qt::CaseInsensitive) == 0;
}

// A command of a document or from outside runs only when the user says so.
bool confirmCommand(const QString& Link)
{
    return DynaMessCustom2(mkConfirmation,
                           QStringLiteral("A link from a document or from another program asks Zentavo to run "
                                          "this command:\n\n") +
                               Link + QStringLiteral("\n\nRun it only when you trust where the link comes from."),
                           {}, QStringLiteral("&Run Command"), QStringLiteral("&Cancel")) == mrYesSlot;
}

// What the link launcher asks of the data module.
class TdmLaunchHost : public TLaunchHost {
public:
    explicit TdmLaunchHost(Tdm& Module) : FModule(Module) {}
    // The launcher hands over only ".ztn" files it has already asked about.
    void OpenLink(const QString& URL, bool CountVisit) override
    {
        FModule.OpenLink(URL, CountVisit, TLinkSource::Program);
    }
    QString CurrentDatabaseFile() override { return FModule.Connected() ? FModule.DatabaseFileName() : QString(); }
    void ShowOpenProgress(const QString& Caption, int Max, int Position) override
    {
        FModule.ShowOpenProgress(Caption, Max, Position);
    }
    void CloseOpenProgress() override { FModule.CloseOpenProgress(); }
    bool ConfirmDatabaseLink(const QString& FileName) override { return FModule.ConfirmOpenDatabaseLink(FileName); }
    void CloseDatabase() override { FModule.CloseDatabase(); }
    bool OpenDatabaseFile(const QString& FileName) override { return FModule.OpenDatabaseFile(FileName); }
    void RememberDatabaseFile(const QString& FileName) override
    {
        FModule.Options.CurrentDatabaseFileName = FileName;
        FModule.Options.mruDatabases.Add(FileName);
    }
    // The program's own browser is the browser slice's, when there is one.
    bool OpenInOwnBrowser(const QString& URL) override
    {
        // False when there is no browser slice, which tells the launcher that the address was not
        // opened here.
        return FModule.Browser() && FModule.Browser()->OpenInOwnBrowser(URL);
    }
    QString OwnBrowserURL() override { return FModule.Browser() ? FModule.Browser()->OwnBrowserURL() : QString(); }

private:
    Tdm& FModule;
};

} // namespace

void Tdm::makeLinkSlice()
{
    // The outlets are replaceable functions; dm_link_views_test.cpp swaps this one to collect
    // links instead of launching them.
    LaunchLinkOutlet = [](const QString& Link) { LaunchUrl(Link); };
    DialOutlet = [](const QString& Number) { DialPhoneNumber(Number); };
    HelpOutlet = [](const QString& Topic) { ShowHelpTopic(Topic); };
    FLaunchHost = std::make_unique<TdmLaunchHost>(*this);
    // The launcher gets a plain pointer while FLaunchHost keeps ownership, so destroyLinkSlice has
    // to withdraw it before the host goes away.
    SetLaunchHost(FLaunchHost.get());
    // Goes through the command and not straight to LinkHistory.Clear, so that the actions are
    // refreshed as well.
    DatabaseHooks.ClearLinkHistory = [this] { actHistoryClearExecute(); };
    makeLinkActions();
    makeRelatedLinksSlice();
}

void Tdm::destroyLinkSlice()
{
    // Withdraws the host only if it is still this module's own; one registered later by someone
    // else stays in place.
    if (LaunchHost() == FLaunchHost.get())
        SetLaunchHost(nullptr);
}

// Runs in a fixed order: count the visit, record the history, then act on the kind of link.
// Counting and recording do not depend on whether the link can be carried out.
void Tdm::OpenLink(const QString& URL, bool CountVisit, TLinkSource Source)
{
    if (CountVisit)
        countBookmarkVisit(URL);
    const TLinkMatch match = MatchLink(URL);
    if (match.recordsHistory())
        AddHistoryLink(URL, Source);
    const QString link = URL.trimmed();
    switch (match.kind) {
    case TLinkKind::Command: return followCommand(match, Source);
    case TLinkKind::NoteRecord:
    case TLinkKind::NoteDocument: return followNoteDocument(match, Source);
    case TLinkKind::Section:
        // LinkNumber reads the section code out of the text; a code of 0 or below is ignored.
        if (const int code = LinkNumber(match.rest); code > 0)
            ShowSection(code);
        return;
    case TLinkKind::Help: HelpOutlet(match.rest); return;
    case TLinkKind::Contact:
    case TLinkKind::Task:
    case TLinkKind::Bookmark:
    case TLinkKind::Resource:
    case TLinkKind::Mail:
    case TLinkKind::NotesFolder:
    case TLinkKind::MindscapeBlock:
    case TLinkKind::FinanceTrans: return followFolderItem(match);
    case TLinkKind::Mindscape:
    case TLinkKind::FinanceSheet: {
        const int id = LinkNumber(match.rest);
        // Both kinds name an entry of the navigator tree by id, so they share this path and differ
        // in the section alone.
        const int section = match.kind == TLinkKind::Mindscape ? 6 : 12;
        if (id <= 0)
            return;
        ShowSection(section);
        // The section is compared again after ShowSection, so nothing is selected in a window that
        // did not become the current one.
        if (TSectionWindow* window = CurrentSection() == section ? AsSectionWindow(SectionWindow(section)) : nullptr)
            if (TNavigatorTree* tree = window->NavigatorTree())
                LoadAndSelectNodeById(tree, id);
        return;
    }
    case TLinkKind::Planner: {
        const TPlannerLink planner = ReadPlannerLink(match.rest);
        if (planner.planner <= 0 || planner.event <= 0)
            return;
        ShowSection(7);
        if (TSectionWindow* window = CurrentSection() == 7 ? AsSectionWindow(SectionWindow(7)) : nullptr)
            if (TNavigatorTree* tree = window->NavigatorTree())
                LoadAndSelectNodeById(tree, planner.planner);
        return;
    }
    case TLinkKind::Note: return followNote(match);
    case TLinkKind::Journal: return followJournal(match);
    case TLinkKind::Calendar:
    case TLinkKind::CalendarFixed: return followCalendar(match);
    case TLinkKind::Dial: DialOutlet(match.rest); return;
    case TLinkKind::MailTo: return followMailTo(match.rest, link);
    // A bare address has no scheme to strip, so the trimmed link serves both as the recipient and
    // as what is launched if the program's own mailer is not used.
    case TLinkKind::MailAddress: return followMailTo(link, link);
    case TLinkKind::Launch:
    // Receives the trimmed link, whereas matching, counting and history work on URL as it came.
    case TLinkKind::Other: LaunchLinkOutlet(link); return;
    }
}

// Adds one to the visit count of the bookmark with this address and stamps LastVisit. An address
// without "://" or of 250 characters and more is skipped, as is any address while the Bookmarks
// table is not open.
void Tdm::countBookmarkVisit(const QString& URL)
{
    if (!URL.contains(QLatin1String("://")) || URL.size() >= kCountedLinkLength || !Connected() || !Bookmarks ||
        !Bookmarks->GetActive())
        return;
    try {
        // The second test demands the exact same text, whatever rules Locate compares by, so a
        // merely similar address is not counted.
        if (!Bookmarks->Locate("URL", TVariant::FromWideString(URL.toStdU16String())) ||
            Bookmarks->GetAsWideString("URL") != URL)
            return;
        const int visits = Bookmarks->GetAsInteger("flag3");
        // The count and the date are written in one transaction, so either both are kept or
        // neither is.
        StartTransaction();
        try {
            Bookmarks->Edit();
            Bookmarks->SetAsInteger("flag3", visits + 1);
            Bookmarks->SetAsDateTime("LastVisit", Now());
            if (!Bookmarks->Post()) {
                RollbackTransaction();
                return;
            }
            CommitTransaction();
        } catch (...) {
            // Takes the table out of edit mode before the rollback, so the unfinished change is
            // not left pending on the row.
            Bookmarks->Cancel();
            RollbackTransaction();
        }
    } catch (...) {
        // A count that cannot be kept never stops the link.
    }
}

void Tdm::followCommand(const TLinkMatch& Match, TLinkSource Source)
{
    // Scheme and rest are joined again for the messages, so that the user sees the whole command.
    const QString link = Match.scheme + Match.rest;
    const TLinkCommand& command = *Match.command;
    // Checked before any question is asked, so the user is never invited to confirm a file that
    // would be refused anyway. Links from the program itself skip both this test and the question.
    if (command.kind == TLinkCommandKind::OpenDatabase && Source != TLinkSource::Program &&
        !isDatabaseFile(Match.rest)) {
        DynaMessOK(mkWarning, QStringLiteral("The link was not followed: it may open only Zentavo database files "
                                             "(.zt3), and this is not one:\n\n") +
                                  Match.rest);
        return;
    }
    if (Source != TLinkSource::Program) {
        // Opening a database has its own question, which names the file.
        const bool confirmed = command.kind == TLinkCommandKind::OpenDatabase ? ConfirmOpenDatabaseLink(Match.rest)
                                                                             : confirmCommand(link);
        if (!confirmed)
            return;
    }
    switch (command.kind) {
    case TLinkCommandKind::RunAction: {
        // The action is found by the object name given in its table entry, as newLinkAction sets
        // it. The search covers the module's direct children, not actions nested deeper.
        auto* action = findChild<QAction*>(QString::fromLatin1(command.action), Qt::FindDirectChildrenOnly);
        if (!action) {
            DynaMessOK(mkInformation, kNotAvailable + link);
            return;
        }
        // Brings the enabled states up to date first; the test below would otherwise judge by
        // whatever held at the last update.
        UpdateActions();
        if (!action->isEnabled()) {
            DynaMessOK(mkInformation, QStringLiteral("This command cannot be used at the moment:\n") + link);
            return;
        }
        action->trigger();
        return;
    }
    case TLinkCommandKind::CustomizeHomePage:
        if (CustomizeHomePage)
            CustomizeHomePage();
        else
            DynaMessOK(mkInformation, kNotAvailable + link);
        return;
    case TLinkCommandKind::ReadRoughGuide: {
        // The guide is a document; nothing that is a program is started.
        const QString guide = ProgramFile(kRoughGuide);
        // Both a missing guide and one that counts as a program file end in the same message, and
        // nothing is launched.
        if (!QFileInfo(guide).isFile() || IsProgramFile(guide)) {
            // The hint about the web site is added only if an address is set; with an empty option
            // the message stops after its first sentence.
            const QString site = Options.VelmWebSiteURL.trimmed();
            DynaMessOK(mkError, QStringLiteral("Unable to open the Rough Guide because it can't be found.") +
                                    (site.isEmpty() ? QString()
                                                    : QStringLiteral(" You could try downloading it from our web site: ") +
                                                          site + QStringLiteral(". Check the EBooks section.")));
            return;
        }
        LaunchLinkOutlet(guide);
        return;
    }
    case TLinkCommandKind::OpenSampleDatabase: {
        // The user's own copy; the shipped file is never opened itself.
        const QString sample = DataFilesFolder() + QLatin1Char('/') + SampleDatabaseFileName();
        QString error;
        // Set by CopySampleDatabase when it makes a copy, so the dates are moved once and a sample
        // already in use keeps its own.
        bool copied = false;
        if (!CopySampleDatabase(ProgramFile(QStringLiteral("System/") + SampleDatabaseFileName()), sample, error,
                                &copied)) {
            DynaMessOK(mkError, error);
            return;
        }
        // The first opening makes the sample current: its dates move to today.
        if (copied && !MoveSampleDates(sample, Now(), error)) {
            // A copy whose dates could not be moved is dropped together with its full-text index,
            // so no sample with half-moved dates is left behind to be opened later.
            QFile::remove(sample);
            QFile::remove(FullTextIndexFileName(sample));
            DynaMessOK(mkError, error);
            return;
        }
        // A user without report settings of their own gets the sample's.
        if (const QString reports = SampleReportsFileName(sample);
            !QFileInfo::exists(Options.CurrentReportsFileName) && QFileInfo::exists(reports))
            Options.CurrentReportsFileName = reports;
        // Takes the same route as a database picked from the recent list, as the OpenDatabase
        // command below does too.
        mruDatabasesClick(sample);
        return;
    }
    case TLinkCommandKind::OpenDatabase: mruDatabasesClick(Match.rest); return;
    case TLinkCommandKind::RandomQuotation:
        // Rebuilds the home page's intro if that window exists; otherwise the command has no
        // effect.
        if (TSectionWindow* home = AsSectionWindow(SectionWindow(kHomeSection)))
            home->BuildIntroPage();
        return;
    }
}

void Tdm::followNoteDocument(const TLinkMatch& Match, TLinkSource Source)
{
    QString file = Match.rest;
    if (Match.kind == TLinkKind::NoteDocument)
        file.remove(QStringLiteral("ztnote://"));
    if (!QFileInfo(file).isFile())
        return;
    if (Source != TLinkSource::Program) {
        // The suffix is tested before the question, as in followCommand: a file that is no note
        // document is refused outright.
        if (!isNoteDocument(file)) {
            DynaMessOK(mkWarning, QStringLiteral("The link was not followed: it may open only Zentavo note "
                                                 "documents (.ztn), and this is not one:\n\n") +
                                      file);
            return;
        }
        if (!ConfirmFileLink(file))
            return;
    }
    OpenNoteDocumentWindow(file);
}

// Returns true only when the document was loaded. A file that cannot be read is reported to the
// user, but a note window that could not be had is not.
bool Tdm::OpenNoteDocumentWindow(const QString& File)
{
    auto* note = dynamic_cast<TSingleNoteWindow*>(NewZtNoteWindow());
    if (!note)
        return false;
    if (note->LoadFromFile(File))
        return true;
    DynaMessOK(mkError, QStringLiteral("This file could not be read as a ZtNote:\n%1").arg(File));
    return false;
}

// Works in steps that depend on each other: settle the folder, show the section, select the folder
// in the tree, then find the item in the list. A failure at one step ends the rest, so the user is
// left at the last place reached.
void Tdm::followFolderItem(const TLinkMatch& Match)
{
    const TFolderItemRule& rule = *folderItemRule(Match.kind);
    TFolderItemLink target = ReadFolderItemLink(Match.rest);
    if (target.item <= 0)
        return;
    // A contact link with folder 0 and item 5 gets the folder of type 600 here, before the section
    // is shown. A resource link skips this and is resolved after ShowSection.
    if (target.folder == 0 && rule.topFolderType > 0 && !rule.topFolderAfterShowing)
        target.folder = GetFolderIdByType(rule.topFolderType);
    if (target.folder <= 0 && !rule.topFolderAfterShowing)
        return;
    ShowSection(rule.section);
    TSectionWindow* window = CurrentSection() == rule.section ? AsSectionWindow(SectionWindow(rule.section)) : nullptr;
    if (!window)
        return;
    // The postponed lookup, now that the section is showing; in the table only Resource asks for
    // it.
    if (target.folder == 0 && rule.topFolderAfterShowing)
        target.folder = GetFolderIdByType(rule.topFolderType);
    // The mail window lists the folder with the linked message as its
    // current one: a message that is gone leaves the folder without a row
    // focused and the preview empty, never the message shown before it.
    if (Match.kind == TLinkKind::Mail)
        DatabaseState.CurrentMailID = target.item;
    TNavigatorTree* tree = window->NavigatorTree();
    // The list shows the selected folder's items, so looking for the item makes no sense if the
    // folder cannot be selected.
    if (!tree || !LoadAndSelectNodeById(tree, target.folder))
        return;
    if (Match.kind == TLinkKind::MindscapeBlock) {
        // A block is a cell on the canvas and not a list row, so it is selected there and the list
        // step is skipped.
        if (TMindscape* canvas = window->MindscapeCanvas())
            SelectMindscapeBlock(canvas, target.item);
        return;
    }
    QAbstractItemView* list = rule.locate ? window->ItemList() : nullptr;
    if (!list)
        return;
    // Calls the locate step named in the table on this module; an invalid index means that the
    // item is not in the list.
    const QModelIndex located = (this->*rule.locate)(list, target.item);
    // A folder that was already shown keeps its old row unless listed anew.
    if (!located.isValid() && Match.kind == TLinkKind::Mail)
        if (TNavNode* node = tree->FocusedNode())
            ActivateNavigatorNode(tree, node);
    if (rule.focusList && listTakesFocus(list))
        list->setFocus();
}

void Tdm::followNote(const TLinkMatch& Match)
{
    // The scheme is put back in front because ReadNoteLink takes the whole link, unlike the other
    // readers here.
    const TNoteLink note = ReadNoteLink(Match.scheme + Match.rest);
    if (note.id < 0)
        return;
    // A window made now selects the current note as it opens.
    if (!SectionWindow(kNotesSection))
        DatabaseState.CurrentNoteID = note.id;
    ShowSection(kNotesSection);
    TSectionWindow* window = CurrentSection() == kNotesSection ? AsSectionWindow(SectionWindow(kNotesSection)) : nullptr;
    if (!window)
        return;
    // The note is loaded before the next two steps, since the anchor is sought in the text the
    // editor then holds.
    if (TNavigatorTree* tree = window->NavigatorTree())
        LoadAndSelectNodeById(tree, note.id);
    if (!note.anchor.isEmpty())
        JumpToRichTextAnchor(window->NoteTextEditor(), note.anchor);
    // Comes last, after the note has been selected and any anchor jumped to.
    if (!note.search.isEmpty())
        window->RunQuickSearch(note.search);
}

void Tdm::followJournal(const TLinkMatch& Match)
{
    const TJournalLink entry = ReadJournalLink(Match.rest);
    if (entry.date <= 0 || entry.id <= 0)
        return;
    ShowSection(kJournalsSection);
    TSectionWindow* window =
        CurrentSection() == kJournalsSection ? AsSectionWindow(SectionWindow(kJournalsSection)) : nullptr;
    if (!window)
        return;
    // The whole part of the date is the day and the fraction the time, so 45000.75 becomes 45000.
    // The date must be set before UpdateTree, and the tree rebuilt before the entry is looked up
    // in it.
    window->SetJournalDate(std::floor(entry.date));
    window->UpdateTree();
    if (TNavigatorTree* tree = window->NavigatorTree())
        LoadAndSelectNodeById(tree, entry.id);
}

void Tdm::followCalendar(const TLinkMatch& Match)
{
    if (!Connected())
        return;
    const bool fixed = Match.kind == TLinkKind::CalendarFixed;
    const TCalendarLink event = ReadCalendarLink(Match.rest, fixed);
    ShowSection(kCalendarSection);
    TSectionWindow* window =
        CurrentSection() == kCalendarSection ? AsSectionWindow(SectionWindow(kCalendarSection)) : nullptr;
    if (!window)
        return;
    // A fixed link drops the old selection at once, even if no event is found later. The other
    // kind keeps it until there are events shown and an id to look for.
    if (fixed)
        window->ClearEventSelection();
    // Without a usable date the scheduler stays where it is, and the event is sought among those
    // already shown.
    if (event.date > 0)
        window->MoveSchedulerToDate(std::floor(event.date));
    // Read after the move, so the list holds the events of the new date.
    const std::vector<TCalendarEventRef> shown = window->ShownEvents();
    if (shown.empty() || event.eventId <= 0)
        return;
    if (!fixed)
        window->ClearEventSelection();
    for (const TCalendarEventRef& candidate : shown) {
        if (candidate.Id != event.eventId)
            continue;
        // An id alone can belong to events of several kinds. For a fixed link the search goes on
        // past the wrong kinds; otherwise the first event with the id is taken.
        if (fixed && candidate.Kind != kAppointmentKind && candidate.Kind != kContactDateKind)
            continue;
        window->ShowEvent(candidate);
        return;
    }
}

void Tdm::followMailTo(const QString& Recipients, const QString& Link)
{
    // Without the mailer option or a registered message window, the link goes to the launcher with
    // its scheme intact, not just the recipients.
    if (!Options.UseMailer || !IsToolWindowRegistered(QString::fromLatin1(kMailMessageWindowClass))) {
        LaunchLinkOutlet(Link);
        return;
    }
    if (!ComposeMail(QString(), Recipients, QString()))
        DynaMessOK(mkError, QStringLiteral("In order to send, compose or receive messages, you need to have a "
                                           "database open, signed in and available."));
}

// Makes the block with this RecordId the one selected cell, gives it the focus and scrolls it into
// view. Returns false for a null canvas or an unknown id.
bool Tdm::SelectMindscapeBlock(TMindscape* Canvas, int BlockId)
{
    bool found = false;
    if (Canvas) {
        // Runs before the search, so an id that is not found leaves no cell selected.
        Canvas->SelectAll(false);
        for (const auto& cell : Canvas->Cells) {
            if (cell->RecordId != BlockId)
                continue;
            Canvas->FocusedCell = cell.get();
            cell->Selected = true;
            // Selected was set directly on the cell, so the canvas has to recount before
            // SelectedCount is right.
            Canvas->UpdateSelectedCount();
            Canvas->ScrollCellIntoView(cell.get());
            found = true;
            break;
        }
    }
    // Refreshes the window's views in every case, since the selection may have been cleared even
    // when no block was found.
    if (TSectionWindow* window = AsSectionWindow(SectionWindow(kMindMapsSection)))
        window->RefreshViews();
    return found;
}
