// The map commands over the canvas model (see mindmap_commands.h).
#include "sections/mindmaps/mindmap_commands.h"

#include "platform/canvas/mindscape_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Changes the canvas model in place: copies connector and block styles, links selected blocks, and
// moves or resizes them. The model owns the cells and the cells own their connectors, so the
// pointers returned here are borrowed. Commands that move cells or alter connectors clear
// ConnectorPointsValid, so points worked out earlier are not used again; CopyConnectorStyle has no
// model at hand and leaves that to its caller. It copies the same fields that
// SetConnectorAsDefault stores, so a new style field belongs in both.
void CopyConnectorStyle(const TmmConnector& From, TmmConnector& To)
{
    To.LineColor = From.LineColor;
    To.LineWidth = From.LineWidth;
    To.ConnectorType = From.ConnectorType;
    To.ToArrowHeadSize = From.ToArrowHeadSize;
    To.ToArrowHeadTailSize = From.ToArrowHeadTailSize;
    To.ToArrowHeadType = From.ToArrowHeadType;
    To.FromArrowHeadSize = From.FromArrowHeadSize;
    To.FromArrowHeadTailSize = From.FromArrowHeadTailSize;
    To.FromArrowHeadType = From.FromArrowHeadType;
    To.StaticFromPos = From.StaticFromPos;
    To.iFromPos = From.iFromPos;
    To.StaticToPos = From.StaticToPos;
    To.iToPos = From.iToPos;
    To.ToArrowColor = From.ToArrowColor;
    To.FromArrowColor = From.FromArrowColor;
}

// Affects connectors added later, because AddConnector starts from these defaults; the existing
// ones keep their style, so the connector points stay valid.
void SetConnectorAsDefault(TMindscapeModel& Canvas, const TmmConnector& Connector)
{
    Canvas.DefConnector_LineColor = Connector.LineColor;
    Canvas.DefConnector_LineWidth = Connector.LineWidth;
    Canvas.DefConnector_ConnectorType = Connector.ConnectorType;
    Canvas.DefConnector_ToArrowHeadSize = Connector.ToArrowHeadSize;
    Canvas.DefConnector_ToArrowHeadTailSize = Connector.ToArrowHeadTailSize;
    Canvas.DefConnector_ToArrowHeadType = Connector.ToArrowHeadType;
    Canvas.DefConnector_FromArrowHeadSize = Connector.FromArrowHeadSize;
    Canvas.DefConnector_FromArrowHeadTailSize = Connector.FromArrowHeadTailSize;
    Canvas.DefConnector_FromArrowHeadType = Connector.FromArrowHeadType;
    Canvas.DefConnector_StaticFromPos = Connector.StaticFromPos;
    Canvas.DefConnector_iFromPos = Connector.iFromPos;
    Canvas.DefConnector_StaticToPos = Connector.StaticToPos;
    Canvas.DefConnector_iToPos = Connector.iToPos;
    Canvas.DefConnector_ToArrowColor = Connector.ToArrowColor;
    Canvas.DefConnector_FromArrowColor = Connector.FromArrowColor;
}

void ApplyConnectorStyleToAll(TMindscapeModel& Canvas, const TmmConnector& Connector)
{
    // The source may be one of the canvas's own connectors. It is recognised by address, so
    // another connector that merely looks the same is still written.
    for (const auto& cell : Canvas.Cells)
        for (const auto& other : cell->Connectors)
            if (other.get() != &Connector)
                CopyConnectorStyle(Connector, *other);
    Canvas.ConnectorPointsValid = false;
}

void SetAsDefaultBlockStyle(TMindscapeModel& Canvas, const TmmObjectBase& Cell)
{
    // The size belongs to the default style, the position does not.
    Canvas.DefaultCell_Width = Cell.Width;
    Canvas.DefaultCell_Height = Cell.Height;
    Canvas.DefaultCell_TitleBackground = Cell.TitleBackground;
    Canvas.DefaultCell_BodyBackground = Cell.BodyBackground;
    Canvas.DefaultCell_BorderColor = Cell.BorderColor;
    Canvas.DefaultCell_BorderWidth = Cell.BorderWidth;
    Canvas.DefaultCell_BorderVisible = Cell.BorderVisible;
    Canvas.DefaultCell_ShadowVisible = Cell.ShadowVisible;
    Canvas.DefaultCell_ShadowColor = Cell.ShadowColor;
    Canvas.DefaultCell_ShadowOffsetX = Cell.ShadowOffsetX;
    Canvas.DefaultCell_ShadowOffsetY = Cell.ShadowOffsetY;
    Canvas.DefaultCell_ShadowBlur = Cell.ShadowBlur;
    Canvas.DefaultCell_ShadowIntensity = Cell.ShadowIntensity;
}

