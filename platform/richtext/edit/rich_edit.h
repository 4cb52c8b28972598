// RichEdit: the editable rich-text control every editor of the program
// stands on (note and comment editors, mail bodies, embedded notes, mind-map
// cells). It is the read-only view (view/rich_view.h) with a caret, a
// selection of its own, typing, deletion, insertion at the caret, undo and
// redo, and the events its owners hang their behaviour on.
//
// The document model is edited through DocumentEditor (document_editing.h),
// which keeps places as character positions and makes every edit one undo
// step; after each edit the document is laid out again. The themed wrapper
// with the palette's bars is TvelmRichViewEdit (foundation/controls/
// richwrappers). Main thread only.
#pragma once

#include "platform/richtext/clipboard/rich_clipboard.h"
#include "platform/richtext/edit/document_editing.h"
#include "platform/richtext/edit/document_formatting.h"
#include "platform/richtext/view/rich_view.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct SearchOptions;
class QDrag;
class QDropEvent;
class QMimeData;
class QMouseEvent;

// The action a drag arriving at an editor takes: none when the editor is
// read-only or cannot read the data; a move when it is the editor's own
// selection; otherwise a copy when the drag offers one, else what it
// proposes.
Qt::DropAction editorDropAction(bool ownSelection, bool readOnly, bool readable, Qt::DropActions possible,
                                Qt::DropAction proposed);

// The stored forms insertStored reads.
enum class StoredForm { Native, Xml, Rtf, Text };

// Search in a read-only view or an editor (an editor: RichEdit::find): the
// next hit after (upward: before) the selection, or from the document start
// (end) without one, becomes the selection, scrolled into view; false (the
// selection kept) when there is none.
bool findInView(RichView& view, const QString& text, const SearchOptions& options);

class RichEdit : public RichView {
public:
    explicit RichEdit(QWidget* parent = nullptr);
    ~RichEdit() override;

    // After the owner filled document(): laid out, the caret at the start,
    // the undo history dropped; no change event.
    void documentLoaded();

    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    // Edits are accepted (not read-only).
    bool canChange() const { return !readOnly_; }

    // ---- caret and selection ----
    const EditPlace& caret() const { return caret_; }
    const EditPlace& anchor() const { return anchor_; }
    // Moves the caret (extend: the anchor stays, selecting), clamped to the
    // document; scrolls it into view.
    void setCaret(const EditPlace& place, bool extend = false);
    // Selects between two places of one item list (the anchor at from).
    void select(const EditPlace& from, const EditPlace& to);
    // Selects one item of a list (the top level or a cell's).
    void selectItem(const RichItems& level, int index);
    bool hasSelection() const override;
    QString selectedText() override;
    void selectAll() override;
    void deselect() override;
    // The layout line holding the caret / the whole paragraphs the selection
    // (or the caret) touches become the selection (the triple click).
    void selectLine();
    void selectParagraphs();
    // The selection's bounds in its list, nothing without one.
    std::optional<std::pair<EditPlace, EditPlace>> selectionBounds() const;
    // The selection as a document of its own (this sheet), for copying.
    RichDocument selectedDocument() const override;
    std::optional<Range> selectionRange() const override;

    // The item list holding the caret, the item at the caret (the one on the
    // left where two meet) and its kind; null/-1 on an empty list.
    const RichItems& caretLevel() const;
    int currentItemNo() const;
    const RichItem* currentItem() const;
    // The text style typing uses and the paragraph style at the caret.
    int currentTextStyle() const { return textStyle_; }
    void setCurrentTextStyle(int styleNo);
    int currentParaStyle() const;

    // ---- the table at the caret ----
    struct TableAtCaret {
        const RichItems* level = nullptr;  // the list holding the table item
        int item = -1;
        RichTable* table = nullptr;
        std::optional<std::pair<int, int>> editedCell;   // row, column of the caret's cell
        std::vector<std::pair<int, int>> selectedCells;  // row, column
    };
    // The innermost table whose cell holds the caret, else a table item the
    // selection or the caret is on; empty when there is none.
    TableAtCaret tableAtCaret();

