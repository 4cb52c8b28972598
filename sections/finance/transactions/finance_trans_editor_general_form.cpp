// The general transaction editor (see finance_trans_editor_general_form.h).
#include "sections/finance/transactions/finance_trans_editor_general_form.h"

#include "app/datamodule/dm.h"
#include "app/dialogs/edit_category_list.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/dialog_keys.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/winutils/window_utils.h"
#include "platform/colorchoice/color_choice_button.h"
#include "sections/finance/resources/resource_records.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "sections/finance/transactions/record_visits.h"
#include "sections/finance/transactions/sales_save_plan.h"
#include "sections/tasks/editor/task_date_box.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace {

// Shows one general transaction as a single record, with no line grid, for adding or editing. The
// constructor builds the header additions and the page before anything is shown; after that either
// InitNewTransaction or LoadTransaction fills the controls. The six linked amounts, the type and
// the resource live in FAmounts, FTypeId and FResourceId, and the controls only display them; the
// other values are held by their controls. RecordValues joins both sources into one record, and
// WriteRows saves it together with a pending link. Updating is raised while code fills the
// controls, so that AmountTyped ignores what the user did not type.
const QString kChooseTypeCaption = QStringLiteral("Choose Type");
// Shown when no resource is chosen or when the chosen one's row cannot be found; the caption
// without dots appears only after ClearResource.
const QString kChooseResourceCaption = QStringLiteral("Choose Resource...");
const QString kClearedResourceCaption = QStringLiteral("Choose Resource");
// The registration and the search for open editors both use this key, so they stay in step only
// while they share it.
const QString kGeneralEditorClass = QStringLiteral("TFinanceTransEditorGeneralForm");

// A free function because its result goes to the base constructor, which runs before any member of
// this window exists.
TTransEditorMember generalMember()
{
    TTransEditorMember member;
    member.Caption = QStringLiteral("Add/Edit General Transaction");
    member.SettingsSection = QStringLiteral("FinanceTransEditorGeneralForm");
    member.HelpTopic = QStringLiteral("Managing General Transaction Records");
    member.NewFolderType = kGeneralFolderType;
    member.ContactCaption = QStringLiteral("Choose Contact...");
    member.ClearedContactCaption = QStringLiteral("Choose Contact");
    member.ContactChooserLabel = QStringLiteral("Choose a Contact");
    member.HasGrid = false;
    return member;
}

// Money with the two decimals the transaction list shows it with.
QString amountText(double Value) { return QLocale().toString(Value, 'f', 2); }

