// The rules of the reader program and its window commands that need no
// screen: the program's names and the start-up splash rule, the one parser of
// the parameters a start or a later start hands over, word counting, the theme
// palette, the navigator's width rule, zoom steps and the window settings
// file ("<program>.ini" in the reader's settings folder, section "Main").
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "foundation/controls/palette.h"

// --- the program

// The program file's name without folder and extension ("lectoria").
QString GetProgramBaseName(const QString& ProgramFile);
// The single-instance name: the lower-cased base name, so differently named
// copies ("lectoria", "zthelp") run side by side.
QString ReaderInstanceName(const QString& ProgramFile);
// The splash shows only when the lower-cased file name is "lectoria" and no
// parameter is exactly "-nosplash".
bool ShouldShowSplash(const QString& ProgramFile, const QStringList& Parameters);
// "LastParams" (kept in the key store under the help launcher's key,
// HelpRequestKey): every parameter followed by one blank.
QString LastParamsLine(const QStringList& Parameters);

// The words of a "LastParams" line: blanks (and every character up to code
// 32) separate them, double quotes group blanks into a word and go.
QStringList LastParamsWords(const QString& Line);

// What a list of parameters asks the reader to do. Parameters come from
// outside (a later start, the help launcher): a book path is only ever opened
// as a book.
struct TReaderRequest {
  enum Kind { None, OpenBook, GoToId, GoToTitle, Search };
  Kind What = None;
  QString Operand;  // the book file, the id, the title or the search words
};
// A first parameter naming an existing file opens it as a book; else the
// first of "-id", "-goto" and "-search" (exact case) followed by a non-empty
// parameter acts. Without OpenBooks (the program's own parameters after the
// start, whose book was opened at creation) only the switches count.
TReaderRequest ParseReaderParameters(const QStringList& Parameters, bool OpenBooks = true);

// --- commands

// Words: runs of A-Z, a-z, apostrophe and hyphen; a backslash continues a word
// without starting one; anything else ends it.
int CountWords(const QString& Text);

constexpr TColor kDefaultThemeColor = 0xF5E6D6u;  // "Velm Default"
constexpr int kThemePaletteSize = 36;
// The theme palette's colour at Index (column + 6 x row); the system
// button-face colour for any other index.
TColor ThemePaletteColor(int Index);

// The navigator's width when it is shown again at 4 pixels or less: a
// quarter of the window's width, half when a quarter is below 5.
int NavigatorRestoreWidth(int WindowWidth);

// Zoom steps of 10 between 20 and 1000 percent.
int ZoomIn(int Zoom);
int ZoomOut(int Zoom);

// --- the window settings file

struct TReaderWindowSettings {
  bool Maximized = false;
  bool HasBounds = false;
  QRect Bounds;
  bool NavigatorShrunken = false;
  int NavigatorWidth = 260;
  int FilterIndex = 1;
  QString OpenFilename;
  TColor ThemeColor = kDefaultThemeColor;
};

// "<base name>.ini" in the reader's settings folder (made when Create);
// empty when the folder does not exist.
QString ReaderSettingsFileName(const QString& ProgramBaseName, bool Create);
// Reads section "Main" over Settings (bounds only when not maximized); false
// when the file or the section is missing. "VstShrunken" counts only in a
// file that carries "SettingsVersion" 2 or later.
bool LoadReaderSettings(const QString& FileName, TReaderWindowSettings& Settings);
// Writes section "Main": "Maximized" (and the bounds when not maximized),
// "OpenDialog.FilterIndex", "OpenFilename", "VstShrunken",
// "LastVstPositionW2", "ThemeColor", "SettingsVersion" (2). False when it
// cannot be written.
bool SaveReaderSettings(const QString& FileName, const TReaderWindowSettings& Settings);
