// The annotation marker's stored object; see annotation_object.h.
#include "platform/richtext/annotation/annotation_object.h"

#include <QtEndian>

#include <algorithm>

#include "platform/richtext/native/rich_native.h"

namespace {

// Exactly four bytes are taken as binary; text is tried only at other lengths. "12" gives 12 and "
// 5 " gives 5, while "x" gives the fallback.
int annotationNumber(const QByteArray& bytes, int fallback)
{
    if (bytes.size() == 4)
        return qFromLittleEndian<qint32>(bytes.constData());
    bool ok = false;
    const int value = QString::fromLatin1(bytes).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The result has four bytes for every value, so annotationNumber reads it back by its binary
// branch: 300 becomes 2c 01 00 00.
QByteArray numberValue(int value)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(value, out.data());
    return out;
}

// A note may hold markers whose notes hold markers. A document from another
// computer could nest them deep enough to exhaust the stack, so notes deeper
// than this stay unread (their bytes are kept as they came).
constexpr int kMaxNoteNesting = 8;
// Counts the readNote calls in progress on this thread.
thread_local int readingDepth = 0;

// Lowers the count on every way out of readNote, an exception included. A copy would lower it a
// second time, so copying is ruled out.
struct NestingGuard {
    NestingGuard() { ++readingDepth; }
    ~NestingGuard() { --readingDepth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// Reads at depths 0 to 7 and refuses the ninth note inside one another. Bytes beyond the stated
// length are ignored.
bool readNote(const QByteArray& value, RichDocument& target)
{
    if (value.size() < 4 || readingDepth >= kMaxNoteNesting)
        return false;
    const NestingGuard guard;
    // Held in 64 bits so that a length above the int range stays positive and fails the comparison
    // below.
    const qint64 length = qFromLittleEndian<quint32>(value.constData());
    if (length > value.size() - 4)
        return false;
    return loadRichNative(value.mid(4, qsizetype(length)), target);
}

}  // namespace

void AnnotationObject::readProperties(const ControlProperties& properties)
{
    // The whole list is kept, names unknown here included, because writeProperties starts from it.
    properties_ = properties;
    changed_ = false;
    for (const auto& [name, value] : properties) {
        if (name == QLatin1String(kAnnotationProperty)) {
            // Read into a document of its own, so a note that fails to read leaves Note as it was.
            RichDocument read;
            NoteRead = readNote(value, read);
            NoteDamaged = !NoteRead;
            if (NoteRead)
                Note = std::move(read);
        } else if (name == QLatin1String("TitleCaption")) {
            TitleCaption = QString::fromUtf8(value);
        } else if (name == QLatin1String("ImageIndexOpen")) {
            ImageIndexOpen = annotationNumber(value, -1);
        } else if (name == QLatin1String("LastWidth")) {
            LastWidth = annotationNumber(value, 200);
        } else if (name == QLatin1String("LastHeight")) {
            LastHeight = annotationNumber(value, 200);
        }
    }
}

void AnnotationObject::SetNote(RichDocument note)
{
    // Clearing NoteDamaged is what lets writeProperties replace the damaged bytes.
    Note = std::move(note);
    NoteRead = true;
    NoteDamaged = false;
    changed_ = true;
}

QByteArray AnnotationNoteValue(const RichDocument& note)
{
    const QByteArray body = saveRichNative(note);
    // The length counts the body alone, without its own four bytes.
    return numberValue(int(body.size())) + body;
}

ControlProperties AnnotationObject::writeProperties() const
{
    // Returning the list as read keeps even the form of a number: one stored as the text "3" is
    // not turned into four bytes.
    if (!changed_)
        return properties_;
    ControlProperties out = properties_;
    // Replaces an entry where it stands and appends only a missing one, so the order of the stored
    // properties holds.
    auto put = [&out](const char* name, QByteArray value) {
        const QString key = QString::fromLatin1(name);
        auto at = std::find_if(out.begin(), out.end(), [&key](const auto& entry) { return entry.first == key; });
        if (at != out.end())
            at->second = std::move(value);
        else
            out.emplace_back(key, std::move(value));
    };
    put("TitleCaption", TitleCaption.toUtf8());
    put("ImageIndexOpen", numberValue(ImageIndexOpen));
    put("LastWidth", numberValue(LastWidth));
    put("LastHeight", numberValue(LastHeight));
    // A damaged note nobody replaced keeps its bytes as they came.
    if (!NoteDamaged)
        put(kAnnotationProperty, AnnotationNoteValue(Note));
    return out;
}

void RegisterAnnotationClass()
{
    ControlRegistry::instance().registerClass(QString::fromLatin1(kAnnotationClass),
                                              [] { return std::make_unique<AnnotationObject>(); });
}

QString AnnotationHintText(const QString& plain)
{
    // Cut first and trimmed afterwards, so leading blanks count towards the 250.
    const QString text = plain.left(250).trimmed();
    constexpr int kColumns = 50;
    auto breaksAfter = [](QChar c) {
        return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.');
    };
    QString out;
    QString line;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // Only the line feed breaks the line and a carriage return is dropped, so a CR LF pair
            // gives one break.
            if (c == QLatin1Char('\n')) {
                out += line + QLatin1Char('\n');
                line.clear();
            }
            continue;
        }
        line += c;
        if (line.size() > kColumns) {
            // Break after the last break character that leaves a line of at
            // most the width; a line without one stays whole.
            int at = -1;
            // Runs once the line has 51 characters and looks back from index 49. With a blank at
            // index 40, 41 characters go out and 10 stay to start the next line.
            for (int i = std::min<int>(kColumns, int(line.size())) - 1; i >= 0; --i)
                if (breaksAfter(line[i])) {
                    at = i + 1;
                    break;
                }
            if (at > 0) {
                out += line.left(at) + QLatin1Char('\n');
                line = line.mid(at);
            }
        }
    }
    return out + line + QStringLiteral("...");
}