// Reads text in the default locale's number format. Empty, unreadable, infinite or not-a-number
// input gives 0, so a half-typed "-" counts as 0; where the comma is the decimal sign, "12,50"
// gives 12.5.
double amountOf(const QString& Text)
{
    bool ok = false;
    const double value = QLocale().toDouble(Text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Sets no validator, so the box accepts any text and amountOf decides what it is worth. The
// quantity box gets its own validator where it is built.
QLineEdit* numberBox(QWidget* Parent, const char* Name)
{
    auto* box = new QLineEdit(Parent);
    box->setObjectName(QString::fromLatin1(Name));
    box->setAlignment(Qt::AlignRight);
    return box;
}

}  // namespace

// ---- Creating

TFinanceTransEditorGeneralForm::TFinanceTransEditorGeneralForm(QWidget* Owner)
    : TTransEditorFrame(generalMember(), Owner)
{
    setObjectName(QStringLiteral("FinanceTransEditorGeneralForm"));
    // Must come before the tab chains, the colours and the show calls below, since they all use
    // controls created here.
    buildDetails();
    // Tab reads the header's left column, then its right, then the page;
    // the contact and resource choosers at the page's foot come last.
    SetTabChain({edTransactionRef, btnGenerateRef, eb_ItemFolder, TBXSubmenuItem31, btnEditFlagMarkers, cbType,
                 btnEditTypes, edBackColor, edDescription});
    // back() is the third custom amount, the last box of the page's right column, so Tab goes from
    // there to the two choosers.
    SetTabChain({edCustomAmounts.back(), cbContact, cbResource});
    colourTabs();
    showType(0);
    showResource(0);
    showAmounts();
    // A fixed size: the placement gives only the position.
    const QSize fixed = sizeHint().expandedTo(QSize(641, 441));
    // The larger of the layout's wish and 641 by 441 is taken for each side on its own: a hint of
    // 600 by 480 gives 641 by 480.
    setFixedSize(fixed);
    LoadWindowPlacement();
    // Set a second time so that the window ends at this size whatever the placement did to it.
    setFixedSize(fixed);
    // Comes last so that nothing set while building counts as a change by the user.
    SetModified(false);
}

TFinanceTransEditorGeneralForm::~TFinanceTransEditorGeneralForm() = default;

// Extends the header that the frame's constructor has already made, then adds the tab row and the
// page below it. The frame's contact button and colour box are moved, not replaced, so the frame's
// pointers to them stay valid.
void TFinanceTransEditorGeneralForm::buildDetails()
{
    // The type beside the frame's header controls.
    auto* typeRow = new QHBoxLayout;
    cbType = new QToolButton(PanelHeader);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setPopupMode(QToolButton::InstantPopup);
    cbType->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cbType->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    TypeMenu = new QMenu(cbType);
    TypeMenu->setObjectName(QStringLiteral("pmTypes"));
    cbType->setMenu(TypeMenu);
    // The menu is filled each time it opens, so it follows changes to the list of types and to the
    // current choice.
    connect(TypeMenu, &QMenu::aboutToShow, this, [this] { FillTypeMenu(*TypeMenu); });
    btnEditTypes = new QToolButton(PanelHeader);
    btnEditTypes->setObjectName(QStringLiteral("btnEditTypes"));
    btnEditTypes->setText(QStringLiteral("..."));
    btnEditTypes->setToolTip(QStringLiteral("Edit Types"));
    connect(btnEditTypes, &QToolButton::clicked, this, [this] { EditTypes(); });
    typeRow->addWidget(cbType, 1);
    typeRow->addWidget(btnEditTypes);
    auto* typeLabel = new QLabel(QStringLiteral("Type"), PanelHeader);
    typeLabel->setBuddy(cbType);
    HeaderGrid->addWidget(typeLabel, 0, 2);
    HeaderGrid->addLayout(typeRow, 0, 3);
    HeaderGrid->setColumnStretch(3, 1);
    // The colour goes beside the folder to keep the header short; the
    // contact button moves to its group below.
    HeaderGrid->removeWidget(cbContact);
    // The colour box's label is found through its buddy. The type label added above is also among
    // the children, but its buddy is cbType, so it stays where it is.
    for (QLabel* label : PanelHeader->findChildren<QLabel*>())
        if (label->buddy() == edBackColor) {
            // Taking a widget out of a layout neither deletes it nor changes its parent; it only
            // frees the cell so that the label can be placed again.
            HeaderGrid->removeWidget(label);
            HeaderGrid->addWidget(label, 1, 2);
        }
    HeaderGrid->removeWidget(edBackColor);
    HeaderGrid->addWidget(edBackColor, 1, 3, Qt::AlignLeft);

    TabRow = new TvelmTabset(this);
    TabRow->setObjectName(QStringLiteral("TabRow"));
    TabRow->TabItems()->Add()->SetCaption(QStringLiteral("&Details"));
    TabRow->TabItems()->Add()->SetCaption(QStringLiteral("Comme&nts"));
    // Items are counted from 0, so this hides the second tab and leaves Details as the only one in
    // view.
    TabRow->TabItems()->Items(1)->SetVisible(false);
    TabRow->SetTabStyle(tsSingleSlant);
    TabRow->SetTabPosition(pTop);
    TabRow->setFixedHeight(24);
    TabRow->SetTabIndex(0);
    BodyLayout->addWidget(TabRow);

    PanelDetails = new QWidget(this);
    PanelDetails->setObjectName(QStringLiteral("PanelDetails"));
    // A plain child widget does not paint its own background; without this the panel colour set by
    // colourTabs would not be seen.
    PanelDetails->setAutoFillBackground(true);
    auto* details = new QGridLayout(PanelDetails);
    details->setContentsMargins(8, 8, 8, 8);
    // Information and custom fields stand side by side over rows 0 to 2, and the contact and
    // resource group spans both columns in row 3. Spare width is shared 3 to 2.
    details->addWidget(buildInformation(PanelDetails), 0, 0, 3, 1);
    details->addWidget(buildCustom(PanelDetails), 0, 1, 3, 1);
    details->addWidget(buildContactAndResource(PanelDetails), 3, 0, 1, 2);
    details->setColumnStretch(0, 3);
    details->setColumnStretch(1, 2);
    BodyLayout->addWidget(PanelDetails, 1);
}

// Builds the left group. The six amount boxes all report to AmountTyped, while the remaining
// controls only mark the transaction as changed.
QGroupBox* TFinanceTransEditorGeneralForm::buildInformation(QWidget* Parent)
{
    auto* group = new QGroupBox(QStringLiteral(" Transaction Information "), Parent);
    group->setObjectName(QStringLiteral("gbTransactionInfo"));
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(3);
    // Adds only the label in column 0 and ties it to its box; the caller places the box itself,
    // because the boxes span different numbers of columns.
    const auto row = [grid, group](int Row, const QString& Caption, QWidget* Box) {
        auto* label = new QLabel(Caption, group);
        label->setBuddy(Box);
        grid->addWidget(label, Row, 0);
    };
    edDescription = new QLineEdit(group);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edDescription->setMaxLength(kDescriptionWidth);
    // textEdited is sent for the user's typing only, not for setText, so loading a record does not
    // reach this handler. The other text boxes rely on the same rule.
    connect(edDescription, &QLineEdit::textEdited, this, [this] { Changed(); });
    row(0, QStringLiteral("Description"), edDescription);
    grid->addWidget(edDescription, 0, 1, 1, 3);

    edItemReference = new QLineEdit(group);
    edItemReference->setObjectName(QStringLiteral("edItemReference"));
    edItemReference->setMaxLength(kItemReferenceWidth);
    connect(edItemReference, &QLineEdit::textEdited, this, [this] { Changed(); });
    btnGenerateOtherRef = new QToolButton(group);
    btnGenerateOtherRef->setObjectName(QStringLiteral("btnGenerateOtherRef"));
    btnGenerateOtherRef->setText(QStringLiteral("#"));
    btnGenerateOtherRef->setToolTip(QStringLiteral("Generate a New Reference Number"));
    connect(btnGenerateOtherRef, &QToolButton::clicked, this, [this] { GenerateOtherReference(); });
    auto* otherRow = new QHBoxLayout;
    otherRow->addWidget(edItemReference, 1);
    otherRow->addWidget(btnGenerateOtherRef);
    row(1, QStringLiteral("Other Reference"), edItemReference);
    grid->addLayout(otherRow, 1, 1, 1, 3);

    edTransDate = new TTaskDateBox(group, QStringLiteral("edTransDate"), false);
    edTransDate->OnChange = [this] { Changed(); };
    row(2, QStringLiteral("Transaction Date"), edTransDate);
    grid->addWidget(edTransDate, 2, 1, 1, 3);

    edQuantity = numberBox(group, "edQuantity");
    // Keeps out letters and decimals. A lone minus sign can still stand while typing, and
    // AmountTyped reads it as 0. The box is the validator's parent and deletes it.
    edQuantity->setValidator(new QIntValidator(edQuantity));
    edUnitCost = numberBox(group, "edUnitCost");
    edNetAmount = numberBox(group, "edNetAmount");
    edTaxAmount = numberBox(group, "edTaxAmount");
    edGrossAmount = numberBox(group, "edGrossAmount");
    edTaxPerc = numberBox(group, "edTaxPerc");
    const struct {
        QLineEdit* Box;
        TAmountField Field;
    } amounts[] = {{edQuantity, TAmountField::Quantity}, {edUnitCost, TAmountField::UnitCost},
                   {edNetAmount, TAmountField::Net},     {edTaxAmount, TAmountField::Tax},
                   {edGrossAmount, TAmountField::Gross}, {edTaxPerc, TAmountField::Percent}};
    for (const auto& amount : amounts) {
        // Copied into a local so that the handler captures the value; the table it comes from is
        // gone once this method returns.
        const TAmountField field = amount.Field;
        connect(amount.Box, &QLineEdit::textEdited, this,
                [this, field](const QString& Text) { AmountTyped(field, Text); });
    }
    row(3, QStringLiteral("Quantity"), edQuantity);
    grid->addWidget(edQuantity, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Unit Cost"), group), 3, 2);
    grid->addWidget(edUnitCost, 3, 3);
    row(4, QStringLiteral("Net Amount"), edNetAmount);
    grid->addWidget(edNetAmount, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), group), 4, 2);
    grid->addWidget(edTaxPerc, 4, 3);
    row(5, QStringLiteral("Tax Amount"), edTaxAmount);
    grid->addWidget(edTaxAmount, 5, 1);
    row(6, QStringLiteral("Gross Amount"), edGrossAmount);
    grid->addWidget(edGrossAmount, 6, 1);

    edImportance = new QSpinBox(group);
    edImportance->setObjectName(QStringLiteral("edImportance"));
    // LoadTransaction clamps a stored value to this same range, so the two must be changed
    // together.
    edImportance->setRange(0, 100);
    // Unlike textEdited, valueChanged is also sent when code sets the value. LoadTransaction
    // therefore clears the modified state after it has filled this box.
    connect(edImportance, &QSpinBox::valueChanged, this, [this] { Changed(); });
    grid->addWidget(new QLabel(QStringLiteral("Importance %"), group), 6, 2);
    grid->addWidget(edImportance, 6, 3);
    grid->setRowStretch(7, 1);
    return group;
}

