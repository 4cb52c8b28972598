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

class QAction;
class QMenu;
class QStackedLayout;
class QToolBar;
class TNavigatorTree;
class TNavNode;
class TPlannerLegend;
class TvelmTabset;
class TVelmSplitter;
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
    bool PlannerShown() const;
    bool Loading() const { return FLoading; }

    // ---- The planner's commands.
    void AddEvent();
    void EditEvent();
    void DeleteEvent();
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
    bool FLoading = false;
    int FShownType = 0;
    QStackedLayout* FRightStack = nullptr;
    QStackedLayout* FTabStack = nullptr;
};

// The planner window while it exists, else null.
TPlannerForm* PlannerWindow();

// Registers the window for the planner section (code 7); once at start.
void RegisterPlannerSection();
