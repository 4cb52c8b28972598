// The vCard 2.1 writer (see vcard_writer.h).
#include "platform/vcard/vcard_writer.h"

#include <vector>

namespace {

const QByteArray kLineEnd("\r\n");

// A value that can stand on its line as it is: printable ASCII only.
bool isPlain(const QString& Value)
{
    for (const QChar c : Value)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

QByteArray hexByte(unsigned char Byte)
{
    static const char digits[] = "0123456789ABCDEF";
    const char hex[] = {'=', digits[Byte >> 4], digits[Byte & 15]};
    return QByteArray(hex, 3);
}

// The value's UTF-8 bytes as quoted-printable tokens, one per byte, so a
// soft break never splits an "=XX". A blank stays a blank except at the
// very end, where a reader could take it for padding.
std::vector<QByteArray> quotedPrintableTokens(const QByteArray& Bytes)
{
    std::vector<QByteArray> tokens;
    tokens.reserve(size_t(Bytes.size()));
    for (qsizetype i = 0; i < Bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Bytes[i]);
        const bool printable = (byte >= 33 && byte <= 126 && byte != '=') || (byte == ' ' && i + 1 < Bytes.size());
        tokens.push_back(printable ? QByteArray(1, char(byte)) : hexByte(byte));
    }
    return tokens;
}

} // namespace

QString EscapeVCardText(const QString& Text)
{
    QString escaped;
    escaped.reserve(Text.size());
    for (const QChar c : Text) {
        if (c == u'\\' || c == u';' || c == u',')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

QString VCardStructuredValue(const QStringList& Components)
{
    QStringList escaped;
    escaped.reserve(Components.size());
    for (const QString& component : Components)
        escaped << EscapeVCardText(component);
    return escaped.join(u';');
}

QByteArray VCardLine(const QByteArray& Property, const QString& Value)
{
    if (isPlain(Value) && Property.size() + 1 + Value.size() <= kVCardLineLength)
        return Property + ':' + Value.toLatin1() + kLineEnd;
    QByteArray out;
    QByteArray line = Property + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    for (const QByteArray& token : quotedPrintableTokens(Value.toUtf8())) {
        // Each broken line keeps room for its "=".
        if (line.size() + token.size() > kVCardLineLength - 1) {
            out += line + '=' + kLineEnd;
            // A continuation that began with a blank would read as a folded
            // line to a 3.0 reader, which drops that blank.
            line = token == " " ? hexByte(' ') : token;
            continue;
        }
        line += token;
    }
    return out + line + kLineEnd;
}
