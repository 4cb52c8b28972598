// The tab strip (see tabset.h). Positions are display positions unless
// named collection indexes; "along" is the axis of the tab row (x on top and
// bottom strips, y on left and right ones), "across" the other.
#include "foundation/controls/tabset/tabset.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/pngimagelist/png_image_list.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

#include <algorithm>

namespace {

// Keeps a collection of tab items and shows the visible ones as a scrollable, reorderable strip.
// Two parallel lists hold the display order: FTabs has the texts and FTabMap the collection index
// of each, and listAdd, listInsert and listDelete change them together. UpdateLayout fills FLayout
// with the start and width of the tabs that fit from FFirstIndex on, and the hit tests read it, so
// they answer for the last layout made. Selection goes through SetTabIndex, which asks OnChange
// first and raises OnClick afterwards. A press selects or arms a drag, a move starts the drag, and
// a release can close the selected tab.
const char kTabDragFormat[] = "application/x-zentavo-tab";
// Compared with the sum of both axis distances, so 3 pixels right and 3 down already start a drag.
constexpr int kDragDistance = 6;

QString withoutAmpersands(const QString& text)
{
    QString result = text;
    return result.remove(QLatin1Char('&'));
}

// The "&"-marked letter of a display text ("&&" is a literal ampersand).
QChar acceleratorOf(const QString& text)
{
    // An ampersand at the very end marks nothing, hence the bound. In "A&&B&C" the pair is skipped
    // as a whole and the result is C; a text without a mark gives a null QChar.
    for (int i = 0; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char('&')) {
            if (text[i + 1] != QLatin1Char('&'))
                return text[i + 1];
            ++i;
        }
    return {};
}

}  // namespace

// ---- TTabCollectionItem ----

TTabCollectionItem::TTabCollectionItem(TTabCollection* collection) : FCollection(collection) {}

// Searched on each call and not stored, so it stays right when an earlier item is deleted.
int TTabCollectionItem::Index() const
{
    for (int i = 0; i < FCollection->Count(); ++i)
        if (FCollection->Items(i) == this)
            return i;
    return -1;
}

// Display position and collection index differ once tabs are moved or hidden: with FTabMap {2, 0},
// item 0 stands at position 1 and item 1 at none.
int TTabCollectionItem::TabPos() const
{
    return FVisible ? FCollection->Tabset()->FTabMap.indexOf(Index()) : -1;
}

void TTabCollectionItem::repaint() const
{
    FCollection->Tabset()->update();
}

// A hidden tab has no entry in FTabs, so only FCaption changes; SetVisible(true) copies it into
// the strip later.
void TTabCollectionItem::SetCaption(const QString& Value)
{
    FCaption = Value;
    TvelmTabset* strip = FCollection->Tabset();
    const int position = TabPos();
    if (position >= 0) {
        strip->FTabs[position] = Value;
        strip->update();
    }
    strip->RefreshCaptions();
    repaint();
}

void TTabCollectionItem::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    TvelmTabset* strip = FCollection->Tabset();
    if (!Value) {
        // The position is read before the flag changes, because TabPos gives -1 for a hidden tab.
        const int position = TabPos();
        FVisible = false;
        if (position >= 0)
            strip->listDelete(position);
    } else {
        FVisible = true;
        // A tab shown again joins the end of the strip, not its former place.
        strip->listAdd(FCaption, Index());
        strip->RefreshCaptions();
    }
    repaint();
}

void TTabCollectionItem::SetShowClose(bool Value)
{
    FShowClose = Value;
    FCollection->Tabset()->RefreshCaptions();
    repaint();
}

void TTabCollectionItem::SetImageIndex(int Value)
{
    FImageIndex = Value;
    repaint();
}

void TTabCollectionItem::SetTextColor(TColor Value)
{
    if (Value != FTextColor) {
        FTextColor = Value;
        repaint();
    }
}

void TTabCollectionItem::SetTabColor(TColor Value)
{
    if (Value != FTabColor) {
        FTabColor = Value;
        repaint();
    }
}

void TTabCollectionItem::SetTabColorTo(TColor Value)
{
    if (Value != FTabColorTo) {
        FTabColorTo = Value;
        repaint();
    }
}

void TTabCollectionItem::SetTabGradientDirection(TGradientDirection Value)
{
    if (Value != FTabGradientDirection) {
        FTabGradientDirection = Value;
        repaint();
    }
}

void TTabCollectionItem::SetHoverGradientDirection(TGradientDirection Value)
{
    if (Value != FHoverGradientDirection) {
        FHoverGradientDirection = Value;
        repaint();
    }
}

