/*
 * Finds, checks and replaces text in a rich document whose tables nest further item lists. The
 * document is first flattened into segments, runs of plain text in reading order, each knowing the
 * position it starts at; a regular expression then works on that text, and its offsets are turned
 * back into document positions. Segments are rebuilt on each call and so match the current items.
 * A hit cannot cross a table or a cell's edge, since each segment is searched alone.
 */
#include "platform/richtext/edit/document_search.h"

#include "platform/richtext/view/rich_layout.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

// A run of one item list between tables: positions [start, start + text.size()]
// of that list, breaks as "\n", objects as U+FFFC.
struct Segment {
    std::vector<CellStep> path;
    int start = 0;
    QString text;
};

// Text offsets and positions must advance together: a break, an object and each character add one
// to both. Only a table adds a position without text, which is why the run ends there. Its cells
// go out between the runs around it, giving reading order.
void collect(const RichItems& items, const std::vector<CellStep>& path, std::vector<Segment>& out)
{
    Segment run{path, 0, {}};
    int pos = 0;
    for (int i = 0; i < items.count(); ++i) {
        const RichItem& item = items[i];
        if (i > 0 && startsLine(item)) {
            run.text += QLatin1Char('\n');
            ++pos;
        }
        if (item.kind == ItemKind::Table && item.table) {
            out.push_back(std::move(run));
            const RichTable& table = *item.table;
            for (int row = 0; row < table.rows(); ++row)
                for (int col = 0; col < table.cols(); ++col) {
                    const RichCell& cell = table.cell(row, col);
                    if (cell.covered)
                        continue;
                    std::vector<CellStep> inner = path;
                    inner.push_back({i, row, col});
                    collect(cell.items, inner, out);
                }
            ++pos;
            // The old run was moved from, so a new one is built, starting right after the table.
            run = Segment{path, pos, {}};
        } else if (item.kind == ItemKind::Text) {
            run.text += item.text;
            pos += static_cast<int>(item.text.size());
        } else {
            run.text += QChar(0xFFFC);
            ++pos;
        }
    }
    // Pushed even when empty, so there is at least one segment, which the upward search relies on.
    out.push_back(std::move(run));
}

std::vector<Segment> segmentsOf(const RichDocument& document)
{
    std::vector<Segment> out;
    collect(document.items, {}, out);
    return out;
}

// The segment holding a place; -1 when none does.
int segmentOf(const std::vector<Segment>& segments, const EditPlace& place)
{
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        // Both ends count, so a caret at the end of a run belongs to it. The position after a
        // table is one further on, so neighbouring runs do not share one.
        if (s.path == place.path && place.pos >= s.start && place.pos <= s.start + s.text.size())
            return static_cast<int>(i);
    }
    return -1;
}

class Matcher {
public:
    // Plain text is escaped, so both kinds of search take the same path.
    Matcher(const QString& text, const SearchOptions& options)
        : options_(options),
          re_(options.regularExpression ? text : QRegularExpression::escape(text),
              options.matchCase ? QRegularExpression::NoPatternOption : QRegularExpression::CaseInsensitiveOption)
    {
    }
    bool usable() const { return re_.isValid() && !re_.pattern().isEmpty(); }

    // The first acceptable hit starting at or after from: start and end.
    std::optional<std::pair<int, int>> first(const QString& text, int from) const
    {
        while (from <= text.size()) {
            const QRegularExpressionMatch m = re_.match(text, from);
            if (!m.hasMatch())
                return std::nullopt;
            const int start = static_cast<int>(m.capturedStart()), end = static_cast<int>(m.capturedEnd());
            if (end > start && wordBounded(text, start, end))
                return std::make_pair(start, end);
            // A rejected hit is retried one character on, not at its end. The whole word "cat" in
            // "concat cat" first meets 3 to 6, rejected for the "n" before it, then 7 to 10.
            from = start + 1;
        }
        return std::nullopt;
    }
    // The last acceptable hit ending at or before limit.
    std::optional<std::pair<int, int>> last(const QString& text, int limit) const
    {
        std::optional<std::pair<int, int>> best;
        // Scans forward and keeps the latest hit that fits, overlapping ones included: for "aa" in
        // "aaa" with limit 3 it sees 0 to 2, then 1 to 3, and returns the latter.
        for (int from = 0;;) {
            const auto hit = first(text, from);
            if (!hit || hit->first >= limit)
                break;
            if (hit->second <= limit)
                best = hit;
            from = hit->first + 1;
        }
        return best;
    }
    // Whether exactly [start, end) is a hit.
    bool exact(const QString& text, int start, int end) const
    {
        const QRegularExpressionMatch m =
            re_.match(text, start, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        // The engine's own match has to end there: with a+ on "aaa", 0 to 2 is no hit, as the
        // match runs to 3.
        return m.hasMatch() && m.capturedEnd() == end && end > start && wordBounded(text, start, end);
    }

private:
    bool wordBounded(const QString& text, int start, int end) const
    {
        if (!options_.wholeWords)
            return true;
        return (start == 0 || !isWordCharacter(text[start - 1])) && (end == text.size() || !isWordCharacter(text[end]));
    }
    SearchOptions options_;
    QRegularExpression re_;
};

SearchHit hitIn(const Segment& segment, std::pair<int, int> range)
{
    return {{segment.path, segment.start + range.first}, {segment.path, segment.start + range.second}};
}

}  // namespace

