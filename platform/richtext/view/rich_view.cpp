// The read-only rich-text view (see rich_view.h).
#include "platform/richtext/view/rich_view.h"

#include "platform/richtext/clipboard/rich_clipboard.h"
#include "platform/richtext/document/item_paths.h"

#include "foundation/controls/palette.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QMovie>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

// A picture playing: its bytes (shared with the item), read by a movie.
struct RichView::Animation {
    // The members are built in declaration order and destroyed in reverse: the buffer points to
    // bytes and the movie reads from the buffer, so this order must stay. The empty format lets Qt
    // detect it from the data. The addresses must not change, which is why the view holds these
    // through unique_ptr.
    explicit Animation(const QByteArray& Data) : bytes(Data), buffer(&bytes), movie(&buffer, QByteArray()) {}
    // Sharing the data also keeps its memory from being reused, so the address that serves as the
    // key in animations_ can't come to mean another picture.
    QByteArray bytes;
    QBuffer buffer;
    QMovie movie;
    // Null until the movie delivers its first frame; until then the laid-out picture is drawn.
    QImage frame;
};

namespace {

// True only for pictures that need a movie. Empty or unreadable data is turned away first, and a
// reader that reports one image, or 0 because it can't count them, makes the picture a still one.
bool hasFrames(const Picture& picture)
{
    if (picture.isEmpty() || !pictureNaturalSize(picture).isValid())
        return false;
    QByteArray bytes = picture.data;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    return reader.supportsAnimation() && reader.imageCount() > 1;
}

} // namespace

// Mouse tracking delivers moves without a pressed button, which the hover needs. With
// WA_OpaquePaintEvent Qt clears nothing, so paintEvent has to cover the whole viewport. The
// vertical bar counts in units of step_, so its single step is 1; the horizontal bar counts
// pixels.
RichView::RichView(QWidget* parent) : QAbstractScrollArea(parent), color_(clWindow)
{
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(10);
}

RichView::~RichView()
{
    // Stops the movies while the view is still whole, as their frame handler calls
    // viewport()->update().
    animations_.clear();
    // The QPointer is null when a widget was already destroyed elsewhere, and deleting null does
    // nothing.
    for (auto& [item, widget] : controls_)
        delete widget.data();
}

void RichView::setAnimatePictures(bool on)
{
    if (animate_ == on)
        return;
    // No new layout is needed: playing changes the image that is drawn, not the size of its box.
    animate_ = on;
    syncAnimations();
    viewport()->update();
}

// Builds the set of movies anew from the pictures in the layout. Those still in use are moved over
// and play on from their current frame, new ones are started, and the rest end with the old map.
// With animation off or no layout the new map stays empty and everything stops.
void RichView::syncAnimations()
{
    std::map<const char*, std::unique_ptr<Animation>> kept;
    if (animate_ && layout_) {
        for (const OrderedBox& ordered : layout_->orderedBoxes()) {
            const RichItem& item = ordered.flow->items()[ordered.flow->boxes()[ordered.box].item];
            if (item.kind != ItemKind::Picture && item.kind != ItemKind::HotPicture)
                continue;
            // Keyed by the address of the shared bytes, so several items holding the same data
            // share one movie and show the same frame. paintOptions looks frames up by the same
            // key.
            const char* key = item.picture.data.constData();
            if (item.picture.isEmpty() || kept.count(key) != 0)
                continue;
            if (auto found = animations_.find(key); found != animations_.end()) {
                kept[key] = std::move(found->second);
                continue;
            }
            if (!hasFrames(item.picture))
                continue;
            auto animation = std::make_unique<Animation>(item.picture.data);
            Animation* playing = animation.get();
            // The raw pointer is good for as long as the connection, because the movie that sends
            // the signal is a member of the object it points to.
            connect(&playing->movie, &QMovie::frameChanged, this, [this, playing] {
                playing->frame = playing->movie.currentImage();
                viewport()->update();
            });
            // Started only after the connection is made, so that the first frame is not missed.
            playing->movie.start();
            kept[key] = std::move(animation);
        }
    }
    animations_.swap(kept);
}