void TTabCollectionItem::Assign(const TTabCollectionItem& Source)
{
    FCaption = Source.FCaption;
    FVisible = Source.FVisible;
    FShowClose = Source.FShowClose;
    FTextColor = Source.FTextColor;
    FTabColor = Source.FTabColor;
    FTabColorTo = Source.FTabColorTo;
    FHoverGradientDirection = Source.FHoverGradientDirection;
    FTabGradientDirection = Source.FTabGradientDirection;
    FImageIndex = Source.FImageIndex;
    Tag = Source.Tag;
}

// NewPos counts in the finished order: moving A of A B C to 2 removes it, leaving B C, and inserts
// it at 2 for B C A. A hidden tab or an unchanged position returns false; a position outside the
// strip throws. The list calls do not carry the selection along with a moved selected tab, so the
// caller has to select it again, as DragDrop does.
bool TTabCollectionItem::MoveTo(int NewPos)
{
    TvelmTabset* strip = FCollection->Tabset();
    const int position = TabPos();
    if (position < 0)
        return false;
    if (NewPos < 0 || NewPos >= strip->TabCount())
        throw ETabSetError("Invalid Index");
    if (NewPos == position)
        return false;
    const QString text = strip->FTabs[position];
    strip->listDelete(position);
    strip->listInsert(NewPos, text, Index());
    strip->RefreshCaptions();
    return true;
}

// ---- TTabCollection ----

TTabCollection::~TTabCollection()
{
    Clear();
}

// Deleting from the end leaves no higher collection index to renumber.
void TTabCollection::Clear()
{
    while (!FItems.empty())
        Delete(Count() - 1);
}

TTabCollectionItem* TTabCollection::Add()
{
    // The item goes into the collection before listAdd, because the strip finds items through the
    // indexes in FTabMap.
    FItems.push_back(std::unique_ptr<TTabCollectionItem>(new TTabCollectionItem(this)));
    TTabCollectionItem* tab = FItems.back().get();
    // The strip's current colours are copied, so a later change of the strip's defaults leaves
    // this item's own values alone.
    tab->FTextColor = FTabset->FTextColor;
    tab->FTabColor = FTabset->FUnselectedColor;
    tab->FTabColorTo = FTabset->FUnSelectedColorTo;
    tab->FTabGradientDirection = FTabset->FGradientDirection;
    tab->FHoverGradientDirection = FTabset->HoverGradientDirection;
    // The number comes from the tabs on display, not from the collection: with two shown, the new
    // one is TabSheet3.
    tab->FCaption = QStringLiteral("TabSheet%1").arg(FTabset->TabCount() + 1);
    FTabset->listAdd(tab->FCaption, Count() - 1);
    FTabset->SetTabIndex(0);
    FTabset->RefreshCaptions();
    return tab;
}

void TTabCollection::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        return;
    TTabCollectionItem* tab = Items(Index);
    const int position = tab->TabPos();
    // The item is still in the collection here, so an OnClick raised by listDelete finds every
    // index in FTabMap valid.
    if (position >= 0)
        FTabset->listDelete(position);
    // Indexes above the deleted one move down with their items: after item 1 leaves {0, 2, 1}, the
    // remaining {0, 2} becomes {0, 1}.
    for (int& collectionIndex : FTabset->FTabMap)
        if (collectionIndex > Index)
            --collectionIndex;
    FItems.erase(FItems.begin() + Index);
}

// ---- TTabMargin ----

void TTabMargin::changed()
{
    FTabset->RefreshCaptions();
    FTabset->update();
}

void TTabMargin::SetLeftMargin(int Value)
{
    if (Value != FLeft) {
        FLeft = Value;
        changed();
    }
}

void TTabMargin::SetTopMargin(int Value)
{
    if (Value != FTop) {
        FTop = Value;
        changed();
    }
}

void TTabMargin::SetRightMargin(int Value)
{
    if (Value != FRight) {
        FRight = Value;
        changed();
    }
}

void TTabMargin::Assign(const TTabMargin& Source)
{
    FLeft = Source.FLeft;
    FTop = Source.FTop;
    FRight = Source.FRight;
}

// ---- TvelmTabset ----

