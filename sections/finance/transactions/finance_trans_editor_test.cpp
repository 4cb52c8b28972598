// The sales and purchase editor on a local database, as a user works it:
// a sale of two lines saved as one header and two lines with their totals
// and payment, the same as a purchase, reopening, deleted and emptied
// lines, the references, a failure half way that leaves nothing, "Edit
// Transaction" on an open sale, the placeholders, the close question, the
// deferred grid menus, and the screenshot of a sale with four lines.
#include "sections/finance/transactions/finance_form_test_support.h"
#include "sections/finance/transactions/finance_trans_editor_form.h"
#include "sections/finance/transactions/sales_save_plan.h"

#include "app/sections/item_editor.h"
#include "foundation/controls/tabset/tabset.h"
#include "sections/tasks/editor/task_date_box.h"
#include "app/choosers/choose_folder_form.h"
#include "app/choosers/item_chooser.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the editor through the module as the finance window would, then checks the stored rows
// with SQL. The helpers open an editor, fill lines through its model and save it; a successful
// save destroys the editor, so its pointer is dead from then on and a later look needs
// editTransaction. Message boxes never wait for a user: their text goes to said_ and answer_ is
// returned. The menu and chooser runners outlive a single test, so they are put back around it.
class SalesEditor : public FinanceWindowTest {
protected:
    void SetUp() override
    {
        FinanceWindowTest::SetUp();
        // Contact 501 gets a full business address except one part, and just a street at home,
        // which shows how gaps are displayed. Resource 901 has the price 40 and its own tax rate
        // 5, different from the 17.5 used elsewhere, so a test can tell which rate was applied.
        ztsql(FinanceFixtureSql() +
              "UPDATE Contacts SET BusinessAddressStreet = '1 High Street', BusinessAddressCity = 'Leeds', "
              "BusinessAddressPostalCode = 'LS1 1AA', BusinessAddressCountry = 'England', HomeAddressStreet = "
              "'2 Low Road' WHERE id = 501;"
              "INSERT INTO Resources (id, Caption, SerialNum, Customvalue1, Customvalue2, Customvalue3) VALUES "
              "(901, 'Widget', 'W-1', 40, 5, 2);");
        openModule();
        RegisterFinanceTransEditor();
        // A new transaction is stored in this folder, so a test that saves a purchase has to
        // change it before it opens the editor.
        module_->DatabaseState.LastFinanceFolderId = kFixSales;
        TTransEditorFrame::SetMenuRunner({});
    }
    void TearDown() override
    {
        // A test that ends with an open editor, after a refused save for example, leaves it to
        // this loop. The modified mark goes first so that unsaved changes raise no question.
        for (TFinanceTransEditorForm* editor : OpenFinanceTransEditors()) {
            editor->SetModified(false);
            delete editor;
        }
        // A runner may hold references to locals of the test body, which are gone by now, so it
        // must not stay installed for the next test.
        TTransEditorFrame::SetMenuRunner({});
        SetItemChooserRunner({});
        FinanceWindowTest::TearDown();
    }
    // Kind is 10 for a sale and 20 for a purchase. The result is null when the module opens no
    // editor or one of another class.
    TFinanceTransEditorForm* newEditor(int Kind)
    {
        TNewItemSetup setup;
        setup.TransactionKind = Kind;
        auto* editor = dynamic_cast<TFinanceTransEditorForm*>(
            module_->OpenNewItemEditor(QStringLiteral("TFinanceTransEditorForm"), true, setup));
        QApplication::processEvents();
        return editor;
    }
    // The edit command carries no id, so the record and its kind are handed over in the module's
    // state and must be set before EditItem. Id is that of the header row. If this transaction is
    // already open, the same editor comes back.
    TFinanceTransEditorForm* editTransaction(int Id, int Kind)
    {
        module_->DatabaseState.CurrentFinanceTransID = Id;
        module_->CurrentFinanceType = Kind;
        auto* editor = dynamic_cast<TFinanceTransEditorForm*>(module_->EditItem(Tdm::TEditCommand::Transaction));
        QApplication::processEvents();
        return editor;
    }
    // A line added and filled as the user types it in place.
    static void addLine(TFinanceTransEditorForm& Editor, const QString& Description, const QString& Qty,
                        const QString& Cost, const QString& Rate = QStringLiteral("Standard=17.50%"))
    {
        // The new line is the last row, which is why its index is taken after the call.
        Editor.AddNewLine();
        const int row = Editor.LinesModel()->rowCount() - 1;
        TSalesLinesModel& model = *Editor.LinesModel();
        model.setData(model.index(row, scDescription), Description, Qt::EditRole);
        model.setData(model.index(row, scQty), Qty, Qt::EditRole);
        model.setData(model.index(row, scUnitCost), Cost, Qt::EditRole);
        if (!Rate.isEmpty()) {
            // The rate goes to the focused line, and just while its tax column has the focus, so
            // the focus must move first. An empty Rate skips this and leaves the line's rate as it
            // is.
            focus(Editor, row, scTaxPercent);
            Editor.ChooseTaxRateLine(Rate);
        }
    }
    // DeleteLine and ChooseTaxRateLine take their target from the grid's current cell, so a test
    // calls this before either of them.
    static void focus(TFinanceTransEditorForm& Editor, int Row, int Column)
    {
        Editor.vstTrans->setCurrentIndex(Editor.LinesModel()->index(Row, Column));
    }
    // True means both that the save was accepted and that the editor is gone; after that the
    // caller's pointer must not be used. After a refusal the editor can be corrected and saved
    // again.
    bool save(TFinanceTransEditorForm* Editor)
    {
        QPointer<TFinanceTransEditorForm> guard(Editor);
        const bool saved = Editor->SaveButtonClick();
        QApplication::processEvents();
        // processEvents does not carry out deleteLater, so the pending deletions are sent by hand;
        // otherwise the guard would still be set after a good save.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return saved && guard.isNull();
    }
    // The rows of Ref: "<FinanceType> <TransLineNum> <Net> <Tax> <Gross> <Paid> <Outstanding> <Folder>".
    QStringList rowsOf(const QString& Ref)
    {
        TVelmDBQuery q(module_->Zentv.get());
        // The header has line number 0, so it comes first in the list and the lines follow in
        // their stored order.
        q.GetSQL()->SetText("SELECT FinanceType, TransLineNum, NetAmount, TaxAmount, GrossAmount, CustomAmount1, "
                            "CustomAmount2, FolderId, Description FROM FinanceTrans WHERE TransactionRef = :Ref "
                            "ORDER BY TransLineNum");
        q.ParamByName("Ref").SetAsWideString(Ref.toStdU16String());
        q.Open();
        QStringList out;
        // Numbers print without trailing zeros, 150 and not 150.00. The description is put in
        // last, so a percent sign in it cannot be taken for a marker; a header's empty description
        // leaves a blank at the end of the expected text.
        for (q.First(); !q.GetEof(); q.Next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                       .arg(q.GetAsInteger("FinanceType"))
                       .arg(q.GetAsInteger("TransLineNum"))
                       .arg(q.GetAsFloat("NetAmount"))
                       .arg(q.GetAsFloat("TaxAmount"))
                       .arg(q.GetAsFloat("GrossAmount"))
                       .arg(q.GetAsFloat("CustomAmount1"))
                       .arg(q.GetAsFloat("CustomAmount2"))
                       .arg(q.GetAsInteger("FolderId"))
                       .arg(q.GetAsWideString("Description"));
        return out;
    }
    // Header and lines share the reference, so the kind picks the header: 10 or 20, where the
    // lines have 1 or 2. Returns -1 when there is no such row.
    int headerIdOf(const QString& Ref, int Kind)
    {
        TVelmDBQuery q(module_->Zentv.get());
        q.GetSQL()->SetText("SELECT id FROM FinanceTrans WHERE TransactionRef = :Ref AND FinanceType = :Kind");
        q.ParamByName("Ref").SetAsWideString(Ref.toStdU16String());
        q.ParamByName("Kind").SetAsInteger(Kind);
        q.Open();
        q.First();
        return q.GetEof() ? -1 : q.GetAsInteger("id");
    }
    // Message texts in the order shown. A test that checks a later message by position clears the
    // list first.
    QStringList said_;
    // Takes the place of the message dialogs while the fixture lives, so a question is answered at
    // once and cannot block the run.
    TScopedDynaMessPresenter recorder_{[this](TteDynaMess& Dialog) {
        said_ << Dialog.MessageLabel->text();
        return answer_;
    }};
    // The same slot means different things to the two questions: No keeps the window open when
    // closing asks about cancelling the changes, but discards them when Esc asks whether to save.
    // Tests that depend on it set it just before the question.
    int answer_ = int(mrNoSlot);
};

// Runs the same steps for both kinds, so a difference between the ledgers shows up as a failure
// traced to 10 or 20.
TEST_F(SalesEditor, ASaleOfTwoLinesIsOneHeaderAndTwoLinesAndLoadsAgain)
{
    for (const int kind : {10, 20}) {
        SCOPED_TRACE(kind);
        module_->DatabaseState.LastFinanceFolderId = kind == 10 ? kFixSales : kFixPurchases;
        TFinanceTransEditorForm* editor = newEditor(kind);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), kind == 10 ? QStringLiteral("Add/Edit Sales Transactions")
                                                    : QStringLiteral("Add/Edit Purchase Transactions"));
        EXPECT_EQ(editor->cbContact->text(), kind == 10 ? QStringLiteral("Choose Customer from Contacts")
                                                        : QStringLiteral("Choose Supplier from Contacts"));
        const QString ref = QStringLiteral("SALE-%1").arg(kind);
        editor->edTransactionRef->setText(ref);
        addLine(*editor, QStringLiteral("Ink"), QStringLiteral("1"), QStringLiteral("100"));
        addLine(*editor, QStringLiteral("Paper"), QStringLiteral("2"), QStringLiteral("25"));
        // 1 x 100 and 2 x 25 make 150 net; 17.5% of that is 17.50 + 8.75 = 26.25 tax, which gives
        // 176.25.
        EXPECT_EQ(editor->edTotalOrderCost->text(), QStringLiteral("150.00"));
        EXPECT_EQ(editor->edTotalTax->text(), QStringLiteral("26.25"));
        EXPECT_EQ(editor->edOrderTotal->text(), QStringLiteral("176.25"));
        // Status 1 settles the whole total: the outstanding amount falls to 0 and 176.25 is stored
        // as paid, without anything typed into the paid field.
        editor->ChoosePaymentStatus(1);
        EXPECT_EQ(editor->smiPaymentStatus->text(), QStringLiteral("Paid In Full"));
        EXPECT_EQ(editor->edAmountOutstanding->text(), QStringLiteral("0.00"));
        ASSERT_TRUE(save(editor)) << said_.join('|').toStdString();
        const int folder = kind == 10 ? kFixSales : kFixPurchases;
        // Lines are stored under a tenth of the header's kind: 1 for a sale, 2 for a purchase.
        const int lineKind = kind / 10;
        // Net, tax and gross belong to the row itself, but paid and outstanding are the header's
        // figures repeated on the lines. That is why the 117.5 line also shows 176.25 paid.
        EXPECT_EQ(rowsOf(ref), QStringList({QStringLiteral("%1 0 150 26.25 176.25 176.25 0 %2 ").arg(kind).arg(folder),
                                            QStringLiteral("%1 1 100 17.5 117.5 176.25 0 %2 Ink").arg(lineKind).arg(folder),
                                            QStringLiteral("%1 2 50 8.75 58.75 176.25 0 %2 Paper").arg(lineKind).arg(folder)}));
        // The finance window is not open; reopening shows the same lines.
        const int id = headerIdOf(ref, kind);
        TFinanceTransEditorForm* again = editTransaction(id, kind);
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->LinesModel()->rowCount(), 2);
        EXPECT_EQ(again->LinesModel()->CellText(1, scDescription), QStringLiteral("Paper"));
        EXPECT_EQ(again->LinesModel()->CellText(1, scQty), QStringLiteral("2"));
        EXPECT_EQ(again->LinesModel()->CellText(1, scUnitCost), QStringLiteral("25"));
        EXPECT_EQ(again->LinesModel()->CellText(1, scTaxPercent), QStringLiteral("17.5"));
        EXPECT_EQ(again->edOrderTotal->text(), QStringLiteral("176.25"));
        EXPECT_EQ(again->edAmountOutstanding->text(), QStringLiteral("0.00"));
        EXPECT_EQ(again->smiPaymentStatus->text(), QStringLiteral("Paid In Full"));
        // Filling the fields from the database must not count as a change, or the plain close that
        // follows would ask about unsaved work.
        EXPECT_FALSE(again->Modified());
        again->close();
    }
}

