// The sales and purchase transaction editor (see finance_trans_editor_form.h).
#include "sections/finance/transactions/finance_trans_editor_form.h"

#include "app/datamodule/dm.h"
#include "app/dialogs/edit_category_list.h"
#include "app/settings/list_files.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/colorchoice/color_choice_button.h"
#include "sections/finance/resources/tax_rates.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "sections/tasks/editor/task_date_box.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <limits>

namespace {

// Each placeholder goes to setMenuCaption on load and to StoredMenuCaption in HeaderValues. Both
// calls for one button must get the same constant, or the prompt could be taken for a real choice.
const QString kDespatchPlaceholder = QStringLiteral("Choose Type");
const QString kPaymentMethodPlaceholder = QStringLiteral("Payment Method");
const QString kPaymentStatusPlaceholder = QStringLiteral("Choose Payment Status");

// Indexed by the sc column numbers, like kColumnCaptions below. A new column needs an entry at the
// same position in both tables.
const struct {
    int Width;
    bool Right;
} kColumnLayout[kSalesColumnCount] = {{35, false}, {40, false}, {57, false}, {75, false}, {50, false},
                                      {70, false}, {30, true},  {60, true},  {56, true},  {60, true},
                                      {45, true},  {65, true},  {40, false}};

const char* const kColumnCaptions[kSalesColumnCount] = {"Num",         "Type", "Category", "Resource ID", "Name",
                                                        "Description", "Qty",  "Unit Cost", "Tax%",       "Net Price",
                                                        "Tax",         "Gross Price", "Color"};

// The lines of a list file of the Defaults folder, else Defaults.
QStringList listOrDefaults(const QString& FileName, const QStringList& Defaults)
{
    // A list file that reads successfully replaces the defaults as a whole, with no merging.
    // Without a data module the file is not tried at all.
    QStringList lines;
    if (dm && ReadListFile(QDir(dm->DefaultsFolder()).filePath(FileName), lines))
        return lines;
    return Defaults;
}

}  // namespace

// ---- The lines model

TSalesLinesModel::TSalesLinesModel(QObject* Parent) : TTransLinesModel(kSalesColumnCount, Parent) {}

QString TSalesLinesModel::ColumnCaption(int Column)
{
    return Column >= 0 && Column < kSalesColumnCount ? QString::fromLatin1(kColumnCaptions[Column]) : QString();
}

bool TSalesLinesModel::ColumnEditable(int Column)
{
    // These are the columns changed by typing, and EditLineCell must have a case for each of them.
    // Type, category and tax rate change through menus instead, and the remaining columns have no
    // direct input.
    return Column == scResourceId || Column == scDescription || Column == scQty || Column == scUnitCost;
}

// Row is a position in FLines, and so is the number shown in scNum, which is counted from 1 and
// not stored. The names come from the line itself, so code that changes a type or category id must
// set its name too.
QString TSalesLinesModel::CellText(int Row, int Column) const
{
    if (Row < 0 || Row >= int(FLines.size()))
        return QString();
    const TSalesLineData& line = FLines[size_t(Row)];
    const QLocale locale;
    switch (Column) {
    case scNum: return QString::number(Row + 1);
    case scType: return line.TypeName;
    case scCategory: return line.CategoryName;
    case scResourceId: return line.ResourceSerial;
    case scName: return line.ResourceName;
    case scDescription: return line.Description;
    case scQty: return QString::number(line.Quantity);
    case scUnitCost: return GeneralNumberText(line.UnitCost, locale);
    case scTaxPercent: return GeneralNumberText(line.TaxPercent, locale);
    case scNet: return GeneralNumberText(line.Net, locale);
    case scTax: return GeneralNumberText(line.Tax, locale);
    case scGross: return GeneralNumberText(line.Gross, locale);
    case scColor: return QString::number(line.Color);
    default: return QString();
    }
}

bool TSalesLinesModel::ColumnHasIcon(int Column) const
{
    // CellClickMessage tells a click on the icon from one beside it only for Resource ID and Tax%.
    // Type and Category react to a click anywhere in the cell.
    return Column == scType || Column == scCategory || Column == scResourceId || Column == scTaxPercent;
}

bool TSalesLinesModel::ColumnShaded(int Column) const
{
    // The last test covers Net, Tax, Gross and the hidden Color column, so a column added after
    // scNet becomes shaded without further change.
    return Column == scNum || Column == scName || Column >= scNet;
}

// Relies on the columns from Qty to Gross being contiguous, which are positions 6 to 11 of the
// caption table.
bool TSalesLinesModel::ColumnRightAligned(int Column) const { return Column >= scQty && Column <= scGross; }

void TSalesLinesModel::SetLines(std::vector<TSalesLineData> Lines)
{
    // The vector is replaced inside a callback handed to the base class, which therefore controls
    // when the change happens relative to its own reset work. Append does the same for a single
    // line.
    ResetLines([&] { FLines = std::move(Lines); });
}

void TSalesLinesModel::Append(const TSalesLineData& Line)
{
    AppendLineWith([&] { FLines.push_back(Line); });
}

