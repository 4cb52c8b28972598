// The bank transaction editor (see finance_trans_editor_bank_form.h).
#include "sections/finance/transactions/finance_trans_editor_bank_form.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/colorchoice/color_choice_button.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "sections/tasks/editor/task_date_box.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

const struct {
    const char* Caption;
    int Width;
} kBankColumns[kBankColumnCount] = {{"Num", 35},          {"Type", 75},     {"Category", 75},
                                    {"Resource ID", 75},  {"Resource Name", 95}, {"Payee", 100},
                                    {"Description", 180}, {"Deposit (CR)", 100}, {"Withdrawal (DB)", 100}};

const QString kChooseBankCaption = QStringLiteral(" Choose Bank from Contacts");
const QString kClearedBankCaption = QStringLiteral("Choose Bank from Contacts");

QString bankAmountText(double Value) { return Value == 0 ? QString() : GeneralNumberText(Value, QLocale()); }

// The bank lines each cell holds: no more than its column stores.
int bankCellWidth(int Column)
{
    switch (Column) {
    case bcPayee: return kItemReferenceWidth;
    case bcDescription: return kDescriptionWidth;
    default: return 40;
    }
}

TTransEditorMember bankMember()
{
    TTransEditorMember member;
    member.Caption = QStringLiteral("Add/Edit Bank Transactions");
    member.SettingsSection = QStringLiteral("FinanceTransEditorBankForm");
    member.HelpTopic = QStringLiteral("Managing Banking Transaction Records");
    member.NewFolderType = kBankingFolderType;
    member.ContactCaption = kChooseBankCaption;
    member.ClearedContactCaption = kClearedBankCaption;
    member.ContactChooserLabel = QStringLiteral("Choose a Bank from Contacts");
    member.HasGrid = true;
    return member;
}

const QString kBankEditorClass = QStringLiteral("TFinanceTransEditorBankForm");

}  // namespace

// ---- The lines model

TBankLinesModel::TBankLinesModel(QObject* Parent) : TTransLinesModel(kBankColumnCount, Parent) {}

QString TBankLinesModel::ColumnCaption(int Column)
{
    return Column >= 0 && Column < kBankColumnCount ? QString::fromLatin1(kBankColumns[Column].Caption) : QString();
}

bool TBankLinesModel::ColumnEditable(int Column)
{
    return Column == bcPayee || Column == bcDescription || Column == bcDeposit || Column == bcWithdrawal;
}

bool TBankLinesModel::ColumnHasIcon(int Column) const
{
    return Column == bcType || Column == bcCategory || Column == bcPayee;
}

bool TBankLinesModel::ColumnRightAligned(int Column) const { return Column == bcDeposit || Column == bcWithdrawal; }

QString TBankLinesModel::CellText(int Row, int Column) const
{
    if (Row < 0 || Row >= int(FLines.size()))
        return QString();
    const TBankLineData& line = FLines[size_t(Row)];
    switch (Column) {
    case bcNum: return QString::number(Row + 1);
    case bcType: return line.TypeName;
    case bcCategory: return line.CategoryName;
    case bcResourceId: return line.ResourceSerial;
    case bcResourceName: return line.ResourceName;
    case bcPayee: return line.Payee;
    case bcDescription: return line.Description;
    case bcDeposit: return bankAmountText(line.Deposit);
    case bcWithdrawal: return bankAmountText(line.Withdrawal);
    default: return QString();
    }
}

void TBankLinesModel::SetLines(std::vector<TBankLineData> Lines)
{
    ResetLines([&] { FLines = std::move(Lines); });
}

void TBankLinesModel::Append(const TBankLineData& Line)
{
    AppendLineWith([&] { FLines.push_back(Line); });
}

// ---- Creating

TFinanceTransEditorBankForm::TFinanceTransEditorBankForm(QWidget* Owner) : TTransEditorFrame(bankMember(), Owner)
{
    setObjectName(QStringLiteral("FinanceTransEditorBankForm"));
    setMinimumSize(730, 494);
    resize(730, 494);
    buildBankHeader();
    FModel = new TBankLinesModel(this);
    FModel->OnEdited = [this](int Row, int Column, const QString& Text) { EditLineCell(Row, Column, Text); };
    vstTrans->setModel(FModel);
    vstTrans->setItemDelegate(new TLineCellDelegate(bankCellWidth, vstTrans));
    vstTrans->setIconSize(QSize(12, 12));
    for (int column = 0; column < kBankColumnCount; ++column)
        vstTrans->header()->resizeSection(column, kBankColumns[column].Width);
    vstTrans->header()->setSectionHidden(bcResourceId, true);
    vstTrans->header()->setSectionHidden(bcResourceName, true);
    vstTrans->header()->setSectionResizeMode(bcDescription, QHeaderView::Interactive);
    applyHeaderColour();
    if (dm)
        RecentBankEntries = ReadRecentBanks(RecentBanksFilePath(dm->DefaultsFolder()));
    FillBankMenu(*BankMenu);
    LoadWindowPlacement();
    SetModified(false);
}