TvelmTabset::TvelmTabset(QWidget* parent)
    : QWidget(parent),
      FTabItems(std::make_unique<TTabCollection>(this)),
      FTabMargin(std::make_unique<TTabMargin>(this)),
      FScroller(new TScroller(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hover and close button highlights need move events while no button is held.
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
    QFont tahoma = font();
    tahoma.setFamily(MapFontFamily(QStringLiteral("Tahoma")));
    setFont(tahoma);
    resize(185, 21);
    FScroller->hide();
    FScroller->move(0, 0);
    FScroller->SetColor(FBackgroundColor);
    // The scroller and FFirstIndex follow each other: a click sets the first tab, and UpdateLayout
    // writes it back. SetPosition ignores its current value, which ends the exchange.
    FScroller->OnClick = [this](TScroller* scroller) { SetFirstIndex(scroller->Position()); };
    rebuildMetrics(FTabHeight);
}

TvelmTabset::~TvelmTabset()
{
    // The tabs go first, while the display lists still exist. The owning
    // window may be gone already, so no event is raised any more.
    FDestroying = true;
    FTabItems.reset();
}

template <class T>
void TvelmTabset::setAndRepaint(T& field, T value)
{
    if (field != value) {
        field = value;
        update();
    }
}

void TvelmTabset::listAdd(const QString& Text, int CollectionIndex)
{
    FTabs.append(Text);
    FTabMap.append(CollectionIndex);
    update();
}

void TvelmTabset::listInsert(int Position, const QString& Text, int CollectionIndex)
{
    FTabs.insert(Position, Text);
    FTabMap.insert(Position, CollectionIndex);
    // An insertion at or before the selected position pushes the selected tab one further, and the
    // index follows it.
    if (Position <= FTabIndex)
        ++FTabIndex;
    update();
}

void TvelmTabset::listDelete(int Position)
{
    // The old index is kept because the lines below change FTabIndex. If the selected tab itself
    // leaves, the index stays and now names the next tab, or drops to the new last one; with no
    // tabs left it becomes -1. Only in this case is another tab selected, so only then is OnClick
    // raised.
    const int selected = FTabIndex;
    FTabs.removeAt(Position);
    FTabMap.removeAt(Position);
    // A tab leaving before the selected one moves the selected tab up by one
    // position: follow it, so the same tab stays selected.
    if (Position < FTabIndex)
        --FTabIndex;
    else if (FTabIndex > TabCount() - 1)
        FTabIndex = TabCount() - 1;
    update();
    if (Position == selected && OnClick && !FDestroying)
        OnClick(this);
}

TTabCollectionItem* TvelmTabset::SelectedTab() const
{
    if (FTabIndex < 0 || FTabIndex >= TabCount())
        return nullptr;
    return FTabItems->Items(FTabMap[FTabIndex]);
}

void TvelmTabset::SetTabIndex(int Value)
{
    if (Value == FTabIndex)
        return;
    // -1 stands for no selection and is kept; any other value outside the strip becomes the last
    // tab.
    if (Value < -1 || Value >= TabCount())
        Value = TabCount() - 1;
    if (!CanChange(Value))
        return;
    // The index is set and scrolled into view before OnClick, so the handler sees the new
    // selection.
    FTabIndex = Value;
    MakeTabVisible();
    if (OnClick)
        OnClick(this);
    update();
}

bool TvelmTabset::CanChange(int Position)
{
    if (!OnChange || Position < 0 || Position >= TabCount())
        return true;
    bool allow = true;
    // The handler receives the collection index, not the display position.
    OnChange(this, FTabMap[Position], allow);
    return allow;
}

// Wraps at both ends: of three tabs, forward from 2 gives 0 and back from 0 gives 2. With fewer
// than two tabs there is nothing to change to.
void TvelmTabset::SelectNext(bool Forward)
{
    if (TabCount() < 2)
        return;
    int next = FTabIndex + (Forward ? 1 : -1);
    if (next > TabCount() - 1)
        next = 0;
    if (next < 0)
        next = TabCount() - 1;
    SetTabIndex(next);
}

void TvelmTabset::SetFirstIndex(int Value)
{
    if (Value >= 0 && Value < TabCount()) {
        FFirstIndex = Value;
        update();
    }
}

// Position must be a valid display position, as FTabMap is indexed without a check. The text is
// measured as stored in FTabs, including the blanks that RefreshCaptions appends.
int TvelmTabset::measuredWidth(int Position, bool oneCharacterRule)
{
    const QString text = FTabs.value(Position);
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text);
    // A one-letter tab is measured as a "W", so such tabs share one width; "&A" counts as one
    // letter.
    if (oneCharacterRule && withoutAmpersands(text).size() == 1)
        width = metrics.horizontalAdvance(QStringLiteral("W"));
    int image = 0;
    const TTabCollectionItem* tab = FTabItems->Items(FTabMap[Position]);
    if (FImages != nullptr && tab->ImageIndex() >= 0)
        image = horizontal() ? FImages->Width : FImages->Height;
    // A text of 40 with side margins of 4 and a 16 pixel image gives 40 + 4 + 4 + 16 - 4 = 60. The
    // handler gets this sum last, so the value it leaves is the final one.
    width += FTabMargin->RightMargin() + (horizontal() ? FTabMargin->LeftMargin() : FTabMargin->TopMargin()) + image - 4;
    MeasureTab(Position, width);
    return width;
}