// ---- Creating

namespace {

// A free function, because the result is an argument of the base class constructor and is needed
// before any member of the form exists.
TTransEditorMember salesMember()
{
    TTransEditorMember member;
    member.Caption = QStringLiteral("Add/Edit Transaction");
    member.SettingsSection = QStringLiteral("FinanceTransEditorForm");
    member.HelpTopic = QStringLiteral("Introduction to Finance");
    member.NewFolderType = kGeneralFolderType;
    member.ContactCaption = QStringLiteral("Choose Customer from Contacts");
    member.ClearedContactCaption = QStringLiteral("Choose Customer from Contacts");
    member.ContactChooserLabel = QStringLiteral("Choose a Contact");
    member.HasGrid = true;
    return member;
}

// Lists the editors made by the registered factory without owning them. A QPointer turns null when
// its editor is destroyed, so readers must skip null entries.
QList<QPointer<TFinanceTransEditorForm>>& madeEditors()
{
    static QList<QPointer<TFinanceTransEditorForm>> editors;
    return editors;
}

}  // namespace

// The order of the steps matters. The header comes first because it creates edAmountPaid,
// smiTransKind and the pictures. The model must exist before buildTotals, which ends in
// UpdateTotals and so reads both the lines and the amount paid.
TFinanceTransEditorForm::TFinanceTransEditorForm(QWidget* Owner) : TTransEditorFrame(salesMember(), Owner)
{
    setObjectName(QStringLiteral("FinanceTransEditorForm"));
    setMinimumSize(730, 494);
    resize(760, 520);
    buildSalesHeader();
    FModel = new TSalesLinesModel(this);
    // Text typed in a cell is routed to EditLineCell, where a change to one value can also update
    // the rest of the line, the totals and the modified state.
    FModel->OnEdited = [this](int Row, int Column, const QString& Text) { EditLineCell(Row, Column, Text); };
    vstTrans->setModel(FModel);
    // Each edit of a cell takes no more than its column holds.
    vstTrans->setItemDelegate(new TLineCellDelegate(
        [](int Column) { return Column == scDescription ? kDescriptionWidth : Column == scResourceId ? 250 : 40; },
        vstTrans));
    vstTrans->setIconSize(QSize(12, 12));
    // Has to follow setModel, since the header has no sections to resize or hide until the view
    // has a model.
    for (int column = 0; column < kSalesColumnCount; ++column)
        vstTrans->header()->resizeSection(column, kColumnLayout[column].Width);
    // The colour column is hidden rather than left out, so the column numbers still match the
    // model and both tables.
    vstTrans->header()->setSectionHidden(scColor, true);
    buildTotals();
    readLists();
    // Gives the header a provisional look. Its caption is cleared on the next line because the
    // real kind is not known yet; showEvent applies the look of FinanceType later.
    ApplyTransactionLook(TransactionLookOf(10));
    smiTransKind->clear();
    LoadWindowPlacement();
    SetModified(false);
}

// Nothing is freed by hand: the widgets and the model have Qt parents, which delete them.
TFinanceTransEditorForm::~TFinanceTransEditorForm() = default;

