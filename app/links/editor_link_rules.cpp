// The editor window's link rules (see editor_link_rules.h).
#include "app/links/editor_link_rules.h"

#include "app/links/classify_link.h"
#include "app/links/link_schemes.h"
#include "app/settings/app_options.h"

#include <QSize>

#include <chrono>

namespace {

// Carries the link rules from scan to display. TLinkScanTiming decides when a scan is due, and
// LinkScanStyle finds or adds the text style for what the scan turns into a link or back to plain
// text. LinkTargetOf supplies the target that the document walk uses, and ClassifyLinkText gives
// each collected row the kind that selects its text and icon. NoteLinkFolderId serves both the
// hints and the rows, turning a note link into an id that the caller's NoteName can name.
int64_t steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const QString kNoteLinkPrefix = QStringLiteral("plennick://id.");

}  // namespace

TLinkScanTiming::TLinkScanTiming(Clock clock)
{
    setClock(std::move(clock));
}

void TLinkScanTiming::setClock(Clock clock)
{
    // An empty clock is replaced here because now() calls clock_ without testing it.
    clock_ = clock ? std::move(clock) : Clock(steadyMilliseconds);
}

bool TLinkScanTiming::noteChange()
{
    // With changes at 0, 500 and 1900 ms only the first returns true, and the scan stays due at
    // 2000. Until stop() is called, later changes start nothing.
    if (running_)
        return false;
    running_ = true;
    startedAt_ = now();
    return true;
}

TLinkLook LinkLookOf(const TAppOptions& Options)
{
    TLinkLook look;
    look.linkColor = TColor(Options.DefURLFontColor);
    look.bold = Options.DefURLFontBold;
    look.italic = Options.DefURLFontItalic;
    look.underline = Options.DefURLFontUnderline;
    look.strikeOut = Options.DefURLFontStrikeout;
    look.overline = Options.DefURLFontOverline;
    look.plainColor = TColor(Options.DefScribFontColor);
    return look;
}

int LinkScanStyle(StyleSheet& Sheet, int StyleNo, bool ToHypertext, const TLinkLook& Look)
{
    // An empty sheet has no style to copy, so the number goes back unchanged.
    if (Sheet.textStyles.empty())
        return StyleNo;
    // Works on a copy, because other text may use the same style number and must keep its look.
    TextStyle style = Sheet.textStyle(StyleNo);
    if (ToHypertext) {
        style.color = Look.linkColor;
        style.bold = Look.bold;
        style.italic = Look.italic;
        style.underline = Look.underline;
        style.strikeOut = Look.strikeOut;
        style.overline = Look.overline;
        style.hyperlink = true;
    } else {
        style.color = Look.plainColor;
        style.bold = style.italic = style.underline = style.strikeOut = style.overline = false;
        style.hyperlink = false;
    }
    // Cleared in both directions, so text that stops being a link keeps no hover colours from its
    // old style.
    style.hoverColor = clNone;
    style.hoverBackColor = clNone;
    // Equal means equal in look: whether a style is a standard one does not count.
    for (const bool standard : {false, true}) {
        // The flag takes part in the comparison, so both values are tried, the non-standard one
        // first. Without this search each scan would append another equal style.
        style.standard = standard;
        if (const int found = Sheet.findTextStyle(style); found >= 0)
            return found;
    }
    style.standard = false;
    return Sheet.addTextStyle(style);
}

QString LinkClickWord(int ClickMode)
{
    switch (ClickMode) {
    case 1: return QStringLiteral("Left Click");
    case 3: return QStringLiteral("Double Click");
    default: return QStringLiteral("Ctrl+LeftClick");
    }
}

bool ReleaseLaunchesLink(int ClickMode, bool AfterDoubleClick)
{
    // In mode 1 the release that ends a double click is left out, so a double click launches once,
    // on its first release. Modes other than 1 and 3 give false here.
    return (ClickMode == 1 && !AfterDoubleClick) || (ClickMode == 3 && AfterDoubleClick);
}

