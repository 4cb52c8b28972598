// The bank transaction editor on a local database, as a user works it: a
// deposit and a withdrawal saved as two rows sharing the header columns and
// selected in the ledger, amounts that clear each other, a line of only an
// amount, reopening from the second row, stored rows without an amount,
// the recent banks and "BankNames.txt", the payee chooser, "Edit
// Transaction" on an open transaction, every change asking on close, the
// rights, a failure half way that leaves nothing, and the screenshot.
#include "sections/finance/transactions/finance_form_test_support.h"
#include "sections/finance/transactions/finance_trans_editor_bank_form.h"

#include "app/sections/item_editor.h"
#include "app/settings/list_files.h"
#include "testing/support/python_reference.h"
#include "platform/colorchoice/color_choice_button.h"
#include "sections/tasks/editor/task_date_box.h"
#include "app/choosers/choose_folder_form.h"
#include "app/choosers/item_chooser.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QToolButton>

namespace {

class BankEditor : public FinanceWindowTest {
protected:
    void SetUp() override
    {
        FinanceWindowTest::SetUp();
        ztsql(FinanceFixtureSql() +
              "INSERT INTO Contacts (id, FileAs) VALUES (503, 'North Bank');"
              "INSERT INTO Contacts (id, FileAs) VALUES (504, 'A=B Bank');"
              "INSERT INTO Contacts (id, FileAs) VALUES (505, 'Gone Bank');"
              // A transaction of two rows, and rows of nothing but a payee.
              "INSERT INTO FinanceTrans (id, FolderId, FinanceType, TransactionRef, TransLineNum, GrossAmount, "
              "ItemReference, Description, ContactId) VALUES (9001, 104, 3, 'K9', 1, 100, 'Shop', 'In', 503);"
              "INSERT INTO FinanceTrans (id, FolderId, FinanceType, TransactionRef, TransLineNum, GrossAmount, "
              "ItemReference, Description, ContactId) VALUES (9002, 104, 3, 'K9', 2, -40, 'Landlord', 'Rent', 503);"
              "INSERT INTO FinanceTrans (id, FolderId, FinanceType, TransactionRef, TransLineNum, GrossAmount, "
              "ItemReference) VALUES (9003, 104, 3, 'Z0', 1, 0, 'Kept');"
              "INSERT INTO FinanceTrans (id, FolderId, FinanceType, TransactionRef, TransLineNum, GrossAmount) "
              "VALUES (9004, 104, 3, 'Z0', 2, 0);");
        openModule();
        RegisterFinanceBankEditor();
        module_->DatabaseState.LastFinanceFolderId = kFixBanking;
        TTransEditorFrame::SetMenuRunner({});
    }
    void TearDown() override
    {
        for (TFinanceTransEditorBankForm* editor : OpenFinanceBankEditors()) {
            editor->SetModified(false);
            delete editor;
        }
        TTransEditorFrame::SetMenuRunner({});
        SetItemChooserRunner({});
        FinanceWindowTest::TearDown();
    }
    TFinanceTransEditorBankForm* newEditor()
    {
        auto* editor = dynamic_cast<TFinanceTransEditorBankForm*>(
            module_->OpenNewItemEditor(QStringLiteral("TFinanceTransEditorBankForm")));
        QApplication::processEvents();
        return editor;
    }
    TFinanceTransEditorBankForm* editTransaction(int Id)
    {
        module_->DatabaseState.CurrentFinanceTransID = Id;
        module_->CurrentFinanceType = 3;
        auto* editor = dynamic_cast<TFinanceTransEditorBankForm*>(module_->EditItem(Tdm::TEditCommand::Transaction));
        QApplication::processEvents();
        return editor;
    }
    // A line added and typed in place: Column's text.
    static void addLine(TFinanceTransEditorBankForm& Editor, const std::vector<std::pair<int, QString>>& Cells)
    {
        Editor.AddNewLine();
        TBankLinesModel& model = *Editor.LinesModel();
        const int row = model.rowCount() - 1;
        for (const auto& [column, text] : Cells)
            model.setData(model.index(row, column), text, Qt::EditRole);
    }
    bool save(TFinanceTransEditorBankForm* Editor)
    {
        QPointer<TFinanceTransEditorBankForm> guard(Editor);
        const bool saved = Editor->SaveButtonClick();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return saved && guard.isNull();
    }
    // The rows of Ref: "<id> <FinanceType> <TransLineNum> <Gross> <payee>/<description>".
    QStringList rowsOf(const QString& Ref, bool WithId = false)
    {
        TVelmDBQuery q(module_->Zentv.get());
        q.GetSQL()->SetText("SELECT id, FinanceType, TransLineNum, GrossAmount, ItemReference, Description FROM "
                            "FinanceTrans WHERE TransactionRef = :Ref ORDER BY TransLineNum, id");
        q.ParamByName("Ref").SetAsWideString(Ref.toStdU16String());
        q.Open();
        QStringList out;
        for (q.First(); !q.GetEof(); q.Next())
            out << (WithId ? QString::number(q.GetAsInteger("id")) + QLatin1Char(' ') : QString()) +
                       QStringLiteral("%1 %2 %3 %4/%5")
                           .arg(q.GetAsInteger("FinanceType"))
                           .arg(q.GetAsInteger("TransLineNum"))
                           .arg(q.GetAsFloat("GrossAmount"))
                           .arg(q.GetAsWideString("ItemReference"), q.GetAsWideString("Description"));
        return out;
    }
    QString bankNamesFile() const { return RecentBanksFilePath(module_->DefaultsFolder()); }
    // The chooser of the next run answers Id of Kind.
    static void answerChooser(int Id, int Kind = 602)
    {
        SetItemChooserRunner([Id, Kind](TChooseFolderForm& Form) {
            Form.SelectedId = Id;
            Form.SelectedType = Kind;
            return int(QDialog::Accepted);
        });
    }
    QStringList said_;
    TScopedDynaMessPresenter recorder_{[this](TteDynaMess& Dialog) {
        said_ << Dialog.MessageLabel->text();
        return answer_;
    }};
    int answer_ = int(mrNoSlot);
};

TEST_F(BankEditor, ADepositAndAWithdrawalAreTwoRowsSharingTheHeaderAndTheLedgerSelectsTheLast)
{
    open();
    select(kFixBanking);
    TFinanceTransEditorBankForm* editor = newEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Add/Edit Bank Transactions"));
    EXPECT_EQ(editor->cbContact->text(), QStringLiteral(" Choose Bank from Contacts"));
    editor->edTransactionRef->setText(QStringLiteral("BANK-1"));
    editor->edTransDate->SetValue(EncodeDate(2026, 3, 10));
    answerChooser(503);
    editor->ChooseContactClick();
    EXPECT_EQ(editor->SpTBXSubmenuItem1->text(), QStringLiteral("North Bank"));
    editor->edBackColor->SetColor(TColor(0x00FF00));
    editor->ChooseFlag(701);
    addLine(*editor, {{bcPayee, QStringLiteral("Shop")}, {bcDeposit, QStringLiteral("100")}});
    addLine(*editor, {{bcDescription, QStringLiteral("Rent")}, {bcWithdrawal, QStringLiteral("40")}});
    ASSERT_TRUE(save(editor));
    EXPECT_TRUE(said_.isEmpty()) << said_.join('|').toStdString();
    const QStringList rows = rowsOf(QStringLiteral("BANK-1"), true);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].section(' ', 1), QStringLiteral("3 1 100 Shop/"));
    EXPECT_EQ(rows[1].section(' ', 1), QStringLiteral("3 2 -40 /Rent"));
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM FinanceTrans WHERE TransactionRef = 'BANK-1' AND FolderId = 104 AND "
                    "ContactId = 503 AND BackColor = 65280 AND flag01 = 701 AND TransDate = "
                    "TODATE('2026-03-10 00:00:00', 'YYYY-MM-DD HH24:NN:SS')"),
              "2\n");
    // The last row written was new: it is the transaction's id, and the
    // ledger selects it.
    const int last = rows[1].section(' ', 0, 0).toInt();
    const TFinanceListNode* node = window_->Model()->NodeOf(window_->List->currentIndex());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Id, last);
}

