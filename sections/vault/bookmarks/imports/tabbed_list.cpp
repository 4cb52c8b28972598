// The tab-indented bookmark list (see tabbed_list.h).
#include "sections/vault/bookmarks/imports/tabbed_list.h"

#include "base/codepage/codepage.h"

#include <string_view>

namespace {

// Each control character is replaced by one blank, so the length stays the same. Character 2, the
// separator, is below 0x20 and is replaced too, so it cannot come in with a name, address or
// title.
QString oneLine(const QString& Text)
{
    QString text = Text;
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return text;
}

QString decodeLine(std::string_view Bytes)
{
    // The encoding is chosen for each line by itself, so one badly encoded line does not change
    // how its neighbours are read.
    const std::u16string text = decodeUtf8OrAnsi(Bytes);
    return QString::fromStdU16String(text);
}

}  // namespace

// The top line is written at once, so a list has its first line, at depth 0, even when no item
// follows.
TTabbedListWriter::TTabbedListWriter(const QString& FirstLine) { line(0, oneLine(FirstLine)); }

void TTabbedListWriter::Folder(int Depth, const QString& Name) { line(Depth, oneLine(Name)); }

void TTabbedListWriter::Bookmark(int Depth, const QString& URL, const QString& Title)
{
    // Both parts are cleaned before they are joined. Cleaning the joined text would turn the
    // separator into a blank.
    line(Depth, oneLine(URL) + kTabbedListSeparator + oneLine(Title));
}

void TTabbedListWriter::line(int Depth, const QString& Text)
{
    // A negative depth is written as 0, without tabs.
    FBytes.append(QByteArray(qMax(0, Depth), '\t'));
    FBytes.append(Text.toUtf8());
    FBytes.append("\r\n");
    ++FLines;
}

TTabbedLine ParseTabbedLine(const QString& Line)
{
    TTabbedLine parsed;
    qsizetype start = 0;
    while (start < Line.size() && Line.at(start) == QLatin1Char('\t'))
        ++start;
    parsed.Depth = int(start);
    const QString text = Line.mid(start);
    parsed.IsBookmark = text.contains(QLatin1String("://")) || text.contains(QLatin1String("www."));
    if (!parsed.IsBookmark) {
        parsed.Name = text;
        return parsed;
    }
    const qsizetype separator = text.indexOf(kTabbedListSeparator);
    // A separator at 0 means an empty part before it, so the text after it is the address. With -1
    // there is none and the whole text is the address. Both leave the title empty.
    if (separator <= 0) {
        parsed.URL = separator == 0 ? text.mid(1) : text;
    } else {
        parsed.URL = text.left(separator);
        parsed.Title = text.mid(separator + 1);
    }
    return parsed;
}

std::vector<QString> DecodeTextLines(const QByteArray& Bytes)
{
    std::vector<QString> lines;
    std::string_view rest(Bytes.constData(), size_t(Bytes.size()));
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    while (!rest.empty()) {
        size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        lines.push_back(decodeLine(line));
        // The last line has no line end. Without this stop, npos + 1 would wrap to 0, nothing
        // would be removed and the loop would never finish.
        if (end == std::string_view::npos)
            break;
        // CR LF counts as one line end. In "a\r\nb" end moves from 1 to 2, and removing 3 bytes
        // leaves "b".
        if (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n')
            ++end;
        rest.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<TTabbedLine> ReadTabbedList(const QByteArray& Bytes)
{
    std::vector<TTabbedLine> lines;
    const std::vector<QString> texts = DecodeTextLines(Bytes);
    for (size_t i = 0; i < texts.size(); ++i) {
        // The first line is kept even when empty because its place gives it its meaning: it names
        // the receiving folder.
        if (i > 0 && texts[i].isEmpty())
            continue;
        lines.push_back(ParseTabbedLine(texts[i]));
    }
    return lines;
}

bool IsImportedBookmarkAddress(const QString& URL)
{
    const QString address = URL.trimmed();
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (address.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    return false;
}
