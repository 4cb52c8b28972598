// TvelmRegistry: the registry-shaped front of TFastIniFile and its string
// escapes.

#include "foundation/settings/velm_registry.h"

#include "foundation/settings/fast_ini_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Turns registry-style calls into calls on one INI file. OpenKey stores a section name in
// currentPath_, and the value methods pass it to iniFile_, so a key must be opened first. Strings
// pass through EscapeValue and UnescapeValue; other types go straight through. Without a folder
// iniFile_ stays null, which the methods using it test for.
const QString kQuoteEscape = QStringLiteral("|~quote~|");
const QString kSingleQuoteEscape = QStringLiteral("|~squote~|");

// Quotes are replaced before the enclosing pair is added, or that pair would be escaped as well:
// a;"b" is stored as "a;|~quote~|b|~quote~|".
QString EscapeValue(const QString& value) {
  QString stored = value;
  stored.replace(u'"', kQuoteEscape).replace(u'\'', kSingleQuoteEscape);
  // Inside double quotes a ";" is part of the value, not a comment. The escape
  // above leaves no other double quote in the text, so the pair is unambiguous
  // and the INI store drops it again on read.
  if (stored.contains(u';')) stored = u'"' + stored + u'"';
  return stored;
}

// Handles only the escapes; an enclosing pair is already gone when the store returns the text.
QString UnescapeValue(const QString& stored) {
  QString value = stored;
  return value.replace(kQuoteEscape, QStringLiteral("\"")).replace(kSingleQuoteEscape, QStringLiteral("'"));
}

}  // namespace

// The path is made absolute first, so a bare file name is checked against the current directory.
TvelmRegistry::TvelmRegistry(const QString& fileName) : fileName_(fileName) {
  if (QFileInfo(QFileInfo(fileName).absolutePath()).isDir()) {
    iniFile_ = std::make_unique<TFastIniFile>(fileName);
  }
}

// Defined here because unique_ptr needs the complete TFastIniFile to delete it, and the header
// only declares that class.
TvelmRegistry::~TvelmRegistry() = default;

// The key is not looked up. Opening replaces the previous key and resets a root key set before.
bool TvelmRegistry::OpenKey(const QString& key, bool /*canCreate*/) {
  if (!iniFile_) return false;
  rootKey_ = 0;
  currentPath_ = key;
  return true;
}

void TvelmRegistry::CloseKey() {
  rootKey_ = 0;
  currentPath_.clear();
}

// Compares whole section names, independent of the open key: "Main" does not match
// "Main\ToolbarOptions".
bool TvelmRegistry::KeyExists(const QString& key) {
  if (!iniFile_) return false;
  QStringList sections;
  iniFile_->ReadSections(sections);
  return sections.contains(key, Qt::CaseInsensitive);
}

bool TvelmRegistry::ValueExists(const QString& name) {
  return iniFile_ && iniFile_->ValueExists(currentPath_, name);
}

QStringList TvelmRegistry::GetValueNames() {
  QStringList names;
  if (iniFile_) iniFile_->ReadSection(currentPath_, names);
  return names;
}

QStringList TvelmRegistry::GetKeyNames() {
  QStringList names;
  if (iniFile_) iniFile_->ReadSections(names);
  return names;
}

QString TvelmRegistry::ReadString(const QString& name) {
  if (!iniFile_) return QString();
  return UnescapeValue(iniFile_->ReadString(currentPath_, name, QString()));
}

// A result of 0 may be stored or mean absent; ValueExists tells them apart.
int TvelmRegistry::ReadInteger(const QString& name) {
  return iniFile_ ? iniFile_->ReadInteger(currentPath_, name, 0) : 0;
}

bool TvelmRegistry::ReadBool(const QString& name) {
  return iniFile_ && iniFile_->ReadBool(currentPath_, name, false);
}

double TvelmRegistry::ReadFloat(const QString& name) {
  return iniFile_ ? iniFile_->ReadFloat(currentPath_, name, 0) : 0;
}

TDateTime TvelmRegistry::ReadDateTime(const QString& name) {
  return iniFile_ ? iniFile_->ReadFixedDateTime(currentPath_, name, 0) : 0;
}

void TvelmRegistry::WriteString(const QString& name, const QString& value) {
  if (iniFile_) iniFile_->WriteString(currentPath_, name, EscapeValue(value));
}

// Existence is checked first to supply the answer; DeleteKey here removes one value, not the
// section.
bool TvelmRegistry::DeleteValue(const QString& name) {
  if (!iniFile_ || !iniFile_->ValueExists(currentPath_, name)) return false;
  iniFile_->DeleteKey(currentPath_, name);
  return true;
}

void TvelmRegistry::WriteInteger(const QString& name, int value) {
  if (iniFile_) iniFile_->WriteInteger(currentPath_, name, value);
}

void TvelmRegistry::WriteBool(const QString& name, bool value) {
  if (iniFile_) iniFile_->WriteBool(currentPath_, name, value);
}

void TvelmRegistry::WriteFloat(const QString& name, double value) {
  if (iniFile_) iniFile_->WriteFloat(currentPath_, name, value);
}

void TvelmRegistry::WriteDateTime(const QString& name, TDateTime value) {
  if (iniFile_) iniFile_->WriteFixedDateTime(currentPath_, name, value);
}

void TvelmRegistry::UpdateFile() {
  if (iniFile_) iniFile_->UpdateFile();
}
