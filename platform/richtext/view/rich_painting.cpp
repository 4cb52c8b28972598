// Painting laid-out documents (see rich_painting.h).
#include "platform/richtext/view/rich_painting.h"

#include "foundation/controls/palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

// One setting for the whole process. It is read only while painting, so a layout made earlier
// follows a change without being built again.
TableGridStyle gridStyle = TableGridStyle::Dotted;

// clNone stands for a colour that is not set. The fallback is not tested in turn, so callers must
// pass a real colour.
QColor colorOr(TColor color, TColor fallback)
{
    return ToQColor(color == clNone ? fallback : color);
}

// A frame Thickness pixels wide just inside Outer.
void fillFrame(QPainter& painter, const QRect& outer, int thickness, const QColor& color)
{
    if (thickness <= 0 || outer.isEmpty())
        return;
    // Limits the strips to the rectangle: a thickness of 5 in an 8 by 3 rectangle becomes 3 and
    // fills it, without drawing outside.
    const int t = std::min({thickness, outer.width(), outer.height()});
    painter.fillRect(QRect(outer.x(), outer.y(), outer.width(), t), color);
    // QRect::bottom() is the last row inside, y + height - 1, so 1 is added. With y 10, height 20
    // and t 3 the strip starts at 27 and covers rows 27 to 29.
    painter.fillRect(QRect(outer.x(), outer.bottom() - t + 1, outer.width(), t), color);
    painter.fillRect(QRect(outer.x(), outer.y(), t, outer.height()), color);
    painter.fillRect(QRect(outer.right() - t + 1, outer.y(), t, outer.height()), color);
}

// A bevel frame: top and left sides in one colour, bottom and right in another.
void fillBevel(QPainter& painter, const QRect& outer, int thickness, const QColor& topLeft, const QColor& bottomRight,
               bool left = true, bool top = true, bool right = true, bool bottom = true)
{
    if (thickness <= 0 || outer.isEmpty())
        return;
    const int t = std::min({thickness, outer.width(), outer.height()});
    // The sides overlap in the corners, so their order matters: bottom and right come later and
    // give their colour to the bottom left and top right corners. The flags let a cell leave out
    // single sides.
    if (top)
        painter.fillRect(QRect(outer.x(), outer.y(), outer.width(), t), topLeft);
    if (left)
        painter.fillRect(QRect(outer.x(), outer.y(), t, outer.height()), topLeft);
    if (bottom)
        painter.fillRect(QRect(outer.x(), outer.bottom() - t + 1, outer.width(), t), bottomRight);
    if (right)
        painter.fillRect(QRect(outer.right() - t + 1, outer.y(), t, outer.height()), bottomRight);
}

// Every other pixel of a rectangle's outline, so the guide is the same on
// every device.
void dottedFrame(QPainter& painter, const QRect& r, const QColor& color)
{
    // Counts from the rectangle's own left edge, so the pattern depends on its position and not on
    // the painted area. Repainting a part puts the dots in the same places.
    for (int x = r.left(); x <= r.right(); x += 2) {
        painter.fillRect(QRect(x, r.top(), 1, 1), color);
        painter.fillRect(QRect(x, r.bottom(), 1, 1), color);
    }
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        painter.fillRect(QRect(r.left(), y, 1, 1), color);
        painter.fillRect(QRect(r.right(), y, 1, 1), color);
    }
}

// Draws dashes with gaps of the same length from x1 to x2, both included, and cuts the last one
// short. From 0 to 9 with dash 4 it fills 0 to 3 and 8 to 9. The dash must be above zero or the
// loop would not advance; 1 gives a dotted line.
void dashedLine(QPainter& painter, int x1, int x2, int y, const QColor& color, int dash)
{
    for (int x = x1; x <= x2; x += 2 * dash)
        painter.fillRect(QRect(x, y, std::min(dash, x2 - x + 1), 1), color);
}