TEST_F(BankEditor, AnAmountClearsTheOtherAndALineOfOnlyAnAmountIsSaved)
{
    TFinanceTransEditorBankForm* editor = newEditor();
    editor->edTransactionRef->setText(QStringLiteral("BANK-2"));
    addLine(*editor, {{bcDeposit, QStringLiteral("100")}});
    TBankLinesModel& model = *editor->LinesModel();
    model.setData(model.index(0, bcWithdrawal), QStringLiteral("25"), Qt::EditRole);
    EXPECT_EQ(model.CellText(0, bcDeposit), QString());
    EXPECT_EQ(model.CellText(0, bcWithdrawal), QStringLiteral("25"));
    model.setData(model.index(0, bcDeposit), QStringLiteral("30"), Qt::EditRole);
    EXPECT_EQ(model.CellText(0, bcWithdrawal), QString());
    // An empty line is left out and counts for nothing.
    editor->AddNewLine();
    ASSERT_TRUE(save(editor));
    EXPECT_EQ(rowsOf(QStringLiteral("BANK-2")), QStringList({"3 1 30 /"}));
}

TEST_F(BankEditor, OpenedFromItsSecondRowTheTransactionShowsBothLines)
{
    TFinanceTransEditorBankForm* editor = editTransaction(9002);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->edTransactionRef->text(), QStringLiteral("K9"));
    EXPECT_EQ(editor->cbContact->text(), QStringLiteral("North Bank"));
    TBankLinesModel& model = *editor->LinesModel();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.CellText(0, bcPayee), QStringLiteral("Shop"));
    EXPECT_EQ(model.CellText(0, bcDeposit), QStringLiteral("100"));
    EXPECT_EQ(model.CellText(1, bcWithdrawal), QStringLiteral("40"));
    EXPECT_EQ(model.CellText(1, bcDeposit), QString());
    EXPECT_FALSE(editor->Modified());
    // "Edit Transaction" on any of its rows brings this editor forward.
    EXPECT_EQ(editTransaction(9001), editor);
    EXPECT_EQ(editTransaction(9002), editor);
    EXPECT_EQ(OpenFinanceBankEditors().size(), 1);
}

