// TIniItems: the line store behind TFastIniFile.
//
// The file is an ordered array of line records that is never reordered.
// Sections are found through 256 hash buckets (plus a one-entry cache of the
// last section found); keys by scanning their section, or, in files that
// average 250 or more other lines per section, through a 256-bucket index per
// section. Key lines are parsed only when a lookup reaches them, so lines that
// no lookup touched are written back exactly as they were read.
//
// This header is private to foundation/settings; program code uses
// TFastIniFile and TvelmRegistry.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

enum class TIniLineKind : uint8_t {
  Key = 0,      // parsed "key=value"; Text holds the key, Value the value
  Text = 1,     // parsed line without "="
  Raw = 2,      // not parsed yet
  Section = 3,  // "[name]"
  Comment = 4,  // first character ";"
  Blank = 5,
};

struct TIniLine {
  TIniLineKind Kind = TIniLineKind::Blank;
  uint32_t KeyHash = 0;
  QString Text;
  QString Value;
};

// One section header. FirstLine is the index of the line after the header.
struct TIniSection {
  QString Name;
  int FirstLine = 0;
  // Per-section key index: line numbers of the key lines by hash bucket, in
  // file order. Null until built.
  std::unique_ptr<std::array<std::vector<int>, 256>> KeyIndex;
};

// Name hashing and comparison that ignore case.
uint32_t IniNameHash(QStringView name);
bool IniNamesEqual(QStringView a, QStringView b);

class TIniItems {
 public:
  TIniItems() = default;
  TIniItems(const TIniItems&) = delete;
  TIniItems& operator=(const TIniItems&) = delete;

  // Empties the store. Key indexing, once switched on, stays on.
  void Clear();
  // Replaces the store with the lines of text.
  void LoadFromText(const QString& text);
  // Reads a file (UTF-8, else Windows-1252). Throws EFileStreamError.
  void LoadFromFile(const QString& fileName);
  // Every line followed by CR LF, as UTF-8.
  QByteArray SaveToBytes() const;
  // Writes atomically (temporary file, then rename). Throws EFileStreamError.
  void SaveToFile(const QString& fileName) const;

  int Count() const { return static_cast<int>(lines_.size()); }
  bool KeyIndexing() const { return keyIndexing_; }
  // The line at index, parsed first when still raw. Throws std::out_of_range
  // "List index out of bounds (n)".
  const TIniLine& Line(int index);

  // The section named name (the later header when a file repeats it), or
  // null. With create, a missing section is appended (after one blank line
  // unless the store is empty or already ends with one).
  TIniSection* FindSection(QStringView name, bool create);
  // The line index of key in section, or -1. Linear search unless key
  // indexing is on and linearOnly is false.
  int FindKey(TIniSection& section, QStringView key, bool linearOnly = false);
  // Inserts "key=" after the last key or text line of the section (after the
  // header when it has none) and returns its index.
  int AddKey(TIniSection& section, const QString& key);
  void SetValue(int index, const QString& value);
  void DeleteLine(TIniSection& section, int index);
  void EraseSection(TIniSection& section);

  // Indexes of the key lines of a section, in file order (parses the body).
  std::vector<int> KeyLines(const TIniSection& section);
  // Names of all section headers in file order.
  QStringList SectionNames() const;

 private:
  void Append(TIniLine line);
  void RegisterSection(const QString& name, int firstLine);
  void ParseLine(int index);
  void ShiftSections(int after, int delta);
  void DropStaleIndexes();
  void BuildKeyIndex(TIniSection& section);
  int SectionEnd(const TIniSection& section) const;

  std::vector<TIniLine> lines_;
  // Bucket lists: the section added last is at the back and found first.
  std::array<std::vector<std::unique_ptr<TIniSection>>, 256> buckets_;
  TIniSection* lastSection_ = nullptr;
  bool keyIndexing_ = false;
  bool indexesStale_ = false;
};