// A picture in one of the table placements, clipped to r.
void drawPlaced(QPainter& painter, const QImage& image, const QRect& r, TableBackStyle style)
{
    if (image.isNull() || r.isEmpty() || style == TableBackStyle::ColorOnly)
        return;
    painter.save();
    // Intersecting keeps the clip already set by PaintLayout or an enclosing cell. A plain
    // replacement would let the picture spill out of them.
    painter.setClipRect(r, Qt::IntersectClip);
    switch (style) {
    case TableBackStyle::ColorOnly: break;
    case TableBackStyle::Stretched: painter.drawImage(r, image); break;
    case TableBackStyle::Tiled:
        // Makes the first tile begin in the rectangle's corner. The restore below brings back the
        // former brush origin together with the clip.
        painter.setBrushOrigin(r.topLeft());
        painter.fillRect(r, QBrush(image));
        break;
    case TableBackStyle::Centered:
        // A picture larger than r gets a negative offset and loses the same amount on both sides:
        // 30 pixels in a width of 20 start at -5.
        painter.drawImage(QPoint(r.x() + (r.width() - image.width()) / 2, r.y() + (r.height() - image.height()) / 2), image);
        break;
    }
    painter.restore();
}

// Paints a flow and, through its tables, the flows inside it: paintFlow hands boxes to paintBox, a
// table box goes to paintTable, and that calls paintFlow again for each visible cell with the
// cell's origin. Everything is in document coordinates, so the painter must already be translated,
// as PaintLayout does. The object keeps references to the painter, layout and options and is meant
// for a single paint call.
class DocumentPainter {
public:
    DocumentPainter(QPainter& painter, const RichLayout& layout, const QRect& area, const PaintOptions& options)
        : p_(painter), layout_(layout), sheet_(layout.document().style), area_(area), options_(options)
    {
    }

    // Works in passes, so that decorations of all paragraphs lie beneath all text and checkpoint
    // lines lie on top. The origin is the flow's top left corner in document coordinates.
    void paintFlow(const FlowLayout& flow, QPoint origin)
    {
        // Moves the area into the flow's coordinates once, so lines and paragraphs can be compared
        // directly. An area from y 100 with an origin at y 20 starts at 80 here.
        const QRect local = area_.translated(-origin);
        for (const LayoutParagraph& para : flow.paragraphs()) {
            // Borders are drawn outside backRect, at most four border widths away, so the test
            // rectangle is enlarged. The 64 pixels cover border widths up to 16.
            const QRect reach = para.backRect.united(para.textRect).adjusted(-64, -64, 64, 64);
            if (reach.bottom() < local.top() || reach.top() > local.bottom())
                continue;
            paragraphDecoration(flow, para, origin);
        }
        for (const LayoutLine& line : flow.lines()) {
            // The line's end is exclusive: a line at top 80 with height 20 covers 80 to 99 and is
            // skipped when the area starts at 100.
            if (line.top + line.height <= local.top() || line.top > local.bottom())
                continue;
            for (int b = line.firstBox; b < line.firstBox + line.boxCount; ++b)
                paintBox(flow, b, origin);
        }
        // Items for which the flow has no top are passed over. Cells come through here too, so
        // their checkpoint lines are as wide as the cell's flow.
        if (options_.showCheckpoints)
            for (int i = 0; i < flow.items().count(); ++i)
                if (flow.items()[i].checkpoint)
                    if (std::optional<int> top = flow.itemTop(i))
                        dashedLine(p_, origin.x(), origin.x() + flow.width() - 1, origin.y() + *top,
                                   ToQColor(sheet_.checkpointColor), 1);
    }

private:
    void paragraphDecoration(const FlowLayout& flow, const LayoutParagraph& para, QPoint origin)
    {
        // A sheet without paragraph styles has nothing to look up, so a default style is used
        // instead.
        const ParaStyle& style = sheet_.paraStyles.empty() ? fallbackPara_ : sheet_.paraStyle(para.paraNo);
        const QRect back = para.backRect.translated(origin);
        if (style.backColor != clNone)
            p_.fillRect(back, ToQColor(style.backColor));
        // A border style with width 0 still shows, as a line of one pixel.
        const int w = std::max(1, style.borderWidth);
        const QColor color = colorOr(style.borderColor, clWindowText);
        switch (style.borderStyle) {
        case ParaBorderStyle::None: break;
        // The rectangle grows by w and the frame fills just that ring, so the border lies around
        // the background and not over it.
        case ParaBorderStyle::Single: fillFrame(p_, back.adjusted(-w, -w, w, w), w, color); break;
        case ParaBorderStyle::Double:
            fillFrame(p_, back.adjusted(-w, -w, w, w), w, color);
            // The second frame fills the ring from 2w to 3w outside the background. The first one
            // fills 0 to w, which leaves a gap of one w between them.
            fillFrame(p_, back.adjusted(-3 * w, -3 * w, 3 * w, 3 * w), w, color);
            break;
        case ParaBorderStyle::ThickInside:
            // The thick ring takes 0 to 2w, the gap 2w to 3w and the thin ring 3w to 4w.
            fillFrame(p_, back.adjusted(-2 * w, -2 * w, 2 * w, 2 * w), 2 * w, color);
            fillFrame(p_, back.adjusted(-4 * w, -4 * w, 4 * w, 4 * w), w, color);
            break;
        case ParaBorderStyle::ThickOutside:
            // The reverse order: the thin ring takes 0 to w, the gap w to 2w and the thick ring 2w
            // to 4w.
            fillFrame(p_, back.adjusted(-w, -w, w, w), w, color);
            fillFrame(p_, back.adjusted(-4 * w, -4 * w, 4 * w, 4 * w), 2 * w, color);
            break;
        }
        // The line spans the whole flow and not just the paragraph, so indents do not shorten it.
        if (options_.showPageBreaks && para.pageBreak)
            dashedLine(p_, origin.x(), origin.x() + flow.width() - 1, origin.y() + para.top, ToQColor(sheet_.pageBreakColor), 4);
    }