    // ---- editing at the caret; each is one undo step, false when refused
    // (read-only) or nothing changed ----
    bool insertText(const QString& text);
    bool insertBreak(bool newLine);
    bool deleteSelection();
    bool insertPicture(const Picture& picture, int width = 0, int height = 0,
                       VerticalAlign align = VerticalAlign::Baseline, const QString& name = {});
    bool insertBullet(const QString& imageList, int imageIndex);
    bool insertHotspot(const QString& imageList, int imageIndex, int hotImageIndex);
    // A control by class name: its live object comes from the control
    // registry (a placeholder for unknown classes).
    bool insertControl(const QString& className, const QString& name, int width, int height,
                       bool resizable = false, VerticalAlign align = VerticalAlign::Baseline,
                       const ControlProperties& properties = {});
    bool insertTable(int rows, int cols);
    bool insertTable(std::unique_ptr<RichTable> table);
    bool insertLine(int width, TColor color = clNone, LineStyle style = LineStyle::Plain);
    // Page break before the caret's paragraph; its removal.
    bool insertPageBreak();
    bool removePageBreak();
    // A document at the caret (its first item starts a paragraph), or at the end.
    bool insertDocument(RichDocument source, bool atEnd = false);
    // Bytes of a stored form read and inserted as insertDocument.
    bool insertStored(const QByteArray& data, StoredForm form, bool atEnd = false, QString* error = nullptr);
    // An owner's change of top-level items [first, last) as one undo step.
    bool changeItems(int first, int last, const std::function<void(RichItems&)>& change);
    // Stretches of whole paragraphs of the top level replaced as one undo
    // step (DocumentEditor::replaceItems), only they laid out again.
    bool replaceItems(std::vector<DocumentEditor::Replacement> replacements);
    // A change of the table at the caret (tableAtCaret) as one undo step;
    // false when there is none.
    bool changeTableAtCaret(const std::function<void(RichTable& table)>& change);
    // ---- clipboard (clipboard/rich_clipboard.h) ----
    // Copy puts the selection on the clipboard in every copy form; cut also
    // deletes it (one undo step). Paste inserts the best form the clipboard
    // holds at the caret, replacing the selection, as one undo step.
    void cut();
    void copy() override;
    void paste();
    // The selection's copy forms (the caller owns them); null without a selection.
    QMimeData* selectionMimeData() const;
    // The kinds the clipboard can be pasted as now, in the dialog's order.
    std::vector<PasteKind> pasteKinds() const;
    // Pastes the clipboard as kind; false with a message in *error when the
    // clipboard does not hold it or it cannot be read (nothing changes).
    bool pasteAs(PasteKind kind, QString* error = nullptr);
    // Inserts data read as kind (pasteAs over any QMimeData).
    bool insertMimeData(const QMimeData& data, PasteKind kind, QString* error = nullptr);
    // The host's HTML import and the JPEG quality pastes use.
    ClipboardHooks clipboardHooks;
    int pasteJpegQuality = 75;
    bool pasteJpegProgressive = true;
    // Asked by Paste (not Paste As) for a bitmap on the clipboard: true puts
    // it in as a JPEG picture of the quality above (which the owner may set
    // meanwhile). Unset: as a bitmap.
    std::function<bool()> pasteBitmapsAsJpeg;

    // ---- dropping (readDrop) ----
    // Inserts what data brings at a place (one undo step); false when
    // nothing was inserted or read-only.
    bool dropAt(const QMimeData& data, const EditPlace& place, QString* error = nullptr);
    // Moves the selection to a place outside it as one undo step (a drag
    // inside this editor); the caret ends after the moved content.
    bool moveSelectionTo(const EditPlace& place);
    // The place a client point drops at.
    EditPlace dropPlace(const QPoint& clientPoint) { return placeAtPoint(clientPoint); }
    // A dropped local file of a kind not inserted; nothing is inserted and
    // the file is not opened here.
    std::function<void(const QString& path)> onDropFile;

    // ---- dragging the selection out ----
    // A left press inside the selection followed by a move past the drag
    // distance drags the selection's copy forms (selectionMimeData): landing
    // in this editor it moves the selection (moveSelectionTo, one undo
    // step), anywhere else it is copied. A press inside the selection that
    // does not move places the caret on release.
    // True when a press at a client point is inside the selection.
    bool pointInSelection(const QPoint& clientPoint);
    // Drags the selection now; what the drop did (IgnoreAction without a
    // selection or when nothing took it).
    Qt::DropAction startSelectionDrag();
    // Runs an outgoing drag offering actions (a copy, and a move while the
    // editor can change); unset: QDrag::exec (its own event loop).
    std::function<Qt::DropAction(QDrag& drag, Qt::DropActions actions)> runDrag;

    // ---- formatting (document_formatting.h); each is one undo step, false
    // when refused (read-only) or nothing changed ----
    EditSelection editSelection() const { return EditSelection{anchor_, caret_}; }
    // Runs an operation on the selection and takes the selection it returns.
    bool applyOperation(
        const std::function<std::optional<EditSelection>(DocumentEditor& editor, const EditSelection& selection)>&
            operation);
    // A character change of the selection, or without one of the style
    // typing continues (no undo step, no change event).
    bool applyTextChange(const TextChange& change);
    // Sets the flag when the selection's first text (or the typing style)
    // lacks it, else clears it.
    bool toggleFontFlag(FontFlag flag);
    // The text style of the selection's first text item, else the typing style.
    int selectionTextStyle() const;
    bool applyParaChange(const ParaChange& change);
    bool setDocumentFields(const DocumentFields& fields);
    // A character typed at the caret, in fontName when given.
    bool insertSymbol(char32_t code, const QString& fontName = {});
    // Selects the table, the rows, columns or cell at the caret.
    bool selectTablePart(TablePart part);
    // Paragraph ends, tabs and spaces drawn as marks (a view option).
    bool showsSpecialCharacters() const { return specialCharacters_; }
    void setShowSpecialCharacters(bool on);

