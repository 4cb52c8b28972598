// Drawing of the business-card grid; see cardgrid_painting.h.
#include "platform/cardgrid/cardgrid_painting.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/imaging/back_picture.h"
#include "platform/imaging/gaussian_blur.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QSize>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <tuple>

namespace {

constexpr TColor32 black = 0xFF000000u;
// The notes get this height however long they are; drawNotes shortens what does not fit, so
// measuring need not wrap the text.
constexpr int notesBoxHeight = 40;
// A card's lines start this far below its top (header and body inset).
constexpr int linesOffset = 24;

// Drops the alpha: 0x10123456 paints as opaque 0xFF123456. Where something is to show through, the
// painter's opacity has to do it, as for the shadow.
QColor solid(TColor32 color)
{
    return QColor::fromRgb(color | 0xFF000000u);
}

// Right and Bottom lie one past the last pixel, so the width is a plain difference. QRect's own
// right() is one less, which is why the sizes are passed and not the corners.
QRect qrect(const TcgRect& r)
{
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// A negative by grows the rectangle: {10, 10, 50, 50} with -4 gives {6, 6, 54, 54}. A large
// positive one can turn a small rectangle inside out, so callers test the result or its width
// before using it.
TcgRect inset(const TcgRect& r, int by)
{
    return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by};
}

void fillArea(QPainter& painter, const TcgRect& r, TColor32 color)
{
    if (!r.IsEmpty())
        painter.fillRect(qrect(r), solid(color));
}

// A one-pixel frame on the edge pixels of r.
void frameArea(QPainter& painter, const TcgRect& r, TColor32 color)
{
    if (r.IsEmpty())
        return;
    const QColor c = solid(color);
    // The corners are painted twice, which does not show because the colour is opaque.
    painter.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    // Bottom and Right are exclusive, so the last row and column are at one less.
    painter.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    painter.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    painter.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

// A palette colour (a line's back colour) counts as set unless clNone or 0.
bool colourSet(TColor color)
{
    // 0 is black as a TColor but reads here as not set, so a line with that value gets no patch
    // behind it.
    return color != clNone && color != 0;
}

// The pair "\r\n" is replaced first; the other way round it would turn into two breaks.
// "a\r\nb\rc" gives a, b and c. The number of parts must equal partCount, which sets the height
// kept for them.
QStringList splitAtBreaks(const QString& text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return plain.split(QLatin1Char('\n'));
}

// What the painter needs of a card font: the font, its line height and the
// height of "Wy". Made once a font: measuring every card of a large grid
// would otherwise build the same font and metrics for each card.
struct FontFacts {
    QFont font;
    int lineHeight = 0;
    // The height of the inked box around "Wy", which can differ from the font's line height.
    int wyHeight = 0;
};

// Looks at the last font asked, then in the map, and measures when neither knows it. Entries are
// not removed, so the reference stays good for the life of the thread. Name, size and weight make
// the key; the colour is left out because it does not change the metrics, so callers set the pen
// themselves.
const FontFacts& factsOf(const TcgFont& font)
{
    thread_local std::map<QString, FontFacts> known;  // nodes stay put, so `last` may point into it
    // The cards of a grid mostly share their fonts: the last one asked is
    // kept at hand.
    thread_local struct {
        QString name;
        int size = 0;
        bool bold = false;
        const FontFacts* facts = nullptr;
    } last;
    // An empty name is replaced by the theme's font name before the lookup, so a change of the
    // theme font leads to a new entry and not to the old metrics.
    const QString& name = font.Name.isEmpty() ? ThemePalette.UIFontName : font.Name;
    if (last.facts && last.size == font.Size && last.bold == font.Bold && last.name == name)
        return *last.facts;
    // The line break keeps the name apart from the size, so a name ending in a digit cannot run
    // into it: a bold "Arial" of size 9 gives "Arial", a break, then "9b".
    const QString key = name + QLatin1Char('\n') + QString::number(font.Size) + (font.Bold ? u'b' : u'r');
    auto found = known.find(key);
    if (found == known.end()) {
        FontFacts facts;
        facts.font = CardFont(font);
        const QFontMetrics metrics(facts.font);
        facts.lineHeight = metrics.height();
        facts.wyHeight = metrics.boundingRect(QStringLiteral("Wy")).height();
        found = known.emplace(key, facts).first;
    }
    last = {name, font.Size, font.Bold, &found->second};
    return found->second;
}

// At least 20 pixels, more for a large caption font, and 0 without a header, so that the body then
// starts at the card's top. Painting and measuring both ask here and so agree.
int headerHeightOf(const TcgCellObject& card)
{
    if (!card.ShowHeader)
        return 0;
    return std::max(20, factsOf(card.CaptionFont).wyHeight);
}

// How many lines a line's text shows: one, or one more a line break.
int partCount(const TcgCellData& line)
{
    // A SingleLine text counts as one whatever breaks it holds, as the painter draws it in one
    // row.
    if (line.SingleLine)
        return 1;
    // Counts without building strings, since it runs for each shown line in the measuring pass
    // too. "first\r\nsecond\nthird" gives 3, and "a\n" gives 2, because splitAtBreaks also keeps
    // the empty part at the end.
    int count = 1;
    const QString& text = line.Text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            ++count;
            // Steps over the "\n" of a "\r\n" pair, which would otherwise count as a second break.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (text[i] == u'\n') {
            ++count;
        }
    }
    return count;
}

