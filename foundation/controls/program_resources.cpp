// Lookup of the program's compiled resources (see program_resources.h).
#include "foundation/controls/program_resources.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace {

// Keeps one process-wide index of the compiled pictures and answers lookups from it.
// UseProgramResources fills it, so lookups before that call find nothing. It holds pointers into
// the program's own table, and picture bytes are handed out as views of it. A second map ties icon
// cache keys to their resource; widgets that paint pictures themselves carry the names in a
// dynamic property instead.
struct ResourceIndex {
    QHash<QString, const TProgramResource*> byKey;
    QHash<qint64, const TProgramResource*> byIcon;
};

ResourceIndex& currentIndex()
{
    static ResourceIndex index;
    return index;
}

QString keyOf(const QString& type, const QString& name)
{
    // Upper-casing both parts makes lookups ignore case: "sicon", "Defl_0000" gives
    // "SICON/DEFL_0000".
    return type.toUpper() + QLatin1Char('/') + name.toUpper();
}

}  // namespace

EResNotFound::EResNotFound(const QString& Name)
    : std::runtime_error(QStringLiteral("Resource %1 not found").arg(Name).toStdString())
{
}

void UseProgramResources(const TProgramResourceSet& Set)
{
    ResourceIndex& index = currentIndex();
    index.byKey.clear();
    // Recorded origins point into the previous set, so they go with it.
    index.byIcon.clear();
    index.byKey.reserve(static_cast<qsizetype>(Set.Count));
    for (std::size_t i = 0; i < Set.Count; ++i) {
        const TProgramResource& resource = Set.Resources[i];
        // If two entries share a key, the later one replaces the earlier.
        index.byKey.insert(keyOf(QString::fromLatin1(resource.Type), QString::fromLatin1(resource.Name)), &resource);
    }
}

QByteArray FindProgramResource(const QString& Type, const QString& Name)
{
    const TProgramResource* resource = currentIndex().byKey.value(keyOf(Type, Name), nullptr);
    if (resource == nullptr)
        return {};
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource->Data),
                                   static_cast<qsizetype>(resource->Size));
}

bool ProgramResourceExists(const QString& Type, const QString& Name)
{
    return currentIndex().byKey.contains(keyOf(Type, Name));
}

QByteArray LoadProgramResource(const QString& Type, const QString& Name)
{
    // Tested apart from the bytes, because a present resource of size 0 also yields an empty
    // array.
    if (!ProgramResourceExists(Type, Name))
        throw EResNotFound(Name);
    return FindProgramResource(Type, Name);
}

const TProgramResource* FindProgramResourceEntry(const QString& Type, const QString& Name)
{
    return currentIndex().byKey.value(keyOf(Type, Name), nullptr);
}

void RecordPictureOrigin(qint64 CacheKey, const TProgramResource* Resource)
{
    if (Resource)
        currentIndex().byIcon.insert(CacheKey, Resource);
}

const TProgramResource* PictureOriginOf(qint64 CacheKey)
{
    return currentIndex().byIcon.value(CacheKey, nullptr);
}

void MarkProgramPictures(QObject* Shower, const QList<TProgramPictureName>& Pictures)
{
    if (!Shower)
        return;
    QStringList names;
    for (const TProgramPictureName& picture : Pictures)
        names << picture.Type + QLatin1Char(' ') + picture.Name;
    Shower->setProperty("ProgramPictures", names);
}

QList<TProgramPictureName> MarkedProgramPictures(const QObject* Shower)
{
    QList<TProgramPictureName> pictures;
    if (!Shower)
        return pictures;
    // Splits at the first space only, so a name may contain spaces but a type may not.
    for (const QString& entry : Shower->property("ProgramPictures").toStringList())
        pictures.append({entry.section(QLatin1Char(' '), 0, 0), entry.section(QLatin1Char(' '), 1)});
    return pictures;
}

QString NumberedResourceName(const QString& Prefix, int Number)
{
    // Pads to four digits: "DEFL_" and 7 give "DEFL_0007", while 12345 keeps its five digits.
    return Prefix + QStringLiteral("%1").arg(Number, 4, 10, QLatin1Char('0'));
}
