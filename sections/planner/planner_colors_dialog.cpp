// The planner's colours dialog (see planner_colors_dialog.h).
#include "sections/planner/planner_colors_dialog.h"

#include "app/datamodule/dm.h"
#include "app/settings/app_options.h"
#include "app/settings/app_settings.h"
#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/colorchoice/color_choice_button.h"
#include "platform/yearplanner/yearplanner.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Grid colour n, counted from 0, has picker 31 + n, so the eight run from 31 to 38. The picker
// array has 39 slots and slot 0 stays null.
constexpr int kFirstGridPicker = 31;
// Besides the loops, this count sits in the numbering: a type's text picker is its back picker
// plus 15, written out as 15 and 16 below. Changing it means changing those offsets,
// kFirstGridPicker and the array sizes in the header together.
constexpr int kTypeCount = 15;

// One presenter serves all dialogs. It starts as an empty std::function, which tests false and
// sends Run down its modal path.
TfrmPlannerColors::TPresenter& colorsPresenter()
{
    static TfrmPlannerColors::TPresenter value;
    return value;
}

// Entry n labels picker 31 + n, so the order must match gridOf and both lists of default settings;
// a swap here would put a wrong name beside a working picker.
const char* const kGridLabels[] = {"Even Month Color",   "Odd Month Color",    "Background",
                                   "Month Border Color", "WeekEnd Color",      "WeekEnd Font Color",
                                   "Month Headings Color", "Day Headings Color"};

// The control's grid colours in picker order.
std::array<TColor*, 8> gridOf(TYearPlanner& Planner)
{
    // The pointers lead into the control's own Colors, so LoadFromPlanner reads and ApplyToPlanner
    // writes through the same list. They are good only while the control lives.
    TYearPlannerColors& c = Planner.Colors;
    return {&c.EvenMonth, &c.OddMonth, &c.Background, &c.MonthBorder,
            &c.WeekEnd,   &c.WeekEndFont, &c.MonthHeadings, &c.DayHeadings};
}

// Settings keep colours as signed 32-bit numbers. Going through uint32_t keeps the bit pattern, so
// a stored -1 becomes 4294967295 before it turns into a TColor.
TColor defaultColour(int32_t Stored)
{
    return TColor(uint32_t(Stored));
}

}  // namespace

// ---- The defaults

TPlannerColorDefaults PlannerColorDefaultsOf(const TAppOptions& Options)
{
    TPlannerColorDefaults defaults;
    // Picker order again: index 0 is the even month, index 7 the day headings.
    // StorePlannerGridDefaults must list the same settings in the same order, or saving and
    // resetting would swap colours.
    defaults.Grid = {defaultColour(Options.defPlanGrid_EvenMonthColor),  defaultColour(Options.defPlanGrid_OddMonthColor),
                     defaultColour(Options.defPlanGrid_Color),           defaultColour(Options.defPlanGrid_MonthBorderColor),
                     defaultColour(Options.defPlanGrid_WeekEndColor),    defaultColour(Options.defPlanGrid_WeekEndFontColor),
                     defaultColour(Options.defPlanGrid_MonthHeadingColor), defaultColour(Options.defPlanGrid_HeadingColor)};
    for (int i = 0; i < kTypeCount; ++i) {
        const TPlannerEventType& type = Options.PlannerEventTypes[size_t(i)];
        defaults.Types[size_t(i)] = {type.Caption, defaultColour(type.Color), defaultColour(type.FontColor)};
    }
    return defaults;
}

void StorePlannerGridDefaults(TAppOptions& Options, const std::array<TColor, 8>& Grid)
{
    // The loop below is bounded by Grid.size(), so this list needs an entry for each of the eight
    // colours.
    int32_t* targets[] = {&Options.defPlanGrid_EvenMonthColor,    &Options.defPlanGrid_OddMonthColor,
                          &Options.defPlanGrid_Color,             &Options.defPlanGrid_MonthBorderColor,
                          &Options.defPlanGrid_WeekEndColor,      &Options.defPlanGrid_WeekEndFontColor,
                          &Options.defPlanGrid_MonthHeadingColor, &Options.defPlanGrid_HeadingColor};
    for (size_t i = 0; i < Grid.size(); ++i)
        *targets[i] = int32_t(Grid[i]);
}