TEST_F(SalesEditor, DeletedAndEmptiedStoredLinesLoseTheirRowsAndTheOthersKeepTheirNumbers)
{
    TFinanceTransEditorForm* editor = newEditor(10);
    editor->edTransactionRef->setText(QStringLiteral("DEL"));
    // Four equal lines of 10 at 17.5% are 11.75 gross apiece, so the totals below show directly
    // how many lines are counted.
    for (const char* name : {"one", "two", "three", "four"})
        addLine(*editor, QString::fromLatin1(name), QStringLiteral("1"), QStringLiteral("10"));
    ASSERT_TRUE(save(editor));
    const int id = headerIdOf(QStringLiteral("DEL"), 10);
    editor = editTransaction(id, 10);
    ASSERT_EQ(editor->LinesModel()->rowCount(), 4);
    // "two" deleted: it hides, "three" keeps its number 3 and the totals
    // drop it at once.
    focus(*editor, 1, scDescription);
    // A stored line stays in the model as a hidden row, so the row indexes after it do not move:
    // "three" is still row 2 and "four" row 3. The focus passes to the next line.
    editor->DeleteLine();
    EXPECT_TRUE(editor->vstTrans->isRowHidden(1, {}));
    EXPECT_EQ(editor->LinesModel()->CellText(2, scNum), QStringLiteral("3"));
    EXPECT_EQ(editor->vstTrans->currentIndex().row(), 2);
    // Three lines still count: 3 x 11.75 = 35.25.
    EXPECT_EQ(editor->edOrderTotal->text(), QStringLiteral("35.25"));
    // "four" emptied.
    TSalesLinesModel& model = *editor->LinesModel();
    // No description and a quantity of 0 make the line empty. It was stored before, so the save
    // has to remove its row and not merely skip it.
    model.setData(model.index(3, scDescription), QString(), Qt::EditRole);
    model.setData(model.index(3, scQty), QStringLiteral("0"), Qt::EditRole);
    ASSERT_TRUE(save(editor)) << said_.join('|').toStdString();
    // On screen "three" kept its number 3, but the save closes the gap and stores it as 2. The
    // header is down to two lines: 20 + 3.5 = 23.5, all of it outstanding.
    EXPECT_EQ(rowsOf(QStringLiteral("DEL")),
              QStringList({QStringLiteral("10 0 20 3.5 23.5 0 23.5 102 "), QStringLiteral("1 1 10 1.75 11.75 0 23.5 102 one"),
                           QStringLiteral("1 2 10 1.75 11.75 0 23.5 102 three")}));
    // Every line deleted: the header stays with totals 0.
    editor = editTransaction(id, 10);
    // Hidden rows still count in rowCount, so the loop normally ends at the break, once no visible
    // row is left. The first visible row is looked up anew in each round because a deletion
    // changes what is shown.
    while (editor->vstTrans->currentIndex().isValid() || editor->LinesModel()->rowCount() > 0) {
        int shown = -1;
        for (int row = 0; row < editor->LinesModel()->rowCount() && shown < 0; ++row)
            if (!editor->vstTrans->isRowHidden(row, {}))
                shown = row;
        if (shown < 0)
            break;
        focus(*editor, shown, scDescription);
        editor->DeleteLine();
    }
    ASSERT_TRUE(save(editor)) << said_.join('|').toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("DEL")), QStringList({QStringLiteral("10 0 0 0 0 0 0 102 ")}));
}

