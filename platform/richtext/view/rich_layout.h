// Layout of a formatted document at a width: where every item of the model
// (rich_document.h) stands, in document pixels, ready for painting
// (rich_painting.h), hit testing and scrolling (rich_view.h).
//
// A RichLayout owns one FlowLayout for the top level; a table item holds a
// TableLayout whose cells each own a FlowLayout of their own, placed at the
// cell's content origin. Boxes, lines and paragraphs of a flow are in flow
// coordinates; RichLayout adds the origins, so its results are document
// coordinates (0, 0 is the document's top-left corner, margins included).
//
// A layout holds pointers into the document it was made from: the document
// must outlive it and must not change while it is used (lay out again after a
// change). Text is measured with pixel-sized fonts, so a layout is the same
// on screen and in a picture. Not thread-safe; one thread at a time.
#pragma once

#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/document/text_document.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QFontMetricsF;

// The room above and below a horizontal line item.
constexpr int kLineItemMargin = 4;

// What the view's owner supplies for layout and painting.
struct RichViewResources {
    // The pictures of bullets and hotspots: image list tag and index. Unset or
    // a null image: the item takes no room and shows nothing.
    ImageListSource images;
};

// One drawn piece: a run of a text item on one line, or a whole item of
// another kind.
struct LayoutBox {
    int item = -1;               // index in the flow's item list
    int start = 0, length = 0;   // the run of a text item (UTF-16 units)
    QRect rect;                  // flow coordinates
    int baseline = 0;            // flow y of the baseline
    int table = -1;              // table items: index in FlowLayout::tables()
    QString markerText;          // list markers: the text shown
    bool rightToLeft = false;    // drawn right to left
};

struct LayoutLine {
    int top = 0, height = 0;
    int firstBox = 0, boxCount = 0;
};

struct LayoutParagraph {
    int firstItem = 0, itemCount = 0;
    int paraNo = 0;
    int top = 0;          // where the paragraph begins, space before included
    QRect textRect;       // the lines, between the indents
    QRect backRect;       // textRect grown by the background offsets
    int firstLine = 0, lineCount = 0;
    bool pageBreak = false;
};

// Items [first, oldEnd) of a list, replaced by newEnd - first items.
struct ReplacedItems {
    int first = 0, oldEnd = 0, newEnd = 0;
};

class FlowLayout;

struct CellLayout {
    int row = 0, col = 0;
    QRect rect;           // the cell with its border, in the table's flow
    QPoint contentOrigin; // where the cell's flow starts, in the table's flow
    std::unique_ptr<FlowLayout> flow;
};

struct TableLayout {
    int item = -1;
    QRect rect;  // the table with its border, flow coordinates
    std::vector<CellLayout> cells;
};

// A picture of an item as laid out: decoded once per layout.
struct LaidOutPicture {
    QImage image;   // null: nothing to draw
    QSize size;     // the room it takes
};

class FlowLayout {
public:
    // Lays out items at width (the room between the flow's left and right
    // edges). Never throws for any document.
    FlowLayout(const RichDocument& document, const RichItems& items, const RichViewResources& resources, int width);
    ~FlowLayout();
    FlowLayout(const FlowLayout&) = delete;
    FlowLayout& operator=(const FlowLayout&) = delete;

