// TFastIniFile: the value rules (inline comments, quotes, the comment column
// kept on rewrite), the lazy load and the typed values on top of the line
// store in ini_items.cpp.

#include "foundation/settings/fast_ini_file.h"

#include "foundation/settings/ini_items.h"

#include <QFileInfo>
#include <QtGlobal>

namespace {

// The longest inline comment carried over when a value is rewritten.
constexpr qsizetype kMaxCommentLength = 255;

// A stored value split at its inline comment: the first ";" outside double
// quotes (single quotes give no protection).
struct SplitValue {
  QString value;       // trimmed, before the comment
  QString comment;     // from the ";" on, empty when there is none
  qsizetype position;  // 1-based position of the ";" in the stored text
};

// Each double quote flips the quoted state, so in "a;b" ; note the first semicolon is passed over
// and the one at index 6 ends the value, giving position 7. A quote that is never closed hides
// every later semicolon, and the whole text is then the value.
SplitValue SplitComment(const QString& stored) {
  bool quoted = false;
  for (qsizetype i = 0; i < stored.size(); ++i) {
    if (stored[i] == u'"') {
      quoted = !quoted;
    } else if (stored[i] == u';' && !quoted) {
      return {stored.left(i).trimmed(), stored.mid(i), i + 1};
    }
  }
  return {stored.trimmed(), QString(), 0};
}

// One pair of enclosing double or single quotes is not part of the value.
QString Unquote(const QString& value) {
  // The length test keeps a lone quote character, which is both first and last, as a value of its
  // own.
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == u'"' || value.front() == u'\'')) {
    return value.mid(1, value.size() - 2);
  }
  return value;
}

// A name or value can never add lines of its own to the file.
QString OneLine(const QString& text) {
  QString line = text;
  for (QChar& c : line) {
    // Replaced one for one, so CR LF becomes two blanks. NUL is included because it would end the
    // text at the next load.
    if (c == u'\r' || c == u'\n' || c == QChar(0)) c = u' ';
  }
  return line;
}

}  // namespace

TFastIniFile::TFastIniFile(const QString& fileName)
    : fileName_(fileName), items_(std::make_unique<TIniItems>()) {}

TFastIniFile::~TFastIniFile() {
  try {
    // In a destructor the virtual call runs this class's version, so an override in a derived
    // class is not reached from here.
    SaveIfModified();
  } catch (const std::exception& error) {
    qWarning("Settings not saved: %s", error.what());
  }
  Clear();
}

bool TFastIniFile::KeyIndexing() const { return items_->KeyIndexing(); }

void TFastIniFile::EnsureLoaded() {
  if (!loaded_) LoadValues();
}

// Drops unsaved changes as well, which is why the destructor saves before calling it. With loaded_
// false, the next EnsureLoaded reads the file again.
void TFastIniFile::Clear() {
  items_->Clear();
  loaded_ = false;
  modified_ = false;
}

int TFastIniFile::CompareStrings(const QStringList& a, const QStringList& b) {
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  for (qsizetype i = 0; i < a.size(); ++i) {
    // compare can return any positive or negative number, so the result is brought down to 1 or
    // -1.
    const int order = a[i].compare(b[i]);
    if (order != 0) return order > 0 ? 1 : -1;
  }
  return 0;
}

void TFastIniFile::SaveIfModified() {
  if (!modified_) return;
  items_->SaveToFile(fileName_);
  // Reached only when SaveToFile did not throw; after a failure the flag stays set and a later
  // call tries again.
  modified_ = false;
}

void TFastIniFile::LoadValues() {
  if (!fileName_.isEmpty() && QFileInfo::exists(fileName_)) {
    items_->LoadFromFile(fileName_);
  } else {
    items_->Clear();
  }
  // Set only after the load has succeeded, so a file that failed to load is tried again on the
  // next access.
  loaded_ = true;
  modified_ = false;
}

void TFastIniFile::UpdateFile() { SaveIfModified(); }

QString TFastIniFile::ReadString(const QString& section, const QString& ident,
                                 const QString& defaultValue) {
  EnsureLoaded();
  TIniSection* found = items_->FindSection(section, false);
  // A missing section and a missing key both end as a negative index and so as defaultValue.
  const int index = found ? items_->FindKey(*found, ident.trimmed()) : -1;
  if (index < 0) return defaultValue;
  const QString& stored = items_->Line(index).Value;
  // The comment goes first, then the quotes: "a;b" ; c becomes "a;b" and then a;b. Unquoting first
  // would see a quote at one end only and leave both in place.
  return Unquote(stripComments_ ? SplitComment(stored).value : stored);
}

void TFastIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  // Without an ident nothing is ever stored: a value that is not empty is ignored, and an empty
  // one erases or saves.
  if (ident.isEmpty()) {
    if (value.isEmpty()) {
      if (section.isEmpty()) {
        UpdateFile();
      } else {
        EraseSection(section);
      }
    }
    return;
  }
  EnsureLoaded();
  const QString key = OneLine(ident).trimmed();
  const QString text = OneLine(value);
  // A section created here needs no flag of its own: it has no keys yet, so the branch for a new
  // key below sets modified_.
  TIniSection* found = items_->FindSection(OneLine(section), true);
  int index = items_->FindKey(*found, key);
  if (index < 0) {
    // A new key changes the file even when its value is empty.
    index = items_->AddKey(*found, key);
    modified_ = true;
  }
  const QString stored = items_->Line(index).Value;
  const SplitValue old = stripComments_ ? SplitComment(stored) : SplitValue{stored, QString(), 0};
  // The old value is compared with its quotes still on, so writing abc over "abc" counts as a
  // change and the quotes go. For a key just added, an empty text returns here with modified_
  // already set.
  if (old.value == text) return;
  if (old.comment.isEmpty()) {
    items_->SetValue(index, text);
  } else {
    // Keep the comment at its old column when the new value leaves room.
    const QString comment = old.comment.left(kMaxCommentLength);
    const qsizetype column = old.position - 1;
    // In "abcdef    ; note" the comment starts at column 10, so "xy" is padded with eight blanks.
    // A text of ten characters or more gets one blank and pushes the comment to the right.
    const QString padded = text.size() < column ? text.leftJustified(column, u' ') : text + u' ';
    items_->SetValue(index, padded + comment);
  }
  modified_ = true;
}

bool TFastIniFile::ValueExists(const QString& section, const QString& ident) {
  EnsureLoaded();
  TIniSection* found = items_->FindSection(section, false);
  // A key with an empty value counts as existing, which ReadString with an empty default cannot
  // show.
  return found && items_->FindKey(*found, ident.trimmed()) >= 0;
}

void TFastIniFile::ReadSection(const QString& section, QStringList& strings) {
  strings.clear();
  EnsureLoaded();
  TIniSection* found = items_->FindSection(section, false);
  if (!found) return;
  for (int index : items_->KeyLines(*found)) strings.append(items_->Line(index).Text);
}

void TFastIniFile::ReadSections(QStringList& strings) {
  strings.clear();
  EnsureLoaded();
  strings = items_->SectionNames();
}

void TFastIniFile::ReadSectionValues(const QString& section, QStringList& strings) {
  QStringList keys;
  ReadSection(section, keys);
  strings.clear();
  // Values are looked up by name, not taken from the key's own line, so a key that occurs twice is
  // listed twice with the same value, the one ReadString finds.
  for (const QString& key : keys) strings.append(key + u'=' + ReadString(section, key, QString()));
}

void TFastIniFile::EraseSection(const QString& section) {
  EnsureLoaded();
  TIniSection* found = items_->FindSection(section, false);
  if (!found) return;
  items_->EraseSection(*found);
  modified_ = true;
}

void TFastIniFile::DeleteKey(const QString& section, const QString& ident) {
  EnsureLoaded();
  TIniSection* found = items_->FindSection(section, false);
  if (!found) return;
  // The linear scan takes the first of two equal keys even when reads go through the index and
  // find the last, so a read after the deletion can still find a value.
  const int index = items_->FindKey(*found, ident.trimmed(), /*linearOnly=*/true);
  if (index < 0) return;
  items_->DeleteLine(*found, index);
  modified_ = true;
}

int TFastIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) {
  int32_t value;
  // The empty default makes an absent key fail to parse just like an empty value. value has no
  // initial value and is read only after a successful parse.
  return ParseIniInteger(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

void TFastIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  WriteString(section, ident, QString::number(value));
}

void TFastIniFile::WriteHexInteger(const QString& section, const QString& ident, int value) {
  WriteString(section, ident, HexIntegerText(value));
}

bool TFastIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) {
  // The default passes through as 1 or 0, and any stored number other than 0 reads as true.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TFastIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TFastIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) {
  double value;
  return ParseIniFloat(ReadString(section, ident, QString()), value) ? value : defaultValue;
}

void TFastIniFile::WriteFloat(const QString& section, const QString& ident, double value) {
  WriteString(section, ident, FloatToIniText(value));
}

TDateTime TFastIniFile::ReadFixedDateTime(const QString& section, const QString& ident,
                                          TDateTime defaultValue) {
  return StrToFixedDateTimeDef(ReadString(section, ident, QString()), defaultValue);
}

void TFastIniFile::WriteFixedDateTime(const QString& section, const QString& ident, TDateTime value) {
  WriteString(section, ident, FormatFixedDateTime(value));
}

QByteArray TFastIniFile::ReadBinaryStream(const QString& section, const QString& ident) {
  QByteArray bytes;
  // The outcome of the conversion is not passed on; a caller that must tell an absent key from an
  // empty result can ask ValueExists.
  HexTextToBinary(ReadString(section, ident, QString()), bytes);
  return bytes;
}

void TFastIniFile::WriteBinaryStream(const QString& section, const QString& ident,
                                     const QByteArray& value) {
  WriteString(section, ident, BinaryToHexText(value));
}
