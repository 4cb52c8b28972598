// Dialogs of the standard rich-text actions (see rich_dialogs.h).
#include "platform/richtext/actions/rich_dialogs.h"

#include "platform/richtext/edit/document_formatting.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Builds the OK/Cancel row and wires it to accept() and reject() of the dialog. The box is a child
// of the dialog, so Qt deletes it with the dialog, but the caller still has to put it in a layout.
// Pressing OK only closes the dialog; the edited values stay in the widgets until a getter or
// applyTo() reads them.
QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("buttons"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Makes a named spin box as a child of parent. QSpinBox clamps what it is given, so a value
// outside low..high is shown, and later read back, as the nearest bound: with a range of 1..20, a
// stored 35 comes back as 20.
QSpinBox* spin(QWidget* parent, const char* name, int low, int high, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The range has to be set before the value. A new QSpinBox runs from 0 to 99, so setting 400
    // first would leave 99 in the box even if the range were widened afterwards.
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

// Makes a named check box with its initial state. The object name is independent of the translated
// caption, so findChild() can locate the box in any language.
QCheckBox* check(QWidget* parent, const char* name, const QString& caption, bool on)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(on);
    return box;
}

}  // namespace

// ---- FontChoice ----

FontChoice FontChoice::of(const TextStyle& style)
{
    FontChoice out;
    out.name = style.fontName;
    out.size = style.size;
    out.bold = style.bold;
    out.italic = style.italic;
    out.underline = style.underline;
    out.strikeOut = style.strikeOut;
    out.overline = style.overline;
    out.allCaps = style.allCaps;
    out.color = style.color;
    out.backColor = style.backColor;
    return out;
}

// Writes just the engaged attributes into the style and leaves the rest as they were. A choice
// with only bold set to false therefore switches bold off and keeps name, size and colours; an
// unset bold would leave the style's own flag alone.
void FontChoice::applyTo(TextStyle& style) const
{
    // An engaged but empty name counts as no choice. FontDialog::choice() produces one when the
    // user clears the font box, and the style then keeps its font.
    if (name && !name->isEmpty())
        style.fontName = *name;
    if (size && *size > 0)
        style.size = *size;
    // Tests whether the optional is engaged, not whether it is true, so an explicit false still
    // reaches the style.
    auto set = [](const std::optional<bool>& value, bool& field) {
        if (value)
            field = *value;
    };
    set(bold, style.bold);
    set(italic, style.italic);
    set(underline, style.underline);
    set(strikeOut, style.strikeOut);
    set(overline, style.overline);
    set(allCaps, style.allCaps);
    if (color)
        style.color = *color;
    // clNone is an ordinary value here: an engaged clNone removes the background, while a
    // disengaged optional keeps the one the style has.
    if (backColor)
        style.backColor = *backColor;
}

// ---- colours ----

ColorButton::ColorButton(bool allowNone, QWidget* parent) : QWidget(parent), allowNone_(allowNone)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new QPushButton(this);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] {
        // The optional tells a cancelled dialog from a choice. Picking "None" yields an engaged
        // clNone and is applied; cancelling yields nullopt and leaves the button unchanged.
        if (const std::optional<TColor> chosen = ColorChoiceDialog::ask(this, color_, allowNone_))
            setColor(*chosen);
    });
    setColor(clNone);
}

// Stores the colour and makes the button match it, so the shown text and color_ stay in step as
// long as changes go through here.
void ColorButton::setColor(TColor color)
{
    color_ = color;
    if (color == clNone) {
        button_->setText(QObject::tr("None"));
        // An empty style sheet drops the background set for an earlier colour; without it, a
        // button switched to "None" would keep showing that colour.
        button_->setStyleSheet(QString());
    } else {
        // The caption is the colour's #rrggbb name, drawn in white on dark colours and black on
        // light ones. Navy (0, 0, 128) has an HSL lightness of 64, below 128, so its text is
        // white; silver (192, 192, 192) has 192 and gets black text.
        const QColor shown = ToQColor(color);
        button_->setText(shown.name());
        button_->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                                   .arg(shown.name(), shown.lightness() < 128 ? QStringLiteral("white")
                                                                             : QStringLiteral("black")));
    }
}

