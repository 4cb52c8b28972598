// Reading vCard text (see vcard_reader.h).
#include "platform/vcard/vcard_reader.h"

#include "base/codepage/charsetmap.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"
#include "platform/mime/mime_decode.h"

#include <QRegularExpression>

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

void applyProperty(TVCard& Card, const TProperty& Property, bool Utf8Card)
{
    const QString text = decodeText(valueBytes(Property), Property.Charset, Utf8Card);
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
            Card.SortString = plainValue(decodeText(Property.SortAs, Property.Charset, Utf8Card));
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

// The file's physical lines, without their line ends.
QList<QByteArray> physicalLines(const QByteArray& Bytes)
{
    QList<QByteArray> lines = Bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

bool isQuotedPrintable(const QByteArray& Line)
{
    const int colon = Line.indexOf(':');
    const QByteArray head = (colon < 0 ? Line : Line.left(colon)).toUpper();
    return head.contains("QUOTED-PRINTABLE");
}

// The logical lines of Bytes: folded continuations joined, and
// quoted-printable values whose line ends with "=" joined to the next line.
// Each keeps the number of bytes it took in the file.
struct TLogicalLine {
    QByteArray Text;
    qsizetype FileBytes = 0;
};

QList<TLogicalLine> logicalLines(const QByteArray& Bytes)
{
    const QList<QByteArray> lines = physicalLines(Bytes);
    QList<TLogicalLine> logical;
    for (int i = 0; i < lines.size(); ++i) {
        TLogicalLine line{lines[i], lines[i].size() + 1};
        while (true) {
            if (i + 1 < lines.size() && !lines[i + 1].isEmpty() && (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t')) {
                ++i;
                line.Text += lines[i].mid(1);
                line.FileBytes += lines[i].size() + 1;
                continue;
            }
            if (line.Text.endsWith('=') && isQuotedPrintable(line.Text) && i + 1 < lines.size()) {
                ++i;
                line.Text += "\r\n" + lines[i];
                line.FileBytes += lines[i].size() + 1;
                continue;
            }
            break;
        }
        logical.append(line);
    }
    return logical;
}

// One card's lines between BEGIN and END as they were found, judged against
// the bounds before any of it is read.
struct TCardLines {
    QList<QByteArray> Lines;  // the lines inside, without BEGIN and END
    qsizetype FileBytes = 0;
    bool TooLong = false;     // a line beyond kMaxVCardLineBytes
    int Properties = 0;
    int NestedCards = 0;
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

// The cards of Bytes in file order, each whole; Unended counts the cards
// begun and never ended.
QList<TCardLines> cardsOf(const QByteArray& Bytes, int& Unended)
{
    QList<TCardLines> cards;
    Unended = 0;
    bool inCard = false;
    int depth = 0;
    TCardLines card;
    for (const TLogicalLine& line : logicalLines(Bytes)) {
        if (line.Text.trimmed().isEmpty()) {
            if (inCard)
                card.FileBytes += line.FileBytes;
            continue;
        }
        TProperty property;
        const bool parsed = parseLine(line.Text, property);
        if (isMarker(property, parsed, "BEGIN")) {
            if (inCard) {
                ++depth;  // an embedded card (AGENT) is not a contact of its own
                card.FileBytes += line.FileBytes;
                continue;
            }
            inCard = true;
            depth = 0;
            card = TCardLines();
            card.FileBytes = line.FileBytes;
            continue;
        }
        if (!inCard)
            continue;
        card.FileBytes += line.FileBytes;
        if (isMarker(property, parsed, "END")) {
            if (depth > 0) {
                --depth;
                ++card.NestedCards;
                continue;
            }
            inCard = false;
            cards.append(card);
            card = TCardLines();
            continue;
        }
        if (line.Text.size() > kMaxVCardLineBytes)
            card.TooLong = true;
        if (depth > 0)
            continue;
        if (parsed)
            ++card.Properties;
        // A card past a bound is refused whole: its lines need not be kept.
        if (boundsError(card).isEmpty())
            card.Lines.append(line.Text);
    }
    if (inCard)
        ++Unended;
    return cards;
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

TVCardFile ReadVCards(const QByteArray& Bytes)
{
    TVCardFile file;
    const QList<TCardLines> cards = cardsOf(Bytes, file.SkippedCards);
    for (const TCardLines& card : cards) {
        file.SkippedCards += card.NestedCards;
        if (!boundsError(card).isEmpty()) {
            ++file.SkippedCards;
            continue;
        }
        file.Cards.push_back(readCard(card, file.SkippedLines));
    }
    return file;
}

bool ReadVCard(const QByteArray& Bytes, TVCard& Card, QString& Error)
{
    int unended = 0;
    const QList<TCardLines> cards = cardsOf(Bytes, unended);
    if (cards.isEmpty()) {
        Error = QStringLiteral("The data holds no complete vCard.");
        return false;
    }
    Error = boundsError(cards.first());
    if (!Error.isEmpty())
        return false;
    int skippedLines = 0;
    Card = readCard(cards.first(), skippedLines);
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
