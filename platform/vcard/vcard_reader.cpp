// Reading vCard text (see vcard_reader.h).
#include "platform/vcard/vcard_reader.h"

#include "foundation/codepage/charsetmap.h"
#include "foundation/codepage/codepage.h"
#include "foundation/datetime/datetime.h"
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

QString decodeText(const QByteArray& Bytes, const QByteArray& Charset)
{
    if (!Charset.isEmpty()) {
        const int32_t codePage = CharsetToCodePage(std::string_view(Charset.constData(), size_t(Charset.size())));
        if (codePage == kUtf8CodePage && isValidUtf8(std::string_view(Bytes.constData(), size_t(Bytes.size()))))
            return QString::fromUtf8(Bytes);
        if (codePage != kUtf8CodePage && IsConvertibleCodePage(codePage))
            return QString::fromStdU16String(
                CodePageStringToWide(std::string_view(Bytes.constData(), size_t(Bytes.size())), codePage));
    }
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

void applyProperty(TVCard& Card, const TProperty& Property)
{
    const QString text = decodeText(valueBytes(Property), Property.Charset);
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
            Card.SortString = decodeText(Property.SortAs, Property.Charset);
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

} // namespace

TVCardFile ReadVCards(const QByteArray& Bytes)
{
    TVCardFile file;
    const QList<QByteArray> lines = physicalLines(Bytes);
    // Logical lines: folded continuations joined, and quoted-printable
    // values whose line ends with "=" joined to the next line.
    QList<QByteArray> logical;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        while (true) {
            if (i + 1 < lines.size() && !lines[i + 1].isEmpty() && (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t')) {
                line += lines[++i].mid(1);
                continue;
            }
            if (line.endsWith('=') && isQuotedPrintable(line) && i + 1 < lines.size()) {
                line += "\r\n" + lines[++i];
                continue;
            }
            break;
        }
        logical.append(line);
    }
    bool inCard = false;
    int depth = 0;
    TVCard card;
    for (const QByteArray& line : std::as_const(logical)) {
        if (line.trimmed().isEmpty())
            continue;
        TProperty property;
        const bool parsed = parseLine(line, property);
        const QByteArray value = property.Value.trimmed().toUpper();
        if (parsed && property.Name == "BEGIN" && value == "VCARD") {
            if (inCard) {
                ++depth;  // an embedded card (AGENT) is not a contact of its own
                continue;
            }
            inCard = true;
            depth = 0;
            card = TVCard();
            continue;
        }
        if (!inCard)
            continue;
        if (parsed && property.Name == "END" && value == "VCARD") {
            if (depth > 0) {
                --depth;
                ++file.SkippedCards;
                continue;
            }
            inCard = false;
            file.Cards.push_back(card);
            continue;
        }
        if (depth > 0)
            continue;
        if (!parsed) {
            ++file.SkippedLines;
            continue;
        }
        applyProperty(card, property);
    }
    if (inCard)
        ++file.SkippedCards;
    return file;
}