// A missing list or an index outside it gives 0 x 0. Callers take a width of 0 as no image, so an
// index of -1 needs no test of its own.
QSize imageSize(TVelmPngImageList* list, int index)
{
    QSize size(0, 0);
    if (list && index >= 0 && index < list->Count())
        list->GetImageSize(index, size);
    return size;
}

// Word-wrapped text in area; the last line that fits ends in an ellipsis
// when more text follows.
void drawNotes(QPainter& painter, const QString& text, const QFont& font, const QRect& area)
{
    if (area.width() <= 0 || area.height() <= 0)
        return;
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // QTextLayout does not start a new line at "\n" but does at the line separator. One character
    // replaces one, so textStart() below still indexes plain.
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height();
    QTextLayout layout(plain, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the next createLine(), as it decides how much text this
        // line takes.
        line.setLineWidth(area.width());
        // Lines are spaced by the font's height and not by their own, so that they match the row
        // count worked out in fitting.
        line.setPosition(QPointF(0, static_cast<qreal>(lines.size()) * lineHeight));
        lines.push_back(line);
    }
    layout.endLayout();
    // The rows that fit whole, but at least one: a 40 pixel box with a line height of 15 takes 2.
    const int fitting = std::max(1, area.height() / std::max(1, lineHeight));
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setFont(font);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int top = area.top() + static_cast<int>(i) * lineHeight;
        // On the last row that fits, with more to come, the whole remaining text is shortened to
        // the width instead of drawing the wrapped line. Its breaks become spaces because it has
        // to stay on one row.
        if (static_cast<int>(i) + 1 == fitting && i + 1 < lines.size()) {
            QString rest = plain.mid(lines[i].textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            painter.drawText(QRect(area.left(), top, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop,
                             metrics.elidedText(rest, Qt::ElideRight, area.width()));
            break;
        }
        // The line adds its own position, set above, so the area's corner is passed and not top.
        lines[i].draw(&painter, QPointF(area.left(), area.top()));
    }
    painter.restore();
}

// A dotted line across [left, right) at y: the palette window colour and
// the separator colour by turns.
void drawDottedLine(QPainter& painter, int left, int right, int y, TColor32 color)
{
    const QColor window = solid(TcgGridModel::PaletteWindowColor());
    const QColor dot = solid(color);
    // Counted from left and not from the view's zero, so the pattern moves with the card when the
    // grid scrolls. The first pixel takes the separator colour.
    for (int x = left; x < right; ++x)
        painter.fillRect(QRect(x, y, 1, 1), ((x - left) & 1) ? window : dot);
}

// The header picture: its left and right 20 pixels kept, the middle stretched.
void drawHeaderPicture(QPainter& painter, const QImage& picture, const TcgRect& r)
{
    // A picture narrower than 40 pixels is split in halves: at a width of 25 the ends are 12 each
    // and the middle is 1.
    const int edge = std::min(20, picture.width() / 2);
    const int middle = picture.width() - 2 * edge;
    const int height = r.Height();
    painter.drawImage(QRect(r.Left, r.Top, edge, height), picture, QRect(0, 0, edge, picture.height()));
    painter.drawImage(QRect(r.Right - edge, r.Top, edge, height), picture,
                      QRect(picture.width() - edge, 0, edge, picture.height()));
    // Without a middle part, or on a card too narrow to show one, the two ends are all that is
    // drawn. The height is stretched in all three pieces.
    if (middle > 0 && r.Width() > 2 * edge)
        painter.drawImage(QRect(r.Left + edge, r.Top, r.Width() - 2 * edge, height), picture,
                          QRect(edge, 0, middle, picture.height()));
}

// Steps 7 and 9 of the card painter, and the measuring pass: the picture,
// the notes and the lines of an expanded card. Returns the content height.
int bodyContent(TcgCellObject& card, QPainter* painter, const TcgRect& body)
{
    const bool picture = card.Expanded && card.ShowPicture && !card.Picture.isNull();
    const int pw = picture ? card.Picture.width() : 0;
    const int ph = picture ? card.Picture.height() : 0;
    // A 3 pixel gap to the body's edges; the text area starts as the same rectangle and then gives
    // up room to the picture.
    const TcgRect inner = inset(body, 3);
    TcgRect text = inner;
    if (picture) {
        QPoint at;
        // 1 is right, 2 top, 3 bottom, anything else left. The text loses the picture's size and a
        // 3 pixel gap on that side: with a body from 0 to 200 and a 30 wide picture at the left,
        // the text starts at 3 + 33 = 36.
        switch (card.PicturePosition) {
        case 1:
            at = QPoint(inner.Right - pw, inner.Top);
            text.Right -= pw + 3;
            break;
        case 2:
            at = QPoint(inner.Left + (inner.Width() - pw) / 2, inner.Top);
            text.Top += ph + 3;
            break;
        case 3:
            at = QPoint(inner.Left + (inner.Width() - pw) / 2, inner.Bottom - ph);
            text.Bottom -= ph + 3;
            break;
        default:
            at = QPoint(inner.Left, inner.Top);
            text.Left += pw + 3;
            break;
        }
        if (painter) {
            painter->save();
            // A picture larger than the body is cut at the inner edge, within the card's clip set
            // by PaintCard.
            painter->setClipRect(qrect(inner), Qt::IntersectClip);
            painter->drawImage(at, card.Picture);
            painter->restore();
        }
    }
    // A collapsed card ends here in both passes, before the lines, so their LineTop and LineHeight
    // keep the values of the last open painting.
    if (!card.Expanded)
        return linesOffset;

    const bool notes = !card.Notes.isEmpty();
    if (notes && painter)
        drawNotes(*painter, card.Notes, CardFont(card.TextFont),
                  QRect(text.Left, text.Top, text.Width(), notesBoxHeight));
    // The lines use the interface font; the card's TextFont applies to the notes.
    const FontFacts& lineFacts = factsOf(InterfaceFont());
    const QFont& lineFont = lineFacts.font;
    const int lineHeight = lineFacts.lineHeight;
    const int wyHeight = std::max(lineHeight, lineFacts.wyHeight);
    const int firstTop = text.Top + (notes ? notesBoxHeight : 0);
    int y = firstTop;
    if (painter) {
        painter->save();
        // A card with a fixed height can be shorter than its lines; the clip cuts them off before
        // they reach the footer.
        painter->setClipRect(qrect(text), Qt::IntersectClip);
        painter->setFont(lineFont);
    }
    for (auto& line : card.Lines) {
        // A line with another kind or without text is skipped as a whole: it takes no height, and
        // its separator and space after it fall away too.
        if (line->Kind < 0 || line->Kind > 2 || line->Text.isEmpty())
            continue;
        // A line's own image list goes before the card's.
        TVelmPngImageList* images = line->Images ? line->Images : card.LineImages;
        const QSize image = line->ImageIndex >= 0 ? imageSize(images, line->ImageIndex) : QSize(0, 0);
        // An image wider than the text area is left out and the text then starts at the left edge.
        // This also changes the height below, so measuring needs the card's real width.
        const bool showsImage = image.width() > 0 && image.width() <= text.Width();
        const int textHeight = partCount(*line) * lineHeight;
        // Beside an image a line is at least 16 high, otherwise at least the height of "Wy". With
        // a line height of 13, one row beside an image takes 16 and three rows take 39.
        const int height = std::max(textHeight, showsImage ? 16 : wyHeight);
        if (painter) {
            const QStringList parts = line->SingleLine ? QStringList{line->Text} : splitAtBreaks(line->Text);
            const QFontMetrics metrics(lineFont);
            // Counted from the fixed linesOffset and not from the view, so scrolling does not
            // change it: below notes the first line gets 0 + 24 + 40 = 64. The hyperlink hit test
            // works with these two values.
            line->LineTop = y - firstTop + linesOffset + (notes ? notesBoxHeight : 0);
            line->LineHeight = height;
            int x = text.Left;
            if (showsImage) {
                // Images over 16 pixels high are raised so that they end at y + 15 whatever their
                // height: one of 24 starts at y - 9. They reach up into the space above and not
                // down into the next line.
                const int imageTop = image.height() > 16 ? y - (image.height() - 15) : y;
                if (colourSet(line->BackColor))
                    painter->fillRect(QRect(x - 2, imageTop - 2, image.width() + 4, image.height() + 4),
                                      ToQColor(line->BackColor));
                DrawPngImageAlpha(images, line->ImageIndex, *painter, x, imageTop, 255);
                x += image.width() + 2;
            }
            // Can be 0 or less when the image takes up the width, hence the limits to 0 below.
            const int room = text.Right - x;
            if (colourSet(line->BackColor)) {
                int widest = 0;
                for (const QString& part : parts)
                    widest = std::max(widest, metrics.horizontalAdvance(part));
                // The patch reaches 2 pixels past the widest part on each side but not further
                // than the room left, so a shortened text does not get a patch as wide as its full
                // length.
                painter->fillRect(QRect(x - 2, y - 2, std::min(widest, std::max(0, room)) + 4, textHeight + 4),
                                  ToQColor(line->BackColor));
            }
            painter->setPen(solid(line->TextColor));
            for (int i = 0; i < parts.size(); ++i) {
                // A SingleLine text ends in an ellipsis when it is too long; the parts of a broken
                // text are cut off at the edge instead.
                const QString shown = line->SingleLine ? metrics.elidedText(parts[i], Qt::ElideRight, std::max(0, room))
                                                       : parts[i];
                painter->drawText(QRect(x, y + i * lineHeight, std::max(0, room), lineHeight),
                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
            }
        }
        // From here on the steps are taken with or without a painter, since they are what the
        // measuring pass adds up.
        y += height;
        if (line->Separator) {
            if (painter)
                drawDottedLine(*painter, text.Left, text.Right, y + 2, line->SeparatorColor);
            // The dotted line sits in the middle of these 5 pixels, with two free rows above it
            // and two below.
            y += 5;
        }
        if (line->SpaceAfter > 0)
            y += line->SpaceAfter + 1;
    }
    if (painter)
        painter->restore();
    // Only the distance from firstTop enters, so the result does not depend on where the card lies
    // or how high it is now.
    const int measured = linesOffset + (notes ? notesBoxHeight : 0) + (y - firstTop);
    // A picture higher than the lines sets the height: 100 pixels of picture ask for at least 124.
    return picture ? std::max(measured, ph + linesOffset) : measured;
}

}  // namespace

QFont CardFont(const TcgFont& Font)
{
    QFont font(MapFontFamily(Font.Name.isEmpty() ? ThemePalette.UIFontName : Font.Name));
    // Points become pixels at a fixed 96 dots an inch, so text measures alike on screens of other
    // densities: 9 becomes 12, and 8 becomes 10.67, rounded to 11. Sizes of 0 or less end at 1,
    // because Qt refuses a pixel size below that.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(Font.Size * 96.0 / 72.0))));
    font.setBold(Font.Bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Both arrows are 9 x 9 on a transparent ground, so that the header shows around them. PaintCard
// shows the upward one on open cards and the other on collapsed ones.
QImage MakeArrowPicture(bool Up)
{
    QImage arrow(9, 9, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40, 220));
    // The two shapes mirror each other: a base at y = 7 with its tip at 1, or a base at 2 with its
    // tip at 8.
    const QPolygon triangle = Up ? QPolygon({QPoint(0, 7), QPoint(9, 7), QPoint(4, 1)})
                                 : QPolygon({QPoint(0, 2), QPoint(9, 2), QPoint(4, 8)});
    painter.drawPolygon(triangle);
    return arrow;
}

namespace {

// The blurred shadow of a card of width x height: the card's rectangle in
// color, 25 pixels in from each edge of a transparent picture, blurred.
QImage blurredShadow(int width, int height, TColor32 color, int blur)
{
    // The 25 pixels on each side give the blur room to fade out: a card of 100 x 75 gets a picture
    // of 150 x 125. PaintCard takes the same 25 off again when it places the picture.
    QImage shadow(width + 50, height + 50, QImage::Format_ARGB32);
    shadow.fill(0u);
    for (int y = 25; y < height + 25; ++y) {
        // The colour is written straight into the pixels, which is right for this format because
        // its channels are not multiplied by alpha.
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        std::fill(row + 25, row + 25 + width, color);
    }
    GaussianBlur(shadow, shadow, static_cast<float>(blur));
    return shadow;
}

// The shadows made lately, one a size, colour and blur: the cards of a grid
// mostly share one size, so a first paint blurs once, not once a card. The
// pictures are shared with the cards (QImage shares its pixels on copy).
// Each keeps a premultiplied twin, which the painter draws several times
// faster than the plain picture.
struct SharedShadow {
    // Holds whatever changes the pixels: width, height, colour and blur. The alpha and offset are
    // applied while drawing, so cards that differ in those share an entry.
    std::tuple<int, int, TColor32, int> key;
    QImage picture;
    QImage premultiplied;
};

std::list<SharedShadow>& recentShadows()
{
    // One list for each thread, so no lock is needed.
    thread_local std::list<SharedShadow> recent;
    return recent;
}

// Keeps the list with the latest used first. The reference points into the list and ends when its
// entry is dropped, so the caller has to copy the picture at once, as BuildShadowCache does.
const QImage& sharedShadow(int width, int height, TColor32 color, int blur)
{
    constexpr std::size_t kept = 32;
    auto& recent = recentShadows();
    const std::tuple<int, int, TColor32, int> key{width, height, color, blur};
    for (auto it = recent.begin(); it != recent.end(); ++it)
        if (it->key == key) {
            // Moves the entry to the front by relinking it; no picture is copied.
            recent.splice(recent.begin(), recent, it);
            return recent.front().picture;
        }
    QImage picture = blurredShadow(width, height, color, blur);
    // Has to come before the entry is made, since picture is moved away there.
    QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    recent.push_front({key, std::move(picture), std::move(premultiplied)});
    // The entry unused for longest goes. Cards that hold its picture keep their pixels, because
    // QImage counts its users.
    if (recent.size() > kept)
        recent.pop_back();
    return recent.front().picture;
}

// The picture to draw for a card's shadow cache: its premultiplied twin
// when it is one of the shared shadows, else the cache itself.
const QImage& shadowToDraw(const QImage& cache)
{
    // Copies of a QImage share their cacheKey until one is changed, so this finds the entry a
    // card's cache came from. Once that entry has been dropped the card's own picture is drawn,
    // which looks the same but is slower.
    for (const SharedShadow& shadow : recentShadows())
        if (shadow.picture.cacheKey() == cache.cacheKey())
            return shadow.premultiplied;
    return cache;
}

}  // namespace

void BuildShadowCache(TcgCellObject& Card)
{
    // A negative size counts as 0, so the picture is at least 50 x 50.
    const int width = std::max(0, Card.Width);
    const int height = std::max(0, Card.Height);
    // Just the size is compared. After a change of ShadowColor or ShadowBlur the cache has to be
    // set to a null image, or the old shadow stays until the card changes size.
    if (!Card.ShadowCache.isNull() && Card.ShadowCache.width() == width + 50 && Card.ShadowCache.height() == height + 50)
        return;
    // A black shadow would vanish with the black pixels cleared below, so it
    // is drawn one step lighter.
    TColor32 color = Card.ShadowColor;
    // The alpha is not looked at: 0x80000000 is black as well and becomes the opaque 0xFF010101.
    if ((color & 0x00FFFFFFu) == 0)
        color = 0xFF010101u;
    Card.ShadowCache = sharedShadow(width, height, color, Card.ShadowBlur);
}

int MeasureCardContent(const TcgGridModel& Grid, TcgCellObject& Card)
{
    // Hidden cards measure 0 and are not filled, which saves making content nobody sees.
    if (!Card.Visible)
        return 0;
    // Has to come first: a card not yet filled has no lines to measure.
    Grid.FillCard(Card);
    const int header = headerHeightOf(Card);
    const int footer = Card.ShowFooter ? 20 : 0;
    // In grid coordinates without scrolling. Just the width has an effect on the result, so it
    // does not matter that Card.Height may still be the old value that this measure is to replace.
    const TcgRect body{Card.Left, Card.Top + header, Card.Left + Card.Width, Card.Top + Card.Height - footer};
    return bodyContent(Card, nullptr, body);
}

// Works from back to front: shadow, border, header, body, footer, then the content. Each layer
// covers the one before, so the order decides what is seen. Painter's origin must be the view's
// top left corner, as ViewWidth and ViewHeight are tested against it.
void PaintCard(TcgGridModel& Grid, TcgCellObject& Card, QPainter& Painter, int ViewWidth, int ViewHeight)
{
    // 1.
    if (!Card.Visible)
        return;
    const int footerHeight = Card.ShowFooter ? 20 : 0;
    Card.HeaderHeight = headerHeightOf(Card);
    // From grid to view coordinates: a card at 500 with the bar at 495 is drawn at 5.
    const int left = Card.Left - Grid.HorzBar.Position;
    const int top = Card.Top - Grid.VertBar.Position;
    const TcgRect r{left, top, left + Card.Width, top + Card.Height};
    const TcgRect header{r.Left, r.Top, r.Right, r.Top + Card.HeaderHeight};
    const TcgRect footer{r.Left, r.Bottom - footerHeight, r.Right, r.Bottom};
    // What header and footer leave over. On a card lower than the two together Bottom ends up
    // above Top.
    const TcgRect body{r.Left, header.Bottom, r.Right, footer.Top};

    // 2. Off-screen cards are skipped. The whole rectangle is tested, not only
    // its corners, so a card larger than the view still shows.
    const TcgRect grown = inset(r, -4);
    if (grown.Right <= 0 || grown.Bottom <= 0 || grown.Left >= ViewWidth || grown.Top >= ViewHeight)
        return;
    // A card made unfilled gets its content once it comes into view.
    Grid.FillCard(Card);
    // 3.
    if (Card.Dragging && !Grid.Sizing && !Grid.PaintDraggedCells) {
        // A dragged card is shown as a bare outline, unless it is being resized or
        // PaintDraggedCells is on.
        frameArea(Painter, r, black);
        return;
    }
    // 4.
    if (Card.ShowShadow && !(Card.Dragging && Grid.Sizing)) {
        // A card being resized does not get here: its size changes with the pointer, and each new
        // size would need another blur.
        BuildShadowCache(Card);
        Painter.save();
        // setOpacity wants 0 to 1, so the alpha is clamped and scaled: 128 gives about 0.5.
        Painter.setOpacity(std::clamp(Card.ShadowAlpha, 0, 255) / 255.0);
        // Less the 25 pixels of margin in the picture: with an offset of 5 it starts 20 pixels
        // left of and above the card, and the shadow's rectangle inside it lies 5 to the right and
        // below.
        Painter.drawImage(r.Left + Card.ShadowOffsetX - 25, r.Top + Card.ShadowOffsetY - 25,
                          shadowToDraw(Card.ShadowCache));
        Painter.restore();
    }
    // 5.
    if (Card.ShowBorder)
        for (int i = 1; i <= Card.BorderWidth; ++i)
            frameArea(Painter, inset(r, -i), Card.BorderColor);
    // 6.
    const bool highlighted = Card.Selected && Grid.ShowSelection;
    // Selection goes before the header picture and the picture before the plain colour, so a
    // selected card stands out in any grid that shows its selection.
    if (Card.ShowHeader) {
        if (highlighted)
            fillArea(Painter, header, TcgGridModel::PaletteColor(ThemePalette.Highlight));
        else if (Grid.UseHeaderPicture && !Grid.HeaderPicture.isNull())
            drawHeaderPicture(Painter, Grid.HeaderPicture, {header.Left, header.Top - 1, header.Right, header.Bottom});
        else
            fillArea(Painter, header, Card.HeaderColor);
        // The width taken up so far; the two icons and then the caption are placed after it.
        int iconsWidth = 0;
        const auto drawIcon = [&](TVelmPngImageList* list, int index) {
            const QSize size = imageSize(list, index);
            if (size.width() <= 0)
                return;
            // The gap is added in front of a second icon, so a missing first one leaves no hole.
            // Two icons of 16 give 16 + 3 + 16 = 35, and the caption starts 37 pixels in.
            if (iconsWidth > 0)
                iconsWidth += 3;
            // Centred in the header: an icon of 16 in a header of 20 starts 2 pixels down.
            DrawPngImageAlpha(list, index, Painter, header.Left + 2 + iconsWidth,
                              header.Top + (Card.HeaderHeight - size.height()) / 2, 255);
            iconsWidth += size.width();
        };
        drawIcon(Card.HeaderImages, Card.HeaderImageIndex);
        drawIcon(Card.HeaderImages2, Card.HeaderImageIndex2);
        int captionRight = header.Right - 2;
        if (Grid.ShowArrows) {
            const QImage& arrow = Card.Expanded ? Grid.ArrowUp : Grid.ArrowDown;
            Painter.drawImage(header.Right - arrow.width() - 2, header.Top + 5, arrow);
            // One pixel left of the arrow: with an arrow of 9 the caption ends 12 pixels before
            // the card's edge.
            captionRight = header.Right - arrow.width() - 3;
        }
        const QFont& font = factsOf(Card.CaptionFont).font;
        const QRect caption(header.Left + 2 + iconsWidth, header.Top, captionRight - (header.Left + 2 + iconsWidth),
                            Card.HeaderHeight);
        // On a narrow card the icons and the arrow can use up the whole header; the caption is
        // then left out.
        if (caption.width() > 0) {
            Painter.save();
            Painter.setClipRect(caption, Qt::IntersectClip);
            Painter.setFont(font);
            Painter.setPen(ToQColor(highlighted ? ThemePalette.HighlightText : Card.CaptionFont.Color));
            Painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QFontMetrics(font).elidedText(Card.Caption, Qt::ElideRight, caption.width()));
            Painter.restore();
        }
    }
    // 7 to 9.
    fillArea(Painter, body, Card.BodyColor);
    if (footerHeight > 0)
        fillArea(Painter, footer, Card.FooterColor);
    Painter.save();
    // Keeps the notes and lines inside the card, also where the body is lower than its content.
    // The returned height is of no use here; the call also refreshes the line positions for the
    // hit test.
    Painter.setClipRect(qrect(r), Qt::IntersectClip);
    bodyContent(Card, &Painter, body);
    Painter.restore();
}

namespace {

void drawGridLines(const TcgGridModel& grid, QPainter& painter, int width, int height)
{
    const int step = grid.GridStep;
    // A step of 0 would divide by zero in the remainder below, and a negative one would keep the
    // loops from ending.
    if (step <= 0)
        return;
    // A faint black; where two lines cross it is laid on twice and looks a little darker.
    const QColor line(0, 0, 0, 0x10);
    // The remainder in C++ takes the sign of the position, which can be negative, so the step is
    // added and the remainder taken again. With a step of 10, position 23 starts at -3 and
    // position -3 at -7; both keep the lines on multiples of 10 in the grid.
    for (int y = -(((grid.VertBar.Position % step) + step) % step); y < height; y += step)
        painter.fillRect(QRect(0, y, width, 1), line);
    for (int x = -(((grid.HorzBar.Position % step) + step) % step); x < width; x += step)
        painter.fillRect(QRect(x, 0, 1, height), line);
}

}  // namespace

// Paints the whole view into Bitmap: background, back picture, grid lines, cards in list order, so
// that later ones cover earlier ones, and last the frame round the selection. It also changes the
// cards, since painting fills them and stores header heights, shadows and line positions.
void PaintTo(TcgGridModel& Grid, QImage& Bitmap, bool WithBorder)
{
    // During an update lock the bitmap keeps what it held, so a half changed grid is not shown.
    if (Grid.UpdateLock > 0 || Bitmap.isNull())
        return;
    const int border = WithBorder ? std::max(0, Grid.BorderWidth) : 0;
    const int width = Bitmap.width() - 2 * border;
    const int height = Bitmap.height() - 2 * border;
    QPainter painter(&Bitmap);
    // A bitmap no larger than its border has no inner area; just the corner square at the end can
    // still be painted.
    if (width > 0 && height > 0) {
        painter.save();
        // The clip is set before the origin moves, so it is given in bitmap coordinates. It keeps
        // cards that stick out of the view off the border.
        painter.setClipRect(QRect(border, border, width, height));
        // From here 0, 0 is the inner corner, which is what PaintCard and the grid lines reckon
        // with.
        painter.translate(border, border);
        // 1 to 3.
        const TColor32 back = Grid.BackColor == clNone ? TcgGridModel::PaletteWindowColor() : Grid.BackColor;
        painter.fillRect(QRect(0, 0, width, height), solid(back));
        if (Grid.ShowBackPicture && !Grid.BackPicture.isNull())
            DrawBackPicture(painter, Grid.BackPicture, Grid.BackPictureMode, Grid.HorzBar.Position,
                            Grid.VertBar.Position, width, height);
        if (Grid.ShowGridLines)
            drawGridLines(Grid, painter, width, height);
        // 4.
        for (auto& card : Grid.Cells)
            PaintCard(Grid, *card, painter, width, height);
        // 5.
        if (Grid.ShowSelection && Grid.SelectedCount > 0) {
            const TcgRect bounds = Grid.GetSelectionBounds();
            // Tested before the scroll position is taken off: empty bounds hold INT_MAX, and
            // subtracting a negative position from that would overflow.
            if (!bounds.IsEmpty()) {
                const TcgRect view{bounds.Left - Grid.HorzBar.Position, bounds.Top - Grid.VertBar.Position,
                                   bounds.Right - Grid.HorzBar.Position, bounds.Bottom - Grid.VertBar.Position};
                const TColor32 highlight = TcgGridModel::PaletteColor(ThemePalette.Highlight);
                frameArea(painter, view, highlight);
                // A second ring one pixel further out makes the frame two pixels thick without
                // covering more of the cards.
                frameArea(painter, inset(view, -1), highlight);
            }
        }
        // Back to bitmap coordinates and no clip: the corner square below is placed from the
        // bitmap's own right and bottom edges.
        painter.restore();
    }
    // 6.
    if (WithBorder && (!Grid.AutoHideScrollBars || (Grid.HorzBar.Visible && Grid.VertBar.Visible)))
        painter.fillRect(QRect(Bitmap.width() - CardGridBarSize, Bitmap.height() - CardGridBarSize, CardGridBarSize,
                               CardGridBarSize),
                         solid(TcgGridModel::PaletteColor(ThemePalette.BtnFace)));
}