// Builds the right column from three groups of three. Each maker stores its control in the
// matching array, which LoadTransaction and RecordValues later walk with indexes 0 to 2.
QWidget* TFinanceTransEditorGeneralForm::buildCustom(QWidget* Parent)
{
    auto* custom = new QWidget(Parent);
    auto* column = new QVBoxLayout(custom);
    column->setContentsMargins(0, 0, 0, 0);
    // Makes one titled group with a row for each label. Make receives the row number from 0 and
    // the group as parent, and returns the control for that row.
    const auto group = [this, custom, column](const QString& Caption, const char* Name, const QStringList& Labels,
                                              const std::function<QWidget*(int, QWidget*)>& Make) {
        auto* box = new QGroupBox(Caption, custom);
        box->setObjectName(QString::fromLatin1(Name));
        auto* grid = new QGridLayout(box);
        grid->setVerticalSpacing(3);
        for (int n = 0; n < Labels.size(); ++n) {
            // The control is made before its label because the label needs it as its buddy.
            QWidget* control = Make(n, box);
            auto* label = new QLabel(Labels[n], box);
            label->setBuddy(control);
            grid->addWidget(label, n, 0);
            grid->addWidget(control, n, 1);
        }
        column->addWidget(box);
    };
    column->setSpacing(2);
    group(QStringLiteral(" Custom Dates "), "gbCustomDates",
          {QStringLiteral("Date 1"), QStringLiteral("Date 2"), QStringLiteral("Date 3")}, [this](int N, QWidget* Box) {
              // Object names count from 1 and the array from 0, so edCustomDate1 is
              // edCustomDates[0]. The text and amount boxes follow the same scheme.
              auto* date = new TTaskDateBox(Box, QStringLiteral("edCustomDate%1").arg(N + 1), false);
              date->OnChange = [this] { Changed(); };
              edCustomDates[size_t(N)] = date;
              return static_cast<QWidget*>(date);
          });
    group(QStringLiteral(" Custom Text "), "gbCustomText",
          {QStringLiteral("Text 1"), QStringLiteral("Text 2"), QStringLiteral("Text 3")}, [this](int N, QWidget* Box) {
              auto* text = new QLineEdit(Box);
              text->setObjectName(QStringLiteral("edCustomText%1").arg(N + 1));
              text->setMaxLength(kCustomTextWidth);
              connect(text, &QLineEdit::textEdited, this, [this] { Changed(); });
              edCustomTexts[size_t(N)] = text;
              return static_cast<QWidget*>(text);
          });
    group(QStringLiteral(" Custom Amounts "), "gbCustomAmounts",
          {QStringLiteral("Paid"), QStringLiteral("Outstanding"), QStringLiteral("Other")},
          [this](int N, QWidget* Box) {
              QLineEdit* amount = numberBox(Box, "edCustomAmount");
              // Replaces the plain name given by numberBox with the numbered one, so that the
              // three boxes can be told apart.
              amount->setObjectName(QStringLiteral("edCustomAmount%1").arg(N + 1));
              // These amounts take no part in the amount rule: typing here only marks a change,
              // and the text is first turned into a number in RecordValues.
              connect(amount, &QLineEdit::textEdited, this, [this] { Changed(); });
              edCustomAmounts[size_t(N)] = amount;
              return static_cast<QWidget*>(amount);
          });
    column->addStretch(1);
    return custom;
}