int TvelmTabset::GetTabWidth(int Position)
{
    return measuredWidth(Position, true);
}

void TvelmTabset::MeasureTab(int Index, int& TabWidth)
{
    if (OnMeasureTab)
        OnMeasureTab(this, Index, TabWidth);
}

// Slot 0 is the tab at From, and each tab takes its width plus 9. With Start 9, Limit 200 and
// widths of 60, the slots begin at 9 and 78; the third would need 147 + 69 = 216, so the result is
// 2. If the first tab does not fit, the layout is empty.
int TvelmTabset::LayoutTabs(int Start, int Limit, int From)
{
    FLayout.clear();
    for (int position = std::max(0, From); position < TabCount(); ++position) {
        const int width = GetTabWidth(position);
        if (Start + width + 9 > Limit)
            break;
        FLayout.append({Start, width});
        Start += width + 9;
    }
    return static_cast<int>(FLayout.size());
}

std::pair<int, int> TvelmTabset::SlotLayout(int Slot) const
{
    return FLayout.value(Slot, {0, 0});
}

// One pixel longer than the distance to the next slot, so neighbours share an edge: a tab at 9
// with width 60 covers 9 to 78, and the next begins at 78.
QRect TvelmTabset::TabRect(int Slot) const
{
    const auto [start, width] = SlotLayout(Slot);
    return horizontal() ? QRect(start, 0, width + 10, FTabExtent) : QRect(0, start, FTabExtent, width + 10);
}

void TvelmTabset::UpdateLayout()
{
    // The same start offset is used in MakeTabVisible and resizeEvent; the three have to agree on
    // where the first tab begins.
    const int start = FStartMargin + 9;
    int limit = length() - FEndMargin;
    if (FShowScroller == ssAlways)
        limit -= FTabOverlap + 24;
    if (horizontal()) {
        if (FCloseButtonAt == cbTabSet) {
            limit -= 14;
            // The 16 pixels kept at the right hold the strip's close button, which
            // IsOnSetCloseButton places from width() - 15.
            FScroller->move(width() - FScroller->width() - 16, 0);
        } else {
            FScroller->move(width() - FScroller->width() - 2, 0);
        }
    } else if (FCloseButtonAt == cbTabSet) {
        limit -= 15;
        FScroller->move(width() - 16, height() - FScroller->height() - 15);
    } else {
        FScroller->move(width() - 16, height() - FScroller->height() - 2);
    }
    FVisibleTabs = LayoutTabs(start, limit, FFirstIndex);
    // Tabs scrolled off the front count as not visible here, so the scroller stays for the way
    // back: of 5 tabs with the first index at 2, at most 3 are laid out.
    if (FAutoScroll && (FShowScroller == ssAlways || FVisibleTabs < TabCount())) {
        if (FShowScroller == ssAuto) {
            // An automatic scroller takes its room only after the first pass has shown that not
            // every tab fits, so the tabs are laid out again with the shorter limit.
            limit -= scrollerLength() + FTabOverlap;
            FVisibleTabs = LayoutTabs(start, limit, FFirstIndex);
        }
        FScroller->show();
        FScroller->SetMin(0);
        // The bounds come before the position because SetPosition clamps to them. With 5 tabs and
        // 3 visible the range is 0 to 2.
        FScroller->SetMax(TabCount() - FVisibleTabs);
        FScroller->SetPosition(FFirstIndex);
    } else if (FShowScroller == ssAuto) {
        FScroller->hide();
    }
    if (FResized) {
        // MakeTabVisible compares with FVisibleTabs, so it has to follow the layout for the new
        // size. It may move FFirstIndex, hence the last layout pass.
        MakeTabVisible();
        FVisibleTabs = LayoutTabs(start, limit, FFirstIndex);
        FResized = false;
    }
}

void TvelmTabset::MakeTabVisible()
{
    if (TabCount() == 0)
        return;
    if (FTabIndex > FFirstIndex + FVisibleTabs - 1) {
        // Before the strip has a window nothing was laid out yet.
        if (!testAttribute(Qt::WA_WState_Created))
            return;
        int end = length() - FEndMargin;
        if (FAutoScroll && FVisibleTabs < TabCount() - 1) {
            end -= scrollerLength() + 4 + FTabOverlap;
            if (FCloseButtonAt == cbTabSet)
                end -= horizontal() ? 14 : 13;
        }
        const int stop = FStartMargin + 9;
        int position = FTabIndex;
        // Walks back from the selected tab until the room is used up, which makes it the last one
        // shown. With end 200, stop 9 and widths of 60, selected tab 4 leaves 131 and tab 3 leaves
        // 62; tab 2 would leave -7, so position steps back up to 3. If everything down to tab 0
        // fits, position runs to -1 and returns to 0.
        while (end >= stop && position >= 0) {
            end -= measuredWidth(position, false) + 9;
            if (end >= stop)
                --position;
        }
        if (end < stop || position < 0)
            ++position;
        // A selected tab wider than the strip still comes first, never
        // scrolled out of sight behind its neighbour.
        FFirstIndex = std::min(position, FTabIndex);
    } else if (FTabIndex >= 0 && FTabIndex < FFirstIndex) {
        FFirstIndex = FTabIndex;
    }
}

