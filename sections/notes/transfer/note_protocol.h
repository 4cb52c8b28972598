// The receiving side of a note sent between computers, as a plain state
// machine over the bytes of one connection: the Qt server feeds it what the
// peer sent and carries out what it answers (bytes to write, a note to store,
// the connection to close). Nothing here touches a socket or a file.
//
// The wire: the server greets "Login:"; the peer's header line is
// "sender|file name", answered "-ok"; then "ZtNote/<n>" and exactly n bytes
// of note, after which the connection ends, or "QUIT" ("Goodbye!", "-OK",
// closed). Lines are 8-bit text ended by LF or CR LF.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

struct TNoteReceiveLimits {
    // Announced sizes above this are refused: the connection closes before
    // any byte of the note is read.
    int64_t MaxNoteBytes = 64 * 1024 * 1024;
    // A header or command line longer than this closes the connection.
    int MaxLineBytes = 4096;
};

// What the connection should do after a Feed.
struct TNoteProtocolStep {
    QByteArray Reply;     // written to the peer, in order, before anything else
    bool StoreNote = false;  // Note holds a complete note to store
    QByteArray Note;
    bool Close = false;   // the connection ends (after Reply and the store)
};

class TNoteServerSession {
public:
    enum class TState { Header = 2, Commands = 0, Content = 1, Closed = 3 };

    explicit TNoteServerSession(TNoteReceiveLimits Limits = {}) : FLimits(Limits) {}

    // Asked with a note's announced size before its body is read (the
    // server's quota and its bound on what all connections announced);
    // false closes the connection. Unset: every size within the limits.
    std::function<bool(int64_t Size)> Admit;

    // The greeting written on accept.
    static QByteArray Greeting() { return QByteArrayLiteral("Login:\r\n"); }
    // Takes the next bytes the peer sent; the step says what to do. After a
    // step that closes, further bytes are ignored.
    TNoteProtocolStep Feed(const QByteArray& Bytes);

    TState State() const { return FState; }
    // The header's parts: the sender as claimed, and the file name cleaned of
    // the characters file names cannot hold (not yet the stored name).
    const QString& Sender() const { return FSender; }
    const QString& FileName() const { return FFileName; }
    const QString& LastLine() const { return FLastLine; }

private:
    void handleLine(const QByteArray& Line, TNoteProtocolStep& Step);
    void close(TNoteProtocolStep& Step);

    TNoteReceiveLimits FLimits;
    TState FState = TState::Header;
    QByteArray FPending;
    QByteArray FContent;
    int64_t FExpected = 0;
    QString FSender;
    QString FFileName;
    QString FLastLine;
};

// The header line split at the first "|": the text before it is the sender,
// the text after it the file name (the whole line, and no sender, without a
// "|"); the file name cleaned by RemoveFileNameChars.
void SplitNoteHeader(const QString& Line, QString& Sender, QString& FileName);

// The size of a "ZtNote/<n>" line: every "ZtNote/" removed, the rest read as
// a decimal number; 0 when it is not one.
int64_t NoteSizeFromLine(const QString& Line);

// The base name a received note is stored under: the peer's file name
// without any folder or extension, cleaned, at most 100 characters,
// "Note" when nothing usable is left. The stored file is always ".ztn".
QString ReceivedNoteBaseName(const QString& PeerFileName);

// The path a received note is stored at in Folder: "<base>.ztn", or when that
// exists "<base> (k).ztn" for the first free k from 2, found in one listing
// of the folder.
QString ReceivedNotePath(const QString& Folder, const QString& PeerFileName);