QGroupBox* TFinanceTransEditorGeneralForm::buildContactAndResource(QWidget* Parent)
{
    auto* group = new QGroupBox(QStringLiteral(" Contact and Resource "), Parent);
    group->setObjectName(QStringLiteral("gbContactResource"));
    auto* row = new QHBoxLayout(group);
    // The frame's own contact button moves into this group; it was taken out of the header's grid
    // before this method was called.
    cbContact->setParent(group);
    row->addWidget(cbContact, 1);

    cbResource = new QToolButton(group);
    cbResource->setObjectName(QStringLiteral("cbResource"));
    // Splits the button in two: a click on its body opens the resource chooser, and the arrow
    // opens the menu.
    cbResource->setPopupMode(QToolButton::MenuButtonPopup);
    cbResource->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cbResource->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ResourceMenu = new QMenu(cbResource);
    actEditResource = ResourceMenu->addAction(QStringLiteral("Edit Resource"));
    actEditResource->setObjectName(QStringLiteral("actEditResource"));
    actLocateResource = ResourceMenu->addAction(QStringLiteral("Locate Resource"));
    actLocateResource->setObjectName(QStringLiteral("actLocateResource"));
    actClearResource = ResourceMenu->addAction(QStringLiteral("Clear Resource"));
    actClearResource->setObjectName(QStringLiteral("actClearResource"));
    cbResource->setMenu(ResourceMenu);
    connect(ResourceMenu, &QMenu::aboutToShow, this, [this] { updateResourceActions(); });
    connect(cbResource, &QToolButton::clicked, this, [this] { ChooseResourceClick(); });
    connect(actEditResource, &QAction::triggered, this, [this] { EditResource(); });
    connect(actLocateResource, &QAction::triggered, this, [this] { LocateResource(); });
    connect(actClearResource, &QAction::triggered, this, [this] { ClearResource(); });
    row->addWidget(cbResource, 1);
    return group;
}

