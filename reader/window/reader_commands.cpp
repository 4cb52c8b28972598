// The reader program's rules; see reader_commands.h.
#include "reader/window/reader_commands.h"

#include <QFileInfo>

#include "foundation/settings/velm_registry.h"
#include "reader/window/reader_utils.h"

namespace {

// Holds the reader's decisions that need no window: how parameters become one request, how words
// are counted, which colours and sizes apply, and how the window settings reach their file and
// return. A stored parameter line goes through LastParamsWords into ParseReaderParameters, which
// yields at most one action. LoadReaderSettings and SaveReaderSettings share their key names, so a
// name changed in one must change in the other.
const TColor kThemePalette[kThemePaletteSize] = {
    0xF5E6D6, 0xF8F8F8, 0xC1C5D0, 0xC0D1C0, 0x80FFFF, 0x80FF80, 0xFFFFB3, 0xFFC1FF, 0xCECEFF,
    0xFFA395, 0x79A5FF, 0xE0D0C8, 0xD7F9FF, 0xD7EBFF, 0xD2FBEA, 0x98E0AF, 0xCDE2DE, 0xBEEAF1,
    0xBFF0ED, 0xC6EBFB, 0x6A8AEA, 0xEAEAFF, 0xF1EDD8, 0xE6DEB7, 0xE6E3D9, 0xF7EFC8, 0xFFFBDF,
    0xFFEAB3, 0xFFCE7D, 0xF7D3B7, 0xF4D9E1, 0xEFC2E7, 0xF4DDF1, 0xFED8E1, 0xD9FFCE, 0xCEFFEE,
};

const QString kMain = QStringLiteral("Main");

// Compares with plain ASCII ranges, so digits and accented letters are no word characters.
bool isWordCharacter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '\'' || u == '-';
}

}  // namespace

// Only the last extension is dropped: "a.b.bin" gives "a.b".
QString GetProgramBaseName(const QString& ProgramFile) { return QFileInfo(ProgramFile).completeBaseName(); }

QString ReaderInstanceName(const QString& ProgramFile) { return GetProgramBaseName(ProgramFile).toLower(); }

bool ShouldShowSplash(const QString& ProgramFile, const QStringList& Parameters) {
  // The whole file name is compared, extension included, so "lectoria.bin" shows no splash
  // although its base name matches.
  return QFileInfo(ProgramFile).fileName().toLower() == QStringLiteral("lectoria") &&
         !Parameters.contains(QStringLiteral("-nosplash"));
}

QString LastParamsLine(const QStringList& Parameters) {
  QString line;
  for (const QString& parameter : Parameters) line += parameter + QLatin1Char(' ');
  return line;
}

// Walks the line once with two flags: quoted lets blanks into the word, and inWord tells that a
// word has begun even while it is empty. Quotes may stand inside a word, so a"b c"d gives the one
// word "ab cd", and an unclosed quote runs to the end of the line.
QStringList LastParamsWords(const QString& Line) {
  QStringList words;
  QString word;
  bool quoted = false, inWord = false;
  for (const QChar c : Line) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      inWord = true;
    } else if (c.unicode() <= ' ' && !quoted) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // A last word with no blank after it is added here.
  if (inWord) words << word;
  // An empty pair of quotes before a word is no word of its own.
  words.removeAll(QString());
  return words;
}

TReaderRequest ParseReaderParameters(const QStringList& Parameters, bool OpenBooks) {
  TReaderRequest request;
  // A leading hyphen rules out a book, so a switch is not taken for a file of the same name.
  if (OpenBooks && !Parameters.isEmpty() && !Parameters[0].isEmpty() && !Parameters[0].startsWith(QLatin1Char('-')) &&
      QFileInfo(Parameters[0]).isFile()) {
    request.What = TReaderRequest::OpenBook;
    request.Operand = Parameters[0];
    return request;
  }
  // Stops one short of the end because a switch needs an operand, so a final "-goto" gives None.
  // The position in the list decides, not the kind of switch. An empty operand is passed over:
  // "-goto", "", "-id", "12" gives GoToId with "12".
  for (int i = 0; i + 1 < Parameters.size(); ++i) {
    const QString& word = Parameters[i];
    TReaderRequest::Kind kind = TReaderRequest::None;
    if (word == QStringLiteral("-id")) kind = TReaderRequest::GoToId;
    if (word == QStringLiteral("-goto")) kind = TReaderRequest::GoToTitle;
    if (word == QStringLiteral("-search")) kind = TReaderRequest::Search;
    if (kind != TReaderRequest::None && !Parameters[i + 1].isEmpty()) {
      request.What = kind;
      request.Operand = Parameters[i + 1];
      return request;
    }
  }
  return request;
}

int CountWords(const QString& Text) {
  int words = 0;
  bool inWord = false;
  for (const QChar c : Text) {
    if (isWordCharacter(c)) {
      if (!inWord) ++words;
      inWord = true;
    } else if (c != QLatin1Char('\\')) {
      // A backslash reaches neither branch and leaves inWord as it was: a\b is one word, while in
      // \a the word starts at the a.
      inWord = false;
    }
  }
  return words;
}