TEST_F(SalesEditor, ReferencesAreCheckedAndNewOnesNeverCollide)
{
    // Blanks only.
    TFinanceTransEditorForm* editor = newEditor(10);
    // A reference made of blanks counts as missing, although blanks around real text are stored as
    // typed further down.
    editor->edTransactionRef->setText(QStringLiteral("   "));
    addLine(*editor, QStringLiteral("Ink"), QStringLiteral("1"), QStringLiteral("10"));
    EXPECT_FALSE(save(editor));
    EXPECT_EQ(said_.value(0), QStringLiteral("You must enter a Transaction Reference."));
    // Another transaction's reference ("123-A" of the fixture's sale).
    said_.clear();
    editor->edTransactionRef->setText(QStringLiteral("123-A"));
    EXPECT_FALSE(save(editor));
    EXPECT_EQ(said_.value(0), QStringLiteral("This Transaction Reference is used by another transaction. Please enter another."));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->LinesModel()->rowCount(), 1);
    // Blanks around it are kept.
    editor->edTransactionRef->setText(QStringLiteral(" R 1 "));
    ASSERT_TRUE(save(editor));
    // One header and one line, found under the text with its blanks; a trimmed reference would
    // give no rows here.
    EXPECT_EQ(rowsOf(QStringLiteral(" R 1 ")).size(), 2);
    // Two sales within one second of the test clock.
    QStringList references;
    for (int n = 0; n < 2; ++n) {
        editor = newEditor(10);
        // The proposed reference is read before the save, which destroys the editor.
        references << editor->edTransactionRef->text();
        addLine(*editor, QStringLiteral("Ink"), QStringLiteral("1"), QStringLiteral("10"));
        // The first sale must be stored before the second editor opens: the clock proposes the
        // same reference again, and finding it in use is what adds "-2".
        ASSERT_TRUE(save(editor));
    }
    EXPECT_EQ(references, QStringList({QStringLiteral("260315120000"), QStringLiteral("260315120000-2")}));
}