// Derives the colours from the current theme: the panel is the button face shifted by -32, and the
// tab border is that panel colour shifted by a further -64. Each palette is copied and only its
// Window role replaced, so the other roles stay as they were.
void TFinanceTransEditorGeneralForm::colourTabs()
{
    const TColor face = ThemePalette.BtnFace;
    const TColor panel = ShiftColor(face, -32);
    QPalette details = PanelDetails->palette();
    details.setColor(QPalette::Window, ToQColor(panel));
    PanelDetails->setPalette(details);
    TabRow->SetBackgroundColor(face);
    TabRow->SetSelectedColor(ThemePalette.Window);
    TabRow->SetUnselectedColor(face);
    TabRow->SetTabBorderColor(ShiftColor(panel, -64));
    TabRow->SetTextColor(ThemePalette.WindowText);
    QPalette header = PanelHeader->palette();
    header.setColor(QPalette::Window, ToQColor(face));
    PanelHeader->setPalette(header);
}

// The colours are taken afresh at each show, so a theme changed since the window was built is
// picked up, and the Details tab is selected again.
void TFinanceTransEditorGeneralForm::showEvent(QShowEvent* Event)
{
    TTransEditorFrame::showEvent(Event);
    colourTabs();
    TabRow->SetTabIndex(0);
}

// ---- Loading

void TFinanceTransEditorGeneralForm::InitNewTransaction()
{
    // The frame prepares its own controls first; this window then puts in the current time and an
    // empty resource.
    TTransEditorFrame::InitNewTransaction();
    Updating = true;
    edTransDate->SetValue(Now());
    showResource(0);
    Updating = false;
    // The default values are not the user's work, so a new transaction starts out unmodified.
    SetModified(false);
}

