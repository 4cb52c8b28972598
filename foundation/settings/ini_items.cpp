// The line store of the INI files: loading and classifying lines, lazy
// parsing, section and key lookup, and writing the lines back atomically.

#include "foundation/settings/ini_items.h"

#include "base/codepage/codepage.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/utils/text_utils.h"

#include <QFile>
#include <QSaveFile>

#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

char16_t FoldCase(QChar c) { return QChar::toUpper(c.unicode()); }

// Blanks and control characters: everything below "!".
bool IsBlankChar(QChar c) { return c.unicode() < u'!'; }

// Classifies a line by its raw text, without trimming.
TIniLineKind Classify(QStringView text) {
  if (text.isEmpty()) return TIniLineKind::Blank;
  if (text.front() == u';') return TIniLineKind::Comment;
  if (text.size() >= 2 && text.front() == u'[' && text.back() == u']') return TIniLineKind::Section;
  return TIniLineKind::Raw;
}

// Key, text and not-yet-parsed lines are the "other" lines of a section body.
bool IsContentLine(TIniLineKind kind) {
  return kind == TIniLineKind::Key || kind == TIniLineKind::Text || kind == TIniLineKind::Raw;
}

}  // namespace

uint32_t IniNameHash(QStringView name) {
  uint32_t hash = 0;
  for (QChar c : name) hash = std::rotl(hash, 2) ^ FoldCase(c);
  return hash;
}

bool IniNamesEqual(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

void TIniItems::Clear() {
  lines_.clear();
  for (auto& bucket : buckets_) bucket.clear();
  lastSection_ = nullptr;
  indexesStale_ = false;
}

void TIniItems::LoadFromText(const QString& text) {
  Clear();
  lines_.reserve(static_cast<size_t>(text.size() / 16));
  int others = 0;
  int sections = 0;
  const qsizetype length = text.size();
  qsizetype start = 0;
  while (start < length) {
    qsizetype end = start;
    while (end < length && text[end] != u'\r' && text[end] != u'\n') ++end;
    TIniLine line;
    line.Text = text.mid(start, end - start);
    line.Kind = Classify(line.Text);
    if (line.Kind == TIniLineKind::Section) {
      ++sections;
      RegisterSection(line.Text.mid(1, line.Text.size() - 2), Count() + 1);
    } else if (line.Kind == TIniLineKind::Raw) {
      ++others;
    }
    lines_.push_back(std::move(line));
    if (end < length && text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  lines_.shrink_to_fit();
  // Large files get per-section key indexes; the switch stays for the life of
  // the store because the duplicate-key rule depends on it.
  if (sections > 0 && others / sections >= 250) keyIndexing_ = true;
}

void TIniItems::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EFileStreamError("Cannot open file \"" + fileName.toStdString() + "\". " +
                           file.errorString().toStdString());
  }
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw EFileStreamError("Cannot read file \"" + fileName.toStdString() + "\". " +
                           file.errorString().toStdString());
  }
  // A NUL byte ends the text.
  const qsizetype nul = bytes.indexOf('\0');
  if (nul >= 0) bytes.truncate(nul);
  const std::u16string text =
      decodeUtf8OrAnsi(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  LoadFromText(QString::fromStdU16String(text));
}

QByteArray TIniItems::SaveToBytes() const {
  QString text;
  qsizetype size = 0;
  for (const TIniLine& line : lines_) {
    size += line.Text.size() + line.Value.size() + 3;
  }
  text.reserve(size);
  for (const TIniLine& line : lines_) {
    if (line.Kind == TIniLineKind::Key) {
      text += line.Text;
      text += u'=';
      text += line.Value;
    } else {
      text += line.Text;
    }
    text += u"\r\n";
  }
  return text.toUtf8();
}

void TIniItems::SaveToFile(const QString& fileName) const {
  const QByteArray bytes = SaveToBytes();
  // The new text goes to a temporary file beside the old one and replaces it
  // by a rename only once it is complete, so the settings survive a failure
  // or a crash half-way.
  // Unbuffered, so that a write error (a full disk) reaches QSaveFile and
  // stops the rename; a buffered write could fail unnoticed in the final flush.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
      !file.commit()) {
    // A failed write leaves Qt with no text of its own; the system's is better.
    const int systemError = errno;
    std::string reason = file.errorString().toStdString();
    if (reason.empty() || reason == "Unknown error") reason = std::strerror(systemError);
    file.cancelWriting();
    throw EFileStreamError("Cannot write file \"" + fileName.toStdString() + "\". " + reason);
  }
}

const TIniLine& TIniItems::Line(int index) {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  }
  ParseLine(index);
  return lines_[static_cast<size_t>(index)];
}

void TIniItems::ParseLine(int index) {
  TIniLine& line = lines_[static_cast<size_t>(index)];
  if (line.Kind != TIniLineKind::Raw) return;
  const QStringView text(line.Text);
  qsizetype first = 0;
  while (first < text.size() && IsBlankChar(text[first])) ++first;
  const qsizetype equals = text.indexOf(u'=', first);
  if (equals < 0) {
    line.Kind = TIniLineKind::Text;
    line.Text = text.mid(first).toString();
    return;
  }
  line.Kind = TIniLineKind::Key;
  line.Value = TrimBlanks(text.mid(equals + 1));
  line.Text = TrimBlanks(text.mid(first, equals - first));
  line.KeyHash = IniNameHash(line.Text);
}

void TIniItems::Append(TIniLine line) { lines_.push_back(std::move(line)); }

void TIniItems::RegisterSection(const QString& name, int firstLine) {
  auto section = std::make_unique<TIniSection>();
  section->Name = name;
  section->FirstLine = firstLine;
  buckets_[IniNameHash(name) & 0xFF].push_back(std::move(section));
}

