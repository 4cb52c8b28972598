// The full search's results document and underlines (see full_search_view.h).
#include "tools/search/full_search_view.h"

#include "foundation/controls/palette.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/document/style_sheet.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// Fills the results document and draws the word underlines over its painted text. Each of the
// three writers first sets the six styles again, then empties the items and appends its own, so a
// call replaces the whole page. Images are embedded as PNG bytes, and an image that is null or
// cannot be saved yields empty data, which the result writer takes as no picture. Links carry
// their target in the item's tag. PaintWordUnderlines works apart from the writers, on one text
// box at a time, and reads the same style sheet.
Picture pictureOf(const QImage* Image)
{
    Picture picture;
    if (!Image || Image->isNull())
        return picture;
    QBuffer buffer(&picture.data);
    buffer.open(QIODevice::WriteOnly);
    if (Image->save(&buffer, "PNG"))
        picture.format = QStringLiteral("png");
    else
        picture.data.clear();
    return picture;
}

TColor faceColor() { return ThemePalette.BtnFace; }

}  // namespace

void SetFullSearchStyles(StyleSheet& Sheet)
{
    Sheet.reset();
    // The order must match TFullSearchStyle, because items refer to their style by number.
    const char* names[] = {"Normal", "TextExtract", "Subheading", "ItemNumber", "TitleLink", "URL"};
    Sheet.textStyles.resize(6);
    const QColor face = ToQColor(ThemePalette.BtnFace);
    // The number is a darker shade of the button face: 240 becomes 192, and a channel below 48
    // stops at 0.
    const TColor number = RGBColor(std::max(0, face.red() - 48), std::max(0, face.green() - 48),
                                   std::max(0, face.blue() - 48));
    for (int i = 0; i < 6; ++i) {
        TextStyle& style = Sheet.textStyles[size_t(i)];
        style = TextStyle();
        style.name = QString::fromLatin1(names[i]);
        style.fontName = QStringLiteral("Segoe UI");
        style.size = 8;
        // This relies on the enum order: the first three styles take the window text colour, and
        // the two after ItemNumber take the link colour.
        style.color = i <= fssSubheading ? ThemePalette.WindowText : i == fssItemNumber ? number : ThemePalette.HotLight;
    }
    Sheet.textStyles[fssSubheading].italic = true;
    Sheet.textStyles[fssTitleLink].bold = true;
    Sheet.textStyles[fssTitleLink].hyperlink = true;
    Sheet.textStyles[fssURL].underline = true;
    Sheet.textStyles[fssURL].hyperlink = true;
}

void WriteFullSearchResults(RichDocument& Document, const QList<TFullSearchResult>& Results,
                            const TResultPictures& Pictures)
{
    SetFullSearchStyles(Document.style);
    RichItems& items = Document.items;
    items.clear();
    for (const TFullSearchResult& result : Results) {
        // An unset callback and a null image both end as empty picture data.
        const Picture picture = pictureOf(Pictures.Picture ? Pictures.Picture(result) : nullptr);
        if (!picture.data.isEmpty())
            items.append(RichItem::makePicture(picture), true);
        // Exactly one of picture and number is appended with true, so each result opens one new
        // line and the number, flag and title follow on it.
        items.append(RichItem::makeText(QStringLiteral(" %1. ").arg(result.Number), fssItemNumber),
                     picture.data.isEmpty());
        if (result.FlagId > 0 && Pictures.Flag) {
            const Picture flag = pictureOf(Pictures.Flag(result.FlagId));
            if (!flag.data.isEmpty())
                items.append(RichItem::makePicture(flag), false);
        }
        RichItem title = RichItem::makeText(result.Title.isEmpty() ? QStringLiteral("Untitled") : result.Title,
                                            fssTitleLink);
        title.tag = result.Link;
        items.append(std::move(title), false);
        if (!result.Extract.isEmpty())
            items.addParagraph(result.Extract, fssTextExtract);
        if (!result.Url.isEmpty()) {
            RichItem url = RichItem::makeText(result.Url, fssURL);
            url.tag = result.Url;
            items.append(std::move(url), true);
        }
        items.append(RichItem::makeLine(faceColor(), 1, LineStyle::Plain), true);
    }
}