// Does nothing for a negative id or without the data module. Otherwise the record is read
// completely before any control is touched, so a failed read leaves no half-filled window.
void TFinanceTransEditorGeneralForm::LoadTransaction()
{
    if (TransactionId < 0 || !dm)
        return;
    TGeneralRecord record;
    if (!LoadGeneralTransaction(*dm, TransactionId, record)) {
        // Cleared before the close is asked for, so that the window does not count as holding
        // unsaved changes.
        SetModified(false);
        CloseLater();
        return;
    }
    Updating = true;
    ShowFolder(record.FolderId);
    edDescription->setText(record.Description);
    edTransactionRef->setText(record.Reference);
    edItemReference->setText(record.ItemReference);
    // A date of 1 or less counts as no date and leaves the box as it was; the custom dates below
    // are treated the same way.
    if (record.TransDate > 1)
        edTransDate->SetValue(record.TransDate);
    for (int n = 0; n < 3; ++n) {
        if (record.CustomDates[size_t(n)] > 1)
            edCustomDates[size_t(n)]->SetValue(record.CustomDates[size_t(n)]);
        edCustomAmounts[size_t(n)]->setText(amountText(record.CustomAmounts[size_t(n)]));
        edCustomTexts[size_t(n)]->setText(record.CustomTexts[size_t(n)]);
    }
    // The stored amounts are taken as they are and no rule is run, so opening a record never
    // recalculates its figures, even if they do not agree with each other.
    FAmounts = record.Amounts;
    showAmounts();
    // A stored value outside the range is brought to the nearest end: 150 shows as 100, and a
    // later save would write 100.
    edImportance->setValue(std::clamp(record.Importance, 0, 100));
    showType(record.TransType > 0 ? record.TransType : 0);
    // A stored 0 stands for no colour. Any other value goes through an unsigned type, so a
    // negative number keeps its bits instead of being taken as a sign.
    edBackColor->SetColor(record.BackColor == 0 ? clNone : TColor(uint32_t(record.BackColor)));
    ShowFlag(record.FlagId);
    showResource(record.ResourceId);
    ShowContact(record.ContactId);
    Updating = false;
    SetModified(false);
}

// ---- Amounts

void TFinanceTransEditorGeneralForm::showAmounts(const QLineEdit* Typing)
{
    // Only the display is rounded: a unit cost of 3.333 shows with two decimals while FAmounts
    // keeps 3.333. The percentage has its own format and is not forced to two decimals.
    const struct {
        QLineEdit* Box;
        QString Text;
    } boxes[] = {{edQuantity, QString::number(FAmounts.Quantity)}, {edUnitCost, amountText(FAmounts.UnitCost)},
                 {edNetAmount, amountText(FAmounts.Net)},          {edTaxAmount, amountText(FAmounts.Tax)},
                 {edGrossAmount, amountText(FAmounts.Gross)},      {edTaxPerc, GeneralNumberText(FAmounts.Percent, QLocale())}};
    // The box being typed in keeps its text, since rewriting "12." with two decimals at once would
    // disturb the typing and move the cursor. With no box given, all six are rewritten.
    for (const auto& box : boxes)
        if (box.Box != Typing)
            box.Box->setText(box.Text);
}

// Stores the typed figure in FAmounts, lets the rule for that field adjust the others, and shows
// the result everywhere but in the box being typed in.
void TFinanceTransEditorGeneralForm::AmountTyped(TAmountField Field, const QString& Text)
{
    if (Updating)
        return;
    QLineEdit* typing = nullptr;
    switch (Field) {
    case TAmountField::Quantity: {
        bool ok = false;
        const int quantity = QLocale().toInt(Text.trimmed(), &ok);
        // Empty text, a lone sign or a number too large for an int counts as a quantity of 0.
        FAmounts.Quantity = ok ? quantity : 0;
        typing = edQuantity;
        break;
    }
    case TAmountField::UnitCost: FAmounts.UnitCost = amountOf(Text), typing = edUnitCost; break;
    case TAmountField::Net: FAmounts.Net = amountOf(Text), typing = edNetAmount; break;
    case TAmountField::Tax: FAmounts.Tax = amountOf(Text), typing = edTaxAmount; break;
    case TAmountField::Gross: FAmounts.Gross = amountOf(Text), typing = edGrossAmount; break;
    case TAmountField::Percent: FAmounts.Percent = amountOf(Text), typing = edTaxPerc; break;
    }
    // The fields the rule sets start no other rule.
    Updating = true;
    // The rule is told which field was typed, because that decides which of the others follow from
    // it. FAmounts must already hold the new figure here.
    ApplyAmountRule(FAmounts, Field);
    showAmounts(typing);
    Updating = false;
    Changed();
}

