// TSectionWindow: what the data module asks of a section window beyond its
// TBaseSubForm base, and the registry through which it makes one. Each
// section's own issue brings a window class that derives from TBaseSubForm
// and from TSectionWindow, and the program registers its factory by section
// code at start-up (as it registers the tool windows, tool_windows.h); the
// data module cannot include the sections, which stand above it. A code with
// no factory gets the common section frame (section_frame.h) until its window
// lands. A section window's own commands are found by their object names
// (actLockVault, actAddPassword, AddNewAppointment, ...).
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QAbstractItemView;
class RichView;
class QWidget;
class TBaseSubForm;
class TMindscape;
class TNavigatorTree;
class TNavNode;
class TRelatedLinksList;

// What the journals window's date navigator shows: its mode (its Tag: 0 the
// dates shown, 1 the dates selected, 2 everything up to the last date
// shown), the first and last dates it shows and the dates selected (whole
// days, TDateTime).
struct TJournalDateNavigator {
    int Mode = 0;
    double FirstShown = 0;
    double LastShown = 0;
    std::vector<double> Selected;

    // The range of the mode, both ends included: mode 0 the dates shown,
    // mode 1 the first to the last selected date, mode 2 day 0 to the last
    // date shown. False (From and To 0) in mode 1 with nothing selected:
    // then no journal page is in range.
    bool Range(double& From, double& To) const;
};

// An event the calendar window's scheduler shows: its place among the shown
// events, its stored item id (-1 when it cannot be read), its kind (3000 an
// appointment, 2000 a contact's date; -1 unreadable) and its start.
struct TCalendarEventRef {
    int Index = -1;
    int Id = -1;
    int Kind = -1;
    double Start = 0;
};

class TSectionWindow {
public:
    virtual ~TSectionWindow() = default;

    // The section code the window shows (0 home .. 13 resources).
    virtual int SectionCode() const = 0;
    // Re-applies the current theme to the window: the section windows' common
    // theme step (TBaseSubForm::ApplyTheme), then the window's own parts.
    virtual void UpdateLook() = 0;
    // Notes and journals are two instances of one class: the data module
    // sets the mode right after making each. Other windows ignore it.
    virtual void SetJournalMode(bool /*Journal*/) {}

    // The home window's part; nothing (or null) for the other windows.
    virtual void ShowSignInPanel() {}
    virtual void HideSignInPanel() {}
    // Rebuilds the home page from the data module's home fields.
    virtual void RebuildHomePage() {}
    // Refreshes the page shown (the home header's refresh link).
    virtual void RefreshHomePage() {}
    // Rebuilds the side panel with a new quotation of the day.
    virtual void BuildIntroPage() {}
    // The dashboard's card grid while one is shown, and the sign-in panel's
    // user-name field (sapUserName).
    virtual QWidget* CardGrid() const { return nullptr; }
    virtual QWidget* SignInUserName() const { return nullptr; }

    // ---- The navigator. The window's folder tree (null for a window
    // without one); the data module fills it, runs its shared handlers and
    // keeps its expanded nodes.
    virtual TNavigatorTree* NavigatorTree() const { return nullptr; }
    // Selecting a node of the tree runs, for the types the section's window
    // handles and with the busy cursor on: NavigatorNodeChanging first
    // (saving what the window has open: the note or journal page, the mind
    // map, the spreadsheet and the finance list layout), then the data
    // module's bookkeeping (the current folder type, id and name, the
    // current document and item, the special folder ids), then
    // NavigatorNodeChanged (loading the node's list or document, locating
    // the current item, the preview, the related links), then the section
    // header is repainted. Node carries a TNavNodeData.
    virtual void NavigatorNodeChanging(TNavigatorTree* /*Tree*/, TNavNode* /*Node*/) {}
    virtual void NavigatorNodeChanged(TNavigatorTree* /*Tree*/, TNavNode* /*Node*/) {}
    // The journals window: its date navigator (false for every other window)
    // and its description of the date range it shows.
    virtual bool JournalDateNavigator(TJournalDateNavigator& /*State*/) const { return false; }
    virtual QString JournalDateRangeDescription() const { return {}; }
    // The mail window: the index of its filter tab (0 the first).
    virtual int MailFilterTabIndex() const { return 0; }

    // ---- Rows dropped on a folder of the navigator tree. The mail window
    // moves its selected messages into FolderId; a section's list takes
    // the rows of Ids, which moved to another folder, off its list and card
    // grid; the planner window takes the moved events of Ids off its year
    // grid.
    virtual void MoveSelectedMessages(int /*FolderId*/) {}
    virtual void RemoveListItems(const std::vector<int>& /*Ids*/) {}
    // A window whose items carry rows of their own (a finance header its
    // lines) moves a dropped item itself: Handled true when it took the
    // move, the answer whether the item moved (OldFolderId its folder
    // before). Handled false leaves the move to the data module.
    virtual bool MoveDroppedItem(int /*Id*/, int /*FolderId*/, int& /*OldFolderId*/, bool& Handled)
    {
        Handled = false;
        return false;
    }
    virtual void RemovePlannerEvents(const std::vector<int>& /*Ids*/) {}

