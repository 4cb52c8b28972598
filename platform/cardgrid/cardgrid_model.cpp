// The business-card grid without its window (see cardgrid_model.h).
#include "platform/cardgrid/cardgrid_model.h"

#include "platform/cardgrid/cardgrid_painting.h"

#include <QColor>

#include <algorithm>
#include <climits>
#include <cstdlib>

TColor32 TcgGridModel::PaletteColor(TColor Entry)
{
    // Forces the alpha byte to full, so the result is opaque whatever alpha the palette entry
    // carries.
    return ToQColor(Entry).rgba() | 0xFF000000u;
}

TColor32 TcgGridModel::PaletteWindowColor()
{
    return PaletteColor(ThemePalette.Window);
}

TcgGridModel::TcgGridModel() : BackColor(PaletteWindowColor()), DefBodyColor(PaletteWindowColor())
{
    ResetCardCounter();
    ArrowUp = MakeArrowPicture(true);
    ArrowDown = MakeArrowPicture(false);
}

TcgGridModel::~TcgGridModel()
{
    // FocusedCell points into Cells without owning the card, so it is cleared before the cards are
    // freed.
    FocusedCell = nullptr;
    Cells.clear();
}

TcgCellObject* TcgGridModel::AddCell(int X, int Y)
{
    // X alone is the signal to centre, and Y is then replaced whatever was passed. In a control of
    // 400 by 300 the card goes to (150, 112), and with SnapToGrid to (150, 110).
    if (X == -1) {
        X = (ClientWidth - 100) / 2;
        Y = (ClientHeight - 75) / 2;
    }
    if (SnapToGrid) {
        X = Snapped(X);
        Y = Snapped(Y);
    }
    auto card = std::make_unique<TcgCellObject>();
    // The count is taken before the card is added, hence the + 1: the first card is called "Cell
    // 1".
    card->Caption = QStringLiteral("Cell %1").arg(Cells.size() + 1);
    card->Left = X;
    card->Top = Y;
    card->Width = DefCellWidth;
    card->Height = DefCellHeight;
    card->HeaderColor = DefHeaderColor;
    card->BodyColor = DefBodyColor;
    card->BorderColor = DefBorderColor;
    card->BorderWidth = DefBorderWidth;
    card->ShowBorder = DefShowBorder;
    card->ShowShadow = DefShowShadow;
    card->ShadowColor = DefShadowColor;
    card->ShadowOffsetX = DefShadowOffsetX;
    card->ShadowOffsetY = DefShadowOffsetY;
    card->ShadowBlur = DefShadowBlur;
    card->ShadowAlpha = DefShadowAlpha;
    card->HeaderImages = DefImages;
    card->HeaderImages2 = DefImages2;
    card->HeaderImageIndex2 = -1;
    card->ShowFooter = false;
    card->Visible = true;
    card->Dragging = false;
    Cells.push_back(std::move(card));
    // The local pointer is empty after the move, so the result comes from the list. The address
    // stays good when the list grows, because the list holds pointers and the cards themselves do
    // not move.
    return Cells.back().get();
}

void TcgGridModel::ClearCells()
{
    // The focus and the count are reset before the cards go, so neither refers to a freed card. No
    // focus event is raised here.
    FocusedCell = nullptr;
    SelectedCount = 0;
    Cells.clear();
    BackPicture = QImage();
    BackColor = PaletteWindowColor();
    BackPictureMode = 0;
    ShowBackPicture = false;
    ResetCardCounter();
    Refresh();
}

void TcgGridModel::DeleteSelectedCells()
{
    // The focus is dropped even when the focused card is not selected and survives the deletion.
    FocusedCell = nullptr;
    // Runs from the back, because erasing shifts the later cards down and a forward loop would
    // skip the one after each erased card. The index is signed so that the loop can end below 0.
    for (auto i = static_cast<std::ptrdiff_t>(Cells.size()) - 1; i >= 0; --i)
        if (Cells[static_cast<std::size_t>(i)]->Selected)
            Cells.erase(Cells.begin() + i);
    RecountSelection();
    if (AutoArrange)
        ArrangeCells(true);
    Refresh();
}

