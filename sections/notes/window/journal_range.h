// The journals window's texts of its date range: the range of the view mode
// as the tree's static text and the status bar give it, and the status
// bar's line. The range itself is TJournalDateNavigator::Range
// (app/sections/section_window.h), which the data module's child loader
// uses too; dates are written in the user's short date format.
#pragma once

#include "app/sections/section_window.h"

#include <QString>

// Mode 0: the first and last dates shown, "<from> to <to>". Mode 1: the first
// and last selected days the same way, or one date when they are the same
// day; empty with nothing selected. Mode 2: "All".
QString JournalRangeText(const TJournalDateNavigator& Navigator);

// "Calendar: <first shown> to <last shown>   Selected: <range text>".
QString JournalStatusText(const TJournalDateNavigator& Navigator);

// A whole day in the short date format.
QString JournalDateText(double Day);

// The day a user typed into the date box: in the short date format first,
// then as the system's short date form (which may name the month, and is
// what the box shows when the short date format does), then "yyyy-mm-dd".
// 0 for an empty or unreadable text, or a year before 1 or after 9999.
double ReadJournalDateText(const QString& Text);
