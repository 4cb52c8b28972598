// libFuzzer target: a settings file as found on disk, read through every
// reader a window or the registry uses: sections, keys and their values as
// strings, integers, booleans, floats, fixed date-times, hexadecimal binary
// data, colours and fonts, then written back to bytes. Any text is a valid
// settings file, so nothing may throw; a crash, an exception, a leak or an
// allocation past the stated limit is a fault.
#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/ini_items.h"
#include "foundation/settings/ini_values.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <unistd.h>

namespace {

// One file per fuzzing process, removed at exit.
const QString& FilePath()
{
    static const QString path = [] {
        const QString made = QDir::tempPath() + QStringLiteral("/settings_file_fuzz_%1.ini").arg(getpid());
        std::atexit([] { QFile::remove(FilePath()); });
        return made;
    }();
    return path;
}

void ReadEverything(TFastIniFile& file)
{
    QStringList sections;
    file.ReadSections(sections);
    for (const QString& section : sections) {
        QStringList keys;
        file.ReadSection(section, keys);
        QStringList values;
        file.ReadSectionValues(section, values);
        for (const QString& key : keys) {
            const QString text = file.ReadString(section, key, QString());
            (void)file.ReadInteger(section, key, 0);
            (void)file.ReadBool(section, key, false);
            (void)file.ReadFloat(section, key, 0.0);
            (void)file.ReadFixedDateTime(section, key, 0.0);
            (void)file.ReadBinaryStream(section, key);
            uint32_t color = 0;
            (void)StringToColor(text, color);
            (void)StringToFont(text, TFontDescription());
            (void)file.ValueExists(section, key);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile out(FilePath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TFastIniFile file(FilePath());
    ReadEverything(file);

    // The line store written back and read again holds the same sections.
    TIniItems items;
    items.LoadFromFile(FilePath());
    const QByteArray saved = items.SaveToBytes();
    TIniItems again;
    again.LoadFromText(QString::fromUtf8(saved));
    if (again.SectionNames() != items.SectionNames())
        std::abort();
    return 0;
}