// Fills columns 2 to 4 of the frame's header grid, plus row 5 of columns 0 and 1 for the kind
// caption and pictures. The payment panel spans rows 3 to 5, and the address panel spans all six
// rows of column 4.
void TFinanceTransEditorForm::buildSalesHeader()
{
    const auto label = [this](const QString& Text, QWidget* Buddy) {
        auto* caption = new QLabel(Text, PanelHeader);
        caption->setBuddy(Buddy);
        return caption;
    };
    auto* pictures = new QHBoxLayout;
    smiTransKind = new QLabel(PanelHeader);
    smiTransKind->setObjectName(QStringLiteral("smiTransKind"));
    QFont bold = smiTransKind->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    smiTransKind->setFont(bold);
    pictures->addWidget(smiTransKind);
    // The object names repeat the strings that ApplyTransactionLook compares with KindPicture. All
    // three pictures start hidden, and that method decides which one shows.
    const struct {
        QLabel** Label;
        const char* Name;
        int Image;
    } images[] = {{&ImageGeneral, "ImageGeneral", 547}, {&ImageSale, "ImageSale", 548}, {&ImagePurchase, "ImagePurchase", 545}};
    for (const auto& image : images) {
        *image.Label = new QLabel(PanelHeader);
        (*image.Label)->setObjectName(QString::fromLatin1(image.Name));
        (*image.Label)->setPixmap(SmallListIcon(image.Image).pixmap(32, 32));
        (*image.Label)->setVisible(false);
        pictures->addWidget(*image.Label);
    }
    pictures->addStretch(1);
    HeaderGrid->addLayout(pictures, 5, 0, 1, 2);

    edTransDate = new TTaskDateBox(PanelHeader, QStringLiteral("edTransDate"), false);
    edTransDate->OnChange = [this] { Changed(); };
    HeaderGrid->addWidget(label(QStringLiteral("Transaction Date"), edTransDate), 0, 2);
    HeaderGrid->addWidget(edTransDate, 0, 3);
    edCustomDate1 = new TTaskDateBox(PanelHeader, QStringLiteral("edCustomDate1"), false);
    edCustomDate1->OnChange = [this] { Changed(); };
    HeaderGrid->addWidget(label(QStringLiteral("Dispatch Date"), edCustomDate1), 1, 2);
    HeaderGrid->addWidget(edCustomDate1, 1, 3);

    // The text of such a button is also the value that gets saved: HeaderValues reads it back with
    // text(). Code that changes the caption therefore changes the stored field.
    const auto menuButton = [this](const char* Name, const QString& Placeholder) {
        auto* button = new QToolButton(PanelHeader);
        button->setObjectName(QString::fromLatin1(Name));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setText(Placeholder);
        button->setMenu(new QMenu(button));
        return button;
    };
    smiDespatchMethod = menuButton("smiDespatchMethod", kDespatchPlaceholder);
    // The menu is rebuilt each time it opens, so the default mark follows the current text of the
    // button.
    connect(smiDespatchMethod->menu(), &QMenu::aboutToShow, this, [this] {
        fillMethodMenu(*smiDespatchMethod->menu(), DespatchMethods, smiDespatchMethod,
                       [this](const QString& Text) { ChooseDespatchMethod(Text); });
    });
    HeaderGrid->addWidget(label(QStringLiteral("Dispatch Method"), smiDespatchMethod), 2, 2);
    HeaderGrid->addWidget(smiDespatchMethod, 2, 3);

    auto* payment = new QWidget(PanelHeader);
    payment->setObjectName(QStringLiteral("PanelPaymentDetails"));
    auto* paymentGrid = new QGridLayout(payment);
    paymentGrid->setContentsMargins(0, 0, 0, 0);
    auto* paymentCaption = new QLabel(QStringLiteral(" Payment Details "), payment);
    paymentCaption->setFont(bold);
    paymentGrid->addWidget(paymentCaption, 0, 0, 1, 2);
    edAmountPaid = new QDoubleSpinBox(payment);
    edAmountPaid->setObjectName(QStringLiteral("edAmountPaid"));
    // A QDoubleSpinBox runs from 0 to 99.99 by default and clamps whatever lies outside, so an
    // amount of 150 would become 99.99 without this wider range. Negative amounts are accepted,
    // and values are rounded to two decimals.
    edAmountPaid->setRange(-1e12, 1e12);
    edAmountPaid->setDecimals(2);
    edAmountPaid->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edAmountPaid->setAlignment(Qt::AlignRight);
    // valueChanged also fires when code calls setValue. Updating tells the two cases apart: while
    // it is set, the code making the change refreshes the totals and sets the modified state
    // itself.
    connect(edAmountPaid, &QDoubleSpinBox::valueChanged, this, [this] {
        if (Updating)
            return;
        Updating = true;
        UpdateTotals();
        Updating = false;
        SetModified(true);
    });
    paymentGrid->addWidget(new QLabel(QStringLiteral("Amount Paid"), payment), 1, 0);
    paymentGrid->addWidget(edAmountPaid, 1, 1);
    edAmountOutstanding = new QLineEdit(payment);
    edAmountOutstanding->setObjectName(QStringLiteral("edAmountOutstanding"));
    edAmountOutstanding->setReadOnly(true);
    edAmountOutstanding->setAlignment(Qt::AlignRight);
    paymentGrid->addWidget(new QLabel(QStringLiteral("Amount Outstanding"), payment), 2, 0);
    paymentGrid->addWidget(edAmountOutstanding, 2, 1);
    edPaymentReference = new QLineEdit(payment);
    edPaymentReference->setObjectName(QStringLiteral("edPaymentReference"));
    edPaymentReference->setMaxLength(kItemReferenceWidth);
    // textEdited fires only for input by the user, so the setText in LoadTransaction does not pass
    // through here.
    connect(edPaymentReference, &QLineEdit::textEdited, this, [this] { Changed(); });
    paymentGrid->addWidget(new QLabel(QStringLiteral("Payment Reference"), payment), 3, 0);
    paymentGrid->addWidget(edPaymentReference, 3, 1);
    smiPaymentStatus = menuButton("smiPaymentStatus", kPaymentStatusPlaceholder);
    QMenu* status = smiPaymentStatus->menu();
    const char* const statuses[] = {"Not Paid", "Paid in Full", "Partially Paid"};
    // The position n is passed on, not the caption, so the entries must stay in the order that
    // ChoosePaymentStatus uses. There, 1 is the status that fills in the amount paid.
    for (int n = 0; n < 3; ++n)
        connect(status->addAction(QString::fromLatin1(statuses[n])), &QAction::triggered, this,
                [this, n] { ChoosePaymentStatus(n); });
    paymentGrid->addWidget(smiPaymentStatus, 4, 0);
    smiPaymentMethod = menuButton("smiPaymentMethod", kPaymentMethodPlaceholder);
    connect(smiPaymentMethod->menu(), &QMenu::aboutToShow, this, [this] {
        fillMethodMenu(*smiPaymentMethod->menu(), PaymentMethods, smiPaymentMethod,
                       [this](const QString& Text) { ChoosePaymentMethod(Text); });
    });
    paymentGrid->addWidget(smiPaymentMethod, 4, 1);
    HeaderGrid->addWidget(payment, 3, 2, 3, 2);

    auto* address = new QWidget(PanelHeader);
    address->setObjectName(QStringLiteral("PanelContactAddress"));
    auto* addressLayout = new QVBoxLayout(address);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->setSpacing(0);
    auto* addressCaption = new QLabel(QStringLiteral(" Contact Address "), address);
    addressCaption->setFont(bold);
    addressLayout->addWidget(addressCaption);
    edContactAddress = new QPlainTextEdit(address);
    edContactAddress->setObjectName(QStringLiteral("edContactAddress"));
    edContactAddress->setReadOnly(true);
    edContactAddress->setFixedHeight(84);
    addressLayout->addWidget(edContactAddress);
    AddressTabs = new TvelmTabset(address);
    AddressTabs->setObjectName(QStringLiteral("AddressTabs"));
    // The order of the tabs must match the kinds array in showAddress, which turns the tab index
    // into a field name prefix.
    for (const char* caption : {"&Business", "&Home", "&Other"})
        AddressTabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    AddressTabs->SetTabStyle(tsSingleSlant);
    AddressTabs->SetTabPosition(pBottom);
    AddressTabs->setFixedHeight(24);
    // Set before OnChange is assigned, so selecting the first tab here cannot trigger showAddress.
    AddressTabs->SetTabIndex(0);
    // The handler ignores its arguments and queues the call, so showAddress reads TabIndex() after
    // the tabset has finished its change. With the form as context object, Qt drops the queued
    // call if the form is destroyed first.
    AddressTabs->OnChange = [this](TvelmTabset*, int, bool&) { QMetaObject::invokeMethod(this, [this] { showAddress(); }, Qt::QueuedConnection); };
    addressLayout->addWidget(AddressTabs);
    address->setMinimumWidth(220);
    HeaderGrid->addWidget(address, 0, 4, 6, 1);
    HeaderGrid->setColumnStretch(3, 1);
    HeaderGrid->setColumnStretch(4, 1);
}