TEST_F(SalesEditor, ASaveNeedsAKindAndTheRightToAddOrChange)
{
    // An editor nobody gave a kind writes nothing, into no ledger.
    auto* bare = new TFinanceTransEditorForm;
    // Built directly and not through the module, so no setup passes it a kind and FinanceType
    // stays 0. The save must refuse before it writes a row.
    bare->SetRecordId(-1);
    bare->InitNewItem();
    bare->show();
    EXPECT_EQ(bare->FinanceType, 0);
    bare->edTransactionRef->setText(QStringLiteral("BARE"));
    addLine(*bare, QStringLiteral("Ink"), QStringLiteral("1"), QStringLiteral("10"));
    EXPECT_FALSE(save(bare));
    EXPECT_TRUE(rowsOf(QStringLiteral("BARE")).isEmpty());
    EXPECT_EQ(said_.value(0), QStringLiteral("This transaction has no kind (sale or purchase) and cannot be saved."));
    bare->SetModified(false);
    delete bare;
    // Without right 104 a new sale is refused; with it, an existing one
    // still needs 105.
    said_.clear();
    // The list names the rights the user has, so this user may change transactions but not add
    // them. The editor still opens; the refusal comes at the save.
    restrictTo({105});
    TFinanceTransEditorForm* editor = newEditor(10);
    editor->edTransactionRef->setText(QStringLiteral("RIGHTS"));
    addLine(*editor, QStringLiteral("Ink"), QStringLiteral("1"), QStringLiteral("10"));
    EXPECT_FALSE(save(editor));
    EXPECT_EQ(said_.value(0), QStringLiteral("You do not have the permission to add finance transactions."));
    restrictTo({104});
    // The very editor that was refused now saves, so the right is looked up at the time of the
    // save and not remembered from opening.
    ASSERT_TRUE(save(editor));
    said_.clear();
    editor = editTransaction(headerIdOf(QStringLiteral("RIGHTS"), 10), 10);
    ASSERT_NE(editor, nullptr);
    addLine(*editor, QStringLiteral("More"), QStringLiteral("1"), QStringLiteral("10"));
    EXPECT_FALSE(save(editor));
    EXPECT_EQ(said_.value(0), QStringLiteral("You do not have the permission to change finance transactions."));
    // The header and its first line are still the only rows: the refused change added nothing.
    EXPECT_EQ(rowsOf(QStringLiteral("RIGHTS")).size(), 2);
}

