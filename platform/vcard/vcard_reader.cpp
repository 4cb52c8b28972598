// Reading vCard text (see vcard_reader.h).
#include "platform/vcard/vcard_reader.h"

#include "base/codepage/charsetmap.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"
#include "platform/mime/mime_decode.h"

#include <QBuffer>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

struct TProperty {
    QByteArray Name;                 // upper case, without a group
    QList<QByteArray> Types;         // upper case
    QByteArray Encoding;             // upper case
    QByteArray Charset;
    QByteArray SortAs;
    bool Pref = false;
    QByteArray Value;                // raw bytes after the colon
};

QByteArray unquoted(QByteArray Text)
{
    Text = Text.trimmed();
    if (Text.size() >= 2 && Text.startsWith('"') && Text.endsWith('"'))
        Text = Text.mid(1, Text.size() - 2);
    return Text;
}

// Splits at Separator outside double quotes.
QList<QByteArray> splitOutsideQuotes(const QByteArray& Text, char Separator)
{
    QList<QByteArray> parts;
    QByteArray part;
    bool quoted = false;
    for (char c : Text) {
        if (c == '"')
            quoted = !quoted;
        if (c == Separator && !quoted) {
            parts.append(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.append(part);
    return parts;
}

void addTypes(TProperty& Property, const QByteArray& Values)
{
    for (const QByteArray& value : splitOutsideQuotes(unquoted(Values), ','))
        if (!value.trimmed().isEmpty())
            Property.Types.append(value.trimmed().toUpper());
}

// "[group.]NAME;param;...:value"; false for a line without a colon.
bool parseLine(const QByteArray& Line, TProperty& Property)
{
    int colon = -1;
    bool quoted = false;
    for (int i = 0; i < Line.size(); ++i) {
        if (Line[i] == '"')
            quoted = !quoted;
        else if (Line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon <= 0)
        return false;
    const QList<QByteArray> head = splitOutsideQuotes(Line.left(colon), ';');
    QByteArray name = head[0].trimmed();
    const int dot = name.lastIndexOf('.');
    if (dot >= 0)
        name = name.mid(dot + 1);
    if (name.isEmpty())
        return false;
    Property.Name = name.toUpper();
    Property.Value = Line.mid(colon + 1);
    for (int i = 1; i < head.size(); ++i) {
        const QByteArray parameter = head[i].trimmed();
        const int equals = parameter.indexOf('=');
        if (equals < 0) {
            // vCard 2.1 names a type or an encoding alone.
            const QByteArray bare = parameter.toUpper();
            if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT")
                Property.Encoding = bare;
            else if (!bare.isEmpty())
                Property.Types.append(bare);
            continue;
        }
        const QByteArray key = parameter.left(equals).trimmed().toUpper();
        const QByteArray value = parameter.mid(equals + 1);
        if (key == "TYPE")
            addTypes(Property, value);
        else if (key == "ENCODING")
            Property.Encoding = unquoted(value).toUpper();
        else if (key == "CHARSET")
            Property.Charset = unquoted(value);
        else if (key == "SORT-AS")
            Property.SortAs = unquoted(value);
        else if (key == "PREF")
            Property.Pref = true;
    }
    if (Property.Pref && !Property.Types.contains("PREF"))
        Property.Types.append("PREF");
    return true;
}

QString decodeText(const QByteArray& Bytes, const QByteArray& Charset, bool Utf8Card)
{
    if (!Charset.isEmpty()) {
        const int32_t codePage = CharsetToCodePage(std::string_view(Charset.constData(), size_t(Charset.size())));
        if (codePage == kUtf8CodePage && isValidUtf8(std::string_view(Bytes.constData(), size_t(Bytes.size()))))
            return QString::fromUtf8(Bytes);
        if (codePage != kUtf8CodePage && IsConvertibleCodePage(codePage))
            return QString::fromStdU16String(
                CodePageStringToWide(std::string_view(Bytes.constData(), size_t(Bytes.size())), codePage));
    }
    // 3.0 and 4.0 cards are UTF-8 by definition; 2.1 cards name no
    // character set of their own, so only bytes that are valid UTF-8 are
    // taken as such.
    if (Utf8Card)
        return QString::fromUtf8(Bytes);
    return QString::fromStdU16String(decodeUtf8OrAnsi(std::string_view(Bytes.constData(), size_t(Bytes.size()))));
}

// The value's bytes with the transfer encoding undone.
QByteArray valueBytes(const TProperty& Property)
{
    if (Property.Encoding == "QUOTED-PRINTABLE") {
        QByteArray decoded = DecodeQuotedPrintable(Property.Value);
        decoded.replace("\r\n", "\n");
        decoded.replace("\n", "\r\n");
        return decoded;
    }
    if (Property.Encoding == "BASE64" || Property.Encoding == "B")
        return QByteArray::fromBase64(Property.Value);
    return Property.Value;
}

// Splits a structured or list value at each Separator not escaped by a
// backslash; the parts keep their escapes.
QStringList splitRaw(const QString& Text, QChar Separator)
{
    QStringList parts;
    QString part;
    for (int i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\\' && i + 1 < Text.size()) {
            part += c;
            part += Text[++i];
            continue;
        }
        if (c == Separator) {
            parts.append(part);
            part.clear();
            continue;
        }
        part += c;
    }
    parts.append(part);
    return parts;
}

// Undoes the escapes; a backslash before anything else stays as it stands.
QString plainValue(const QString& Text)
{
    QString plain;
    plain.reserve(Text.size());
    for (int i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\\' && i + 1 < Text.size()) {
            const QChar next = Text[i + 1];
            if (next == u'n' || next == u'N') {
                plain += QStringLiteral("\r\n");
                ++i;
                continue;
            }
            if (next == u'\\' || next == u',' || next == u';' || next == u':') {
                plain += next;
                ++i;
                continue;
            }
        }
        plain += c;
    }
    return plain;
}

// The parts of a structured value, unescaped.
QStringList splitEscaped(const QString& Text, QChar Separator)
{
    QStringList parts = splitRaw(Text, Separator);
    for (QString& part : parts)
        part = plainValue(part);
    return parts;
}

double birthdayOf(const QString& Text)
{
    static const QRegularExpression date(QStringLiteral("^\\s*(\\d{4})-?(\\d{2})-?(\\d{2})"));
    const QRegularExpressionMatch match = date.match(Text);
    if (!match.hasMatch())
        return 0;
    TDateTime value = 0;
    if (!TryEncodeDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(), value))
        return 0;
    return value;
}

// Text without NUL and the other control characters but tab, CR and LF:
// a NUL would cut the value short wherever it is stored or shown.
QString withoutControls(QString Text)
{
    Text.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\t' && c != u'\r' && c != u'\n';
    });
    return Text;
}