TIniSection* TIniItems::FindSection(QStringView name, bool create) {
  if (lastSection_ && IniNamesEqual(lastSection_->Name, name)) return lastSection_;
  auto& bucket = buckets_[IniNameHash(name) & 0xFF];
  for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
    if (IniNamesEqual((*it)->Name, name)) {
      lastSection_ = it->get();
      return lastSection_;
    }
  }
  if (!create) return nullptr;
  if (!lines_.empty() && lines_.back().Kind != TIniLineKind::Blank) Append(TIniLine{});
  const QString header = u'[' + name.toString() + u']';
  Append(TIniLine{TIniLineKind::Section, 0, header, QString()});
  RegisterSection(name.toString(), Count());
  lastSection_ = bucket.back().get();
  return lastSection_;
}

int TIniItems::SectionEnd(const TIniSection& section) const {
  int index = section.FirstLine;
  while (index < Count() && lines_[static_cast<size_t>(index)].Kind != TIniLineKind::Section) ++index;
  return index;
}

int TIniItems::FindKey(TIniSection& section, QStringView key, bool linearOnly) {
  const uint32_t hash = IniNameHash(key);
  if (keyIndexing_ && !linearOnly) {
    DropStaleIndexes();
    if (!section.KeyIndex) BuildKeyIndex(section);
    // Newest reference first, so of two equal keys the later one counts.
    const std::vector<int>& bucket = (*section.KeyIndex)[hash & 0xFF];
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
      const TIniLine& line = lines_[static_cast<size_t>(*it)];
      if (line.KeyHash == hash && IniNamesEqual(line.Text, key)) return *it;
    }
    return -1;
  }
  for (int index = section.FirstLine; index < Count(); ++index) {
    ParseLine(index);
    const TIniLine& line = lines_[static_cast<size_t>(index)];
    if (line.Kind == TIniLineKind::Section) break;
    if (line.Kind == TIniLineKind::Key && line.KeyHash == hash && IniNamesEqual(line.Text, key)) {
      return index;
    }
  }
  return -1;
}

void TIniItems::DropStaleIndexes() {
  if (!indexesStale_) return;
  for (auto& bucket : buckets_) {
    for (auto& section : bucket) section->KeyIndex.reset();
  }
  indexesStale_ = false;
}

void TIniItems::BuildKeyIndex(TIniSection& section) {
  section.KeyIndex = std::make_unique<std::array<std::vector<int>, 256>>();
  for (int index : KeyLines(section)) {
    (*section.KeyIndex)[lines_[static_cast<size_t>(index)].KeyHash & 0xFF].push_back(index);
  }
}

std::vector<int> TIniItems::KeyLines(const TIniSection& section) {
  std::vector<int> keys;
  for (int index = section.FirstLine; index < Count(); ++index) {
    ParseLine(index);
    const TIniLineKind kind = lines_[static_cast<size_t>(index)].Kind;
    if (kind == TIniLineKind::Section) break;
    if (kind == TIniLineKind::Key) keys.push_back(index);
  }
  return keys;
}

void TIniItems::ShiftSections(int after, int delta) {
  for (auto& bucket : buckets_) {
    for (auto& section : bucket) {
      if (section->FirstLine > after) section->FirstLine += delta;
    }
  }
  indexesStale_ = true;
}

int TIniItems::AddKey(TIniSection& section, const QString& key) {
  // After the last key or text line, so that comments and blank lines closing
  // the section stay at its end.
  int position = section.FirstLine;
  const int end = SectionEnd(section);
  for (int index = section.FirstLine; index < end; ++index) {
    if (IsContentLine(lines_[static_cast<size_t>(index)].Kind)) position = index + 1;
  }
  TIniLine line{TIniLineKind::Key, IniNameHash(key), key, QString()};
  lines_.insert(lines_.begin() + position, std::move(line));
  ShiftSections(position, 1);
  return position;
}

void TIniItems::SetValue(int index, const QString& value) {
  lines_[static_cast<size_t>(index)].Value = value;
}

void TIniItems::DeleteLine(TIniSection& section, int index) {
  lines_.erase(lines_.begin() + index);
  ShiftSections(index, -1);
  section.KeyIndex.reset();
}

void TIniItems::EraseSection(TIniSection& section) {
  // The body runs to the next header, except that a comment followed by at
  // most one blank line belongs to the next section: N counts the blank lines
  // after the last comment (-1 just after it).
  const int header = section.FirstLine - 1;
  int last = header;
  int blanks = 0;
  for (int index = section.FirstLine; index < Count(); ++index) {
    const TIniLineKind kind = lines_[static_cast<size_t>(index)].Kind;
    if (kind == TIniLineKind::Section) break;
    if (kind == TIniLineKind::Comment) {
      blanks = -1;
    } else if (kind == TIniLineKind::Blank) {
      ++blanks;
      if (blanks > 0) last = index;
    } else {
      blanks = 0;
      last = index;
    }
  }
  lines_.erase(lines_.begin() + header, lines_.begin() + last + 1);
  if (lastSection_ == &section) lastSection_ = nullptr;
  auto& bucket = buckets_[IniNameHash(section.Name) & 0xFF];
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if (it->get() == &section) {
      bucket.erase(it);
      break;
    }
  }
  ShiftSections(header, header - last - 1);
}

QStringList TIniItems::SectionNames() const {
  QStringList names;
  for (const TIniLine& line : lines_) {
    if (line.Kind == TIniLineKind::Section) names.append(line.Text.mid(1, line.Text.size() - 2));
  }
  return names;
}