TFinanceTransEditorBankForm::~TFinanceTransEditorBankForm() = default;

void TFinanceTransEditorBankForm::buildBankHeader()
{
    edTransDate = new TTaskDateBox(PanelHeader, QStringLiteral("edTransDate"), false);
    edTransDate->OnChange = [this] { Changed(); };
    auto* dateLabel = new QLabel(QStringLiteral("Trans Date"), PanelHeader);
    dateLabel->setBuddy(edTransDate);
    HeaderGrid->addWidget(dateLabel, 0, 2);
    HeaderGrid->addWidget(edTransDate, 0, 3);

    // The bank: the frame's contact button opens the chooser; the
    // drop-down beside it holds the recent banks and the bank commands.
    cbContact->setMenu(nullptr);
    cbContact->setPopupMode(QToolButton::DelayedPopup);
    HeaderGrid->removeWidget(cbContact);
    SpTBXSubmenuItem1 = new QToolButton(PanelHeader);
    SpTBXSubmenuItem1->setObjectName(QStringLiteral("SpTBXSubmenuItem1"));
    SpTBXSubmenuItem1->setPopupMode(QToolButton::InstantPopup);
    SpTBXSubmenuItem1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpTBXSubmenuItem1->setText(kChooseBankCaption);
    BankMenu = new QMenu(SpTBXSubmenuItem1);
    BankMenu->setObjectName(QStringLiteral("BankMenu"));
    SpTBXSubmenuItem1->setMenu(BankMenu);
    connect(BankMenu, &QMenu::aboutToShow, this, [this] { FillBankMenu(*BankMenu); });
    auto* bankLabel = new QLabel(QStringLiteral("Bank"), PanelHeader);
    bankLabel->setBuddy(cbContact);
    auto* bankRow = new QHBoxLayout;
    bankRow->addWidget(cbContact, 1);
    bankRow->addWidget(SpTBXSubmenuItem1);
    HeaderGrid->addWidget(bankLabel, 1, 2);
    HeaderGrid->addLayout(bankRow, 1, 3);
    actEditContact->setToolTip(QStringLiteral("Edit Bank Contact"));
    actLocateContact->setToolTip(QStringLiteral("Locate Bank in Contacts"));
    actClearContact->setToolTip(QStringLiteral("Clear Bank Contact"));
    HeaderGrid->setColumnStretch(3, 1);

    // Groups and toolbars the window keeps hidden: they take no part in
    // loading or saving.
    gbTransactionInfo = new QGroupBox(QStringLiteral("Transaction Information"), this);
    gbTransactionInfo->setObjectName(QStringLiteral("gbTransactionInfo"));
    gbCustomText = new QGroupBox(QStringLiteral("Custom Text"), this);
    gbCustomText->setObjectName(QStringLiteral("gbCustomText"));
    tbTypeCategory = new QToolBar(this);
    tbTypeCategory->setObjectName(QStringLiteral("tbTypeCategory"));
    tbResource = new QToolBar(this);
    tbResource->setObjectName(QStringLiteral("tbResource"));
    for (QWidget* hidden : {static_cast<QWidget*>(gbTransactionInfo), static_cast<QWidget*>(gbCustomText),
                            static_cast<QWidget*>(tbTypeCategory), static_cast<QWidget*>(tbResource)})
        hidden->setVisible(false);
}

void TFinanceTransEditorBankForm::applyHeaderColour()
{
    QPalette header = PanelHeader->palette();
    header.setColor(QPalette::Window, QColor(225, 241, 241));
    PanelHeader->setPalette(header);
}

void TFinanceTransEditorBankForm::showEvent(QShowEvent* Event)
{
    TTransEditorFrame::showEvent(Event);
    // The look of the data module may have repainted the header.
    applyHeaderColour();
}

bool TFinanceTransEditorBankForm::HoldsRecord(int Id) const
{
    if (!FromOpenDatabase())
        return false;
    if (Id == TransactionId)
        return true;
    for (const TBankLineData& line : FModel->Lines())
        if (line.Id > 0 && line.Id == Id)
            return true;
    return false;
}

// ---- Loading

void TFinanceTransEditorBankForm::InitNewTransaction()
{
    TTransEditorFrame::InitNewTransaction();
    Updating = true;
    edTransDate->SetValue(Now());
    FModel->SetLines({});
    Updating = false;
    SetModified(false);
}