// Drops the layout without building another; the next call of layout() does that. Several changes
// in a row thus cost one formatting.
void RichView::invalidateFormat()
{
    layout_.reset();
    viewport()->update();
}

int RichView::layoutWidth() const
{
    // A textWidth_ of 0 means that the text follows the viewport. The lower limit of 1 covers a
    // viewport that has no width yet.
    return textWidth_ > 0 ? textWidth_ : std::max(1, viewport()->width());
}

// Full formatting. The selection holds positions in the old layout's box list and the hover a
// pointer into its flows, so both are cleared before the layout is replaced. The bars come before
// the controls, because updateBars may clamp the scroll position the controls are placed by.
void RichView::format()
{
    anchor_ = focus_ = Place{};
    hover_ = {};
    layout_ = std::make_unique<RichLayout>(document_, layoutWidth(), resources_);
    updateBars();
    placeControls();
    syncAnimations();
    viewport()->update();
}

void RichView::formatItems(int first, int oldEnd, int newEnd)
{
    formatItems(std::vector<ReplacedItems>{ReplacedItems{first, oldEnd, newEnd}});
}

void RichView::formatItems(const std::vector<ReplacedItems>& replaced)
{
    // The partial way needs a layout of the current width. The order of the conditions ensures
    // that relayoutItems is asked only then, and its refusal also leads to full formatting.
    if (!layout_ || layout_->width() != layoutWidth() || !layout_->relayoutItems(replaced)) {
        format();
        return;
    }
    // The layout object stays, but its boxes may have moved or been renumbered, so old positions
    // are void here too.
    anchor_ = focus_ = Place{};
    hover_ = {};
    updateBars();
    placeControls();
    syncAnimations();
    viewport()->update();
}

// Formats on demand, so every method that calls it may clear the selection and the hover. The
// returned reference ends with the next formatting and should not be kept across calls that can
// cause one.
const RichLayout& RichView::layout()
{
    if (!layout_ || layout_->width() != layoutWidth())
        format();
    return *layout_;
}

void RichView::setTextWidth(int width)
{
    // Negative widths count as 0, which returns to following the viewport.
    textWidth_ = std::max(0, width);
    format();
}

void RichView::setResources(RichViewResources resources)
{
    resources_ = std::move(resources);
    format();
}

void RichView::setOptions(const RichViewOptions& options)
{
    options_ = options;
    if (!options_.allowSelection)
        deselect();
    viewport()->update();
}

void RichView::setColor(TColor color)
{
    color_ = color;
    viewport()->update();
}

void RichView::setMargins(int left, int top, int right, int bottom)
{
    document_.fields.leftMargin = left;
    document_.fields.topMargin = top;
    document_.fields.rightMargin = right;
    document_.fields.bottomMargin = bottom;
    // Margins change where lines break and boxes stand, so a repaint alone would not do.
    format();
}

void RichView::setVerticalStep(int pixels)
{
    // At least 1, because updateBars divides by it. The pixel position scrollY_ is kept, and only
    // the bar's units change.
    step_ = std::max(1, pixels);
    updateBars();
}

int RichView::documentHeight()
{
    return layout().documentHeight();
}

int RichView::documentWidth()
{
    return layout().documentWidth();
}

// Fits the bars to the layout and clamps the scroll position, for instance after the document
// became shorter. scrollX_ and scrollY_ are the true position in pixels; the bars only mirror it.
void RichView::updateBars()
{
    if (!layout_)
        return;
    // Changing range or value makes Qt call scrollContentsBy, which would replace scrollY_ by the
    // bar's rounded value. A counter rather than a flag, because a range change can resize the
    // viewport and lead back here through resizeEvent.
    ++settingBars_;
    const int clientHeight = viewport()->height(), clientWidth = viewport()->width();
    const int maxY = std::max(0, layout_->documentHeight() - clientHeight);
    const int maxX = std::max(0, layout_->documentWidth() - clientWidth);
    QScrollBar* v = verticalScrollBar();
    // Rounded up so that the last step reaches the end: with maxY 105 and a step of 10 the range
    // is 0 to 11, and scrollContentsBy cuts 110 back to 105.
    v->setRange(0, (maxY + step_ - 1) / step_);
    v->setPageStep(std::max(1, clientHeight / step_));
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, maxX);
    h->setPageStep(std::max(1, clientWidth));
    scrollY_ = std::clamp(scrollY_, 0, maxY);
    scrollX_ = std::clamp(scrollX_, 0, maxX);
    // Rounded down for the bar only. At scrollY_ 37 and a step of 10 it stands at 3, while the
    // view stays at 37.
    v->setValue(scrollY_ / step_);
    h->setValue(scrollX_);
    --settingBars_;
}