TEST_F(BankEditor, StoredRowsWithoutAnAmountLoadEmptyAndKeepOnlyWhatHasContent)
{
    TFinanceTransEditorBankForm* editor = editTransaction(9003);
    ASSERT_NE(editor, nullptr);
    TBankLinesModel& model = *editor->LinesModel();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.CellText(0, bcDeposit), QString());
    EXPECT_EQ(model.CellText(0, bcWithdrawal), QString());
    EXPECT_EQ(model.CellText(0, bcPayee), QStringLiteral("Kept"));
    ASSERT_TRUE(save(editor));
    // The row with a payee keeps 0; the one of nothing is not written again.
    EXPECT_EQ(rowsOf(QStringLiteral("Z0"), true), QStringList({"9003 3 1 0 Kept/"}));
}

TEST_F(BankEditor, ALastNewLineBecomesTheTransactionIdAndADeletedLineLosesItsRow)
{
    TFinanceTransEditorBankForm* editor = editTransaction(9001);
    ASSERT_NE(editor, nullptr);
    editor->vstTrans->setCurrentIndex(editor->LinesModel()->index(0, bcDescription));
    editor->DeleteLine();
    addLine(*editor, {{bcPayee, QStringLiteral("Cafe")}, {bcWithdrawal, QStringLiteral("3.5")}});
    QPointer<TFinanceTransEditorBankForm> guard(editor);
    ASSERT_TRUE(editor->SaveButtonClick());
    const QStringList rows = rowsOf(QStringLiteral("K9"), true);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringLiteral("9002 3 1 -40 Landlord/Rent"));
    EXPECT_EQ(rows[1].section(' ', 1), QStringLiteral("3 2 -3.5 Cafe/"));
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(guard->TransactionId, rows[1].section(' ', 0, 0).toInt());
}