TEST_F(SalesEditor, AFailureOnTheSecondLineLeavesNoRowAndTheEditorOpen)
{
    TFinanceTransEditorForm* editor = newEditor(10);
    editor->edTransactionRef->setText(QStringLiteral("HALF"));
    addLine(*editor, QStringLiteral("one"), QStringLiteral("1"), QStringLiteral("10"));
    addLine(*editor, QStringLiteral("two"), QStringLiteral("1"), QStringLiteral("20"));
    int posts = 0;
    // Returning false makes the write fail. Posts are counted for this table alone, since the
    // comparison on the left is tested first. The header is post 1, "one" is 2 and "two" is 3, so
    // the failure comes after two rows have been accepted.
    module_->Zentv->WriteFailureHook = [&posts](const std::string& Operation) {
        return !(Operation == "Post FinanceTrans" && ++posts == 3);
    };
    EXPECT_FALSE(save(editor));
    // The hook refers to the local counter and would go on being asked, so it is taken out before
    // the second attempt.
    module_->Zentv->WriteFailureHook = nullptr;
    // Exactly three posts: the save stopped at the failure and did not try the row again.
    EXPECT_EQ(posts, 3);
    EXPECT_TRUE(rowsOf(QStringLiteral("HALF")).isEmpty());
    ASSERT_EQ(said_.size(), 1);
    EXPECT_TRUE(said_[0].startsWith(QStringLiteral("The transaction was not saved"))) << said_[0].toStdString();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->Modified());
    ASSERT_EQ(editor->LinesModel()->rowCount(), 2);
    // Line "one" had been posted, but its row was undone, so it must not keep an id. With an id
    // left over, the next save would treat the line as stored and aim at a row that does not
    // exist.
    EXPECT_EQ(editor->LinesModel()->Lines()[0].Id, 0);
    // The same editor saves once the database takes the rows.
    ASSERT_TRUE(save(editor));
    EXPECT_EQ(rowsOf(QStringLiteral("HALF")).size(), 3);
}

TEST_F(SalesEditor, EditTransactionBringsTheOpenEditorForward)
{
    const int sale = headerIdOf(QStringLiteral("123-A"), 10);
    TFinanceTransEditorForm* first = editTransaction(sale, 10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->edTransactionRef->text(), QStringLiteral("123-A"));
    // The fixture's line of "123-A" loads; its header row does not.
    ASSERT_EQ(first->LinesModel()->rowCount(), 1);
    EXPECT_EQ(first->LinesModel()->CellText(0, scDescription), QStringLiteral("Line of one"));
    // The same pointer and a count of one belong together: a second window on one sale could
    // overwrite what the first had saved.
    EXPECT_EQ(editTransaction(sale, 10), first);
    EXPECT_EQ(OpenFinanceTransEditors().size(), 1);
}

