// The mind-map canvas model.
#include "mindscape_model.h"

#include "foundation/controls/palette.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

// Owns the canvas's cells in a list whose order is the stacking order, the last cell on top, and
// works out the content size, scroll ranges and positions from their rectangles. AddNoteBlock
// makes a cell from the defaults and AddTextCell builds on it. UpdateView fires the refresh and
// brings the ranges up to date; AddNoteBlock and ArrangeCells do not call it, so their callers
// must. Focus and hot pointers are borrowed, and SelectedCount is a stored total that goes stale
// when a cell's Selected is written directly.
TColor32 TMindscapeModel::PaletteWindowColor()
{
    return PaletteColor(ThemePalette.Window);
}

// Resolves the entry to a plain colour first, then packs it with full alpha on top and red above
// green above blue: red 1, green 2, blue 3 gives 0xFF010203.
TColor32 TMindscapeModel::PaletteColor(std::uint32_t Entry)
{
    const TColor c = ResolveColor(Entry);
    return 0xFF000000u | (static_cast<TColor32>(RedOf(c)) << 16) |
           (static_cast<TColor32>(GreenOf(c)) << 8) | static_cast<TColor32>(BlueOf(c));
}

// The alpha byte is dropped, so 0x80010203 and 0xFF010203 give the same result and a
// half-transparent colour comes out solid.
std::uint32_t PlainColor(TColor32 Color)
{
    return RGBColor(static_cast<int>((Color >> 16) & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
                    static_cast<int>(Color & 0xFF));
}

// Creating a canvas restarts an id counter that the other canvases use too, which is why
// AddNoteBlock checks the ids it holds after a reset.
TMindscapeModel::TMindscapeModel() : CanvasColor(PaletteWindowColor()) { ResetInternalIdCounter(); }

// Copies the values, so changing a default later leaves existing connectors alone. The connector's
// target and end points are not touched. A new style default has to be added here to reach new
// connectors.
void TMindscapeModel::CopyDefConnectorStyle(TmmConnector& c) const
{
    c.LineColor = DefConnector_LineColor;
    c.LineWidth = DefConnector_LineWidth;
    c.ConnectorType = DefConnector_ConnectorType;
    c.StaticFromPos = DefConnector_StaticFromPos;
    c.iFromPos = DefConnector_iFromPos;
    c.StaticToPos = DefConnector_StaticToPos;
    c.iToPos = DefConnector_iToPos;
    c.ToArrowHeadSize = DefConnector_ToArrowHeadSize;
    c.ToArrowHeadTailSize = DefConnector_ToArrowHeadTailSize;
    c.ToArrowHeadType = DefConnector_ToArrowHeadType;
    c.ToArrowColor = DefConnector_ToArrowColor;
    c.FromArrowHeadSize = DefConnector_FromArrowHeadSize;
    c.FromArrowHeadTailSize = DefConnector_FromArrowHeadTailSize;
    c.FromArrowHeadType = DefConnector_FromArrowHeadType;
    c.FromArrowColor = DefConnector_FromArrowColor;
}

// Drops the borrowed pointers without touching the cells' Selected flags or SelectedCount.
void TMindscapeModel::ClearFocus()
{
    FocusedCell = HotCell = FocusedConnectorOwner = nullptr;
    FocusedConnector = HotConnector = nullptr;
}

void TMindscapeModel::Clear()
{
    // Comes first, so that no focus or hot pointer is left on a cell while events are delivered
    // below and the cells are destroyed.
    ClearFocus();
    // The blocks' editors may still have the polish and layout requests
    // posted while they were made. Delivered here in one pass over the
    // queue; otherwise each editor and each of its scroll bars takes its own
    // out of the whole queue when destroyed, a search of every editor's
    // events for each. Only those two kinds: no queued call runs here.
    if (!Cells.empty()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    Cells.clear();
    SelectedCount = 0;
    CanvasColor = PaletteWindowColor();
    BackDrawMode = 0;
    BackDraw = false;
    ResetInternalIdCounter();
    ConnectorPointsValid = false;
    // With no cells the content is just the 100 margin. In a larger client area both ranges become
    // 0, and the scroll positions go back to 0 with them.
    UpdateView();
}

// An X of -1 asks for the centre of the client area and Y is then ignored: a client of 600 by 400
// gives 250, 162. The new cell goes on top and is neither focused nor scrolled to. The returned
// pointer stays good as the list grows, since the list holds owning pointers and not the cells
// themselves.
TmmObjectBase* TMindscapeModel::AddNoteBlock(int X, int Y)
{
    if (X == -1) {
        X = (ClientWidth - 100) / 2;
        Y = (ClientHeight - 75) / 2;
    }
    // SnapPoint takes Y before X. A centred position is snapped as well.
    if (SnapToGrid) SnapPoint(SnapDistance, Y, X);
    // The counter is shared with every other canvas, which may have reset it:
    // never number a new cell at or below an id this canvas holds. Without a
    // reset since the last look the counter is above them all already (a
    // loader raises it to each stored id), so a canvas of many cells is not
    // walked again for every cell it is given.
    if (FIdsCheckedAt != InternalIdCounterResets()) {
        for (const auto& c : Cells) RaiseInternalIdCounter(c->InternalId);
        FIdsCheckedAt = InternalIdCounterResets();
    }
    // Counts the cells present and serves the title alone. It is not an identity: after a removal
    // a title can come up again, so lookups go by InternalId.
    const int number = static_cast<int>(Cells.size()) + 1;
    auto cell = std::make_unique<TmmObjectBase>();
    cell->EditorOwner = EditorOwner;
    cell->Zurezuvid = this;
    cell->Top = Y;
    cell->Left = X;
    cell->Width = DefaultCell_Width;
    cell->Height = DefaultCell_Height;
    cell->TitleFont = TmmFont{QStringLiteral("Tahoma"), 8, 0, 1, 0xFF000000u};
    cell->DescriptionFont = TmmFont{QStringLiteral("Tahoma"), 8, 0, 1, 0xFF000000u};
    // "Note Block 00001": put together directly, as many cells can be made
    // at a time.
    QString digits = QString::number(number);
    // 42 becomes 00042, while a number of five or more digits is left whole.
    if (digits.size() < 5)
        digits.prepend(QString(5 - digits.size(), QLatin1Char('0')));
    cell->TitleText = QStringLiteral("Note Block ") + digits;
    cell->TitleBackground = DefaultCell_TitleBackground;
    cell->BodyBackground = DefaultCell_BodyBackground;
    cell->BorderColor = DefaultCell_BorderColor;
    cell->BorderWidth = DefaultCell_BorderWidth;
    cell->BorderVisible = DefaultCell_BorderVisible;
    cell->ShadowVisible = DefaultCell_ShadowVisible;
    cell->ShadowOffsetX = DefaultCell_ShadowOffsetX;
    cell->ShadowOffsetY = DefaultCell_ShadowOffsetY;
    cell->ShadowIntensity = DefaultCell_ShadowIntensity;
    cell->ShadowColor = DefaultCell_ShadowColor;
    cell->ShadowBlur = DefaultCell_ShadowBlur;
    cell->FooterBackground = 0xFFBFBFBFu;
    cell->BodyBackgroundAlpha = 0;
    cell->FooterVisible = false;
    cell->ImageIndex = 0;
    cell->Visible = true;
    cell->Moving = false;
    if (UseCellEditors)
        cell->CreateEditor();
    Cells.push_back(std::move(cell));
    return Cells.back().get();
}

// Text that is blank after trimming adds nothing and leaves the selection alone. Otherwise the new
// cell becomes the focused cell and the one selected.
int TMindscapeModel::AddTextCell(int X, int Y, const QString& Text)
{
    const QString trimmed = Text.trimmed();
    if (trimmed.isEmpty()) return 0;
    QStringList lines = Text.split(QLatin1Char('\n'));
    // Removes the carriage return that splitting at the line feed leaves behind, so both kinds of
    // line ending give the same title and the description does not get doubled returns.
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    QString title, description;
    bool chosen = false;
    if (lines.size() == 1) {
        // A single line becomes the title whatever its length; the limit below applies to text of
        // several lines.
        title = trimmed;
        chosen = true;
    } else {
        for (const QString& l : lines) {
            // The first non-empty line of at most 29 characters is the title, and the lines before
            // and after it go to the description. An empty line, then "Plan", then "buy milk"
            // gives the title "Plan" and a description of an empty line and "buy milk".
            if (!chosen && !l.isEmpty() && l.size() < 30) {
                title = l;
                chosen = true;
                continue;
            }
            description += l + QStringLiteral("\r\n");
        }
    }
    SelectAll(false);
    // The -1 pair is a placeholder, since Left and Top are overwritten below. The given position
    // is therefore used exactly, without snapping to the grid.
    TmmObjectBase* cell = AddNoteBlock(-1, -1);
    cell->TitleText = chosen ? title : QStringLiteral("Cell %1").arg(Cells.size());
    cell->DescriptionText = description;
    cell->Left = X;
    cell->Top = Y;
    FocusedCell = cell;
    SetCellSelected(cell, true);
    UpdateView();
    return 0;
}

void TMindscapeModel::SelectAll(bool Value)
{
    for (auto& c : Cells) c->Selected = Value;
    SelectedCount = Value ? static_cast<int>(Cells.size()) : 0;
}

// The test for no change keeps the total right: selecting a selected cell again would otherwise
// count it twice.
void TMindscapeModel::SetCellSelected(TmmObjectBase* Cell, bool Value)
{
    if (!Cell || Cell->Selected == Value) return;
    Cell->Selected = Value;
    SelectedCount += Value ? 1 : -1;
}

// Recounts from the flags, for use after code has written Selected directly.
void TMindscapeModel::UpdateSelectedCount()
{
    SelectedCount = static_cast<int>(std::count_if(Cells.begin(), Cells.end(), [](const auto& c) { return c->Selected; }));
}

// Gives -1 for null and for a cell this canvas does not hold, which MoveCell relies on to ignore
// both.
int TMindscapeModel::IndexOfCell(const TmmObjectBase* Cell) const
{
    if (!Cell) return -1;
    for (std::size_t i = 0; i < Cells.size(); ++i)
        if (Cells[i].get() == Cell) return static_cast<int>(i);
    return -1;
}

int TMindscapeModel::IndexOfInternalId(int Id) const
{
    for (std::size_t i = 0; i < Cells.size(); ++i)
        if (Cells[i]->InternalId == Id) return static_cast<int>(i);
    return -1;
}

TmmObjectBase* TMindscapeModel::FindCellByInternalId(int Id) const
{
    const int i = IndexOfInternalId(Id);
    return i < 0 ? nullptr : Cells[static_cast<std::size_t>(i)].get();
}

TmmObjectBase* TMindscapeModel::CellAt(int X, int Y) const
{
    // Goes from the last cell to the first, so the topmost hit wins. Comparing before the
    // decrement lets the unsigned index reach 0 and end there, also with no cells. Hits on other
    // regions, such as edges, do not count.
    for (auto i = Cells.size(); i-- > 0;)
        if (Cells[i]->HitTest(X, Y) == hrBody) return Cells[i].get();
    return nullptr;
}

// NewIndex is the place the cell ends up at, held within the list. With A, B, C, moving A to 2
// first leaves B, C and then inserts at 2, giving B, C, A. Ownership is taken out before the
// emptied slot is erased, so the cell survives and pointers to it stay valid.
void TMindscapeModel::MoveCell(TmmObjectBase* Cell, int NewIndex)
{
    const int from = IndexOfCell(Cell);
    if (from < 0) return;
    NewIndex = std::clamp(NewIndex, 0, static_cast<int>(Cells.size()) - 1);
    if (from == NewIndex) return;
    auto owned = std::move(Cells[static_cast<std::size_t>(from)]);
    Cells.erase(Cells.begin() + from);
    Cells.insert(Cells.begin() + NewIndex, std::move(owned));
}

void TMindscapeModel::BringToFront()
{
    if (!FocusedCell) return;
    // The last index is the top of the stack, the place CellAt looks first.
    MoveCell(FocusedCell, static_cast<int>(Cells.size()) - 1);
    UpdateView();
}

void TMindscapeModel::SendToBack()
{
    if (!FocusedCell) return;
    MoveCell(FocusedCell, 0);
    UpdateView();
}

void TMindscapeModel::EndUpdate()
{
    // Nested updates wait for the outermost end before the view is brought up to date. A surplus
    // call sets the count back to 0, so it cannot upset the next pair, and still updates.
    if (--UpdateCount <= 0) {
        UpdateCount = 0;
        UpdateView();
    }
}

// The refresh callback runs first and so sees the ranges and positions of the previous update.
// UpdateScrollBars then replaces the content size from UpdateExtent with one that includes the
// margin.
void TMindscapeModel::UpdateView()
{
    RefreshView();
    UpdateExtent();
    UpdateScrollBars();
}

void TMindscapeModel::RefreshView()
{
    ++RefreshCount;
    if (OnRefresh) OnRefresh();
}

namespace {
// The extent |low| + high + margin of one axis of the content rectangle, in
// 64 bits and held at INT_MAX; an empty canvas (no cells: low above high)
// has no content, only the margin.
int ContentExtent(int low, int high, int margin)
{
    if (low > high)
        return margin;
    // Low -50, high 300 and margin 100 give 450.
    const int64_t extent = std::abs(static_cast<int64_t>(low)) + high + margin;
    return static_cast<int>(std::min<int64_t>(extent, INT_MAX));
}
}  // namespace

void TMindscapeModel::UpdateExtent()
{
    const TmmRect r = GetContentRect();
    ContentHeight = ContentExtent(r.Top, r.Bottom, 0);
    ContentWidth = ContentExtent(r.Left, r.Right, 0);
}

void TMindscapeModel::UpdateScrollBars()
{
    const TmmRect r = GetContentRect();
    ContentHeight = ContentExtent(r.Top, r.Bottom, 100);
    ContentWidth = ContentExtent(r.Left, r.Right, 100);
    // Content smaller than the client area needs no scrolling, so its range is 0. Setting the
    // positions again below pulls them into the new ranges, for instance after cells were removed.
    VertRange = ContentHeight < ClientHeight ? 0 : ContentHeight;
    HorzRange = ContentWidth < ClientWidth ? 0 : ContentWidth;
    SetVertPosition(VertPosition);
    SetHorzPosition(HorzPosition);
}

void TMindscapeModel::SetHorzPosition(int Value)
{
    // A range of 2100 in a client 600 wide allows 0 to 1500. The inner max keeps the upper bound
    // from falling below 0, which std::clamp does not allow.
    HorzPosition = std::clamp(Value, 0, std::max(0, HorzRange - ClientWidth));
}

void TMindscapeModel::SetVertPosition(int Value)
{
    VertPosition = std::clamp(Value, 0, std::max(0, VertRange - ClientHeight));
}

namespace {
void Unite(TmmRect& r, int l, int t, int rt, int b)
{
    r.Left = std::min(r.Left, l);
    r.Top = std::min(r.Top, t);
    r.Right = std::max(r.Right, rt);
    r.Bottom = std::max(r.Bottom, b);
}
}  // namespace

TmmRect TMindscapeModel::GetContentRect() const
{
    // The low sides start at INT_MAX so that the first cell replaces them, and with no cells they
    // stay above the high sides, which ContentExtent reads as empty. The high sides start at 0 and
    // cannot fall below it.
    TmmRect r{INT_MAX, INT_MAX, 0, 0};
    for (const auto& c : Cells) {
        const int g = c->BorderVisible ? c->BorderGap() : 0;
        Unite(r, c->Left - g, c->Top - g, c->Left + c->Width + g, c->Top + c->Height + g);
    }
    return r;
}

// Unlike the content rectangle, this leaves out the border gap. With nothing selected, Left and
// Top remain INT_MAX.
TmmRect TMindscapeModel::GetSelectionRect() const
{
    TmmRect r{INT_MAX, INT_MAX, 0, 0};
    for (const auto& c : Cells)
        if (c->Selected) Unite(r, c->Left, c->Top, c->Left + c->Width, c->Top + c->Height);
    return r;
}

void TMindscapeModel::ArrangeCells()
{
    int x = PageMarginLeft, y = PageMarginTop, rowHeight = 0;
    const int limit = ClientWidth - (PageMarginLeft + PageMarginRight);
    for (auto& c : Cells) {
        // The first cell of a row is placed even when it is wider than the limit, or it would fit
        // nowhere. With side margins of 10, a spacing of 20 and a client of 320 the limit is 300:
        // cells 100 wide go to 10 and 130, and the third, 250 + 100 + 10 = 360, starts a new row.
        if (x == PageMarginLeft || x + c->Width + PageMarginLeft <= limit) {
            c->Left = x;
            c->Top = y;
            x += c->Width + CellSpacingH;
        } else {
            y += rowHeight + CellSpacingV;
            // The new row's height starts over from its first cell; y has already moved down by
            // the tallest cell of the row just ended.
            rowHeight = std::max(0, c->Height);
            c->Left = PageMarginLeft;
            c->Top = y;
            x = PageMarginLeft + c->Width + CellSpacingH;
        }
        rowHeight = std::max(rowHeight, c->Height);
    }
    // The stored connector points belong to the old places and have to be worked out again.
    ConnectorPointsValid = false;
}

void TMindscapeModel::ScrollCellIntoView(const TmmObjectBase* Cell)
{
    if (!Cell) return;
    const int l = HorzPosition - 5, t = VertPosition - 5, r = HorzPosition + ClientWidth,
              b = VertPosition + ClientHeight;
    auto inside = [&](int x, int y) { return l <= x && x < r && t <= y && y < b; };
    const int L = Cell->Left, T = Cell->Top, R = L + Cell->Width, B = T + Cell->Height;
    // All four corners must be in view. A cell larger than the client area fails this on each call
    // and is brought to its top left corner again. The 5 pixels of slack on the left and top match
    // the 5 left free below, so a cell just scrolled to does not fail because of them.
    if (!inside(L, T) || !inside(R, T) || !inside(L, B) || !inside(R, B)) {
        // The bars take the new ranges first so the positions clamp to them.
        UpdateScrollBars();
        SetVertPosition(std::abs(Cell->Top) - 5);
        SetHorzPosition(std::abs(Cell->Left) - 5);
    }
    UpdateView();
}

void TMindscapeModel::ScrollToContentOrigin(int Offset)
{
    const TmmRect r = GetContentRect();
    // The ranges must be current before the positions are set, since the setters clamp to them.
    UpdateScrollBars();
    SetVertPosition(std::abs(r.Top) + Offset);
    SetHorzPosition(std::abs(r.Left) + Offset);
}

bool TMindscapeModel::SnapPoint(int Distance, int& Y, int& X) const
{
    // A grid size of zero or less means no grid, and it would break the remainder below.
    if (GridSize <= 0) return false;
    bool moved = false;
    for (int* v : {&Y, &X}) {
        // With a grid of 16 and a distance of 4, 35 is 3 past a line and goes to 32, 46 is 2 short
        // of the next and goes to 48, and 40 stays. A coordinate already on a line has remainder 0
        // and still counts as moved in the result.
        const int r = *v % GridSize;
        if (Distance >= r) {
            *v = (*v / GridSize) * GridSize;
            moved = true;
        }
        // Uses the remainder taken before the first step, so when the distance reaches both lines
        // this step wins: with a distance of 8, 40 goes to 32 and then on to 48.
        if (Distance >= GridSize - r) {
            *v = (*v / GridSize + 1) * GridSize;
            moved = true;
        }
    }
    return moved;
}