void TFinanceTransEditorForm::buildTotals()
{
    auto* totals = new QHBoxLayout;
    totals->addStretch(1);
    const auto total = [this, totals](const char* Name, const QString& Caption) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(Name));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(100);
        totals->addWidget(new QLabel(Caption, this));
        totals->addWidget(edit);
        return edit;
    };
    edTotalOrderCost = total("edTotalOrderCost", QStringLiteral("Total Order Cost"));
    edTotalTax = total("edTotalTax", QStringLiteral("Total Tax"));
    edOrderTotal = total("edOrderTotal", QStringLiteral("Order Total"));
    BodyLayout->addLayout(totals);
    // Needs the three fields above as well as edAmountOutstanding from buildSalesHeader, because
    // UpdateTotals writes to all four.
    UpdateTotals();
}

// The two method lists are read once, when the form is built, so a change to their files shows up
// only in editors opened later. The tax rates are read again whenever their menu is filled.
void TFinanceTransEditorForm::readLists()
{
    DespatchMethods = listOrDefaults(QStringLiteral("Despatch Methods.txt"),
                                     {QStringLiteral("Standard Post"), QStringLiteral("Post Air Mail"),
                                      QStringLiteral("Courier"), QStringLiteral("Registered Post"),
                                      QStringLiteral("Delivered By Hand"), QStringLiteral("By Email"),
                                      QStringLiteral("By Collection")});
    PaymentMethods = listOrDefaults(QStringLiteral("Payment Methods.txt"),
                                    {QStringLiteral("Cash"), QStringLiteral("Cheque"), QStringLiteral("Credit Card"),
                                     QStringLiteral("Debit Card"), QStringLiteral("Payment Processor"),
                                     QStringLiteral("Other")});
    TaxRates.clear();
    if (!dm || !LoadTaxRateLines(TaxRatesFilePath(dm->DefaultsFolder()), TaxRates))
        TaxRates = DefaultTaxRateLines();
}

// ---- The kind and its look

void TFinanceTransEditorForm::SetTransactionKind(const TTransactionLook& Look)
{
    // Only the kind and the contact captions change here; the colours and the picture follow in
    // showEvent. HeaderValues and LoadTransaction take the kind from FinanceType, so it must be
    // set before loading or saving. An empty contact caption keeps the present one.
    FinanceType = Look.Kind;
    if (!Look.ContactCaption.isEmpty())
        SetContactCaptions(Look.ContactCaption, Look.ContactCaption);
}