TEST_F(SalesEditor, PlaceholdersAreStoredEmptyAndAContactAloneAsksOnClose)
{
    TFinanceTransEditorForm* editor = newEditor(10);
    editor->edTransactionRef->setText(QStringLiteral("PLAIN"));
    addLine(*editor, QStringLiteral("Ink"), QStringLiteral("1"), QStringLiteral("10"));
    ASSERT_TRUE(save(editor));
    // Three empty fields parted by tabs. The captions on the buttons are prompts and must not
    // reach the table as if they were values.
    EXPECT_EQ(ztsqlOpen("SELECT CustomText1, CustomText2, CustomText3 FROM FinanceTrans WHERE TransactionRef = "
                        "'PLAIN' AND FinanceType = 10"),
              "\t\t\n");
    // An older save that stored the placeholders loads as none as well.
    ztsqlOpen("SELECT id FROM FinanceTrans");
    TVelmDBQuery update(module_->Zentv.get());
    // There is no filter on the kind, so the header and its line both get the old text.
    update.GetSQL()->SetText("UPDATE FinanceTrans SET CustomText1 = 'Choose Type' WHERE TransactionRef = 'PLAIN'");
    update.ExecSQL();
    editor = editTransaction(headerIdOf(QStringLiteral("PLAIN"), 10), 10);
    EXPECT_EQ(editor->smiDespatchMethod->text(), QStringLiteral("Choose Type"));
    EXPECT_EQ(editor->smiPaymentMethod->text(), QStringLiteral("Payment Method"));
    EXPECT_EQ(editor->smiPaymentStatus->text(), QStringLiteral("Choose Payment Status"));
    // The button shows the prompt while the value to be stored is empty, so caption and value have
    // to be kept apart.
    EXPECT_EQ(editor->HeaderValues().DespatchMethod, QString());

    // Only a contact chosen: closing asks, and "Do Not Cancel" keeps it.
    SetItemChooserRunner([](TChooseFolderForm& Form) {
        // Plays the part of a user who picks contact 501 and confirms; Accepted is what makes the
        // editor take the selection.
        Form.SelectedId = 501;
        Form.SelectedType = 602;
        return int(QDialog::Accepted);
    });
    editor->ChooseContactClick();
    EXPECT_EQ(editor->cbContact->text(), QStringLiteral("Ann Archer"));
    // An address part without a value keeps its line, so the third line is blank here.
    EXPECT_EQ(editor->edContactAddress->toPlainText(), QStringLiteral("1 High Street\nLeeds\n\nLS1 1AA\nEngland"));
    editor->SelectAddressTab(1);
    // The home address has just a street; its other four lines remain as empty ones.
    EXPECT_EQ(editor->edContactAddress->toPlainText(), QStringLiteral("2 Low Road\n\n\n\n"));
    said_.clear();
    answer_ = int(mrNoSlot);
    editor->close();
    QApplication::processEvents();
    // The record was loaded unchanged, so choosing the contact is the one change that raises this
    // question.
    EXPECT_EQ(said_, QStringList({QStringLiteral("This record hasn't been saved. Are you sure you want to cancel changes?")}));
    EXPECT_TRUE(editor->isVisible());
    answer_ = int(mrYesSlot);
    QPointer<TFinanceTransEditorForm> guard(editor);
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(SalesEditor, EscAsksToSaveChangesCancelKeepsAndDiscardFreesTheWindow)
{
    TFinanceTransEditorForm* editor = newEditor(10);
    editor->activateWindow();
    addLine(*editor, QStringLiteral("Ink"), QStringLiteral("1"), QStringLiteral("10"));
    answer_ = int(mrCancelSlot);
    // The key goes to an input field, because Esc has to reach the window from wherever the user
    // is typing.
    QTest::keyClick(editor->edPaymentReference, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(said_, QStringList({QStringLiteral("Save changes?")}));
    EXPECT_TRUE(editor->isVisible());
    // Discard closes without a second question.
    said_.clear();
    answer_ = int(mrNoSlot);
    QPointer<TFinanceTransEditorForm> guard(editor);
    QTest::keyClick(editor->edPaymentReference, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A single entry shows that discarding also drops the modified mark; otherwise closing would
    // go on to ask about cancelling the changes.
    EXPECT_EQ(said_, QStringList({QStringLiteral("Save changes?")}));
    EXPECT_TRUE(guard.isNull());
}

TEST_F(SalesEditor, TheResourceColumnsAndTheRateMenuFollowTheFocusedCell)
{
    TFinanceTransEditorForm* editor = newEditor(10);
    editor->AddNewLine();
    TSalesLinesModel& model = *editor->LinesModel();
    focus(*editor, 0, scTaxPercent);
    editor->ChooseTaxRateLine(QStringLiteral("Standard=17.50%"));
    // A typed serial fills in the resource's name and price but keeps the rate already on the
    // line: 17.5% of 40 is 7, so 47 gross.
    model.setData(model.index(0, scResourceId), QStringLiteral("W-1"), Qt::EditRole);
    EXPECT_EQ(model.CellText(0, scName), QStringLiteral("Widget"));
    EXPECT_EQ(model.CellText(0, scTax), QStringLiteral("7"));
    EXPECT_EQ(model.CellText(0, scGross), QStringLiteral("47"));
    // A serial of another case is not the resource.
    model.setData(model.index(0, scResourceId), QStringLiteral("w-1"), Qt::EditRole);
    // An unknown serial also clears the amounts, so the price of the previous resource does not
    // stay in the totals.
    EXPECT_EQ(model.CellText(0, scName), QStringLiteral("**Unknown Resource**"));
    EXPECT_EQ(model.CellText(0, scGross), QStringLiteral("0"));
    // The chooser: the resource's own rate and tax value.
    SetItemChooserRunner([](TChooseFolderForm& Form) {
        Form.SelectedId = 901;
        Form.SelectedType = 1502;
        return int(QDialog::Accepted);
    });
    // Clearing the mark first lets the later check prove that choosing a resource sets it again.
    editor->SetModified(false);
    focus(*editor, 0, scResourceId);
    EXPECT_TRUE(editor->SetChosenResource(901));
    // Here the resource's own rate replaces the line's 17.5, unlike after typing the serial: 40 +
    // 2 = 42.
    EXPECT_EQ(model.CellText(0, scTaxPercent), QStringLiteral("5"));
    EXPECT_EQ(model.CellText(0, scGross), QStringLiteral("42"));
    EXPECT_TRUE(editor->Modified());
    // A rate chosen while another column is focused changes no line.
    focus(*editor, 0, scDescription);
    editor->ChooseTaxRateLine(QStringLiteral("Precise=12.345%"));
    EXPECT_EQ(model.CellText(0, scTaxPercent), QStringLiteral("5"));
    focus(*editor, 0, scTaxPercent);
    editor->ChooseTaxRateLine(QStringLiteral("Precise=12.345%"));
    EXPECT_EQ(model.CellText(0, scTaxPercent), QStringLiteral("12.345"));
    // 40 x 12.345% is 4.938, rounded to 4.94: the rate keeps three decimals, the tax is rounded to
    // two.
    EXPECT_EQ(model.CellText(0, scTax), QStringLiteral("4.94"));
}

TEST_F(SalesEditor, GridMenusOpenAfterTheClickAndASecondClickOnlyEndsAnEdit)
{
    TFinanceTransEditorForm* editor = newEditor(10);
    editor->resize(900, 560);
    addLine(*editor, QStringLiteral("Ink"), QStringLiteral("1"), QStringLiteral("10"));
    QApplication::processEvents();
    QStringList opened;
    QPoint openedAt;
    // Takes the place of showing the menu, which would wait for a user. It notes which menu came
    // and where, and picks the entry starting with "Fees"; null stands for a menu closed without a
    // choice.
    TTransEditorFrame::SetMenuRunner([&](QMenu& Menu, const QPoint& At) -> QAction* {
        opened << Menu.objectName();
        openedAt = At;
        for (QAction* item : Menu.actions())
            if (item->text().startsWith(QStringLiteral("Fees")))
                return item;
        return nullptr;
    });
    TTransLineGrid* grid = editor->vstTrans;
    const QRect typeCell = grid->visualRect(editor->LinesModel()->index(0, scType));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, typeCell.center());
    // Nothing yet: the menu waits for the click to return.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(TTransEditorFrame::GridMessagePending());
    // A second click meanwhile starts nothing.
    const QRect descriptionCell = grid->visualRect(editor->LinesModel()->index(0, scDescription));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, descriptionCell.center());
    // The description can be edited, as the later click shows, so it is the pending menu that
    // makes the grid ignore this one.
    EXPECT_FALSE(grid->Editing());
    // The queued message is delivered here, and the choice from the menu is written to the line in
    // the same pass.
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList({QStringLiteral("pmTypes")}));
    // The menu opens at the mouse pointer, not at a position worked out from the cell.
    EXPECT_EQ(openedAt, QCursor::pos());
    EXPECT_FALSE(TTransEditorFrame::GridMessagePending());
    EXPECT_EQ(editor->LinesModel()->CellText(0, scType), QStringLiteral("Fees"));
    // Now a click on an editable cell edits it, and the next click ends the edit.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, descriptionCell.center());
    EXPECT_TRUE(grid->Editing());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, typeCell.center());
    EXPECT_FALSE(grid->Editing());
    QApplication::processEvents();
    // One more menu has opened over the last two clicks, so ending an edit does not suppress it;
    // it too had to wait for the queued events.
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(SalesEditor, AScreenshotOfASaleWithFourLinesAndItsCustomer)
{
    TFinanceTransEditorForm* editor = newEditor(10);
    editor->resize(900, 560);
    editor->edTransactionRef->setText(QStringLiteral("INV-2026-031"));
    ASSERT_TRUE(editor->SetChosenContact(501));
    editor->ChooseDespatchMethod(QStringLiteral("Courier"));
    editor->ChoosePaymentMethod(QStringLiteral("Credit Card"));
    addLine(*editor, QStringLiteral("Printer ink"), QStringLiteral("2"), QStringLiteral("24"));
    addLine(*editor, QStringLiteral("A4 paper"), QStringLiteral("5"), QStringLiteral("4"));
    addLine(*editor, QStringLiteral("Delivery"), QStringLiteral("1"), QStringLiteral("6"), QStringLiteral("Zero=0.00%"));
    // Added without addLine, so no rate is chosen and the resource line is taxed at 0.
    editor->AddNewLine();
    editor->LinesModel()->setData(editor->LinesModel()->index(3, scResourceId), QStringLiteral("W-1"), Qt::EditRole);
    editor->edAmountPaid->setValue(50);
    QApplication::processEvents();
    const QImage shot = editor->grab().toImage();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/finance-sale-editor.png")));
    EXPECT_EQ(editor->LinesModel()->rowCount(), 4);
    EXPECT_EQ(editor->edContactAddress->toPlainText().section('\n', 0, 0), QStringLiteral("1 High Street"));
    // Net is 48 + 20 + 6 + 40 = 114. Tax comes from the first two lines alone, 8.40 + 3.50 =
    // 11.90, which gives 125.90; less the 50 paid, 75.90 is outstanding.
    EXPECT_EQ(editor->edOrderTotal->text(), QStringLiteral("125.90"));
    EXPECT_EQ(editor->edAmountOutstanding->text(), QStringLiteral("75.90"));
}

