// The finance window's transaction commands over the list fixture, the
// rows read back by SQL: deleting selected rows (a group row ignored, a
// sales header with its lines), moving (a header with its lines, a row
// refused by a folder of another kind, a drop onto the navigator), the
// gross recomputed, the contact chooser cancelled and answered, the flag,
// importance and colour written row by row with a failing row skipped,
// the rights tested again by the handlers, Go To Contact's message for a
// missing contact, the export read back by Python's csv module and a file
// written by Python's csv module imported into a general ledger.
#include "sections/finance/transactions/finance_form_test_support.h"

#include "app/navigator/navigator_drag.h"
#include "foundation/dialogs/file_dialog.h"
#include "sections/finance/transactions/transaction_commands.h"
#include "app/csv/csv_dialog_test_support.h"
#include "app/choosers/choose_folder_form.h"
#include "app/choosers/item_chooser.h"

#include <QStyledItemDelegate>
#include <QAction>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>

#include <optional>

namespace {

enum : int {
    kOrderOne = 1,
    kOrderOneLine = 2,
    kOrderThree = 5,
    kOrderThreeLine = 6,
    kStamps = 7,
    kPaper = 8,
    kRefund = 9,
    kRentShare = 10,
    kDeposit = 12,
    kRecalc = 14,
    kOrdersFolder = 110,
};

class FinanceCommands : public FinanceWindowTest {
protected:
    void SetUp() override
    {
        FinanceWindowTest::SetUp();
        ztsql(FinanceFixtureSql() +
              "INSERT INTO FinanceTrans (FolderId, TransactionRef, NetAmount, TaxAmount, GrossAmount, ContactId, "
              "Description) VALUES (105, 'R1', 100, 17.5, 0, 999, 'Recalc');"
              "INSERT INTO Folders (id, ParentId, FolderType, Name, ImageIndex) VALUES (110, 102, 1765, 'Orders', 44);");
        openModule();
        for (const QString& id : QString::fromStdString(ztsqlOpen("SELECT id FROM FinanceTrans ORDER BY id"))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            ids_.push_back(id.toInt());
        ASSERT_EQ(ids_.size(), 14u);
        open();
    }
    void TearDown() override
    {
        SetItemChooserRunner({});
        FinanceWindowTest::TearDown();
    }
    int id(int N) const { return ids_[size_t(N - 1)]; }
    // Rows of Folder selected, the first focused.
    void selectRows(int Folder, std::initializer_list<int> Rows)
    {
        select(Folder);
        QItemSelectionModel* selection = window_->List->selectionModel();
        bool first = true;
        for (int row : Rows)
            for (TFinanceListNode* node : window_->Model()->NodesInOrder())
                if (node->Id == id(row)) {
                    const QModelIndex index = window_->Model()->IndexOf(node);
                    selection->setCurrentIndex(index, (first ? QItemSelectionModel::ClearAndSelect
                                                             : QItemSelectionModel::Select) |
                                                          QItemSelectionModel::Rows);
                    first = false;
                }
        QApplication::processEvents();
        window_->UpdateFrameActions();
    }
    std::string column(int Row, const char* Column)
    {
        return ztsqlOpen(std::string("SELECT ") + Column + " FROM FinanceTrans WHERE id = " + std::to_string(id(Row)));
    }
    int count(const std::string& Where)
    {
        return std::stoi(ztsqlOpen("SELECT COUNT(*) FROM FinanceTrans WHERE " + Where));
    }
    std::vector<int> ids_;
};

TEST_F(FinanceCommands, DeleteAndMoveAsOneTableOfCases)
{
    QStringList asked;
    TScopedDynaMessPresenter answers([&](TteDynaMess& Dialog) {
        asked << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    // Three rows: one question naming 3, the three gone.
    selectRows(kFixGeneral, {kStamps, kPaper, kRentShare});
    ASSERT_EQ(window_->SelectedTransactionIds().size(), 3u);
    ASSERT_TRUE(window_->actDeleteFinance->isEnabled());
    window_->actDeleteFinance->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Are you sure you want to delete all the 3 selected transactions?")));
    EXPECT_EQ(count("id IN (" + std::to_string(id(kStamps)) + "," + std::to_string(id(kPaper)) + "," +
                    std::to_string(id(kRentShare)) + ")"),
              0);
    EXPECT_EQ(count("FolderId = 105"), 2);
    // A group row selected with a row: only the row goes.
    window_->SetGroupColumn(4);
    select(kFixGeneral);
    QItemSelectionModel* selection = window_->List->selectionModel();
    selection->clearSelection();
    const QModelIndex group = window_->Model()->index(0, 0);
    ASSERT_TRUE(window_->Model()->NodeOf(group)->IsGroup());
    selection->setCurrentIndex(group, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(window_->Model()->index(0, 0, group), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const int child = window_->Model()->NodeOf(window_->Model()->index(0, 0, group))->Id;
    asked.clear();
    window_->DeleteSelectedTransactions();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Are you sure you want to delete the selected transaction?")));
    EXPECT_EQ(count("FolderId = 105"), 1);
    EXPECT_EQ(count("id = " + std::to_string(child)), 0);
    window_->SetGroupColumn(-1);
    // A sales header takes its lines along; the other orders stay.
    selectRows(kFixSales, {kOrderOne});
    window_->DeleteSelectedTransactions();
    EXPECT_EQ(count("TransactionRef = '123-A'"), 0);
    EXPECT_EQ(count("FolderId = 102"), 4);
    // A header moved into another sales folder takes its line; the counts follow.
    selectRows(kFixSales, {kOrderThree});
    window_->MoveSelectedTransactionsTo(kOrdersFolder);
    EXPECT_EQ(column(kOrderThree, "FolderId"), "110\n");
    EXPECT_EQ(column(kOrderThreeLine, "FolderId"), "110\n");
    EXPECT_EQ(ztsqlOpen("SELECT NumOfItems FROM Folders WHERE id = 110"), "1\n");
    // A bank line into a general ledger: refused, nothing moves.
    selectRows(kFixBanking, {kDeposit});
    asked.clear();
    window_->MoveSelectedTransactionsTo(kFixGeneral);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Transactions can only be moved to a ledger of their own kind."));
    EXPECT_EQ(column(kDeposit, "FolderId"), "104\n");
    // Without the delete right the handler writes nothing, whatever its rule said.
    selectRows(kFixBanking, {kDeposit});
    restrictTo({103, 104, 105});
    asked.clear();
    window_->DeleteSelectedTransactions();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(count("FolderId = 104"), 2);
}

TEST_F(FinanceCommands, DraggedRowsDropOnlyOnALedgerOfTheirKind)
{
    selectRows(kFixGeneral, {kStamps});
    const std::vector<int> dragged{id(kStamps)};
    TNavDragItems items;
    items.Source = TNavDragSource::FinanceList;
    items.LedgerKind = window_->Model()->LedgerFinanceKind();
    items.Ids = dragged;
    EXPECT_EQ(items.LedgerKind, 0);
    std::unique_ptr<QMimeData> data(window_->Model()->mimeData({window_->List->currentIndex()}));
    ASSERT_TRUE(data);
    const std::optional<TNavDragItems> read = ReadNavDragData(data.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Ids, dragged);
    bool accept = true;
    TNavNode* sales = module_->FindNodeById(window_->NavTree, kFixSales);
    module_->vstPlannersTreeDragOver(window_->NavTree, items, TNavDropMode::On, sales, accept);
    EXPECT_FALSE(accept);
    TNavNode* cash = module_->FindNodeById(window_->NavTree, kFixCash);
    accept = false;
    module_->vstPlannersTreeDragOver(window_->NavTree, items, TNavDropMode::On, cash, accept);
    EXPECT_TRUE(accept);
    const int generalBefore = cash->Parent()->Data()->NumOfItems;
    const int cashBefore = cash->Data()->NumOfItems;
    module_->vstPlannersTreeDragDrop(window_->NavTree, items, TNavDropMode::On, cash);
    EXPECT_EQ(column(kStamps, "FolderId"), "106\n");
    EXPECT_EQ(cash->Data()->NumOfItems, cashBefore + 1);
    EXPECT_EQ(cash->Parent()->Data()->NumOfItems, generalBefore - 1);
}

TEST_F(FinanceCommands, GrossContactAndRowByRowWrites)
{
    int answer = mrYesSlot;
    QStringList asked;
    TScopedDynaMessPresenter answers([&](TteDynaMess& Dialog) {
        asked << Dialog.MessageLabel->text();
        return answer;
    });
    // Net 100 and tax 17.5: gross 117.5; the status bar keeps its total.
    selectRows(kFixGeneral, {kRecalc});
    const QStringList totals = window_->StatusTexts();
    window_->RecalculateSelectedGross();
    EXPECT_EQ(asked.value(0), QStringLiteral("Are you sure you want to recalculate the Gross to Net + Tax."));
    EXPECT_EQ(column(kRecalc, "GrossAmount"), "117.5\n");
    EXPECT_EQ(window_->StatusTexts(), totals);
    EXPECT_EQ(cell(id(kRecalc), 9), QStringLiteral("$117.50 "));
    // The contact chooser cancelled writes nothing; answered, it writes.
    int chosen = -1;
    SetItemChooserRunner([&chosen](TChooseFolderForm& Form) {
        if (chosen < 0)
            return int(QDialog::Rejected);
        Form.SelectedId = chosen;
        Form.SelectedType = 602;
        return int(QDialog::Accepted);
    });
    selectRows(kFixGeneral, {kStamps, kPaper});
    window_->ChangeContactOfSelected();
    EXPECT_EQ(column(kPaper, "ContactId"), "0\n");
    chosen = 502;
    window_->ChangeContactOfSelected();
    EXPECT_EQ(column(kStamps, "ContactId"), "502\n");
    EXPECT_EQ(column(kPaper, "ContactId"), "502\n");
    EXPECT_EQ(cell(id(kPaper), 3), QStringLiteral("Bob Baker "));
    // Flag, importance and colour with the second row's post failing.
    struct Case {
        const char* Name;
        const char* Column;
        std::function<void()> Run;
        const char* Written;
    };
    const std::vector<Case> cases = {
        {"flag", "flag01", [&] { window_->FlagSelectedTransactions(701); }, "701\n"},
        {"importance", "Importance", [&] { window_->SetImportanceOfSelected(70); }, "70\n"},
        {"colour", "BackColor", [&] { window_->SetColorOfSelectedTransactions(255); }, "255\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        selectRows(kFixGeneral, {kPaper, kRefund, kRentShare});
        // The rows are written in list order; the second one fails.
        const std::vector<int> order = window_->SelectedTransactionIds();
        ASSERT_EQ(order.size(), 3u);
        const auto value = [&](int Id) {
            return ztsqlOpen(std::string("SELECT ") + c.Column + " FROM FinanceTrans WHERE id = " + std::to_string(Id));
        };
        const std::string before = value(order[1]);
        int posts = 0;
        module_->Zentv->WriteFailureHook = [&posts](const std::string& Operation) {
            return Operation != "Post FinanceTrans" || ++posts != 2;
        };
        c.Run();
        module_->Zentv->WriteFailureHook = nullptr;
        EXPECT_EQ(value(order[0]), c.Written);
        EXPECT_EQ(value(order[1]), before);
        EXPECT_EQ(value(order[2]), c.Written);
    }
    // Go To Contact of a row whose contact is gone: the message, no section.
    selectRows(kFixGeneral, {kRecalc});
    asked.clear();
    window_->GoToContact();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Contact cannot be found in the Contacts section.")});
    EXPECT_EQ(module_->CurrentSection(), 12);
    asked.clear();
    window_->EditContactDetails();
    EXPECT_EQ(asked,
              QStringList{QStringLiteral("Unable to edit this contact because it no longer exists in the database.")});
    // The importance write needs the edit right when it runs.
    const std::string importance = column(kRecalc, "Importance");
    restrictTo({103});
    window_->SetImportanceOfSelected(20);
    EXPECT_EQ(column(kRecalc, "Importance"), importance);
}

TEST_F(FinanceCommands, ExportReadByPythonAndImportWrittenByPython)
{
    // The export: the 29 captions, then every row as the list shows it.
    window_->SetGroupColumn(3);
    select(kFixGeneral);
    window_->List->expandAll();
    for (const int separatorKind : {1, 2}) {
        SCOPED_TRACE(separatorKind);
        const QString out = dir_.path() + QStringLiteral("/list%1.csv").arg(separatorKind);
        TFileDialogPresenter previous = SetFileDialogPresenter([&out](TFileDialog& Dialog) {
            Dialog.FileName = out;
            return true;
        });
        module_->sd.FilterIndex = separatorKind;
        window_->UpdateFrameActions();
        ASSERT_TRUE(window_->actExportTrans->isEnabled());
        window_->actExportTrans->trigger();
        SetFileDialogPresenter(previous);
        const ProgramResult read = RunProgram(
            {"/usr/bin/python3", "-c",
             "import csv,sys\nr=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),"
             "delimiter=sys.argv[2]))\nprint(len(r[0]));print('|'.join(r[0]));print(len(r)-1)\n"
             "print('|'.join(x[2] for x in r[1:]))\nprint(repr(r[1][3]))\n"
             "print(sum(f.endswith(' ') for x in r for f in x))\nprint('|'.join(x[1] for x in r[1:]))",
             out.toStdString(), separatorKind == 2 ? "\t" : ","});
        ASSERT_EQ(read.exitCode, 0) << read.output;
        const QStringList printed = QString::fromStdString(read.output).split(QLatin1Char('\n'));
        QStringList captions;
        for (int column = 0; column < kFinanceColumnCount; ++column)
            captions << QString::fromLatin1(FinanceColumnInfo(column).Caption);
        EXPECT_EQ(printed.value(0), QStringLiteral("29"));
        EXPECT_EQ(printed.value(1), captions.join(QLatin1Char('|')));
        // Three contact groups (Ann, Bob, none) and the five general rows.
        EXPECT_EQ(printed.value(2), QString::number(window_->Model()->NodesInOrder().size()));
        EXPECT_EQ(printed.value(2), QStringLiteral("8"));
        // The values without the blank the list shows after them, so that
        // an import of the file gets the references as they are stored.
        EXPECT_FALSE(printed.value(4).endsWith(QStringLiteral(" '"))) << read.output;
        EXPECT_EQ(printed.value(5), QStringLiteral("0")) << read.output;
        QStringList refs;
        for (TFinanceListNode* node : window_->Model()->NodesInOrder())
            refs << (node->IsGroup() ? QString() : node->TransactionRef);
        EXPECT_EQ(printed.value(6), refs.join(QLatin1Char('|'))) << read.output;
        EXPECT_TRUE(refs.join(QString()).size() > 0);
        // On screen the blank stays.
        const auto* delegate = qobject_cast<QStyledItemDelegate*>(window_->List->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        EXPECT_EQ(delegate->displayText(QStringLiteral("INV-001"), QLocale()), QStringLiteral("INV-001 "));
    }
    window_->SetGroupColumn(-1);

    // The import into a general ledger: one general row per line, the count raised.
    const QString csv = dir_.path() + QStringLiteral("/in.csv");
    const ProgramResult written = RunProgram(
        {"/usr/bin/python3", "-c",
         "import csv,sys\nw=csv.writer(open(sys.argv[1],'w',newline='',encoding='cp1252'))\n"
         "w.writerow(['Ref','Text','Net'])\nw.writerow(['I-1','Caf\xc3\xa9, imported','12.5'])\n"
         "w.writerow(['I-2','Second','3'])",
         csv.toStdString()});
    ASSERT_EQ(written.exitCode, 0);
    select(kFixCash);
    const int before = module_->FindNodeById(window_->NavTree, kFixCash)->Data()->NumOfItems;
    TFileDialogPresenter previous = SetFileDialogPresenter([&csv](TFileDialog& Dialog) {
        EXPECT_EQ(Dialog.Title, QStringLiteral("Velm Zentavo  - Import Transactions from CSV"));
        Dialog.FileName = csv;
        return true;
    });
    QStringList fields;
    WhenCsvDialogShows([&fields](TImportCSVForm& Form) {
        for (const TDBFieldsMap& field : Form.Fields())
            fields << field.FieldName;
        EXPECT_TRUE(MapCsvColumnsAndImport(Form, {{0, "TransactionRef"}, {1, "Description"}, {2, "NetAmount"}}).empty());
    });
    TScopedDynaMessPresenter answers([](TteDynaMess&) { return int(mrYesSlot); });
    window_->UpdateFrameActions();
    ASSERT_TRUE(window_->actImportTrans->isEnabled());
    window_->actImportTrans->trigger();
    SetFileDialogPresenter(previous);
    EXPECT_EQ(fields.join(QLatin1Char(',')),
              QStringLiteral("ItemReference,TransactionRef,TransType,GrossAmount,TaxAmount,NetAmount,TransDate,"
                             "Description,CustomText1,CustomText2,CustomText3,CustomAmount1,CustomAmount2,CustomAmount3,"
                             "CustomDate1,CustomDate2,CustomDate3,Importance,Quantity,Status"));
    EXPECT_EQ(ztsqlOpen("SELECT TransactionRef, Description, NetAmount, TransType, FinanceType FROM FinanceTrans "
                        "WHERE TransactionRef LIKE 'I-%' ORDER BY TransactionRef"),
              "I-1\tCaf\xc3\xa9, imported\t12.5\t0\t\nI-2\tSecond\t3\t0\t\n");
    EXPECT_EQ(count("FolderId = 106 AND FinanceType IS NULL"), 3);
    EXPECT_EQ(module_->FindNodeById(window_->NavTree, kFixCash)->Data()->NumOfItems, before + 2);
    // A sales ledger offers no import: its list would never show the rows.
    select(kFixSales);
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->actImportTrans->isEnabled());
    EXPECT_FALSE(window_->actImportTrans->isVisible());
    window_->ImportTransactions();
    EXPECT_EQ(count("FolderId = 102"), 6);
}

}  // namespace
