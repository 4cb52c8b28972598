/*
 * Turns the bytes of one connection into replies, a finished note or a close, and turns a peer's
 * file name into a path inside the receiving folder. Feed buffers what arrives and alternates
 * between cutting lines, which handleLine judges, and collecting a body whose size a line
 * announced. The first line is the header whatever it says; later ones are commands. The path
 * functions work apart from the session and are called once a note is to be stored.
 */
#include "sections/notes/transfer/note_protocol.h"

#include "foundation/utils/text_utils.h"

#include <QDir>
#include <QSet>

namespace {

// Header and command lines: UTF-8 when they are, else one character a byte.
QString lineText(const QByteArray& Line)
{
    QString text = QString::fromUtf8(Line);
    // Qt puts U+FFFD where bytes are not valid UTF-8. Latin-1 maps every byte, so the second
    // reading cannot fail: a lone 0xFC becomes "ü".
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(Line);
    return text;
}

}  // namespace

void SplitNoteHeader(const QString& Line, QString& Sender, QString& FileName)
{
    const qsizetype bar = Line.indexOf(QLatin1Char('|'));
    Sender = bar < 0 ? QString() : Line.left(bar);
    FileName = RemoveFileNameChars(bar < 0 ? Line : Line.mid(bar + 1));
}

int64_t NoteSizeFromLine(const QString& Line)
{
    QString rest = Line;
    rest.remove(QStringLiteral("ZtNote/"));
    bool ok = false;
    // Text, hex digits and a number too large for 64 bits all leave ok false and give 0. A
    // negative number is returned as it is, so callers test for n <= 0.
    const qlonglong n = rest.trimmed().toLongLong(&ok, 10);
    return ok ? n : 0;
}

QString ReceivedNoteBaseName(const QString& PeerFileName)
{
    QString name;
    for (const QChar c : RemoveFileNameChars(PeerFileName))
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f)
            name += c;
    // No hidden names and nothing that walks up a folder ("../x" is "..x"
    // once cleaned).
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // Leading dots are already gone, so ".ztn" has become "ztn" and keeps its text instead of
    // losing it as an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    // Trimmed before the cut so outer blanks use up none of the 100 characters, and again because
    // the cut may end on a blank.
    name = name.trimmed().left(100).trimmed();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Note") : name;
}

QString ReceivedNotePath(const QString& Folder, const QString& PeerFileName)
{
    const QString base = ReceivedNoteBaseName(PeerFileName);
    // Every name in the folder, read once.
    const QStringList listed =
        QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QSet<QString> taken(listed.begin(), listed.end());
    QString name = base + QStringLiteral(".ztn");
    for (int k = 2; taken.contains(name); ++k)
        name = base + QStringLiteral(" (%1).ztn").arg(k);
    return Folder + QLatin1Char('/') + name;
}

// Drops the buffered bytes but keeps sender, file name and last line, which the server still reads
// after the closing step.
void TNoteServerSession::close(TNoteProtocolStep& Step)
{
    Step.Close = true;
    FState = TState::Closed;
    FPending.clear();
    FContent.clear();
}

TNoteProtocolStep TNoteServerSession::Feed(const QByteArray& Bytes)
{
    TNoteProtocolStep step;
    if (FState == TState::Closed)
        return step;
    FPending += Bytes;
    while (!step.Close && !FPending.isEmpty()) {
        if (FState == TState::Content) {
            // Never 0 here: the state becomes Content only with a positive size, and the session
            // closes as soon as the size is reached.
            const int64_t want = FExpected - FContent.size();
            const qsizetype take = qsizetype(std::min<int64_t>(want, FPending.size()));
            FContent += FPending.left(take);
            FPending.remove(0, take);
            if (FContent.size() == FExpected) {
                step.StoreNote = true;
                // Taken before close, which clears FContent. Bytes after the body are dropped with
                // FPending.
                step.Note = FContent;
                close(step);
            }
            continue;
        }
        const qsizetype end = FPending.indexOf('\n');
        if (end < 0) {
            // Bounds the buffer while no line end has come; the check further down covers a long
            // line that arrived whole.
            if (FPending.size() > FLimits.MaxLineBytes)
                close(step);
            break;
        }
        QByteArray line = FPending.left(end);
        FPending.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > FLimits.MaxLineBytes) {
            close(step);
            break;
        }
        handleLine(line, step);
    }
    return step;
}

void TNoteServerSession::handleLine(const QByteArray& Line, TNoteProtocolStep& Step)
{
    const QString text = lineText(Line);
    if (FState == TState::Header) {
        SplitNoteHeader(text, FSender, FFileName);
        FState = TState::Commands;
        Step.Reply += "-ok\r\n";
        return;
    }
    FLastLine = text;
    if (text == QLatin1String("QUIT")) {
        Step.Reply += "Goodbye!\r\n-OK\r\n";
        close(Step);
        return;
    }
    if (!text.startsWith(QLatin1String("ZtNote/"))) {
        close(Step);
        return;
    }
    const int64_t n = NoteSizeFromLine(text);
    if (n <= 0)
        return;  // nothing to read; the connection stays
    // The limit comes first, so Admit sees sizes from 1 to MaxNoteBytes, and a refused size never
    // reaches the reserve below.
    if (n > FLimits.MaxNoteBytes || (Admit && !Admit(n))) {
        close(Step);
        return;
    }
    FExpected = n;
    FContent.clear();
    FContent.reserve(qsizetype(n));
    FState = TState::Content;
}
