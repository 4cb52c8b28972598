// Normalising vCalendar 1.0 text (see vcalendar_text.h).
#include "sections/calendar/ical/vcalendar_text.h"

#include "base/codepage/charsetmap.h"
#include "base/codepage/codepage.h"
#include "platform/mime/mime_decode.h"

#include <QList>

#include <string_view>

namespace {

// The components the calendar reads; anything else is left out with all
// it holds.
bool isKnownComponent(const QByteArray& Name)
{
    return Name == "VCALENDAR" || Name == "VEVENT" || Name == "VTODO";
}

// Properties whose value is text for people: decoded and re-encoded.
bool isTextProperty(const QByteArray& Name)
{
    return Name == "SUMMARY" || Name == "DESCRIPTION" || Name == "LOCATION" || Name == "CATEGORIES"
           || Name == "UID";
}

// Properties with a value of dates, numbers, rules or words: kept when
// their value is plain printable ASCII.
bool isPlainProperty(const QByteArray& Name)
{
    static const char* const kNames[] = {"VERSION", "PRODID", "TZ", "DAYLIGHT", "DTSTART", "DTEND", "DUE",
                                         "COMPLETED", "DCREATED", "LAST-MODIFIED", "RRULE", "EXRULE", "EXDATE",
                                         "RDATE", "PRIORITY", "STATUS", "CLASS", "TRANSP",
                                         "SEQUENCE", "RECURRENCE-ID"};
    for (const char* name : kNames)
        if (Name == name)
            return true;
    return false;
}

struct TLine {
    QByteArray Name;      // upper case
    QByteArray Encoding;  // upper case
    QByteArray Charset;
    QByteArray Value;
};

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

QByteArray unquoted(QByteArray Text)
{
    Text = Text.trimmed();
    if (Text.size() >= 2 && Text.startsWith('"') && Text.endsWith('"'))
        Text = Text.mid(1, Text.size() - 2);
    return Text;
}

// "NAME;param;...:value"; False for anything else. A group prefix
// ("a.SUMMARY") is dropped.
bool parseLine(const QByteArray& Text, TLine& Line)
{
    const qsizetype colon = Text.indexOf(':');
    if (colon <= 0)
        return false;
    const QList<QByteArray> head = Text.left(colon).split(';');
    QByteArray name = head.front().trimmed();
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.mid(dot + 1);
    if (name.isEmpty())
        return false;
    for (char c : name)
        if (!isNameCharacter(c))
            return false;
    Line.Name = name.toUpper();
    Line.Value = Text.mid(colon + 1);
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray parameter = head[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        const QByteArray key = (equals < 0 ? parameter : parameter.left(equals)).trimmed().toUpper();
        const QByteArray value = equals < 0 ? QByteArray() : unquoted(parameter.mid(equals + 1));
        if (equals < 0 && (key == "QUOTED-PRINTABLE" || key == "BASE64" || key == "8BIT" || key == "7BIT"))
            Line.Encoding = key;
        else if (key == "ENCODING")
            Line.Encoding = value.toUpper();
        else if (key == "CHARSET")
            Line.Charset = value;
    }
    return true;
}

bool isQuotedPrintableHead(const QByteArray& Text)
{
    const qsizetype colon = Text.indexOf(':');
    return colon > 0 && Text.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// The logical lines of Text: folded continuations joined, and a
// quoted-printable value whose line ends with "=" joined to the next line
// (the soft break kept for the decoder). Linear in the size of Text.
QList<QByteArray> logicalLines(const QByteArray& Text)
{
    QList<QByteArray> lines = Text.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    QList<QByteArray> logical;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        const bool quoted = isQuotedPrintableHead(line);
        while (i + 1 < lines.size()) {
            const QByteArray& next = lines[i + 1];
            if (!next.isEmpty() && (next[0] == ' ' || next[0] == '\t')) {
                line += next.mid(1);
            } else if (quoted && line.endsWith('=')) {
                line += "\r\n";
                line += next;
            } else {
                break;
            }
            ++i;
        }
        logical.append(line);
    }
    return logical;
}

QByteArray transferDecoded(const TLine& Line)
{
    if (Line.Encoding == "QUOTED-PRINTABLE")
        return DecodeQuotedPrintable(Line.Value);
    if (Line.Encoding == "BASE64" || Line.Encoding == "B")
        return DecodeBase64(Line.Value);
    return Line.Value;
}

// The value's text as UTF-8: its CHARSET when one is named and known, else
// UTF-8 where the bytes are valid UTF-8 and Windows-1252 where not.
QByteArray utf8Text(const QByteArray& Bytes, const QByteArray& Charset)
{
    const std::string_view bytes(Bytes.constData(), static_cast<size_t>(Bytes.size()));
    if (!Charset.isEmpty()) {
        const int32_t codePage = CharsetToCodePage(std::string_view(Charset.constData(), size_t(Charset.size())));
        if (codePage != kUtf8CodePage && IsConvertibleCodePage(codePage))
            return QString::fromStdU16String(CodePageStringToWide(bytes, codePage)).toUtf8();
    }
    return QByteArray::fromStdString(decodeUtf8OrAnsiToUtf8(bytes));
}

bool needsEscape(unsigned char c)
{
    return c < 0x20 || c >= 0x7F || c == '=';
}

// Bytes as one line of "=XX" escapes where needed.
QByteArray quotedPrintable(const QByteArray& Bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(Bytes.size());
    for (char c : Bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            out += '=';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool isPlainAscii(const QByteArray& Bytes)
{
    for (char c : Bytes)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return false;
    return true;
}

}  // namespace

QByteArray NormaliseVCalendar(const QByteArray& Text)
{
    // Only a well-formed tree goes on: one calendar at the top (the events
    // of later calendars of the file join it), events and tasks right
    // inside it, every component closed; libical's parser leaks on
    // anything else.
    QByteArray out;
    bool calendarBegun = false;
    QList<QByteArray> open;  // the components begun and not yet ended
    int unknownDepth = 0;    // inside a component the calendar does not read
    for (const QByteArray& text : logicalLines(Text)) {
        TLine line;
        if (!parseLine(text, line))
            continue;
        if (line.Name == "BEGIN" || line.Name == "END") {
            const QByteArray component = line.Value.trimmed().toUpper();
            if (unknownDepth > 0) {
                unknownDepth += line.Name == "BEGIN" ? 1 : -1;
                continue;
            }
            if (line.Name == "BEGIN") {
                const bool fits = component == "VCALENDAR" ? open.isEmpty()
                                                           : isKnownComponent(component) && open.size() == 1;
                if (!fits) {
                    unknownDepth = 1;
                    continue;
                }
                open.append(component);
                if (component != "VCALENDAR" || !calendarBegun)
                    out += "BEGIN:" + component + "\r\n";
                calendarBegun = true;
            } else if (open.contains(component)) {
                while (!open.isEmpty()) {
                    const QByteArray closed = open.takeLast();
                    if (closed != "VCALENDAR")
                        out += "END:" + closed + "\r\n";
                    if (closed == component)
                        break;
                }
            }
            continue;
        }
        if (unknownDepth > 0 || open.isEmpty())
            continue;
        if (isTextProperty(line.Name)) {
            const QByteArray value = utf8Text(transferDecoded(line), line.Charset);
            if (value.isEmpty())
                continue;  // libical's parser refuses a whole file for an empty value
            if (isPlainAscii(value) && !value.contains('='))
                out += line.Name + ':' + value + "\r\n";
            else
                out += line.Name + ";ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:" + quotedPrintable(value) + "\r\n";
        } else if (line.Name == "AALARM" || line.Name == "DALARM") {
            // libical's conversion drops the vCalendar alarms; their run
            // time (the first part) travels on as a property of our own.
            const QByteArray runTime = transferDecoded(line).split(';').front().trimmed();
            if (!runTime.isEmpty() && isPlainAscii(runTime))
                out += QByteArray(kVCalendarAlarmProperty) + ':' + runTime + "\r\n";
        } else if (isPlainProperty(line.Name)) {
            const QByteArray value = transferDecoded(line).trimmed();
            if (!value.isEmpty() && isPlainAscii(value))
                out += line.Name + ':' + value + "\r\n";
        }
    }
    while (!open.isEmpty() && open.last() != "VCALENDAR")
        out += "END:" + open.takeLast() + "\r\n";
    if (calendarBegun)
        out += "END:VCALENDAR\r\n";
    return out;
}
