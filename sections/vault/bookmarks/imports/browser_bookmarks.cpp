// The browsers' bookmark file converters (see browser_bookmarks.h).
#include "sections/vault/bookmarks/imports/browser_bookmarks.h"

#include "sections/vault/bookmarks/imports/tabbed_list.h"

#include <QStringList>

#include <vector>

namespace {

// Trailing blanks (and a stray carriage return) do not count in a first line.
QString withoutTrailingBlanks(const QString& Line)
{
    // Only the end is cut, so a blank in front of the text still counts. The converters rely on
    // this to refuse a first line that starts with a space.
    qsizetype end = Line.size();
    while (end > 0 && Line.at(end - 1).isSpace())
        --end;
    return Line.left(end);
}

bool isNameCharacter(QChar C) { return C.isLetterOrNumber() || C == QLatin1Char('-') || C == QLatin1Char('_'); }

// The characters named by the five entities, and numeric references, in one
// pass from left to right (so "&amp;lt;" stays "&lt;"). Anything else after
// an ampersand is kept as it stands.
QString decodeReferences(const QString& Text)
{
    // Each name includes its ampersand and semicolon, so "&lt" without the semicolon matches
    // nothing here and stays as text.
    static const struct {
        const char* Name;
        char16_t Character;
    } entities[] = {{"&nbsp;", 0x00A0}, {"&amp;", u'&'}, {"&lt;", u'<'}, {"&gt;", u'>'}, {"&quot;", u'"'}};
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size();) {
        if (Text.at(i) != QLatin1Char('&')) {
            out.append(Text.at(i++));
            continue;
        }
        bool done = false;
        for (const auto& entity : entities) {
            const QLatin1String name(entity.Name);
            // Near the end of the text mid() gives a shorter piece, which equals no name, so no
            // bounds check is needed. After a match i stands behind the whole entity: "&amp;lt;"
            // gives "&", then "lt;" is copied as plain characters.
            if (QStringView(Text).mid(i, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
                // A no-break space reads as a blank, as a browser shows it.
                out.append(entity.Character == 0x00A0 ? QChar(u' ') : QChar(entity.Character));
                i += name.size();
                done = true;
                break;
            }
        }
        if (!done && i + 2 < Text.size() && Text.at(i + 1) == QLatin1Char('#')) {
            const bool hex = Text.at(i + 2) == QLatin1Char('x') || Text.at(i + 2) == QLatin1Char('X');
            // For "&#x263A;" at i = 0 the digits start at 3 and end at 7, the code is 0x263A, and
            // with the semicolon at 7 the scan goes on at 8.
            qsizetype end = i + (hex ? 3 : 2);
            const qsizetype digits = end;
            const auto digit = [hex](QChar C) {
                const char16_t u = C.unicode();
                return (u >= u'0' && u <= u'9') || (hex && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')));
            };
            // Eight hexadecimal digits are the most that fit the 32 bits of a uint, so the
            // conversion below cannot overflow.
            while (end < Text.size() && end - digits < 8 && digit(Text.at(end)))
                ++end;
            bool ok = false;
            const uint code = end > digits ? Text.mid(digits, end - digits).toUInt(&ok, hex ? 16 : 10) : 0;
            // Zero, the surrogate range and values above 0x10FFFF name no character. Then done
            // stays false, the ampersand alone is copied, and the rest of the reference follows as
            // ordinary text.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t character = code;
                // A code above 0xFFFF becomes two QChars (a surrogate pair), which a single QChar
                // could not hold.
                out.append(QString::fromUcs4(&character, 1));
                // The closing semicolon is optional and is swallowed when present: "&#65 b" gives
                // "A b".
                i = end < Text.size() && Text.at(end) == QLatin1Char(';') ? end + 1 : end;
                done = true;
            }
        }
        if (!done)
            out.append(Text.at(i++));
    }
    return out;
}

// The characters outside "<...>", and the text of each tag.
void splitTags(const QString& Line, QString& Outside, QStringList& Tags)
{
    bool inTag = false;
    for (const QChar c : Line) {
        if (!inTag && c == QLatin1Char('<')) {
            inTag = true;
            // The empty string must be there first, since the characters that follow are appended
            // to Tags.last(). A tag still open at the end of the line keeps the text gathered so
            // far.
            Tags.append(QString());
        } else if (inTag && c == QLatin1Char('>')) {
            inTag = false;
        } else if (inTag) {
            Tags.last().append(c);
        } else {
            Outside.append(c);
        }
    }
}

// The value of attribute Name in one tag's text; no value when it has none.
std::optional<QString> attributeIn(const QString& Tag, const QString& Name)
{
    // A hit that fails a check below moves the search one character on. In DATA-HREF="x" HREF="y"
    // the first hit is refused for the "-" before it and the second gives y.
    for (qsizetype at = Tag.indexOf(Name, 0, Qt::CaseInsensitive); at >= 0;
         at = Tag.indexOf(Name, at + 1, Qt::CaseInsensitive)) {
        // The whole attribute name, not the end of another one.
        if (at > 0 && isNameCharacter(Tag.at(at - 1)))
            continue;
        qsizetype i = at + Name.size();
        while (i < Tag.size() && Tag.at(i).isSpace())
            ++i;
        // The equals sign must follow the name, blanks aside, so HREFLANG= is not taken for HREF.
        if (i >= Tag.size() || Tag.at(i) != QLatin1Char('='))
            continue;
        ++i;
        while (i < Tag.size() && Tag.at(i).isSpace())
            ++i;
        // The attribute is there but has nothing after its equals sign. This answers an empty
        // value, not nullopt, so the caller stops looking.
        if (i >= Tag.size())
            return QString();
        const QChar first = Tag.at(i);
        if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
            // A quoted value runs to its own closing quote (or the tag's end).
            const qsizetype end = Tag.indexOf(first, i + 1);
            // In HREF="ab" the quotes stand at 5 and 8, so 8 - 5 - 1 = 2 characters are taken.
            // Without a closing quote, -1 makes mid() take the rest of the tag.
            return Tag.mid(i + 1, end < 0 ? -1 : end - i - 1);
        }
        // A bare value ends at the first character that is neither a letter, a digit nor one of
        // the listed signs.
        qsizetype end = i;
        while (end < Tag.size() && (Tag.at(end).isLetterOrNumber() || QStringView(u"-./:\\_").contains(Tag.at(end))))
            ++end;
        return Tag.mid(i, end - i);
    }
    return std::nullopt;
}

}  // namespace