// Offers sixteen fixed colours, an optional "None" and the system colour dialog. A click on a
// colour or on "None" stores it in chosen_ and accepts at once, so there is no OK button. Until
// then chosen_ holds the current colour.
ColorChoiceDialog::ColorChoiceDialog(TColor current, bool allowNone, QWidget* parent)
    : QDialog(parent), chosen_(current)
{
    setWindowTitle(tr("Colour"));
    static const TColor palette[16] = {
        RGBColor(0, 0, 0),     RGBColor(128, 0, 0),   RGBColor(0, 128, 0),   RGBColor(128, 128, 0),
        RGBColor(0, 0, 128),   RGBColor(128, 0, 128), RGBColor(0, 128, 128), RGBColor(128, 128, 128),
        RGBColor(192, 192, 192), RGBColor(255, 0, 0), RGBColor(0, 255, 0),   RGBColor(255, 255, 0),
        RGBColor(0, 0, 255),   RGBColor(255, 0, 255), RGBColor(0, 255, 255), RGBColor(255, 255, 255)};
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 16; ++i) {
        auto* cell = new QPushButton(this);
        cell->setObjectName(QStringLiteral("color%1").arg(i));
        cell->setFixedSize(24, 24);
        cell->setStyleSheet(QStringLiteral("background-color: %1").arg(ToQColor(palette[i]).name()));
        // The colour is copied into the handler because i has moved on by the time the button is
        // clicked.
        connect(cell, &QPushButton::clicked, this, [this, color = palette[i]] {
            chosen_ = color;
            accept();
        });
        // Eight cells to a row: index 9 goes to row 1, column 1.
        grid->addWidget(cell, i / 8, i % 8);
    }
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    if (allowNone) {
        auto* none = new QPushButton(tr("None"), this);
        none->setObjectName(QStringLiteral("none"));
        connect(none, &QPushButton::clicked, this, [this] {
            chosen_ = clNone;
            accept();
        });
        row->addWidget(none);
    }
    auto* other = new QPushButton(tr("Other..."), this);
    other->setObjectName(QStringLiteral("other"));
    connect(other, &QPushButton::clicked, this, [this] {
        // clNone is not a colour the picker could start from, so black stands in for it.
        const QColor picked = QColorDialog::getColor(chosen_ == clNone ? Qt::black : ToQColor(chosen_), this);
        // QColorDialog returns an invalid colour when it is cancelled. In that case this dialog
        // stays open with chosen_ untouched, and the user can still take a palette colour.
        if (picked.isValid()) {
            chosen_ = RGBColor(picked.red(), picked.green(), picked.blue());
            accept();
        }
    });
    row->addWidget(other);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Runs the dialog modally on the stack. It returns nullopt if the dialog was not accepted, which