// Counted in steps, as is verticalRange, whereas the horizontal position and range are in pixels.
int RichView::verticalPosition() const
{
    return verticalScrollBar()->value();
}

int RichView::verticalRange() const
{
    return verticalScrollBar()->maximum();
}

int RichView::horizontalPosition() const
{
    return scrollX_;
}

int RichView::horizontalRange() const
{
    return horizontalScrollBar()->maximum();
}

// Takes pixels, not steps, and can stop between two steps of the bar. Values outside the document
// are clamped.
void RichView::scrollTo(int y)
{
    const int maxY = std::max(0, layout().documentHeight() - viewport()->height());
    scrollY_ = std::clamp(y, 0, maxY);
    updateBars();
    placeControls();
    viewport()->update();
}

void RichView::scrollToStep(int step)
{
    // The product is formed in 64 bits and capped at 2^30, so a large step number can't overflow
    // int before scrollTo clamps it.
    scrollTo(static_cast<int>(std::min<long long>(static_cast<long long>(step) * step_, 1LL << 30)));
}

void RichView::horizontalScrollTo(int x)
{
    // Called for its effect: the bar's maximum is only right for a current layout.
    layout();
    scrollX_ = std::clamp(x, 0, horizontalScrollBar()->maximum());
    updateBars();
    placeControls();
    viewport()->update();
}

std::optional<int> RichView::itemY(const RichItems& level, int index)
{
    return layout().itemTop(level, index);
}

std::optional<int> RichView::checkpointY(const QString& name)
{
    return layout().checkpointTop(name);
}

// Returns false and leaves the view where it is when the layout knows no place for the item.
bool RichView::scrollToItem(const RichItems& level, int index)
{
    const std::optional<int> y = itemY(level, index);
    if (y)
        scrollTo(*y);
    return y.has_value();
}

bool RichView::scrollToCheckpoint(const QString& name)
{
    const std::optional<int> y = checkpointY(name);
    if (y)
        scrollTo(*y);
    return y.has_value();
}

// Called by Qt when a bar moves. The offsets passed in are ignored and the position is taken from
// the bars, since one vertical unit is step_ pixels and the viewport is repainted as a whole.
void RichView::scrollContentsBy(int, int)
{
    if (settingBars_ > 0 || !layout_)
        return;
    const int maxY = std::max(0, layout_->documentHeight() - viewport()->height());
    scrollY_ = std::min(verticalScrollBar()->value() * step_, maxY);
    scrollX_ = horizontalScrollBar()->value();
    placeControls();
    viewport()->update();
}

void RichView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The width can also change without the window being resized, as when the vertical bar
    // appears. With a fixed text width, or a change in height only, the layout stays and just the
    // bars and controls follow.
    if (layout_ && layout_->width() != layoutWidth()) {
        format();
        return;
    }
    updateBars();
    placeControls();
}

QWidget* RichView::controlWidget(const RichItem& item) const
{
    auto found = controls_.find(controlKey(item));
    return found == controls_.end() ? nullptr : found->second.data();
}

// A live control is known by its object, which moves with its item when the
// document changes; a placeholder by its item.
const void* RichView::controlKey(const RichItem& item)
{
    // A placeholder's address changes when its item moves in memory. Its widget is then not found
    // under the new key, and placeControls deletes it and asks the factory for another.
    return item.control.live ? static_cast<const void*>(item.control.live.get()) : static_cast<const void*>(&item);
}

