// The mind maps window's quick search: the term of the box (plain text, or
// "regex:" and a regular expression, the notes window's rules) searched
// block by block through the blocks' editors, not case-sensitive. "Find
// First" starts at the first block; "Find Next Match" at the block after the
// focused one, so a second hit inside the same block is passed over. The
// first hit is selected in its editor and its block becomes the only
// selected and the focused block, scrolled into view. The window
// (mindscape_form_list.cpp) shows the messages and refreshes.
#pragma once

#include "sections/notes/window/note_quick_search.h"

#include <QString>

class TMindscapeModel;

struct TBlockSearchOutcome {
    TQuickSearchResult Result = TQuickSearchResult::Nothing;
    int Cell = -1;  // the index of the block with the hit
};

// The index the search starts at: after the focused block for Find Next
// (past the end when it is the last), else 0.
int BlockSearchStart(const TMindscapeModel& Canvas, bool FindNext);

// One click of "Find First" (FindNext false) or "Find Next Match" with Box
// as the box's text. An empty Box does nothing; an expression that does not
// compile answers BadExpression and touches nothing; otherwise Box goes to
// the top of History and the blocks are searched. Without a hit: NotFound
// (Find First) or NoMore (Find Next Match).
TBlockSearchOutcome SearchBlocks(TMindscapeModel& Canvas, const QString& Box, bool FindNext,
                                 TQuickSearchHistory& History);