// Returns a slot of the current layout, not a display position; callers add FFirstIndex. The edge
// pixel shared by two tabs goes to the earlier one, because the search runs from the front.
int TvelmTabset::TabAtPoint(int X, int Y) const
{
    const int across = horizontal() ? Y : X;
    const int along = horizontal() ? X : Y;
    if (across < 0 || across > (horizontal() ? height() : width()))
        return -1;
    for (int slot = 0; slot < FLayout.size(); ++slot) {
        const auto [start, width] = FLayout[slot];
        if (along >= start && along <= start + width + 9)
            return slot;
    }
    return -1;
}

bool TvelmTabset::IsOnTabCloseButton(int Position, int X, int Y) const
{
    // A tab scrolled out of the layout has no button, so the answer is false.
    const int slot = Position - FFirstIndex;
    if (slot < 0 || slot >= FLayout.size())
        return false;
    const auto [s, w] = FLayout[slot];
    const int left = FTabMargin->LeftMargin();
    const int top = FTabMargin->TopMargin();
    QRect box;
    switch (FTabPosition) {
    case pTop:
    case pBottom:
        // QRect includes its second corner, hence the -1. With start 9, left margin 4 and top
        // margin 2 the box covers x 15 to 26 and y 4 to 14.
        box = QRect(QPoint(s + left + 2, top + 2), QPoint(s + left + 14 - 1, top + 13 - 1));
        break;
    case pRight:
        box = QRect(QPoint(left + 2, s + top), QPoint(left + 14 - 1, s + top + 13 - 1));
        break;
    case pLeft:
        // On a left strip the box is measured back from the far end of the tab: start 9, width 60
        // and top margin 2 give y 64 to 74.
        box = QRect(QPoint(left + 2, s + w + 10 - top - 13), QPoint(left + 14 - 1, s + w + 10 - top - 2 - 1));
        break;
    }
    return box.contains(X, Y);
}

bool TvelmTabset::IsOnSetCloseButton(int X, int Y) const
{
    // On a strip 200 wide this covers x 185 to 196 and y 3 to 14.
    const QRect box = horizontal() ? QRect(QPoint(width() - 15, 3), QPoint(width() - 3 - 1, 15 - 1))
                                   : QRect(QPoint(3, height() - 13), QPoint(15 - 1, height() - 1 - 1));
    return box.contains(X, Y);
}

void TvelmTabset::CloseSelectedTab()
{
    TTabCollectionItem* tab = SelectedTab();
    if (tab != nullptr) {
        // Taken before SelectNext, after which SelectedTab would name another tab.
        const int collectionIndex = tab->Index();
        bool canClose = true;
        if (OnCanClose)
            OnCanClose(this, collectionIndex, canClose);
        if (canClose) {
            // Another tab is selected first, so that hiding this one normally removes a tab that
            // is no longer selected. SelectNext does nothing for a single tab; hiding that one
            // sets the index to -1 in listDelete.
            SelectNext(false);
            if (OnTabClose)
                OnTabClose(this, collectionIndex);
            // Closing only hides the tab; its item stays in the collection and can be shown again.
            FTabItems->Items(collectionIndex)->SetVisible(false);
        }
    }
    update();
}

void TvelmTabset::RefreshCaptions()
{
    for (int position = 0; position < TabCount(); ++position) {
        // Trimming first keeps repeated calls from piling up blanks. The six blanks widen the
        // measured text to make room for the tab's close button, and they go only into FTabs, not
        // into the item's caption.
        QString text = FTabs[position].trimmed();
        if (FTabItems->Items(FTabMap[position])->ShowClose() && FCloseButtonAt == cbTabs)
            text += QStringLiteral("      ");
        FTabs[position] = text;
    }
    grabAccelerators();
    update();
}