void TFinanceTransEditorForm::ApplyTransactionLook(const TTransactionLook& Look)
{
    // A look of kind 0 leaves the header as it is, so the previous colour, caption and picture
    // stay.
    if (Look.Kind == 0)
        return;
    // Starts from the panel's own palette, so only the Window role changes and the other colours
    // are kept.
    QPalette header = PanelHeader->palette();
    header.setColor(QPalette::Window, QColor(Look.HelpPanelRed, Look.HelpPanelGreen, Look.HelpPanelBlue));
    PanelHeader->setPalette(header);
    smiTransKind->setText(Look.KindMenuCaption);
    // At most one of the three comparisons can be true. A KindPicture with another name hides all
    // the pictures.
    ImageGeneral->setVisible(Look.KindPicture == QLatin1String("ImageGeneral"));
    ImageSale->setVisible(Look.KindPicture == QLatin1String("ImageSale"));
    ImagePurchase->setVisible(Look.KindPicture == QLatin1String("ImagePurchase"));
}

void TFinanceTransEditorForm::showEvent(QShowEvent* Event)
{
    TTransEditorFrame::showEvent(Event);
    // The look of the data module may have repainted the header.
    ApplyTransactionLook(TransactionLookOf(FinanceType));
    // The theme colours are read on each show rather than once in the constructor, so a theme
    // changed in between is picked up the next time the form appears.
    const TColor face = ThemePalette.BtnFace;
    AddressTabs->SetBackgroundColor(face);
    AddressTabs->SetSelectedColor(ThemePalette.Window);
}

// ---- Loading

void TFinanceTransEditorForm::setMenuCaption(QToolButton* Button, const QString& Stored, const QString& Placeholder)
{
    Button->setText(ShownMenuCaption(Stored, Placeholder));
}

void TFinanceTransEditorForm::InitNewTransaction()
{
    // The base class prepares its own part first. Updating is set only for the fields handled
    // here, and clearing the modified state comes last so that a new transaction starts out
    // unmodified.
    TTransEditorFrame::InitNewTransaction();
    Updating = true;
    edTransDate->SetValue(Now());
    FModel->SetLines({});
    UpdateTotals();
    Updating = false;
    SetModified(false);
}

// Reads the whole transaction into local variables before touching any widget, so a failed load
// leaves no mixture of old and new values. The widgets are then filled under Updating, and the
// modified state is cleared at the end.
void TFinanceTransEditorForm::LoadTransaction()
{
    if (TransactionId < 0 || !dm)
        return;
    TSalesHeader header;
    header.FinanceType = FinanceType;
    std::vector<TSalesLineData> lines;
    // On failure the form is marked unmodified and asked to close later, and the rest of the
    // method is skipped.
    if (!LoadSalesTransaction(*dm, TransactionId, header, lines)) {
        SetModified(false);
        CloseLater();
        return;
    }
    Updating = true;
    ShowFolder(header.FolderId);
    edTransactionRef->setText(header.Reference);
    // A value of 1 or less counts as no date: a stored 0 leaves the box as it was, while 45000 is
    // shown. The dispatch date below follows the same rule.
    if (header.TransDate > 1)
        edTransDate->SetValue(header.TransDate);
    if (header.DispatchDate > 1)
        edCustomDate1->SetValue(header.DispatchDate);
    // A stored 0 means no colour and becomes clNone. Other values pass through uint32_t, which
    // keeps the bit pattern of a negative int, as the counterpart of the int conversion in
    // HeaderValues.
    edBackColor->SetColor(header.BackColor == 0 ? clNone : TColor(uint32_t(header.BackColor)));
    ShowFlag(header.FlagId);
    edPaymentReference->setText(header.PaymentReference);
    // This can fire valueChanged while the model still holds the previous lines. Updating
    // suppresses that handler, and the totals are computed once after SetLines.
    edAmountPaid->setValue(header.AmountPaid);
    setMenuCaption(smiDespatchMethod, header.DespatchMethod, kDespatchPlaceholder);
    setMenuCaption(smiPaymentMethod, header.PaymentMethod, kPaymentMethodPlaceholder);
    setMenuCaption(smiPaymentStatus, header.PaymentStatus, kPaymentStatusPlaceholder);
    // Must come before showAddress, which takes the contact from ContactId() and not from the
    // header.
    ShowContact(header.ContactId);
    edContactAddress->clear();
    if (ContactRowExists(header.ContactId)) {
        AddressTabs->SetTabIndex(0);
        // Called directly so that the address is there at once; the OnChange handler would only
        // deliver it through the event queue.
        showAddress();
    }
    FModel->SetLines(std::move(lines));
    // Has to follow both the amount paid and the lines, since the totals are derived from the two
    // together.
    UpdateTotals();
    Updating = false;
    SetModified(false);
}

// ---- Totals

TSalesTotals TFinanceTransEditorForm::Totals() const { return SalesTotals(FModel->Lines(), edAmountPaid->value()); }

