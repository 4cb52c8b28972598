// The link kinds (see classify_link.h).
#include "app/links/classify_link.h"

#include "app/links/link_schemes.h"

namespace {

// Finds a link's kind in three steps: the prefix table, then a path mark anywhere in the text,
// then a bare mail address, and 0 when none fits. The table is compared with an upper-cased copy
// of the text, so a new prefix must be written in capitals or it never matches.
const struct {
    const char* prefix;
    uint8_t kind;
} kPrefixKinds[] = {
    {"HTTP://", 1},        {"HTTPS://", 2},     {"FTP://", 3},           {"FILE:///", 4},   {"GOPHER://", 5},
    {"MAILTO:", 8},        {"NEWS:", 9},        {"TELNET:", 10},         {"WAIS:", 11},     {"WWW.", 12},
    {"FTP.", 13},          {"MMS://", 1},       {"DIALER://", 20},       {"PLENNICK://ID.", 100},
    {"CONTACT://", 101},   {"CALENDAR://", 102}, {"TASK://", 103},       {"NOTE://", 104},  {"MINDSCAPE://", 105},
    {"PLANNER://", 106},   {"JOURNAL://", 107}, {"EMAILMESS://", 108},   {"URLBOOKMARK://", 109},
};

// Upper-cases ASCII letters only, as the prefixes are written.
QString asciiUpper(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

} // namespace

uint8_t ClassifyLinkText(const QString& Text)
{
    const QString upper = asciiUpper(Text);
    for (const auto& entry : kPrefixKinds)
        if (upper.startsWith(QLatin1String(entry.prefix)))
            return entry.kind;
    if (Text.contains(QLatin1String(":\\")) || Text.contains(QLatin1String("|\\")))
        return 4;
    if (LooksLikeMailAddress(Text))
        return 8;
    return 0;
}