void TvelmTabset::grabAccelerators()
{
    // The old shortcuts are released first, since this runs after each caption refresh and would
    // otherwise grab the same letters again.
    for (const int id : std::as_const(FShortcutIds))
        releaseShortcut(id);
    FShortcutIds.clear();
    QString letters;
    for (const QString& text : std::as_const(FTabs)) {
        // Upper case is needed because Qt's key codes for letters are those of the capitals. A
        // letter used by several tabs is grabbed once, and DialogChar then picks the first of
        // them.
        const QChar letter = acceleratorOf(text).toUpper();
        if (!letter.isNull() && !letters.contains(letter)) {
            letters += letter;
            FShortcutIds.append(grabShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(letter.unicode())))));
        }
    }
}

bool TvelmTabset::DialogChar(QChar Char)
{
    // The strip can take the focus when it and all its parents are visible and enabled.
    if (!isVisible() || !isEnabled())
        return false;
    for (int position = 0; position < TabCount(); ++position) {
        const QChar letter = acceleratorOf(FTabs[position]);
        if (!letter.isNull() && letter.toUpper() == Char.toUpper()) {
            if (position != FTabIndex)
                SetTabIndex(position);
            // The letter counts as handled even when its tab is already selected.
            return true;
        }
    }
    return false;
}

bool TvelmTabset::event(QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
        if (!key.isEmpty()) {
            const QChar letter(static_cast<char16_t>(key[0].key()));
            if (DialogChar(letter))
                return true;
        }
    }
    return QWidget::event(event);
}

// Throws before FTabExtent is written, so a refused height leaves the old extent in use.
void TvelmTabset::rebuildMetrics(int tabHeight)
{
    // The layout packs offsets and widths into 16 bits each.
    if (tabHeight < 1 || tabHeight > 0x7FFF)
        throw ETabSetError(QStringLiteral("Invalid tab height %1").arg(tabHeight).toStdString());
    FTabExtent = tabHeight;
}

void TvelmTabset::SetTabHeight(int Value)
{
    if (Value == FTabHeight)
        return;
    rebuildMetrics(Value);  // throws before anything changed
    FTabHeight = Value;
    update();
}

void TvelmTabset::SetStartMargin(int Value) { setAndRepaint(FStartMargin, Value); }
void TvelmTabset::SetEndMargin(int Value) { setAndRepaint(FEndMargin, Value); }
// Clamped before the comparison: 20 is stored as 15, and setting 20 again repaints nothing.
void TvelmTabset::SetTabOverlap(int Value) { setAndRepaint(FTabOverlap, std::clamp(Value, 0, 15)); }
void TvelmTabset::SetLowerSelected(int Value) { setAndRepaint(FLowerSelected, Value); }
void TvelmTabset::SetShowScroller(TShowScroller Value) { setAndRepaint(FShowScroller, Value); }
void TvelmTabset::SetCloseButtonAt(TCloseButtonPos Value) { setAndRepaint(FCloseButtonAt, Value); }
void TvelmTabset::SetSelectedColor(TColor Value) { setAndRepaint(FSelectedColor, Value); }
void TvelmTabset::SetSelectedColorTo(TColor Value) { setAndRepaint(FSelectedColorTo, Value); }
void TvelmTabset::SetUnselectedColor(TColor Value) { setAndRepaint(FUnselectedColor, Value); }
void TvelmTabset::SetUnSelectedColorTo(TColor Value) { setAndRepaint(FUnSelectedColorTo, Value); }
void TvelmTabset::SetTextColor(TColor Value) { setAndRepaint(FTextColor, Value); }
void TvelmTabset::SetTabBorderColor(TColor Value) { setAndRepaint(FTabBorderColor, Value); }
void TvelmTabset::SetGradientDirection(TGradientDirection Value) { setAndRepaint(FGradientDirection, Value); }

void TvelmTabset::SetAutoScroll(bool Value)
{
    if (Value != FAutoScroll) {
        FAutoScroll = Value;
        // Hidden at once; the next UpdateLayout shows it again if scrolling is on and needed.
        FScroller->hide();
        update();
    }
}

void TvelmTabset::SetSoftTop(bool Value)
{
    if (Value != FSoftTop) {
        FSoftTop = Value;
        rebuildMetrics(FTabHeight);
        update();
    }
}

void TvelmTabset::SetImages(TVelmPngImageList* Value)
{
    // Without this, the end of the former list would still run the handler below and clear the new
    // one.
    if (FImages != nullptr)
        disconnect(FImages, &QObject::destroyed, this, nullptr);
    FImages = Value;
    if (Value != nullptr)
        connect(Value, &QObject::destroyed, this, [this] {
            FImages = nullptr;
            RefreshCaptions();
            update();
        });
    RefreshCaptions();
    update();
}

TVelmPngImageList* TvelmTabset::Images() const
{
    return FImages.data();
}

void TvelmTabset::SetBackgroundColor(TColor Value)
{
    if (Value != FBackgroundColor) {
        FBackgroundColor = Value;
        FScroller->SetColor(Value);
        update();
    }
}

