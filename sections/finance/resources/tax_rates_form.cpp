// The tax rates dialog (see tax_rates_form.h).
#include "sections/finance/resources/tax_rates_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/forms/dialog_header.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Edits a list of named rates held in the rows of a tree. The constructor reads the file's lines
// into FLines, FillRatesList turns them into rows, the buttons change the rows alone, and
// SaveClick writes them back. Each row keeps its rate twice: as whole thousandths under kRateRole,
// which Rates returns, and as the text the user sees. An edited rate cell passes through
// cellEdited, which brings the two into line. FShowing is set while the code itself changes items,
// so that those changes are not taken for typing.
constexpr int kRateRole = Qt::UserRole + 1;
// The rights the dialog's buttons follow.
constexpr int kAddRight = 64, kEditRight = 65, kDeleteRight = 66;

// Without a data module no right is held, so the buttons that depend on one stay hidden.
bool userHolds(int Right) { return dm && dm->HasPermission(Right); }

}  // namespace

// The lines are read here but no row is made yet. FillRatesList has to run before SaveClick,
// because a save writes the rows and not FLines.
TTaxRatesForm::TTaxRatesForm(const QString& Path, QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      FilePath(Path)
{
    setObjectName(QStringLiteral("TaxRatesForm"));
    setWindowTitle(QStringLiteral("Tax Rates"));
    setModal(true);
    setMinimumSize(333, 423);
    resize(325, 396);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TDialogHeader header = MakeDialogHeader(
        this, QStringLiteral("Tax Rates"),
        QStringLiteral("These rates are used in Resources sections. The rate should be specified as a percentage, eg: "
                       "17.5 which gives 17.5%"),
        style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    HdrHlpPanel = header.Panel;
    HdrHlpImage = header.Image;
    HdrHlpTitle = header.Title;
    HdrHlpText = header.Text;
    layout->addWidget(HdrHlpPanel);

    vstFlags = new QTreeWidget(this);
    vstFlags->setObjectName(QStringLiteral("vstFlags"));
    vstFlags->setColumnCount(2);
    vstFlags->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Rate")});
    vstFlags->header()->resizeSection(0, 181);
    vstFlags->header()->resizeSection(1, 120);
    vstFlags->setRootIsDecorated(false);
    vstFlags->setUniformRowHeights(true);
    vstFlags->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstFlags->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on a cell starts editing that cell.
    vstFlags->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed);
    QPalette list = vstFlags->palette();
    list.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    vstFlags->setPalette(list);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(8, 8, 8, 8);
    middle->addWidget(vstFlags, 1);

    // The dialog is the parent and so owns each button; the layouts below merely place them.
    const auto button = [this](const char* Name, const char* Caption, const char* Hint) {
        auto* made = new QPushButton(QString::fromLatin1(Caption), this);
        made->setObjectName(QString::fromLatin1(Name));
        made->setToolTip(QString::fromLatin1(Hint));
        return made;
    };
    TeButton3 = button("TeButton3", "&Add", "Add a new flag marker");
    TeButton4 = button("TeButton4", "&Rename", "Rename the selected flag marker");
    TeButton5 = button("TeButton5", "&Delete", "Delete the selected flag marker");
    TeButton7 = button("TeButton7", "&Up", "Move Up");
    TeButton8 = button("TeButton8", "D&own", "move Down");
    TeButton6 = button("TeButton6", "&Icon", "Change Icon of Selected Flag Marker");
    // Hidden explicitly, so that showing the dialog does not show it too; FillRatesList leaves it
    // out when it sets what is visible.
    TeButton6->hide();
    ButtonHelp = button("ButtonHelp", "&Help", "Help");
    TeButton1 = button("TeButton1", "&Save", "");
    TeButton2 = button("TeButton2", "&Cancel", "");
    // Makes Enter press this button when no other button takes the key.
    TeButton1->setDefault(true);
    auto* side = new QVBoxLayout;
    for (QPushButton* each : {TeButton3, TeButton4, TeButton5, TeButton6})
        side->addWidget(each);
    side->addSpacing(12);
    side->addWidget(TeButton7);
    side->addWidget(TeButton8);
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 8);
    bottom->addWidget(ButtonHelp);
    bottom->addStretch(1);
    bottom->addWidget(TeButton1);
    bottom->addWidget(TeButton2);
    layout->addLayout(bottom);

    connect(TeButton3, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(TeButton4, &QPushButton::clicked, this, [this] { RenameClick(); });
    connect(TeButton5, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(TeButton7, &QPushButton::clicked, this, [this] { MoveClick(true); });
    connect(TeButton8, &QPushButton::clicked, this, [this] { MoveClick(false); });
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { HelpClick(); });
    connect(TeButton1, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(TeButton2, &QPushButton::clicked, this, [this] { reject(); });
    // Covers every change of the current row, by mouse, by keyboard or by code.
    connect(vstFlags, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    // itemChanged fires for changes made by code, background colours included, as well as for
    // edits; cellEdited tells them apart by FShowing.
    connect(vstFlags, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* Item, int Column) { cellEdited(Item, Column); });

    // After a failed read FLines is empty, so the dialog goes on with an empty list once the
    // message is answered.
    if (!LoadTaxRateLines(FilePath, FLines))
        DynaMessOK(mkError, QStringLiteral("The tax rates file \"%1\" cannot be read.").arg(FilePath));
    updateButtons();
}

// May be called again on an open dialog: the rows are rebuilt from the lines read at construction,
// which drops unsaved changes, and the rights are asked afresh.
void TTaxRatesForm::FillRatesList()
{
    FShowing = true;
    vstFlags->clear();
    for (const TTaxRate& rate : ReadTaxRates(FLines))
        addRow(rate);
    FShowing = false;
    recolourRows();
    if (vstFlags->topLevelItemCount() > 0)
        FocusRow(0);
    // Rights decide whether a button is visible, updateButtons whether it is enabled. Any one of
    // the three rights is enough to show Save.
    const bool mayAdd = userHolds(kAddRight), mayEdit = userHolds(kEditRight), mayDelete = userHolds(kDeleteRight);
    TeButton3->setVisible(mayAdd);
    for (QPushButton* each : {TeButton4, TeButton7, TeButton8})
        each->setVisible(mayEdit);
    TeButton5->setVisible(mayDelete);
    TeButton1->setVisible(mayAdd || mayEdit || mayDelete);
    updateButtons();
}

QTreeWidgetItem* TTaxRatesForm::addRow(const TTaxRate& Rate)
{
    // The old value is put back at the end instead of False, because FillRatesList calls this with
    // the flag already set and AddClick with it clear.
    const bool showing = FShowing;
    FShowing = true;
    // Giving the tree as parent appends the item as the last row and makes the tree its owner.
    auto* item = new QTreeWidgetItem(vstFlags, {Rate.Name, QString()});
    // Tree items are not editable by default, and editItem would open no editor on them.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    showRate(item, Rate.Rate);
    FShowing = showing;
    return item;
}

// The one place that sets a rate, so number and text cannot drift apart: 12500 is stored and
// "12.5%" shown. Without the flag, storing the number would call cellEdited while the cell still
// holds its old text.
void TTaxRatesForm::showRate(QTreeWidgetItem* Item, int Rate)
{
    const bool showing = FShowing;
    FShowing = true;
    Item->setData(1, kRateRole, Rate);
    Item->setText(1, TaxRateText(Rate) + QLatin1Char('%'));
    FShowing = showing;
}

void TTaxRatesForm::cellEdited(QTreeWidgetItem* Item, int Column)
{
    // The name is kept as typed; a rate is read again and shown as written.
    if (FShowing || Column != 1)
        return;
    // "12.5 %" is read as 12500 and shown as "12.5%"; text that is no number becomes "0%".
    showRate(Item, ParseTaxRateText(Item->text(1)));
}

// The colour follows the row's position and not its item, so this has to run after every add,
// delete or move to keep the stripes alternating.
void TTaxRatesForm::recolourRows()
{
    const bool showing = FShowing;
    FShowing = true;
    for (int row = 0; row < vstFlags->topLevelItemCount(); ++row) {
        const QColor colour = ToQColor(row % 2 ? ShiftColor(ThemePalette.Window, -8) : ThemePalette.Window);
        for (int column = 0; column < 2; ++column)
            vstFlags->topLevelItem(row)->setBackground(column, colour);
    }
    FShowing = showing;
}

std::vector<TTaxRate> TTaxRatesForm::Rates() const
{
    std::vector<TTaxRate> rates;
    for (int row = 0; row < vstFlags->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = vstFlags->topLevelItem(row);
        // The rate comes from the stored number; the cell's text is not parsed again.
        rates.push_back({item->text(0), item->data(1, kRateRole).toInt()});
    }
    return rates;
}

// Goes by the current item, not by the selection.
int TTaxRatesForm::FocusedRow() const
{
    QTreeWidgetItem* item = vstFlags->currentItem();
    return item ? vstFlags->indexOfTopLevelItem(item) : -1;
}

void TTaxRatesForm::FocusRow(int Row)
{
    // A row outside the list gives a null item, and the focus stays where it is.
    QTreeWidgetItem* item = vstFlags->topLevelItem(Row);
    if (!item)
        return;
    // Focusing a row is no request to edit it.
    const QAbstractItemView::EditTriggers triggers = vstFlags->editTriggers();
    // With CurrentChanged among the triggers, setCurrentItem would open an editor, so they are
    // switched off for the move and put back after it.
    vstFlags->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstFlags->setCurrentItem(item, 0);
    vstFlags->clearSelection();
    item->setSelected(true);
    vstFlags->scrollToItem(item);
    vstFlags->setEditTriggers(triggers);
    // Needed when the row was already current, as no currentItemChanged comes then.
    updateButtons();
}

void TTaxRatesForm::updateButtons()
{
    const bool focused = FocusedRow() >= 0;
    for (QPushButton* each : {TeButton4, TeButton5, TeButton7, TeButton8, TeButton6})
        each->setEnabled(focused);
}

void TTaxRatesForm::AddClick()
{
    QTreeWidgetItem* item =
        addRow({QStringLiteral("Item %1").arg(vstFlags->topLevelItemCount() + 1), 0});
    recolourRows();
    FocusRow(vstFlags->topLevelItemCount() - 1);
    // Comes last, because FocusRow changes the current cell with editing switched off; the new
    // name is then ready to be typed over.
    vstFlags->editItem(item, 0);
}

void TTaxRatesForm::RenameClick()
{
    if (QTreeWidgetItem* item = FocusedRow() >= 0 ? vstFlags->currentItem() : nullptr)
        vstFlags->editItem(item, 1);
}

void TTaxRatesForm::DeleteClick()
{
    const int row = FocusedRow();
    if (row < 0)
        return;
    if (DynaMessCustom2(mkWarning, QStringLiteral("Are you sure you want to delete this item?"), QString(),
                        QStringLiteral("&Delete "), QStringLiteral("Do &Not Delete")) != mrYesSlot)
        return;
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    delete vstFlags->takeTopLevelItem(row);
    recolourRows();
    if (vstFlags->topLevelItemCount() > 0)
        FocusRow(std::min(row, vstFlags->topLevelItemCount() - 1));
    // When the last row has gone FocusRow is not called, and this disables the row buttons.
    updateButtons();
}

void TTaxRatesForm::MoveClick(bool Up)
{
    const int row = FocusedRow();
    const int target = Up ? row - 1 : row + 1;
    // Without a focused row, moving down would give target 0, which is in range, so row needs a
    // test of its own.
    if (row < 0 || target < 0 || target >= vstFlags->topLevelItemCount())
        return;
    // The same item is put back, so its stored rate moves with it. Taking it out changes the
    // current item, hence FocusRow afterwards.
    QTreeWidgetItem* item = vstFlags->takeTopLevelItem(row);
    vstFlags->insertTopLevelItem(target, item);
    recolourRows();
    FocusRow(target);
}

void TTaxRatesForm::HelpClick() { ShowHelpTopic(QString()); }

bool TTaxRatesForm::SaveClick()
{
    // A cell still being edited counts as typed.
    if (QWidget* editor = QApplication::focusWidget(); editor && vstFlags->viewport()->isAncestorOf(editor)) {
        // Committing puts the editor's text into the item, which runs cellEdited for a rate, so
        // the stored number is up to date before Rates reads it.
        emit vstFlags->itemDelegate()->commitData(editor);
        emit vstFlags->itemDelegate()->closeEditor(editor);
    }
    QString error;
    if (!SaveTaxRates(FilePath, Rates(), error)) {
        DynaMessOK(mkError, error);
        return false;
    }
    done(1);
    return true;
}

// QDialog sends Esc and the close box here too; its own reject would give 0. The changed rows are
// dropped, as nothing but SaveClick writes them.
void TTaxRatesForm::reject() { done(2); }

void RegisterTaxRatesDialog()
{
    RegisterToolWindow(QStringLiteral("TTaxRatesForm"), []() -> QWidget* {
        // Runs each time the window is made, not at registration, so it takes the folder the data
        // module names at that moment.
        const QString folder = dm ? dm->DefaultsFolder() : QString();
        return new TTaxRatesForm(TaxRatesFilePath(folder), QApplication::activeWindow());
    });
}
