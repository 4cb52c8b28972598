// TvelmRegistry: registry-style access (open a key, read and write typed
// values, close the key) to one INI settings file through TFastIniFile.
//
// A key is the name of an INI section; a path such as "Main\ToolbarOptions" is
// one section name, backslashes included. Callers make one object per
// operation: create it on the settings file, OpenKey, read or write, CloseKey,
// destroy it; destruction writes the file when a value changed.
//
// String values are stored with every double quote written as "|~quote~|" and
// every single quote as "|~squote~|", because the INI store drops a pair of
// enclosing quotes on read. A value holding ";" (which the INI store would read
// as the start of a comment) is written inside double quotes; other values are
// written as they stand.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TFastIniFile;

class TvelmRegistry {
 public:
  // When the folder of fileName does not exist the object is inert: OpenKey
  // answers false, reads give their defaults and writes are dropped. The file
  // itself need not exist.
  explicit TvelmRegistry(const QString& fileName);
  // Writes the file when a value changed. A write failure cannot leave a
  // destructor and is only reported as a warning; call UpdateFile() first
  // where it must be known.
  ~TvelmRegistry();

  TvelmRegistry(const TvelmRegistry&) = delete;
  TvelmRegistry& operator=(const TvelmRegistry&) = delete;

  const QString& FileName() const { return fileName_; }
  // Kept for callers written against a registry; it has no effect.
  uint32_t RootKey() const { return rootKey_; }
  void SetRootKey(uint32_t rootKey) { rootKey_ = rootKey; }
  // The open key (section name), empty when none is open.
  const QString& CurrentPath() const { return currentPath_; }

  // False when the object is inert; otherwise opens key (present or not; a
  // section comes into being with its first value) and answers true.
  // canCreate has no effect.
  bool OpenKey(const QString& key, bool canCreate);
  void CloseKey();
  // True when the file, as this object holds it (changes not yet saved
  // included), has a section named key (case ignored). False when inert.
  bool KeyExists(const QString& key);

  // Reads and writes go to the section of the open key. Reads of an absent
  // value give "", 0, false, 0.0 and 0 (the date-time).
  bool ValueExists(const QString& name);
  // The names of the values of the open key, in file order (empty when
  // inert).
  QStringList GetValueNames();
  // The names of every key (section) of the file, in file order (empty when
  // inert).
  QStringList GetKeyNames();
  QString ReadString(const QString& name);
  int ReadInteger(const QString& name);
  bool ReadBool(const QString& name);
  double ReadFloat(const QString& name);
  TDateTime ReadDateTime(const QString& name);

  void WriteString(const QString& name, const QString& value);
  void WriteInteger(const QString& name, int value);
  void WriteBool(const QString& name, bool value);
  void WriteFloat(const QString& name, double value);
  void WriteDateTime(const QString& name, TDateTime value);
  // Removes the value name from the open key; true when it was there. Does
  // nothing and answers false when the object is inert.
  bool DeleteValue(const QString& name);

  // Writes a changed file now. Throws EFileStreamError (fast_ini_file.h) when
  // it cannot be written; the file on disk then stays as it was.
  void UpdateFile();

 private:
  std::unique_ptr<TFastIniFile> iniFile_;
  QString fileName_;
  uint32_t rootKey_ = 0;
  QString currentPath_;
};
