// The format dialog.
#include "platform/spreadsheet/grid/format_cells_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zentavo::spreadsheet {
namespace {

// The position of a name is the numeric value of its `HorizontalAlignment`: the alignment page
// casts the box index straight to the enum, so the order here must follow the enum.
const char* const kHorizontalNames[] = {"General", "Left", "Centre", "Right", "Fill", "Justify",
                                        "Centre Across Selection"};
// Tied to the values of `VerticalAlignment` in the same way.
const char* const kVerticalNames[] = {"Top", "Centre", "Bottom", "Justify"};
// The position is stored as the border's `lineStyle`, so "None" has to stay at 0 and "Thin" at 1.
const char* const kLineNames[] = {"None", "Thin", "Medium", "Dashed", "Dotted", "Thick", "Double", "Hair",
                                  "Medium Dashed", "Dash Dot", "Medium Dash Dot", "Dash Dot Dot",
                                  "Medium Dash Dot Dot", "Slanted Dash Dot"};
// In the order of the book's brush styles.
const char* const kPatternNames[] = {"Solid", "75% Grey", "50% Grey", "25% Grey", "12.5% Grey", "6.25% Grey",
                                     "Horizontal Stripes", "Vertical Stripes", "Reverse Diagonal Stripes",
                                     "Diagonal Stripes", "Diagonal Crosshatch", "Thick Diagonal Crosshatch",
                                     "Thin Horizontal Stripes", "Thin Vertical Stripes",
                                     "Thin Reverse Diagonal Stripes", "Thin Diagonal Stripes",
                                     "Thin Horizontal Crosshatch", "Thin Diagonal Crosshatch"};
// The same side order is used by `FormatCellsChoice::borders`, the border page and
// `applyFormatChoice`; a change in one needs the others changed too.
const char* const kSideNames[] = {"Left", "Top", "Right", "Bottom"};

// Takes the array by reference so that its length stays known to the loop. The current entry is
// set before the caller connects any signal, so filling the box does not count as a choice of the
// user.
template <typename Names>
QComboBox* namedBox(const Names& names, int current, const QString& objectName) {
  auto* box = new QComboBox;
  box->setObjectName(objectName);
  for (const char* name : names) box->addItem(QString::fromLatin1(name));
  box->setCurrentIndex(current);
  return box;
}

}  // namespace

// An empty optional leaves that part of the style alone. This is how cells with different styles
// keep their differences: with only `bold` set, each cell keeps its own font name, size and
// colour.
void applyFormatChoice(SheetStyle* style, const FormatCellsChoice& choice, int numberFormat) {
  if (choice.numberFormatCode) style->numberFormat = numberFormat;
  if (choice.horizontal) style->horizontal = *choice.horizontal;
  if (choice.vertical) style->vertical = *choice.vertical;
  if (choice.wordBreak) style->wordBreak = *choice.wordBreak;
  SheetFont& font = style->font;
  if (choice.fontName) font.name = *choice.fontName;
  if (choice.fontSize) font.size = *choice.fontSize;
  if (choice.bold) font.bold = *choice.bold;
  if (choice.italic) font.italic = *choice.italic;
  if (choice.underline) font.underline = *choice.underline;
  if (choice.strikeOut) font.strikeOut = *choice.strikeOut;
  if (choice.fontColour) font.colour = *choice.fontColour;
  // Pointers into the style, in the order of `choice.borders`. A chosen side replaces line and
  // colour together.
  SheetBorder* sides[4] = {&style->left, &style->top, &style->right, &style->bottom};
  for (int i = 0; i < 4; ++i)
    if (choice.borders[static_cast<std::size_t>(i)]) *sides[i] = *choice.borders[static_cast<std::size_t>(i)];
  if (choice.brushStyle) style->brushStyle = *choice.brushStyle;
  if (choice.brushForeground) style->brushForeground = *choice.brushForeground;
  if (choice.brushBackground) style->brushBackground = *choice.brushBackground;
  // Sets or clears the one bit and leaves the other flags as they are.
  if (choice.locked) style->flags = *choice.locked ? (style->flags | SheetStyle::kLocked)
                                                   : (style->flags & ~SheetStyle::kLocked);
}

// The code is turned into a table index once, before any style is changed, and the lambda uses
// that index throughout. With no code chosen, `kGeneralFormat` only fills the parameter and is not
// written to a style.
bool applyFormatChoice(SheetBook* book, int page, const SheetRect& range, const FormatCellsChoice& choice) {
  const int format = choice.numberFormatCode ? book->formats().add(*choice.numberFormatCode) : kGeneralFormat;
  return book->changeStyle(page, range, [&](SheetStyle* style) { applyFormatChoice(style, choice, format); });
}