// Recomputes everything from the lines and the amount paid. The four fields are display only and
// are never read back, so each change to a quantity, cost, tax rate or payment must be followed by
// this call.
void TFinanceTransEditorForm::UpdateTotals()
{
    const TSalesTotals totals = Totals();
    const QLocale locale;
    // Two decimals in the default locale, so 1234.5 reads 1,234.50 under US English settings. The
    // rounding affects the text only, not the values in the lines.
    edTotalOrderCost->setText(locale.toString(totals.Net, 'f', 2));
    edTotalTax->setText(locale.toString(totals.Tax, 'f', 2));
    edOrderTotal->setText(locale.toString(totals.Gross, 'f', 2));
    edAmountOutstanding->setText(locale.toString(totals.Outstanding, 'f', 2));
}

// ---- Header commands

void TFinanceTransEditorForm::fillMethodMenu(QMenu& Menu, const QStringList& Methods, QToolButton* Button,
                                             const std::function<void(const QString&)>& Choose)
{
    // Also deletes the actions the menu owns, along with their connections, so reopening the menu
    // does not pile up handlers.
    Menu.clear();
    for (const QString& method : Methods) {
        if (method.isEmpty())
            continue;
        // Only the label goes through MenuItemText. The tooltip, the comparison with the button
        // and the handler use the raw method text, so it is the raw text that reaches the button
        // and the saved header.
        QAction* item = Menu.addAction(MenuItemText(method));
        item->setToolTip(method);
        if (method == Button->text())
            Menu.setDefaultAction(item);
        // Choose and method are captured by value, because the action outlives this call and the
        // references passed to it.
        connect(item, &QAction::triggered, this, [Choose, method] { Choose(method); });
    }
}

void TFinanceTransEditorForm::ChooseDespatchMethod(const QString& Text)
{
    smiDespatchMethod->setText(Text);
    SetModified(true);
}

void TFinanceTransEditorForm::ChoosePaymentMethod(const QString& Text)
{
    smiPaymentMethod->setText(Text);
    SetModified(true);
}

void TFinanceTransEditorForm::ChoosePaymentStatus(int Status)
{
    static const char* const captions[] = {"Not Paid", "Paid In Full", "Partially Paid"};
    if (Status < 0 || Status > 2)
        return;
    smiPaymentStatus->setText(QString::fromLatin1(captions[Status]));
    // Paid in full copies the present gross total into the amount paid: with a gross of 120, the
    // box becomes 120.00. Updating keeps the valueChanged handler out, and UpdateTotals below
    // refreshes the outstanding amount. The copy is made once; lines edited later do not alter the
    // amount paid.
    if (Status == 1) {
        Updating = true;
        edAmountPaid->setValue(Totals().Gross);
        Updating = false;
    }
    UpdateTotals();
    SetModified(true);
}

void TFinanceTransEditorForm::SelectAddressTab(int Index)
{
    AddressTabs->SetTabIndex(Index);
    // Shows the address immediately, without waiting for the call that a tab change queues.
    showAddress();
}