    // The selected part [from, to) of a box, or an empty range.
    std::pair<int, int> selectedPart(const FlowLayout& flow, int b) const
    {
        const LayoutSelection& s = options_.selection;
        if (s.isEmpty())
            return {0, 0};
        // The order number places a box of any flow in the same sequence as the selection's first
        // and last box, so cells need no special case here.
        const int order = layout_.orderOf(&flow, b);
        if (order < s.startBox || order > s.endBox)
            return {0, 0};
        const LayoutBox& box = flow.boxes()[b];
        const bool text = flow.items()[box.item].kind == ItemKind::Text;
        // Text offsets count within the item's text, as box.start does. Any other item counts as a
        // single unit, from 0 to 1.
        const int first = text ? box.start : 0, last = text ? box.start + box.length : 1;
        // Only the first and last selected boxes are cut; those between are selected whole. A box
        // from 10 to 15 in which the selection starts at 12 and runs on gives 12 to 15.
        const int from = order == s.startBox ? std::max(first, s.startOffset) : first;
        const int to = order == s.endBox ? std::min(last, s.endOffset) : last;
        // Keeps the range from turning round: if the selection ends at 8 in a box that starts at
        // 10, the result is the empty range 10 to 10.
        return {from, std::max(from, to)};
    }

    void paintBox(const FlowLayout& flow, int b, QPoint origin)
    {
        const LayoutBox& box = flow.boxes()[b];
        const RichItem& item = flow.items()[box.item];
        const QRect rect = box.rect.translated(origin);
        // Compares the item, not the box, so a link broken over several lines is highlighted on
        // all of them at once.
        const bool hovered = options_.hover.flow == &flow && options_.hover.index == box.item;
        const auto [selFrom, selTo] = selectedPart(flow, b);
        switch (item.kind) {
        // Text returns here because paintText draws its own selection beneath the letters. The
        // other kinds go on to the overlay at the end.
        case ItemKind::Text: paintText(flow, box, item, rect, origin, hovered, selFrom, selTo); return;
        case ItemKind::Table:
            if (box.table >= 0)
                paintTable(flow.tables()[box.table], *item.table, origin);
            break;
        case ItemKind::Line: paintRule(item, rect); break;
        case ItemKind::ListMarker: paintMarker(box, item, origin); break;
        case ItemKind::Picture:
        case ItemKind::HotPicture: {
            // The callback may supply the picture to show at this moment. Without a callback, or
            // when it returns null, the picture held by the flow is used.
            const QImage* frame = options_.pictureFrame ? options_.pictureFrame(item) : nullptr;
            paintImage(frame ? *frame : flow.picture(box.item).image, rect);
            break;
        }
        case ItemKind::Bullet: paintImage(flow.picture(box.item).image, rect); break;
        case ItemKind::Hotspot: {
            QImage image = flow.picture(box.item).image;
            // The hot image replaces the normal one only if the image source really delivers one,
            // so a missing hot image does not make the hotspot vanish.
            if (hovered && layout_.resources().images) {
                const QImage hot = layout_.resources().images(item.imageList, item.hotImageIndex);
                if (!hot.isNull())
                    image = hot;
            }
            paintImage(image, rect);
            break;
        }
        case ItemKind::Control: paintControl(item, rect); break;
        }
        if (selFrom < selTo && showsSelection())
            p_.fillRect(rect, selectionColor(true));  // a selected picture or object shows through
    }

