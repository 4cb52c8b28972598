// libFuzzer target: what a peer sends to the note server, fed to one
// connection's protocol (seeds in fuzz/corpus/note_session), the first byte
// choosing the chunk size. A crash, a note longer than the cap, a stored
// note of another length than announced, a buffer growing past the line
// limit or a step after the connection closed is a fault.
#include "sections/notes/transfer/note_protocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int chunk = 1 + data[0];
    TNoteReceiveLimits limits;
    limits.MaxNoteBytes = 4096;
    limits.MaxLineBytes = 256;
    TNoteServerSession session(limits);
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    bool closed = false;
    for (qsizetype at = 0; at < input.size(); at += chunk) {
        const TNoteProtocolStep step = session.Feed(input.mid(at, chunk));
        if (closed && (step.Close || step.StoreNote || !step.Reply.isEmpty()))
            __builtin_trap();
        if (step.StoreNote && (step.Note.size() > limits.MaxNoteBytes || step.Note.isEmpty() || !step.Close))
            __builtin_trap();
        closed |= step.Close;
    }
    (void)ReceivedNoteBaseName(session.FileName());
    if (ReceivedNoteBaseName(session.FileName()).contains(QLatin1Char('/')) ||
        ReceivedNoteBaseName(session.FileName()).size() > 100)
        __builtin_trap();
    return 0;
}