// Changes the given options in memory only, replacing the caption and both colours of all fifteen
// types.
void StorePlannerTypeDefaults(TAppOptions& Options, const std::array<TPlannerColorDefaults::TType, 15>& Types)
{
    for (int i = 0; i < kTypeCount; ++i) {
        const TPlannerColorDefaults::TType& type = Types[size_t(i)];
        Options.PlannerEventTypes[size_t(i)] = {type.Name, int32_t(type.BackColor), int32_t(type.FontColor)};
    }
}

TPlannerColorDefaults ApplicationPlannerColorDefaults()
{
    // The settings' own first values are the application's.
    auto options = std::make_unique<TAppOptions>();
    // The defaults go into a scratch options object, so the user's own options stay untouched. The
    // result is a copy and outlives it.
    SetDefaultOptions(*options);
    return PlannerColorDefaultsOf(*options);
}

// ---- The dialog

void TfrmPlannerColors::SetPresenter(TPresenter Presenter)
{
    // Passing nullptr empties the stored function, and the next Run is modal again.
    colorsPresenter() = std::move(Presenter);
}

// Builds the controls but fills in no planner values. Set Planner and call LoadFromPlanner before
// applying: until then the name edits are empty and their colours read as 0, and ApplyToPlanner
// would write just that into the control.
TfrmPlannerColors::TfrmPlannerColors(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmPlannerColors"));
    setWindowTitle(QStringLiteral("Customize Planner"));
    setModal(true);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(507, 435);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Image1"));
    QPixmap picture;
    // If the picture can't be decoded the pixmap stays null, and the banner still takes its 60
    // pixels.
    picture.loadFromData(FindProgramResource(QStringLiteral("PNGGRAPHIC"), QStringLiteral("PLANNERCOLORS")), "PNG");
    banner->setPixmap(picture);
    banner->setFixedHeight(60);
    layout->addWidget(banner);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* colours = new QWidget(PageControl1);
    auto* types = new QWidget(PageControl1);
    PageControl1->addTab(colours, QStringLiteral(" C&olors "));
    PageControl1->addTab(types, QStringLiteral(" &Event Types "));
    buildColorsTab(colours);
    buildTypesTab(types);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(PageControl1);
    layout->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    // Enter in a name edit presses the dialog's default button, so it applies and closes.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnApply = new QPushButton(QStringLiteral("&Apply"), this);
    for (QPushButton* button : {btnOK, btnCancel, btnApply})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { ApplyClick(); });
    PageControl1->setCurrentIndex(0);
}

// Number is the object name's suffix, the slot in ColorPickerButtons and what pickerChanged
// receives. It must lie in 1 to 38, as the array access isn't range-checked.
TColorChoiceButton* TfrmPlannerColors::makePicker(QWidget* Parent, int Number, const QString& Hint)
{
    auto* picker = new TColorChoiceButton(Parent, TColorChoiceEntry::OtherColor);
    picker->setObjectName(QStringLiteral("ColorPickerButton%1").arg(Number));
    picker->setToolTip(Hint);
    // The colour dialog works on a copy, so Colour changes only after a successful choice. Without
    // a data module there is no dialog and the answer is false.
    picker->ChooseMore = [this](TColor& Colour) {
        int32_t chosen = int32_t(Colour);
        if (!dm || !dm->ExecuteColorDialog(chosen, this))
            return false;
        Colour = TColor(uint32_t(chosen));
        return true;
    };
    // Number is captured by value, because the handler runs long after makePicker has returned.
    picker->OnChanged = [this, Number] { pickerChanged(Number); };
    ColorPickerButtons[size_t(Number)] = picker;
    return picker;
}