// Keeps the bare `book` pointer, so the book must outlive the dialog. The active cell and its
// style have to be in place before the pages are made, because the pages read their starting
// values from them.
FormatCellsDialog::FormatCellsDialog(SheetBook* book, int page, const SheetRect& range, int column, int row,
                                     const QLocale& locale, QWidget* parent)
    : QDialog(parent), book_(book), page_(page), range_(range), locale_(locale) {
  setWindowTitle(QStringLiteral("Format Cells"));
  // A copy: the preview goes on showing this value even if the cell changes while the dialog is
  // open.
  active_ = book->page(page).cell(column, row);
  // A style index past the table falls back to style 0, so the table needs at least one entry.
  style_ = book->styles().at(active_.style < book->styles().size() ? active_.style : 0);
  tabs_ = new QTabWidget(this);
  tabs_->addTab(makeNumberPage(), QStringLiteral("Number"));
  tabs_->addTab(makeAlignmentPage(), QStringLiteral("Alignment"));
  tabs_->addTab(makeFontPage(), QStringLiteral("Font"));
  tabs_->addTab(makeBorderPage(), QStringLiteral("Border"));
  tabs_->addTab(makeFillPage(), QStringLiteral("Fill"));
  tabs_->addTab(makeProtectionPage(), QStringLiteral("Protection"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK only closes the dialog with an accepted result. The book is not touched until the caller
  // runs `apply`.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
}

// `choice_` is not cleared afterwards, so a second call applies the same choice again.
bool FormatCellsDialog::apply() { return applyFormatChoice(book_, page_, range_, choice_); }

// Control runs one way: picking a code in the list fills the line edit, and the edit's signal
// records the choice and redraws the preview. A code typed by hand enters at the second step and
// leaves the list selection alone.
QWidget* FormatCellsDialog::makeNumberPage() {
  auto* page = new QWidget;
  formatList_ = new QListWidget(page);
  formatList_->setObjectName(QStringLiteral("formatList"));
  const NumberFormatTable& formats = book_->formats();
  const QString current = formats.code(style_.numberFormat);
  // Skips empty codes and ones already listed, so the loops below can offer every index without
  // checking.
  auto addCode = [&](const QString& code) {
    if (code.isEmpty() || !formatList_->findItems(code, Qt::MatchExactly).isEmpty()) return;
    formatList_->addItem(code);
  };
  for (int index = 0; index < kFirstCustomFormat; ++index) addCode(NumberFormatTable::builtInCode(index));
  // Custom formats are read upwards from the first custom index and stop at the first one the
  // table does not contain.
  for (int index = kFirstCustomFormat; formats.contains(index); ++index) addCode(formats.code(index));
  // Makes sure the active cell's own code can be selected below, even if neither loop reached it.
  addCode(current);
  formatCode_ = new QLineEdit(current, page);
  formatCode_->setObjectName(QStringLiteral("formatCode"));
  preview_ = new QLabel(page);
  preview_->setObjectName(QStringLiteral("preview"));
  // Done before the signals are connected; otherwise opening the dialog would already count as a
  // change.
  if (const QList<QListWidgetItem*> found = formatList_->findItems(current, Qt::MatchExactly); !found.isEmpty())
    formatList_->setCurrentItem(found.front());
  connect(formatList_, &QListWidget::currentTextChanged, this, [this](const QString& code) {
    if (!code.isEmpty()) formatCode_->setText(code);
  });
  // An emptied field means "General", in the recorded choice as well as in the preview.
  connect(formatCode_, &QLineEdit::textChanged, this, [this](const QString& code) {
    choice_.numberFormatCode = code.isEmpty() ? QStringLiteral("General") : code;
    updatePreview();
  });
  auto* layout = new QFormLayout(page);
  layout->addRow(QStringLiteral("&Formats:"), formatList_);
  layout->addRow(QStringLiteral("&Code:"), formatCode_);
  layout->addRow(QStringLiteral("Preview:"), preview_);
  // No signal has fired yet, so the first preview has to be asked for.
  updatePreview();
  return page;
}

void FormatCellsDialog::updatePreview() {
  const QString code = formatCode_->text().isEmpty() ? QStringLiteral("General") : formatCode_->text();
  RenderedValue shown = renderValue(active_.value, code, locale_);
  // A position of 0 or more marks a fill character in the text. The label does no filling, so that
  // character is taken out: "$ 5" with position 1 shows as "$5".
  if (shown.fillPosition >= 0) shown.text.remove(shown.fillPosition, 1);
  preview_->setText(shown.text);
}

// Each signal writes only its own part of `choice_`. Going from "General" to "Left" and back
// leaves `horizontal` set to General, which is then applied to the whole range; a box never
// touched leaves its part unset.
QWidget* FormatCellsDialog::makeAlignmentPage() {
  auto* page = new QWidget;
  auto* horizontal = namedBox(kHorizontalNames, static_cast<int>(style_.horizontal), QStringLiteral("horizontal"));
  auto* vertical = namedBox(kVerticalNames, static_cast<int>(style_.vertical), QStringLiteral("vertical"));
  auto* wrap = new QCheckBox(QStringLiteral("&Wrap text"), page);
  wrap->setObjectName(QStringLiteral("wrap"));
  wrap->setChecked(style_.wordBreak);
  connect(horizontal, &QComboBox::currentIndexChanged, this,
          [this](int index) { choice_.horizontal = static_cast<HorizontalAlignment>(index); });
  connect(vertical, &QComboBox::currentIndexChanged, this,
          [this](int index) { choice_.vertical = static_cast<VerticalAlignment>(index); });
  connect(wrap, &QCheckBox::toggled, this, [this](bool on) { choice_.wordBreak = on; });
  auto* layout = new QFormLayout(page);
  layout->addRow(QStringLiteral("&Horizontal:"), horizontal);
  layout->addRow(QStringLiteral("&Vertical:"), vertical);
  layout->addRow(wrap);
  return page;
}

QWidget* FormatCellsDialog::makeFontPage() {
  auto* page = new QWidget;
  auto* name = new QComboBox(page);
  name->setObjectName(QStringLiteral("fontName"));
  name->setEditable(true);
  name->addItems(QFontDatabase::families());
  // As the box is editable, a font that is not among the installed families still shows by name.
  name->setCurrentText(style_.font.name);
  auto* size = new QSpinBox(page);
  size->setObjectName(QStringLiteral("fontSize"));
  // The range must come before the value: a spin box starts with a maximum of 99 and would cut a
  // size of 120 down to it.
  size->setRange(1, 409);
  size->setValue(style_.font.size);
  // Fires on every keystroke. Blank text is ignored, so the last name that was not blank stays
  // chosen.
  connect(name, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (!text.trimmed().isEmpty()) choice_.fontName = text.trimmed();
  });
  connect(size, &QSpinBox::valueChanged, this, [this](int value) { choice_.fontSize = value; });
  auto* layout = new QFormLayout(page);
  layout->addRow(QStringLiteral("&Font:"), name);
  layout->addRow(QStringLiteral("&Size:"), size);
  // Describes one check box. The member pointer names the part of the choice it sets, which lets
  // one loop serve all four.
  struct Style {
    const char* name;
    const char* caption;
    bool on;
    std::optional<bool> FormatCellsChoice::*field;
  };
  const Style styles[] = {{"bold", "&Bold", style_.font.bold, &FormatCellsChoice::bold},
                          {"italic", "&Italic", style_.font.italic, &FormatCellsChoice::italic},
                          {"underline", "&Underline", style_.font.underline, &FormatCellsChoice::underline},
                          {"strikeOut", "S&trike-through", style_.font.strikeOut, &FormatCellsChoice::strikeOut}};
  for (const Style& one : styles) {
    auto* box = new QCheckBox(QString::fromLatin1(one.caption), page);
    box->setObjectName(QString::fromLatin1(one.name));
    box->setChecked(one.on);
    // Copied out because `styles` is gone once this function returns, while the lambda lives on
    // with the box.
    const auto field = one.field;
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) { choice_.*field = on; });
    layout->addRow(box);
  }
  auto* colour = makeColourBox(style_.font.colour);
  colour->setObjectName(QStringLiteral("fontColour"));
  // Reads the item's data and not its index: "Automatic" takes row 0, so palette colour 0 sits in
  // row 1.
  connect(colour, &QComboBox::currentIndexChanged, this,
          [this, colour](int) { choice_.fontColour = colour->currentData().toInt(); });
  layout->addRow(QStringLiteral("&Colour:"), colour);
  return page;
}