TColor ThemePaletteColor(int Index) {
  if (Index < 0 || Index >= kThemePaletteSize) return clBtnFace;
  return kThemePalette[Index];
}

int NavigatorRestoreWidth(int WindowWidth) {
  // Whole-number division: 19 gives a quarter of 4, so the result is 19 / 2 = 9, while 20 gives 5
  // and keeps it.
  const int quarter = WindowWidth / 4;
  return quarter < 5 ? WindowWidth / 2 : quarter;
}

// From 990 this gives 1000, which then stays.
int ZoomIn(int Zoom) { return Zoom < 1000 ? Zoom + 10 : Zoom; }

int ZoomOut(int Zoom) { return Zoom > 20 ? Zoom - 10 : Zoom; }

QString ReaderSettingsFileName(const QString& ProgramBaseName, bool Create) {
  const QString folder = ReaderSettingsFolder(Create);
  return folder.isEmpty() ? QString() : folder + ProgramBaseName + QStringLiteral(".ini");
}

namespace {
// Written as 2 by SaveReaderSettings and checked by LoadReaderSettings before it takes over
// "VstShrunken".
const QString kSettingsVersion = QStringLiteral("SettingsVersion");
}

// Overwrites only fields whose keys exist, so the caller's values serve as defaults and a partial
// file is accepted. When it returns false, Settings is unchanged.
bool LoadReaderSettings(const QString& FileName, TReaderWindowSettings& Settings) {
  if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) return false;
  TvelmRegistry registry(FileName);
  if (!registry.KeyExists(kMain) || !registry.OpenKey(kMain, false)) return false;
  if (registry.ValueExists(QStringLiteral("Maximized"))) Settings.Maximized = registry.ReadBool(QStringLiteral("Maximized"));
  // Earlier readers collapsed the navigator whenever they started without a
  // book and saved that as the user's choice; a file they wrote (without
  // "SettingsVersion") keeps the navigator shown once, and the next save
  // records the user's own state.
  const bool trusted = registry.ValueExists(kSettingsVersion) && registry.ReadInteger(kSettingsVersion) >= 2;
  if (trusted && registry.ValueExists(QStringLiteral("VstShrunken")))
    Settings.NavigatorShrunken = registry.ReadBool(QStringLiteral("VstShrunken"));
  if (registry.ValueExists(QStringLiteral("LastVstPositionW2")))
    Settings.NavigatorWidth = registry.ReadInteger(QStringLiteral("LastVstPositionW2"));
  // Needs Maximized to be read first. "Width" alone decides whether all four bounds are read, and
  // HasBounds is only ever set here, not cleared, so the caller should pass it in as false.
  if (!Settings.Maximized && registry.ValueExists(QStringLiteral("Width"))) {
    Settings.HasBounds = true;
    Settings.Bounds = QRect(registry.ReadInteger(QStringLiteral("Left")), registry.ReadInteger(QStringLiteral("Top")),
                            registry.ReadInteger(QStringLiteral("Width")), registry.ReadInteger(QStringLiteral("Height")));
  }
  if (registry.ValueExists(QStringLiteral("OpenDialog.FilterIndex")))
    Settings.FilterIndex = registry.ReadInteger(QStringLiteral("OpenDialog.FilterIndex"));
  if (registry.ValueExists(QStringLiteral("OpenFilename")))
    Settings.OpenFilename = registry.ReadString(QStringLiteral("OpenFilename"));
  if (registry.ValueExists(QStringLiteral("ThemeColor")))
    Settings.ThemeColor = TColor(registry.ReadInteger(QStringLiteral("ThemeColor")));
  registry.CloseKey();
  return true;
}

bool SaveReaderSettings(const QString& FileName, const TReaderWindowSettings& Settings) {
  if (FileName.isEmpty()) return false;
  try {
    TvelmRegistry registry(FileName);
    if (!registry.OpenKey(kMain, true)) return false;
    registry.WriteBool(QStringLiteral("Maximized"), Settings.Maximized);
    // Bounds from an earlier save stay in the file while the window is maximized, since nothing
    // deletes them; loading ignores them as long as "Maximized" is true.
    if (!Settings.Maximized) {
      registry.WriteInteger(QStringLiteral("Top"), Settings.Bounds.top());
      registry.WriteInteger(QStringLiteral("Left"), Settings.Bounds.left());
      registry.WriteInteger(QStringLiteral("Width"), Settings.Bounds.width());
      registry.WriteInteger(QStringLiteral("Height"), Settings.Bounds.height());
    }
    registry.WriteInteger(QStringLiteral("OpenDialog.FilterIndex"), Settings.FilterIndex);
    registry.WriteString(QStringLiteral("OpenFilename"), Settings.OpenFilename);
    registry.WriteBool(QStringLiteral("VstShrunken"), Settings.NavigatorShrunken);
    registry.WriteInteger(QStringLiteral("LastVstPositionW2"), Settings.NavigatorWidth);
    // Stored as a plain decimal number, which loading casts back: 0xFFC1FF is written as 16761343.
    registry.WriteInteger(QStringLiteral("ThemeColor"), int(Settings.ThemeColor));
    registry.WriteInteger(kSettingsVersion, 2);
    registry.CloseKey();
    registry.UpdateFile();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
