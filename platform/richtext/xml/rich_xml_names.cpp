// Value texts of the XML form.
#include "platform/richtext/xml/rich_xml_names.h"

QByteArray colorText(TColor color)
{
    if (color == clNone)
        return "none";
    if (IsSystemColorReference(color))
        return "sys:" + QByteArray::number(color & 0xFF);
    auto hex = [](int value) { return QByteArray::number(value, 16).toUpper().rightJustified(2, '0'); };
    return "#" + hex(RedOf(color)) + hex(GreenOf(color)) + hex(BlueOf(color));
}

std::optional<TColor> parseColor(QStringView text)
{
    if (text == u"none")
        return clNone;
    bool ok = false;
    if (text.startsWith(u"sys:")) {
        int index = text.mid(4).toInt(&ok);
        if (!ok || index < 0 || index > 255)
            return std::nullopt;
        return SystemColorReference(index);
    }
    if (text.size() == 7 && text.startsWith(u'#')) {
        uint rgb = text.mid(1).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        return RGBColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                        static_cast<int>(rgb & 0xFF));
    }
    return std::nullopt;
}

std::optional<int> nameIndex(std::span<const char* const> names, QStringView word)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (word == QLatin1String(names[i]))
            return static_cast<int>(i);
    return std::nullopt;
}

bool isXmlWritable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t ch = text[i].unicode();
        if (ch < 0x20 && ch != 0x09 && ch != 0x0A && ch != 0x0D)
            return false;
        if (ch == 0xFFFE || ch == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(ch)) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(ch)) {
            return false;
        }
    }
    return true;
}