std::optional<SearchHit> findText(const RichDocument& document, const QString& text, const SearchOptions& options,
                                  const std::optional<SearchHit>& selection)
{
    const Matcher matcher(text, options);
    if (text.isEmpty() || !matcher.usable())
        return std::nullopt;
    const std::vector<Segment> segments = segmentsOf(document);
    const int count = static_cast<int>(segments.size());
    int at = -1, offset = 0;
    if (selection && selection->from.sameLevel(selection->to)) {
        // The search goes on from the selection's far end in its direction, whichever way it was
        // made, so a selected hit is not found again.
        const EditPlace place{selection->from.path, options.up ? std::min(selection->from.pos, selection->to.pos)
                                                               : std::max(selection->from.pos, selection->to.pos)};
        at = segmentOf(segments, place);
        if (at >= 0)
            offset = place.pos - segments[at].start;
    }
    if (!options.up) {
        // Without a usable selection the search starts at the document's beginning; it stops at
        // the end and does not wrap round.
        if (at < 0)
            at = 0, offset = 0;
        for (int i = at; i < count; ++i) {
            if (const auto hit = matcher.first(segments[i].text, i == at ? offset : 0))
                return hitIn(segments[i], *hit);
        }
    } else {
        if (at < 0)
            at = count - 1, offset = static_cast<int>(segments[at].text.size());
        for (int i = at; i >= 0; --i) {
            const int limit = i == at ? offset : static_cast<int>(segments[i].text.size());
            if (const auto hit = matcher.last(segments[i].text, limit))
                return hitIn(segments[i], *hit);
        }
    }
    return std::nullopt;
}

bool selectionMatches(const RichDocument& document, const QString& text, const SearchOptions& options,
                      const SearchHit& selection)
{
    const Matcher matcher(text, options);
    if (text.isEmpty() || !matcher.usable() || !selection.from.sameLevel(selection.to))
        return false;
    const std::vector<Segment> segments = segmentsOf(document);
    const EditPlace from{selection.from.path, std::min(selection.from.pos, selection.to.pos)};
    const int to = std::max(selection.from.pos, selection.to.pos);
    const int at = segmentOf(segments, from);
    // The start lies in this segment, but the end may lie beyond a table.
    if (at < 0 || to > segments[at].start + segments[at].text.size())
        return false;
    return matcher.exact(segments[at].text, from.pos - segments[at].start, to - segments[at].start);
}

std::optional<EditPlace> replaceSelection(RichDocument& document, DocumentEditor& editor, const SearchHit& selection,
                                          const QString& replacement)
{
    const RichItems* level = levelOf(document, selection.from.path);
    if (!level || !selection.from.sameLevel(selection.to))
        return std::nullopt;
    EditPlace from{selection.from.path, std::min(selection.from.pos, selection.to.pos)};
    const EditPlace to{selection.from.path, std::max(selection.from.pos, selection.to.pos)};
    // The style of the first character replaced (the item right of the start).
    int styleNo = 0;
    const ItemOffset first = itemAtPosition(*level, from.pos < to.pos ? from.pos + 1 : from.pos);
    if (first.item >= 0 && (*level)[first.item].kind == ItemKind::Text)
        styleNo = (*level)[first.item].styleNo;
    editor.breakTyping();
    editor.beginGroup();
    // The new text goes in before the old is deleted, so a paragraph whose
    // whole text is replaced keeps its item and its place.
    EditPlace caret = from;
    if (!replacement.isEmpty()) {
        const auto after = editor.insertText(from, replacement, styleNo);
        // Every way out must close the group, or later edits would join it.
        if (!after) {
            editor.endGroup();
            return std::nullopt;
        }
        caret = *after;
    }
    if (from.pos < to.pos) {
        // The old text has moved right by the length put in: replacing 5 to 8 with "tiger" gives
        // caret 10 and deletes 10 to 13.
        const int shift = caret.pos - from.pos;
        const auto after = editor.deleteRange(caret, EditPlace{to.path, to.pos + shift}, styleNo);
        if (!after) {
            editor.endGroup();
            return std::nullopt;
        }
    }
    editor.endGroup();
    editor.breakTyping();
    return caret;
}

int replaceAll(RichDocument& document, DocumentEditor& editor, const QString& text, const QString& replacement,
               const SearchOptions& options)
{
    SearchOptions down = options;
    down.up = false;
    int replaced = 0;
    std::optional<SearchHit> after;
    editor.beginGroup();
    while (const auto hit = findText(document, text, down, after)) {
        const auto caret = replaceSelection(document, editor, *hit, replacement);
        // Stops at the first refusal; the replacements made so far stay and are counted.
        if (!caret)
            break;
        ++replaced;
        // Going on from behind the new text keeps it from being searched again, so replacing "a"
        // with "aa" ends. Taking "ab" out of "aabb" likewise counts one and leaves "ab".
        after = SearchHit{*caret, *caret};
    }
    editor.endGroup();
    return replaced;
}
