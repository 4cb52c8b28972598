// The read-only rich-text view: previews, mail bodies, search results, the
// home page, preview cards, the text viewer and e-book pages show their
// documents in it.
//
// The view owns its document and lays it out (rich_layout.h) at its client
// width or at a width the caller fixes; after changing the document the
// caller calls format(). It scrolls vertically in steps (verticalStep pixels
// each, the bar's values are steps) and horizontally in pixels, selects with
// the mouse, and tells its owner about clicks on links (onJump), asks it for
// the hint of the item under the pointer (onItemHint), and lets it draw over
// each text box (onTextPainted) and over the whole document (onPainted).
// Controls in the document are live child widgets the owner makes
// (controlFactory), placed where the layout puts them. The themed wrapper
// with the palette's bars is TvelmRichView (platform/richwrappers).
// Main thread only.
#pragma once

#include "platform/richtext/view/rich_painting.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

struct RichViewOptions {
    bool allowSelection = true;
    bool doubleClickSelectsWord = true;
    bool rightClickDeselects = true;
    bool showPageBreaks = false;
    bool showCheckpoints = false;
};

class RichView : public QAbstractScrollArea {
public:
    explicit RichView(QWidget* parent = nullptr);
    ~RichView() override;
    RichView(const RichView&) = delete;
    RichView& operator=(const RichView&) = delete;

    // The document shown. After changing it call format() (or
    // invalidateFormat()); until then the view keeps drawing the old layout's
    // boxes over the changed items, which is never valid.
    RichDocument& document() { return document_; }
    const RichDocument& document() const { return document_; }

    // Lays the document out again now: scroll ranges, selection cleared,
    // control widgets placed.
    void format();
    // The layout is made again before it is next used.
    void invalidateFormat();
    // After the top-level items [first, oldEnd) were replaced by those now at
    // [first, newEnd), whole paragraphs: lays out only these again where the
    // layout can (else the whole document, as format()).
    void formatItems(int first, int oldEnd, int newEnd);
    // The same after several stretches were replaced at once (in the items
    // as they were before, in order).
    void formatItems(const std::vector<ReplacedItems>& replaced);

    // 0 (the default): lay out at the client width ("client text width");
    // otherwise at this width.
    void setTextWidth(int width);
    int textWidth() const { return textWidth_; }

    void setResources(RichViewResources resources);
    void setOptions(const RichViewOptions& options);
    const RichViewOptions& options() const { return options_; }

    // The view's colour: shown where the document has no background colour.
    void setColor(TColor color);
    TColor color() const { return color_; }
    // The document's margins (its fields), laid out again.
    void setMargins(int left, int top, int right, int bottom);

    // Scrolling. The vertical step is in pixels (at least 1; 10 at start);
    // positions and ranges of the vertical bar are steps, of the horizontal
    // bar pixels.
    void setVerticalStep(int pixels);
    int verticalStep() const { return step_; }
    int verticalPosition() const;
    int verticalRange() const;
    int horizontalPosition() const;
    int horizontalRange() const;
    // The document row at the top of the client area.
    int scrollY() const { return scrollY_; }
    // Puts document row y at the top (within the range).
    void scrollTo(int y);
    void scrollToStep(int step);
    void horizontalScrollTo(int x);
    // Scrolls an item (of the top level or a cell) or the first checkpoint of
    // a name to the top; false (nothing moves) when there is none.
    bool scrollToItem(const RichItems& level, int index);
    bool scrollToCheckpoint(const QString& name);
    // Document rows of an item and of a checkpoint (a cell's origin added).
    std::optional<int> itemY(const RichItems& level, int index);
    std::optional<int> checkpointY(const QString& name);

    int documentHeight();
    int documentWidth();
    // The layout in use (made now when stale).
    const RichLayout& layout();