// Matches the live widgets to the control items in the layout. Each widget found is taken out of
// controls_ and put into kept, so whatever is left in controls_ at the end belongs to no item and
// is deleted.
void RichView::placeControls()
{
    if (!layout_)
        return;
    std::map<const void*, QPointer<QWidget>> kept;
    for (const OrderedBox& ordered : layout_->orderedBoxes()) {
        const LayoutBox& box = ordered.flow->boxes()[ordered.box];
        const RichItem& item = ordered.flow->items()[box.item];
        if (item.kind != ItemKind::Control)
            continue;
        QPointer<QWidget> widget;
        const void* key = controlKey(item);
        auto found = controls_.find(key);
        if (found != controls_.end()) {
            widget = found->second;
            controls_.erase(found);
        } else if (controlFactory) {
            // The viewport is handed over as parent, so that the widget scrolls and clips with the
            // text. The factory may return null; the item is then skipped and asked for again at
            // the next placement.
            widget = controlFactory(item, viewport());
        }
        if (widget == nullptr)
            continue;
        // From the flow's coordinates to the document's by the origin, then to the viewport's by
        // the scroll position.
        widget->setGeometry(box.rect.translated(ordered.origin - QPoint(scrollX_, scrollY_)));
        widget->show();
        kept[key] = widget;
    }
    for (auto& [item, widget] : controls_)
        delete widget.data();
    controls_ = std::move(kept);
}

// Puts the two ends in order, as painting needs the start first. Dragging backwards from box 5 to
// box 2 leaves anchor_ at 5 and focus_ at 2, and the result runs from 2 to 5. A missing end gives
// an empty selection.
LayoutSelection RichView::selection() const
{
    LayoutSelection s;
    if (anchor_.box < 0 || focus_.box < 0)
        return s;
    Place a = anchor_, b = focus_;
    if (b.box < a.box || (b.box == a.box && b.offset < a.offset))
        std::swap(a, b);
    s.startBox = a.box;
    s.startOffset = a.offset;
    s.endBox = b.box;
    s.endOffset = b.offset;
    return s;
}

bool RichView::hasSelection() const
{
    return !selection().isEmpty();
}

void RichView::deselect()
{
    anchor_ = focus_ = Place{};
    viewport()->update();
}

void RichView::selectAll()
{
    if (!options_.allowSelection)
        return;
    // Fetched before the ends are set, because formatting would clear them again.
    const RichLayout& laid = layout();
    const auto& boxes = laid.orderedBoxes();
    if (boxes.empty())
        return;
    const OrderedBox& first = boxes.front();
    const OrderedBox& last = boxes.back();
    const LayoutBox& firstBox = first.flow->boxes()[first.box];
    const LayoutBox& lastBox = last.flow->boxes()[last.box];
    const bool lastText = last.flow->items()[lastBox.item].kind == ItemKind::Text;
    anchor_ = Place{0, firstBox.start};
    // Offset 1 stands for the place after an item that is not text.
    focus_ = Place{static_cast<int>(boxes.size()) - 1, lastText ? lastBox.start + lastBox.length : 1};
    viewport()->update();
}

bool RichView::selectRange(const RichItems& level, int fromItem, int fromOffset, int toItem, int toOffset)
{
    const auto& boxes = layout().orderedBoxes();
    // The ordered box of the list's item holding offset (the box it ends in
    // when it falls between two boxes of the item).
    auto placeOf = [&](int item, int offset) -> std::optional<Place> {
        std::optional<Place> last;
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            const OrderedBox& ordered = boxes[static_cast<size_t>(i)];
            // Compared by address, so level must be a list inside the laid-out document; an equal
            // copy finds nothing.
            if (&ordered.flow->items() != &level)
                continue;
            const LayoutBox& box = ordered.flow->boxes()[static_cast<size_t>(ordered.box)];
            if (box.item != item)
                continue;
            const bool text = level[item].kind == ItemKind::Text;
            const int start = text ? box.start : 0;
            const int end = text ? box.start + box.length : 1;
            // Where one box ends and the next begins at the same offset, the later box wins: with
            // boxes 0 to 5 and 5 to 9, offset 5 is in the second. The remembered end serves when
            // no box begins there, as at the end of the item.
            if (offset >= start && offset < end)
                return Place{i, offset};
            if (offset == end)
                last = Place{i, offset};
        }
        return last;
    };
    const std::optional<Place> from = placeOf(fromItem, fromOffset);
    const std::optional<Place> to = placeOf(toItem, toOffset);
    // Both ends are looked up before anything is changed, so a failure keeps the old selection.
    if (!from || !to)
        return false;
    anchor_ = *from;
    focus_ = *to;
    const OrderedBox& first = boxes[static_cast<size_t>(from->box)];
    const QRect rect = first.flow->boxes()[static_cast<size_t>(first.box)].rect.translated(first.origin);
    if (rect.top() < scrollY_ || rect.bottom() > scrollY_ + viewport()->height())
        scrollTo(rect.top());
    viewport()->update();
    return true;
}