QString decodedValue(const QByteArray& Bytes, const QByteArray& Charset, bool Utf8Card)
{
    return withoutControls(decodeText(Bytes, Charset, Utf8Card));
}

void applyProperty(TVCard& Card, const TProperty& Property, bool Utf8Card)
{
    const QString text = decodedValue(valueBytes(Property), Property.Charset, Utf8Card);
    const QByteArray& name = Property.Name;
    if (name == "VERSION") {
        Card.Version = text.trimmed();
    } else if (name == "N") {
        const QStringList raw = splitRaw(text, u';');
        Card.FamilyName = plainValue(raw.value(0));
        Card.GivenName = plainValue(raw.value(1));
        Card.AdditionalNames.clear();
        for (const QString& additional : splitEscaped(raw.value(2), u','))
            if (!additional.isEmpty())
                Card.AdditionalNames.append(additional);
        Card.Prefix = plainValue(raw.value(3));
        Card.Suffix = plainValue(raw.value(4));
        if (!Property.SortAs.isEmpty())
            Card.SortString = plainValue(decodedValue(Property.SortAs, Property.Charset, Utf8Card));
    } else if (name == "FN") {
        Card.FormattedName = plainValue(text);
    } else if (name == "SORT-STRING") {
        Card.SortString = plainValue(text);
    } else if (name == "NICKNAME") {
        for (const QString& nick : splitEscaped(text, u','))
            if (!nick.trimmed().isEmpty())
                Card.NickNames.append(nick.trimmed());
    } else if (name == "ORG") {
        Card.Organization = splitEscaped(text, u';').value(0);
    } else if (name == "TITLE") {
        Card.Title = plainValue(text);
    } else if (name == "ROLE") {
        Card.Role = plainValue(text);
    } else if (name == "NOTE") {
        Card.Notes.append(plainValue(text));
    } else if (name == "ADR") {
        const QStringList parts = splitEscaped(text, u';');
        TVCardAddress address;
        address.PostOfficeBox = parts.value(0);
        address.Extended = parts.value(1);
        address.Street = parts.value(2);
        address.Locality = parts.value(3);
        address.Region = parts.value(4);
        address.PostalCode = parts.value(5);
        address.Country = parts.value(6);
        for (const QByteArray& type : Property.Types)
            address.Types.append(QString::fromLatin1(type));
        Card.Addresses.push_back(address);
    } else if (name == "TEL") {
        TVCardTelephone telephone;
        telephone.Number = plainValue(text).trimmed();
        if (telephone.Number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            telephone.Number = telephone.Number.mid(4);
        for (const QByteArray& type : Property.Types)
            telephone.Types.append(QString::fromLatin1(type));
        Card.Telephones.push_back(telephone);
    } else if (name == "EMAIL") {
        Card.Emails.append(plainValue(text).trimmed());
    } else if (name == "URL") {
        Card.Urls.append(plainValue(text).trimmed());
    } else if (name == "BDAY") {
        Card.Birthday = birthdayOf(text);
    }
}

bool isQuotedPrintable(QByteArrayView Head)
{
    return Head.toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

// The properties the contacts read. Every other one (PHOTO, LOGO, SOUND,
// KEY, X-...) is passed over as it is read: a phone's photo of several
// megabytes is neither joined in memory nor counted against a card's bounds.
bool isKeptProperty(QByteArrayView Name)
{
    static const char* const kKept[] = {"BEGIN", "END",   "VERSION", "N",   "FN",    "SORT-STRING",
                                        "NICKNAME", "ORG", "TITLE", "ROLE", "NOTE", "ADR",
                                        "TEL", "EMAIL", "URL", "BDAY"};
    for (const char* kept : kKept)
        if (Name.compare(QByteArrayView(kept), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The head of a physical line up to its first colon outside quotes; empty
// when the line has none.
QByteArrayView headOf(QByteArrayView Line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < Line.size(); ++i) {
        if (Line[i] == '"')
            quoted = !quoted;
        else if (Line[i] == ':' && !quoted)
            return Line.first(i);
    }
    return {};
}

// The name a line's head gives its property, without a group.
QByteArrayView nameOf(QByteArrayView Head)
{
    qsizetype semicolon = Head.indexOf(';');
    QByteArrayView name = semicolon < 0 ? Head : Head.first(semicolon);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0)
        name = name.sliced(dot + 1);
    return name.trimmed();
}

// One logical line: folded continuations joined, and quoted-printable
// values whose line ends with "=" joined to the next line. A property the
// contacts do not read keeps no text (PassedOver).
struct TLogicalLine {
    QByteArray Text;
    qsizetype FileBytes = 0;
    bool PassedOver = false;
};

// The logical lines of a file one at a time, read from its device as they
// come: a physical line is taken in pieces, so neither a line of any length
// nor the file is ever held whole. What a kept line holds stops one byte
// past kMaxVCardLineBytes, enough to refuse its card.
class TLineReader {
public:
    explicit TLineReader(QIODevice& Source) : device(Source) {}

    bool Next(TLogicalLine& Line)
    {
        if (device.atEnd())
            return false;
        Line.FileBytes = 0;
        Line.Text.clear();
        const QByteArray head = nextHead();
        Line.PassedOver = !head.isEmpty() && !isKeptProperty(nameOf(head));
        const bool quotedPrintable = !head.isEmpty() && isQuotedPrintable(head);
        char last = readPhysical(Line);
        for (;;) {
            char next = 0;
            if (device.atEnd() || device.peek(&next, 1) != 1)
                break;
            if (next == ' ' || next == '\t') {
                // A folded continuation, joined without its first blank.
                device.getChar(&next);
                ++Line.FileBytes;
            } else if (quotedPrintable && last == '=') {
                // A quoted-printable soft line break.
                put(Line, "\r\n");
            } else {
                break;
            }
            last = readPhysical(Line);
        }
        return true;
    }

private:
    static constexpr qint64 kPiece = 64 * 1024;

    // The head of the next physical line (up to its first colon outside
    // quotes), looked at without taking it; empty when it has none.
    QByteArray nextHead()
    {
        for (const qint64 size : {qint64(1024), kPiece}) {
            const QByteArray ahead = device.peek(size);
            const qsizetype newline = ahead.indexOf('\n');
            const QByteArrayView line = newline < 0 ? QByteArrayView(ahead) : QByteArrayView(ahead).first(newline);
            const QByteArrayView head = headOf(line);
            if (!head.isEmpty() || newline >= 0 || ahead.size() < size)
                return head.toByteArray();
        }
        return {};
    }

    // Adds Text to what Line keeps (nothing for a line passed over), within
    // the bound.
    static void put(TLogicalLine& Line, QByteArrayView Text)
    {
        if (Line.PassedOver)
            return;
        const qsizetype room = kMaxVCardLineBytes + 1 - Line.Text.size();
        if (room > 0)
            Line.Text.append(Text.first(std::min(room, Text.size())));
    }

    // Takes one physical line in pieces, its line end (LF or CR LF) dropped;
    // returns its last character (0 when it is empty).
    char readPhysical(TLogicalLine& Line)
    {
        char last = 0;
        bool heldReturn = false;  // a CR ending a piece: content or half the line end
        for (;;) {
            const QByteArray piece = device.readLine(kPiece);
            if (piece.isEmpty())
                break;
            Line.FileBytes += piece.size();
            QByteArrayView text(piece);
            const bool ended = text.endsWith('\n');
            if (ended)
                text.chop(1);
            if (heldReturn && !(ended && text.isEmpty())) {
                put(Line, "\r");
                last = '\r';
            }
            heldReturn = false;
            if (text.endsWith('\r')) {
                text.chop(1);
                heldReturn = !ended;
            }
            if (!text.isEmpty()) {
                put(Line, text);
                last = text.back();
            }
            if (ended)
                break;
        }
        return last;
    }

    QIODevice& device;
};

// One card's lines between BEGIN and END as they were found, judged against
// the bounds before any of it is read.
struct TCardLines {
    QList<QByteArray> Lines;  // the lines inside, without BEGIN and END
    qsizetype FileBytes = 0;
    bool TooLong = false;     // a line beyond kMaxVCardLineBytes
    int Properties = 0;
};

QString boundsError(const TCardLines& Card)
{
    if (Card.FileBytes > kMaxVCardBytes)
        return QStringLiteral("The vCard is larger than 1 MB and cannot be read.");
    if (Card.TooLong)
        return QStringLiteral("The vCard has a line longer than 64 KB and cannot be read.");
    if (Card.Properties > kMaxVCardProperties)
        return QStringLiteral("The vCard has more than 10,000 properties and cannot be read.");
    return {};
}

bool isMarker(const TProperty& Property, bool Parsed, const char* Name)
{
    return Parsed && Property.Name == Name && Property.Value.trimmed().toUpper() == "VCARD";
}

// The cards of Source in file order, each whole, handed to Each as it ends
// (false from Each stops the reading); Unended counts the cards begun and
// never ended.
void cardsOf(QIODevice& Source, int& Unended, const std::function<bool(TCardLines&&)>& Each)
{
    Unended = 0;
    bool inCard = false;
    int depth = 0;
    TCardLines card;
    TLineReader reader(Source);
    TLogicalLine line;
    while (reader.Next(line)) {
        // Only what is kept counts against the bounds: neither a property
        // passed over nor the lines of an embedded card.
        if (line.PassedOver || line.Text.trimmed().isEmpty())
            continue;
        TProperty property;
        const bool parsed = parseLine(line.Text, property);
        if (isMarker(property, parsed, "BEGIN")) {
            if (inCard) {
                ++depth;  // an embedded card (AGENT) is part of its outer card, no contact of its own
                continue;
            }
            inCard = true;
            depth = 0;
            card = TCardLines();
            card.FileBytes = line.FileBytes;
            continue;
        }
        if (!inCard || depth > 0) {
            if (inCard && isMarker(property, parsed, "END"))
                --depth;
            continue;
        }
        card.FileBytes += line.FileBytes;
        if (isMarker(property, parsed, "END")) {
            inCard = false;
            if (!Each(std::exchange(card, TCardLines())))
                return;
            continue;
        }
        if (line.Text.size() > kMaxVCardLineBytes)
            card.TooLong = true;
        if (parsed)
            ++card.Properties;
        // A card past a bound is refused whole: its lines need not be kept.
        if (boundsError(card).isEmpty())
            card.Lines.append(line.Text);
    }
    if (inCard)
        ++Unended;
}

// The card of Lines (within the bounds); SkippedLines counts the lines that
// are no property. The version decides the character set before any value
// is read, wherever the card puts it.
TVCard readCard(const TCardLines& Lines, int& SkippedLines)
{
    QList<TProperty> properties;
    bool utf8Card = false;
    for (const QByteArray& line : Lines.Lines) {
        TProperty property;
        if (!parseLine(line, property)) {
            ++SkippedLines;
            continue;
        }
        if (property.Name == "VERSION") {
            const QByteArray version = property.Value.trimmed();
            utf8Card = version.startsWith("3.") || version.startsWith("4.");
        }
        properties.append(property);
    }
    TVCard card;
    for (const TProperty& property : std::as_const(properties))
        applyProperty(card, property, utf8Card);
    return card;
}

} // namespace

TVCardFile ReadVCardsFrom(QIODevice& Source, const std::function<bool(TVCard&&)>& Each)
{
    TVCardFile file;
    int unended = 0;
    cardsOf(Source, unended, [&](TCardLines&& Card) {
        if (!boundsError(Card).isEmpty()) {
            ++file.SkippedCards;
            return true;
        }
        return Each(readCard(Card, file.SkippedLines));
    });
    file.SkippedCards += unended;
    return file;
}

TVCardFile ReadVCards(const QByteArray& Bytes)
{
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<TVCard> cards;
    TVCardFile file = ReadVCardsFrom(buffer, [&cards](TVCard&& Card) {
        cards.push_back(std::move(Card));
        return true;
    });
    file.Cards = std::move(cards);
    return file;
}

bool ReadVCard(const QByteArray& Bytes, TVCard& Card, QString& Error)
{
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    int unended = 0;
    std::optional<TCardLines> first;
    cardsOf(buffer, unended, [&first](TCardLines&& Lines) {
        first = std::move(Lines);
        return false;
    });
    if (!first) {
        Error = QStringLiteral("The data holds no complete vCard.");
        return false;
    }
    Error = boundsError(*first);
    if (!Error.isEmpty())
        return false;
    int skippedLines = 0;
    Card = readCard(*first, skippedLines);
    return true;
}

QString VCardTelephoneLabel(const QStringList& Types)
{
    static const std::pair<const char*, const char*> kWords[] = {
        {"HOME", "Home "}, {"MSG", "VoiceMessaging "}, {"WORK", "Work "}, {"PREF", "Preferred "},
        {"VOICE", "Voice "}, {"FAX", "Fax "},         {"CELL", "Mobile "}, {"VIDEO", "Video "},
        {"BBS", "BBS "},   {"MODEM", "Modem "},       {"CAR", "Car "},     {"ISDN", "ISDN "},
        {"PCS", "PCS "},   {"PAGER", "Pager "}};
    QString label;
    for (const auto& [type, word] : kWords)
        if (Types.contains(QLatin1String(type), Qt::CaseInsensitive))
            label += QLatin1String(word);
    return (label.isEmpty() ? QStringLiteral("Telephone ") : label) + QStringLiteral("Number");
}