    // A sheet whose selection colour is none shows no selection.
    bool showsSelection() const
    {
        return (options_.activeSelection ? sheet_.selectionColor : sheet_.inactiveSelectionColor) != clNone;
    }

    // Text gets the opaque colour, since it is filled before the letters are drawn. Objects are
    // covered afterwards and need about half transparency.
    QColor selectionColor(bool translucent = false) const
    {
        QColor c = ToQColor(options_.activeSelection ? sheet_.selectionColor : sheet_.inactiveSelectionColor);
        if (translucent)
            c.setAlpha(128);
        return c;
    }

    // The order is fixed: text background, selection, the whole text in its normal colour, then
    // the selected part once more in the selection's text colour. Each step covers part of the one
    // before.
    void paintText(const FlowLayout& flow, const LayoutBox& box, const RichItem& item, const QRect& rect, QPoint origin,
                   bool hovered, int selFrom, int selTo)
    {
        const TextStyle& style = sheet_.textStyles.empty() ? fallbackText_ : sheet_.textStyle(item.styleNo);
        const QString all = shownText(layout_.document(), item);
        // A box holds only a piece of the item's text, so positions inside it are item offsets
        // minus box.start.
        const QString text = all.mid(box.start, box.length);
        // A tab shows its background and selection but no character.
        const bool tabOnly = text == QLatin1String("\t");
        TColor back = style.backColor, fore = style.color;
        // Hover colours apply to hyperlinks only, and each replaces its normal colour only when it
        // is set.
        if (hovered && style.hyperlink) {
            if (style.hoverColor != clNone)
                fore = style.hoverColor;
            if (style.hoverBackColor != clNone)
                back = style.hoverBackColor;
        }
        if (back != clNone)
            p_.fillRect(rect, ToQColor(back));
        const QFont font = flow.font(item.styleNo);
        const QFontMetricsF& metrics = flow.metrics(item.styleNo);
        const int baseline = origin.y() + box.baseline;
        // Measures the text before each end instead of the part alone, so the edges fit the
        // letters as drawn. Adding 0.999 rounds the width up, 12.3 to 13. Right-to-left text is
        // measured from the right edge: in a box at 100 with width 50, distances 10 and 30 give
        // the range 120 to 140.
        auto partRect = [&](int from, int to) {
            const double a = metrics.horizontalAdvance(text.left(from - box.start));
            const double b = metrics.horizontalAdvance(text.left(to - box.start));
            if (box.rightToLeft)
                return QRect(static_cast<int>(rect.x() + rect.width() - b), rect.y(), static_cast<int>(b - a + 0.999), rect.height());
            return QRect(static_cast<int>(rect.x() + a), rect.y(), static_cast<int>(b - a + 0.999), rect.height());
        };
        QRect selected;
        if (selFrom < selTo && showsSelection()) {
            selected = partRect(selFrom, selTo);
            p_.fillRect(selected, selectionColor());
        }
        p_.setFont(font);
        auto draw = [&](const QColor& color) {
            p_.setPen(color);
            if (tabOnly)
                return;
            // This overload positions text by its top and not its baseline, so the ascent is taken
            // off to put the letters on the same baseline as left-to-right text.
            if (box.rightToLeft)
                p_.drawText(QRectF(rect.x(), baseline - metrics.ascent(), rect.width(), metrics.height()),
                            Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip | Qt::TextForceRightToLeft, text);
            else
                p_.drawText(QPointF(rect.x(), baseline), text);
        };
        draw(colorOr(fore, clWindowText));
        const TColor selectedText = options_.activeSelection ? sheet_.selectedTextColor : sheet_.inactiveSelectedTextColor;
        // Without a set text colour the selected letters keep the colour they already have.
        if (!selected.isEmpty() && selectedText != clNone) {
            p_.save();
            // The complete text is drawn again at the same place and the clip shows only the
            // selected part. Letters thus keep their positions and can change colour in the
            // middle.
            p_.setClipRect(selected, Qt::IntersectClip);
            draw(ToQColor(selectedText));
            p_.restore();
        }
        // Runs after the drawing, so the callback can paint over the text. It gets the rectangle
        // mapped through the painter's transform, no longer in document coordinates.
        if (options_.textPainted && !tabOnly)
            options_.textPainted(item, text, box.start, p_.transform().mapRect(rect), p_);
    }