QString HtmlLineText(const QString& Line)
{
    // Tags are split off before references are decoded, so a "<" written as "&lt;" is never taken
    // for the start of a tag.
    QString outside;
    QStringList tags;
    splitTags(Line, outside, tags);
    return decodeReferences(outside).trimmed();
}

QString HtmlLineAttribute(const QString& Line, const QString& Name)
{
    QString outside;
    QStringList tags;
    splitTags(Line, outside, tags);
    // The first tag that has the attribute decides, even when its value is empty. Without any such
    // tag the answer is an empty string, which IsImportedBookmarkAddress refuses.
    for (const QString& tag : tags)
        if (const std::optional<QString> value = attributeIn(tag, Name))
            return decodeReferences(*value).trimmed();
    return {};
}

std::optional<QByteArray> ConvertNetscapeBookmarkText(const QByteArray& File)
{
    const std::vector<QString> lines = DecodeTextLines(File);
    if (lines.empty() || withoutTrailingBlanks(lines.front()) != QLatin1String(kNetscapeFirstLine))
        return std::nullopt;
    TTabbedListWriter list(QString::fromLatin1(kNetscapeListName));
    // Depth 0 belongs to the list's own first line. The file's outer "<DL>" raises it to 1 before
    // the first items come.
    int depth = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.contains(QLatin1String("<DT><H3"))) {
            list.Folder(depth, HtmlLineText(line));
        } else if (line.contains(QLatin1String("<DT><A HREF"))) {
            const QString address = HtmlLineAttribute(line, QStringLiteral("HREF"));
            if (IsImportedBookmarkAddress(address))
                list.Bookmark(depth, address, HtmlLineText(line));
        }
        // The depth changes only after the line's item is written, so an item sharing its line
        // with "<DL>" keeps the outer depth. Both tests run on each line: "<DL><p></DL><p>", an
        // empty folder, goes up one and back.
        if (line.contains(QLatin1String("<DL>")))
            ++depth;
        // Surplus "</DL>" tags stop at 0, so later items cannot get a negative depth.
        if (line.contains(QLatin1String("</DL>")))
            depth = qMax(0, depth - 1);
    }
    return list.Bytes();
}

std::optional<QByteArray> ConvertOperaHotlistText(const QByteArray& File)
{
    const std::vector<QString> lines = DecodeTextLines(File);
    if (lines.empty() || withoutTrailingBlanks(lines.front()) != QLatin1String(kOperaFirstLine))
        return std::nullopt;
    TTabbedListWriter list(QString::fromLatin1(kOperaListName));
    // Level 1 is directly below the list's first line, so entries outside all folders are written
    // there.
    int level = 1;
    bool inFolder = false, inUrl = false;
    QString name;
    // The leading tab is part of each key. It keeps "DISPLAY URL=" and "SHORT NAME=" lines from
    // matching, because there a blank stands before the word.
    const QLatin1String nameKey("\tNAME="), urlKey("\tURL=");
    for (size_t i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.contains(QLatin1String("#FOLDER"))) {
            inFolder = true;
            inUrl = false;
            // The level is raised before the folder's name is known, which is why the name is
            // written at level - 1. The first folder sets level 2, stands at 1 itself, and its
            // entries follow at 2.
            ++level;
        } else if (line.contains(QLatin1String("#URL"))) {
            inFolder = false;
            inUrl = true;
        } else if (const qsizetype at = line.indexOf(nameKey); at >= 0) {
            name = line.mid(at + nameKey.size());
            if (inFolder)
                list.Folder(level - 1, name);
        } else if (const qsizetype url = line.indexOf(urlKey); url >= 0) {
            // Written at the address line, with the entry's name read before it.
            if (inUrl)
                list.Bookmark(level, line.mid(url + urlKey.size()), name);
        } else if (line == QLatin1String("-")) {
            // A "-" closes the innermost folder, and a surplus one leaves the level at 1.
            level = qMax(1, level - 1);
        }
        // A "SHORT NAME=" line adds nothing: its entry's line is written.
    }
    return list.Bytes();
}
