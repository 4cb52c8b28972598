// The editing of a formatted document (rich_document.h) in plain terms: places
// as character positions, the edits the editor widget makes (text, breaks,
// deletion, inline and block items, page breaks), and the undo history.
//
// A place is the path of table cells down to an item list and a position in
// that list. Positions count the UTF-16 units of text items, 1 for every other
// item, and 1 for the break before each item (not the first) that starts a
// paragraph or a line. A position where two items of one line meet belongs to
// the item on the left, so the caret after a bold word is in that word.
// Positions stay valid when the list is normalized (items merged, empty text
// items dropped), which is why the editor keeps them rather than indices.
//
// DocumentEditor makes every edit one undo step recorded as the top-level
// items it replaced (a paragraph range, or the table item an edit inside a
// cell touched), so an undo puts exactly those items back. The widget
// (rich_edit.h) turns keys and clicks into these calls. Not thread-safe.
#pragma once

#include "platform/richtext/document/item_paths.h"
#include "platform/richtext/document/rich_document.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct EditPlace {
    std::vector<CellStep> path;  // empty: the top level
    int pos = 0;
    bool operator==(const EditPlace&) const = default;
    bool sameLevel(const EditPlace& other) const { return path == other.path; }
};

// An item and an offset in it (UTF-16 units; 0 or 1 for other items).
struct ItemOffset {
    int item = -1;  // -1: the list is empty
    int offset = 0;
};

int itemLength(const RichItem& item);
bool startsLine(const RichItem& item);
// The last position of a list.
int levelLength(const RichItems& items);
// The item holding a position (clamped to the list), the left one where two meet.
ItemOffset itemAtPosition(const RichItems& items, int pos);
int positionOf(const RichItems& items, int item, int offset);
// Position 0 or a position right after a break.
bool isLineStart(const RichItems& items, int pos);
// The first and last position of the line / paragraph holding pos.
std::pair<int, int> lineBounds(const RichItems& items, int pos);
std::pair<int, int> paragraphBounds(const RichItems& items, int pos);

class DocumentEditor {
public:
    // REQUIRES: document outlives the editor.
    explicit DocumentEditor(RichDocument& document) : document_(document) {}
    DocumentEditor(const DocumentEditor&) = delete;
    DocumentEditor& operator=(const DocumentEditor&) = delete;

    // The edits. Each records one undo step (merged into an open group) and
    // returns the caret place after it; nothing when the place does not fit
    // the document or nothing changed. Text goes in text style styleNo.
    std::optional<EditPlace> insertText(const EditPlace& at, const QString& text, int styleNo);
    // A paragraph break, or with newLine a line break inside the paragraph;
    // the new paragraph keeps the paragraph style.
    std::optional<EditPlace> insertBreak(const EditPlace& at, bool newLine, int styleNo);
    // Deletes between two places of one list (either order). Breaks deleted
    // join the lines, the paragraph taking the first's style; a table or a
    // horizontal line never joins a line.
    std::optional<EditPlace> deleteRange(const EditPlace& from, const EditPlace& to, int styleNo);
    // An item inside the line (picture, bullet, hotspot, control).
    std::optional<EditPlace> insertInline(const EditPlace& at, RichItem item);
    // Items that start a paragraph (a table, a line, a document's items); the
    // paragraph at the place is split there.
    std::optional<EditPlace> insertBlock(const EditPlace& at, std::vector<RichItem> items);
    // A document at the place, its styles merged into this sheet. With
    // intoLine a document of one line of inline items (a pasted phrase)
    // goes into the line at the place; otherwise its first item starts a
    // paragraph.
    std::optional<EditPlace> insertDocument(const EditPlace& at, RichDocument source, bool intoLine = false);
    // Page break before the paragraph holding the place (top level).
    bool setPageBreak(const EditPlace& at, bool on);
    // Removes the empty paragraph holding the place (its only item an empty
    // text item); the caret goes to the end of the previous line.
    std::optional<EditPlace> removeEmptyParagraph(const EditPlace& at);
    // An owner's change of the top-level items [first, last) as one step:
    // change may edit, add or remove items of that range only.
    bool changeItems(int first, int last, const std::function<void(RichItems&)>& change, const EditPlace& caret);
    // Stretches of the top-level items replaced as one step: each
    // replacement's items [first, last) of the items as they are now become
    // its items. The stretches come in order and do not overlap; the owner
    // keeps the paragraph rules (each stretch is whole paragraphs). False,
    // changing nothing, when there is none or they do not fit.
    struct Replacement {
        int first = 0, last = 0;
        std::vector<RichItem> items;
    };
    bool replaceItems(std::vector<Replacement> replacements, const EditPlace& caret);
    // A change of the list at at.path as one step, bracketed over the
    // top-level items holding its positions [fromPos, toPos]; the list is
    // normalized afterwards. change returns false when it changed nothing
    // (and then must have changed nothing: the items stay the objects they
    // were). Returns caretAfter.
    std::optional<EditPlace> changeLevel(const EditPlace& at, int fromPos, int toPos,
                                         const std::function<bool(RichItems&)>& change, const EditPlace& caretAfter);
    // The items between two places of one list, text items cut at the
    // places: change gets the list and the items [first, last) inside.
    // Positions do not move when change keeps the text lengths, so the
    // places stay a valid selection. Returns to; when change refuses, the
    // cut items are joined again. 
    std::optional<EditPlace> changeRange(const EditPlace& from, const EditPlace& to,
                                         const std::function<bool(RichItems&, int first, int last)>& change);
    // The document fields (background, margins) as one step.
    bool setFields(const DocumentFields& fields, const EditPlace& caret);