// The result follows the order of Canvas.Cells, not the order in which the user selected. The
// pointers last as long as their cells stay in the model.
std::vector<TmmObjectBase*> SelectedCells(const TMindscapeModel& Canvas)
{
    std::vector<TmmObjectBase*> cells;
    for (const auto& cell : Canvas.Cells)
        if (cell->Selected)
            cells.push_back(cell.get());
    return cells;
}

// Cells A, B and C selected in list order come back as C, B, A.
std::vector<TmmObjectBase*> SelectedFromLast(const TMindscapeModel& Canvas)
{
    std::vector<TmmObjectBase*> cells = SelectedCells(Canvas);
    std::reverse(cells.begin(), cells.end());
    return cells;
}

TmmObjectBase* AddLinkedBlock(TMindscapeModel& Canvas)
{
    // Read before the block is added, since the new block is placed under the cell that had the
    // focus until now.
    TmmObjectBase* focused = Canvas.FocusedCell;
    TmmObjectBase* cell = Canvas.AddNoteBlock(-1, -1);
    if (focused) {
        // A focused cell with Top 100 and Height 50 puts the new one at Top 180. Without a focused
        // cell the place AddNoteBlock chose stays.
        cell->Top = focused->Top + focused->Height + 30;
        cell->Left = focused->Left;
    }
    Canvas.FocusedCell = cell;
    // Each selected cell gets a connector to the new block, which is left out so that it does not
    // link to itself. This has to run before SelectAll(false) wipes the selection it reads.
    for (const auto& other : Canvas.Cells)
        if (other->Selected && other.get() != cell)
            other->AddConnector(cell->InternalId);
    Canvas.SelectAll(false);
    Canvas.SetCellSelected(cell, true);
    Canvas.ConnectorPointsValid = false;
    return cell;
}

TmmConnector* ConnectSelectedToFocused(TMindscapeModel& Canvas)
{
    TmmObjectBase* picked = Canvas.FocusedCell;
    // The focused cell need not be selected itself; a count of two or more ensures there is
    // another cell to link from.
    if (!picked || Canvas.SelectedCount <= 1)
        return nullptr;
    TmmConnector* last = nullptr;
    for (const auto& cell : Canvas.Cells) {
        if (!cell->Selected || cell.get() == picked)
            continue;
        // AddConnector takes every DefConnector_ field, the fixed sides too.
        if (TmmConnector* connector = cell->AddConnector(picked->InternalId)) {
            // A null connector is skipped, so the focus and the result stand for the last one made
            // in list order, or null when none was.
            last = connector;
            Canvas.FocusedConnector = connector;
            Canvas.FocusedConnectorOwner = cell.get();
        }
    }
    Canvas.ConnectorPointsValid = false;
    // Comes after the loop, which still reads the old selection.
    Canvas.SelectAll(false);
    Canvas.SetCellSelected(picked, true);
    Canvas.UpdateSelectedCount();
    return last;
}