void TvelmTabset::SetTabMargin(const TTabMargin* Value)
{
    if (Value != nullptr)
        FTabMargin->Assign(*Value);
}

void TvelmTabset::SetTabStyle(TVelmTabStyle Value)
{
    if (Value == FTabStyle)
        return;
    FTabStyle = Value;
    // SetTabPosition applies the same rule, so the margin becomes 2 whichever of style and
    // position is set last. A margin other than 0 is kept.
    if (Value == tsDotNet && !horizontal() && FTabMargin->TopMargin() == 0)
        FTabMargin->SetTopMargin(2);
    update();
}

void TvelmTabset::SetTabPosition(TVelmTabPosition Value)
{
    if (Value == FTabPosition)
        return;
    FTabPosition = Value;
    if (!horizontal()) {
        if (FTabStyle == tsDotNet && FTabMargin->TopMargin() == 0)
            FTabMargin->SetTopMargin(2);
        FScroller->SetScrollPosition(spVertical);
    } else {
        FScroller->SetScrollPosition(spHorizontal);
    }
    update();
}

void TvelmTabset::SetTabBackGround(const QImage& Value)
{
    FTabBackGround = Value;
    update();
}

void TvelmTabset::SetTabBackGroundSelected(const QImage& Value)
{
    FTabBackGroundSelected = Value;
    update();
}

void TvelmTabset::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (TabCount() >= 2) {
        int start = FStartMargin + 9;
        const int limit = length() - FEndMargin;
        int fitting = 0;
        // Counts how many tabs fit from the first one: start 9, widths of 60 and limit 200 give
        // 78, 147 and 216, so two fit.
        while (start < limit && fitting < TabCount()) {
            start += GetTabWidth(fitting) + 9;
            if (start <= limit)
                ++fitting;
        }
        if (fitting > FVisibleTabs || fitting == TabCount())
            SetFirstIndex(TabCount() - fitting);
        // Leaves it to UpdateLayout to bring the selected tab back into view once the new layout
        // is known.
        FResized = true;
    }
    update();
}

void TvelmTabset::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        rebuildMetrics(FTabHeight);
        update();
    }
    QWidget::changeEvent(event);
}

void TvelmTabset::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int across = horizontal() ? at.y() : at.x();
    if (FDragArmed && (event->buttons() & Qt::LeftButton) &&
        (at - FPressPoint).manhattanLength() >= kDragDistance) {
        // Disarmed before the drag begins, because the drag runs its own event loop and must not
        // be started a second time from there.
        FDragArmed = false;
        StartTabDrag();
        return;
    }
    if (across > FTabExtent || TabCount() == 0)
        return;
    if (FTabBackGround.isNull()) {
        const int hover = FFirstIndex + TabAtPoint(at.x(), at.y());
        if (hover >= 0 && hover != FHoverIndex && (TabHoverColor != clNone || TabHoverColorTo != clNone)) {
            FHoverIndex = hover;
            update();
        }
    }
    const TTabCollectionItem* selected = SelectedTab();
    if (FCloseButtonAt == cbTabs && selected != nullptr && selected->ShowClose() &&
        FTabIndex - FFirstIndex >= 0 && FTabIndex - FFirstIndex < FLayout.size()) {
        // Only the selected tab's close button is tracked, and only a change repaints, limited to
        // that tab's rectangle.
        const bool over = IsOnTabCloseButton(FTabIndex, at.x(), at.y());
        if (FCloseHot != over) {
            FCloseHot = over;
            update(TabRect(FTabIndex - FFirstIndex));
        }
    }
    // Moving off the strip's close button ends its pressed look; coming back does not restore it.
    if (FCloseButtonAt == cbTabSet && FSetCloseDown && !IsOnSetCloseButton(at.x(), at.y())) {
        FSetCloseDown = false;
        update();
    }
}

