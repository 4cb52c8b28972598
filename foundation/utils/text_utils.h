// Small text, number and name routines shared by many windows: sizes and
// units, command-line splitting, words and person names, letter case, the
// font-style letter code, file-name cleaning, GUID texts, key padding and the
// text scrambler of the maker's older files.
//
// Positions in the Delphi-style routines (ParseNextParam, WordAtPosition) are
// 1-based, as the callers carried over from the original program expect.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// Numbers and sizes.
// Inches x 127 / 5 rounded to the nearest integer, halves to even.
int64_t InchesToMillimetres(double inches);
// Millimetres / 25.4 rounded to two decimals, halves to even.
double MillimetresToInches(int millimetres);
// "N bytes", "N.N kb", "N.N MB", "N.N GB" (the locale's decimal separator);
// empty for a negative size.
QString SizeToText(int32_t bytes);
// SizeToText for sizes beyond 2 GB (memory figures); still "N.N GB" above 1 GB.
QString SizeToText64(int64_t bytes);
// The same with " b", " k", " M", " G".
QString SizeToShortText(int32_t bytes);
// A new random GUID: 36 upper-case hexadecimal digits and hyphens, no braces.
QString NewGuidString();
// key unchanged when its length is a positive multiple of blockSize, else
// extended with zero bytes to the next multiple (empty: one block of zeros).
// REQUIRES: blockSize > 0.
QByteArray PadToBlockSize(const QByteArray& key, int blockSize);

// Command-line texts. ParseNextParam reads the parameter that starts at or
// after position pos (1-based) of text into param and returns the position
// after it: blanks and control characters and empty "" pairs between
// parameters are skipped; text between double quotes belongs to the
// parameter, quotes dropped, blanks kept.
int ParseNextParam(const QString& text, int pos, QString& param);
// The number of parameters (up to the first empty one).
int GetParamCountFromText(const QString& text);
// The parameter at index (0 the first); empty when there are fewer.
QString GetParamFromText(const QString& text, int index);

// Words and names.
// The pieces between delimiters; empty pieces are kept except a final one.
void SplitString(const QString& text, QChar delimiter, QStringList& list);
// The trimmed text's blank-separated words, one entry each (two blanks in a
// row give an empty entry; line breaks in the text also separate entries).
// An empty text gives an empty list.
QStringList SplitWords(const QString& text);
// text without its first ".".
QString RemoveFirstDot(const QString& text);
// text without the blanks and control characters (everything up to " ") at
// either end; other white space (a no-break space) stays.
QString TrimBlanks(QStringView text);

struct PersonNameParts {
  QString title;
  QString firstName;
  QString middleName;
  QString lastName;
  QString suffix;
};
// Splits one line into name fields. A first word that matches one of titles
// and a last word that matches one of suffixes (compared without case,
// blanks or the first ".") become title and suffix in the list's own form;
// of the words left, the first is the first name, the last (when two or
// more) the last name and the second (when three or more) the middle name.
PersonNameParts SplitPersonName(const QString& fullName, const QStringList& titles, const QStringList& suffixes);

// A person's name in the contact editor's parts.
struct TvelmPersonName {
  QString Prefix;
  QString FirstName;
  QString MiddleName;
  QString LastName;
  QString Suffix;
  QString CompanyName;
  QString NickName;
};
// The full name pasted into the editor's name parts: the trimmed text split
// at every single blank (two blanks side by side give an empty word), a
// first word matching an entry of prefixList and then a last word matching
// one of suffixList (compared as SplitPersonName compares) taken as the
// list's entry, then first, last (two or more words left) and middle name
// (three or more); further words are dropped. Only those five parts of name
// are set. Nothing happens when a list is missing or text is empty.
void ParsePersonName(const QString& text, const QStringList* prefixList, const QStringList* suffixList,
                     TvelmPersonName& name);
// The run of non-blank characters that holds the 1-based position pos
// (characters from pos forwards, and those before it back to a blank).
// REQUIRES: 1 <= pos <= text.size() + 1.
QString WordAtPosition(const QString& text, int pos);
QString ReturnText(const QString& text);

// Letter case (ASCII letters only unless said otherwise).
QChar LowerCaseChar(QChar c);
// The first character upper case; each later one upper case after one of
// delimiters, else lower case.
QString CapitalizeAfter(const QString& text, const QString& delimiters);
// The text lower-cased (all letters), then the first character of each word
// that is in neither set made upper case. Both sets are given as the
// characters they hold.
QString ProperCase(const QString& text, const QString& wordDelimiters, const QString& leadingSkip);
// The sets the bookmark editor uses with ProperCase.
QString BookmarkWordDelimiters();  // blank to double quote, "." and "?"
QString BookmarkLeadingSkip();     // blank and ","

// Font-style letter code stored with notes, flags and reports: bit 1 bold
// "B", 2 italic "I", 4 underline "U", 8 strike-out "S"; written B, U, I, S.
QString FontStyleFlagsToLetters(uint8_t flags);
uint8_t FontStyleLettersToFlags(const QString& letters);

// File names: every / | \ < > ? * : and double quote replaced or removed.
QString ReplaceFileNameChars(const QString& text, const QString& replacement);
QString RemoveFileNameChars(const QString& text);

// The reversible text scrambler of the maker's older note, bookmark and
// password files, kept only to read and compare what they stored. Not a
// cipher. count -1 scrambles all bytes; bytes after count are copied.
// REQUIRES: count <= text.size().
QByteArray ScrambleString(const QByteArray& text, uint16_t key, int count = -1);
QByteArray UnscrambleString(const QByteArray& text, uint16_t key);

// Balloon texts.
// Text wrapped at Width characters with CR LF, each break after the last
// tab, LF, CR, space or full stop that keeps the line within Width; a run
// without any of them is not broken.
QString WrapBalloonText(const QString& Text, int Width);