// The probe saves through the save plan on the file; ztsql reads the rows.
class FinanceProbe : public FinanceWindowTest {};

TEST_F(FinanceProbe, ASaleOfThreeLinesIsReadBackWithItsTotals)
{
    // The probe is a process of its own and sees just what is in the database file, so the
    // resource must be there before it starts.
    ztsql(FinanceFixtureSql() + "INSERT INTO Resources (id, Caption, SerialNum, Customvalue1) VALUES (901, 'Widget', "
                                "'W-1', 40);");
    QProcess probe;
    probe.start(QStringLiteral(FINANCEPROBE), {QStringLiteral("sale"), QString::fromStdString(file_), QStringLiteral("102")});
    ASSERT_TRUE(probe.waitForStarted());
    // The fields are item, quantity, unit cost and rate, parted by tabs. In the item a serial
    // stands before the bar and a description after it; without a bar the whole text is the
    // description.
    probe.write("|Ink\t1\t100\t17.5\nW-1|\t1\t40\t17.5\nPaper\t2\t25\t0\n");
    // Closing the channel tells the probe that no more lines follow; until then it could go on
    // waiting for input.
    probe.closeWriteChannel();
    ASSERT_TRUE(probe.waitForFinished(60000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    // On success the probe prints the id of the new header, which the queries below start from.
    const std::string id = probe.readAllStandardOutput().trimmed().toStdString();
    ASSERT_FALSE(id.empty());
    // Net is 100 + 40 + 50 = 190 and tax 17.5 + 7 + 0 = 24.5, together 214.5. The result of ztsql
    // begins with a row of column names.
    EXPECT_EQ(ztsql("SELECT FinanceType, TransLineNum, NetAmount, TaxAmount, GrossAmount, FolderId FROM FinanceTrans "
                    "WHERE id = " + id),
              "FinanceType\tTransLineNum\tNetAmount\tTaxAmount\tGrossAmount\tFolderId\n10\t0\t190\t24.5\t214.5\t102\n");
    const std::string refRow = ztsql("SELECT TransactionRef FROM FinanceTrans WHERE id = " + id);
    // Cuts off the row of column names, then the line break after the value, to leave the bare
    // reference.
    std::string ref = refRow.substr(refRow.find('\n') + 1);
    ref.erase(ref.find('\n'));
    // The probe names the transaction by the real time.
    EXPECT_EQ(ref.size(), 12u) << ref;
    // Leaving out the header's id leaves the three lines. The serial W-1 has become resource 901,
    // and its description is empty because nothing followed the bar.
    EXPECT_EQ(ztsql("SELECT FinanceType, TransLineNum, ResourceId, NetAmount, TaxAmount, Description FROM "
                    "FinanceTrans WHERE TransactionRef = '" + ref + "' AND id <> " + id + " ORDER BY TransLineNum"),
              "FinanceType\tTransLineNum\tResourceId\tNetAmount\tTaxAmount\tDescription\n1\t1\t0\t100\t17.5\tInk\n"
              "1\t2\t901\t40\t7\t\n1\t3\t0\t50\t0\tPaper\n");
}

}  // namespace
