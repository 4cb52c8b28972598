// A book carried at the end of a program file: the program's own bytes, the
// book's stream (ebook_stream.h) and an 8-byte trailer holding the offset of
// the book's first byte (int32) and a marker (int32). The help viewer is such
// a file. A file saved with a book appended keeps everything the program file
// held, an earlier book and trailer included; the last trailer wins.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

#include "foundation/ebook/ebook_stream.h"

namespace zt::ebook {

// The marker this program writes, and the older one it also accepts.
constexpr uint32_t kAppendedBookMarker = 0x3D6B222Eu;
constexpr uint32_t kOlderAppendedBookMarker = 0x3D6B222Du;

// True when the last 4 bytes of the file, read as int32, are either marker.
// False when the file cannot be read or is shorter than 8 bytes.
bool HasAppendedBook(const QString& programFile);

// The book appended to the program file, read from the offset in its trailer
// up to the trailer, exactly as the same bytes are read from a book file. NotABook when there is no trailer or its offset lies
// outside the file. The book's bytes (for saving it again) are in
// AppendedBook::bookBytes.
struct AppendedBook {
  LoadResult result;
  QByteArray bookBytes;
};
AppendedBook LoadAppendedBook(const QString& programFile, const LoadOptions& options);

// Raised when a program file with a book cannot be written; the message
// names the file and the system's reason.
class SaveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes target as a copy of programFile followed by bookBytes and a trailer
// with kAppendedBookMarker. The file is written under a temporary name in
// target's folder and renamed into place only when complete, with the
// permissions of programFile (so it can be run as the program can). Throws
// SaveError; target is then left as it was.
void SaveProgramWithBook(const QString& programFile, const QByteArray& bookBytes, const QString& target);

}  // namespace zt::ebook
