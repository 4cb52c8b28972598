// mbox reading and writing (see mbox.h).

#include "platform/mime/mbox.h"

#include "platform/mime/mime_encode.h"

namespace {

// The most that one readLine call takes; a longer line arrives in several pieces.
constexpr qint64 kChunk = 64 * 1024;

// True when the line (at a line start) is ">" * n + "From ", n >= 0.
bool IsQuotedFromLine(const QByteArray& text, qsizetype pos, qsizetype& fromAt) {
  qsizetype at = pos;
  while (at < text.size() && text[at] == '>') ++at;
  // Set even when the answer is false; for ">>From x" at pos 0 it is 2, so fromAt > pos means the
  // line has a mark to drop.
  fromAt = at;
  return text.size() - at >= 5 && text.mid(at, 5) == "From ";
}

// Applies change to every line start of text: +1 adds a ">", -1 drops one
// from a quoted line.
QByteArray RequoteLines(const QByteArray& text, int change) {
  QByteArray out;
  out.reserve(text.size() + 16);
  qsizetype pos = 0;
  while (pos < text.size()) {
    qsizetype fromAt = 0;
    if (IsQuotedFromLine(text, pos, fromAt)) {
      // For ">From x" with change -1, pos moves to the "F" and the copy below starts there; an
      // unmarked "From " line is copied unchanged.
      if (change > 0) out += '>';
      else if (fromAt > pos) ++pos;  // drop one ">"
    }
    qsizetype end = text.indexOf('\n', pos);
    // A last line without a line end runs to the end of the text.
    end = end < 0 ? text.size() : end + 1;
    out += text.mid(pos, end - pos);
    pos = end;
  }
  return out;
}

// Drops the one empty line that ends a message in the file.
void DropSeparatorLine(QByteArray& bytes) {
  // Only one line end goes, so "b\n\n" becomes "b\n" and the message keeps the end of its own last
  // line.
  if (bytes.endsWith("\r\n\r\n")) bytes.chop(2);
  else if (bytes.endsWith("\n\n")) bytes.chop(1);
}

}  // namespace

QByteArray QuoteMboxFromLines(const QByteArray& message) { return RequoteLines(message, 1); }

// Undoes QuoteMboxFromLines exactly, but not the other way round: a bare "From x" stays bare here
// and would gain a mark when quoted again.
QByteArray UnquoteMboxFromLines(const QByteArray& message) { return RequoteLines(message, -1); }

MboxReader::MboxReader(QIODevice& device, qint64 maxMessageBytes, MboxQuoting quoting)
    : device_(device), maxMessageBytes_(maxMessageBytes), quoting_(quoting) {}

bool MboxReader::readPiece(QByteArray& piece, bool& lineStart) {
  piece = device_.readLine(kChunk);
  if (piece.isEmpty()) return false;
  // The flag was set by the piece before, so it must be read before this piece overwrites it.
  lineStart = nextIsLineStart_;
  nextIsLineStart_ = piece.endsWith('\n');
  return true;
}

// A message ends only where the next separator is read, and that line is then already gone from
// the device. It is therefore kept in pendingFromLine_, and the next call starts from it.
bool MboxReader::next(MboxMessage& message) {
  message = MboxMessage();
  QByteArray body;
  bool any = false;
  if (havePending_) {
    message.fromLine = pendingFromLine_;
    havePending_ = false;
    // A separator alone makes a message, even when nothing follows it.
    any = true;
  }
  QByteArray piece;
  bool lineStart = true;
  while (readPiece(piece, lineStart)) {
    if (lineStart && piece.startsWith("From ")) {
      QByteArray line = piece;
      // Reads on to the end of the line even when nothing more is kept, or the rest would be taken
      // for body text.
      while (!line.endsWith('\n') && readPiece(piece, lineStart)) {
        if (line.size() < kChunk) line += piece;  // an overlong separator is cut
      }
      while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
      // Blank lines before the first separator are dropped. Text such as "Subject: stray" goes
      // past this branch and is returned first, with an empty fromLine.
      if (!started_ && message.fromLine.isEmpty() && body.trimmed().isEmpty()) {  // the first separator
        started_ = true;
        message.fromLine = line;
        any = true;
        body.clear();
        continue;
      }
      started_ = true;
      pendingFromLine_ = line;
      havePending_ = true;
      break;
    }
    // Reading goes on without storing, to find the separator where the next message starts.
    if (message.tooLarge) continue;
    // Tested before appending, so body never grows past the limit; the closing empty line still
    // counts here, as it is dropped only later.
    if (body.size() + piece.size() > maxMessageBytes_) {
      message.tooLarge = true;
      body.clear();
      continue;
    }
    body += piece;
    any = true;
  }
  started_ = true;
  if (!any) return false;
  if (message.fromLine.isEmpty() && !message.tooLarge && body.trimmed().isEmpty()) return false;  // blank file
  if (!message.tooLarge) {
    DropSeparatorLine(body);
    message.bytes = quoting_ == MboxQuoting::Unquote ? UnquoteMboxFromLines(body) : body;
  }
  return true;
}

bool MboxWriter::write(const QByteArray& message, qint64 receivedUnixSeconds, const QByteArray& sender) {
  // A single CR LF anywhere in the message decides for CR LF; an empty message gets it too.
  const QByteArray lineEnd = message.contains("\r\n") || message.isEmpty() ? "\r\n" : "\n";
  QByteArray cleanSender = UnfoldLineBreaks(sender).trimmed().replace(' ', "");
  if (cleanSender.isEmpty()) cleanSender = "-";
  QByteArray out = "From " + cleanSender + ' ' + FormatMboxDate(receivedUnixSeconds) + lineEnd;
  out += QuoteMboxFromLines(message);
  if (!message.isEmpty() && !message.endsWith('\n')) out += lineEnd;
  // This is the empty line that DropSeparatorLine takes off again when the file is read.
  out += lineEnd;
  return device_.write(out) == out.size();
}
