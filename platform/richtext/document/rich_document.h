// The formatted document: a style sheet, the document fields and the items,
// paragraph by paragraph, in document order. A table item holds one item list
// per cell, recursively.
//
// This is the one model behind every formatted text of the program (note
// bodies, comments, mail bodies, reports, preview cards, print documents).
// Callers walk and edit it item by item; text_document.h turns it into a
// QTextDocument for layout and drawing, so no caller handles Qt's formats
// itself. The stored forms live beside it (xml/, native/); the canonical text
// dump (document_dump.h) is what round-trip tests compare.
//
// Paragraph rules: an item either starts a paragraph, starts a new line inside
// the paragraph, or continues the line. Every item carries a paragraph style
// number; the one of the paragraph's first item is the paragraph's (normalize()
// makes the others agree). Not thread-safe; one thread at a time.
#pragma once

#include "platform/richtext/document/controls.h"
#include "platform/richtext/document/picture.h"
#include "platform/richtext/document/style_sheet.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class RichTable;

enum class ItemKind { Text, Line, Picture, HotPicture, Bullet, Hotspot, Control, Table, ListMarker };
enum class VerticalAlign { Baseline, Middle, Top, Bottom };
enum class LineStyle { Plain, ThreeD, Rectangle };

// The lower-case name of a kind as the dump writes it ("text", "hot-picture", ...).
const char* itemKindName(ItemKind kind);

// A control standing inside the text. A registered class has a live object
// whose properties are authoritative; any other class keeps its stored bytes.
struct ControlItem {
    QString className;
    QString name;
    int width = 0, height = 0;
    bool resizable = false;
    VerticalAlign verticalAlign = VerticalAlign::Baseline;
    ControlProperties stored;             // as read, for a placeholder
    std::shared_ptr<RichControl> live;    // null for a placeholder

    bool isPlaceholder() const { return !live; }
    // The properties to store: the live object's, else the stored bytes.
    ControlProperties properties() const;
};

struct RichItem {
    ItemKind kind = ItemKind::Text;
    int styleNo = 0;            // text style (text items)
    int paraNo = 0;             // paragraph style
    bool newParagraph = true;   // starts a paragraph
    bool newLine = false;       // starts a new line inside the paragraph
    bool pageBreak = false;     // page break before (paragraph starts only)
    QString tag;                // link target and the like
    std::optional<QString> checkpoint;

    QString text;  // text items; UTF-16

    // Horizontal lines.
    TColor lineColor = clNone;  // none: the default colour
    int lineWidth = 1;
    LineStyle lineStyle = LineStyle::Plain;

    // Pictures and hot pictures.
    Picture picture;
    int width = 0, height = 0;  // 0: the natural size
    VerticalAlign verticalAlign = VerticalAlign::Baseline;
    QString name;               // the picture's name or source
    std::map<int, QString> extraText;  // numbered extra text properties

    // Bullets and hotspots.
    QString imageList;  // the tag of the image list the owner supplies
    int imageIndex = 0;
    int hotImageIndex = 0;  // hotspots: shown under the pointer

    ControlItem control;
    std::unique_ptr<RichTable> table;

    // List markers.
    int listNo = 0, level = 0, startFrom = 1;

    RichItem();
    RichItem(const RichItem& other);
    RichItem(RichItem&&) noexcept;
    RichItem& operator=(const RichItem& other);
    RichItem& operator=(RichItem&&) noexcept;
    ~RichItem();

    // The item's text as Windows-1252 bytes (a character it lacks is '?').
    QByteArray text8Bit() const;

    static RichItem makeText(const QString& text, int styleNo);
    static RichItem makeLine(TColor color, int width, LineStyle style);
    static RichItem makePicture(const Picture& picture, int width = 0, int height = 0,
                                VerticalAlign align = VerticalAlign::Baseline);
    static RichItem makeHotPicture(const Picture& picture, int width = 0, int height = 0,
                                   VerticalAlign align = VerticalAlign::Baseline);
    static RichItem makeBullet(const QString& imageList, int imageIndex);
    static RichItem makeHotspot(const QString& imageList, int imageIndex, int hotImageIndex);
    // A live object is made when the class is registered; else a placeholder.
    static RichItem makeControl(const QString& className, const QString& name, int width, int height,
                                const ControlProperties& properties);
    static RichItem makeTable(int rows, int cols);
    static RichItem makeListMarker(int listNo, int level, int startFrom);
};