    // ---- search (document_search.h) ----
    // The next hit after (upward: before) the selection, or from the
    // document start (end) without one, becomes the selection, scrolled
    // into view; false (the selection kept) when there is none.
    bool find(const QString& text, const SearchOptions& options);
    // Replaces the selection when it is exactly one hit of text (one undo
    // step); false otherwise or read-only.
    bool replace(const QString& text, const QString& replacement, const SearchOptions& options);
    // Replaces every hit as one undo step; the count replaced.
    int replaceAll(const QString& text, const QString& replacement, const SearchOptions& options);

    // ---- undo ----
    bool canUndo() const { return editor_.canUndo(); }
    bool canRedo() const { return editor_.canRedo(); }
    bool undo();
    bool redo();
    // 0: edits are not recorded (and drop the history); negative: no limit.
    void setUndoLimit(int limit) { editor_.setUndoLimit(limit); }
    int undoLimit() const { return editor_.undoLimit(); }
    void clearUndo() { editor_.clearHistory(); }
    // Edits between the two calls make one undo step.
    void beginUndoGroup() { editor_.beginGroup(); }
    void endUndoGroup() { editor_.endGroup(); }

    // The caret's rectangle in client coordinates (empty while laid out
    // without it) and scrolling it into view.
    QRect caretRect();
    void scrollToCaret();
    // Input methods: enabled while the text can change, placed at the caret.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // ---- events ----
    std::function<void()> onChange;  // every edit; never for loading
    // During onChange: the top-level items the edit replaced ([first,
    // oldEnd) became [first, newEnd)); nothing when the whole document may
    // have changed.
    std::optional<DocumentEditor::TopChange> lastChange() const { return editor_.lastChange(); }
    std::function<void()> onCaretMoved;
    std::function<void()> onCurrentTextStyleChanged;
    std::function<void()> onCurrentParaStyleChanged;
    std::function<void()> onSelectionChanged;
    // The item under the pointer (may be empty) with the event.
    std::function<void(const ItemHit& hit, QMouseEvent* event)> onMouseDown;
    // afterDoubleClick: this release ends a double click.
    std::function<void(const ItemHit& hit, QMouseEvent* event, bool afterDoubleClick)> onMouseUp;
    // Every key press and release goes here first; true consumes it.
    std::function<bool(QKeyEvent* event)> onKey;
    // onJump (the view's) is raised by Ctrl and a left click on a link,
    // hot picture or hotspot (read-only: by a plain click); onItemHint as in
    // the view.

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // Tab types a tab character while the text can change.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    LayoutSelection selection() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Located {
        const OrderedBox* ordered = nullptr;
        int order = -1;
    };
    EditPlace clamp(EditPlace place) const;
    EditPlace placeAtPoint(const QPoint& clientPoint);
    // The ordered box showing a place of the current layout.
    Located locate(const EditPlace& place);
    bool edited(const std::optional<EditPlace>& after);
    // Lays out what the last edit changed and takes the new selection.
    void relaid(const EditPlace& anchor, const EditPlace& caret);
    void notify();
    void moveHorizontally(bool forward, bool word, bool extend);
    void moveVertically(int dy, bool extend);
    void moveToLineEdge(bool end, bool extend);
    void selectWordAt(const QPoint& clientPoint);
    std::optional<std::pair<const FlowLayout*, QRect>> selectedResizable();
    void selectControlWidget(QWidget* widget);
    void paintSelectedCells(QPainter& painter);
    void paintSpecialCharacters(QPainter& painter, const QRect& area);

    DocumentEditor editor_;
    bool readOnly_ = false;
    bool specialCharacters_ = false;
    EditPlace caret_, anchor_;
    int textStyle_ = 0;
    int preferredX_ = -1;
    // What the last notify() reported.
    EditPlace shownCaret_, shownAnchor_;
    int shownTextStyle_ = 0, shownParaStyle_ = 0;
    bool dragging_ = false, pressMoved_ = false, afterDoubleClick_ = false;
    // A press inside the selection that may start dragging it out.
    bool dragPending_ = false;
    // The data of the selection being dragged out, while it is.
    const QMimeData* outgoing_ = nullptr;
    bool ownDrag(const QDropEvent& event) const;
    void acceptDrag(QDropEvent& event);
    QPoint pressPoint_;
    // Resizing a control with the handle: the item and the size being set.
    std::optional<std::pair<EditPlace, QRect>> resizing_;
};