QString LinkTargetOf(const RichItem& Item)
{
    // A tag wins for every kind of item. An item that is not text and has no tag yields an empty
    // target, never its text.
    if (!Item.tag.isEmpty() || Item.kind != ItemKind::Text)
        return Item.tag;
    return Item.text;
}

int NoteLinkFolderId(const QString& Target, QString* Anchor)
{
    // Cleared before the first return, so a caller gets no stale anchor together with -1.
    if (Anchor)
        Anchor->clear();
    if (!Target.startsWith(kNoteLinkPrefix, Qt::CaseInsensitive))
        return -1;
    QString rest = Target.mid(kNoteLinkPrefix.size());
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        if (Anchor)
            *Anchor = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    const qsizetype query = rest.indexOf(QLatin1Char('&'));
    if (query >= 0)
        rest.truncate(query);
    bool ok = false;
    // An empty, non-numeric or overflowing id fails the conversion and gives -1. A negative number
    // does convert, so callers test for id >= 0.
    const int id = rest.toInt(&ok);
    return ok ? id : -1;
}

QString LinkHint(const QString& ItemHint, const QString& Target, int ClickMode, bool ShowAsTitle,
                 const std::function<QString(int FolderId)>& NoteName)
{
    const QString word = LinkClickWord(ClickMode);
    QString shown = Target;
    if (ShowAsTitle && NoteName) {
        QString anchor;
        const int id = NoteLinkFolderId(Target, &anchor);
        // A target that is no note link keeps its own text as the shown part.
        if (id >= 0) {
            shown = NoteName(id);
            if (!anchor.isEmpty())
                shown += QStringLiteral(" (") + anchor + QLatin1Char(')');
        }
    }
    QString hint = ItemHint + QLatin1Char(' ');
    if (Target.isEmpty())
        hint += word + QStringLiteral(" to launch this hyperlink");
    else
        hint += word + QStringLiteral(" to launch \r\n") + shown;
    return hint + QLatin1Char('|') + word + QStringLiteral(" to launch: ") + shown;
}

QString PictureClassWord(const Picture& Picture)
{
    // The names the picture classes go by, lower case without their first
    // letter ("TPNGObject" gives "pngobject").
    const QString format = Picture.format.toLower();
    if (format == QLatin1String("png"))
        return QStringLiteral("pngobject");
    if (format == QLatin1String("jpeg") || format == QLatin1String("jpg"))
        return QStringLiteral("jpegimage");
    if (format == QLatin1String("gif"))
        return QStringLiteral("gifimage");
    if (format == QLatin1String("bmp"))
        return QStringLiteral("bitmap");
    if (format == QLatin1String("ico"))
        return QStringLiteral("icon");
    if (format == QLatin1String("wmf") || format == QLatin1String("emf"))
        return QStringLiteral("metafile");
    // Other formats keep their name, so "tiff" gives "tiffimage" and an empty format gives
    // "image".
    return format + QStringLiteral("image");
}

QString PictureHint(const QString& ItemHint, const RichItem& Item)
{
    const QSize natural = pictureNaturalSize(Item.picture);
    // Each side falls back to the natural size on its own when the item sets no positive value.
    const int width = Item.width > 0 ? Item.width : natural.width();
    const int height = Item.height > 0 ? Item.height : natural.height();
    return ItemHint + QLatin1Char(' ') + Item.name + QStringLiteral(" (Width: ") + QString::number(width) +
           QStringLiteral("  Height: ") + QString::number(height) + QStringLiteral("  Type: ") +
           PictureClassWord(Item.picture) + QLatin1Char(')');
}

THintParts SplitHint(const QString& Hint)
{
    // Only the first bar splits: "a|b|c" gives "a" and "b|c", and "a|" gives an empty status text.
    const qsizetype bar = Hint.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {Hint, Hint};
    return {Hint.left(bar), Hint.mid(bar + 1)};
}