TEST_F(BankEditor, TheRecentBanksAreTheChoicesOfTheChooserWrittenAsUtf8)
{
    TFinanceTransEditorBankForm* editor = newEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->RecentBanks().empty());
    for (int n = 0; n < 3; ++n) {
        answerChooser(503);
        editor->ChooseContactClick();
    }
    QMenu menu;
    editor->FillBankMenu(menu);
    QStringList items;
    for (QAction* item : menu.actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(items, QStringList({"North Bank", "North Bank", "North Bank", "-", " Choose Bank from Contacts", "-",
                                  "Edit Contact", "Locate Contact", "-", "Clear Contact", "-", "Cancel"}));
    EXPECT_EQ(menu.defaultAction(), menu.actions().value(0));
    const ProgramResult python = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys; print(open(sys.argv[1], encoding='utf-8', errors='strict').read().splitlines())",
         bankNamesFile().toStdString()});
    ASSERT_EQ(python.exitCode, 0);
    EXPECT_EQ(python.output, "['North Bank=503', 'North Bank=503', 'North Bank=503']\n");

    // A name holding "=" is offered again; a deleted contact's entry stays
    // in the file and is not offered; only the newest five are shown.
    answerChooser(504);
    editor->ChooseContactClick();
    answerChooser(505);
    editor->ChooseContactClick();
    answerChooser(501);
    editor->ChooseContactClick();
    answerChooser(502);
    editor->ChooseContactClick();
    module_->Contacts->LocateAndDelete("id", TVariant::FromInteger(505));
    QStringList offered;
    for (const TRecentBank& bank : editor->RecentBanks())
        offered << QStringLiteral("%1 %2").arg(bank.ContactId).arg(bank.FileAs);
    EXPECT_EQ(offered, QStringList({"502 Bob Baker", "501 Ann Archer", "504 A=B Bank", "503 North Bank",
                                    "503 North Bank"}));
    QStringList file;
    ASSERT_TRUE(ReadListFile(bankNamesFile(), file));
    EXPECT_EQ(file.size(), 7);
    EXPECT_TRUE(file.contains(QStringLiteral("Gone Bank=505")));
    // A recent item makes its bank the transaction's and marks a change.
    editor->SetModified(false);
    editor->ChooseRecentBank(504);
    EXPECT_EQ(editor->ContactId(), 504);
    EXPECT_EQ(editor->SpTBXSubmenuItem1->text(), QStringLiteral("A=B Bank"));
    EXPECT_TRUE(editor->Modified());
    // A second editor reads the file at creation.
    TFinanceTransEditorBankForm* second = newEditor();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->RecentBanks().size(), 5u);
    second->ClearContact();
    EXPECT_EQ(second->cbContact->text(), QStringLiteral("Choose Bank from Contacts"));
}