void TcgGridModel::SelectAll(bool Selected)
{
    for (auto& card : Cells)
        card->Selected = Selected;
    SelectedCount = Selected ? static_cast<int>(Cells.size()) : 0;
}

void TcgGridModel::SetCellSelected(TcgCellObject* Card, bool Selected)
{
    if (!Card)
        return;
    Card->Selected = Selected;
    // Counts afresh instead of adding or subtracting one, so that setting a card to the state it
    // already has cannot put the count off.
    RecountSelection();
}

void TcgGridModel::SelectRange(int FromIndex, int ToIndex)
{
    for (std::size_t i = 0; i < Cells.size(); ++i) {
        const int at = static_cast<int>(i);
        // Both ends are included. When FromIndex is greater than ToIndex, as in 2 to 0, no index
        // fits and every card is deselected.
        Cells[i]->Selected = at >= FromIndex && at <= ToIndex;
    }
    RecountSelection();
}

void TcgGridModel::RecountSelection()
{
    // SelectedCount is a stored copy of what the Selected flags say. Code that sets the flags
    // directly has to call this afterwards, or the count goes stale.
    SelectedCount = static_cast<int>(
        std::count_if(Cells.begin(), Cells.end(), [](const auto& card) { return card->Selected; }));
}

int TcgGridModel::FirstSelectedIndex() const
{
    for (std::size_t i = 0; i < Cells.size(); ++i)
        if (Cells[i]->Selected)
            return static_cast<int>(i);
    return -1;
}

int TcgGridModel::IndexOfCell(const TcgCellObject* Card) const
{
    // Compares addresses without looking into Card, so null or a card from elsewhere simply gives
    // -1.
    for (std::size_t i = 0; i < Cells.size(); ++i)
        if (Cells[i].get() == Card)
            return static_cast<int>(i);
    return -1;
}

TcgCellObject* TcgGridModel::FirstCell() const
{
    return Cells.empty() ? nullptr : Cells.front().get();
}

TcgCellObject* TcgGridModel::LastCell() const
{
    return Cells.empty() ? nullptr : Cells.back().get();
}

TcgCellObject* TcgGridModel::PrevCell(const TcgCellObject* Card) const
{
    const int at = IndexOfCell(Card);
    // One test covers both the first card, at 0, and an unknown or null card, at -1.
    return at > 0 ? Cells[static_cast<std::size_t>(at - 1)].get() : nullptr;
}

TcgCellObject* TcgGridModel::NextCell(const TcgCellObject* Card) const
{
    const int at = IndexOfCell(Card);
    // The check for at >= 0 matters: for an unknown card at + 1 is 0, which would wrongly give the
    // first card.
    return at >= 0 && at + 1 < static_cast<int>(Cells.size()) ? Cells[static_cast<std::size_t>(at + 1)].get()
                                                               : nullptr;
}

void TcgGridModel::ScrollIntoView(const TcgCellObject* Card)
{
    if (Card) {
        // The view is widened by 5 pixels at the left and top, the same distance the card is given
        // from the view's edge below.
        const TcgRect view{HorzBar.Position - 5, VertBar.Position - 5, HorzBar.Position + ClientWidth,
                           VertBar.Position + ClientHeight};
        const TcgRect r = Card->BoundsRect();
        const auto inside = [&](int x, int y) { return x >= view.Left && x <= view.Right && y >= view.Top && y <= view.Bottom; };
        // One corner outside is enough to set both positions. With the view at 0 and 100 high, a
        // card from 180 to 255 scrolls to 175; the setters clamp this to the end of the bar.
        if (!inside(r.Left, r.Top) || !inside(r.Right, r.Top) || !inside(r.Left, r.Bottom) || !inside(r.Right, r.Bottom)) {
            SetVertPosition(std::abs(Card->Top) - 5);
            SetHorzPosition(std::abs(Card->Left) - 5);
        }
    }
    Refresh();
}

