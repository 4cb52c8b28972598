// The forms of the links the dispatcher follows, read from the text after
// the scheme (TLinkMatch::rest), and the dates written inside stored links.
// Numbers are decimal; a text that is no number reads as 0. Dates inside
// links are written "dd-mm-yyyy" whatever the locale, so a link keeps
// working when the user's date format changes; reading takes that form
// first and the user's short date form after it, so links written in the
// older locale-dependent form still open.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <optional>

// A decimal number, or Fallback when Text is none.
int LinkNumber(const QString& Text, int Fallback = 0);

// "folder/item": the folder is the text before the first "/" (0 when the
// text holds no "/"), the item the text after it (then the whole text).
struct TFolderItemLink {
    int folder = 0;
    int item = 0;
};
TFolderItemLink ReadFolderItemLink(const QString& Rest);

// "planner[/event]": the planner is the text before the first "/" (the
// whole text when there is none), the event the text after it (again the
// whole text when there is none).
struct TPlannerLink {
    int planner = 0;
    int event = 0;
};
TPlannerLink ReadPlannerLink(const QString& Rest);

// A note link: the link trimmed and every "plennick://id." (any case)
// removed; the text after the first "#" is the anchor, then the text after
// the first "&q=" the quick-search words; what is left is the note id, -1
// when it is no number.
struct TNoteLink {
    int id = -1;
    QString anchor;
    QString search;
};
TNoteLink ReadNoteLink(const QString& Link);

// A journal link's rest ("date@id", the id may carry "id." in front): the
// date (0 when unreadable) and the entry id.
struct TJournalLink {
    TDateTime date = 0;
    int id = 0;
};
TJournalLink ReadJournalLink(const QString& Rest);

// A calendar link's rest ("date@id^resource"): the date (0 when
// unreadable; with FixedForm only "dd-mm-yyyy" is read and an unreadable
// date gives today) and the event id, read only when the date is above 0
// and the text after the "@" is not empty (0 otherwise).
struct TCalendarLink {
    TDateTime date = 0;
    int eventId = 0;
};
TCalendarLink ReadCalendarLink(const QString& Rest, bool FixedForm);

// The day of Value as links write it: "dd-mm-yyyy".
QString LinkDateText(TDateTime Value);
// A date of a link: "dd-mm-yyyy" first, then the user's short date form
// (the program's default format settings). None when neither reads.
std::optional<TDateTime> ReadLinkDate(const QString& Text);
// Only "dd-mm-yyyy".
std::optional<TDateTime> ReadFixedLinkDate(const QString& Text);