void TvelmTabset::leaveEvent(QEvent* event)
{
    if (FTabBackGround.isNull() && FHoverIndex != -1) {
        FHoverIndex = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void TvelmTabset::mousePressEvent(QMouseEvent* event)
{
    FDragArmed = false;
    if (event->button() != Qt::LeftButton || FLayout.isEmpty())
        return;
    const QPoint at = event->position().toPoint();
    const int across = horizontal() ? at.y() : at.x();
    const int along = horizontal() ? at.x() : at.y();
    bool tabHit = false;
    if (across <= FTabExtent) {
        // With an extent of 21, points up to 9 across allow 3 pixels beyond the tab's ends and the
        // rest 4. A tab at 9 with width 60 is hit from 6 to 72 in the first case; where two tabs
        // match, the earlier one wins.
        const int tolerance = across < FTabExtent / 2 ? 3 : 4;
        for (int slot = 0; slot < FLayout.size(); ++slot) {
            const auto [start, width] = FLayout[slot];
            if (start - tolerance <= along && along <= start + width + tolerance) {
                SetTabIndex(FFirstIndex + slot);
                tabHit = true;
                break;
            }
        }
    }
    // Read after the selection above, so a press on another tab's close button place selects that
    // tab and is then tested against it.
    const TTabCollectionItem* selected = SelectedTab();
    if (selected != nullptr && selected->ShowClose()) {
        if (FCloseButtonAt == cbTabSet && IsOnSetCloseButton(at.x(), at.y())) {
            FSetCloseDown = true;
            update();
        } else if (FCloseButtonAt == cbTabs && IsOnTabCloseButton(FTabIndex, at.x(), at.y())) {
            FCloseDown = true;
            update();
            // A press on the close button must not arm a drag.
            tabHit = false;
        }
    }
    if (TabRearrange && tabHit) {
        FDragArmed = true;
        FPressPoint = at;
    }
}

void TvelmTabset::mouseReleaseEvent(QMouseEvent* event)
{
    FDragArmed = false;
    if (event->button() != Qt::LeftButton || FLayout.isEmpty())
        return;
    const QPoint at = event->position().toPoint();
    const int across = horizontal() ? at.y() : at.x();
    FCloseDown = false;
    const bool setCloseWasDown = FSetCloseDown;
    // The pressed looks are cleared before the return below, so a release off the strip ends them
    // too.
    if (setCloseWasDown) {
        FSetCloseDown = false;
        update();
    }
    if (across > FTabExtent)
        return;
    const TTabCollectionItem* selected = SelectedTab();
    if (selected != nullptr && selected->ShowClose() &&
        ((FCloseButtonAt == cbTabSet && IsOnSetCloseButton(at.x(), at.y())) ||
         (FCloseButtonAt == cbTabs && IsOnTabCloseButton(FTabIndex, at.x(), at.y()))))
        CloseSelectedTab();
}

void TvelmTabset::StartTabDrag()
{
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    // The private format marks the drag as a tab drag. DragDrop works with FTabIndex and does not
    // read this number back.
    data->setData(QString::fromLatin1(kTabDragFormat), QByteArray::number(FTabIndex));
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

void TvelmTabset::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that began on this same strip are accepted, so tabs do not pass between strips.
    if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(kTabDragFormat)))
        event->acceptProposedAction();
}

void TvelmTabset::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this)
        event->acceptProposedAction();
}

void TvelmTabset::dropEvent(QDropEvent* event)
{
    if (event->source() != this)
        return;
    event->acceptProposedAction();
    const QPoint at = event->position().toPoint();
    DragDrop(event->source(), at.x(), at.y());
}

void TvelmTabset::DragDrop(QObject* /*Source*/, int X, int Y)
{
    const int slot = TabAtPoint(X, Y);
    if (slot < 0 || FTabIndex < 0)
        return;
    int target = FFirstIndex + slot;
    if (target == FTabIndex)
        return;
    const auto [start, width] = FLayout[slot];
    // The half of the tab under the pointer decides the side. With tabs of width 60 at 9, 78 and
    // 147, dragging tab 0 onto tab 2 compares with 147 + 34 = 181: a drop at 150 gives target 1,
    // in front of tab 2, and one at 190 gives target 2, behind it.
    const int middle = start + (width + 9) / 2;
    const int along = horizontal() ? X : Y;
    if (along < middle && target > FTabIndex)
        --target;
    else if (along >= middle && target < FTabIndex)
        ++target;
    // Kept for OnTabMoved, since MoveTo and SetTabIndex both change FTabIndex. If the adjusted
    // target equals the old position, MoveTo returns false and no event follows.
    const int from = FTabIndex;
    if (SelectedTab()->MoveTo(target)) {
        SetTabIndex(target);
        if (OnTabMoved)
            OnTabMoved(this, from, target);
    }
}

// Reads the theme colours at the moment of the call, so a theme change needs another call. Tabs
// copy the strip's text and unselected colours when they are added, so for these to reach the
// items it has to run before the tabs are created.
void ApplyRecordTabColors(TvelmTabset& Tabs)
{
    const TColor face = ThemePalette.BtnFace;
    const TColor strip = ShiftColor(face, -32);
    Tabs.SetBackgroundColor(strip);
    // The border is derived from the already shifted strip colour, not from the button face.
    Tabs.SetTabBorderColor(ShiftColor(strip, -64));
    Tabs.SetSelectedColor(ThemePalette.Window);
    Tabs.SetUnselectedColor(face);
    Tabs.SetTextColor(ThemePalette.WindowText);
}