    void paintRule(const RichItem& item, const QRect& rect)
    {
        const int w = std::max(1, item.lineWidth);
        // The item's rectangle includes a margin above the line, so the visible band starts below
        // it.
        const QRect band(rect.x(), rect.y() + kLineItemMargin, rect.width(), w);
        const QColor color = colorOr(item.lineColor, clWindowText);
        switch (item.lineStyle) {
        case LineStyle::Plain: p_.fillRect(band, color); break;
        case LineStyle::ThreeD: {
            // The upper half gets the odd pixel: width 3 gives two rows of shadow and one of
            // highlight, and width 1 gives shadow only.
            const int upper = (w + 1) / 2;
            p_.fillRect(QRect(band.x(), band.y(), band.width(), upper), ToQColor(ThemePalette.BtnShadow));
            p_.fillRect(QRect(band.x(), band.y() + upper, band.width(), w - upper), ToQColor(ThemePalette.BtnHighlight));
            break;
        }
        case LineStyle::Rectangle: fillFrame(p_, band, 1, color); break;
        }
    }

    // Uses the text the layout has already computed, so no counting happens here and painting only
    // a part cannot change the numbers.
    void paintMarker(const LayoutBox& box, const RichItem& item, QPoint origin)
    {
        const auto& lists = sheet_.listStyles;
        // A marker that names no existing list, or a list without levels, is not drawn.
        if (item.listNo < 0 || item.listNo >= static_cast<int>(lists.size()) || lists[item.listNo].levels.empty())
            return;
        const auto& levels = lists[item.listNo].levels;
        // A level deeper than the list defines takes the look of the last one.
        const ListLevel& level = levels[std::clamp(item.level, 0, static_cast<int>(levels.size()) - 1)];
        QFont font(MapFontFamily(level.fontName));
        // Turns points into pixels at 96 per inch, independent of the device: 12 points become 16
        // pixels. At least 1 is kept because setPixelSize needs a value above zero.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(level.fontSize * 96.0 / 72.0))));
        p_.setFont(font);
        p_.setPen(colorOr(level.fontColor, clWindowText));
        p_.drawText(QPointF(origin.x() + box.rect.x(), origin.y() + box.baseline), box.markerText);
    }

    // The picture is scaled to the rectangle, so its size on the page comes from the layout.
    void paintImage(const QImage& image, const QRect& rect)
    {
        if (rect.isEmpty())
            return;
        if (image.isNull()) {
            // Nothing to draw and no stand-in picture: an empty frame.
            fillFrame(p_, rect, 1, ToQColor(ThemePalette.BtnShadow));
            return;
        }
        p_.drawImage(rect, image);
    }