    const RichDocument& document() const { return document_; }
    const RichItems& items() const { return items_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The widest line, which may pass width() (no wrapping, wide pictures).
    int contentWidth() const { return contentWidth_; }

    const std::vector<LayoutParagraph>& paragraphs() const { return paragraphs_; }
    const std::vector<LayoutLine>& lines() const { return lines_; }
    const std::vector<LayoutBox>& boxes() const { return boxes_; }
    const std::vector<TableLayout>& tables() const { return tables_; }

    // The first box of item index, or -1 when the item takes no room.
    int firstBoxOf(int index) const;
    // The top of item index in flow coordinates (its line's top), or nothing.
    std::optional<int> itemTop(int index) const;

    // The font of a text style and its metrics (valid for the process).
    QFont font(int styleNo) const;
    const QFontMetricsF& metrics(int styleNo) const;
    const LaidOutPicture& picture(int index) const;

    // After items [first, oldEnd) of the list were replaced by the items now
    // at [first, newEnd), lays out only those paragraphs again and moves the
    // ones after them. REQUIRES: the ranges are whole paragraphs. Returns
    // false, changing nothing, when it cannot (the ranges are no paragraph
    // bounds, or list markers, whose numbers run through the whole list);
    // the caller then lays the list out anew.
    bool relayoutItems(int first, int oldEnd, int newEnd);
    // The same for several stretches replaced at once, in one pass: each
    // names its items as they were before any of them was replaced, and they
    // come in order without overlapping.
    bool relayoutItems(const std::vector<ReplacedItems>& replaced);

    // The narrowest width the items fit in without overflow, and the width
    // they take unwrapped (table column widths).
    static std::pair<int, int> measure(const RichDocument& document, const RichItems& items,
                                       const RichViewResources& resources);

private:
    friend class FlowBuilder;
    struct MeasureOnly {};
    FlowLayout(const RichDocument& document, const RichItems& items, const RichViewResources& resources, MeasureOnly);

    const RichDocument& document_;
    const RichItems& items_;
    const RichViewResources& resources_;
    int width_ = 0, height_ = 0, contentWidth_ = 0;
    bool hasMarkers_ = false;
    std::vector<LayoutParagraph> paragraphs_;
    std::vector<LayoutLine> lines_;
    std::vector<LayoutBox> boxes_;
    std::vector<TableLayout> tables_;
    std::map<int, LaidOutPicture> pictures_;
};

// The text a text item shows (all capitals applied).
QString shownText(const RichDocument& document, const RichItem& item);

// A list marker's text: the level's bullet text or its number format with the
// counters of the levels filled in.
QString listMarkerText(const ListLevel& level, const std::vector<int>& counters, const ListStyle& list);

// The character offset in a box nearest to flow x: for text boxes an offset
// inside the item's text, for other items 0 (before) or 1 (after its middle).
int boxOffsetAt(const FlowLayout& flow, const LayoutBox& box, int x);
// The flow x of a character offset of a box (the inverse of boxOffsetAt):
// for other items than text the left edge for 0 and the right edge for 1.
int boxOffsetX(const FlowLayout& flow, const LayoutBox& box, int offset);

// Letters, digits, combining marks and '_' make words (double-click
// selection, word-wise caret moves).
bool isWordCharacter(QChar c);
// The word of text around offset (the one ending there when offset stands on
// another character): its first offset and the offset past its end.
std::pair<int, int> wordAround(const QString& text, int offset);

// An item found in a layout.
struct ItemHit {
    const FlowLayout* flow = nullptr;
    int index = -1;      // item index in flow->items()
    int box = -1;        // box index in flow->boxes()
    QRect rect;          // the box, document coordinates
    int offset = 0;      // text items: the character offset nearest the point
    explicit operator bool() const { return flow != nullptr; }
    const RichItem& item() const { return flow->items()[index]; }
};

// A box in document order with its flow and the flow's document origin.
struct OrderedBox {
    const FlowLayout* flow = nullptr;
    int box = -1;
    QPoint origin;
};

class RichLayout {
public:
    // Lays out document for a client area width pixels wide: the text runs
    // between the document's left and right margins. A width below the
    // margins is taken as the margins plus one pixel.
    RichLayout(const RichDocument& document, int width, RichViewResources resources = {});
    RichLayout(const RichLayout&) = delete;
    RichLayout& operator=(const RichLayout&) = delete;

    const RichDocument& document() const { return document_; }
    const RichViewResources& resources() const { return resources_; }
    const FlowLayout& root() const { return *root_; }
    QPoint rootOrigin() const { return {document_.fields.leftMargin, document_.fields.topMargin}; }
    // The width asked for and the document's extent (margins included).
    int width() const { return width_; }
    int documentWidth() const;
    int documentHeight() const;

    // The item under point (document coordinates), table cells searched down
    // to the innermost one; empty when no item is there.
    ItemHit itemAt(const QPoint& point) const;
    // The top of an item of a level (the top level or a cell's list) in
    // document coordinates, the cell's origin added; nothing when the level is
    // not in this layout or the item takes no room.
    std::optional<int> itemTop(const RichItems& level, int index) const;
    // The top of the first item carrying checkpoint name, visiting items in
    // document order and a table's cells row by row before the next item.
    std::optional<int> checkpointTop(const QString& name) const;

    // FlowLayout::relayoutItems on the top level; the ordered boxes are
    // collected again. False (nothing changed) when it cannot.
    bool relayoutItems(int first, int oldEnd, int newEnd);
    bool relayoutItems(const std::vector<ReplacedItems>& replaced);

    // Every box in document order (a table's cells row by row, each cell's
    // boxes before the next cell's).
    const std::vector<OrderedBox>& orderedBoxes() const { return ordered_; }
    // The position of a box in orderedBoxes(), or -1.
    int orderOf(const FlowLayout* flow, int box) const;
    // The document origin of a flow, or nothing when it is not in this layout.
    std::optional<QPoint> originOf(const FlowLayout* flow) const;

private:
    void collect(const FlowLayout& flow, QPoint origin);

    const RichDocument& document_;
    RichViewResources resources_;
    int width_ = 0;
    std::unique_ptr<FlowLayout> root_;
    std::vector<OrderedBox> ordered_;
    std::map<const FlowLayout*, QPoint> origins_;
    std::map<const FlowLayout*, std::vector<int>> orderIndex_;
};
