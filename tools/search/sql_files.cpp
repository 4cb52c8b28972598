// The SQL tab's text files (see sql_files.h).
#include "tools/search/sql_files.h"

#include "base/codepage/codepage.h"

#include <QFile>
#include <QSaveFile>

QByteArray EncodeSqlFileText(const QString& Text)
{
    // All line ends are first brought to "\n" and only then widened, so an existing CR LF is not
    // doubled: "a\r\nb\rc" becomes "a\r\nb\r\nc".
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    // Works by UTF-16 unit, low byte first, so a character outside the basic plane is written as
    // its two surrogates.
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QString DecodeSqlFileText(const QByteArray& Bytes)
{
    const bool little = Bytes.startsWith("\xFF\xFE");
    const bool big = Bytes.startsWith("\xFE\xFF");
    if (!little && !big)
        return QString::fromStdString(ansiToUtf8(Bytes.toStdString()));
    QString text;
    text.reserve((Bytes.size() - 2) / 2);
    // Starts behind the two-byte mark; an odd last byte is dropped.
    for (qsizetype i = 2; i + 1 < Bytes.size(); i += 2) {
        const auto first = uchar(Bytes[i]), second = uchar(Bytes[i + 1]);
        text.append(QChar(little ? char16_t(first | (second << 8)) : char16_t((first << 8) | second)));
    }
    return text;
}

bool SaveSqlFile(const QString& FileName, const QString& Text)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file intact.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = EncodeSqlFileText(Text);
    return file.write(bytes) == bytes.size() && file.commit();
}

bool LoadSqlFile(const QString& FileName, QString& Text)
{
    QFile file(FileName);
    // When the file cannot be opened, Text keeps its previous value.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Text = DecodeSqlFileText(file.readAll());
    return true;
}

QString LastSqlFileName(const QString& DataFolder)
{
    return DataFolder + QStringLiteral("/Query Scripts/LastSQL.txt");
}