// One level of items: the whole document, or one table cell.
class RichItems {
public:
    int count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    RichItem& operator[](int index) { return items_.at(index); }
    const RichItem& operator[](int index) const { return items_.at(index); }
    const std::vector<RichItem>& items() const { return items_; }

    void clear() { items_.clear(); }

    // Append item, starting a paragraph of style paraNo or continuing the
    // last one (then paraNo is the paragraph's). Returns the item's index.
    int append(RichItem item, bool newParagraph = true, int paraNo = 0);
    // A text item as a new paragraph / continuing the last paragraph.
    int addParagraph(const QString& text, int styleNo, int paraNo = 0);
    int addText(const QString& text, int styleNo);

    // Insert item after item `after` (-1: at the start), continuing that
    // item's paragraph or starting a new one. Returns the new index.
    // REQUIRES: -1 <= after < count().
    int insertAfter(int after, RichItem item, bool newParagraph);

    // Delete an item. When it started a paragraph or a line that the next
    // item continues, the next item takes over that start, its paragraph
    // style and its page break, so the text after it stays where it was.
    void remove(int index);

    // Items [first, first + count) replaced by with (moved in), flags as they
    // are: the caller keeps the paragraph rules (the editor's undo steps).
    // REQUIRES: 0 <= first, first + count <= count().
    void replace(int first, int count, std::vector<RichItem> with);
    // Items [first, first + count) moved out, as replace(first, count, {}).
    std::vector<RichItem> take(int first, int count);
    // Every item moved out at once, the list left empty; the list made of
    // items at once, flags as they are.
    std::vector<RichItem> takeAll();
    void assign(std::vector<RichItem> items);

    // Page break before the paragraph of item index.
    void setPageBreak(int index, bool on);

    // Merge every item that can merge with the next (text items of one
    // style, tag and line, no checkpoint between), drop empty text items
    // that share a paragraph with others, make paragraph starts, paragraph
    // styles and page breaks consistent; table cells included.
    void normalize();

    // The index of the top-level item holding checkpoint name, or -1.
    int findCheckpoint(const QString& name) const;

private:
    std::vector<RichItem> items_;
};

enum class TableBorderStyle { None, Color, Raised, Lowered };
enum class CellVerticalAlign { Default, Top, Middle, Bottom };

// Background picture placement of tables and cells.
enum class TableBackStyle { ColorOnly = 0, Stretched = 1, Tiled = 2, Centered = 3 };

struct RichCell {
    RichItems items;
    TColor color = clNone;
    int bestWidth = 0;   // negative: percent; positive: pixels; 0: automatic
    int bestHeight = 0;
    CellVerticalAlign verticalAlign = CellVerticalAlign::Default;
    TColor borderColor = clNone;
    TColor borderLightColor = clNone;
    bool borderLeft = true, borderTop = true, borderRight = true, borderBottom = true;
    Picture backPicture;
    TableBackStyle backStyle = TableBackStyle::ColorOnly;
    int rowSpan = 1, colSpan = 1;
    bool covered = false;  // part of another cell's span; holds no items
};

// A cell read from a stored form, with its place.
struct PlacedCell {
    int row = 0, col = 0;
    RichCell cell;  // its rowSpan and colSpan say how far it reaches
};

class RichTable {
public:
    int bestWidth = 0;  // negative: percent; positive: pixels; 0: automatic
    TColor color = clNone;
    int borderWidth = 0;
    TColor borderColor = clWindowText, borderLightColor = clBtnFace;
    TableBorderStyle borderStyle = TableBorderStyle::Raised;
    int cellBorderWidth = 0;
    TColor cellBorderColor = clWindowText, cellBorderLightColor = clBtnFace;
    TableBorderStyle cellBorderStyle = TableBorderStyle::Lowered;
    int cellPadding = 1;
    int cellHSpacing = 2, cellVSpacing = 2;
    int borderHSpacing = 2, borderVSpacing = 2;
    Picture backPicture;
    TableBackStyle backStyle = TableBackStyle::ColorOnly;