// Turns the selection from box positions into a range of items in one list of the document. The
// paths to the two ends are compared, and the range lies in the deepest list that holds both.
std::optional<RichView::Range> RichView::selectionRange() const
{
    const LayoutSelection s = selection();
    if (s.isEmpty() || !layout_)
        return std::nullopt;
    const auto& boxes = layout_->orderedBoxes();
    if (s.endBox >= static_cast<int>(boxes.size()))
        return std::nullopt;
    struct End {
        std::vector<CellStep> path;
        int item = 0, offset = 0;
    };
    auto endOf = [&](int order, int offset) -> std::optional<End> {
        const OrderedBox& ordered = boxes[static_cast<size_t>(order)];
        auto path = pathOf(document_, &ordered.flow->items());
        if (!path)
            return std::nullopt;
        return End{std::move(*path), ordered.flow->boxes()[static_cast<size_t>(ordered.box)].item, offset};
    };
    const std::optional<End> from = endOf(s.startBox, s.startOffset), to = endOf(s.endBox, s.endOffset);
    if (!from || !to)
        return std::nullopt;
    size_t common = 0;
    // Take a start in the top list at item 1 and an end in a cell of the table at item 4. No step
    // is shared, so the range goes from item 1 to item 4 with offset 1, the whole table. Ends in
    // two different cells of that table give item 4 from 0 to 1.
    while (common < from->path.size() && common < to->path.size() && from->path[common] == to->path[common])
        ++common;
    Range range;
    range.level = levelOf(document_, std::vector<CellStep>(from->path.begin(), from->path.begin() + common));
    if (range.level == nullptr)
        return std::nullopt;
    // An end deeper than the common list stands for its table there.
    range.fromItem = common < from->path.size() ? from->path[common].item : from->item;
    range.fromOffset = common < from->path.size() ? 0 : from->offset;
    range.toItem = common < to->path.size() ? to->path[common].item : to->item;
    range.toOffset = common < to->path.size() ? 1 : to->offset;
    return range;
}

RichDocument RichView::selectedDocument() const
{
    const std::optional<Range> range = selectionRange();
    if (!range)
        return {};
    RichDocument holder;
    // The copied items refer to styles by number, so the holder needs the document's styles before
    // the range is cut out.
    holder.style = document_.style;
    holder.fields = document_.fields;
    holder.items = *range->level;
    return holder.copyRange(DocumentRange{range->fromItem, range->fromOffset, range->toItem, range->toOffset});
}

void RichView::copy()
{
    // Without a selection the clipboard keeps what it has. The plain text goes along for programs
    // that can't read the rich form.
    if (hasSelection())
        QApplication::clipboard()->setMimeData(makeRichMimeData(selectedDocument(), selectedText()));
}

QString RichView::selectedText()
{
    const LayoutSelection s = selection();
    if (s.isEmpty() || !layout_)
        return {};
    const auto& boxes = layout_->orderedBoxes();
    QString out;
    const LayoutBox* previous = nullptr;
    const FlowLayout* previousFlow = nullptr;
    for (int i = s.startBox; i <= s.endBox && i < static_cast<int>(boxes.size()); ++i) {
        const OrderedBox& ordered = boxes[i];
        const LayoutBox& box = ordered.flow->boxes()[ordered.box];
        const RichItem& item = ordered.flow->items()[box.item];
        if (previous != nullptr) {
            // Boxes of one item, such as the lines of a wrapped text, are joined without a break.
            // A break goes in where an item starts a paragraph or line, or where the flow changes,
            // as between two cells.
            const bool sameItem = previousFlow == ordered.flow && previous->item == box.item;
            if (!sameItem && (item.newParagraph || item.newLine || previousFlow != ordered.flow))
                out += QLatin1Char('\n');
        }
        previous = &box;
        previousFlow = ordered.flow;
        if (item.kind != ItemKind::Text)
            continue;
        // Only the first and last box are cut. A box from 10 with length 5 and a selection
        // starting at 12 gives the 3 characters from 12 to 14.
        const int from = i == s.startBox ? std::max(box.start, s.startOffset) : box.start;
        const int to = i == s.endBox ? std::min(box.start + box.length, s.endOffset) : box.start + box.length;
        if (to > from)
            out += item.text.mid(from, to - from);
    }
    return out;
}

