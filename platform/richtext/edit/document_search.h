// Text search and replace over a formatted document, without a window: the
// find commands, the quick searches and the body search of views and editors.
//
// The document is searched in reading order: each item list line by line,
// a table's cells row by row, cell by cell, where the table stands (covered
// cells hold nothing). A hit never leaves one item list and never runs over a
// table; a picture or other object inside a line stands as one character no
// pattern text matches, and a break between lines as "\n".
//
// A search starts after the selection (downward) or before it (upward);
// without one, at the document start (downward) or end (upward). Not
// thread-safe; the document must not change during one call.
#pragma once

#include "platform/richtext/edit/document_editing.h"

#include <QString>

#include <optional>

struct SearchOptions {
    bool matchCase = false;
    bool wholeWords = false;
    bool regularExpression = false;  // case-insensitive unless matchCase
    bool up = false;
};

// A hit: two places of one item list.
struct SearchHit {
    EditPlace from, to;
    bool operator==(const SearchHit&) const = default;
};

// The next hit of text after (or before, upward) the selection; nothing when
// there is none, the text is empty, or the regular expression is invalid or
// matches only empty text.
std::optional<SearchHit> findText(const RichDocument& document, const QString& text, const SearchOptions& options,
                                  const std::optional<SearchHit>& selection = std::nullopt);

// Whether the selection is exactly one hit of text (what Replace checks
// before replacing it).
bool selectionMatches(const RichDocument& document, const QString& text, const SearchOptions& options,
                      const SearchHit& selection);

// Replaces the selection by replacement in the text style at its start; one
// undo step. Returns the place after the new text.
std::optional<EditPlace> replaceSelection(RichDocument& document, DocumentEditor& editor, const SearchHit& selection,
                                          const QString& replacement);

// Replaces every hit of text in the document (options.up is ignored) as one
// undo step; returns how many were replaced.
int replaceAll(RichDocument& document, DocumentEditor& editor, const QString& text, const QString& replacement,
               const SearchOptions& options);