TEST_F(BankEditor, EveryChangeAsksBeforeClosingThePayeeChooserToo)
{
    const struct {
        const char* name;
        std::function<void(TFinanceTransEditorBankForm&)> change;
    } cases[] = {
        {"payee chooser",
         [this](TFinanceTransEditorBankForm& Editor) {
             Editor.vstTrans->setCurrentIndex(Editor.LinesModel()->index(0, bcPayee));
             EXPECT_TRUE(Editor.SetChosenPayee(501));
             EXPECT_EQ(Editor.LinesModel()->CellText(0, bcPayee), QStringLiteral("Ann Archer"));
         }},
        {"flag", [](TFinanceTransEditorBankForm& Editor) { Editor.ChooseFlag(701); }},
        {"colour", [](TFinanceTransEditorBankForm& Editor) { Editor.edBackColor->ChoosePalette(3); }},
        {"line type",
         [](TFinanceTransEditorBankForm& Editor) {
             Editor.vstTrans->setCurrentIndex(Editor.LinesModel()->index(0, bcType));
             Editor.ChooseLineType(601, QStringLiteral("Fees"));
         }},
        {"line category",
         [](TFinanceTransEditorBankForm& Editor) {
             Editor.vstTrans->setCurrentIndex(Editor.LinesModel()->index(0, bcCategory));
             Editor.ChooseLineCategory(801, QStringLiteral("Office"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFinanceTransEditorBankForm* editor = editTransaction(9001);
        ASSERT_NE(editor, nullptr);
        ASSERT_FALSE(editor->Modified());
        c.change(*editor);
        EXPECT_TRUE(editor->Modified());
        said_.clear();
        answer_ = int(mrNoSlot);
        editor->close();
        ASSERT_EQ(said_.size(), 1);
        EXPECT_EQ(said_[0], QStringLiteral("This record hasn't been saved. Are you sure you want to cancel changes?"));
        EXPECT_TRUE(editor->isVisible());
        editor->SetModified(false);
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BankEditor, TheCellsHoldWhatTheirColumnsStoreAndTheRightsAreNeeded)
{
    TFinanceTransEditorBankForm* editor = newEditor();
    editor->edTransactionRef->setText(QStringLiteral("BANK-3"));
    addLine(*editor, {{bcPayee, QString(100, QLatin1Char('p'))}, {bcDescription, QString(300, QLatin1Char('d'))}});
    EXPECT_EQ(editor->LinesModel()->Lines()[0].Payee.size(), 80);
    EXPECT_EQ(editor->LinesModel()->Lines()[0].Description.size(), 250);
    restrictTo({105});
    EXPECT_FALSE(save(editor));
    ASSERT_EQ(said_.size(), 1);
    EXPECT_EQ(said_[0], QStringLiteral("You do not have the permission to add finance transactions."));
    EXPECT_TRUE(rowsOf(QStringLiteral("BANK-3")).isEmpty());
    restrictTo({104});
    ASSERT_TRUE(save(editor));
    EXPECT_EQ(rowsOf(QStringLiteral("BANK-3")).size(), 1);
    // Changing an existing one needs 105.
    TFinanceTransEditorBankForm* old = editTransaction(9001);
    ASSERT_NE(old, nullptr);
    old->edTransactionRef->setText(QStringLiteral("K9"));
    said_.clear();
    EXPECT_FALSE(save(old));
    EXPECT_EQ(said_.value(0), QStringLiteral("You do not have the permission to change finance transactions."));
    // Another transaction's reference is refused.
    restrictTo({104, 105});
    said_.clear();
    old->edTransactionRef->setText(QStringLiteral("BANK-3"));
    EXPECT_FALSE(save(old));
    EXPECT_EQ(said_.value(0), ReferenceTakenMessage());
}

TEST_F(BankEditor, AFailureOnTheSecondRowLeavesNoRowAndTheEditorOpen)
{
    TFinanceTransEditorBankForm* editor = newEditor();
    editor->edTransactionRef->setText(QStringLiteral("HALF"));
    addLine(*editor, {{bcDeposit, QStringLiteral("1")}});
    addLine(*editor, {{bcDeposit, QStringLiteral("2")}});
    int posts = 0;
    module_->Zentv->WriteFailureHook = [&posts](const std::string& Operation) {
        return !(Operation == "Post FinanceTrans" && ++posts == 2);
    };
    EXPECT_FALSE(save(editor));
    module_->Zentv->WriteFailureHook = nullptr;
    EXPECT_EQ(posts, 2);
    EXPECT_TRUE(rowsOf(QStringLiteral("HALF")).isEmpty());
    ASSERT_EQ(said_.size(), 1);
    EXPECT_TRUE(said_[0].startsWith(QStringLiteral("The transaction was not saved"))) << said_[0].toStdString();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(editor->LinesModel()->Lines()[0].Id, 0);
    ASSERT_TRUE(save(editor));
    EXPECT_EQ(rowsOf(QStringLiteral("HALF")), QStringList({"3 1 1 /", "3 2 2 /"}));
}

TEST_F(BankEditor, AScreenshotOfThreeLinesAndTheirBank)
{
    TFinanceTransEditorBankForm* editor = newEditor();
    editor->edTransactionRef->setText(QStringLiteral("STMT-2026-03"));
    answerChooser(503);
    editor->ChooseContactClick();
    addLine(*editor, {{bcPayee, QStringLiteral("Ann Archer")}, {bcDescription, QStringLiteral("Invoice 123-A")},
                      {bcDeposit, QStringLiteral("117.50")}});
    addLine(*editor, {{bcPayee, QStringLiteral("City Office")}, {bcDescription, QStringLiteral("March rent")},
                      {bcWithdrawal, QStringLiteral("450")}});
    addLine(*editor, {{bcPayee, QStringLiteral("Post Office")}, {bcDescription, QStringLiteral("Stamps")},
                      {bcWithdrawal, QStringLiteral("12.40")}});
    editor->vstTrans->setCurrentIndex(editor->LinesModel()->index(0, bcType));
    editor->ChooseLineType(601, QStringLiteral("Fees"));
    editor->vstTrans->setCurrentIndex(editor->LinesModel()->index(1, bcCategory));
    editor->ChooseLineCategory(801, QStringLiteral("Office"));
    QApplication::processEvents();
    EXPECT_TRUE(editor->vstTrans->header()->isSectionHidden(bcResourceId));
    EXPECT_TRUE(editor->vstTrans->header()->isSectionHidden(bcResourceName));
    EXPECT_EQ(editor->PanelHeader->palette().color(QPalette::Window), QColor(225, 241, 241));
    const QImage shot = editor->grab().toImage();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/finance-bank-editor.png")));
    EXPECT_EQ(editor->LinesModel()->rowCount(), 3);
    EXPECT_EQ(editor->cbContact->text(), QStringLiteral("North Bank"));
}

// The probe saves through the bank and general save plans on the file;
// ztsql reads the rows.
class BankAndGeneralProbe : public FinanceWindowTest {
protected:
    QStringList probe(const QStringList& Arguments, const QByteArray& Input = {})
    {
        QProcess process;
        process.start(QStringLiteral(FINANCEPROBE), Arguments);
        EXPECT_TRUE(process.waitForStarted());
        process.write(Input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(BankAndGeneralProbe, ThreeBankLinesAreThreeRowsWithTheirSigns)
{
    ztsql(FinanceFixtureSql());
    const QStringList ids = probe({QStringLiteral("bank"), QString::fromStdString(file_), QStringLiteral("104")},
                                  "Shop\tTill\t100\t\nLandlord\tRent\t\t40\n\tFee\t\t2.5\n");
    ASSERT_EQ(ids.size(), 3);
    const std::string list = (ids[0] + "," + ids[1] + "," + ids[2]).toStdString();
    EXPECT_EQ(ztsql("SELECT FinanceType, TransLineNum, GrossAmount, ItemReference, Description, FolderId FROM "
                    "FinanceTrans WHERE id IN (" + list + ") ORDER BY TransLineNum"),
              "FinanceType\tTransLineNum\tGrossAmount\tItemReference\tDescription\tFolderId\n"
              "3\t1\t100\tShop\tTill\t104\n3\t2\t-40\tLandlord\tRent\t104\n3\t3\t-2.5\t\tFee\t104\n");
    EXPECT_EQ(ztsql("SELECT COUNT(DISTINCT TransactionRef) AS n FROM FinanceTrans WHERE id IN (" + list + ")"),
              "n\n1\n");
}

TEST_F(BankAndGeneralProbe, AGeneralTransactionKeepsItsFieldsAndHasNoKind)
{
    ztsql(FinanceFixtureSql());
    const QStringList ids =
        probe({QStringLiteral("general"), QString::fromStdString(file_), QStringLiteral("105"),
               QStringLiteral("Description=Stamps"), QStringLiteral("NetAmount=100"), QStringLiteral("TaxPercent=17.5"),
               QStringLiteral("Importance=70"), QStringLiteral("CustomText2=two"), QStringLiteral("ContactId=501")});
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(ztsql("SELECT FinanceType, TransLineNum, NetAmount, TaxAmount, GrossAmount, Importance, CustomText2, "
                    "ContactId, Description FROM FinanceTrans WHERE id = " + ids[0].toStdString()),
              "FinanceType\tTransLineNum\tNetAmount\tTaxAmount\tGrossAmount\tImportance\tCustomText2\tContactId\t"
              "Description\n\t\t100\t17.5\t117.5\t70\ttwo\t501\tStamps\n");
}

}  // namespace
