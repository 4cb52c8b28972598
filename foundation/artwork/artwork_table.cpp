// Parsing of a program's artwork table (see artwork_table.h).
#include "foundation/artwork/artwork_table.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

// Turns artwork table text into a list of entries, then completes that list from role map text.
// The two file readers decode UTF-8 and hand the text to the matching parser. Both parsers work
// line by line with the same helpers for cutting comments, expanding series and throwing an error
// with a 1-based line number. The table has to be parsed first, because the role map only edits
// entries that exist and throws for one left without a picture or role. Source kind and file path
// are then read off a finished entry.
[[noreturn]] void fail(int lineNumber, const QString& why)
{
    // The reason is filled in last because it can quote table text: a "%1" inside it would
    // otherwise be replaced by a following arg().
    throw EArtworkTableError(QStringLiteral("artwork table line %1: %2").arg(lineNumber).arg(why).toStdString());
}

bool parseSize(const QString& text, int& width, int& height)
{
    // "16" leaves the second group empty and gives 16 x 16; "95x60" fills both; "16x" does not
    // match at all.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)(?:x(\\d+))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    width = match.captured(1).toInt();
    height = match.captured(2).isEmpty() ? width : match.captured(2).toInt();
    // toInt() gives 0 for a number too large for an int, so the test above zero refuses those as
    // well.
    return width > 0 && height > 0 && width <= 4096 && height <= 4096;
}

// The names a NAME field stands for: itself, or every name of a series.
QStringList expandNames(int lineNumber, const QString& field)
{
    // The prefix is lazy so that the number group gets all its digits: "IL1_0000-0557" splits into
    // "IL1_", "0000" and "0557".
    static const QRegularExpression series(QStringLiteral("^(.*?)(\\d+)-(\\d+)$"));
    QStringList names;
    const QRegularExpressionMatch match = series.match(field);
    if (!match.hasMatch())
        return {field};
    const int digits = match.captured(2).size();
    const int first = match.captured(2).toInt();
    const int last = match.captured(3).toInt();
    // Both ends need the same digit count, since it becomes the padding width: "A_08-12" gives
    // A_08 to A_12, while "A_8-12" is refused.
    if (last < first || match.captured(3).size() != digits)
        fail(lineNumber, QStringLiteral("bad series \"%1\"").arg(field));
    for (int n = first; n <= last; ++n)
        names << match.captured(1) + QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0'));
    return names;
}

QString withoutComment(QString line)
{
    const int comment = line.indexOf(QLatin1Char('#'));
    if (comment >= 0)
        line.truncate(comment);
    return line;
}

}  // namespace

QVector<TArtworkEntry> ParseArtworkTable(const QString& Text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QVector<TArtworkEntry> entries;
    QHash<QString, int> positions;  // "TYPE/NAME" upper case -> index in entries
    const QStringList lines = Text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Splitting on any white space also drops the carriage return of a CRLF line.
        const QStringList fields = withoutComment(lines[i]).split(blanks, Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        if (fields.size() < 3 || fields.size() > 4)
            fail(i + 1, QStringLiteral("expected TYPE NAME SIZE [ICON]"));
        TArtworkEntry entry;
        entry.Type = fields[0];
        if (!parseSize(fields[2], entry.Width, entry.Height))
            fail(i + 1, QStringLiteral("bad size \"%1\"").arg(fields[2]));
        if (fields.size() == 4)
            entry.IconName = fields[3];

        // Each name of a series gets its own copy of the line's type, size and icon.
        for (const QString& name : expandNames(i + 1, fields[1])) {
            entry.Name = name;
            const QString key = entry.Type.toUpper() + QLatin1Char('/') + name.toUpper();
            const auto found = positions.constFind(key);
            // The whole entry is replaced, spelling included, and a later line without an icon
            // clears the earlier one. Stored indexes stay valid because entries are only appended,
            // never removed.
            if (found != positions.constEnd()) {
                entries[*found] = entry;
            } else {
                positions.insert(key, static_cast<int>(entries.size()));
                entries.push_back(entry);
            }
        }
    }
    return entries;
}

QVector<TArtworkEntry> ReadArtworkTable(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EArtworkTableError(QStringLiteral("cannot read %1").arg(FileName).toStdString());
    return ParseArtworkTable(QString::fromUtf8(file.readAll()));
}

TArtworkSource ArtworkSourceOf(const TArtworkEntry& Entry)
{
    if (Entry.IconName == QLatin1String("unused"))
        return TArtworkSource::Unused;
    // Tested before '+', so a table icon such as "svg:a+b.svg" counts as a drawing, not as an icon
    // with an emblem.
    if (Entry.IconName.startsWith(QLatin1String("svg:")))
        return TArtworkSource::Drawn;
    if (Entry.IconName.contains(QLatin1Char('+')))
        return TArtworkSource::Composed;
    return TArtworkSource::Theme;
}

QString ArtworkSourceName(TArtworkSource Source)
{
    switch (Source) {
    case TArtworkSource::Theme: return QStringLiteral("theme");
    case TArtworkSource::Composed: return QStringLiteral("composed");
    case TArtworkSource::Drawn: return QStringLiteral("drawn");
    case TArtworkSource::Unused: break;
    }
    return QStringLiteral("unused");
}

void ApplyRoleMap(QVector<TArtworkEntry>& Entries, const QString& RoleMapText)
{
    // Slashes are not allowed, which keeps a drawing directly inside its folder, and one '+' at
    // most is accepted.
    static const QRegularExpression picture(QStringLiteral("^(unused|svg:[\\w.-]+\\.svg|[\\w.-]+(\\+[\\w.-]+)?)$"));
    struct Role {
        QString Picture;
        QString Text;
    };
    // Keyed by name without the type, so one line serves entries of different types that share a
    // name. The map is read to its end before an entry is touched, so a malformed line leaves
    // Entries unchanged.
    QHash<QString, Role> roles;  // NAME upper case -> its role
    const QStringList lines = RoleMapText.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming matters because the split below keeps empty parts: a leading blank would become
        // an empty NAME.
        const QString line = withoutComment(lines[i]).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (fields.size() < 3)
            fail(i + 1, QStringLiteral("expected NAME PICTURE ROLE"));
        if (!picture.match(fields[1]).hasMatch())
            fail(i + 1, QStringLiteral("bad picture \"%1\"").arg(fields[1]));
        const QString text = fields.mid(2).join(QLatin1Char(' '));
        for (const QString& name : expandNames(i + 1, fields[0]))
            roles.insert(name.toUpper(), Role{fields[1], text});
    }
    for (TArtworkEntry& entry : Entries) {
        const auto found = roles.constFind(entry.Name.toUpper());
        if (found != roles.constEnd()) {
            entry.IconName = found->Picture;
            entry.Role = found->Text;
        }
        // An icon from the table is not enough: the parser leaves Role empty, so an entry fresh
        // from it needs a role map line too.
        if (entry.IconName.isEmpty() || entry.Role.isEmpty())
            throw EArtworkTableError(
                QStringLiteral("%1 %2 has no role in the role map").arg(entry.Type, entry.Name).toStdString());
    }
}

void ApplyRoleMapFile(QVector<TArtworkEntry>& Entries, const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EArtworkTableError(QStringLiteral("cannot read %1").arg(FileName).toStdString());
    ApplyRoleMap(Entries, QString::fromUtf8(file.readAll()));
}

QString ArtworkRelativePath(const TArtworkEntry& Entry)
{
    return Entry.Type.toLower() + QLatin1Char('/') + Entry.Name.toLower() + QStringLiteral(".png");
}