namespace {

TcgRect unionOf(const std::vector<std::unique_ptr<TcgCellObject>>& cells, bool selectedOnly)
{
    // Without a matching card these starting values come back unchanged, with Left far beyond
    // Right, so callers must deal with an empty list themselves. Right and Bottom are never below
    // 0. Hidden cards count too.
    TcgRect bounds{INT_MAX, INT_MAX, 0, 0};
    for (const auto& card : cells) {
        if (selectedOnly && !card->Selected)
            continue;
        bounds.Left = std::min(bounds.Left, card->Left);
        bounds.Top = std::min(bounds.Top, card->Top);
        bounds.Right = std::max(bounds.Right, card->Left + card->Width);
        bounds.Bottom = std::max(bounds.Bottom, card->Top + card->Height);
    }
    return bounds;
}

}  // namespace

TcgRect TcgGridModel::GetCellsBounds() const
{
    return unionOf(Cells, false);
}

TcgRect TcgGridModel::GetSelectionBounds() const
{
    return unionOf(Cells, true);
}

void TcgGridModel::UpdateContentSize()
{
    // Keeps the starting values of an empty union out of the sums below.
    if (Cells.empty()) {
        ContentWidth = ContentHeight = 0;
        return;
    }
    const TcgRect bounds = GetCellsBounds();
    // For cards from -50 to 300 this gives the full span of 350. For cards from 10 to 330 it gives
    // 340, which repeats the gap before the first card.
    ContentHeight = std::abs(bounds.Top) + bounds.Bottom;
    ContentWidth = std::abs(bounds.Left) + bounds.Right;
}

void TcgGridModel::updateBar(TcgBarState& Bar, int Content, int Size, int BoundsStart, bool MayShow)
{
    // Content smaller than the view resets the bar. Content of exactly the view's size goes to the
    // other branch, where the bar is enabled but has a single possible position.
    if (Content < Size) {
        Bar.Origin = 0;
        Bar.Position = 0;
        Bar.Range = 0;
        Bar.Page = Size;
        Bar.Enabled = false;
    } else {
        // Cards above or left of 0 move the start of the bar below 0, so that they can be scrolled
        // to.
        Bar.Origin = BoundsStart < 0 ? BoundsStart : 0;
        Bar.Range = Content;
        Bar.Page = Size;
        Bar.Enabled = true;
        // The content may have shrunk since the last call, and the old position may now lie past
        // the end. MaxPosition is never below Origin, as the clamp requires.
        Bar.Position = std::clamp(Bar.Position, Bar.Origin, Bar.MaxPosition());
    }
    // Without AutoHideScrollBars the bar shows even when disabled, and MayShow has no effect.
    Bar.Visible = AutoHideScrollBars ? Bar.Enabled && MayShow : true;
}

void TcgGridModel::UpdateScrollBars()
{
    // While the counter is above 0, UserScrolled returns at once, so bars that BarsChanged brings
    // in line do not pass for a scroll by the user. A counter, unlike a flag, also holds when such
    // updates nest.
    ++updatingBars_;
    UpdateContentSize();
    const TcgRect bounds = Cells.empty() ? TcgRect{0, 0, 0, 0} : GetCellsBounds();
    updateBar(VertBar, ContentHeight + MarginBottom, ClientHeight, bounds.Top, true);
    updateBar(HorzBar, ContentWidth + MarginRight, ClientWidth, bounds.Left, ShowHorzScrollBar);
    BarsChanged();
    --updatingBars_;
}

void TcgGridModel::Refresh()
{
    ++InvalidateCount;
    Invalidate();
    // The bars are worked out from the cards as they are now. ArrangeCells does not call Refresh,
    // so code that arranges or moves cards has to do so afterwards.
    UpdateContentSize();
    UpdateScrollBars();
}

