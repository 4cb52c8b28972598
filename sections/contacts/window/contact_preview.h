// The contacts window's details card without a screen: the program folder's
// template ("System/PreviewCards/Contact/Details.html") with its
// placeholders ("|~Field=" up to the next "|") filled from the contact's
// row, the rows of the four multi-value texts, the field texts the
// placeholders name, the page shown when the template is missing, and the
// Dial, Mail and Launch URL items the card's numbers and addresses give.
//
// Contact texts come from vCards, CSV files and other computers, so every
// value goes into the card as text: "&", "<", ">" and both quotes become
// references (a carriage return a line break), links are built from the
// escaped values, and a URL entry gets a link only when it is a web address.
// The rows are the only markup a field adds. The window (contacts_form.h)
// imports the filled page into its details view.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TVelmDBTable;

// The picture source the contact's picture (ContactImage) stands behind.
inline constexpr char kContactImageSource[] = "|~img=ContactImage~|";

// The field name in a placeholder's text after "|~Field=" (up to the next
// "|"): leading blanks skipped; a value starting with a single or double
// quote runs to the next quote of either kind; otherwise the run of "-",
// ".", "/", digits, ":", letters, "\" and "_".
QString ContactPreviewFieldName(const QString& Token);

// A web address: "http://", "https://", "ftp://" or "www." at the start
// (any case). Only those become links in the card.
bool IsContactWebAddress(const QString& Value);

// The four multi-value names whose field text is rows of a table.
enum class TContactPreviewRows { ExtraFields, Telephones, URLs, Mails };
// The rows of Memo's lines (a label, a tab and a value; a line gives a row
// only when both parts are not empty): the label cell right-aligned, the
// value cell plain, or a link "dialer://" + number, the web address itself
// or "mailto:" + address. Every text is escaped. ExtraFields without a row
// gives one row of two blank cells; the others give nothing.
QString ContactPreviewRowsHtml(const QString& Memo, TContactPreviewRows Kind);

// Whether Name is one of the four row-building names (and which).
bool IsContactPreviewRowsName(const QString& Name, TContactPreviewRows* Kind = nullptr);

// The text of placeholder Name for the current row of Contacts (names
// compared exactly): the six date names ("AnniversaryAge",
// "AnniversaryType", "AnniversaryDue", "Age", "BirthdayDue", "Zodiac";
// empty for a date of 1 or less), the four row names (rows of markup, see
// above), any other Contacts column by its type, and "Unknown Field:" with
// the name for anything else. Today is the day the due texts count from.
QString ContactPreviewFieldText(const TVelmDBTable& Contacts, const QString& Name, TDateTime Today);

// The filled page: Lines with every placeholder replaced from left to right
// by FieldText's answer for its name (escaped, except the rows), never
// reading an inserted text again; a placeholder without its closing "|"
// keeps the rest of its line. Lines joined with CR LF. The lines of a
// section of the card, from a line holding "<!--section-->" to one holding
// "<!--/section-->", are left out when all their fields are empty.
inline constexpr const char* kCardSectionStart = "<!--section-->";
inline constexpr const char* kCardSectionEnd = "<!--/section-->";
QString FillContactPreview(const QStringList& Lines, const std::function<QString(const QString& Name)>& FieldText);

// One item of the Dial, Mail and Launch URL submenus: caption = the label,
// hint = the value.
struct TContactLinkItem {
    QString Caption;
    QString Hint;
};
// The shortest trimmed line ("label<tab>value") that gives an item.
inline constexpr int kDialItemMinLength = 2;
inline constexpr int kMailItemMinLength = 4;
inline constexpr int kURLItemMinLength = 5;
// The items of Memo's lines whose label and value are both not empty and
// whose trimmed line holds at least MinLength characters.
std::vector<TContactLinkItem> ContactLinkItems(const QString& Memo, int MinLength);
