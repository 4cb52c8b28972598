// The formatting, table, item and document operations the standard editor
// commands apply: plain functions on a DocumentEditor and a selection, no
// windows. Each is one undo step and returns the selection after it, or
// nothing when it changed nothing (or does not apply there).
//
// Text and paragraph changes give each item a style equal to its own but for
// the change; an equal style already in the sheet is reused, so repeating an
// operation adds no style (styles added stay in the sheet until
// RichDocument::removeUnusedStyles). A selection between cells of one table
// (anchor and caret in different cells) works on the whole of every selected
// cell; a table inside a selection is changed whole.
#pragma once

#include "platform/richtext/edit/document_editing.h"
#include "platform/richtext/edit/table_operations.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct EditSelection {
    EditPlace anchor, caret;  // equal: no selection
    bool isEmpty() const { return anchor == caret; }
};

// ---- character formatting ----

using TextChange = std::function<void(TextStyle&)>;
enum class FontFlag { Bold, Italic, Underline, StrikeOut, Overline, AllCaps };
bool fontFlag(const TextStyle& style, FontFlag flag);
TextChange setFontFlag(FontFlag flag, bool on);
TextChange setFontName(const QString& name);  // the size and the rest kept
TextChange setFontSize(int points);
TextChange setTextColor(TColor color);
TextChange setTextBackColor(TColor color);  // clNone: no background
// The next size of 8 9 10 11 12 14 16 18 20 22 24 26 28 36 48 72 (beyond:
// tens); shrinking below 8 goes by one point, never under 1.
int grownFontSize(int points);
int shrunkFontSize(int points);
TextChange growFont(bool onePoint);
TextChange shrinkFont(bool onePoint);

// The number of the style equal to styleNo's but for change (found or
// added); styleNo itself when change changes nothing. For the style typing
// continues when there is no selection.
int convertTextStyle(StyleSheet& sheet, int styleNo, const TextChange& change);
// Every text item of the selection; nothing without a selection.
std::optional<EditSelection> applyTextChange(DocumentEditor& editor, const EditSelection& selection,
                                             const TextChange& change);

// Lower and upper case, capitals at word starts, or the next of these three
// after what the text is now (lower -> upper -> title -> lower). Characters
// whose other case has another length stay as they are.
enum class CaseChange { Lower, Upper, Title, Cycle };
std::optional<EditSelection> changeCase(DocumentEditor& editor, const EditSelection& selection, CaseChange kind);

// ---- hyperlinks ----

struct LinkColors {
    TColor text = RGBColor(0, 0, 255), back = clNone;
    TColor hoverText = RGBColor(255, 0, 0), hoverBack = clNone;
};
// The selection's text items become links to target in hyperlink styles
// with the four colours (underlined). Without a selection, the link item at
// the caret takes the new target and colours; elsewhere target is inserted
// as link text.
std::optional<EditSelection> makeHyperlink(DocumentEditor& editor, const EditSelection& selection, const QString& target,
                                           const LinkColors& colors);
// The links of the selection (or the link item at the caret) become plain
// text: no target, no hover colours, the colour of text style 0.
std::optional<EditSelection> removeHyperlink(DocumentEditor& editor, const EditSelection& selection);
// The target and colours of the link item at the caret (or the selection's
// first item), for the hyperlink dialog; nothing when it is no link.
std::optional<std::pair<QString, LinkColors>> currentHyperlink(const RichDocument& document,
                                                               const EditSelection& selection);

// ---- paragraphs ----

using ParaChange = std::function<void(ParaStyle&)>;
inline constexpr int kIndentStep = 24;  // pixels, IndentInc / IndentDec
ParaChange setAlignment(ParaAlignment alignment);
ParaChange changeLeftIndent(int delta);  // never below 0
ParaChange setIndents(int left, int right, int first);
ParaChange setSpacing(int before, int after);
ParaChange setLineSpacing(int percent);
ParaChange setParaColor(TColor color);
ParaChange setNoWrap(bool on);
ParaChange setRightToLeft(bool on);
int convertParaStyle(StyleSheet& sheet, int paraNo, const ParaChange& change);
// Every paragraph the selection (or the caret) touches.
std::optional<EditSelection> applyParaChange(DocumentEditor& editor, const EditSelection& selection,
                                             const ParaChange& change);

