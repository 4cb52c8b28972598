// TFastIniFile: one INI settings file held in memory as its list of lines.
//
// Every settings file of the program goes through this class, most of them
// through TvelmRegistry (velm_registry.h). It keeps what it does not need to
// touch (comments, blank lines, odd lines, the spacing of lines no lookup
// reached) so a hand-edited file survives being read and written back, and it
// writes the file only when something changed. The line store itself lives in
// ini_items.h; the value texts in ini_values.h.
//
// File rules, in short: lines end with CR, LF or CR LF (a NUL byte ends the
// text) and are written back with CR LF. A line "[name]" starts a section; a
// line whose first character is ";" is a comment; "key=value" lines are parsed
// on first need. Section and key names ignore case. A value's inline comment
// (from the first ";" outside double quotes) is dropped on read and kept, at its
// old column, on write; one pair of enclosing double or single quotes is
// removed on read. Files are written as UTF-8; reading takes UTF-8 and falls
// back to Windows-1252 for a file that is not valid UTF-8.
#pragma once

#include "foundation/settings/ini_values.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class TIniItems;

// A settings file that cannot be read or written.
class EFileStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TFastIniFile {
 public:
  // Nothing is read until the first access.
  explicit TFastIniFile(const QString& fileName);
  // Saves a modified store (see SaveIfModified). A failure cannot leave a
  // destructor, so it is only reported as a warning here: callers that must
  // know call UpdateFile() first.
  virtual ~TFastIniFile();

  TFastIniFile(const TFastIniFile&) = delete;
  TFastIniFile& operator=(const TFastIniFile&) = delete;

  const QString& FileName() const { return fileName_; }
  // Inline comments are removed from values on read and kept on write (true by
  // default).
  bool StripComments() const { return stripComments_; }
  void SetStripComments(bool strip) { stripComments_ = strip; }
  bool Loaded() const { return loaded_; }
  bool Modified() const { return modified_; }
  // True once the file was found to average 250 or more other lines per
  // section: from then on keys are found through per-section indexes, and of
  // two keys with the same name the later one counts (else the first one).
  bool KeyIndexing() const;

  // Every operation below loads the file first when it is not loaded yet, and
  // throws EFileStreamError when an existing file cannot be read.

  // The value of Ident in Section (comment and enclosing quotes removed), or
  // defaultValue when the key is absent. Creates nothing.
  QString ReadString(const QString& section, const QString& ident, const QString& defaultValue);
  // Sets the value, creating the section and the key as needed. Writing the
  // value the key already has changes nothing. An empty ident with an empty
  // value erases the section (or, for an empty section name, saves the file).
  // Line breaks in the names or the value are written as blanks, so one call
  // can never add lines of its own to the file.
  void WriteString(const QString& section, const QString& ident, const QString& value);
  bool ValueExists(const QString& section, const QString& ident);

  // Clears strings, then adds the key names of the section in file order.
  void ReadSection(const QString& section, QStringList& strings);
  // Clears strings, then adds every section header's name in file order.
  void ReadSections(QStringList& strings);
  // Clears strings, then adds "key=value" for each key, values as ReadString.
  void ReadSectionValues(const QString& section, QStringList& strings);

  // Removes the header and its body; a comment followed by at most one blank
  // line before the next header stays with that next section.
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& ident);

  // Saves when modified; throws EFileStreamError when the file cannot be
  // written, in which case the file on disk is left as it was.
  void UpdateFile();

  // Empties the store; the next access reads the file again.
  virtual void Clear();
  // 1 when a has more lines than b, -1 when fewer, else the ordinal comparison
  // of the first pair of lines that differ (0 when all are equal).
  virtual int CompareStrings(const QStringList& a, const QStringList& b);
  // When modified, writes the whole file to a temporary file beside it and
  // renames that over the old one, so a failure never leaves a half-written
  // settings file. Throws EFileStreamError on failure (still modified then).
  virtual void SaveIfModified();
  // Reads the file, or starts empty when the name is empty or the file does
  // not exist.
  virtual void LoadValues();

  // Typed values (see ini_values.h for the texts). Reads give defaultValue for
  // an absent key, an empty value or a text that does not parse.
  int ReadInteger(const QString& section, const QString& ident, int defaultValue);
  void WriteInteger(const QString& section, const QString& ident, int value);
  void WriteHexInteger(const QString& section, const QString& ident, int value);
  bool ReadBool(const QString& section, const QString& ident, bool defaultValue);
  void WriteBool(const QString& section, const QString& ident, bool value);
  double ReadFloat(const QString& section, const QString& ident, double defaultValue);
  void WriteFloat(const QString& section, const QString& ident, double value);
  TDateTime ReadFixedDateTime(const QString& section, const QString& ident,
                              TDateTime defaultValue);
  void WriteFixedDateTime(const QString& section, const QString& ident, TDateTime value);
  // Binary data as hexadecimal text; an absent or malformed value reads as
  // empty.
  QByteArray ReadBinaryStream(const QString& section, const QString& ident);
  void WriteBinaryStream(const QString& section, const QString& ident, const QByteArray& value);

 private:
  void EnsureLoaded();

  QString fileName_;
  std::unique_ptr<TIniItems> items_;
  bool stripComments_ = true;
  bool loaded_ = false;
  bool modified_ = false;
};