bool VisitHyperlinkItems(const RichItems& Items, const StyleSheet& Sheet,
                         const std::function<bool(const RichItems& Level, int Index)>& Visit)
{
    for (int n = 0; n < Items.count(); ++n) {
        const RichItem& item = Items[n];
        if (item.kind == ItemKind::Table && item.table) {
            const RichTable& table = *item.table;
            for (int row = 0; row < table.rows(); ++row)
                for (int col = 0; col < table.cols(); ++col) {
                    const RichCell& cell = table.cell(row, col);
                    // Covered cells are passed over. A stop inside a nested table returns true
                    // through every level, so the outer loops end as well.
                    if (!cell.covered && VisitHyperlinkItems(cell.items, Sheet, Visit))
                        return true;
                }
            continue;
        }
        // The empty sheet is tested before the style lookup, which needs at least one style.
        if (item.kind != ItemKind::Text || Sheet.textStyles.empty() || !Sheet.textStyle(item.styleNo).hyperlink)
            continue;
        if (LinkTargetOf(item).isEmpty())
            continue;
        // Visit gets the list that directly holds the item, which may be a cell's list, so Index
        // is valid only within Level.
        if (!Visit(Items, n))
            return true;
    }
    return false;
}

std::vector<THyperlinkRow> CollectHyperlinks(const RichDocument& Document)
{
    std::vector<THyperlinkRow> rows;
    VisitHyperlinkItems(Document.items, Document.style, [&rows](const RichItems& Level, int Index) {
        const QString target = LinkTargetOf(Level[Index]);
        rows.push_back({target, ClassifyLinkText(target)});
        // Returning true each time keeps the walk going to the end of the document.
        return true;
    });
    return rows;
}

QString HyperlinkRowText(const THyperlinkRow& Row, const std::function<QString(int FolderId)>& NoteName)
{
    const int kind = Row.kind;
    if ((kind >= 1 && kind <= 5) || (kind >= 9 && kind <= 13))
        return Row.target;
    if (kind == 8) {
        QString text = Row.target;
        const qsizetype at = text.indexOf(QLatin1String("mailto:"), 0, Qt::CaseInsensitive);
        if (at >= 0)
            text.remove(at, 7);
        return text;
    }
    if (kind == 20) {
        QString text = Row.target;
        const qsizetype at = text.indexOf(QLatin1String("dialer://"), 0, Qt::CaseInsensitive);
        if (at >= 0)
            text.remove(at, 9);
        return text;
    }
    if (kind == 100) {
        const int id = NoteLinkFolderId(Row.target);
        // A bad id or a missing NoteName gives an empty text, not the raw target.
        return id >= 0 && NoteName ? NoteName(id) : QString();
    }
    if (kind >= 101 && kind <= 109)
        return Row.target.section(QLatin1Char(':'), 0, 0);
    return Row.target;
}

int HyperlinkRowIcon(int Kind)
{
    switch (Kind) {
    case 1: case 2: case 3: case 4: case 5: case 9: case 11: case 12: case 13: return 181;
    case 8: return 182;
    case 10: return 358;
    case 20: return 357;
    case 100: case 104: return 394;
    case 101: return 188;
    case 102: return 187;
    case 103: return 194;
    case 105: return 191;
    case 106: return 193;
    case 107: return 190;
    case 108: return 239;
    case 109: return 240;
    // Kind 0, plain unrecognised text, ends here and has no icon.
    default: return -1;
    }
}

QString HyperlinkCopyText(const QStringList& Targets)
{
    QStringList lines;
    // Taken by value, so cutting the prefixes leaves the caller's list as it was.
    for (QString target : Targets) {
        for (const QLatin1String prefix : {QLatin1String("dialer://"), QLatin1String("mailto:")}) {
            const qsizetype at = target.indexOf(prefix, 0, Qt::CaseInsensitive);
            if (at >= 0)
                target.remove(at, prefix.size());
        }
        lines << target;
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString MailtoTarget(const QString& Target)
{
    if (!LooksLikeMailAddress(Target) || Target.contains(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return Target;
    return QStringLiteral("mailto:") + Target;
}