// Each item carries the colour value to store, while its caption counts from one: index 0 reads
// "Colour 1". Callers connect their signals after this returns, so the starting entry is not
// recorded.
QComboBox* FormatCellsDialog::makeColourBox(int colour) {
  auto* box = new QComboBox;
  box->addItem(QStringLiteral("Automatic"), kAutomaticColour);
  for (int index = 0; index < SheetBook::kPaletteSize; ++index) {
    QPixmap swatch(16, 12);
    swatch.fill(book_->colour(index));
    box->addItem(QIcon(swatch), QStringLiteral("Colour %1").arg(index + 1), index);
  }
  const int found = box->findData(colour);
  // A colour that is neither automatic nor in the palette shows as "Automatic".
  box->setCurrentIndex(found >= 0 ? found : 0);
  return box;
}

QWidget* FormatCellsDialog::makeBorderPage() {
  auto* page = new QWidget;
  auto* layout = new QFormLayout(page);
  const SheetBorder sides[4] = {style_.left, style_.top, style_.right, style_.bottom};
  for (int side = 0; side < 4; ++side) {
    auto* line = namedBox(kLineNames, sides[side].lineStyle, QStringLiteral("borderStyle%1").arg(side));
    auto* colour = makeColourBox(sides[side].colour);
    colour->setObjectName(QStringLiteral("borderColour%1").arg(side));
    // A border is recorded whole, so either box writes both parts: picking "Thin" also gives that
    // side of every selected cell the colour now shown. `side` and the pointers are captured by
    // value because the loop's variables do not outlive it.
    auto changed = [this, side, line, colour] {
      choice_.borders[static_cast<std::size_t>(side)] = SheetBorder{line->currentIndex(), colour->currentData().toInt()};
    };
    connect(line, &QComboBox::currentIndexChanged, this, changed);
    connect(colour, &QComboBox::currentIndexChanged, this, changed);
    // A form row takes one field, so a plain widget holds the two boxes side by side.
    auto* row = new QWidget(page);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(line);
    rowLayout->addWidget(colour);
    layout->addRow(QString::fromLatin1(kSideNames[side]) + QLatin1Char(':'), row);
  }
  return page;
}

