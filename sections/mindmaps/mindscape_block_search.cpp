// The block-by-block quick search (see mindscape_block_search.h).
#include "sections/mindmaps/mindscape_block_search.h"

#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape_model.h"
#include "platform/richtext/edit/document_search.h"
#include "platform/richtext/embeddednote/embedded_note.h"

// Searches the canvas's blocks in list order and stops at the first hit. BlockSearchStart gives
// the first index, and SearchBlocks walks from there to the end without wrapping round. With the
// focus on index 2 a next search starts at 3; with it on the last of four it starts at 4 and finds
// nothing.
int BlockSearchStart(const TMindscapeModel& Canvas, bool FindNext)
{
    if (!FindNext || !Canvas.FocusedCell)
        return 0;
    const int focused = Canvas.IndexOfInternalId(Canvas.FocusedCell->InternalId);
    return focused < 0 ? 0 : focused + 1;
}

TBlockSearchOutcome SearchBlocks(TMindscapeModel& Canvas, const QString& Box, bool FindNext,
                                 TQuickSearchHistory& History)
{
    TBlockSearchOutcome outcome;
    if (Box.isEmpty())
        return outcome;
    const TQuickSearchTerm term = ParseQuickSearchTerm(Box);
    if (!term.Valid) {
        outcome.Result = TQuickSearchResult::BadExpression;
        return outcome;
    }
    // Added only once the term has parsed, so a bad expression never enters the history.
    History.Add(Box);
    // Without a focused block Find Next Match is Find First.
    const bool next = FindNext && Canvas.FocusedCell;
    SearchOptions options;
    options.regularExpression = term.Regex;
    for (int n = BlockSearchStart(Canvas, next); n < int(Canvas.Cells.size()); ++n) {
        TmmObjectBase* cell = Canvas.Cells[size_t(n)].get();
        TVelmRVE* editor = cell->Editor();
        if (!editor)
            continue;
        // Resetting the caret keeps an earlier hit or the user's own caret from deciding where
        // this block's search begins.
        editor->setCaret(EditPlace{});
        if (!editor->find(term.Pattern, options))
            continue;
        // The old selection is cleared before the hit's block is selected, and the count is
        // updated after both.
        Canvas.SelectAll(false);
        Canvas.FocusedCell = cell;
        Canvas.SetCellSelected(cell, true);
        Canvas.UpdateSelectedCount();
        Canvas.ScrollCellIntoView(cell);
        outcome.Result = TQuickSearchResult::Found;
        outcome.Cell = n;
        return outcome;
    }
    outcome.Result = next ? TQuickSearchResult::NoMore : TQuickSearchResult::NotFound;
    return outcome;
}
