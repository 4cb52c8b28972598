// TPlannerForm: the year planner section's window (code 7). On the left the
// navigator of planner folders and planners (the data module's shared tree
// and handlers) above the details pane; on the right the planner toolbar,
// then either the chosen planner in the year planner control with the
// legend of its event types below, or the folder panel for a folder.
//
// A planner's look and events go through planner_data.h: opening a planner
// fills the control from its PlannerProperties row and its PlannerRecs
// rows; the item source's save and delete reports write moves, stretches,
// items typed on the control and removals back at once; the view, period
// and year commands store the look. While the window itself changes items
// (the loading flag) the reports and the selection step do nothing.
// Main thread only.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "platform/yearplanner/yearplanner_items.h"
#include "sections/planner/planner_settings.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QStackedLayout;
class QTextBrowser;
class TMindscape;
class TmmObjectBase;
class TPreviewCardDocument;
class TRelatedLinksList;
class QToolBar;
class TNavigatorTree;
class TNavNode;
class TPlannerLegend;
class TvelmTabset;
class TVelmSplitter;
class QLabel;
class TYearPlanner;
struct TNavNodeData;

enum class TPlannerAdd { Folder, SubFolder, Planner };

class TPlannerForm : public TBaseSubForm, public TSectionWindow {
public:
    explicit TPlannerForm(QWidget* Owner = nullptr);
    ~TPlannerForm() override;

