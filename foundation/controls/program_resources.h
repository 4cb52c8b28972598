// The program's resources: the pictures the build compiles into each program
// (icons, bitmaps and graphics), looked up by type and name the way the
// program's code names them ("PNGICON" "IL1_0000", "SICON" "DEFL_0000",
// "BITMAP" "INFO", ...). Every program links its own set, generated at build
// time from the table beside its code; the program start-up hands that set to
// UseProgramResources before any window loads a picture. Type and name are
// compared without regard to case. Every stored picture is a PNG file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <stdexcept>

class QObject;

// One compiled resource. The bytes live in the program's read-only data.
struct TProgramResource {
    const char* Type;
    const char* Name;
    const unsigned char* Data;
    std::size_t Size;
    const char* Role = "";     // what the picture stands for, from the role map
    const char* Source = "";   // "theme", "composed", "drawn" or "unused"
    const char* Picture = "";  // the icon name, "base+emblem" or "svg:file"
};

// A program's whole set, as the build generates it.
struct TProgramResourceSet {
    const char* Program;
    const TProgramResource* Resources;
    std::size_t Count;
};

// Raised when a named resource is not part of the program's set.
class EResNotFound : public std::runtime_error {
public:
    explicit EResNotFound(const QString& Name);
};

// Makes Set's resources the ones FindProgramResource searches (main thread;
// the resources themselves must outlive their use, the set record need not).
// A set with Count 0 empties the lookup.
void UseProgramResources(const TProgramResourceSet& Set);

// The bytes of resource Type/Name, or an empty array when the current set has
// none of that name. The array refers to the compiled data without copying.
QByteArray FindProgramResource(const QString& Type, const QString& Name);
bool ProgramResourceExists(const QString& Type, const QString& Name);

// As FindProgramResource, but a missing resource raises EResNotFound naming it.
QByteArray LoadProgramResource(const QString& Type, const QString& Name);

// The compiled resource Type/Name itself (with its role), or null.
const TProgramResource* FindProgramResourceEntry(const QString& Type, const QString& Name);

// The resource a picture handed out as an icon came from: image lists record
// each icon's cache key (QIcon::cacheKey) with the resource of its picture.
void RecordPictureOrigin(qint64 CacheKey, const TProgramResource* Resource);
const TProgramResource* PictureOriginOf(qint64 CacheKey);

// A widget that shows program pictures itself (paints them, or holds them in
// a document) names them here, Type and Name as FindProgramResource takes
// them, so what a window shows can be traced back to its pictures. Marking
// again replaces the list; an empty list clears it.
struct TProgramPictureName {
    QString Type;
    QString Name;
};
void MarkProgramPictures(QObject* Shower, const QList<TProgramPictureName>& Pictures);
QList<TProgramPictureName> MarkedProgramPictures(const QObject* Shower);

// Format("%s%4.4d", Prefix, Number): the numbered names of the icon series.
QString NumberedResourceName(const QString& Prefix, int Number);
