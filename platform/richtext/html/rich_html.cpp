// The two HTML writers share one walk over the items; only the way a style
// is spelt differs (tags and attributes, a class from the head's sheet, or a
// style attribute).
#include "platform/richtext/html/rich_html.h"

#include "foundation/controls/palette.h"
#include "foundation/filesaving/file_saving.h"
#include "foundation/utils/text_utils.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <vector>

namespace {

// Characters an HTML page cannot carry become U+FFFD: C0 controls but TAB,
// LF and CR, DEL, the non-characters U+FFFE and U+FFFF, unpaired surrogates.
QString cleanText(const QString& text)
{
    // Each input unit gives exactly one output unit, so the reserve is exact and positions in the
    // text do not shift. Unit tests such as these must stay after the pair check below, since both
    // halves of a valid pair also count as surrogates.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const ushort u = c.unicode();
        // A valid pair is copied whole and the index moves past its low half; otherwise the low
        // half would be met alone on the next turn and replaced. A high half at the very end of
        // the text fails the bound check and becomes U+FFFD below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if ((u < 0x20 && u != 9 && u != 10 && u != 13) || u == 0x7F || u == 0xFFFE || u == 0xFFFF || c.isSurrogate())
            out += QChar(0xFFFD);
        else
            out += c;
    }
    return out;
}

// Resolves the colour first, so that a system colour such as clWindowText turns into plain red,
// green and blue. The fill to two digits keeps the length fixed: 255, 128, 0 gives #ff8000.
// Callers test for clNone beforehand where it means that nothing is to be written.
QString colorText(TColor color)
{
    const TColor rgb = ResolveColor(color);
    return QStringLiteral("#%1%2%3")
        .arg(RedOf(rgb), 2, 16, QLatin1Char('0'))
        .arg(GreenOf(rgb), 2, 16, QLatin1Char('0'))
        .arg(BlueOf(rgb), 2, 16, QLatin1Char('0'));
}

// A size for an HTML attribute, where a negative number means a percentage: -50 gives 50% and 120
// gives 120. Callers leave the attribute out for 0.
QString lengthText(int best)
{
    return best < 0 ? QStringLiteral("%1%").arg(-best) : QString::number(best);
}

// The same sign rule as lengthText, but CSS needs a unit: -50 gives 50% and 120 gives 120px.
QString cssLength(int best)
{
    return best < 0 ? QStringLiteral("%1%").arg(-best) : QStringLiteral("%1px").arg(best);
}

// The old font size (1..7) nearest to a size in points.
int htmlFontSize(int points)
{
    // Upper bounds, inclusive, for sizes 1 to 6. For 12 points the loop passes 8 and 10 and stops
    // at the third limit, so the size is 3; 13 points gives 4, and anything above 24 falls out of
    // the loop as 7. The limits must stay in ascending order.
    static const int limits[] = {8, 10, 12, 14, 18, 24};
    int size = 1;
    for (int limit : limits) {
        if (points <= limit)
            return size;
        ++size;
    }
    return 7;
}