ItemHit RichView::itemAt(const QPoint& clientPoint)
{
    return layout().itemAt(clientPoint + QPoint(scrollX_, scrollY_));
}

// An empty result means that there is nothing to open; the hover cursor and the release both rely
// on that. A hyperlink without a tag gives its own text as the target.
QString RichView::jumpTarget(const ItemHit& hit) const
{
    if (!hit)
        return {};
    const RichItem& item = hit.item();
    switch (item.kind) {
    case ItemKind::HotPicture:
    case ItemKind::Hotspot: return item.tag;
    case ItemKind::Text:
        if (!document_.style.textStyles.empty() && document_.style.textStyle(item.styleNo).hyperlink)
            return item.tag.isEmpty() ? item.text : item.tag;
        return {};
    default: return {};
    }
}

RichView::Place RichView::placeAt(const QPoint& clientPoint)
{
    const RichLayout& laid = layout();
    const QPoint point = clientPoint + QPoint(scrollX_, scrollY_);
    if (ItemHit hit = laid.itemAt(point)) {
        const int order = laid.orderOf(hit.flow, hit.box);
        if (order >= 0)
            return Place{order, hit.offset};
    }
    // Between items: the nearest box above the point, at its end.
    const auto& boxes = laid.orderedBoxes();
    Place best;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        const LayoutBox& box = boxes[i].flow->boxes()[boxes[i].box];
        const QRect r = box.rect.translated(boxes[i].origin);
        // Boxes are taken in reading order and the search ends at the first one that starts below
        // the point, so best is the last box before it.
        if (r.top() > point.y())
            break;
        const bool text = boxes[i].flow->items()[box.item].kind == ItemKind::Text;
        best = Place{i, text ? box.start + box.length : 1};
    }
    // The point is above everything: the start of the first box. Only a layout without boxes
    // returns a place with box -1.
    if (best.box < 0 && !boxes.empty()) {
        const LayoutBox& box = boxes[0].flow->boxes()[boxes[0].box];
        best = Place{0, box.start};
    }
    return best;
}

// Collects the view's state for one painting. The callbacks capture this and the frame pointers
// lead into animations_, so the options are meant for immediate use.
PaintOptions RichView::paintOptions()
{
    PaintOptions o;
    o.viewColor = color_;
    o.showPageBreaks = options_.showPageBreaks;
    o.showCheckpoints = options_.showCheckpoints;
    o.activeSelection = hasFocus();
    o.hover = hover_;
    o.selection = selection();
    o.textPainted = onTextPainted;
    o.controlWidget = [this](const RichItem& item) { return controlWidget(item); };
    if (!animations_.empty())
        o.pictureFrame = [this](const RichItem& item) -> const QImage* {
            const auto found = animations_.find(item.picture.data.constData());
            return found == animations_.end() || found->second->frame.isNull() ? nullptr : &found->second->frame;
        };
    return o;
}

void RichView::paintEvent(QPaintEvent*)
{
    // Has to come before paintOptions: formatting resets the selection and hover, and options
    // taken earlier would still refer to the old layout.
    const RichLayout& laid = layout();
    QPainter painter(viewport());
    const QRect area(scrollX_, scrollY_, viewport()->width(), viewport()->height());
    PaintOptions o = paintOptions();
    // The live widgets are children of the viewport and paint themselves over the page.
    o.renderControls = false;
    PaintLayout(painter, laid, area, QPoint(0, 0), o);
    if (onPainted)
        onPainted(painter, area);
}