QWidget* FormatCellsDialog::makeFillPage() {
  auto* page = new QWidget;
  // "None" first, then the brush styles in their order.
  auto* pattern = new QComboBox(page);
  pattern->setObjectName(QStringLiteral("fillPattern"));
  pattern->addItem(QStringLiteral("None"), -1);
  // The bound must equal the number of entries in `kPatternNames`; the item data is the brush
  // style itself.
  for (int style = 0; style < 18; ++style) pattern->addItem(QString::fromLatin1(kPatternNames[style]), style);
  // Style 0 is also "Solid", so the style alone cannot tell an unfilled cell. A background outside
  // the palette marks it as "None".
  const bool none = style_.brushStyle == 0 && style_.brushBackground >= SheetBook::kPaletteSize;
  // "None" takes the first row, which moves each style down by one: style 3, "25% Grey", is row 4.
  pattern->setCurrentIndex(none ? 0 : style_.brushStyle + 1);
  auto* foreground = makeColourBox(style_.brushForeground);
  foreground->setObjectName(QStringLiteral("fillForeground"));
  auto* background = makeColourBox(style_.brushBackground);
  background->setObjectName(QStringLiteral("fillBackground"));
  // Any of the three boxes records all three parts. For "None" the data is -1, which is stored as
  // style 0 with the automatic colour as background, whatever the background box shows.
  auto changed = [this, pattern, foreground, background] {
    const int style = pattern->currentData().toInt();
    choice_.brushStyle = std::max(0, style);
    choice_.brushForeground = foreground->currentData().toInt();
    choice_.brushBackground = style < 0 ? kAutomaticColour : background->currentData().toInt();
  };
  connect(pattern, &QComboBox::currentIndexChanged, this, changed);
  connect(foreground, &QComboBox::currentIndexChanged, this, changed);
  connect(background, &QComboBox::currentIndexChanged, this, changed);
  auto* layout = new QFormLayout(page);
  layout->addRow(QStringLiteral("&Pattern:"), pattern);
  layout->addRow(QStringLiteral("Pattern &colour:"), foreground);
  layout->addRow(QStringLiteral("&Background colour:"), background);
  return page;
}

// The box shows a single bit of the active style's flags. Only the truth value is recorded here;
// `applyFormatChoice` merges it into each cell's own flags.
QWidget* FormatCellsDialog::makeProtectionPage() {
  auto* page = new QWidget;
  auto* locked = new QCheckBox(QStringLiteral("&Locked"), page);
  locked->setObjectName(QStringLiteral("locked"));
  locked->setChecked((style_.flags & SheetStyle::kLocked) != 0);
  connect(locked, &QCheckBox::toggled, this, [this](bool on) { choice_.locked = on; });
  auto* note = new QLabel(QStringLiteral("Locked cells cannot be edited while the page or the book is protected."), page);
  note->setWordWrap(true);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(locked);
  layout->addWidget(note);
  // Takes up the spare height, so the box and the note stay at the top of the page.
  layout->addStretch(1);
  return page;
}

}  // namespace zentavo::spreadsheet