// ---- bullets and numbering ----

ListStyle defaultBulletList();
ListStyle defaultNumberedList();
// The paragraphs touched get a marker of list (found or added in the sheet)
// at level (kept for paragraphs already in a list of the same style).
std::optional<EditSelection> applyList(DocumentEditor& editor, const EditSelection& selection, const ListStyle& list,
                                       int level = 0);
std::optional<EditSelection> removeList(DocumentEditor& editor, const EditSelection& selection);
// Levels of the list paragraphs touched moved by delta (0..8).
std::optional<EditSelection> changeListLevel(DocumentEditor& editor, const EditSelection& selection, int delta);
// The list style number of the caret's paragraph, or -1.
int currentListNo(const RichDocument& document, const EditSelection& selection);

// ---- the table at the caret ----

struct TableTarget {
    std::vector<CellStep> levelPath;  // the list holding the table item
    int item = -1;
    const RichTable* table = nullptr;
    std::optional<std::pair<int, int>> editedCell;   // the caret's cell
    std::vector<std::pair<int, int>> selectedCells;  // a cell selection, or all for a selected table
    explicit operator bool() const { return table != nullptr; }
    // The cells an operation works on: the edited cell, else the selected ones.
    std::vector<std::pair<int, int>> cells() const;
};
// The innermost table whose cell holds the caret, else a table item the
// selection or the caret is on.
TableTarget tableTarget(const RichDocument& document, const EditSelection& selection);

std::optional<EditSelection> insertRows(DocumentEditor& editor, const EditSelection& selection, bool below, int count);
std::optional<EditSelection> insertColumns(DocumentEditor& editor, const EditSelection& selection, bool right, int count);
std::optional<EditSelection> deleteRows(DocumentEditor& editor, const EditSelection& selection);
std::optional<EditSelection> deleteColumns(DocumentEditor& editor, const EditSelection& selection);
std::optional<EditSelection> deleteTable(DocumentEditor& editor, const EditSelection& selection);
std::optional<EditSelection> mergeCells(DocumentEditor& editor, const EditSelection& selection);
std::optional<EditSelection> splitCell(DocumentEditor& editor, const EditSelection& selection, int rows, int cols);
enum class TablePart { Table, Rows, Columns, Cell };
// A selection only (no edit).
std::optional<EditSelection> selectTablePart(const RichDocument& document, const EditSelection& selection,
                                             TablePart part);
// Any change of the table and its target cells as one undo step (property
// changes, vertical alignment, borders, background pictures); change
// returns false when it changed nothing.
std::optional<EditSelection> changeTable(
    DocumentEditor& editor, const EditSelection& selection,
    const std::function<bool(RichTable& table, const std::vector<std::pair<int, int>>& cells)>& change);
std::optional<EditSelection> setCellVerticalAlign(DocumentEditor& editor, const EditSelection& selection,
                                                  CellVerticalAlign align);
enum CellSide { SideLeft = 1, SideTop = 2, SideRight = 4, SideBottom = 8, AllSides = 15 };
std::optional<EditSelection> setCellBorders(DocumentEditor& editor, const EditSelection& selection, int sides, bool on);
// A best width typed in a width box: cut to a whole number, negative with
// the "%" postfix (a percentage), 0 automatic.
int bestWidthFromBox(double value, bool percent);
// A background picture entry of the table tool panel by its tag: 0 (load:
// picture) / 2 / 3 / 4 / 100 for the target cells, 1000 (load) / 20 / 30 /
// 40 / 101 for the table; 2000 changes nothing. Loading sets the picture and
// style tiled when the style was colour only; clearing keeps the picture
// with style colour only.
bool applyBackImageTag(RichTable& table, const std::vector<std::pair<int, int>>& cells, int tag,
                       const Picture& picture = {});

// ---- items ----

// The item the selection holds exactly, else the one at the caret; change
// returns false when it changed nothing.
std::optional<EditSelection> changeCurrentItem(DocumentEditor& editor, const EditSelection& selection,
                                               const std::function<bool(RichItem&)>& change);