QImage RichView::drawDocument(QRect area)
{
    const RichLayout& laid = layout();
    PaintOptions o = paintOptions();
    // A picture has no pointer over it, so the hover colours are left out. The selection is still
    // drawn.
    o.hover = {};
    o.renderControls = true;
    return RenderLayout(laid, area, o);
}

void RichView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    pressPoint_ = point;
    pressMoved_ = false;
    if (event->button() == Qt::LeftButton) {
        if (options_.allowSelection) {
            // An empty selection at the pressed place, which also drops the previous one. Moves
            // then shift focus_ only.
            anchor_ = focus_ = placeAt(point);
            selecting_ = true;
            viewport()->update();
        }
        return;
    }
    if (event->button() == Qt::RightButton && options_.rightClickDeselects)
        deselect();
    QAbstractScrollArea::mousePressEvent(event);
}

void RichView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (selecting_ && (event->buttons() & Qt::LeftButton)) {
        // A small tremble of the hand still counts as a click and can open a link. Once the
        // distance is passed, the press stays a drag even if the pointer returns.
        if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance())
            pressMoved_ = true;
        focus_ = placeAt(point);
        viewport()->update();
    }
    updateHover(point);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void RichView::updateHover(const QPoint& clientPoint)
{
    const ItemHit hit = itemAt(clientPoint);
    const LayoutItemRef now{hit.flow, hit.index};
    // Repaints only when the pointer passes to another item, not on every move.
    if (!(now == hover_)) {
        hover_ = now;
        viewport()->setCursor(jumpTarget(hit).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        viewport()->update();
    }
}

void RichView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        selecting_ = false;
        if (!pressMoved_) {
            const ItemHit hit = itemAt(event->position().toPoint());
            const QString target = jumpTarget(hit);
            if (!target.isEmpty()) {
                // Cleared before the callback, which may change the document. The hit points into
                // the current layout, so onJump has to use it before anything formats the view
                // again.
                deselect();
                if (onJump)
                    onJump(target, hit);
            }
        }
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void RichView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !options_.allowSelection || !options_.doubleClickSelectsWord) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const ItemHit hit = itemAt(event->position().toPoint());
    if (!hit || hit.item().kind != ItemKind::Text)
        return;
    const QString& text = hit.item().text;
    const auto [from, to] = wordAround(text, hit.offset);
    // The word may run over several boxes of the item (wrapped or justified).
    const RichLayout& laid = layout();
    const auto& boxes = laid.orderedBoxes();
    Place start, end;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        if (boxes[i].flow != hit.flow)
            continue;
        const LayoutBox& box = boxes[i].flow->boxes()[boxes[i].box];
        if (box.item != hit.index)
            continue;
        // The start goes to the first box that reaches from, the end to the last box that begins
        // at or before to. For a word from 3 to 8 over boxes 0 to 5 and 5 to 9, these are box 0 at
        // 3 and box 1 at 8.
        if (start.box < 0 && from <= box.start + box.length)
            start = Place{i, from};
        if (to >= box.start)
            end = Place{i, to};
    }
    if (start.box >= 0 && end.box >= 0) {
        anchor_ = start;
        focus_ = end;
        // Ends the drag begun by the first press, so a slight move before the release does not
        // pull the end of the word along.
        selecting_ = false;
        pressMoved_ = true;  // the release after a double click opens nothing
        viewport()->update();
    }
}

void RichView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    // The arrow and page keys act on the bars, which report back through scrollContentsBy, so one
    // vertical step is step_ pixels. Home and End go through scrollTo, which clamps the document
    // height to the last full view.
    QScrollBar* v = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
    case Qt::Key_Home: scrollTo(0); return;
    case Qt::Key_End: scrollTo(documentHeight()); return;
    case Qt::Key_Left: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
    case Qt::Key_Right: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void RichView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // paintOptions picks the active or inactive selection colours by hasFocus, so a change of
    // focus needs a repaint.
    viewport()->update();
}

void RichView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Tool tip requests arrive at the viewport, so their position is already in client coordinates.
// Where there is no hint, one still showing from another item is hidden.
bool RichView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const ItemHit hit = itemAt(help->pos());
        const QString hint = hit && onItemHint ? onItemHint(hit) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