    // There are three outcomes: a known widget is rendered into the picture if asked for, a known
    // widget is otherwise left to itself with nothing drawn, and an unknown one is shown as an
    // empty frame.
    void paintControl(const RichItem& item, const QRect& rect)
    {
        QWidget* widget = options_.controlWidget ? options_.controlWidget(item) : nullptr;
        if (widget != nullptr) {
            if (options_.renderControls)
                widget->render(&p_, rect.topLeft(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            return;
        }
        fillFrame(p_, rect, 1, ToQColor(ThemePalette.BtnShadow));
    }

    // Builds up from back to front: table colour, table picture, each cell with its content, and
    // the outer border last, so that no cell background covers it.
    void paintTable(const TableLayout& laid, const RichTable& table, QPoint origin)
    {
        const QRect outer = laid.rect.translated(origin);
        if (table.color != clNone)
            p_.fillRect(outer, ToQColor(table.color));
        drawPlaced(p_, decoded(table.backPicture), outer, table.backStyle);
        const QColor guide = ToQColor(ThemePalette.BtnShadow);
        // A border shows only with both a width and a style. Outer and cell borders are decided
        // apart, so a table can have cell borders and still get a dotted outer guide.
        const bool tableBorder = table.borderWidth > 0 && table.borderStyle != TableBorderStyle::None;
        const bool cellBorder = table.cellBorderWidth > 0 && table.cellBorderStyle != TableBorderStyle::None;
        for (const CellLayout& laidCell : laid.cells) {
            const RichCell& cell = table.cell(laidCell.row, laidCell.col);
            const QRect r = laidCell.rect.translated(origin);
            // Skips the cell together with everything nested in it, which saves the work in long
            // tables.
            if (!r.intersects(area_))
                continue;
            if (cell.color != clNone)
                p_.fillRect(r, ToQColor(cell.color));
            drawPlaced(p_, decoded(cell.backPicture), r, cell.backStyle);
            if (cellBorder) {
                // A cell's own colour comes first, then the table's cell border colour, and at
                // last the system colour.
                const QColor dark = colorOr(cell.borderColor != clNone ? cell.borderColor : table.cellBorderColor, clWindowText);
                const QColor light = colorOr(cell.borderLightColor != clNone ? cell.borderLightColor : table.cellBorderLightColor, clBtnFace);
                const auto [tl, br] = bevelColors(table.cellBorderStyle, dark, light);
                fillBevel(p_, r, table.cellBorderWidth, tl, br, cell.borderLeft, cell.borderTop, cell.borderRight, cell.borderBottom);
            } else if (gridStyle == TableGridStyle::Dotted) {
                dottedFrame(p_, r, guide);
            }
            p_.save();
            // Keeps content that is larger than the cell from running into its neighbours. Nested
            // tables narrow this clip further, and the restore after the cell opens it again for
            // the next one.
            p_.setClipRect(r, Qt::IntersectClip);
            // contentOrigin is relative to the same flow as the cell's rectangle, so it is added
            // to that flow's origin and not to r.
            paintFlow(*laidCell.flow, origin + laidCell.contentOrigin);
            p_.restore();
        }
        if (tableBorder) {
            const auto [tl, br] = bevelColors(table.borderStyle, colorOr(table.borderColor, clWindowText),
                                              colorOr(table.borderLightColor, clBtnFace));
            fillBevel(p_, outer, table.borderWidth, tl, br);
        } else if (gridStyle == TableGridStyle::Dotted) {
            dottedFrame(p_, outer, guide);
        }
    }

    // Returns the top left colour first and the bottom right second, in the order fillBevel takes
    // them. Styles other than raised and lowered use the dark colour on all four sides.
    static std::pair<QColor, QColor> bevelColors(TableBorderStyle style, const QColor& dark, const QColor& light)
    {
        switch (style) {
        case TableBorderStyle::Raised: return {light, dark};
        case TableBorderStyle::Lowered: return {dark, light};
        default: return {dark, dark};
        }
    }

    // Decodes each picture once per paint. The address serves as the key, so the document must not
    // change while the painter lives. An image that comes out null is kept as well and not tried
    // again.
    QImage decoded(const Picture& picture)
    {
        if (picture.isEmpty())
            return {};
        auto found = pictures_.find(&picture);
        if (found == pictures_.end())
            found = pictures_.emplace(&picture, decodePicture(picture)).first;
        return found->second;
    }

    QPainter& p_;
    const RichLayout& layout_;
    const StyleSheet& sheet_;
    QRect area_;
    const PaintOptions& options_;
    std::map<const Picture*, QImage> pictures_;
    // Kept as members so that the references taken in paragraphDecoration and paintText stay valid
    // when the sheet has no styles.
    const ParaStyle fallbackPara_{};
    const TextStyle fallbackText_{};
};

// The colour is filled in any case, so it shows around a small picture and through transparent
// parts. Except for the scrolled tiles, pictures are placed relative to the area, so their place
// depends on which part is painted.
void paintBackground(QPainter& painter, const RichLayout& layout, const QRect& area, TColor viewColor)
{
    const DocumentFields& fields = layout.document().fields;
    // The document's colour comes first, then the view's, then the system's window colour.
    painter.fillRect(area, colorOr(fields.backColor, viewColor == clNone ? clWindow : viewColor));
    if (fields.backStyle == BackgroundStyle::None || fields.backPicture.isEmpty())
        return;
    const QImage image = decodePicture(fields.backPicture);
    // A picture that cannot be decoded leaves just the colour.
    if (image.isNull())
        return;
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    const QSize size = image.size();
    switch (fields.backStyle) {
    case BackgroundStyle::None: break;
    case BackgroundStyle::Stretched: painter.drawImage(area, image); break;
    case BackgroundStyle::Tiled:
        // Tiles start in the area's corner, so they keep their place in the view when another part
        // of the document is shown.
        painter.setBrushOrigin(area.topLeft());
        painter.fillRect(area, QBrush(image));
        break;
    case BackgroundStyle::TiledScrolled:
        // Tiles fixed to the document: they move with the text.
        painter.setBrushOrigin(QPoint(0, 0));
        painter.fillRect(area, QBrush(image));
        break;
    case BackgroundStyle::Centered:
        painter.drawImage(QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2), image);
        break;
    case BackgroundStyle::TopLeft: painter.drawImage(area.topLeft(), image); break;
    // QRect::right() is the last column inside, so 1 is added: an area from 0 with width 100 has
    // right() 99, and a picture 30 wide starts at 70.
    case BackgroundStyle::TopRight: painter.drawImage(QPoint(area.right() + 1 - size.width(), area.y()), image); break;
    case BackgroundStyle::BottomRight:
        painter.drawImage(QPoint(area.right() + 1 - size.width(), area.bottom() + 1 - size.height()), image);
        break;
    }
    painter.restore();
}

}  // namespace