void TfrmPlannerColors::buildColorsTab(QWidget* Page)
{
    auto* layout = new QGridLayout(Page);
    layout->setHorizontalSpacing(10);
    for (int n = 0; n < 8; ++n) {
        auto* label = new QLabel(QString::fromLatin1(kGridLabels[n]), Page);
        // Two blocks of four rows, each a label column and a picker column. For n = 5 that is row
        // 1, label in column 2, picker in column 3.
        const int row = n % 4, column = (n / 4) * 2;
        layout->addWidget(label, row, column);
        layout->addWidget(makePicker(Page, kFirstGridPicker + n, QStringLiteral("Background Color")), row, column + 1);
    }
    TeCheckBox1 = new QCheckBox(QStringLiteral("Auto apply changes"), Page);
    TeCheckBox1->setObjectName(QStringLiteral("TeCheckBox1"));
    layout->addWidget(TeCheckBox1, 4, 0, 1, 4);
    velmButton4 = new QPushButton(QStringLiteral("Reset to application defaults"), Page);
    TeButton4 = new QPushButton(QStringLiteral("Reset to my defaults"), Page);
    velmButton1 = new QPushButton(QStringLiteral("Save these as my defaults"), Page);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {velmButton4, TeButton4, velmButton1})
        buttons->addWidget(button);
    layout->addLayout(buttons, 5, 0, 1, 4);
    // Row 6 is empty and takes the spare height, which keeps the rows above close together.
    layout->setRowStretch(6, 1);
    connect(velmButton4, &QPushButton::clicked, this, [this] { ResetGridToApplicationDefaults(); });
    connect(TeButton4, &QPushButton::clicked, this, [this] { ResetGridToMyDefaults(); });
    connect(velmButton1, &QPushButton::clicked, this, [this] { SaveGridAsMyDefaults(); });
}

void TfrmPlannerColors::buildTypesTab(QWidget* Page)
{
    auto* layout = new QGridLayout(Page);
    layout->setHorizontalSpacing(4);
    layout->setVerticalSpacing(2);
    for (int side = 0; side < 2; ++side) {
        const int column = side * 4;
        layout->addWidget(new QLabel(QStringLiteral("Title"), Page), 0, column);
        layout->addWidget(new QLabel(QStringLiteral("Back"), Page), 0, column + 1);
        layout->addWidget(new QLabel(QStringLiteral("Text"), Page), 0, column + 2);
    }
    // Column 3 holds no widget; it is the gap between the left block (columns 0 to 2) and the
    // right one (4 to 6).
    layout->setColumnMinimumWidth(3, 8);
    for (int type = 0; type < kTypeCount; ++type) {
        const int number = type + 1;
        // Row 0 has the headings. Types 0 to 8 fill rows 1 to 9 on the left and types 9 to 14 rows
        // 1 to 6 on the right, so type 9 lands in row 1, column 4.
        const int row = (type < 9 ? type : type - 9) + 1, column = type < 9 ? 0 : 4;
        auto* edit = new QLineEdit(Page);
        edit->setObjectName(QStringLiteral("Edit%1").arg(number));
        // The limit holds for text set by code as well as for typing.
        edit->setMaxLength(40);
        Edits[size_t(number)] = edit;
        layout->addWidget(edit, row, column);
        layout->addWidget(makePicker(Page, number, QStringLiteral("Background Color")), row, column + 1);
        // Type 1 gets pickers 1 and 16, type 15 gets 15 and 30, just below the first grid picker.
        layout->addWidget(makePicker(Page, number + 15, QStringLiteral("Font Color")), row, column + 2);
    }
    velmButton5 = new QPushButton(QStringLiteral("Reset to application defaults"), Page);
    velmButton2 = new QPushButton(QStringLiteral("Reset to my defaults"), Page);
    velmButton3 = new QPushButton(QStringLiteral("Save as my defaults"), Page);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {velmButton5, velmButton2, velmButton3})
        buttons->addWidget(button);
    layout->addLayout(buttons, 11, 0, 1, 7);
    layout->setRowStretch(10, 1);
    connect(velmButton5, &QPushButton::clicked, this, [this] { ResetTypesToApplicationDefaults(); });
    connect(velmButton2, &QPushButton::clicked, this, [this] { ResetTypesToMyDefaults(); });
    connect(velmButton3, &QPushButton::clicked, this, [this] { SaveTypesAsMyDefaults(); });
}

TColor TfrmPlannerColors::PickerColor(int Number) const
{
    return ColorPickerButtons[size_t(Number)]->Color();
}

TColor TfrmPlannerColors::EditBackColor(int Number) const
{
    // Read from the property setEditType leaves on the edit, not from its palette. A property
    // never set gives 0.
    return TColor(Edits[size_t(Number)]->property("BackColor").toUInt());
}

TColor TfrmPlannerColors::EditFontColor(int Number) const
{
    return TColor(Edits[size_t(Number)]->property("FontColor").toUInt());
}