void TFinanceTransEditorForm::showAddress()
{
    // Cleared before the contact is checked, so that with no contact the box is empty rather than
    // showing the previous address.
    edContactAddress->clear();
    if (!ContactRowExists(ContactId()))
        return;
    static const char* const kinds[] = {"Business", "Home", "Other"};
    // Keeps the index within the kinds array even if the tabset reports no selection: -1 becomes
    // 0, the business address.
    const int tab = std::clamp(AddressTabs->TabIndex(), 0, 2);
    const QString kind = QString::fromLatin1(kinds[tab]);
    QStringList lines;
    // Field names are put together from the tab and the part, so tab 1 with City reads
    // HomeAddressCity. An empty part still takes a line, which keeps the rows in fixed positions.
    for (const char* part : {"Street", "City", "State", "PostalCode", "Country"})
        lines << dm->Contacts->GetAsWideString((kind + QStringLiteral("Address") + QString::fromLatin1(part)).toStdString());
    edContactAddress->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFinanceTransEditorForm::ContactChosen(int)
{
    // A newly chosen contact starts on the business address, whichever tab was open for the
    // previous one.
    AddressTabs->SetTabIndex(0);
    showAddress();
}

// ---- Lines

int TFinanceTransEditorForm::LineCount() const { return int(FModel->Lines().size()); }
// The index must be valid: at() throws for a row outside the vector, and a negative row turns into
// a huge size_t and throws as well. The same holds for the other accessors that use at().
bool TFinanceTransEditorForm::LineDeleted(int Row) const { return FModel->Lines().at(size_t(Row)).Deleted; }
int TFinanceTransEditorForm::LineStoredId(int Row) const { return FModel->Lines().at(size_t(Row)).Id; }
bool TFinanceTransEditorForm::LineHasContentAt(int Row) const { return LineHasContent(FModel->Lines().at(size_t(Row))); }

void TFinanceTransEditorForm::AppendLine()
{
    TSalesLineData line;
    // A new line takes the background colour that the transaction has at this moment.
    line.Color = int(edBackColor->Color());
    FModel->Append(line);
}

// The line is only flagged and stays in the vector. Row numbers therefore remain valid, and
// WriteRows still passes the line with its stored id to SaveSalesTransaction.
void TFinanceTransEditorForm::MarkLineDeleted(int Row) { FModel->Lines().at(size_t(Row)).Deleted = true; }

// Applies typed text to one line, then repaints it, refreshes the totals and marks the form
// modified. An invalid row or a column that takes no typing returns before any of that.
void TFinanceTransEditorForm::EditLineCell(int Row, int Column, const QString& Text)
{
    if (Row < 0 || Row >= LineCount())
        return;
    TSalesLineData& line = FModel->Lines()[size_t(Row)];
    switch (Column) {
    case scResourceId: {
        // An unknown serial, or a missing data module, gives a null resource, but the typed text
        // is still handed on. The pointer refers to the local optional and is valid only during
        // the call.
        const std::optional<TLineResource> found = dm ? ResourceBySerial(*dm, Text) : std::nullopt;
        SetLineSerialText(line, Text, found ? &*found : nullptr);
        break;
    }
    case scDescription: line.Description = Text.left(kDescriptionWidth); break;
    case scQty: SetLineQuantityText(line, Text); break;
    case scUnitCost: SetLineUnitCostText(line, Text); break;
    default: return;
    }
    LineChanged(Row);
    // A description has no effect on the amounts, so the totals are left alone for it.
    if (Column != scDescription)
        UpdateTotals();
    SetModified(true);
}

// Puts a resource on the focused line. Returns false and changes nothing if there is no focused
// line, no data module or no resource with this id.
bool TFinanceTransEditorForm::SetChosenResource(int ResourceId)
{
    const int row = FocusedLine();
    if (row < 0 || !dm)
        return false;
    const std::optional<TLineResource> resource = ResourceById(*dm, ResourceId);
    if (!resource)
        return false;
    SetLineResource(FModel->Lines()[size_t(row)], *resource);
    LineChanged(row);
    UpdateTotals();
    SetModified(true);
    return true;
}

void TFinanceTransEditorForm::openResourceChooser()
{
    // Checked before the dialog opens, so the user is not asked to choose a resource that no line
    // could take. A negative id from the chooser counts as no choice.
    if (FocusedLine() < 0)
        return;
    if (const int id = ChooseRecord(1500, 1502, QStringLiteral("Choose a Resource")); id >= 0)
        SetChosenResource(id);
}

void TFinanceTransEditorForm::FillTaxRateMenu(QMenu& Menu)
{
    Menu.clear();
    // The rates are loaded afresh each time, so changes made through Edit Tax Rates appear the
    // next time the menu is filled. If loading fails, the defaults replace whatever the list
    // holds.
    TaxRates.clear();
    if (!dm || !LoadTaxRateLines(TaxRatesFilePath(dm->DefaultsFolder()), TaxRates))
        TaxRates = DefaultTaxRateLines();
    QAction* edit = Menu.addAction(QStringLiteral("Edit Tax Rates"));
    edit->setToolTip(QStringLiteral("Edit Tax Rates"));
    // The data module and the action are looked up at the click, not when the menu is built, and
    // nothing happens if either is missing.
    connect(edit, &QAction::triggered, this, [] {
        if (QAction* rates = dm ? dm->Action(QStringLiteral("actEditTaxRates")) : nullptr)
            rates->trigger();
    });
    Menu.addSeparator();
    for (const QString& line : TaxRates) {
        if (line.isEmpty())
            continue;
        QAction* item = Menu.addAction(MenuItemText(line));
        item->setToolTip(line);
        connect(item, &QAction::triggered, this, [this, line] { ChooseTaxRateLine(line); });
    }
}

void TFinanceTransEditorForm::ChooseTaxRateLine(const QString& Line)
{
    double rate = 0;
    const int row = FocusedLine();
    // The rate is applied only if the text parses and the focused cell is still in the Tax%
    // column. SetLineTaxRate then works on the whole line, which is why both the line and the
    // totals are refreshed.
    if (TaxRateOfMenuLine(Line, rate) && row >= 0 && FocusedColumn() == scTaxPercent) {
        SetLineTaxRate(FModel->Lines()[size_t(row)], rate);
        LineChanged(row);
        UpdateTotals();
    }
    SetModified(true);
}

void TFinanceTransEditorForm::FillTypeMenu(QMenu& Menu)
{
    // Passes the type chosen last in this editor, which ChooseLineType keeps in FLastTypeId. The
    // category menu passes 0, as no such choice is kept for categories.
    FillFinanceListMenu(Menu, TFinanceList::Types, FLastTypeId,
                        [this](int Id, const QString& Name) { ChooseLineType(Id, Name); });
}

void TFinanceTransEditorForm::ChooseLineType(int TypeId, const QString& Name)
{
    FLastTypeId = TypeId;
    const int row = FocusedLine();
    if (row >= 0 && FocusedColumn() == scType) {
        TSalesLineData& line = FModel->Lines()[size_t(row)];
        // The id and the name change together, because CellText shows the name without looking it
        // up from the id.
        line.TransType = TypeId;
        line.TypeName = Name;
        LineChanged(row);
    }
    SetModified(true);
}

void TFinanceTransEditorForm::FillCategoryMenu(QMenu& Menu)
{
    FillFinanceListMenu(Menu, TFinanceList::Categories, 0,
                        [this](int Id, const QString& Name) { ChooseLineCategory(Id, Name); });
}

void TFinanceTransEditorForm::ChooseLineCategory(int CategoryId, const QString& Name)
{
    const int row = FocusedLine();
    if (row >= 0 && FocusedColumn() == scCategory) {
        TSalesLineData& line = FModel->Lines()[size_t(row)];
        line.TransCategory = CategoryId;
        line.CategoryName = Name;
        LineChanged(row);
    }
    SetModified(true);
}

// Maps a cell to the message that HandleGridMessage acts on. The resource chooser and the rate
// menu need a click on the icon, while the type and category menus open from the whole cell. The
// typed columns Description, Qty and Unit Cost return 0, and the rest return -1.
int TFinanceTransEditorForm::CellClickMessage(const QModelIndex& Cell, bool OnIcon) const
{
    switch (Cell.column()) {
    case scType: return gmTypeMenu;
    case scCategory: return gmCategoryMenu;
    case scResourceId: return OnIcon ? gmLineChooser : -1;
    case scTaxPercent: return OnIcon ? gmRateMenu : -1;
    case scDescription:
    case scQty:
    case scUnitCost: return 0;
    default: return -1;
    }
}

void TFinanceTransEditorForm::HandleGridMessage(int Message, const QModelIndex&)
{
    switch (Message) {
    case gmLineChooser: openResourceChooser(); break;
    // The filler is passed as a callback instead of a finished menu, so each run builds its
    // entries from the current lists.
    case gmTypeMenu: RunGridMenu(QStringLiteral("pmTypes"), [this](QMenu& Menu) { FillTypeMenu(Menu); }); break;
    case gmRateMenu: RunGridMenu(QStringLiteral("pmTaxRates"), [this](QMenu& Menu) { FillTaxRateMenu(Menu); }); break;
    case gmCategoryMenu:
        RunGridMenu(QStringLiteral("pmCategories"), [this](QMenu& Menu) { FillCategoryMenu(Menu); });
        break;
    default: break;
    }
}

// ---- Saving

TSalesHeader TFinanceTransEditorForm::HeaderValues() const
{
    // The counterpart of LoadTransaction: a field added to the header must be handled in both, or
    // it is lost when a loaded transaction is saved again.
    TSalesHeader header;
    header.TransactionId = TransactionId;
    header.FinanceType = FinanceType;
    header.FolderId = FolderId();
    header.Reference = edTransactionRef->text();
    header.TransDate = edTransDate->Value();
    header.DispatchDate = edCustomDate1->Value();
    // The three captions go through StoredMenuCaption with the placeholder of their own button, so
    // that the prompt can be told from a real choice.
    header.DespatchMethod = StoredMenuCaption(smiDespatchMethod->text(), kDespatchPlaceholder);
    header.PaymentMethod = StoredMenuCaption(smiPaymentMethod->text(), kPaymentMethodPlaceholder);
    header.PaymentStatus = StoredMenuCaption(smiPaymentStatus->text(), kPaymentStatusPlaceholder);
    header.AmountPaid = edAmountPaid->value();
    header.PaymentReference = edPaymentReference->text();
    header.ContactId = ContactId();
    header.BackColor = int(edBackColor->Color());
    header.FlagId = FlagId();
    return header;
}

TSaveResult TFinanceTransEditorForm::WriteRows()
{
    // Requires a data module, as dm is dereferenced here. The lines passed include those flagged
    // as deleted.
    return SaveSalesTransaction(*dm, HeaderValues(), FModel->Lines());
}

void TFinanceTransEditorForm::RowsSaved(const TSaveResult& Result)
{
    std::vector<TSalesLineData>& lines = FModel->Lines();
    // Ids are matched to lines by position, so the lines must not be reordered, added or removed
    // between WriteRows and this call. Once stored, they let LineStoredId identify the saved rows.
    // The double bound covers a result with fewer ids than lines.
    for (std::size_t n = 0; n < lines.size() && n < Result.LineIds.size(); ++n)
        lines[n].Id = Result.LineIds[n];
}

// ---- Registration

QList<TFinanceTransEditorForm*> OpenFinanceTransEditors()
{
    // The list holds plain pointers to the editors alive now. Callers should use it at once and
    // not keep it, since an editor may be destroyed later.
    QList<TFinanceTransEditorForm*> editors;
    for (const QPointer<TFinanceTransEditorForm>& editor : madeEditors())
        if (editor)
            editors << editor.data();
    return editors;
}

void RegisterFinanceTransEditor()
{
    RegisterItemEditor(QStringLiteral("TFinanceTransEditorForm"), [] {
        auto* editor = new TFinanceTransEditorForm;
        // Drops the entries of destroyed editors before adding the new one, so the list does not
        // grow with every editor ever opened.
        madeEditors().removeAll(nullptr);
        madeEditors() << editor;
        return editor;
    });
}
