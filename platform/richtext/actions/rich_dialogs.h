// The dialogs of the standard rich-text actions (rich_actions.h): font,
// colour choice with "none", paragraph, bullets and numbering, character
// map. Each takes the current values, shows them, and hands back what the
// user chose after OK; Cancel leaves nothing to apply. Plain Qt dialogs with
// named child widgets, so tests drive them by name.
#pragma once

#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/document/style_sheet.h"
#include "platform/richtext/edit/document_search.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

// Character values; an empty field is left as it is.
struct FontChoice {
    std::optional<QString> name;
    std::optional<int> size;
    std::optional<bool> bold, italic, underline, strikeOut, overline, allCaps;
    std::optional<TColor> color, backColor;  // clNone: none
    static FontChoice of(const TextStyle& style);
    // Applies the fields that are set.
    void applyTo(TextStyle& style) const;
};

// A button showing a colour (or "None") that opens ColorChoiceDialog.
class ColorButton : public QWidget {
public:
    explicit ColorButton(bool allowNone, QWidget* parent = nullptr);
    TColor color() const { return color_; }
    void setColor(TColor color);
    QPushButton* button() const { return button_; }

private:
    TColor color_ = clNone;
    bool allowNone_;
    QPushButton* button_;
};

// A palette of 16 colours, "None" (when allowed) and "Other..." (the
// system colour dialog).
class ColorChoiceDialog : public QDialog {
public:
    ColorChoiceDialog(TColor current, bool allowNone, QWidget* parent = nullptr);
    TColor chosen() const { return chosen_; }
    // Runs the dialog; nothing after Cancel.
    static std::optional<TColor> ask(QWidget* parent, TColor current, bool allowNone);

private:
    TColor chosen_;
};

class FontDialog : public QDialog {
public:
    FontDialog(const TextStyle& current, QWidget* parent = nullptr);
    FontChoice choice() const;

private:
    QComboBox* name_;
    QSpinBox* size_;
    QCheckBox *bold_, *italic_, *underline_, *strikeOut_, *overline_, *allCaps_;
    ColorButton *color_, *backColor_;
};

class ParagraphDialog : public QDialog {
public:
    ParagraphDialog(const ParaStyle& current, QWidget* parent = nullptr);
    // The paragraph style with the dialog's values (name kept).
    ParaStyle style() const;

private:
    ParaStyle base_;
    QComboBox *alignment_, *lineSpacing_, *border_;
    QSpinBox *left_, *right_, *first_, *before_, *after_, *borderWidth_;
    ColorButton *backColor_, *borderColor_;
};

// Bullets and numbering: none, three bullets, five numberings; the level
// and the number to start from.
class ListDialog : public QDialog {
public:
    enum Kind { None, Bullet, Circle, Square, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };
    explicit ListDialog(Kind current, QWidget* parent = nullptr);
    Kind kind() const;
    int level() const;
    // The list style of the choice (nothing for None).
    std::optional<ListStyle> list() const;

private:
    QListWidget* kinds_;
    QSpinBox *level_, *start_;
};

class QTabWidget;

// Every property of a table (page "Table") and of its target cells (page
// "Cell", from the first of them; shown only with cells). Widths as the
// table tool panel types them: a number, "%" for a percentage, 0 automatic.
class TablePropertiesDialog : public QDialog {
public:
    TablePropertiesDialog(const RichTable& table, const std::vector<std::pair<int, int>>& cells,
                          QWidget* parent = nullptr);
    // Puts the dialog's values into the table and the cells; false when
    // that changes nothing.
    bool applyTo(RichTable& table, const std::vector<std::pair<int, int>>& cells) const;

private:
    QSpinBox *width_, *borderWidth_, *cellBorderWidth_, *padding_, *hSpacing_, *vSpacing_, *borderHSpacing_,
        *borderVSpacing_;
    QCheckBox* widthPercent_;
    QComboBox *borderStyle_, *cellBorderStyle_, *backStyle_;
    ColorButton *color_, *borderColor_, *borderLightColor_, *cellBorderColor_, *cellBorderLightColor_;
    bool hasCell_ = false;
    QSpinBox *cellWidth_ = nullptr, *cellHeight_ = nullptr;
    QCheckBox *cellWidthPercent_ = nullptr, *left_ = nullptr, *top_ = nullptr, *right_ = nullptr, *bottom_ = nullptr;
    QComboBox *cellAlign_ = nullptr, *cellBackStyle_ = nullptr;
    ColorButton *cellColor_ = nullptr, *cellBorderColorOwn_ = nullptr, *cellBorderLightOwn_ = nullptr;
};

