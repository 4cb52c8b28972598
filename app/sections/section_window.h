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

class QWidget;
class TBaseSubForm;
class TNavigatorTree;
class TNavNode;

// What the journals window's date navigator shows: its mode (its Tag: 0 the
// dates shown, 1 the dates selected, 2 everything up to the last date
// shown), the first and last dates it shows and the dates selected (whole
// days, TDateTime).
struct TJournalDateNavigator {
    int Mode = 0;
    double FirstShown = 0;
    double LastShown = 0;
    std::vector<double> Selected;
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
    virtual void RemovePlannerEvents(const std::vector<int>& /*Ids*/) {}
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
