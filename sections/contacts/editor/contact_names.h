// The texts the contact editor derives from a contact's name: the full name
// and the window caption from the five name parts, the File As text from a
// format in which the words "Prefix", "FirstName", "MiddleName", "LastName",
// "Suffix", "CompanyName" and "NickName" stand for the parts, the File As
// menu's items, and the built-in choice lists (titles, suffixes, File As
// formats, the four label lists, the countries).
#pragma once

#include "foundation/utils/text_utils.h"

#include <QString>
#include <QStringList>

#include <vector>

// Format with every word replaced (matching case, "Prefix" first, then
// "FirstName", "LastName", "MiddleName", "Suffix", "CompanyName",
// "NickName", each over the result before), trimmed of characters up to 32,
// and every run of blanks made one blank.
QString FormatFileAs(const TvelmPersonName& Name, const QString& Format);
// The first format whose text for Name equals Text exactly; -1 when none
// does (callers that want the Part's fallback take 0 then).
int MatchFileAsFormat(const QString& Text, const TvelmPersonName& Name, const QStringList& Formats);
// MatchFileAsFormat, 0 when no format reproduces Text.
int FindFileAsIndex(const QString& Text, const TvelmPersonName& Name, const QStringList& Formats);

// One item of the File As menu: the format's index, the caption (every "&"
// doubled) and the hint (the format itself).
struct TFileAsMenuItem {
    int Index = 0;
    QString Caption;
    QString Hint;
};
// The menu's items in format order. A format whose text holds nothing but
// blanks, parentheses and commas gives no item.
std::vector<TFileAsMenuItem> FileAsMenuItems(const TvelmPersonName& Name, const QStringList& Formats);

// Title, first, middle, last and suffix joined by blanks, runs of blanks
// made one, trimmed.
QString AssembleFullName(const QString& Title, const QString& First, const QString& Middle, const QString& Last,
                         const QString& Suffix);
// FullName + " - Contact Details", or "Contact Details" for an empty name.
QString ContactDetailsCaption(const QString& FullName);

// Sorts List alphabetically without regard to case (the program's one text
// order, case ignored); equal entries keep their order.
void SortWithoutCase(QStringList& List);
// The position of the first entry equal to Text without regard to case, or -1.
int IndexOfWithoutCase(const QStringList& List, const QString& Text);

// The built-in lists, in their given order.
QStringList BuiltInNamePrefixes();   // the 22 titles
QStringList BuiltInNameSuffixes();   // the 8 suffixes
QStringList BuiltInFileAsFormats();  // the 10 formats
QStringList BuiltInPhoneLabels();
QStringList BuiltInEmailLabels();
QStringList BuiltInURLLabels();
QStringList BuiltInCustomFieldLabels();
// The 243 country names of the address pages' drop-down, in their order.
const QStringList& CountryNames();