QString borderKind(TableBorderStyle style)
{
    switch (style) {
    case TableBorderStyle::None: return QStringLiteral("none");
    case TableBorderStyle::Color: return QStringLiteral("solid");
    case TableBorderStyle::Raised: return QStringLiteral("outset");
    case TableBorderStyle::Lowered: return QStringLiteral("inset");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new style is added without a case.
    return QStringLiteral("solid");
}

// A font name as a quoted CSS string: nothing that could end the string, the
// declaration or the style element survives.
QString cssFontName(const QString& name)
{
    // cleanText lets TAB, LF and CR through, so the test for 0x20 drops them here. As an example,
    // Arial'; x comes out as Arial x. In the head's sheet the result is written without HTML
    // escaping, which is why the angle brackets and the ampersand must go as well.
    QString out;
    for (const QChar c : cleanText(name))
        if (!QStringLiteral("'\"\\<>;{}&").contains(c) && c.unicode() >= 0x20)
            out += c;
    return out;
}

// Builds the declarations for both CSS forms: writeSheet puts them in a rule, writeText in a style
// attribute after escaping them, since the font name stands in single quotes. There is no
// semicolon after the last one.
QString textDeclarations(const TextStyle& s)
{
    QStringList d;
    d << QStringLiteral("font-family: '%1'").arg(cssFontName(s.fontName));
    d << QStringLiteral("font-size: %1pt").arg(s.size);
    if (s.color != clNone)
        d << QStringLiteral("color: %1").arg(colorText(s.color));
    if (s.backColor != clNone)
        d << QStringLiteral("background-color: %1").arg(colorText(s.backColor));
    if (s.bold)
        d << QStringLiteral("font-weight: bold");
    if (s.italic)
        d << QStringLiteral("font-style: italic");
    // The line kinds are gathered into one declaration because a second text-decoration would
    // replace the first. Underline with strike-out gives the value underline line-through.
    QStringList lines;
    if (s.underline)
        lines << QStringLiteral("underline");
    if (s.strikeOut)
        lines << QStringLiteral("line-through");
    if (s.overline)
        lines << QStringLiteral("overline");
    if (!lines.isEmpty())
        d << QStringLiteral("text-decoration: %1").arg(lines.join(QLatin1Char(' ')));
    if (s.allCaps)
        d << QStringLiteral("text-transform: uppercase");
    if (s.verticalShift > 0)
        d << QStringLiteral("vertical-align: super");
    else if (s.verticalShift < 0)
        d << QStringLiteral("vertical-align: sub");
    return d.join(QStringLiteral("; "));
}

// The paragraph's counterpart of textDeclarations, also without a closing semicolon;
// paraAttributes relies on that when it appends the page break with its own separator.
QString paraDeclarations(const ParaStyle& s)
{
    QStringList d;
    // Indexed by the numeric value of the alignment, so the order must match the enumerators. The
    // same table stands in paraAttributes and has to change with this one.
    static const char* const aligns[] = {"left", "right", "center", "justify"};
    d << QStringLiteral("text-align: %1").arg(QLatin1String(aligns[static_cast<int>(s.alignment)]));
    if (s.firstIndent)
        d << QStringLiteral("text-indent: %1px").arg(s.firstIndent);
    // CSS takes the four sides as top, right, bottom, left. With 6 before, 12 after, a left indent
    // of 20 and no right indent this gives 6px 0px 12px 20px. It is written even when the values
    // are zero, because browsers give a paragraph margins of their own.
    d << QStringLiteral("margin: %1px %2px %3px %4px").arg(s.spaceBefore).arg(s.rightIndent).arg(s.spaceAfter).arg(s.leftIndent);
    if (s.lineSpacing != 100)
        d << QStringLiteral("line-height: %1%").arg(s.lineSpacing);
    if (s.backColor != clNone)
        d << QStringLiteral("background-color: %1").arg(colorText(s.backColor));
    if (s.backLeft || s.backTop || s.backRight || s.backBottom)
        d << QStringLiteral("padding: %1px %2px %3px %4px").arg(s.backTop).arg(s.backRight).arg(s.backBottom).arg(s.backLeft);
    if (s.borderStyle != ParaBorderStyle::None) {
        // A double border needs room for two lines and the gap between them, so a width of 1 or 2
        // is raised to 3; a single border keeps its width.
        const bool dbl = s.borderStyle == ParaBorderStyle::Double;
        d << QStringLiteral("border: %1px %2 %3").arg(dbl ? std::max(3, s.borderWidth) : s.borderWidth)
                 .arg(dbl ? QStringLiteral("double") : QStringLiteral("solid"))
                 .arg(colorText(s.borderColor));
    }
    if (s.noWrap)
        d << QStringLiteral("white-space: nowrap");
    if (s.rightToLeft)
        d << QStringLiteral("direction: rtl");
    return d.join(QStringLiteral("; "));
}

// Holds the state of one write: the page text so far, the open paragraph and lists, and the
// picture names taken. run() writes the frame and hands the items to writeItems, which calls
// itself through writeTable for the cells. Opened tags are tracked in paraOpen_ and lists_, so
// anything that starts a block must close those first. The object is good for one run, as run()
// moves the result out.
class Writer {
public:
    Writer(const RichDocument& document, const HtmlOptions& options, const HtmlHooks& hooks)
        : doc_(document), opt_(options), hooks_(hooks)
    {
        // Content without a head has no place for a sheet.
        inline_ = opt_.css && (opt_.inlineCss || opt_.contentOnly);
    }

    // A picture file that fails does not stop the walk: the page is still completed and returned,
    // with ok false and the message in error. Only an exception, caught in writeHtml, cuts the
    // page short.
    HtmlResult run()
    {
        if (!opt_.contentOnly) {
            out_ += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n"
                                   "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>");
            out_ += escapeHtml(cleanText(opt_.title));
            out_ += QStringLiteral("</title>\n");
            // The hook's text goes in as it is, so it has to be markup already. It stands before
            // the sheet, whose rules therefore win over equally specific ones from the hook.
            if (hooks_.extraHead)
                out_ += hooks_.extraHead() + QLatin1Char('\n');
            if (opt_.css && !inline_)
                writeSheet();
            out_ += QStringLiteral("</head>\n<body");
            if (doc_.fields.backColor != clNone)
                out_ += opt_.css ? QStringLiteral(" style=\"background-color: %1\"").arg(colorText(doc_.fields.backColor))
                                 : QStringLiteral(" bgcolor=\"%1\"").arg(colorText(doc_.fields.backColor));
            out_ += QStringLiteral(">\n");
        }
        writeItems(doc_.items);
        if (!opt_.contentOnly)
            out_ += QStringLiteral("</body>\n</html>\n");
        result_.ok = error_.isEmpty();
        result_.error = error_;
        result_.html = out_.toUtf8();
        return std::move(result_);
    }

private:
    // One list element that is still open. The flag numbered picks the matching end tag; itemOpen
    // tells whether an li inside it still awaits its end tag.
    struct OpenList {
        int listNo = 0;
        bool numbered = false;
        bool itemOpen = false;
    };

    // The class names are built from the index of the style, ts0, ts1 and ps0, ps1 and so on.
    // writeText and paraAttributes build the same names from the item's style numbers, so the
    // three must agree.
    void writeSheet()
    {
        out_ += QStringLiteral("<style type=\"text/css\">\n");
        out_ += QStringLiteral("a img { border: none; }\n");
        for (size_t i = 0; i < doc_.style.textStyles.size(); ++i)
            out_ += QStringLiteral(".ts%1 { %2 }\n").arg(i).arg(textDeclarations(doc_.style.textStyles[i]));
        for (size_t i = 0; i < doc_.style.paraStyles.size(); ++i)
            out_ += QStringLiteral(".ps%1 { %2 }\n").arg(i).arg(paraDeclarations(doc_.style.paraStyles[i]));
        out_ += QStringLiteral("</style>\n");
    }

    // Attributes of a paragraph element, <p> or <li> (leading space included).
    QString paraAttributes(const RichItem& first, bool listItem = false)
    {
        // A page break belongs to the item and not to its style, so it cannot come from a sheet
        // class and is added separately in each of the three forms.
        const ParaStyle& s = doc_.style.paraStyle(first.paraNo);
        const QString breakBefore = first.pageBreak ? QStringLiteral("page-break-before: always") : QString();
        if (!opt_.css) {
            static const char* const aligns[] = {"left", "right", "center", "justify"};
            QString a;
            // Even without CSS a few things have no attribute to carry them; these are gathered
            // here and share a single style attribute, since an element may have only one.
            QStringList d;
            // HTML gives <li> no align attribute (readers ignore it there).
            if (s.alignment != ParaAlignment::Left && listItem)
                d << QStringLiteral("text-align: %1").arg(QLatin1String(aligns[static_cast<int>(s.alignment)]));
            else if (s.alignment != ParaAlignment::Left)
                a += QStringLiteral(" align=\"%1\"").arg(QLatin1String(aligns[static_cast<int>(s.alignment)]));
            if (s.rightToLeft)
                a += QStringLiteral(" dir=\"rtl\"");
            if (!breakBefore.isEmpty())
                d << breakBefore;
            if (!d.isEmpty())
                a += QStringLiteral(" style=\"%1\"").arg(d.join(QStringLiteral("; ")));
            return a;
        }
        if (inline_) {
            QString d = paraDeclarations(s);
            if (!breakBefore.isEmpty())
                d += QStringLiteral("; ") + breakBefore;
            return QStringLiteral(" style=\"%1\"").arg(escapeHtml(d));
        }
        // The number is held within the existing styles so that the class is one the sheet
        // defines: with three styles, 7 gives ps2 and -1 gives ps0.
        QString a = QStringLiteral(" class=\"ps%1\"").arg(std::clamp<int>(first.paraNo, 0, int(doc_.style.paraStyles.size()) - 1));
        if (!breakBefore.isEmpty())
            a += QStringLiteral(" style=\"%1\"").arg(breakBefore);
        return a;
    }

    // Ends the text of the current paragraph. For a list item only a line break is written and the
    // li stays open, because a deeper list that follows must be nested inside it; closeLists or
    // the next marker writes the end tag. Calling it with nothing open has no effect.
    void closeParagraph()
    {
        if (paraOpen_ && !inListItem_)
            out_ += QStringLiteral("</p>\n");
        else if (paraOpen_)
            out_ += QLatin1Char('\n');
        paraOpen_ = false;
        inListItem_ = false;
    }

    // Closes lists from the innermost outwards until depth of them are left, ending an open li
    // before the list that holds it. A depth of 0 closes the lot; a depth at or above the current
    // one does nothing.
    void closeLists(size_t depth)
    {
        while (lists_.size() > depth) {
            if (lists_.back().itemOpen)
                out_ += QStringLiteral("</li>\n");
            out_ += lists_.back().numbered ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n");
            lists_.pop_back();
        }
    }

    // Opens the paragraph that item starts (a list item for a list marker).
    void openParagraph(const RichItem& first)
    {
        // Must come before any change to the lists, as the text of the previous item has to end
        // before its list does.
        closeParagraph();
        if (first.kind != ItemKind::ListMarker) {
            closeLists(0);
            out_ += QStringLiteral("<p") + paraAttributes(first) + QLatin1Char('>');
            paraOpen_ = true;
            return;
        }
        // Levels 0 to 8 become depths 1 to 9, so the depth is never 0 and depth - 1 below cannot
        // wrap around. Deeper lists are closed first; if a list at this very depth has another
        // number it is closed too, and the loop below opens a new one in its place.
        const size_t depth = static_cast<size_t>(std::clamp(first.level, 0, 8)) + 1;
        closeLists(depth);
        if (lists_.size() == depth && lists_.back().listNo != first.listNo)
            closeLists(depth - 1);
        // The kind of a level in the marker's list style. An unknown list number or a level the
        // style does not have falls back to a bullet.
        const auto kindOf = [&](size_t level) {
            if (first.listNo >= 0 && first.listNo < int(doc_.style.listStyles.size())) {
                const auto& levels = doc_.style.listStyles[first.listNo].levels;
                if (level < levels.size())
                    return levels[level].kind;
            }
            return ListKind::Bullet;
        };
        // Opens one list per missing level. A marker of level 2 with no list open gives three
        // lists, with a bare li in the first and in the second, because a list may hold another
        // only inside an item.
        while (lists_.size() < depth) {
            const ListKind kind = kindOf(lists_.size());
            if (!lists_.empty() && !lists_.back().itemOpen) {
                out_ += QStringLiteral("<li>");
                lists_.back().itemOpen = true;
            }
            OpenList list;
            list.listNo = first.listNo;
            list.numbered = kind != ListKind::Bullet;
            if (list.numbered) {
                // Indexed by the numeric value of the list kind. The empty first entry stands for
                // Bullet, which does not reach this branch.
                static const char* const types[] = {"", "1", "a", "A", "i", "I"};
                out_ += QStringLiteral("<ol type=\"%1\" start=\"%2\">\n")
                            .arg(QLatin1String(types[static_cast<int>(kind)]))
                            .arg(first.startFrom);
            } else {
                out_ += QStringLiteral("<ul>\n");
            }
            lists_.push_back(list);
        }
        // By now lists_ has exactly depth entries, so back() is the marker's own list. A sibling
        // item left open there by closeParagraph is ended here; a list just opened has none.
        if (lists_.back().itemOpen)
            out_ += QStringLiteral("</li>\n");
        out_ += QStringLiteral("<li") + paraAttributes(first, true) + QLatin1Char('>');
        lists_.back().itemOpen = true;
        paraOpen_ = true;
        inListItem_ = true;
    }

    // The host's hook decides alone when it is set: if it returns an empty string, the tag and the
    // text are not tried and writeInline writes no link.
    QString linkTarget(const RichItem& item) const
    {
        if (hooks_.hyperlinkTarget)
            return hooks_.hyperlinkTarget(item);
        return item.tag.isEmpty() ? item.text : item.tag;
    }

    bool isLink(const RichItem& item) const
    {
        switch (item.kind) {
        case ItemKind::Text: return doc_.style.textStyle(item.styleNo).hyperlink;
        case ItemKind::HotPicture:
        case ItemKind::Hotspot: return true;
        default: return false;
        }
    }

    // Walks one level of items, the document's or a cell's. Tables and lines end the paragraph and
    // the lists; other items join the open paragraph or start one. On return no paragraph or list
    // of this level is open, which writeTable counts on. The space for an empty paragraph is
    // written only when the empty text both starts the paragraph and is its last item, so an empty
    // run after other text adds nothing.
    void writeItems(const RichItems& items)
    {
        const bool outer = true;
        (void)outer;
        for (int i = 0; i < items.count(); ++i) {
            const RichItem& item = items[i];
            const bool block = item.kind == ItemKind::Table || item.kind == ItemKind::Line;
            if (block) {
                closeParagraph();
                closeLists(0);
                writeAnchor(item);
                if (item.kind == ItemKind::Table)
                    writeTable(item);
                else
                    writeLine(item);
                continue;
            }
            // After a table or a line paraOpen_ is false, so the next item opens a paragraph even
            // without asking for one. A new paragraph takes precedence over a new line.
            if (item.newParagraph || !paraOpen_)
                openParagraph(item);
            else if (item.newLine)
                out_ += QStringLiteral("<br>\n");
            writeAnchor(item);
            writeInline(item);
            // An empty paragraph still takes its line.
            if (item.kind == ItemKind::Text && item.text.isEmpty()
                && (i + 1 >= items.count() || items[i + 1].newParagraph) && item.newParagraph)
                out_ += QStringLiteral("&nbsp;");
        }
        closeParagraph();
        closeLists(0);
    }

    void writeAnchor(const RichItem& item)
    {
        if (!opt_.checkpointAnchors || !item.checkpoint)
            return;
        QString name = cleanText(*item.checkpoint);
        // Unnamed checkpoints are numbered in the order they are met, checkpoint1, checkpoint2,
        // with one count for the whole document, cells included.
        if (name.isEmpty())
            name = QStringLiteral("checkpoint%1").arg(++unnamedCheckpoints_);
        out_ += QStringLiteral("<a name=\"%1\"></a>").arg(escapeHtml(name));
    }

    // Writes one item inside the open paragraph. The picture is settled before the link is opened,
    // so that a picture left out does not leave an empty link behind; the same HtmlPicture then
    // gives writeImg its size.
    void writeInline(const RichItem& item)
    {
        const bool link = isLink(item);
        QString target;
        if (link)
            target = cleanText(linkTarget(item));
        // A link without a target is written as plain content.
        const bool openLink = link && !target.isEmpty();
        HtmlPicture picture;
        QString src;
        const bool isPicture = item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture
                               || item.kind == ItemKind::Bullet || item.kind == ItemKind::Hotspot;
        if (isPicture) {
            // A picture that cannot be written leaves out its link too.
            src = pictureLocation(item, picture);
            if (src.isEmpty()) {
                out_ += QLatin1Char('\n');
                return;
            }
        }
        if (openLink)
            out_ += QStringLiteral("<a href=\"%1\">").arg(escapeHtml(target));
        switch (item.kind) {
        case ItemKind::Text: writeText(item); break;
        case ItemKind::Picture:
        case ItemKind::HotPicture:
        case ItemKind::Bullet:
        case ItemKind::Hotspot: writeImg(item, picture, src, openLink); break;
        default: break;  // controls and list markers have no HTML of their own
        }
        if (openLink)
            out_ += QStringLiteral("</a>");
        // No line break after text: HTML shows one as a space, which would split a word that runs
        // across two styles.
        if (item.kind != ItemKind::Text)
            out_ += QLatin1Char('\n');
    }

    // Escapes the text after cleaning it, then wraps it in a span with a class, a span with a
    // style, or the old font tags. Empty text writes no element at all.
    void writeText(const RichItem& item)
    {
        const QString text = escapeHtml(cleanText(item.text));
        if (text.isEmpty())
            return;
        const TextStyle& s = doc_.style.textStyle(item.styleNo);
        if (opt_.css) {
            if (inline_)
                out_ += QStringLiteral("<span style=\"%1\">").arg(escapeHtml(textDeclarations(s)));
            else
                out_ += QStringLiteral("<span class=\"ts%1\">")
                            .arg(std::clamp<int>(item.styleNo, 0, int(doc_.style.textStyles.size()) - 1));
            out_ += text;
            out_ += QStringLiteral("</span>");
            return;
        }
        // End tags are put in front of the earlier ones, so they come out in reverse order of
        // opening. Bold italic text opens font, b, i and closes i, b, font.
        QStringList closing;
        QString open = QStringLiteral("<font face=\"%1\" size=\"%2\"").arg(escapeHtml(cleanText(s.fontName))).arg(htmlFontSize(s.size));
        if (s.color != clNone)
            open += QStringLiteral(" color=\"%1\"").arg(colorText(s.color));
        open += QLatin1Char('>');
        closing.prepend(QStringLiteral("</font>"));
        auto tag = [&](bool on, const char* name) {
            if (!on)
                return;
            open += QStringLiteral("<%1>").arg(QLatin1String(name));
            closing.prepend(QStringLiteral("</%1>").arg(QLatin1String(name)));
        };
        tag(s.bold, "b");
        tag(s.italic, "i");
        tag(s.underline, "u");
        tag(s.strikeOut, "s");
        tag(s.verticalShift > 0, "sup");
        tag(s.verticalShift < 0, "sub");
        out_ += open + text + closing.join(QString());
    }

    void writeLine(const RichItem& item)
    {
        // A width of 0 or less still draws a line one pixel thick.
        const int size = std::max(1, item.lineWidth);
        if (!opt_.css) {
            out_ += QStringLiteral("<hr size=\"%1\"").arg(size);
            if (item.lineColor != clNone)
                out_ += QStringLiteral(" color=\"%1\" noshade").arg(colorText(item.lineColor));
            out_ += QStringLiteral(">\n");
            return;
        }
        // The line is drawn as the background of a box of the given height, with the browser's own
        // border turned off. It would be invisible without a background, hence the fallback to the
        // window text colour.
        QString d = QStringLiteral("height: %1px; border: none").arg(size);
        if (item.lineColor != clNone)
            d += QStringLiteral("; background-color: %1").arg(colorText(item.lineColor));
        else
            d += QStringLiteral("; background-color: %1").arg(colorText(clWindowText));
        if (item.pageBreak)
            d += QStringLiteral("; page-break-before: always");
        out_ += QStringLiteral("<hr style=\"%1\">\n").arg(d);
    }

    // The caller has already ended the open paragraph and lists. The item must carry a table, as
    // the pointer is used without a test. Cells are written by going back into writeItems, so
    // tables may be nested.
    void writeTable(const RichItem& item)
    {
        const RichTable& t = *item.table;
        if (!opt_.css) {
            out_ += QStringLiteral("<table");
            if (t.bestWidth)
                out_ += QStringLiteral(" width=\"%1\"").arg(lengthText(t.bestWidth));
            // The attribute form has a single spacing for both directions, so only the horizontal
            // one is used; the CSS form below writes both.
            out_ += QStringLiteral(" border=\"%1\" cellpadding=\"%2\" cellspacing=\"%3\"")
                        .arg(t.borderStyle == TableBorderStyle::None ? 0 : t.borderWidth)
                        .arg(t.cellPadding)
                        .arg(t.cellHSpacing);
            if (t.color != clNone)
                out_ += QStringLiteral(" bgcolor=\"%1\"").arg(colorText(t.color));
            if (t.borderWidth && t.borderStyle != TableBorderStyle::None)
                out_ += QStringLiteral(" bordercolor=\"%1\"").arg(colorText(t.borderColor));
            if (item.pageBreak)
                out_ += QStringLiteral(" style=\"page-break-before: always\"");
            out_ += QStringLiteral(">\n");
        } else {
            QStringList d;
            if (t.bestWidth)
                d << QStringLiteral("width: %1").arg(cssLength(t.bestWidth));
            if (t.borderWidth && t.borderStyle != TableBorderStyle::None)
                d << QStringLiteral("border: %1px %2 %3").arg(t.borderWidth).arg(borderKind(t.borderStyle)).arg(colorText(t.borderColor));
            else
                d << QStringLiteral("border: none");
            d << QStringLiteral("border-spacing: %1px %2px").arg(t.cellHSpacing).arg(t.cellVSpacing);
            if (t.color != clNone)
                d << QStringLiteral("background-color: %1").arg(colorText(t.color));
            if (item.pageBreak)
                d << QStringLiteral("page-break-before: always");
            out_ += QStringLiteral("<table style=\"%1\">\n").arg(d.join(QStringLiteral("; ")));
        }
        for (int r = 0; r < t.rows(); ++r) {
            out_ += QStringLiteral("<tr>\n");
            for (int c = 0; c < t.cols(); ++c) {
                const RichCell& cell = t.cell(r, c);
                // The place is taken by a cell that spans it. A cell with a colspan of 2 writes
                // one td, and a td for its covered neighbour would push the rest of the row to the
                // right.
                if (cell.covered)
                    continue;
                writeCellOpen(t, cell);
                // A cell is a level of its own: lists and paragraphs restart.
                std::vector<OpenList> saved;
                // The cell starts with no open list, so the closing at the end of its writeItems
                // cannot end a list outside the cell. The paragraph flags need no saving: they
                // were cleared before the table and are clear again after each cell.
                saved.swap(lists_);
                writeItems(cell.items);
                lists_.swap(saved);
                out_ += QStringLiteral("</td>\n");
            }
            out_ += QStringLiteral("</tr>\n");
        }
        out_ += QStringLiteral("</table>\n");
    }

    // Writes the start tag only; writeTable adds the end tag after the cell's items. Border and
    // padding come from the table, while the cell may set its own border colour and switch off
    // single sides.
    void writeCellOpen(const RichTable& t, const RichCell& cell)
    {
        // Indexed by the numeric value of the cell's alignment. Value 0 has no word and writes
        // nothing, which leaves the choice to the browser.
        static const char* const valigns[] = {"", "top", "middle", "bottom"};
        out_ += QStringLiteral("<td");
        if (cell.colSpan > 1)
            out_ += QStringLiteral(" colspan=\"%1\"").arg(cell.colSpan);
        if (cell.rowSpan > 1)
            out_ += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan);
        const int valign = static_cast<int>(cell.verticalAlign);
        if (!opt_.css) {
            if (cell.bestWidth)
                out_ += QStringLiteral(" width=\"%1\"").arg(lengthText(cell.bestWidth));
            if (cell.bestHeight > 0)
                out_ += QStringLiteral(" height=\"%1\"").arg(cell.bestHeight);
            if (valign)
                out_ += QStringLiteral(" valign=\"%1\"").arg(QLatin1String(valigns[valign]));
            if (cell.color != clNone)
                out_ += QStringLiteral(" bgcolor=\"%1\"").arg(colorText(cell.color));
            out_ += QStringLiteral(">");
            return;
        }
        QStringList d;
        if (t.cellBorderWidth && t.cellBorderStyle != TableBorderStyle::None) {
            const TColor color = cell.borderColor != clNone ? cell.borderColor : t.cellBorderColor;
            // The border for the four sides must come first: in CSS a later declaration wins, so
            // the sides set to none below would be drawn again if the order were turned round.
            d << QStringLiteral("border: %1px %2 %3").arg(t.cellBorderWidth).arg(borderKind(t.cellBorderStyle)).arg(colorText(color));
            if (!cell.borderLeft)
                d << QStringLiteral("border-left: none");
            if (!cell.borderTop)
                d << QStringLiteral("border-top: none");
            if (!cell.borderRight)
                d << QStringLiteral("border-right: none");
            if (!cell.borderBottom)
                d << QStringLiteral("border-bottom: none");
        }
        d << QStringLiteral("padding: %1px").arg(t.cellPadding);
        if (valign)
            d << QStringLiteral("vertical-align: %1").arg(QLatin1String(valigns[valign]));
        if (cell.color != clNone)
            d << QStringLiteral("background-color: %1").arg(colorText(cell.color));
        if (cell.bestWidth)
            d << QStringLiteral("width: %1").arg(cssLength(cell.bestWidth));
        if (cell.bestHeight > 0)
            d << QStringLiteral("height: %1px").arg(cell.bestHeight);
        out_ += QStringLiteral(" style=\"%1\">").arg(d.join(QStringLiteral("; ")));
    }

    // The picture as written and its shown size; false when it cannot be
    // written (a format nothing here decodes, no image from the owner).
    bool preparePicture(const RichItem& item, HtmlPicture& p) const
    {
        // Set before any return, so that the host's picture hook can tell which item it is asked
        // about. It points into the document and is not a copy.
        p.item = &item;
        if (item.kind == ItemKind::Bullet || item.kind == ItemKind::Hotspot) {
            if (!hooks_.imageList)
                return false;
            const QImage image = hooks_.imageList(item.imageList, item.imageIndex);
            if (image.isNull())
                return false;
            p.picture = encodePng(image);
            p.width = image.width();
            p.height = image.height();
            return !p.picture.isEmpty();
        }
        const QSize natural = pictureNaturalSize(item.picture);
        if (!natural.isValid())
            return false;
        // A size on the item replaces the natural one, each direction by itself. A picture of 100
        // by 50 with a width of 200 and no height is shown as 200 by 50, without keeping its
        // proportions.
        p.width = item.width > 0 ? item.width : natural.width();
        p.height = item.height > 0 ? item.height : natural.height();
        const bool kept = item.picture.format == QLatin1String("png") || item.picture.format == QLatin1String("gif");
        // PNG and GIF data shown at natural size are passed on byte for byte, which also keeps a
        // GIF's animation. Other formats, and pictures with a changed size, are decoded, scaled if
        // needed and stored as PNG.
        if (kept && natural == QSize(p.width, p.height)) {
            p.picture = item.picture;
            return true;
        }
        QImage image = decodePicture(item.picture);
        if (image.isNull())
            return false;
        if (image.size() != QSize(p.width, p.height))
            image = image.scaled(p.width, p.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.picture = encodePng(image);
        return !p.picture.isEmpty();
    }

    static Picture encodePng(const QImage& image)
    {
        Picture p;
        p.format = QStringLiteral("png");
        QBuffer buffer(&p.data);
        buffer.open(QIODevice::WriteOnly);
        // A failed save may leave part of the data in the buffer; clearing it lets the callers
        // recognise the failure by the empty picture.
        if (!image.save(&buffer, "PNG"))
            p.data.clear();
        return p;
    }

    // A file name in the folder that nothing of this write used and, unless
    // overwriting, no file has.
    bool nameFree(const QDir& dir, const QString& name) const
    {
        // Names are compared in lower case, because Logo.png and logo.png are the same file on a
        // file system that ignores case. This holds when overwriting too: two pictures of one page
        // must not share a file.
        if (used_.contains(name.toLower()))
            return false;
        return opt_.overwriteImages || !QFileInfo::exists(dir.filePath(name));
    }

    // Finds a free name but does not reserve it; pictureLocation does that. The extension follows
    // the data written and not the item's name: two items called logo.bmp, stored as PNG, become
    // logo.png and logo_2.png. An item whose name is empty after cleaning gets a numbered name.
    QString pictureFileName(const QDir& dir, const RichItem& item, const QString& ext)
    {
        if (opt_.useItemPictureNames) {
            const QString clean = cleanPictureFileName(item.name);
            if (!clean.isEmpty()) {
                QString base = QFileInfo(clean).completeBaseName();
                if (base.isEmpty())
                    base = clean;
                QString name = base + ext;
                for (int n = 2; !nameFree(dir, name); ++n)
                    name = QStringLiteral("%1_%2%3").arg(base).arg(n).arg(ext);
                return name;
            }
        }
        QString prefix = cleanPictureFileName(opt_.imagePrefix);
        QString name;
        // The count runs on through the whole write, so a number found taken is not tried again.
        // With the prefix img, and img1.png already in the folder, the first picture is img2.png
        // unless overwriting is on.
        do
            name = QStringLiteral("%1%2%3").arg(prefix).arg(++pictureNo_).arg(ext);
        while (!nameFree(dir, name));
        return name;
    }

    // Where the picture goes (written into the folder unless the host's hook
    // takes it); empty when it is left out.
    QString pictureLocation(const RichItem& item, HtmlPicture& p)
    {
        if (!preparePicture(item, p))
            return QString();
        QString src;
        // With a hook nothing is written to disk: the folder, the names and the file error play no
        // part, and an empty answer leaves the picture out.
        if (hooks_.picture) {
            src = hooks_.picture(p);
        } else {
            // Without a folder pictures are left out and no error is set. After a failed write no
            // further file is tried, so error_ keeps the first message.
            if (opt_.folder.isEmpty() || !error_.isEmpty())
                return QString();
            const QDir dir(opt_.folder);
            const QString ext = p.picture.format == QLatin1String("gif") ? QStringLiteral(".gif") : QStringLiteral(".png");
            const QString name = pictureFileName(dir, item, ext);
            used_.insert(name.toLower());
            const QString path = dir.filePath(name);
            QString failure;
            if (!saveFileAtomically(path, p.picture.data, &failure)) {
                // Both values are filled in by one call, so a percent sign in the path is not
                // taken for a place marker.
                error_ = QStringLiteral("Cannot write the picture file \"%1\": %2").arg(path, failure);
                return QString();
            }
            result_.writtenFiles << path;
            // The page names the file without its folder, so it must lie beside the pictures for
            // them to be found. Encoding turns my logo.png into my%20logo.png; the result is plain
            // ASCII, so the Latin-1 conversion loses nothing.
            src = QString::fromLatin1(QUrl::toPercentEncoding(name));
        }
        return src;
    }

    void writeImg(const RichItem& item, const HtmlPicture& p, const QString& src, bool inLink)
    {
        // Indexed by the numeric value of the item's alignment. Value 0, the baseline, is what
        // browsers do anyway and is not written.
        static const char* const aligns[] = {"baseline", "middle", "top", "bottom"};
        const int align = static_cast<int>(item.verticalAlign);
        // The location is filled in by a call of its own and the other attributes are appended
        // afterwards. It may hold sequences like %20, which a further arg() on the same string
        // could take for place markers.
        out_ += QStringLiteral("<img src=\"%1\" alt=\"\"").arg(escapeHtml(cleanText(src)));
        if (opt_.imageSizes)
            out_ += QStringLiteral(" width=\"%1\" height=\"%2\"").arg(p.width).arg(p.height);
        if (!opt_.css) {
            if (align)
                out_ += QStringLiteral(" align=\"%1\"").arg(QLatin1String(aligns[align]));
            if (inLink && opt_.noLinkedImageBorders)
                out_ += QStringLiteral(" border=\"0\"");
        } else {
            QStringList d;
            if (align)
                d << QStringLiteral("vertical-align: %1").arg(QLatin1String(aligns[align]));
            if (inLink && opt_.noLinkedImageBorders)
                d << QStringLiteral("border: none");
            if (!d.isEmpty())
                out_ += QStringLiteral(" style=\"%1\"").arg(d.join(QStringLiteral("; ")));
        }
        out_ += QLatin1Char('>');
    }

    // The document, options and hooks are held by reference and must outlive the writer; writeHtml
    // creates and runs it within one expression.
    const RichDocument& doc_;
    const HtmlOptions& opt_;
    const HtmlHooks& hooks_;
    bool inline_ = false;
    QString out_;
    // The first failure to write a picture file. Once set it stops further files and makes run()
    // report ok as false.
    QString error_;
    HtmlResult result_;
    // True inside a list item's text as well as inside a p; inListItem_ tells the two apart when
    // the paragraph is closed.
    bool paraOpen_ = false;
    bool inListItem_ = false;
    // The open lists of the current level, outermost first, so its size is the nesting depth.
    std::vector<OpenList> lists_;
    int pictureNo_ = 0;
    int unnamedCheckpoints_ = 0;
    // File names taken by this write, in lower case as nameFree looks them up.
    QSet<QString> used_;
};

}  // namespace