void TFinanceTransEditorBankForm::LoadTransaction()
{
    if (TransactionId < 0 || !dm)
        return;
    TBankHeader header;
    std::vector<TBankLineData> lines;
    if (!LoadBankTransaction(*dm, TransactionId, header, lines)) {
        SetModified(false);
        CloseLater();
        return;
    }
    Updating = true;
    ShowFolder(header.FolderId);
    edTransactionRef->setText(header.Reference);
    if (header.TransDate > 1)
        edTransDate->SetValue(header.TransDate);
    edBackColor->SetColor(header.BackColor == 0 ? clNone : TColor(uint32_t(header.BackColor)));
    ShowFlag(header.FlagId);
    ShowContact(header.ContactId);
    FModel->SetLines(std::move(lines));
    Updating = false;
    SetModified(false);
}

// ---- The bank

void TFinanceTransEditorBankForm::ContactCaptionShown(const QString& Caption)
{
    if (SpTBXSubmenuItem1)
        SpTBXSubmenuItem1->setText(Caption);
}

void TFinanceTransEditorBankForm::ContactChosen(int ContactId)
{
    if (!dm)
        return;
    QString error;
    if (!AddRecentBank(RecentBanksFilePath(dm->DefaultsFolder()), RecentBankEntries, cbContact->text(), ContactId,
                       error))
        DynaMessOK(mkError, error);
    FillBankMenu(*BankMenu);
}

std::vector<TRecentBank> TFinanceTransEditorBankForm::RecentBanks() const
{
    return RecentBanksOf(RecentBankEntries, [this](int Id) -> std::optional<QString> {
        if (!ContactRowExists(Id))
            return std::nullopt;
        return dm->Contacts->GetAsWideString("FileAs");
    });
}

void TFinanceTransEditorBankForm::FillBankMenu(QMenu& Menu)
{
    Menu.clear();
    for (const TRecentBank& bank : RecentBanks()) {
        QAction* item = Menu.addAction(MenuItemText(bank.FileAs));
        item->setToolTip(bank.FileAs);
        item->setData(bank.ContactId);
        if (bank.ContactId == ContactId() && !Menu.defaultAction())
            Menu.setDefaultAction(item);
        const int id = bank.ContactId;
        connect(item, &QAction::triggered, this, [this, id] { ChooseRecentBank(id); });
    }
    Menu.addSeparator();
    QAction* choose = Menu.addAction(kChooseBankCaption);
    connect(choose, &QAction::triggered, this, [this] { ChooseContactClick(); });
    Menu.addSeparator();
    UpdateContactActions();
    Menu.addAction(actEditContact);
    Menu.addAction(actLocateContact);
    Menu.addSeparator();
    Menu.addAction(actClearContact);
    Menu.addSeparator();
    Menu.addAction(QStringLiteral("Cancel"));
}

void TFinanceTransEditorBankForm::ChooseRecentBank(int ContactId)
{
    if (!ContactRowExists(ContactId))
        return;
    const bool changed = ContactId != this->ContactId();
    ShowContact(ContactId);
    if (changed)
        Changed();
}

// ---- Lines

int TFinanceTransEditorBankForm::LineCount() const { return int(FModel->Lines().size()); }
bool TFinanceTransEditorBankForm::LineDeleted(int Row) const { return FModel->Lines().at(size_t(Row)).Deleted; }
int TFinanceTransEditorBankForm::LineStoredId(int Row) const { return FModel->Lines().at(size_t(Row)).Id; }
bool TFinanceTransEditorBankForm::LineHasContentAt(int Row) const
{
    return BankLineHasContent(FModel->Lines().at(size_t(Row)));
}

void TFinanceTransEditorBankForm::AppendLine() { FModel->Append(TBankLineData{}); }

void TFinanceTransEditorBankForm::MarkLineDeleted(int Row) { FModel->Lines().at(size_t(Row)).Deleted = true; }

void TFinanceTransEditorBankForm::EditLineCell(int Row, int Column, const QString& Text)
{
    if (Row < 0 || Row >= LineCount())
        return;
    TBankLineData& line = FModel->Lines()[size_t(Row)];
    switch (Column) {
    case bcPayee: line.Payee = Text.left(kItemReferenceWidth); break;
    case bcDescription: line.Description = Text.left(kDescriptionWidth); break;
    case bcDeposit: SetBankDepositText(line, Text); break;
    case bcWithdrawal: SetBankWithdrawalText(line, Text); break;
    default: return;
    }
    LineChanged(Row);
    SetModified(true);
}

