// Parsing of a program's artwork table (see artwork_table.h).
#include "foundation/artwork/artwork_table.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

[[noreturn]] void fail(int lineNumber, const QString& why)
{
    throw EArtworkTableError(QStringLiteral("artwork table line %1: %2").arg(lineNumber).arg(why).toStdString());
}

bool parseSize(const QString& text, int& width, int& height)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)(?:x(\\d+))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    width = match.captured(1).toInt();
    height = match.captured(2).isEmpty() ? width : match.captured(2).toInt();
    return width > 0 && height > 0 && width <= 4096 && height <= 4096;
}

}  // namespace

QVector<TArtworkEntry> ParseArtworkTable(const QString& Text)
{
    static const QRegularExpression series(QStringLiteral("^(.*?)(\\d+)-(\\d+)$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QVector<TArtworkEntry> entries;
    QHash<QString, int> positions;  // "TYPE/NAME" upper case -> index in entries
    const QStringList lines = Text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        const int comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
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

        QStringList names;
        const QRegularExpressionMatch match = series.match(fields[1]);
        if (match.hasMatch()) {
            const int digits = match.captured(2).size();
            const int first = match.captured(2).toInt();
            const int last = match.captured(3).toInt();
            if (last < first || match.captured(3).size() != digits)
                fail(i + 1, QStringLiteral("bad series \"%1\"").arg(fields[1]));
            for (int n = first; n <= last; ++n)
                names << match.captured(1) + QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0'));
        } else {
            names << fields[1];
        }
        for (const QString& name : names) {
            entry.Name = name;
            const QString key = entry.Type.toUpper() + QLatin1Char('/') + name.toUpper();
            const auto found = positions.constFind(key);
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

QString ArtworkRelativePath(const TArtworkEntry& Entry)
{
    return Entry.Type.toLower() + QLatin1Char('/') + Entry.Name.toLower() + QStringLiteral(".png");
}