    // ---- TSectionWindow.
    int SectionCode() const override { return 7; }
    void UpdateLook() override { ApplyTheme(); }
    TNavigatorTree* NavigatorTree() const override { return vstPlannersTree; }
    void NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node) override;
    // Events moved to another planner by a drop on the tree leave the grid.
    void RemovePlannerEvents(const std::vector<int>& Ids) override;
    // The details pane's links list, which the data module reloads for the
    // current event.
    TRelatedLinksList* RelatedLinksList() const override { return vstPlannerEventLinks; }
    // The base theme, then the record tabs' panel in the face colour less
    // 32 per channel.
    void ApplyTheme() override;

    // ---- The navigator.
    // The root "Year Planners" (type 500, image 16), its Folders row made
    // once when the database has none, and the expanded nodes restored.
    void AddRootNode();
    // The navigator's add commands; an empty Name takes the numbered default
    // name and opens the caption for editing. The new node, or null.
    TNavNode* AddNavigatorNode(TPlannerAdd Command, const QString& Name = {});
    bool MoveFocusedNode(bool Up);
    // A folder or planner without child nodes: the sub-items message for a
    // row that has children, the question, then the rows in one
    // transaction (a planner with its events); a failure tells the user
    // and leaves the tree as it was.
    bool DeleteFocusedNode();
    void UpdateNavigatorActions();

    // ---- The planner.
    // Shows a navigator node: a folder its panel, a planner the control
    // filled from its rows (see the file comment). Null: nothing.
    void OpenPlanner(const TNavNodeData* Node);
    // The raw view number stored in the control, its months from the view
    // table, the layout rebuilt.
    void SetPlannerView(int View);
    // Writes the control's look into the current planner's row (a planner
    // shown, its row present, "Edit Planner").
    void SavePlannerProperties();
    // The item source's reports.
    void ItemSourceSave(TYearPlannerItem& Item, TYearPlannerSave Kind);
    void ItemSourceDelete(TYearPlannerItem& Item);
    void BuildCategoryFilterMenu(const QStringList& Categories);
    // Chooses a filter entry ("All Items" or a category caption) as its
    // click does: the caption becomes the filter and the planner is shown
    // again. The filter is kept while the window lives, for every planner.
    void ChooseCategoryFilter(const QString& Caption);
    bool PlannerShown() const;
    bool Loading() const { return FLoading; }

    // ---- The planner's commands.
    void AddEvent();
    void EditEvent();
    void DeleteEvent();
    // "Edit Planner Colors and Types": the colours dialog on the control;
    // after OK the look is stored and the legend repainted.
    void CustomizePlanner();
    void ChooseLayout(int View);
    void PreviousPeriod();
    void NextPeriod();
    void ToggleLegend();
    // The enabled, visible and ticked states of the planner's actions.
    void UpdatePlannerActions();
    // The step after every selection change of the control: the current
    // event follows the first selected own event.
    void SelectionStep();
    // The mouse rules of the control (client pixels).
    void PlannerGridMouseUp(Qt::MouseButton Button, int X, int Y);
    void PlannerGridDblClick();
    // The legend's selected type (the next new event's type).
    int LegendType() const;
    void SetLegendType(int Type);

    // ---- The display switches of the control (event, month and day
    // gradients, day numbers, event shadows; index 0 .. 4), window settings.
    bool DisplaySwitch(int Index) const;
    void SetDisplaySwitch(int Index, bool On);
    std::array<QAction*, 5> DisplayActions{};

    // ---- The overlays (planner_form_commands.cpp). Each switch (a checkable
    // action that flips itself) and colour
    // choice shows the current node again, which rebuilds the planner; the
    // custom colour commands change nothing when their dialog is cancelled.
    void UseOriginalOverlayColor(bool Tasks);
    void ChooseOverlayColor(bool Tasks);
    // The first selected item's task or appointment through the link
    // dispatcher; the calendar section on the selected span's first day.
    void GoToItem();
    void GoToCalendarDate();
    // "Link Selected Event to...": the data module's chooser for the
    // current event (kind 13000), then every links list reloaded.
    void LinkEventToItem();
    // The control to the data module's planner printing: 0 preview, 1 print.
    void PrintPlanner(int Mode);
    void UpdateOverlayActions();

    // ---- The details pane (planner_form_details.cpp). Tabs 0 and 1 show
    // the current event's card and its comments in rvePlanner, tab 2 its
    // related links; the Links tab counts them.
    // An event above 0 whose row is found: its card or comments; anything
    // else clears the view.
    void ShowEventPreview(int EventId);
    void RenderEventPreview(const QString& TemplatePath, int EventId);
    // A card field of the located PlannerRecs row: "From", "Until", "Days",
    // "Description", "Comments" (the notes' plain text), the event type's
    // name and colours, any column by its type, else "Unknown Field:" and
    // the name. Unescaped (the card escapes every value).
    QString GetPreviewFieldValue(const QString& Name) const;
    void ClearEventPreview();
    void ShowEventLinks();
    void UpdateLinksTabCaption();
    void ShowCurrentEventDetails();
    // The card as last rendered (its HTML after the replacement).
    const QString& CardHtml() const { return FCardHtml; }
    QTextBrowser* rvePlanner = nullptr;
    // The card's template: PlannerPreviewTemplatePath() unless set.
    QString PreviewTemplatePath;
    TRelatedLinksList* vstPlannerEventLinks = nullptr;

    // ---- The folder view (planner_form_blocks.cpp): a folder's planners
    // and folders as blocks in their order, planners in the highlight
    // colour; nothing at the top folder without the right to see the
    // planners' root items. A double click opens the block's node.
    void ShowFolderBlocks(const TNavNodeData& Node);
    void OpenFolderBlock(const TmmObjectBase* Block);
    // The blocks shown: id and title, in order.
    std::vector<std::pair<int, QString>> FolderBlocks() const;
    TMindscape* mmfolder = nullptr;
    // The line over a folder without planners or folders that offers "Add a New Planner".
    QLabel* labEmptyFolder = nullptr;

    // ---- Settings of section "Planner".
    void LoadSettings();
    void SaveSettings();
    const TPlannerWindowSettings& Settings() const { return FSettings; }

    // Parts other code and the tests reach.
    TNavigatorTree* vstPlannersTree = nullptr;
    TYearPlanner* PlannerGrid = nullptr;
    TYearPlannerItemSource SPPlannerSource1;
    TPlannerLegend* pb = nullptr;
    QWidget *PanelPlannerLeft = nullptr, *PanelPlannerNav = nullptr, *PanelPlannerDet = nullptr,
            *PanelRecordTabs = nullptr, *Panel23 = nullptr, *Panel25 = nullptr, *PanelLegend = nullptr,
            *PanelFolder = nullptr;
    std::array<QWidget*, 2> PanelTabs{};
    TvelmTabset* RecordTabs = nullptr;
    TVelmSplitter *SplitterPlannerDet = nullptr, *SplitterPlanner = nullptr;
    QToolBar *TBXToolbar15 = nullptr, *TBXToolbar13 = nullptr;
    QMenu *smNavigator = nullptr, *pmNavigator = nullptr, *smPlanner = nullptr, *smPlannerLayout = nullptr,
          *pmPlanner = nullptr, *smCatFilter = nullptr;
    QAction *actNavAddFolder = nullptr, *actNavAddSubFolder = nullptr, *actNavRename = nullptr,
            *actNavAddNewPlanner = nullptr, *actNavMoveUp = nullptr, *actNavMoveDown = nullptr,
            *actNavProperties = nullptr, *actNavDelete = nullptr;
    QAction *actAddEvent = nullptr, *actEditEvent = nullptr, *actDeleteEvent = nullptr,
            *actCustomizePlanner = nullptr, *actShowLegends = nullptr, *actPreviousPeriodView = nullptr,
            *actNextPeriodView = nullptr;
    // The overlays of appointments and tasks, going to an item or a date.
    QAction *actOverlayAppointments = nullptr, *actOverlayAppAllDayOnly = nullptr, *actOverlayAppOrigColor = nullptr,
            *actOverlayAppColor = nullptr, *actOverlayTasks = nullptr, *actOverlayTaskOrigColor = nullptr,
            *actOverlayTaskColor = nullptr, *actGoToItem = nullptr, *actGoToCalendarDate = nullptr;
    QMenu *smOverlay = nullptr, *smOverlayCalendar = nullptr, *smOverlayTasks = nullptr;
    // Linking the selected event, the data module's linked-item commands
    // (the popup's submenu has the first nine), printing.
    QAction *actLinkEventToDB = nullptr, *actPrintPreview = nullptr, *actPrintPlanner = nullptr;
    QMenu *smAddOtherLinkedItem = nullptr, *pmAddOtherLinkedItem = nullptr;
    // The "Planner Layout" items, by view number.
    std::array<QAction*, 19> LayoutActions{};
    // The category filter: the caption of the filter submenu.
    QString CategoryFilter = QStringLiteral("All Items");
    int OverlayAppColor = 65535;
    int OverlayTaskColor = 16777215;

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildBody();
    void buildLeft();
    void buildRight();
    void buildNavigatorActions();
    void buildPlannerActions();
    void buildOverlayActions();
    void buildDisplayActions();
    void buildLinkAndPrintActions();
    void buildDetails();
    void buildFolderView();
    void applyFolderViewSettings();
    bool& displaySwitch(int Index);
    void addOverlays();
    void reopenCurrentNode();
    void saveTaskMove(const TYearPlannerItem& Item);
    void placeBody();
    void placeLeft();
    void recordTabsChange(int Tab);
    bool foldersOpen() const;
    bool mayEditPlanner() const;
    int currentPlannerId() const;
    void showPanel(QWidget* Panel);
    void reopenLater();
    void renameFocusedNode();

    TPlannerWindowSettings FSettings;
    TPreviewCardDocument* FCard = nullptr;
    QString FCardHtml;
    bool FLoading = false;
    int FShownType = 0;
    QStackedLayout* FRightStack = nullptr;
    QStackedLayout* FTabStack = nullptr;
};

// The program folder's card template of the planner.
QString PlannerPreviewTemplatePath();
// The plain text of an event's stored comments (a document or plain text).
QString PlannerCommentsText(const QString& Notes);

// The planner window while it exists, else null.
TPlannerForm* PlannerWindow();

// Registers the window for the planner section (code 7); once at start.
void RegisterPlannerSection();