bool TFinanceTransEditorBankForm::SetChosenPayee(int ContactId)
{
    const int row = FocusedLine();
    if (row < 0 || !ContactRowExists(ContactId))
        return false;
    TBankLineData& line = FModel->Lines()[size_t(row)];
    const QString payee = dm->Contacts->GetAsWideString("FileAs").left(kItemReferenceWidth);
    if (payee == line.Payee)
        return true;
    // No contact id is kept for the line: the payee is its name.
    line.Payee = payee;
    LineChanged(row);
    SetModified(true);
    return true;
}

void TFinanceTransEditorBankForm::openPayeeChooser()
{
    if (FocusedLine() < 0)
        return;
    if (const int id = ChooseRecord(600, 602, QStringLiteral("Choose a Contact")); id >= 0)
        SetChosenPayee(id);
}

void TFinanceTransEditorBankForm::FillTypeMenu(QMenu& Menu)
{
    FillFinanceListMenu(Menu, TFinanceList::Types, FLastTypeId,
                        [this](int Id, const QString& Name) { ChooseLineType(Id, Name); });
}

void TFinanceTransEditorBankForm::FillCategoryMenu(QMenu& Menu)
{
    FillFinanceListMenu(Menu, TFinanceList::Categories, FLastCategoryId,
                        [this](int Id, const QString& Name) { ChooseLineCategory(Id, Name); });
}

void TFinanceTransEditorBankForm::ChooseLineType(int TypeId, const QString& Name)
{
    FLastTypeId = TypeId;
    const int row = FocusedLine();
    if (row < 0 || FocusedColumn() != bcType)
        return;
    TBankLineData& line = FModel->Lines()[size_t(row)];
    line.TransType = TypeId;
    line.TypeName = Name;
    LineChanged(row);
    SetModified(true);
}

void TFinanceTransEditorBankForm::ChooseLineCategory(int CategoryId, const QString& Name)
{
    FLastCategoryId = CategoryId;
    const int row = FocusedLine();
    if (row < 0 || FocusedColumn() != bcCategory)
        return;
    TBankLineData& line = FModel->Lines()[size_t(row)];
    line.TransCategory = CategoryId;
    line.CategoryName = Name;
    LineChanged(row);
    SetModified(true);
}

int TFinanceTransEditorBankForm::CellClickMessage(const QModelIndex& Cell, bool OnIcon) const
{
    switch (Cell.column()) {
    case bcType: return gmTypeMenu;
    case bcCategory: return gmRateMenu;  // the bank editor's category menu
    case bcPayee: return OnIcon ? gmLineChooser : -1;
    case bcDescription:
    case bcDeposit:
    case bcWithdrawal: return 0;
    default: return -1;
    }
}

void TFinanceTransEditorBankForm::HandleGridMessage(int Message, const QModelIndex&)
{
    switch (Message) {
    case gmLineChooser: openPayeeChooser(); break;
    case gmTypeMenu: RunGridMenu(QStringLiteral("pmTypes"), [this](QMenu& Menu) { FillTypeMenu(Menu); }); break;
    case gmRateMenu:
        RunGridMenu(QStringLiteral("pmCategories"), [this](QMenu& Menu) { FillCategoryMenu(Menu); });
        break;
    default: break;
    }
}

// ---- Saving

TBankHeader TFinanceTransEditorBankForm::HeaderValues() const
{
    TBankHeader header;
    header.TransactionId = TransactionId;
    header.FolderId = FolderId();
    header.Reference = edTransactionRef->text();
    header.TransDate = edTransDate->Value();
    header.ContactId = ContactId();
    header.BackColor = int(edBackColor->Color());
    header.FlagId = FlagId();
    return header;
}

TSaveResult TFinanceTransEditorBankForm::WriteRows()
{
    return SaveBankTransaction(*dm, HeaderValues(), FModel->Lines());
}

void TFinanceTransEditorBankForm::RowsSaved(const TSaveResult& Result)
{
    std::vector<TBankLineData>& lines = FModel->Lines();
    // Rows deleted by the save leave their lines without one.
    for (std::size_t n = 0; n < lines.size() && n < Result.LineIds.size(); ++n)
        lines[n].Id = Result.LineIds[n];
}

// ---- Registration

QList<TFinanceTransEditorBankForm*> OpenFinanceBankEditors()
{
    QList<TFinanceTransEditorBankForm*> editors;
    for (QWidget* window : ItemEditorsOf(kBankEditorClass))
        if (auto* editor = dynamic_cast<TFinanceTransEditorBankForm*>(window))
            editors << editor;
    return editors;
}

void RegisterFinanceBankEditor()
{
    RegisterItemEditor(kBankEditorClass, [] { return new TFinanceTransEditorBankForm; });
}