void TfrmPlannerColors::setEditType(int Number, const QString& Name, TColor Back, TColor Font)
{
    QLineEdit* edit = Edits[size_t(Number)];
    // The properties hold the exact values that are applied and saved; the palette below only
    // shows them. Set both here together, or the preview and the stored type drift apart.
    edit->setProperty("BackColor", uint(Back));
    edit->setProperty("FontColor", uint(Font));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, ToQColor(Back));
    palette.setColor(QPalette::Text, ToQColor(Font));
    edit->setPalette(palette);
    // A colour change passes the edit's own text back in. Skipping setText then keeps the cursor,
    // selection and undo history of a name being typed.
    if (edit->text() != Name)
        edit->setText(Name);
}

void TfrmPlannerColors::LoadFromPlanner()
{
    if (!Planner)
        return;
    // While this is set pickerChanged returns at once, so a half-filled dialog can neither be
    // applied nor overwrite an edit from pickers not yet loaded.
    FLoading = true;
    for (int i = 0; i < kTypeCount; ++i) {
        const TYearPlannerEventType& type = Planner->EventTypes[size_t(i)];
        ColorPickerButtons[size_t(i + 1)]->SetColor(type.BackColor);
        ColorPickerButtons[size_t(i + 16)]->SetColor(type.FontColor);
        setEditType(i + 1, type.Name, type.BackColor, type.FontColor);
    }
    const std::array<TColor*, 8> grid = gridOf(*Planner);
    for (int n = 0; n < 8; ++n)
        ColorPickerButtons[size_t(kFirstGridPicker + n)]->SetColor(*grid[size_t(n)]);
    FLoading = false;
}

// Grid colours come from the pickers, types from the edits. It writes the whole set each time, so
// anything pending on either tab goes along.
void TfrmPlannerColors::ApplyToPlanner()
{
    if (!Planner)
        return;
    const std::array<TColor*, 8> grid = gridOf(*Planner);
    for (int n = 0; n < 8; ++n)
        *grid[size_t(n)] = PickerColor(kFirstGridPicker + n);
    // The control's entry takes back colour, text colour, then name, while TType starts with the
    // name; mind the order when copying between them.
    for (int i = 0; i < kTypeCount; ++i)
        Planner->EventTypes[size_t(i)] = {EditBackColor(i + 1), EditFontColor(i + 1), Edits[size_t(i + 1)]->text()};
    // Comes after all values are written, so the control takes them up in one go.
    Planner->ColorsChanged();
}

void TfrmPlannerColors::pickerChanged(int Number)
{
    if (FLoading)
        return;
    if (Number >= kFirstGridPicker) {
        // ApplyToPlanner is not limited to the grid: with the box ticked, a grid choice also
        // carries over type names and colours that were still waiting for Apply.
        if (TeCheckBox1->isChecked())
            ApplyToPlanner();
        return;
    }
    // A type's picker previews on its edit only; the planner waits for Apply.
    const int edit = Number <= 15 ? Number : Number - 15;
    // Both colours are read again whichever picker changed, so one call serves both. Picker 20,
    // for instance, maps to edit 5 and reads pickers 5 and 20.
    setEditType(edit, Edits[size_t(edit)]->text(), PickerColor(edit), PickerColor(edit + 15));
}

// Calls the change handler itself after setting the colour, so a choice made by code has the same
// effects as one made by the user.
void TfrmPlannerColors::ChoosePickerColor(int Number, TColor Colour)
{
    TColorChoiceButton* picker = ColorPickerButtons[size_t(Number)];
    picker->SetColor(Colour);
    if (picker->OnChanged)
        picker->OnChanged();
}

void TfrmPlannerColors::PickerClick(int Number)
{
    ColorPickerButtons[size_t(Number)]->ChooseMoreColor();
}

bool TfrmPlannerColors::Run()
{
    // Cleared on each run, so a dialog used twice can't return its earlier OK.
    FAccepted = false;
    // The presenter runs to its end inside this call, with no modal loop. A dialog it leaves open
    // is hidden, and counts as not accepted unless OKClick ran.
    if (colorsPresenter()) {
        show();
        colorsPresenter()(*this);
        if (isVisible())
            hide();
        return FAccepted;
    }
    // Uses the area free of taskbars. For the fixed 507 by 435 size the offset from the centre is
    // (253, 217).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The result of exec is not used. FAccepted decides, so closing by the window's button counts
    // as Cancel.
    exec();
    return FAccepted;
}

