// The sticky-note message of the outside sticky-notes program: one TCP send
// to its port 52673 of the receiving computer.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

constexpr quint16 StickyNotePort = 52673;
// The length field holds at most this many bytes after the prefix.
constexpr int MaxStickyMessageBytes = 65535;

struct TStickyParams {
    QString Text;                 // the note's RTF or plain text
    bool Rtf = true;
    std::optional<QFont> Font;    // none: 13 pixels, regular, "Comic Sans MS", black
    QColor FontColor = Qt::black; // with a font: the font's colour
    bool StayOnTop = false;       // "O=O_SS"
    int Width = 0;                // the window width in pixels, 0 for none
    QColor BackColor;             // invalid: the sticky program's yellow
};

// The whole message, its length prefix first (one byte up to 254, else 255
// and the length in two bytes, low first). False, with Message empty, when
// the message would be longer than the prefix can say.
bool BuildStickyMessage(QByteArray& Message, const TStickyParams& Params);

// Connects to Host's sticky port (Port only for tests), sends the message
// in one write and closes. Throws std::runtime_error with the reason;
// a message too long throws before anything is sent.
void SendSticky(const TStickyParams& Params, const QString& Host, quint16 Port = StickyNotePort);

inline const char* StickyTooLargeText() { return "This note is too large to send as a sticky note."; }
