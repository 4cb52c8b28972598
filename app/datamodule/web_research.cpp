// The web research list and the query encoding (see web_research.h).
#include "app/datamodule/web_research.h"

#include "app/settings/app_settings.h"
#include "base/codepage/codepage.h"

#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Compares byte ranges instead of using isalnum, whose answer depends on the locale; a byte of a
// multi-byte UTF-8 sequence is 0x80 or more and never matches.
bool keptAsIs(unsigned char Byte)
{
    return (Byte >= '0' && Byte <= '9') || (Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') ||
           Byte == '*' || Byte == '-' || Byte == '.' || Byte == '=' || Byte == '@' || Byte == '_';
}

// A byte order mark decides the encoding first and is cut off, as it would otherwise end up in the
// first entry's name. Bytes without a UTF-16 mark go to decodeUtf8OrAnsi.
QString decodeListBytes(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(Bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(Bytes.mid(2));
    }
    const QByteArray body = Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes;
    const std::u16string text = decodeUtf8OrAnsi(std::string_view(body.constData(), size_t(body.size())));
    return QString::fromStdU16String(text);
}

// The stable sort keeps the file's order among names that differ only in case; entries without a
// name come first, also in file order.
void sortByName(std::vector<TWebResearchEntry>& Entries)
{
    std::stable_sort(Entries.begin(), Entries.end(), [](const TWebResearchEntry& A, const TWebResearchEntry& B) {
        return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0;
    });
}

}  // namespace

// Works on UTF-8 bytes, not characters, so one character can give several escapes: e acute is C3
// A9 and becomes "%C3%A9". The reserve covers the worst case of three characters a byte.
QString URLEncodeText(const QString& Text)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = Text.toUtf8();
    QString encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // char may be signed, and a negative value shifted right would index outside kHex; as
        // unsigned, 0xC3 gives the digits 12 and 3, "C3".
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            encoded += QLatin1Char('+');
        else if (keptAsIs(byte))
            encoded += QLatin1Char(char(byte));
        else {
            encoded += QLatin1Char('%');
            encoded += QLatin1Char(kHex[byte >> 4]);
            encoded += QLatin1Char(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

std::vector<TWebResearchEntry> ParseWebResearchList(const QByteArray& Bytes)
{
    std::vector<TWebResearchEntry> entries;
    const QStringList lines = decodeListBytes(Bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming removes the "\r" of a CRLF line end and also any trailing blank, which would
        // otherwise be taken as the divider and leave the address empty.
        line = line.trimmed();
        // An empty line offers nothing to research.
        if (line.isEmpty())
            continue;
        // A line without a blank is an address without a name.
        const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
        entries.push_back(space < 0 ? TWebResearchEntry{QString(), line}
                                    : TWebResearchEntry{line.left(space).trimmed(), line.mid(space + 1)});
    }
    sortByName(entries);
    return entries;
}

std::vector<TWebResearchEntry> DefaultWebResearchList()
{
    std::vector<TWebResearchEntry> entries{
        {QStringLiteral("Answers"), QStringLiteral("https://www.answers.com/search/{TEXT}")},
        {QStringLiteral("Google"), QStringLiteral("https://www.google.com/search?q={TEXT}")},
        {QStringLiteral("Wikipedia"), QStringLiteral("https://en.wikipedia.org/wiki/{TEXT}")},
        {QStringLiteral("Yahoo"), QStringLiteral("https://search.yahoo.com/search?p={TEXT}")},
    };
    sortByName(entries);
    return entries;
}

// Only a missing file gives the built-in services. A file that can't be opened, or that has no
// lines with text, gives an empty list.
std::vector<TWebResearchEntry> ReadWebResearchList(const QString& FileName)
{
    QFile file(FileName);
    if (!file.exists())
        return DefaultWebResearchList();
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseWebResearchList(file.readAll());
}

QString WebResearchFileName()
{
    return QDir(DataFilesFolder()).filePath(QStringLiteral("WebResearch.txt"));
}

QString WebResearchAddress(const TWebResearchEntry& Entry, const QString& Text)
{
    // The first "{TEXT}" only.
    QString address = Entry.Address;
    // An address without the placeholder is returned unchanged. The 6 below is the length of
    // "{TEXT}" and must follow it if the placeholder changes.
    const qsizetype at = address.indexOf(QLatin1String("{TEXT}"));
    if (at >= 0)
        address.replace(at, 6, URLEncodeText(Text));
    return address;
}

QString WebResearchCaption(const QString& Text)
{
    QString shown = Text.trimmed();
    // Exactly 40 characters stay whole; 41 become 40 and the dots. Only the caption is trimmed and
    // cut, as WebResearchAddress encodes the text it is given in full.
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    return QStringLiteral("Research \"%1\" on the Web").arg(shown);
}