int TcgGridModel::MeasureCell(TcgCellObject* Card) const
{
    if (!Card)
        return 0;
    return AutoHeight ? MeasureCardContent(*this, *Card) : Card->Height;
}

void TcgGridModel::ArrangeCells(bool RecalcHeights)
{
    if (Orientation == 0) {
        if (FixedColumns && ColumnCount > 0) {
            // The owner may set any count; cursors are kept for at most this many.
            const int columns = std::min(ColumnCount, MaxLayoutColumns);
            // Columns are numbered from 1, so slot 0 stays unused. Each column keeps its own next
            // top, which lets cards of different heights stack without gaps.
            std::vector<int> columnTop(static_cast<std::size_t>(columns) + 1, MarginTop);
            const int room = ClientWidth - MarginLeft - MarginRight;
            // With a client width of 400, 3 columns give 380 / 3 - 10 = 116. For 4 columns the
            // result is 85, under 100, so the width is worked out again for one column fewer and
            // becomes 116. The cards are still dealt out over 4 columns.
            int width = room / columns - SpacingH;
            if (width < 100 && columns - 1 > 0)
                width = std::max(0, room / (columns - 1) - SpacingH);
            int left = MarginLeft;
            int column = 1;
            for (auto& card : Cells) {
                if (!card->Visible)
                    continue;
                // The width is set before the height is measured, so that the measurement sees the
                // new width.
                card->Width = width;
                if (RecalcHeights)
                    card->Height = MeasureCell(card.get());
                int& top = columnTop[static_cast<std::size_t>(column)];
                card->Top = top;
                card->Left = left;
                top += card->Height + SpacingV;
                left += width + SpacingH;
                // Cards go to the columns in turn, in list order, not to the shortest column.
                if (++column > columns) {
                    column = 1;
                    left = MarginLeft;
                }
            }
            return;
        }
        int left = MarginLeft;
        int rowTop = MarginTop;
        int rowHeight = 0;
        for (auto& card : Cells) {
            if (!card->Visible)
                continue;
            if (RecalcHeights)
                card->Height = MeasureCell(card.get());
            // The first card of a row never wraps, so a card wider than the view gets a row of its
            // own instead of leaving an empty one. At a width of 400 the third card gives 10 + 230
            // + 100 = 340 and stays; the fourth gives 450, above 410, and starts a new row.
            if (left != MarginLeft && MarginLeft + left + card->Width > ClientWidth + MarginRight) {
                left = MarginLeft;
                rowTop += rowHeight + SpacingV;
                rowHeight = 0;
            }
            card->Top = rowTop;
            card->Left = left;
            left += card->Width + SpacingH;
            // The tallest card of a row decides where the next row begins.
            rowHeight = std::max(rowHeight, card->Height);
        }
        return;
    }
    const int limit = ClientHeight - MarginTop - MarginBottom;
    int top = MarginTop;
    int columnLeft = MarginLeft;
    int columnWidth = 0;
    for (auto& card : Cells) {
        if (RecalcHeights)
            card->Height = MeasureCell(card.get());
        // The same rule turned on its side. At a height of 300 the limit is 280: with cards of 75
        // the third gives 10 + 75 + 180 = 265 and stays, while the fourth gives 350 and starts a
        // new column.
        if (top != MarginTop && MarginTop + card->Height + top > limit) {
            top = MarginTop;
            columnLeft += columnWidth + SpacingH;
            columnWidth = 0;
        }
        card->Top = top;
        card->Left = columnLeft;
        top += card->Height + SpacingV;
        columnWidth = std::max(columnWidth, card->Width);
    }
}