void WriteIndexNeeded(RichDocument& Document, bool Administrator, bool FirstOnly)
{
    SetFullSearchStyles(Document.style);
    RichItems& items = Document.items;
    items.clear();
    const QStringList paragraphs = IndexNeededParagraphs();
    // The paragraphs are taken by index without a check, so IndexNeededParagraphs has to return at
    // least two.
    items.addParagraph(paragraphs[0], fssNormal);
    // This is tested before Administrator, so with FirstOnly an administrator gets no link either.
    if (FirstOnly)
        return;
    items.addParagraph(QString(), fssNormal);
    items.addParagraph(paragraphs[1], fssNormal);
    if (!Administrator)
        return;
    items.addParagraph(QString(), fssNormal);
    items.addParagraph(QString::fromLatin1(kIndexNeededAdminLine), fssNormal);
    RichItem link = RichItem::makeText(QString::fromLatin1(kBuildIndexCaption), fssTitleLink);
    link.tag = QString::fromLatin1(kBuildIndexLink);
    items.append(std::move(link), true);
}

void WriteViewText(RichDocument& Document, const QString& Text)
{
    SetFullSearchStyles(Document.style);
    Document.items.clear();
    // Each line break starts a paragraph and empty lines are kept; an empty text still gives one
    // empty paragraph.
    for (const QString& line : Text.split(QLatin1Char('\n')))
        Document.items.addParagraph(line, fssNormal);
}

QColor WordColor(int Index)
{
    static const QColor colors[5] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 255), QColor(128, 128, 0),
                                     QColor(255, 0, 255)};
    // The remainder of a negative number is negative in C++, so 5 is added before the second one:
    // -1 gives 4, and 7 gives 2.
    return colors[((Index % 5) + 5) % 5];
}

void PaintWordUnderlines(const RichItem& Item, const StyleSheet& Sheet, const QString& Text, int Start,
                         const QRect& Rect, QPainter& Painter, const QStringList& Words)
{
    if (Item.kind != ItemKind::Text || Words.isEmpty())
        return;
    // A number outside the sheet falls to the nearest style, so 9 among six reads style 5. The
    // sheet must hold at least one style.
    const int styleNo = std::clamp(Item.styleNo, 0, int(Sheet.textStyles.size()) - 1);
    const TextStyle& style = Sheet.textStyles[size_t(styleNo)];
    QFont font(style.drawFamily());
    font.setPointSize(style.size);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    // The font and the painter's device must match those the text was drawn with, or the measured
    // widths drift from the letters.
    const QFontMetrics metrics(font, Painter.device());
    const int baseline = Rect.top() + metrics.ascent() + 1;
    // Spans are sought in the whole item's text, since a box may end inside a word or just before
    // the separator that decides a match.
    for (const TUnderlineSpan& span : UnderlineSpans(Item.text, Words)) {
        // The span is clipped to this box. With Start 10 and 8 characters, a span from 14 to 20 is
        // drawn here from 14 to 18, and a box starting at 18 draws the rest.
        const int from = std::max(span.Start, Start);
        const int to = std::min(span.Start + span.Length, Start + int(Text.size()));
        if (from >= to)
            continue;
        const int x1 = Rect.left() + metrics.horizontalAdvance(Text.left(from - Start));
        const int x2 = Rect.left() + metrics.horizontalAdvance(Text.left(to - Start));
        const QColor color = WordColor(span.Word);
        Painter.save();
        Painter.setPen(Qt::NoPen);
        Painter.setBrush(color);
        Painter.fillRect(QRect(x1, baseline, x2 - x1, 2), color);
        // The end ticks rise two pixels above the bar and are drawn only at the word's real ends,
        // so a word broken over two boxes has one tick in each.
        if (from == span.Start)
            Painter.fillRect(QRect(x1, baseline - 2, 1, 3), color);
        if (to == span.Start + span.Length)
            Painter.fillRect(QRect(x2 - 1, baseline - 2, 1, 3), color);
        Painter.restore();
    }
}
