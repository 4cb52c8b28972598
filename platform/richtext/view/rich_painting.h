// Painting a laid-out document (rich_layout.h) onto a painter: the view's
// screen painting and the pictures drawn for cell editors, previews and the
// probe use the same calls.
//
// Everything the model holds is drawn: text styles, paragraph backgrounds and
// borders, list markers, pictures, bullets and hotspots, lines, tables with
// their borders, cell colours and background pictures, controls, the
// document's background colour and picture, and the marks of page breaks and
// checkpoints when asked for. Table borders that do not show get grid guides
// in one style for the whole process (TableGridStyle).
#pragma once

#include "platform/richtext/view/rich_layout.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>

class QPainter;
class QWidget;

// Guides drawn where a table or cell border does not show.
enum class TableGridStyle { Clear, Dotted };

// The process-wide guide style (dotted at start). Main thread only.
void SetTableGridStyle(TableGridStyle Style);
TableGridStyle GetTableGridStyle();

// An item of a layout (the flow that holds it and its index there).
struct LayoutItemRef {
    const FlowLayout* flow = nullptr;
    int index = -1;
    bool operator==(const LayoutItemRef&) const = default;
    explicit operator bool() const { return flow != nullptr; }
};

// A selection between two places in RichLayout::orderedBoxes(): a box's
// position there and a character offset inside its item (0 or 1 for items
// other than text). REQUIRES for painting: start before or at end.
struct LayoutSelection {
    int startBox = -1, startOffset = 0;
    int endBox = -1, endOffset = 0;
    bool isEmpty() const { return startBox < 0 || (startBox == endBox && startOffset == endOffset); }
};

struct PaintOptions {
    TColor viewColor = clWindow;   // where the document has no background colour
    bool showPageBreaks = false;
    bool showCheckpoints = false;
    bool activeSelection = true;   // the sheet's active or inactive selection colours
    LayoutItemRef hover;           // the item under the pointer (link and hot colours)
    LayoutSelection selection;
    // Called for each text box after its text is drawn, with the box's text,
    // where it starts in the item's shown text, and its rectangle in the
    // painter's coordinates.
    std::function<void(const RichItem& Item, const QString& Text, int Start, const QRect& Rect, QPainter& Painter)>
        textPainted;
    // The frame a picture item shows now (a playing animation), or null for
    // its laid-out picture.
    std::function<const QImage*(const RichItem& Item)> pictureFrame;
    // The live widget of a control item, or null (a frame is drawn instead).
    std::function<QWidget*(const RichItem& Item)> controlWidget;
    // Draw controls that have a widget through the widget's own painting
    // (pictures); false leaves their place to the live widgets (the screen).
    bool renderControls = true;
};

// Paints area (document coordinates) of layout with its top-left corner at
// target (painter coordinates): the document's background colour and picture
// (placed in the area as the client of a view), then the items.
void PaintLayout(QPainter& Painter, const RichLayout& Layout, const QRect& Area, const QPoint& Target,
                 const PaintOptions& Options = {});

// The area of layout drawn into a new picture of the area's size; an empty
// area draws the whole document.
QImage RenderLayout(const RichLayout& Layout, QRect Area = {}, const PaintOptions& Options = {});