// The properties of a picture (size, vertical alignment), a horizontal line
// (colour, width, style) or a control (size).
class ItemPropertiesDialog : public QDialog {
public:
    explicit ItemPropertiesDialog(const RichItem& item, QWidget* parent = nullptr);
    // Whether the dialog has anything for this kind of item.
    static bool handles(const RichItem& item);
    // false when that changes nothing.
    bool applyTo(RichItem& item) const;

private:
    QSpinBox *width_ = nullptr, *height_ = nullptr, *lineWidth_ = nullptr;
    QComboBox *align_ = nullptr, *lineStyle_ = nullptr;
    ColorButton* lineColor_ = nullptr;
};

// "Note Margins and Background": the document colour, the background
// picture's placement (or none: the picture cleared), the four margins.
class BackgroundDialog : public QDialog {
public:
    // choosePicture names the picture file "Load Picture..." loads (empty:
    // none); unset, the system file dialog asks.
    explicit BackgroundDialog(const DocumentFields& fields, QWidget* parent = nullptr,
                              std::function<QString()> choosePicture = {});
    DocumentFields fields() const;
    // Takes a picture file as the background picture (a placement of "None"
    // becomes "Stretched" so that it shows); false, nothing changed, when the
    // file is no picture the layer draws.
    bool loadPicture(const QString& path);

private:
    DocumentFields base_;
    std::function<QString()> choosePicture_;
    std::optional<Picture> loaded_;
    ColorButton* color_;
    QComboBox* placement_;
    QCheckBox* clearPicture_;
    QLabel* pictureState_;
    QSpinBox *left_, *right_, *top_, *bottom_;
};

// A picture file's bytes when they are a picture the layer draws (format
// known, size within the layer's cap, file at most 64 MB); nothing otherwise.
std::optional<Picture> readPictureFile(const QString& path);

// Rows and columns (InsertTable, TableSplitCells).
class TableSizeDialog : public QDialog {
public:
    TableSizeDialog(const QString& title, int rows, int cols, QWidget* parent = nullptr);
    int rows() const;
    int cols() const;

private:
    QSpinBox *rows_, *cols_;
};

// Find, and with replace on Replace: the text (and its replacement), match
// case, whole words, regular expression, upward. Its buttons call the
// handlers while it stays open ("Find Next", "Replace", "Replace All");
// Close ends it. The status line shows what the last button did.
class FindDialog : public QDialog {
public:
    FindDialog(bool replace, const QString& text, const SearchOptions& options, QWidget* parent = nullptr);
    QString text() const;
    QString replacement() const;
    SearchOptions options() const;
    void setStatus(const QString& status);

    std::function<void()> onFindNext, onReplace, onReplaceAll;

private:
    QLineEdit *text_, *replacement_ = nullptr;
    QCheckBox *case_, *word_, *regex_, *up_;
    QLabel* status_;
};

// A character map: a font, a block of characters, a grid to pick from.
class SymbolDialog : public QDialog {
public:
    explicit SymbolDialog(const QString& fontName, QWidget* parent = nullptr);
    char32_t character() const;
    QString fontName() const;

private:
    void fill();
    QComboBox *font_, *block_;
    QTableWidget* grid_;
    QLabel* code_;
};