    // Selection (the editor keeps a selection of its own and overrides these).
    virtual bool hasSelection() const;
    virtual QString selectedText();
    virtual void selectAll();
    virtual void deselect();
    // Selects from (fromItem, fromOffset) to (toItem, toOffset) of one item
    // list (the top level or a table cell's items; offsets in UTF-16 units
    // of text items, 0 or 1 in others) and scrolls its start into view when
    // it is out of sight. False, changing nothing, when the layout shows no
    // such place.
    bool selectRange(const RichItems& level, int fromItem, int fromOffset, int toItem, int toOffset);
    // The selection as a range of one item list (what selectRange takes):
    // the innermost list holding both ends, an end inside a table of that
    // list taking in the whole table. Nothing without a selection.
    struct Range {
        const RichItems* level = nullptr;
        int fromItem = 0, fromOffset = 0, toItem = 0, toOffset = 0;
    };
    virtual std::optional<Range> selectionRange() const;
    // The selection as a document of its own (this sheet), for copying.
    virtual RichDocument selectedDocument() const;
    // Puts the selection on the clipboard in every copy form (our own, RTF,
    // HTML, text and, for one picture, the image); nothing without one.
    virtual void copy();

    // The item at a point of the client area, the scroll position added;
    // table cells searched down to the innermost.
    ItemHit itemAt(const QPoint& clientPoint);
    // What a click on the item opens: the tag of a link, hot picture or
    // hotspot, or a link's own text when its tag is empty; empty for items
    // that are no links.
    QString jumpTarget(const ItemHit& hit) const;

    // Pictures of many frames (GIF animations) play while this is on (off at
    // start); off, each shows its first frame. A picture above the size cap
    // never plays.
    void setAnimatePictures(bool on);
    bool animatesPictures() const { return animate_; }
    // The pictures playing now (one for each distinct picture).
    int playingPictures() const { return int(animations_.size()); }

    // Draws the document (or area of it, document coordinates) into a picture,
    // controls through their own painting.
    QImage drawDocument(QRect area = {});

    // Events.
    std::function<void(const QString& target, const ItemHit& hit)> onJump;
    std::function<QString(const ItemHit& hit)> onItemHint;
    // Each text box after its text is drawn: the box's text, where it starts
    // in the item's shown text (UTF-16 units), its rectangle in client
    // coordinates.
    std::function<void(const RichItem& item, const QString& text, int start, const QRect& rect, QPainter& painter)>
        onTextPainted;
    // After the document is painted; area is the visible part in document
    // coordinates, the painter in client coordinates.
    std::function<void(QPainter& painter, const QRect& area)> onPainted;
    // Makes the live widget of a control item (parent: the client area); null
    // leaves the control a drawn frame.
    std::function<QWidget*(const RichItem& item, QWidget* parent)> controlFactory;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

    // The selection painted, in the layout's ordered boxes.
    virtual LayoutSelection selection() const;
    // The item under a client point becomes the hovered one (link colours,
    // pointer shape).
    void updateHover(const QPoint& clientPoint);
    int scrollX() const { return scrollX_; }

private:
    struct Place {
        int box = -1;     // in the layout's ordered boxes
        int offset = 0;
    };
    int layoutWidth() const;
    void updateBars();
    void placeControls();
    Place placeAt(const QPoint& clientPoint);
    PaintOptions paintOptions();
    QWidget* controlWidget(const RichItem& item) const;
    static const void* controlKey(const RichItem& item);
    struct Animation;
    void syncAnimations();

    RichDocument document_;
    std::unique_ptr<RichLayout> layout_;
    RichViewResources resources_;
    RichViewOptions options_;
    TColor color_;
    int textWidth_ = 0;
    int step_ = 10;
    int scrollY_ = 0, scrollX_ = 0;
    int settingBars_ = 0;
    Place anchor_, focus_;
    bool selecting_ = false;
    bool pressMoved_ = false;
    QPoint pressPoint_;
    LayoutItemRef hover_;
    std::map<const void*, QPointer<QWidget>> controls_;
    bool animate_ = false;
    // By the picture's bytes, which the animation keeps shared.
    std::map<const char*, std::unique_ptr<Animation>> animations_;
};