// ---- The type

void TFinanceTransEditorGeneralForm::showType(int Id)
{
    // Negative ids are stored as 0, which stands for no type.
    FTypeId = std::max(0, Id);
    QString name;
    if (dm && FTypeId > 0)
        dm->GetTypeName(dm->FinanceTransTypes.get(), FTypeId, name, true);
    // A type whose name cannot be found shows the prompt, yet FTypeId keeps the id, so saving does
    // not lose the stored type.
    cbType->setText(FTypeId > 0 && !name.isEmpty() ? name : kChooseTypeCaption);
}

// The first callback takes the user's choice; the second only reads the current type's caption
// again and does not mark a change.
void TFinanceTransEditorGeneralForm::FillTypeMenu(QMenu& Menu)
{
    FillFinanceListMenu(Menu, TFinanceList::Types, FTypeId, [this](int Id, const QString&) { ChooseType(Id); },
                        [this] { showType(FTypeId); });
}

void TFinanceTransEditorGeneralForm::ChooseType(int TypeId)
{
    showType(TypeId);
    Changed();
}

// Only the caption is refreshed after the list was edited. The transaction still holds the same
// type id, so it is not marked as changed.
void TFinanceTransEditorGeneralForm::EditTypes()
{
    if (dm && EditCategoryList(dm->FinanceTransTypes.get(), QStringLiteral("Finance Types"), true, false))
        showType(FTypeId);
}

// Replaces any reference already in the box. setText does not send textEdited, so the change has
// to be reported here.
void TFinanceTransEditorGeneralForm::GenerateOtherReference()
{
    edItemReference->setText(ReferenceOfTime(Now()));
    Changed();
}

// ---- The resource

bool TFinanceTransEditorGeneralForm::resourceRowExists(int Id) const
{
    // The tests run from left to right, so Locate is reached only with a positive id and an active
    // table. When it succeeds, it leaves the table on the found row, which showResource relies on.
    return Id > 0 && dm && dm->Resources && dm->Resources->GetActive() &&
           dm->Resources->Locate("id", TVariant::FromInteger(Id));
}

// Keeps the id even when its row is not found, so that a save writes it back unchanged; only the
// caption falls back to the prompt.
void TFinanceTransEditorGeneralForm::showResource(int Id)
{
    FResourceId = std::max(0, Id);
    // The caption is read from the row this call has just moved the table to, so nothing may move
    // the table in between.
    if (resourceRowExists(FResourceId))
        cbResource->setText(dm->Resources->GetAsWideString("Caption"));
    else
        cbResource->setText(kChooseResourceCaption);
}

// Locating and clearing need only a chosen resource; editing also needs a signed-in user with the
// right to edit resources.
void TFinanceTransEditorGeneralForm::updateResourceActions()
{
    const bool chosen = FResourceId > 0;
    actEditResource->setEnabled(chosen && dm && dm->SignedIn() && dm->HasPermission(kEditResources));
    actLocateResource->setEnabled(chosen);
    actClearResource->setEnabled(chosen);
}

void TFinanceTransEditorGeneralForm::ChooseResourceClick()
{
    // A negative answer leaves the resource and the amounts untouched.
    if (const int id = ChooseRecord(1500, 1502, QStringLiteral("Choose a Resource")); id >= 0)
        SetChosenResource(id);
}