    RichDocument& document() { return document_; }

    // The top-level items the last edit, undo or redo replaced: [first,
    // oldEnd) became [first, newEnd) (for a step of several changes, and
    // after endGroup for the whole group, one range holding them all).
    // Nothing when the whole document must be laid out again (a change of
    // the document fields).
    struct TopChange {
        int first = 0, oldEnd = 0, newEnd = 0;
    };
    std::optional<TopChange> lastChange() const { return lastChange_; }
    // After replaceItems, its stretches one by one, in order, in the items
    // before it ([first, oldEnd) became newEnd - first items); lastChange
    // holds them all. Empty after any other edit, undo or redo.
    const std::vector<TopChange>& lastChanges() const { return lastChanges_; }
    // One range holding change made after all (made in the items all left).
    static TopChange combine(const TopChange& all, const TopChange& made);

    // Undo history. A limit of 0 records nothing (and an edit made then drops
    // the whole history, whose positions it may have moved); a negative limit
    // keeps every step; a positive one the last that many.
    void setUndoLimit(int limit);
    int undoLimit() const { return limit_; }
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    int undoCount() const { return static_cast<int>(undo_.size()); }
    // The caret place before the step undone / after the step redone.
    std::optional<EditPlace> undo();
    std::optional<EditPlace> redo();
    void clearHistory();
    // Edits between beginGroup and endGroup make one step (nestable).
    void beginGroup();
    void endGroup();
    // The next text insertion at the place the last one ended extends its
    // step (typing); any other edit or a caret move ends that.
    void breakTyping() { typingOpen_ = false; }

private:
    struct Change {
        int first = 0;
        std::vector<RichItem> before, after;
        // Not -1: after is not kept yet, its items are this many items of
        // the document at first (taken from there when the change is undone).
        int afterInDocument = -1;
        // A change of the document fields (no items).
        std::optional<DocumentFields> fieldsBefore, fieldsAfter;
    };
    struct Step {
        std::vector<Change> changes;
        EditPlace caretBefore, caretAfter;
    };
    // Brackets an edit of level at top-level items [first, last).
    struct Edit {
        RichItems* level = nullptr;
        int first = 0, last = 0, countBefore = 0;
        std::vector<RichItem> before;
    };
    std::optional<Edit> begin(const EditPlace& at, int fromPos, int toPos);
    void finish(Edit& edit, const EditPlace& caretBefore, const EditPlace& caretAfter, bool typing);
    // Records a change whose items now end at top-level item last.
    void record(Change change, int last, const EditPlace& caretBefore, const EditPlace& caretAfter, bool typing);
    void push(Step step);
    // True for a change of the document fields.
    bool apply(Change& change, bool undoing);

    RichDocument& document_;
    int limit_ = -1;
    std::vector<Step> undo_, redo_;
    int groupDepth_ = 0;
    bool groupOpen_ = false;
    bool typingOpen_ = false;
    EditPlace typingEnd_;
    std::optional<TopChange> lastChange_;
    std::vector<TopChange> lastChanges_;
    // The range the open group's edits replaced so far; whole: the group
    // changed the document fields.
    std::optional<TopChange> groupChange_;
    bool groupWhole_ = false;
};