TmmPoint RotatePoint(TmmPoint Point, TmmPoint Centre, double Angle)
{
    // Y grows downwards, so a positive angle turns counter-clockwise on screen: (10, 0) about (0,
    // 0) by a quarter turn gives (0, -10), which is straight up.
    const double dx = Point.X - Centre.X;
    const double dy = Point.Y - Centre.Y;
    const double x = std::cos(Angle) * dx + std::sin(Angle) * dy + Centre.X;
    const double y = std::cos(Angle) * dy - std::sin(Angle) * dx + Centre.Y;
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

bool RotateAroundFocused(TMindscapeModel& Canvas)
{
    const TmmObjectBase* focused = Canvas.FocusedCell;
    if (!focused || Canvas.SelectedCount <= 1)
        return false;
    // The top left corners are turned, not the middles, and the blocks themselves stay upright.
    const TmmPoint centre{focused->Left, focused->Top};
    // Five degrees a call, in radians. A corner 100 to the right of the pivot lands at 99.6 across
    // and 8.7 up, rounded to 100 and 9; the rounding adds up over repeated calls.
    const double angle = 5 * std::numbers::pi / 180;
    for (const auto& cell : Canvas.Cells) {
        if (!cell->Selected || cell.get() == focused)
            continue;
        const TmmPoint turned = RotatePoint({cell->Left, cell->Top}, centre, angle);
        cell->Left = turned.X;
        cell->Top = turned.Y;
    }
    Canvas.ConnectorPointsValid = false;
    return true;
}

void ScatterCells(TMindscapeModel& Canvas, bool SelectedOnly, int Width, int Height,
                  const std::function<int(int Bound)>& Random)
{
    // Below one pixel of room the random range is empty: the block keeps to
    // the corner instead of landing outside the canvas.
    const auto place = [&Random](int Room) { return Room > 0 ? 5 + Random(Room) : 5; };
    for (const auto& cell : Canvas.Cells) {
        if (SelectedOnly && !cell->Selected)
            continue;
        // Top is drawn before Left, so a seeded Random gives a repeatable layout only in this
        // order. With Height 400 and a block 100 high, the room is 290 and Top becomes 5 +
        // Random(290).
        cell->Top = place(Height - cell->Height - 10);
        cell->Left = place(Width - cell->Width - 10);
    }
    Canvas.ConnectorPointsValid = false;
}

void ArrangeInColumns(TMindscapeModel& Canvas, const std::vector<TmmObjectBase*>& Order)
{
    int x = Canvas.PageMarginLeft;
    int y = Canvas.PageMarginTop;
    int rowHeight = 0;
    // With ClientWidth 500 and side margins of 20 the limit is 460. For blocks 200 wide and a
    // spacing of 10, the second stands at x 230, as 450 does not pass the limit; the third would
    // start at 440, makes 660 and wraps.
    const int limit = Canvas.ClientWidth - Canvas.PageMarginLeft - Canvas.PageMarginRight;
    for (TmmObjectBase* cell : Order) {
        int cellX = x;
        // A cell at the left margin is not wrapped, so one wider than the page takes a row of its
        // own instead of leaving an empty row above it.
        if (x != Canvas.PageMarginLeft && limit < cell->Width + Canvas.PageMarginLeft + x) {
            // Moves down by the tallest cell of the finished row; the height then starts afresh
            // from the cell that wrapped.
            y += rowHeight + Canvas.CellSpacingV;
            rowHeight = std::max(0, cell->Height);
            cellX = Canvas.PageMarginLeft;
        }
        cell->Top = y;
        cell->Left = cellX;
        x = cellX + cell->Width + Canvas.CellSpacingH;
        rowHeight = std::max(rowHeight, cell->Height);
    }
    Canvas.ConnectorPointsValid = false;
}

bool NudgeCell(TMindscapeModel& Canvas, TmmObjectBase& Cell, TNudgeKey Key, bool Size, int Step)
{
    bool changed = false;
    switch (Key) {
    case TNudgeKey::Up:
        // The margin test also guards shrinking, though Top does not change then. It is strict:
        // with margin 10 and step 5, a Top of 15 stays and 16 becomes 11.
        if (Canvas.PageMarginTop < Cell.Top - Step) {
            if (!Size)
                Cell.Top -= Step, changed = true;
            else if (Cell.Height - Step >= Cell.MinHeight)
                Cell.Height -= Step, changed = true;
        }
        break;
    case TNudgeKey::Down:
        (Size ? Cell.Height : Cell.Top) += Step;
        // Down and Right have no upper bound here, so a cell can move or grow past the visible
        // area.
        changed = true;
        break;
    case TNudgeKey::Left:
        if (Canvas.PageMarginLeft < Cell.Left - Step) {
            if (!Size)
                Cell.Left -= Step, changed = true;
            else if (Cell.Width - Step >= Cell.MinWidth)
                Cell.Width -= Step, changed = true;
        }
        break;
    case TNudgeKey::Right:
        (Size ? Cell.Width : Cell.Left) += Step;
        changed = true;
        break;
    }
    // A refused nudge keeps both caches, and the false result tells the caller that nothing
    // changed.
    if (changed) {
        Cell.ShadowCacheValid = false;
        Canvas.ConnectorPointsValid = false;
    }
    return changed;
}
