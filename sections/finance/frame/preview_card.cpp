// The record card's preview (see preview_card.h).
#include "sections/finance/frame/preview_card.h"

#include "app/settings/list_files.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/utils/date_texts.h"
#include "base/dataset/field_type.h"

#include <QLocale>

#include <QPainter>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

// Turns a template and a record's field values into the HTML of a preview card and supplies the
// pictures that HTML names. Template lines go through FillPreviewTokens, which escapes the values,
// or directly through FillPreviewTokensHtml, which does the replacing for both. PreviewFieldText
// can provide the value of a table column. The finished page goes to
// TPreviewCardDocument::SetCardHtml, which records the picture sizes that PictureFor looks up when
// the document asks loadResource for an image. Thumbnail should be set before the page is, since
// the pictures are made from it on request.
QString EscapePreviewText(const QString& Value)
{
    QString text;
    text.reserve(Value.size());
    // Each character is handled once and the result is built separately, so the "&" of an inserted
    // reference is not escaped again: "a<b" becomes "a&lt;b". A line feed passes unchanged, so a
    // CR LF pair gives one break and a newline that HTML treats as a space.
    for (QChar c : Value) {
        switch (c.unicode()) {
        case '&': text += QStringLiteral("&amp;"); break;
        case '<': text += QStringLiteral("&lt;"); break;
        case '>': text += QStringLiteral("&gt;"); break;
        case '"': text += QStringLiteral("&quot;"); break;
        case '\'': text += QStringLiteral("&#39;"); break;
        case '\r': text += QStringLiteral("<br>"); break;
        default: text += c;
        }
    }
    return text;
}

QString FillPreviewTokens(const QStringList& Lines, const std::function<QString(const QString& Token)>& NameOf,
                          const std::function<QString(const QString& Name)>& FieldText,
                          Qt::CaseSensitivity TokenCase, const std::function<bool(const QString& Name)>& IsMarkup)
{
    return FillPreviewTokensHtml(
        Lines, NameOf,
        [&FieldText, &IsMarkup](const QString& Name) {
            const QString value = FieldText(Name);
            // IsMarkup may be unset, and calling an empty std::function throws, so it is tested
            // first. Without it every value is escaped.
            return IsMarkup && IsMarkup(Name) ? value : EscapePreviewText(value);
        },
        TokenCase);
}

QString FillPreviewTokensHtml(const QStringList& Lines, const std::function<QString(const QString& Token)>& NameOf,
                              const std::function<QString(const QString& Name)>& FieldHtml,
                              Qt::CaseSensitivity TokenCase)
{
    static const QString start = QStringLiteral("|~Field=");
    QStringList out;
    for (QString line : Lines) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = line.indexOf(start, from, TokenCase);
            if (at < 0)
                break;
            // The search starts one past the token's own opening bar, which would otherwise be
            // found as the closing one.
            const qsizetype end = line.indexOf(QLatin1Char('|'), at + 1);
            if (end < 0)
                break;
            const qsizetype body = at + start.size();
            const QString text = FieldHtml(NameOf(line.mid(body, end - body)));
            line.replace(at, end - at + 1, text);
            // In "a|~Field=Name|b" the token starts at 1, its name at 9 and its closing bar is at
            // 13. Putting in "Bob" replaces 13 characters, gives "aBobb" and continues the search
            // at 4, just behind the value.
            from = at + text.size();
        }
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

QString PreviewFieldText(const TVelmDBTable& Table, const QString& Column,
                         const std::function<QString(const QString& Memo)>& MemoText)
{
    const std::string name = Column.toStdString();
    if (!Table.FieldExists(name))
        return QStringLiteral("Unknown Field:") + Column;
    switch (TFieldType(Table.GetFieldType(name))) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return Table.GetAsWideString(name);
    case ftFloat:
    // The default locale sets the separators, so 1234.5 reads "1,234.50" under US English
    // settings.
    case ftCurrency: return QLocale().toString(Table.GetAsFloat(name), 'f', 2);
    case ftDate:
    case ftDateTime: {
        const double value = Table.GetAsDateTime(name);
        return value > 1 ? DateTimeToDisplayText(value) : QString();
    }
    case ftMemo:
    // Without a MemoText function the stored memo text is returned unchanged.
    case ftFmtMemo: return MemoText ? MemoText(Table.GetWideMemo(name)) : Table.GetWideMemo(name);
    default: return Table.GetAsWideString(name);
    }
}

