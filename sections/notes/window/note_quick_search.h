// The notes window's quick search inside the open note: the rules of a term
// typed into the bar (plain text, or "regex:" and a regular expression), the
// search itself over the editor, and the bar's history of terms. The window
// (notes_window_commands.cpp) keeps the box and the history menu and shows
// the messages; the search link of the data module and the search window
// put a term into the box and run the same search. The history and the
// expression check are the item-section windows' (quick_search.h of the
// section frame).
//
// Terms are searched not case-sensitive and not whole-word; a regular
// expression is checked first, so one that does not compile leaves the
// editor and the history alone. Main thread only.
#pragma once

#include "sections/finance/frame/quick_search.h"

#include <QString>

class RichEdit;

// A term of the box read by its rules.
struct TQuickSearchTerm {
    QString Pattern;         // what the editor searches for
    bool Regex = false;      // Pattern is a regular expression
    bool Valid = true;       // False: a regular expression that does not compile
};
// "regex:" at the start makes the rest (every "regex:" removed) a regular
// expression, which must compile and run on the sample sentence of
// CheckQuickSearchExpression.
TQuickSearchTerm ParseQuickSearchTerm(const QString& Text);

enum class TQuickSearchResult {
    Nothing,              // an empty box and no selection
    FilledFromSelection,  // an empty box took the selection; nothing searched yet
    Found,                // the hit is selected and scrolled into view
    NotFound,             // "Find First" found nothing; the caret is at the start
    NoMore,               // "Find Next" found nothing after the caret
    BadExpression,        // the regular expression does not compile
};

// The information or error text of a result; empty for the silent ones.
QString QuickSearchMessage(TQuickSearchResult Result);

// One click of "Find First" (FindFirst) or "Find Next" with Box as the
// box's text: an empty Box takes the editor's selection; otherwise the term
// is checked, added to History and searched from the start of the document
// or from the caret (after the selection).
TQuickSearchResult RunQuickSearch(RichEdit& Editor, QString& Box, bool FindFirst, TQuickSearchHistory& History);