TcgHitArea TcgGridModel::HitTestCell(const TcgCellObject& Card, int X, int Y)
{
    const TcgRect r = Card.BoundsRect();
    if (!r.Contains(X, Y))
        return TcgHitArea::None;
    // The order settles the overlaps. The box wins over the top and right edges, and the bottom
    // edge wins over both sides in the lower corners. On a collapsed card 24 high the box takes up
    // the right end for the whole height.
    if (X >= r.Right - 24 && Y < r.Top + 24)
        return TcgHitArea::ExpandBox;
    if (Y >= r.Bottom - 5)
        return TcgHitArea::BottomEdge;
    if (Y < r.Top + 5)
        return TcgHitArea::TopEdge;
    if (X < r.Left + 5)
        return TcgHitArea::LeftEdge;
    if (X >= r.Right - 5)
        return TcgHitArea::RightEdge;
    // The footer is 20 high, but the edges were tried before it, so its lowest 5 rows and the 5
    // pixels at either side count as edges.
    if (Card.ShowFooter && Y >= r.Bottom - 20)
        return TcgHitArea::Footer;
    return TcgHitArea::Body;
}

void TcgGridModel::FillCard(TcgCellObject& Card) const
{
    if (Card.Filled)
        return;
    // Marking the card first also ends the recursion if FillCell leads back here for the same
    // card.
    Card.Filled = true;
    if (FillCell)
        FillCell(Card);
}

TcgCellData* TcgGridModel::HyperlinkAt(const TcgCellObject& Card, int X, int Y)
{
    if (!Card.Expanded)
        return nullptr;
    for (const auto& line : Card.Lines) {
        if (line->Kind < 0 || line->Kind > 2)
            continue;
        // LineTop counts from the card's top. The 5 pixels left out at each side are the strips
        // that HitTestCell treats as edges.
        const TcgRect r{Card.Left + 5, Card.Top + line->LineTop, Card.Left + Card.Width - 5,
                        Card.Top + line->LineTop + line->LineHeight};
        // The first line of kind 0 to 2 under the point decides. If it is not a link the search
        // ends there, even if a link further down the list covers the same point.
        if (r.Contains(X, Y))
            return line->Kind == 1 ? line.get() : nullptr;
    }
    return nullptr;
}

TcgCellObject* TcgGridModel::CardAt(int X, int Y, TcgHitArea* Area) const
{
    // Goes from the back because later cards are painted above earlier ones, so the first hit is
    // the one the user sees.
    for (auto it = Cells.rbegin(); it != Cells.rend(); ++it) {
        if (!(*it)->Visible)
            continue;
        const TcgHitArea area = HitTestCell(**it, X, Y);
        if (area != TcgHitArea::None) {
            if (Area)
                *Area = area;
            return it->get();
        }
    }
    if (Area)
        *Area = TcgHitArea::None;
    return nullptr;
}

void TcgGridModel::setPosition(TcgBarState& Bar, int Value)
{
    // On a disabled bar origin and range are 0, so any value ends up as 0. Only the bar is brought
    // in line here; a repaint is left to the caller or to BarsChanged.
    Bar.Position = std::clamp(Value, Bar.Origin, Bar.MaxPosition());
    ++updatingBars_;
    BarsChanged();
    --updatingBars_;
}

void TcgGridModel::SetHorzPosition(int Value)
{
    setPosition(HorzBar, Value);
}

void TcgGridModel::SetVertPosition(int Value)
{
    setPosition(VertBar, Value);
}

void TcgGridModel::UserScrolled()
{
    if (updatingBars_)
        return;
    ++InvalidateCount;
    Invalidate();
    if (OnScroll)
        OnScroll(*this);
}

int TcgGridModel::Snapped(int Value) const
{
    // Also keeps the remainder below from dividing by zero.
    if (GridStep <= 0)
        return Value;
    // The remainder is taken twice because in C++ it is negative for negative values. For -3 and a
    // step of 10 it becomes 7, so below is -10 and not 0.
    const int below = Value - ((Value % GridStep) + GridStep) % GridStep;
    // A value halfway goes down: 15 becomes 10 with a step of 10. A SnapDistance under half a step
    // leaves the middle free, so with a distance of 3 the value 14 stays 14.
    const int nearest = Value - below <= GridStep / 2 ? below : below + GridStep;
    return std::abs(Value - nearest) <= SnapDistance ? nearest : Value;
}