QStringList ReadPreviewTemplateLines(const QString& Path)
{
    QStringList lines;
    ReadListFile(Path, lines);
    return lines;
}

QString MissingPreviewTemplatePage(const QString& TemplatePath)
{
    // The window and window-text system colours as the palette resolves them.
    return QStringLiteral("<body bgcolor=\"%1\" text=\"%2\" leftmargin=20 marginwidth=20><p><font "
                          "size=2>Preview Card file<br><b>%3</b><br>cannot be found.<br>It is not in its default "
                          "location.<br></p></body>")
        .arg(ToQColor(ThemePalette.Window).name(), ToQColor(ThemePalette.WindowText).name(),
             EscapePreviewText(TemplatePath));
}

QImage PreviewPlaceholderPicture(QSize Size)
{
    // At least one pixel each way is kept, because QPainter cannot paint on a null image.
    QImage picture(Size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QPen pen(Qt::black, 1, Qt::DotLine);
    painter.setPen(pen);
    // A one-pixel outline covers one pixel more than the width and height given. For a picture 100
    // wide, 99 draws on columns 0 to 99 and keeps the right edge visible.
    painter.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    return picture;
}

void TPreviewCardDocument::SetCardHtml(const QString& Html)
{
    // Sizes from the previous card must not apply to this one. They are gathered again before
    // setHtml, because the document may ask for pictures from then on.
    FSizes.clear();
    static const QRegularExpression image(QStringLiteral("<img\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression source(QStringLiteral("\\bsrc\\s*=\\s*[\"']?([^\"'\\s>]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression width(QStringLiteral("\\bwidth\\s*=\\s*[\"']?(\\d+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression height(QStringLiteral("\\bheight\\s*=\\s*[\"']?(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (auto it = image.globalMatch(Html); it.hasNext();) {
        const QString tag = it.next().captured(0);
        const QRegularExpressionMatch src = source.match(tag);
        if (!src.hasMatch())
            continue;
        const QRegularExpressionMatch w = width.match(tag), h = height.match(tag);
        // A tag without a width or height counts as 100 in that direction. When two tags share a
        // source, the later one's size replaces the earlier one's.
        FSizes.insert(src.captured(1), QSize(w.hasMatch() ? w.captured(1).toInt() : 100,
                                             h.hasMatch() ? h.captured(1).toInt() : 100));
    }
    // Every item's picture has the same source: the one cached for the item
    // shown before goes first.
    clear();
    setHtml(Html);
}

QImage TPreviewCardDocument::PictureFor(const QString& Source) const
{
    // FF D8 are the bytes a JPEG stream begins with. Data that starts so but does not decode falls
    // through to the placeholder.
    if (Source.contains(FImageSource) && Thumbnail.startsWith("\xFF\xD8")) {
        QImage picture;
        if (picture.loadFromData(Thumbnail, "JPEG"))
            return picture;
    }
    const QSize size = FSizes.value(Source, QSize(100, 100));
    // The sizes come from the page's text, so they are limited here. At 4096 by 4096 with four
    // bytes a pixel, the picture already takes 64 MiB.
    return PreviewPlaceholderPicture(QSize(std::clamp(size.width(), 1, 4096), std::clamp(size.height(), 1, 4096)));
}

QVariant TPreviewCardDocument::loadResource(int Type, const QUrl& Name)
{
    // Other kinds of resource get an empty answer and are not passed to the base class, whose own
    // loading is thereby left out.
    if (Type != QTextDocument::ImageResource)
        return {};
    // The bars of the source reach here percent-encoded.
    return PictureFor(QUrl::fromPercentEncoding(Name.toString(QUrl::FullyEncoded).toUtf8()));
}