    // ---- What following a link asks of a window (the link dispatcher,
    // app/datamodule/dm_links_dispatch.cpp). A window without such a part
    // keeps the defaults: the link then ends at the folder it selected.
    // The item list beside the tree (tasks, contacts, bookmarks, resources,
    // mail, finance); its rows answer their item id under kItemIdRole.
    virtual QAbstractItemView* ItemList() const { return nullptr; }
    // The mail window: the focused message's subject and sender address
    // ("Compose Reply from Content..."); False without a focused message.
    virtual bool FocusedMailHeader(QString& /*Subject*/, QString& /*SentFrom*/) const { return false; }
    // The notes window: the open note's editor (a link's anchor is jumped to
    // in it), and the quick search: Text put into the search field, then its
    // first match found in the open note.
    virtual RichView* NoteTextEditor() const { return nullptr; }
    virtual void RunQuickSearch(const QString& /*Text*/) {}
    // The mail window's quick search over the message bodies: its field
    // "Mail Message", its operator "Contains" and its term Text, then its
    // find (the search window hands over the text of a body search).
    virtual void RunMailBodyQuickSearch(const QString& /*Text*/) {}
    // The journals window: its date navigator set to Date (a whole day),
    // and its tree rebuilt.
    virtual void SetJournalDate(double /*Date*/) {}
    virtual void UpdateTree() {}
    // The calendar window's scheduler: moved to a day; its event selection
    // cleared; the events it shows, in order; and one of them selected, the
    // scheduler moved to its start, made visible in its resource and its
    // details shown (the selection-changed step).
    virtual void MoveSchedulerToDate(double /*Date*/) {}
    virtual void ClearEventSelection() {}
    virtual std::vector<TCalendarEventRef> ShownEvents() const { return {}; }
    // The calendar window: the ResourceID of the resource its scheduler has
    // selected (empty: none), which presets the resource choices of other
    // windows.
    virtual QString SelectedResourceID() const { return {}; }
    // The calendar window: its scheduler's selected days (whole days, in
    // order; none when nothing is selected) and the first and last day its
    // date navigator shows. False for every other window.
    virtual bool CalendarDays(std::vector<double>& /*SelectedDays*/, double& /*FirstShown*/,
                              double& /*LastShown*/) const
    {
        return false;
    }
    virtual void ShowEvent(const TCalendarEventRef& /*Event*/) {}
    // The calendar window's new appointment for "Add Linked Appointment":
    // the scheduler's editor for a new event over the selection, with
    // FirstText as its text; the id of the appointment row the editor
    // stored, 0 when it was cancelled or nothing was stored (-1: the window
    // has no such editor).
    virtual int CreateLinkedAppointment(const QString& /*FirstText*/) { return -1; }
    // The mind maps window: its canvas, and its views refreshed (view,
    // selection text, property panels, cells list).
    virtual TMindscape* MindscapeCanvas() const { return nullptr; }
    virtual void RefreshViews() {}

    // ---- What the settings window applies at once on OK. The mail window
    // shows its current message again in the preview (its font may have
    // changed); the calendar window's scheduler and date navigator and the
    // journals window's date navigator take the start of the week (1 Sunday
    // .. 7 Saturday, 0 the system's), the first week of the year (0 the
    // system's, 1 from 1 January, 2 the first full week, 3 the first
    // four-day week) and whether week numbers show.
    virtual void RefreshMessagePreview() {}
    virtual void ApplyDateNavigatorOptions(int /*StartOfWeek*/, int /*FirstWeekOfYear*/, bool /*ShowWeekNumbers*/) {}

    // ---- The "Related Links" list beside the current item (null for a
    // window without one); the data module fills it for the section's
    // current item (Tdm::RefreshAllRelatedLinks).
    virtual TRelatedLinksList* RelatedLinksList() const { return nullptr; }
    // The calendar window: the kind of item its list shows (3000 the
    // current appointment; 4000, 71000, 6000 or 2000 an item its scheduler
    // shows beside the appointments) and that item's id. False: the data
    // module's current appointment.
    virtual bool RelatedLinksItem(int& /*ItemIdType*/, int& /*ItemId*/) const { return false; }
};

// The TSectionWindow of a section window, or null.
TSectionWindow* AsSectionWindow(QWidget* Window);

// Makes a new, parentless section window for Code; the caller owns it. The
// window must also be a TSectionWindow. Notes and journals share one factory,
// which is given the code.
using TSectionWindowFactory = std::function<TBaseSubForm*(int Code)>;

// Registers (or replaces) the factory of Code; an empty factory unregisters it.
void RegisterSectionWindow(int Code, TSectionWindowFactory Factory);
bool IsSectionWindowRegistered(int Code);
// A new window for Code (0 .. 13): the registered one, else the section
// frame. Null for a code without a section. Notes and journals are set to
// their mode before this returns.
TBaseSubForm* MakeSectionWindow(int Code);
