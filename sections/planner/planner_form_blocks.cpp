// The planner window's folder view: a planner folder (or the top folder)
// shows its folders and planners as blocks of a block-view canvas, in the
// children's order, and a double click on a block opens its node (see
// planner_form.h). The rows come through the notebook overview's reader,
// which binds the folder's id as a number.
#include "sections/planner/planner_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/forms/section/section_frame_parts.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/canvas/mindscape.h"
#include "sections/notes/window/notebook_overview.h"
#include "sections/planner/planner_codes.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

using namespace planner_codes;

namespace {

TColor32 blockColour(TColor Colour)
{
    return ToQColor(Colour).rgba();
}

}  // namespace

void TPlannerForm::buildFolderView()
{
    auto* layout = new QVBoxLayout(PanelFolder);
    layout->setContentsMargins(0, 0, 0, 0);
    // An empty folder says what goes there and offers the command for it.
    labEmptyFolder = MakeEmptyPaneLine(PanelFolder, QStringLiteral("labEmptyFolder"),
                                       QStringLiteral("No planner here yet"), QStringLiteral("Add a New Planner"),
                                       [this] { return actNavAddNewPlanner; },
                                       [this] { UpdateNavigatorActions(); },
                                       QStringLiteral("You may not add a planner here."));
    layout->addWidget(labEmptyFolder);
    mmfolder = new TMindscape(PanelFolder);
    mmfolder->setObjectName(QStringLiteral("mmfolder"));
    layout->addWidget(mmfolder);
    SetUpFolderBlockCanvas(*mmfolder, dm ? dm->ImageListFolders : nullptr);
    mmfolder->DefaultCell_ShadowVisible = true;
    mmfolder->OnDoubleClick = [this](TMindscape&) { OpenFolderBlock(mmfolder->FocusedCell); };
}

void TPlannerForm::applyFolderViewSettings()
{
    mmfolder->PageMarginLeft = FSettings.FolderMargins[0];
    mmfolder->PageMarginRight = FSettings.FolderMargins[1];
    mmfolder->PageMarginTop = FSettings.FolderMargins[2];
    mmfolder->PageMarginBottom = FSettings.FolderMargins[3];
    mmfolder->CellSpacingH = FSettings.FolderSpacingH;
    mmfolder->CellSpacingV = FSettings.FolderSpacingV;
    mmfolder->DefaultCell_Width = FSettings.FolderBlockWidth;
}

void TPlannerForm::ShowFolderBlocks(const TNavNodeData& Node)
{
    showPanel(PanelFolder);
    mmfolder->Clear();
    mmfolder->Modified = false;
    labEmptyFolder->hide();
    if (!dm || (Node.FolderType == kTopType && !dm->HasPermission(kPlannerRootRight))) {
        mmfolder->UpdateView();
        return;
    }
    const auto style = [](TmmObjectBase& Cell, const TOverviewEntry& Entry) {
        Cell.BorderWidth = 1;
        Cell.ShadowVisible = true;
        Cell.TitleBackground = blockColour(Entry.FolderType == kPlannerType ? ThemePalette.Highlight : ThemePalette.BtnFace);
        Cell.BodyBackground = blockColour(ThemePalette.Window);
        Cell.BorderColor = blockColour(ThemePalette.BtnShadow);
        Cell.TitleVisible = true;
    };
    ShowFolderBlockCells(
        *mmfolder, *vstPlannersTree, Node.Id, [](int Type) { return Type == kFolderType || Type == kPlannerType; },
        style);
    labEmptyFolder->setVisible(mmfolder->Cells.empty());
}

void TPlannerForm::OpenFolderBlock(const TmmObjectBase* Block)
{
    if (Block && dm)
        dm->LoadAndSelectNodeById(vstPlannersTree, Block->RecordId);
}

std::vector<std::pair<int, QString>> TPlannerForm::FolderBlocks() const
{
    std::vector<std::pair<int, QString>> blocks;
    for (const auto& cell : mmfolder->Cells)
        blocks.emplace_back(cell->RecordId, cell->TitleText);
    return blocks;
}
