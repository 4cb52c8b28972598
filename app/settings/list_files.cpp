// Line list files (see list_files.h).
#include "app/settings/list_files.h"

#include "base/codepage/codepage.h"
#include "foundation/filesaving/file_saving.h"

#include <QFile>

namespace {

// Turns a file's bytes into text and the text into lines, and writes lines back as UTF-8.
// DecodeListFile picks the decoder from the first two bytes, with decodeUtf16 serving both byte
// orders, and then splits the text itself. ReadListFile and WriteListFile add the file access and
// report failure through their result.
QString decodeUtf16(const QByteArray& bytes, bool littleEndian)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // Starts after the two mark bytes; an odd last byte has no partner and is dropped.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const auto low = uint8_t(bytes[littleEndian ? i : i + 1]);
        const auto high = uint8_t(bytes[littleEndian ? i + 1 : i]);
        text.append(QChar(char16_t(low | (high << 8))));
    }
    return text;
}

} // namespace

QStringList DecodeListFile(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = decodeUtf16(bytes, true);
    else if (bytes.startsWith("\xFE\xFF"))
        text = decodeUtf16(bytes, false);
    else {
        const std::u16string decoded =
            decodeUtf8OrAnsi(std::string_view(bytes.constData(), size_t(bytes.size())));
        // Taken as it stands: fromUtf16 would read a leading U+FFFE or U+FEFF
        // as a byte-order mark and swap or drop it.
        text = QString(reinterpret_cast<const QChar*>(decoded.data()), qsizetype(decoded.size()));
    }
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one line end: without this skip, "a" CR LF "b" would gain an empty line in the
        // middle.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Only text after the last line end is added here: "a" LF gives one line, an empty file none.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

bool ReadListFile(const QString& path, QStringList& list)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    list = DecodeListFile(file.readAll());
    return true;
}

bool WriteListFile(const QString& path, const QStringList& list, QString& error)
{
    QByteArray bytes;
    // An entry that itself holds a CR or LF would read back as more than one line.
    for (const QString& line : list)
        bytes += line.toUtf8() + "\r\n";  // every line, the last too, ends with CR LF
    const FileSaveResult saved = writeFileAtomically(path, bytes);
    if (!saved.saved())
        error = QStringLiteral("Cannot write %1: %2").arg(path, saved.reason);
    return saved.saved();
}