// Goes through the text once, so the ampersands it inserts are not escaped again, as they could be
// with one replacement after another. Both kinds of quote are covered, so the result fits in text
// and in a quoted attribute. Characters a page cannot carry are left alone; callers pass the text
// through cleanText first where that matters.
QString escapeHtml(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

// Reduces a name or path to a bare file name: C:\pics\logo.bmp gives logo.bmp. The result may be
// empty, for instance for two dots or a path that ends in a slash; pictureFileName then falls back
// to a number.
QString cleanPictureFileName(const QString& name)
{
    QString base = name;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash lastIndexOf returns -1, so the cut starts at 0 and keeps the whole name.
    base = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
    base = RemoveFileNameChars(base);
    QString out;
    for (const QChar c : base) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            continue;
        out += c;
    }
    while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front() == QLatin1Char(' ')))
        out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back() == QLatin1Char(' ')))
        out.chop(1);
    // The end is kept rather than the start, so that an extension is not cut off.
    if (out.size() > 200)
        out = out.right(200);
    return out;
}

HtmlResult writeHtml(const RichDocument& document, const HtmlOptions& options, const HtmlHooks& hooks)
{
    // Exceptions derived from std::exception become an error text instead of reaching the caller.
    // The page built so far is dropped with the writer.
    try {
        return Writer(document, options, hooks).run();
    } catch (const std::exception& e) {
        HtmlResult r;
        r.error = QString::fromUtf8(e.what());
        return r;
    }
}