    // rows x cols empty cells, each holding one empty paragraph.
    RichTable(int rows, int cols);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // REQUIRES: 0 <= row < rows(), 0 <= col < cols().
    RichCell& cell(int row, int col) { return cells_.at(static_cast<size_t>(row) * cols_ + col); }
    const RichCell& cell(int row, int col) const { return cells_.at(static_cast<size_t>(row) * cols_ + col); }

    void addRows(int count);
    void addColumns(int count);
    // Merge the rectangle into the cell at (row, col); the others are covered
    // and lose their items. Returns false (nothing changed) when the rectangle
    // leaves the table or crosses another span.
    bool mergeCells(int row, int col, int rowSpan, int colSpan);

    // For the readers of stored forms: make this (empty) table rows x cols
    // and put the cells in, spans merged first. Returns false when a cell
    // lies outside the table, a span leaves it or crosses another, or a cell
    // lies inside another cell's span; the table is then unusable.
    // REQUIRES: rows() == 0 and cols() == 0.
    bool fillCells(int rows, int cols, std::vector<PlacedCell> cells);
    // Every cell replaced, as fillCells does on an emptied table; false (the
    // table unchanged) when the cells do not make a rectangular table.
    bool refill(int rows, int cols, std::vector<PlacedCell> cells);

    // The "table changed" notice: bumps changeCount().
    void changed() { ++changes_; }
    int changeCount() const { return changes_; }

private:
    int rows_ = 0, cols_ = 0;
    std::vector<RichCell> cells_;
    int changes_ = 0;
};

enum class BackgroundStyle { None, Stretched, Tiled, TiledScrolled, Centered, TopLeft, TopRight, BottomRight };

struct DocumentFields {
    TColor backColor = clWindow;
    Picture backPicture;
    BackgroundStyle backStyle = BackgroundStyle::None;
    int leftMargin = 5, rightMargin = 5, topMargin = 5, bottomMargin = 5;
    // Lines the owner keeps with the document (a single-note document's
    // window place); stored only by the native form.
    QStringList properties;
    bool operator==(const DocumentFields&) const = default;
};

// A place in a document: an item list (top level or a cell) and an index.
struct ItemLocation {
    const RichItems* level = nullptr;
    int index = -1;
    explicit operator bool() const { return level != nullptr; }
};

// From (startItem, startOffset) to (endItem, endOffset) in the top level.
// Offsets count UTF-16 units in text items; 0 or 1 (before or after) in others.
struct DocumentRange {
    int startItem = 0, startOffset = 0;
    int endItem = 0, endOffset = 0;
};

class RichDocument {
public:
    StyleSheet style;
    DocumentFields fields;
    RichItems items;

    // Items removed; sheet and fields kept.
    void clear() { items.clear(); }
    // Items removed, background cleared, default style tables.
    void reset();

    // Drop the text, paragraph and list styles no item uses (style 0 of the
    // text and paragraph tables always stays) and renumber the items.
    void removeUnusedStyles();

    // The item with checkpoint name: top level first, then table cells row
    // by row and cell by cell, recursively. Empty when none has it.
    ItemLocation findCheckpoint(const QString& name) const;

    // Move this document onto sheet target: each style is replaced by an
    // equal style of target (names ignored) or appended to it, the items are
    // renumbered, and this document's sheet becomes the merged target.
    void mergeStylesInto(StyleSheet& target);

    // Text, paragraph and list style numbers beyond the sheet become 0, and
    // negative image indices 0 (what the readers of stored forms do).
    void resetUnknownNumbers();

    // Insert source's items after top-level item `after` (-1: at the start,
    // items.count() - 1: at the end), the first of them starting a
    // paragraph; source's styles are merged into this sheet first
    // (mergeStylesInto). Source's fields are ignored.
    void insertDocument(RichDocument source, int after);

    // A new document holding the range: this sheet and fields, the items in
    // the range (text items cut at the offsets, tables whole).
    RichDocument copyRange(const DocumentRange& range) const;
    // The range of the whole document.
    DocumentRange wholeRange() const;
};