// Takes effect with the next painting. It does not ask any view to repaint, so that is up to the
// caller.
void SetTableGridStyle(TableGridStyle Style)
{
    gridStyle = Style;
}

TableGridStyle GetTableGridStyle()
{
    return gridStyle;
}

// Area is given in document coordinates and appears with its top left corner at Target. The
// caller's painter gets its transform and clip back at the end.
void PaintLayout(QPainter& Painter, const RichLayout& Layout, const QRect& Area, const QPoint& Target, const PaintOptions& Options)
{
    Painter.save();
    // Must come before the clip, because Area is in document coordinates. With Area at (0, 500)
    // and Target (10, 10) the shift is (10, -490), which puts document row 500 at 10.
    Painter.translate(Target - Area.topLeft());
    Painter.setClipRect(Area, Qt::IntersectClip);
    paintBackground(Painter, Layout, Area, Options.viewColor);
    DocumentPainter paint(Painter, Layout, Area, Options);
    paint.paintFlow(Layout.root(), Layout.rootOrigin());
    Painter.restore();
}

// Gives an image of the size of Area, whose pixel (0, 0) is Area's top left corner. An empty Area
// stands for the whole document.
QImage RenderLayout(const RichLayout& Layout, QRect Area, const PaintOptions& Options)
{
    if (Area.isEmpty())
        Area = QRect(0, 0, Layout.documentWidth(), Layout.documentHeight());
    QImage image(Area.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, so it is filled before anything is drawn over it.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintLayout(painter, Layout, Area, QPoint(0, 0), Options);
    // Ends the painting before the image is handed out, so no painter is still active on it.
    painter.end();
    return image;
}