void TfrmPlannerColors::OKClick()
{
    // The control must have the values before Run returns true, since the caller stores the look
    // after that.
    ApplyToPlanner();
    FAccepted = true;
    hide();
    done(Accepted);
}

void TfrmPlannerColors::ApplyClick()
{
    ApplyToPlanner();
}

void TfrmPlannerColors::CancelClick()
{
    FAccepted = false;
    hide();
    done(Rejected);
}

bool TfrmPlannerColors::confirm(const QString& Question, const QString& Button)
{
    // Only the slot of the named button is a yes; any other result is a refusal.
    return DynaMessCustom2(mkWarning, Question, QString(), Button, QStringLiteral("&Cancel")) == mrYesSlot;
}

// With the box ticked each of the eight steps applies the whole dialog, so the early ones still
// write old colours for later pickers; after the last the control has all eight.
void TfrmPlannerColors::setGrid(const std::array<TColor, 8>& Grid)
{
    // Through the change handlers, so "Auto apply changes" applies at once.
    for (int n = 0; n < 8; ++n)
        ChoosePickerColor(kFirstGridPicker + n, Grid[size_t(n)]);
}

// Unlike setGrid this runs quietly and never applies, even with "Auto apply changes" ticked: the
// planner gets the types at the next ApplyToPlanner.
void TfrmPlannerColors::setTypes(const std::array<TPlannerColorDefaults::TType, 15>& Types)
{
    FLoading = true;
    for (int i = 0; i < kTypeCount; ++i) {
        const TPlannerColorDefaults::TType& type = Types[size_t(i)];
        ColorPickerButtons[size_t(i + 1)]->SetColor(type.BackColor);
        ColorPickerButtons[size_t(i + 16)]->SetColor(type.FontColor);
        setEditType(i + 1, type.Name, type.BackColor, type.FontColor);
    }
    FLoading = false;
}

void TfrmPlannerColors::ResetGridToApplicationDefaults()
{
    if (confirm(QStringLiteral("Are you sure you want to reset the planner grid colors to the application defaults."),
                QStringLiteral("&Reset to Application Defaults")))
        setGrid(ApplicationPlannerColorDefaults().Grid);
}

void TfrmPlannerColors::ResetGridToMyDefaults()
{
    // dm is tested first, so without a data module no question is asked.
    if (dm && confirm(QStringLiteral("Are you sure you want to reset the planner grid colors to the last saved defaults."),
                      QStringLiteral("&Reset to Defaults")))
        setGrid(PlannerColorDefaultsOf(dm->Options).Grid);
}

// Saves what the pickers show, applied to the planner or not, and replaces the earlier defaults
// without asking.
void TfrmPlannerColors::SaveGridAsMyDefaults()
{
    if (!dm)
        return;
    std::array<TColor, 8> grid{};
    for (int n = 0; n < 8; ++n)
        grid[size_t(n)] = PickerColor(kFirstGridPicker + n);
    StorePlannerGridDefaults(dm->Options, grid);
}

void TfrmPlannerColors::ResetTypesToApplicationDefaults()
{
    if (confirm(QStringLiteral("Are you sure you want to reset the planner titles, back and text colors to the "
                               "application defaults."),
                QStringLiteral("&Reset to Application Defaults")))
        setTypes(ApplicationPlannerColorDefaults().Types);
}

void TfrmPlannerColors::ResetTypesToMyDefaults()
{
    if (dm && confirm(QStringLiteral("Are you sure you want to reset the planner titles, back and text colors to the "
                                     "last saved defaults."),
                      QStringLiteral("&Reset to Defaults")))
        setTypes(PlannerColorDefaultsOf(dm->Options).Types);
}

void TfrmPlannerColors::SaveTypesAsMyDefaults()
{
    if (!dm)
        return;
    std::array<TPlannerColorDefaults::TType, 15> types{};
    // Taken from the edits, so names typed but not yet applied are saved too.
    for (int i = 0; i < kTypeCount; ++i)
        types[size_t(i)] = {Edits[size_t(i + 1)]->text(), EditBackColor(i + 1), EditFontColor(i + 1)};
    StorePlannerTypeDefaults(dm->Options, types);
}