// Returns false, with nothing changed, when the resource cannot be read. Otherwise its unit cost
// goes into the amounts before the new choice is shown.
bool TFinanceTransEditorGeneralForm::SetChosenResource(int ResourceId)
{
    const std::optional<TLineResource> resource = dm ? ResourceById(*dm, ResourceId) : std::nullopt;
    if (!resource)
        return false;
    Updating = true;
    ApplyResourceUnitCost(FAmounts, resource->UnitCost);
    showAmounts();
    Updating = false;
    // Compared before showResource stores the new id; afterwards the two would be equal and a
    // change could not be seen.
    const bool changed = ResourceId != FResourceId;
    showResource(ResourceId);
    if (changed)
        Changed();
    return true;
}

void TFinanceTransEditorGeneralForm::EditResource()
{
    // The conditions are tested here again, with the connection added, so that a call that does
    // not come through the menu is held to the same permission.
    if (!dm || !dm->Connected() || !dm->SignedIn() || !dm->HasPermission(kEditResources) || FResourceId <= 0)
        return;
    EditResourceRecord(FResourceId, QStringLiteral("Unable to edit this record because it no longer exists in the database."));
}

void TFinanceTransEditorGeneralForm::LocateResource()
{
    if (dm && FResourceId > 0)
        VisitResource(FResourceId, QStringLiteral("Resource cannot be found in the Resources section."));
}

// Takes away only the choice: the unit cost and the other amounts keep their values. Clearing when
// nothing was chosen does not mark a change.
void TFinanceTransEditorGeneralForm::ClearResource()
{
    const bool changed = FResourceId > 0;
    FResourceId = 0;
    cbResource->setText(kClearedResourceCaption);
    if (changed)
        Changed();
}

// ---- Saving

TGeneralRecord TFinanceTransEditorGeneralForm::RecordValues() const
{
    // Collects what a save would write without changing anything, so it can be called at any time
    // once the controls exist.
    TGeneralRecord record;
    record.TransactionId = TransactionId;
    record.FolderId = FolderId();
    record.Reference = edTransactionRef->text();
    record.Description = edDescription->text();
    record.ItemReference = edItemReference->text();
    record.TransDate = edTransDate->Value();
    for (int n = 0; n < 3; ++n) {
        record.CustomDates[size_t(n)] = edCustomDates[size_t(n)]->Value();
        record.CustomTexts[size_t(n)] = edCustomTexts[size_t(n)]->text();
        // Text that is not a number is saved as 0, the same as an empty box.
        record.CustomAmounts[size_t(n)] = amountOf(edCustomAmounts[size_t(n)]->text());
    }
    // Taken from the field and not from the boxes, whose text is rounded to two decimals; reading
    // them back would lose the finer digits.
    record.Amounts = FAmounts;
    record.Importance = edImportance->value();
    record.ContactId = ContactId();
    record.ResourceId = FResourceId;
    record.TransType = FTypeId;
    record.BackColor = int(edBackColor->Color());
    record.FlagId = FlagId();
    return record;
}

// The pending link is handed over with the record in one call, so the save can deal with both
// together. The data module must exist when this runs.
TSaveResult TFinanceTransEditorGeneralForm::WriteRows()
{
    TPendingLink link;
    link.OnSave = LinkOnSave;
    link.FromType = LinkFromType;
    link.FromId = LinkFromId;
    link.ToType = LinkToType;
    return SaveGeneralTransaction(*dm, RecordValues(), link);
}

void TFinanceTransEditorGeneralForm::RowsSaved(const TSaveResult& Result)
{
    // The link went in with the row; the frame must not add it again.
    if (Result.Linked) {
        // When the save reports no link, the flag keeps its value and the frame still sees the
        // link as pending.
        LinkOnSave = false;
        dm->RefreshAllRelatedLinks();
    }
}

// ---- Registration

QList<TFinanceTransEditorGeneralForm*> OpenFinanceGeneralEditors()
{
    // The search gives plain widgets, so each is checked for this class before it is listed; with
    // no such window open the list is empty.
    QList<TFinanceTransEditorGeneralForm*> editors;
    for (QWidget* window : ItemEditorsOf(kGeneralEditorClass))
        if (auto* editor = dynamic_cast<TFinanceTransEditorGeneralForm*>(window))
            editors << editor;
    return editors;
}

void RegisterFinanceGeneralEditor()
{
    // Each call of the factory makes a new window without an owner widget.
    RegisterItemEditor(kGeneralEditorClass, [] { return new TFinanceTransEditorGeneralForm; });
}
