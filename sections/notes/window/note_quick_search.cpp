// The quick search's rules and its run over an editor (see note_quick_search.h).
#include "sections/notes/window/note_quick_search.h"

#include "platform/richtext/edit/document_search.h"
#include "platform/richtext/edit/rich_edit.h"

namespace {

// Turns the text of the search box into a plain or regular expression term, runs it over the
// editor and answers with a result code, for which a separate function has the message. A run goes
// through fixed stages: fill an empty box from the selection, check the term, record it, search.
// No last hit is stored here; Find Next starts from the editor's own selection or caret.
const QString kRegexPrefix = QStringLiteral("regex:");

}  // namespace

TQuickSearchTerm ParseQuickSearchTerm(const QString& Text)
{
    TQuickSearchTerm term;
    term.Pattern = Text;
    // The prefix must stand at the very start and in lower case: "Regex:a" is searched as plain
    // text.
    if (!Text.startsWith(kRegexPrefix))
        return term;
    term.Regex = true;
    // For example, "regex:a|regex:b" becomes "a|b".
    term.Pattern.remove(kRegexPrefix);
    QString message;
    term.Valid = CheckQuickSearchExpression(term.Pattern, message);
    return term;
}

QString QuickSearchMessage(TQuickSearchResult Result)
{
    switch (Result) {
    case TQuickSearchResult::NotFound:
        return QStringLiteral("No results were found in this current document.");
    case TQuickSearchResult::NoMore:
        return QStringLiteral("No more results found.");
    case TQuickSearchResult::BadExpression:
        return QStringLiteral("There is an error in the regular expression search syntax.");
    default:
        return QString();
    }
}

TQuickSearchResult RunQuickSearch(RichEdit& Editor, QString& Box, bool FindFirst, TQuickSearchHistory& History)
{
    if (Box.isEmpty()) {
        if (!Editor.hasSelection())
            return TQuickSearchResult::Nothing;
        Box = Editor.selectedText();
        return TQuickSearchResult::FilledFromSelection;
    }
    const TQuickSearchTerm term = ParseQuickSearchTerm(Box);
    if (!term.Valid)
        return TQuickSearchResult::BadExpression;
    if (Editor.focusPolicy() != Qt::NoFocus && Editor.isVisible())
        Editor.setFocus(Qt::OtherFocusReason);
    // Recorded before the search, so a term without a hit is kept too; a broken expression has
    // returned above.
    History.Add(Box);
    SearchOptions options;
    options.regularExpression = term.Regex;
    // Find First searches from the document's start; Find Next from the
    // caret, or after the selection (the last hit).
    std::optional<SearchHit> from;
    if (!FindFirst) {
        if (const auto bounds = Editor.selectionBounds())
            from = SearchHit{bounds->first, bounds->second};
        else
            from = SearchHit{Editor.caret(), Editor.caret()};
    }
    const std::optional<SearchHit> hit = findText(Editor.document(), term.Pattern, options, from);
    if (hit) {
        Editor.select(hit->from, hit->to);
        Editor.scrollToCaret();
        return TQuickSearchResult::Found;
    }
    if (FindFirst) {
        Editor.setCaret(EditPlace{});
        return TQuickSearchResult::NotFound;
    }
    // The selection is left alone, so another Find Next starts from the same last hit.
    return TQuickSearchResult::NoMore;
}
