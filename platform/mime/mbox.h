// mbox files (RFC 4155) in the mboxrd form, for the mail imports and
// exports: each message follows a "From " separator line and ends with an
// empty line; a body line that starts with "From ", after any number of ">",
// gets one more ">" when written and loses one when read, so no body line can
// split a message and every line comes back as it was.
//
// The reader works on a device one message at a time, so a large mailbox is
// never held whole; the writer appends to a device. Message bytes keep their
// own line ends (CR LF or LF); a message is stored as it is read.
#pragma once

#include <QByteArray>
#include <QIODevice>

struct MboxMessage {
  QByteArray fromLine;  // the separator line without its line end; empty for text before the first one
  QByteArray bytes;     // the message (unquoted unless kept); empty when tooLarge
  bool tooLarge = false;  // the message passed maxMessageBytes and was skipped
};

// Whether the reader takes one ">" off quoted "From " lines (mboxrd: the
// files this program writes, read back as the same messages) or keeps every
// line as the file holds it.
enum class MboxQuoting { Unquote, Keep };

class MboxReader {
 public:
  // REQUIRES: the device is open for reading and outlives the reader.
  explicit MboxReader(QIODevice& device, qint64 maxMessageBytes = 100ll * 1024 * 1024,
                      MboxQuoting quoting = MboxQuoting::Unquote);
  MboxReader(const MboxReader&) = delete;
  MboxReader& operator=(const MboxReader&) = delete;

  // The next message; false at the end of the device. Text before the first
  // "From " line counts as a message when it holds more than blank lines.
  // The empty line that ends a message before the next separator (or at the
  // end) is not part of the message.
  bool next(MboxMessage& message);

 private:
  // One line with its line end (a piece of at most a chunk for longer lines);
  // false at the end.
  bool readPiece(QByteArray& piece, bool& lineStart);

  QIODevice& device_;
  qint64 maxMessageBytes_;
  MboxQuoting quoting_;
  QByteArray pendingFromLine_;
  bool havePending_ = false;
  bool started_ = false;
  bool nextIsLineStart_ = true;
};

class MboxWriter {
 public:
  // REQUIRES: the device is open for writing and outlives the writer.
  explicit MboxWriter(QIODevice& device) : device_(device) {}

  // Appends "From SENDER DATE" (the date in local time, see FormatMboxDate),
  // the message with its "From " lines quoted, a line end when the message
  // lacks a last one, and an empty line; line ends as the message's own
  // (CR LF when it has any). False when the device refuses a write.
  bool write(const QByteArray& message, qint64 receivedUnixSeconds, const QByteArray& sender = "-");

 private:
  QIODevice& device_;
};

// ">From " quoting (mboxrd) of every line of the message, and its reverse.
QByteArray QuoteMboxFromLines(const QByteArray& message);
QByteArray UnquoteMboxFromLines(const QByteArray& message);