// callers must keep apart from an engaged clNone, the result of picking "None".
std::optional<TColor> ColorChoiceDialog::ask(QWidget* parent, TColor current, bool allowNone)
{
    ColorChoiceDialog dialog(current, allowNone, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

// ---- font ----

FontDialog::FontDialog(const TextStyle& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Font"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QComboBox(this);
    name_->setObjectName(QStringLiteral("name"));
    // The box must be editable before the text is set. setCurrentText() on a list-only box ignores
    // a name that is not among its items, so a font missing on this machine would silently be
    // replaced by the first family in the list.
    name_->setEditable(true);
    name_->addItems(QFontDatabase::families());
    name_->setCurrentText(current.fontName);
    size_ = spin(this, "size", 1, 1638, current.size);
    form->addRow(tr("&Font:"), name_);
    form->addRow(tr("&Size:"), size_);
    layout->addLayout(form);
    auto* flags = new QGridLayout;
    bold_ = check(this, "bold", tr("&Bold"), current.bold);
    italic_ = check(this, "italic", tr("&Italic"), current.italic);
    underline_ = check(this, "underline", tr("&Underline"), current.underline);
    strikeOut_ = check(this, "strikeout", tr("S&trikeout"), current.strikeOut);
    overline_ = check(this, "overline", tr("&Overline"), current.overline);
    allCaps_ = check(this, "allcaps", tr("&All capitals"), current.allCaps);
    QCheckBox* boxes[] = {bold_, italic_, underline_, strikeOut_, overline_, allCaps_};
    // Two boxes to a row, filled in array order: strikeOut_, index 3, lands in row 1, column 1.
    for (int i = 0; i < 6; ++i)
        flags->addWidget(boxes[i], i / 2, i % 2);
    layout->addLayout(flags);
    auto* colors = new QFormLayout;
    // The text colour is opened without the "None" option, while the background below offers it,
    // since text can go without a background.
    color_ = new ColorButton(false, this);
    color_->setObjectName(QStringLiteral("color"));
    color_->setColor(current.color);
    backColor_ = new ColorButton(true, this);
    backColor_->setObjectName(QStringLiteral("backColor"));
    backColor_->setColor(current.backColor);
    colors->addRow(tr("&Colour:"), color_);
    colors->addRow(tr("&Background:"), backColor_);
    layout->addLayout(colors);
    layout->addWidget(okCancel(this));
}

// Reads the widgets into a choice with each attribute engaged, including the ones the user did not
// touch. Applying it to a stretch of mixed text therefore makes these attributes uniform.
FontChoice FontDialog::choice() const
{
    FontChoice out;
    // Trimming turns a box holding only spaces into an empty name, which FontChoice::applyTo()
    // then skips.
    out.name = name_->currentText().trimmed();
    out.size = size_->value();
    out.bold = bold_->isChecked();
    out.italic = italic_->isChecked();
    out.underline = underline_->isChecked();
    out.strikeOut = strikeOut_->isChecked();
    out.overline = overline_->isChecked();
    out.allCaps = allCaps_->isChecked();
    out.color = color_->color();
    out.backColor = backColor_->color();
    return out;
}

// ---- paragraph ----

ParagraphDialog::ParagraphDialog(const ParaStyle& current, QWidget* parent) : QDialog(parent), base_(current)
{
    setWindowTitle(tr("Paragraph"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    alignment_ = new QComboBox(this);
    alignment_->setObjectName(QStringLiteral("alignment"));
    // The entries have to follow the numeric order of ParaAlignment, because the index is cast
    // from the enum here and cast back in style(). Inserting or sorting entries would silently
    // change the meaning of each choice.
    alignment_->addItems({tr("Left"), tr("Right"), tr("Centre"), tr("Justify")});
    alignment_->setCurrentIndex(static_cast<int>(current.alignment));
    form->addRow(tr("&Alignment:"), alignment_);
    left_ = spin(this, "left", 0, 2000, current.leftIndent);
    right_ = spin(this, "right", 0, 2000, current.rightIndent);
    // The first-line indent is the one measure here that may be negative, down to -2000; the
    // others start at 0.
    first_ = spin(this, "first", -2000, 2000, current.firstIndent);
    before_ = spin(this, "before", 0, 2000, current.spaceBefore);
    after_ = spin(this, "after", 0, 2000, current.spaceAfter);
    form->addRow(tr("&Left indent:"), left_);
    form->addRow(tr("&Right indent:"), right_);
    form->addRow(tr("&First line:"), first_);
    form->addRow(tr("Space &before:"), before_);
    form->addRow(tr("Space a&fter:"), after_);
    lineSpacing_ = new QComboBox(this);
    lineSpacing_->setObjectName(QStringLiteral("lineSpacing"));
    // Editable, so percentages other than the three presets can be shown and typed. A current
    // spacing of 120 appears as "120" although it is not in the list.
    lineSpacing_->setEditable(true);
    lineSpacing_->addItems({QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("200")});
    lineSpacing_->setCurrentText(QString::number(current.lineSpacing));
    form->addRow(tr("Line &spacing (%):"), lineSpacing_);
    backColor_ = new ColorButton(true, this);
    backColor_->setObjectName(QStringLiteral("backColor"));
    backColor_->setColor(current.backColor);
    form->addRow(tr("Back&ground:"), backColor_);
    border_ = new QComboBox(this);
    border_->setObjectName(QStringLiteral("border"));
    // Same rule as for the alignment: the order must match the values of ParaBorderStyle.
    border_->addItems({tr("None"), tr("Single"), tr("Double"), tr("Thick inside"), tr("Thick outside")});
    border_->setCurrentIndex(static_cast<int>(current.borderStyle));
    // The width starts at 1, not 0; a paragraph without a border is expressed by the style "None",
    // and the width is kept alongside it.
    borderWidth_ = spin(this, "borderWidth", 1, 20, current.borderWidth);
    borderColor_ = new ColorButton(false, this);
    borderColor_->setObjectName(QStringLiteral("borderColor"));
    borderColor_->setColor(current.borderColor);
    form->addRow(tr("B&order:"), border_);
    form->addRow(tr("Border &width:"), borderWidth_);
    form->addRow(tr("Border &colour:"), borderColor_);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

// Starts from base_ and overwrites what the dialog can edit, so the result is a complete style and
// not a set of differences.
ParaStyle ParagraphDialog::style() const
{
    ParaStyle out = base_;
    out.alignment = static_cast<ParaAlignment>(alignment_->currentIndex());
    out.leftIndent = left_->value();
    out.rightIndent = right_->value();
    out.firstIndent = first_->value();
    out.spaceBefore = before_->value();
    out.spaceAfter = after_->value();
    bool ok = false;
    // The spacing is free text and needs checking. "150" becomes 150; "150%", "1.5", an empty box,
    // "0" and negative numbers are rejected, and the spacing from base_ stays in place without a
    // message.
    const int spacing = lineSpacing_->currentText().toInt(&ok);
    if (ok && spacing > 0)
        out.lineSpacing = spacing;
    out.backColor = backColor_->color();
    out.borderStyle = static_cast<ParaBorderStyle>(border_->currentIndex());
    out.borderWidth = borderWidth_->value();
    out.borderColor = borderColor_->color();
    return out;
}

// ---- bullets and numbering ----

ListDialog::ListDialog(Kind current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Bullets and Numbering"));
    auto* layout = new QVBoxLayout(this);
    kinds_ = new QListWidget(this);
    kinds_->setObjectName(QStringLiteral("kinds"));
    // Row numbers are cast to and from Kind, so the rows must keep its order: "None", then the
    // three bullets, then the five numberings. list() relies on the same order for its lookup
    // tables.
    kinds_->addItems({tr("None"), QStringLiteral("\u2022"), QStringLiteral("\u25E6"), QStringLiteral("\u25AA"),
                      QStringLiteral("1. 2. 3."), QStringLiteral("a. b. c."), QStringLiteral("A. B. C."),
                      QStringLiteral("i. ii. iii."), QStringLiteral("I. II. III.")});
    kinds_->setCurrentRow(current);
    layout->addWidget(kinds_);
    auto* form = new QFormLayout;
    level_ = spin(this, "level", 1, 9, 1);
    start_ = spin(this, "start", 0, 32767, 1);
    form->addRow(tr("&Level:"), level_);
    form->addRow(tr("&Start at:"), start_);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

// currentRow() is -1 when nothing is selected; the clamp maps that to row 0, "None", so the cast
// gets a usable value.
ListDialog::Kind ListDialog::kind() const
{
    return static_cast<Kind>(std::max(0, kinds_->currentRow()));
}

// Users count levels from 1 and the code from 0: the box range 1..9 becomes 0..8.
int ListDialog::level() const
{
    return level_->value() - 1;
}

// Builds the list definition for the chosen kind, or nullopt when "None" is selected. The level
// picked in the dialog is not part of the result; callers read it through level().
std::optional<ListStyle> ListDialog::list() const
{
    const Kind chosen = kind();
    if (chosen == None)
        return std::nullopt;
    // Splits the kinds in two: from Decimal on they are numberings, and below that, with None
    // already dealt with, they are bullets. A new bullet kind has to go before Decimal.
    const bool numbered = chosen >= Decimal;
    ListStyle list = numbered ? defaultNumberedList() : defaultBulletList();
    static const QChar bullets[] = {QChar(0x2022), QChar(0x25E6), QChar(0x25AA)};
    static const ListKind numbers[] = {ListKind::Decimal, ListKind::LowerAlpha, ListKind::UpperAlpha,
                                       ListKind::LowerRoman, ListKind::UpperRoman};
    // Gives each level of the default list the same marker and start value, and leaves its other
    // settings as the default has them. The offset from the first kind of the group picks the
    // marker: "a. b. c." is one row after "1. 2. 3.", so the index is 1 and the kind LowerAlpha.
    for (ListLevel& level : list.levels) {
        if (numbered)
            level.kind = numbers[chosen - Decimal];
        else
            level.text = QString(bullets[chosen - Bullet]);
        level.startFrom = start_->value();
    }
    return list;
}

// ---- find and replace ----

FindDialog::FindDialog(bool replace, const QString& text, const SearchOptions& options, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(replace ? tr("Replace") : tr("Find"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    text_ = new QLineEdit(text, this);
    text_->setObjectName(QStringLiteral("text"));
    form->addRow(tr("Fi&nd what:"), text_);
    if (replace) {
        replacement_ = new QLineEdit(this);
        replacement_->setObjectName(QStringLiteral("replacement"));
        form->addRow(tr("Re&place with:"), replacement_);
    }
    layout->addLayout(form);
    case_ = check(this, "case", tr("Match &case"), options.matchCase);
    word_ = check(this, "word", tr("&Whole words"), options.wholeWords);
    regex_ = check(this, "regex", tr("Regular e&xpression"), options.regularExpression);
    up_ = check(this, "up", tr("Search &up"), options.up);
    for (QCheckBox* box : {case_, word_, regex_, up_})
        layout->addWidget(box);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    layout->addWidget(status_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    // Takes the address of the handler member, not its current value, so a handler assigned after
    // construction is still the one called. The click lambda copies that pointer, because this
    // helper's own parameters are gone by then. An unset handler makes the click do nothing.
    auto button = [&](const char* name, const QString& caption, std::function<void()>* handler) {
        // With ActionRole the button box emits neither accepted nor rejected, so the dialog stays
        // open for the next search. Close has the reject role and is what ends it.
        auto* b = buttons->addButton(caption, QDialogButtonBox::ActionRole);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, [handler] {
            if (*handler)
                (*handler)();
        });
    };
    button("findNext", tr("&Find Next"), &onFindNext);
    if (replace) {
        button("replace", tr("&Replace"), &onReplace);
        button("replaceAll", tr("Replace &All"), &onReplaceAll);
    }
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString FindDialog::text() const
{
    return text_->text();
}

// The field exists only in replace mode; in find mode the result is an empty string.
QString FindDialog::replacement() const
{
    return replacement_ != nullptr ? replacement_->text() : QString();
}

SearchOptions FindDialog::options() const
{
    SearchOptions out;
    out.matchCase = case_->isChecked();
    out.wholeWords = word_->isChecked();
    out.regularExpression = regex_->isChecked();
    out.up = up_->isChecked();
    return out;
}

void FindDialog::setStatus(const QString& status)
{
    status_->setText(status);
}

// ---- table properties ----

namespace {

// Makes a named drop-down and selects an entry by index. Callers pass an enum cast to int, so
// items must be listed in the order of that enum.
QComboBox* combo(QWidget* parent, const char* name, const QStringList& items, int current)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}

// Makes a named colour button with its initial colour. That colour may be clNone even when
// allowNone is false, since the flag limits only what the user is offered.
ColorButton* colorButton(QWidget* parent, const char* name, bool allowNone, TColor color)
{
    auto* button = new ColorButton(allowNone, parent);
    button->setObjectName(QLatin1String(name));
    button->setColor(color);
    return button;
}

// Assigns only on a real difference and records it. The flag is raised but not lowered, so one
// flag can be passed through a whole series of calls and ends up true if at least one field
// changed. T is deduced from both arguments, which is why combo indexes are cast to the exact enum
// type of the field.
template <class T>
void put(T& field, const T& value, bool& changed)
{
    if (!(field == value)) {
        field = value;
        changed = true;
    }
}

}  // namespace

// Builds a page for the table and, if cells were given, a second one showing the values of the
// first cell in the list. Neither the table nor the cell list is kept; applyTo() receives them
// again.
TablePropertiesDialog::TablePropertiesDialog(const RichTable& table, const std::vector<std::pair<int, int>>& cells,
                                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Table Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pages"));
    // These two lists serve both the table page and the cell page or the two border styles, so
    // their order must match TableBorderStyle and TableBackStyle everywhere they are used.
    const QStringList borderStyles{tr("None"), tr("Colour"), tr("Raised"), tr("Lowered")};
    const QStringList backStyles{tr("Colour only"), tr("Stretched"), tr("Tiled"), tr("Centred")};
    auto* tablePage = new QWidget(tabs);
    auto* form = new QFormLayout(tablePage);
    // One signed number holds both forms of width: positive is an absolute width, negative a
    // percentage, 0 automatic. The box shows the magnitude and the check box the sign, so -50
    // appears as 50 with "%" ticked.
    width_ = spin(tablePage, "width", 0, 10000, std::abs(table.bestWidth));
    widthPercent_ = check(tablePage, "widthPercent", tr("%"), table.bestWidth < 0);
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(width_);
    widthRow->addWidget(widthPercent_);
    form->addRow(tr("&Width (0: automatic):"), widthRow);
    color_ = colorButton(tablePage, "color", true, table.color);
    form->addRow(tr("&Colour:"), color_);
    backStyle_ = combo(tablePage, "backStyle", backStyles, static_cast<int>(table.backStyle));
    form->addRow(tr("Background &picture:"), backStyle_);
    borderWidth_ = spin(tablePage, "borderWidth", 0, 100, table.borderWidth);
    form->addRow(tr("&Border width:"), borderWidth_);
    borderStyle_ = combo(tablePage, "borderStyle", borderStyles, static_cast<int>(table.borderStyle));
    form->addRow(tr("Border &style:"), borderStyle_);
    borderColor_ = colorButton(tablePage, "borderColor", true, table.borderColor);
    borderLightColor_ = colorButton(tablePage, "borderLightColor", true, table.borderLightColor);
    form->addRow(tr("Border colour:"), borderColor_);
    form->addRow(tr("Border light colour:"), borderLightColor_);
    cellBorderWidth_ = spin(tablePage, "cellBorderWidth", 0, 100, table.cellBorderWidth);
    form->addRow(tr("C&ell border width:"), cellBorderWidth_);
    cellBorderStyle_ = combo(tablePage, "cellBorderStyle", borderStyles, static_cast<int>(table.cellBorderStyle));
    form->addRow(tr("Cell border style:"), cellBorderStyle_);
    cellBorderColor_ = colorButton(tablePage, "cellBorderColor", true, table.cellBorderColor);
    cellBorderLightColor_ = colorButton(tablePage, "cellBorderLightColor", true, table.cellBorderLightColor);
    form->addRow(tr("Cell border colour:"), cellBorderColor_);
    form->addRow(tr("Cell border light colour:"), cellBorderLightColor_);
    padding_ = spin(tablePage, "padding", 0, 1000, table.cellPadding);
    hSpacing_ = spin(tablePage, "hSpacing", 0, 1000, table.cellHSpacing);
    vSpacing_ = spin(tablePage, "vSpacing", 0, 1000, table.cellVSpacing);
    borderHSpacing_ = spin(tablePage, "borderHSpacing", 0, 1000, table.borderHSpacing);
    borderVSpacing_ = spin(tablePage, "borderVSpacing", 0, 1000, table.borderVSpacing);
    form->addRow(tr("Cell &padding:"), padding_);
    form->addRow(tr("Cell spacing across:"), hSpacing_);
    form->addRow(tr("Cell spacing down:"), vSpacing_);
    form->addRow(tr("Border spacing across:"), borderHSpacing_);
    form->addRow(tr("Border spacing down:"), borderVSpacing_);
    tabs->addTab(tablePage, tr("Table"));
    // Remembered for applyTo(): without cells the cell page is not built, and its widgets must not
    // be touched.
    hasCell_ = !cells.empty();
    if (hasCell_) {
        const RichCell& cell = table.cell(cells.front().first, cells.front().second);
        auto* cellPage = new QWidget(tabs);
        auto* cellForm = new QFormLayout(cellPage);
        cellWidth_ = spin(cellPage, "cellWidth", 0, 10000, std::abs(cell.bestWidth));
        cellWidthPercent_ = check(cellPage, "cellWidthPercent", tr("%"), cell.bestWidth < 0);
        auto* row = new QHBoxLayout;
        row->addWidget(cellWidth_);
        row->addWidget(cellWidthPercent_);
        cellForm->addRow(tr("&Width (0: automatic):"), row);
        cellHeight_ = spin(cellPage, "cellHeight", 0, 10000, cell.bestHeight);
        cellForm->addRow(tr("&Height:"), cellHeight_);
        cellAlign_ = combo(cellPage, "cellAlign", {tr("Default"), tr("Top"), tr("Middle"), tr("Bottom")},
                           static_cast<int>(cell.verticalAlign));
        cellForm->addRow(tr("&Vertical alignment:"), cellAlign_);
        cellColor_ = colorButton(cellPage, "cellColor", true, cell.color);
        cellForm->addRow(tr("&Colour:"), cellColor_);
        cellBackStyle_ = combo(cellPage, "cellBackStyle", backStyles, static_cast<int>(cell.backStyle));
        cellForm->addRow(tr("Background &picture:"), cellBackStyle_);
        // These object names differ from the table page's "cellBorderColor" and
        // "cellBorderLightColor" because both pages sit under one dialog, where findChild()
        // searches all levels.
        cellBorderColorOwn_ = colorButton(cellPage, "cellOwnBorderColor", true, cell.borderColor);
        cellBorderLightOwn_ = colorButton(cellPage, "cellOwnBorderLightColor", true, cell.borderLightColor);
        cellForm->addRow(tr("Border colour:"), cellBorderColorOwn_);
        cellForm->addRow(tr("Border light colour:"), cellBorderLightOwn_);
        left_ = check(cellPage, "borderLeft", tr("&Left border"), cell.borderLeft);
        top_ = check(cellPage, "borderTop", tr("&Top border"), cell.borderTop);
        right_ = check(cellPage, "borderRight", tr("&Right border"), cell.borderRight);
        bottom_ = check(cellPage, "borderBottom", tr("&Bottom border"), cell.borderBottom);
        for (QCheckBox* box : {left_, top_, right_, bottom_})
            cellForm->addRow(box);
        tabs->addTab(cellPage, tr("Cell"));
    }
    layout->addWidget(tabs);
    layout->addWidget(okCancel(this));
}

// Writes the dialog's values into the table and the listed cells and returns whether a value
// really changed, so a caller can tell an OK without effect from an edit. The cell positions must
// exist in this table.
bool TablePropertiesDialog::applyTo(RichTable& table, const std::vector<std::pair<int, int>>& cells) const
{
    bool changed = false;
    // Reverses the split made in the constructor: 50 with "%" ticked is stored as -50. For 0 the
    // tick makes no difference, as -0 is 0 and stays automatic.
    put(table.bestWidth, widthPercent_->isChecked() ? -width_->value() : width_->value(), changed);
    put(table.color, color_->color(), changed);
    put(table.backStyle, static_cast<TableBackStyle>(backStyle_->currentIndex()), changed);
    put(table.borderWidth, borderWidth_->value(), changed);
    put(table.borderStyle, static_cast<TableBorderStyle>(borderStyle_->currentIndex()), changed);
    put(table.borderColor, borderColor_->color(), changed);
    put(table.borderLightColor, borderLightColor_->color(), changed);
    put(table.cellBorderWidth, cellBorderWidth_->value(), changed);
    put(table.cellBorderStyle, static_cast<TableBorderStyle>(cellBorderStyle_->currentIndex()), changed);
    put(table.cellBorderColor, cellBorderColor_->color(), changed);
    put(table.cellBorderLightColor, cellBorderLightColor_->color(), changed);
    put(table.cellPadding, padding_->value(), changed);
    put(table.cellHSpacing, hSpacing_->value(), changed);
    put(table.cellVSpacing, vSpacing_->value(), changed);
    put(table.borderHSpacing, borderHSpacing_->value(), changed);
    put(table.borderVSpacing, borderVSpacing_->value(), changed);
    // This reflects the list given to the constructor, not the one passed now. If the dialog was
    // opened without cells, only the table values are applied.
    if (!hasCell_)
        return changed;
    // Each listed cell receives the whole page, not just the controls the user edited. As the page
    // was filled from the first cell, the others end up with its width, colours and borders too.
    for (const auto& [r, c] : cells) {
        RichCell& cell = table.cell(r, c);
        put(cell.bestWidth, cellWidthPercent_->isChecked() ? -cellWidth_->value() : cellWidth_->value(), changed);
        put(cell.bestHeight, cellHeight_->value(), changed);
        put(cell.verticalAlign, static_cast<CellVerticalAlign>(cellAlign_->currentIndex()), changed);
        put(cell.color, cellColor_->color(), changed);
        put(cell.backStyle, static_cast<TableBackStyle>(cellBackStyle_->currentIndex()), changed);
        put(cell.borderColor, cellBorderColorOwn_->color(), changed);
        put(cell.borderLightColor, cellBorderLightOwn_->color(), changed);
        put(cell.borderLeft, left_->isChecked(), changed);
        put(cell.borderTop, top_->isChecked(), changed);
        put(cell.borderRight, right_->isChecked(), changed);
        put(cell.borderBottom, bottom_->isChecked(), changed);
    }
    return changed;
}

// ---- items ----

bool ItemPropertiesDialog::handles(const RichItem& item)
{
    return item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture || item.kind == ItemKind::Line
        || item.kind == ItemKind::Control;
}

// Creates only the controls that belong to the kind of this item. For a kind that handles()
// rejects, the form stays empty apart from OK and Cancel.
ItemPropertiesDialog::ItemPropertiesDialog(const RichItem& item, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const QStringList aligns{tr("Baseline"), tr("Middle"), tr("Top"), tr("Bottom")};
    if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture) {
        // Pictures may have size 0, meaning the natural size; controls further down start at 1
        // because they have no such fallback.
        width_ = spin(this, "width", 0, 20000, item.width);
        height_ = spin(this, "height", 0, 20000, item.height);
        align_ = combo(this, "align", aligns, static_cast<int>(item.verticalAlign));
        form->addRow(tr("&Width (0: natural):"), width_);
        form->addRow(tr("&Height (0: natural):"), height_);
        form->addRow(tr("&Vertical alignment:"), align_);
    } else if (item.kind == ItemKind::Line) {
        lineColor_ = colorButton(this, "lineColor", true, item.lineColor);
        lineWidth_ = spin(this, "lineWidth", 1, 100, item.lineWidth);
        lineStyle_ = combo(this, "lineStyle", {tr("Plain"), tr("3-D"), tr("Rectangle")}, static_cast<int>(item.lineStyle));
        form->addRow(tr("&Colour:"), lineColor_);
        form->addRow(tr("&Width:"), lineWidth_);
        form->addRow(tr("&Style:"), lineStyle_);
    } else if (item.kind == ItemKind::Control) {
        width_ = spin(this, "width", 1, 20000, item.control.width);
        height_ = spin(this, "height", 1, 20000, item.control.height);
        form->addRow(tr("&Width:"), width_);
        form->addRow(tr("&Height:"), height_);
    }
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

// Returns whether a value changed. The branch follows the kind of the item passed in, so it must
// be of the same group as the one the dialog was built for: a Line given to a dialog made for a
// Picture would reach line widgets that were not created. Picture and HotPicture share their
// controls.
bool ItemPropertiesDialog::applyTo(RichItem& item) const
{
    bool changed = false;
    if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture) {
        put(item.width, width_->value(), changed);
        put(item.height, height_->value(), changed);
        put(item.verticalAlign, static_cast<VerticalAlign>(align_->currentIndex()), changed);
    } else if (item.kind == ItemKind::Line) {
        put(item.lineColor, lineColor_->color(), changed);
        put(item.lineWidth, lineWidth_->value(), changed);
        put(item.lineStyle, static_cast<LineStyle>(lineStyle_->currentIndex()), changed);
    } else if (item.kind == ItemKind::Control) {
        put(item.control.width, width_->value(), changed);
        put(item.control.height, height_->value(), changed);
    }
    return changed;
}

// ---- margins and background ----

std::optional<Picture> readPictureFile(const QString& path)
{
    // 64 * 1024 * 1024 is 67108864 bytes. A file of exactly that size is still accepted.
    constexpr qint64 kMaxPictureFile = 64ll * 1024 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureFile)
        return std::nullopt;
    Picture picture;
    // The read is capped as well, so the data stays within the limit even if the file grows after
    // the size check.
    picture.data = file.read(kMaxPictureFile);
    picture.format = sniffPictureFormat(picture.data);
    if (picture.data.isEmpty() || picture.format.isEmpty() || !pictureNaturalSize(picture).isValid())
        return std::nullopt;
    return picture;
}

// Edits a copy of the document fields held in base_. choosePicture, when set, supplies the path in
// place of the file dialog; an empty path from either means that nothing was chosen.
BackgroundDialog::BackgroundDialog(const DocumentFields& fields, QWidget* parent, std::function<QString()> choosePicture)
    : QDialog(parent), base_(fields), choosePicture_(std::move(choosePicture))
{
    setWindowTitle(tr("Note Margins and Background"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    color_ = colorButton(this, "color", false, fields.backColor);
    form->addRow(tr("Background &colour:"), color_);
    placement_ = combo(this, "placement",
                       {tr("None"), tr("Stretched"), tr("Tiled"), tr("Tiled, scrolling"), tr("Centred"), tr("Top left"),
                        tr("Top right"), tr("Bottom right")},
                       static_cast<int>(fields.backStyle));
    form->addRow(tr("&Picture placement:"), placement_);
    clearPicture_ = check(this, "clearPicture", tr("Clear the &background picture"), false);
    // Clearing is offered only when there is a picture to clear; loadPicture() enables the box
    // once one has been loaded.
    clearPicture_->setEnabled(!fields.backPicture.isEmpty());
    auto* load = new QPushButton(tr("&Load Picture..."), this);
    load->setObjectName(QStringLiteral("loadPicture"));
    pictureState_ = new QLabel(fields.backPicture.isEmpty() ? tr("No picture") : tr("Picture set"), this);
    pictureState_->setObjectName(QStringLiteral("pictureState"));
    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(load);
    pictureRow->addWidget(pictureState_, 1);
    form->addRow(tr("Background picture:"), pictureRow);
    form->addRow(clearPicture_);
    connect(load, &QPushButton::clicked, this, [this] {
        const QString path = choosePicture_
            ? choosePicture_()
            : QFileDialog::getOpenFileName(this, tr("Background Picture"), QString(),
                                           tr("Pictures (*.png *.jpg *.jpeg *.gif *.bmp)"));
        // A failed load changes only this label. A picture loaded earlier, the placement and the
        // clear box keep their state, so fields() returns the same as before the attempt.
        if (!path.isEmpty() && !loadPicture(path))
            pictureState_->setText(tr("Not a picture: %1").arg(QFileInfo(path).fileName()));
    });
    left_ = spin(this, "left", 0, 1000, fields.leftMargin);
    right_ = spin(this, "right", 0, 1000, fields.rightMargin);
    top_ = spin(this, "top", 0, 1000, fields.topMargin);
    bottom_ = spin(this, "bottom", 0, 1000, fields.bottomMargin);
    form->addRow(tr("&Left margin:"), left_);
    form->addRow(tr("&Right margin:"), right_);
    form->addRow(tr("&Top margin:"), top_);
    form->addRow(tr("&Bottom margin:"), bottom_);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

// Takes over a picture file and adjusts the related controls, or returns false before changing
// anything. The picture waits in loaded_ until fields() is called.
bool BackgroundDialog::loadPicture(const QString& path)
{
    std::optional<Picture> picture = readPictureFile(path);
    if (!picture)
        return false;
    loaded_ = std::move(picture);
    // Under the placement "None" a newly chosen picture would have no placement, so it becomes
    // "Stretched". A placement the user already picked is kept.
    if (placement_->currentIndex() == static_cast<int>(BackgroundStyle::None))
        placement_->setCurrentIndex(static_cast<int>(BackgroundStyle::Stretched));
    // The tick has to go, because in fields() clearing wins over a loaded picture and the new one
    // would be dropped.
    clearPicture_->setChecked(false);
    clearPicture_->setEnabled(true);
    pictureState_->setText(QFileInfo(path).fileName());
    return true;
}

// Returns base_ with the edited values on top, so fields without a control pass through unchanged.
// Without a newly loaded picture the existing one stays.
DocumentFields BackgroundDialog::fields() const
{
    DocumentFields out = base_;
    out.backColor = color_->color();
    out.backStyle = static_cast<BackgroundStyle>(placement_->currentIndex());
    if (loaded_)
        out.backPicture = *loaded_;
    // This must come after the loaded picture and the placement are applied, since it overrides
    // both: ticking the box after loading discards the new picture and sets the style to None,
    // whatever the placement box says.
    if (clearPicture_->isChecked()) {
        out.backPicture = Picture{};
        out.backStyle = BackgroundStyle::None;
    }
    out.leftMargin = left_->value();
    out.rightMargin = right_->value();
    out.topMargin = top_->value();
    out.bottomMargin = bottom_->value();
    return out;
}

// ---- table size ----

TableSizeDialog::TableSizeDialog(const QString& title, int rows, int cols, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    rows_ = spin(this, "rows", 1, 500, rows);
    cols_ = spin(this, "cols", 1, 100, cols);
    form->addRow(tr("&Rows:"), rows_);
    form->addRow(tr("&Columns:"), cols_);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

int TableSizeDialog::rows() const
{
    return rows_->value();
}

int TableSizeDialog::cols() const
{
    return cols_->value();
}

// ---- character map ----

namespace {

// A named range of code points for the character map, with both ends included.
struct Block {
    const char* name;
    char32_t first, last;
};
// The block box is filled in this order and its index is used directly to look up the entry, so
// reordering here is harmless but sorting the box would not be.
constexpr Block kBlocks[] = {{"Latin", 0x20, 0x24F},        {"Greek and Cyrillic", 0x370, 0x4FF},
                             {"Punctuation", 0x2000, 0x206F}, {"Currency", 0x20A0, 0x20CF},
                             {"Letterlike and arrows", 0x2100, 0x21FF}, {"Mathematics", 0x2200, 0x22FF},
                             {"Shapes", 0x25A0, 0x25FF},      {"Symbols", 0x2600, 0x26FF},
                             {"Dingbats", 0x2700, 0x27BF}};
constexpr int kGridColumns = 16;

}  // namespace

// Shows one block of characters at a time in the chosen font. The signals are connected after the
// boxes are filled, so the first font and the first block have to be set explicitly at the end.
SymbolDialog::SymbolDialog(const QString& fontName, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Insert Symbol"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    font_ = new QComboBox(this);
    font_->setObjectName(QStringLiteral("font"));
    font_->addItems(QFontDatabase::families());
    font_->setEditable(true);
    font_->setCurrentText(fontName);
    block_ = new QComboBox(this);
    block_->setObjectName(QStringLiteral("block"));
    for (const Block& block : kBlocks)
        block_->addItem(QLatin1String(block.name));
    row->addWidget(font_);
    row->addWidget(block_);
    layout->addLayout(row);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setColumnCount(kGridColumns);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setDefaultSectionSize(24);
    grid_->verticalHeader()->setDefaultSectionSize(24);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sixteen columns of 24 pixels plus 24 to spare, 408 in all, so that a full row fits without
    // scrolling sideways.
    grid_->setMinimumSize(24 * kGridColumns + 24, 260);
    layout->addWidget(grid_);
    code_ = new QLabel(this);
    code_->setObjectName(QStringLiteral("code"));
    layout->addWidget(code_);
    layout->addWidget(okCancel(this));
    connect(block_, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(font_, &QComboBox::currentTextChanged, this, [this](const QString& name) { grid_->setFont(QFont(name)); });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] {
        const char32_t c = character();
        // Shows the code in hexadecimal, padded to four digits: 0x41 becomes "U+0041" and 0x20AC
        // "U+20AC". toUpper() is needed because arg() writes the digits in lower case.
        code_->setText(c == 0 ? QString() : QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper());
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] {
        // A cell without an item has no character, so a double click there must not close the
        // dialog with an empty result.
        if (character() != 0)
            accept();
    });
    grid_->setFont(QFont(fontName));
    fill();
}

// Rebuilds the grid for the selected block, from left to right and top to bottom. The maximum
// guards against an index of -1, when the box has no selection.
void SymbolDialog::fill()
{
    const Block& block = kBlocks[std::max(0, block_->currentIndex())];
    // Both ends count, hence the + 1: Currency, 0x20A0 to 0x20CF, has 48 characters.
    const int count = static_cast<int>(block.last - block.first + 1);
    grid_->clear();
    // Rounds up so that a partly filled last row still gets its place: 48 characters need 3 rows,
    // and 49 would need 4.
    grid_->setRowCount((count + kGridColumns - 1) / kGridColumns);
    for (int i = 0; i < count; ++i) {
        const char32_t c = block.first + static_cast<char32_t>(i);
        auto* cell = new QTableWidgetItem(QString::fromUcs4(&c, 1));
        // The code point is stored with the item as a number, so character() can read it back
        // without taking the display text apart.
        cell->setData(Qt::UserRole, static_cast<uint>(c));
        cell->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(i / kGridColumns, i % kGridColumns, cell);
    }
}

// Returns 0 when no cell is current. OK is not blocked in that state, so callers have to treat 0
// as nothing chosen.
char32_t SymbolDialog::character() const
{
    const QTableWidgetItem* cell = grid_->currentItem();
    return cell == nullptr ? 0 : static_cast<char32_t>(cell->data(Qt::UserRole).toUInt());
}

QString SymbolDialog::fontName() const
{
    return font_->currentText().trimmed();
}
