// The bank and general editors on a database of the MariaDB test server
// beside the same on a local file (label mysql): a bank transaction of a
// deposit and a withdrawal saved, opened again from its second row, a line
// added; a general transaction with its amounts and custom fields saved and
// loaded again; and on both, a failure injected on the second row written
// (the second bank line, the link of a linked transaction) that leaves no
// row and the editor open.
#include "sections/finance/transactions/finance_trans_editor_bank_form.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "sections/finance/transactions/finance_trans_editor_general_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/finance/transactions/finance_slice.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// Plays one scripted session of the bank and general editors on two database engines and compares
// what each leaves behind. runScenario drives the forms through editor, addBankLine, typeInto and
// save and adds a text per step to a transcript, for which rowsOf, idOf and linkCount read the
// stored rows. The steps build on each other, since later ones open rows saved before, and the
// failure hook is set only around the save it is meant for. The test checks chosen entries of the
// local transcript and then holds the server's against all of it.
QString rowsOf(Tdm& Module, const QString& Ref)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT FinanceType, TransLineNum, NetAmount, TaxAmount, GrossAmount, Quantity, "
                            "Importance, ItemReference, Description, CustomText1 FROM FinanceTrans WHERE "
                            "TransactionRef = :Ref ORDER BY TransLineNum, id");
    query.ParamByName("Ref").SetAsWideString(Ref.toStdU16String());
    query.Open();
    QStringList rows;
    for (query.First(); !query.GetEof(); query.Next())
        rows << QStringLiteral("%1/%2 %3 %4 %5 q%6 i%7 [%8] [%9] [%10]")
                    .arg(query.GetFieldText(0), query.GetFieldText(1))
                    .arg(query.GetAsFloat("NetAmount"))
                    .arg(query.GetAsFloat("TaxAmount"))
                    .arg(query.GetAsFloat("GrossAmount"))
                    .arg(query.GetAsFloat("Quantity"))
                    .arg(query.GetAsInteger("Importance"))
                    .arg(query.GetAsWideString("ItemReference"), query.GetAsWideString("Description"),
                         query.GetAsWideString("CustomText1"));
    return rows.join(QStringLiteral(" | "));
}

// The first match in id order wins. A LineNumber below 0 takes the lowest id of the reference
// whatever its line number, and -1 means no match; editor would take that -1 as a request for a
// new transaction.
int idOf(Tdm& Module, const QString& Ref, int LineNumber)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT id, TransLineNum FROM FinanceTrans WHERE TransactionRef = :Ref ORDER BY id");
    query.ParamByName("Ref").SetAsWideString(Ref.toStdU16String());
    query.Open();
    for (query.First(); !query.GetEof(); query.Next())
        if (LineNumber < 0 || query.GetAsInteger("TransLineNum") == LineNumber)
            return query.GetAsInteger("id");
    return -1;
}

// Counts the whole Links table, so the figures in the transcript hold only while no other step of
// the scenario creates a link.
int linkCount(Tdm& Module)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT id FROM Links");
    query.Open();
    int count = 0;
    for (query.First(); !query.GetEof(); query.Next())
        ++count;
    return count;
}

// An Id below 0 starts a new item, any other loads that row. The id is set first because LoadItem
// takes none. The form gets no owner here; save expects it to delete itself.
template <class TForm>
TForm* editor(int Id)
{
    auto* form = new TForm;
    form->SetRecordId(Id);
    if (Id < 0)
        form->InitNewItem();
    else
        form->LoadItem();
    form->show();
    QApplication::processEvents();
    return form;
}

// True only when the click reports success and the form is gone, which the QPointer shows by
// turning null. Deletions asked for with deleteLater are sent by hand, as processEvents does not
// deliver them outside an event loop. After true, the caller's pointer is dangling and has to be
// replaced.
template <class TForm>
bool save(TForm* Form)
{
    QPointer<TForm> guard(Form);
    const bool saved = Form->SaveButtonClick();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return saved && guard.isNull();
}

// Fills the model's last row, so AddNewLine has to append at the end. The texts go in through
// setData with EditRole, as a grid's cell editor hands them over.
void addBankLine(TFinanceTransEditorBankForm& Form, const QString& Payee, int Column, const QString& Amount)
{
    Form.AddNewLine();
    TBankLinesModel& model = *Form.LinesModel();
    const int row = model.rowCount() - 1;
    model.setData(model.index(row, bcPayee), Payee, Qt::EditRole);
    model.setData(model.index(row, Column), Amount, Qt::EditRole);
}

// setText does not emit textEdited, which Qt keeps for input by the user, so the signal is sent by
// hand to run what the form does on typing.
void typeInto(QLineEdit* Box, const QString& Text)
{
    Box->setText(Text);
    emit Box->textEdited(Text);
}

// Module's next posts: the Count-th one is refused.
void failPost(Tdm& Module, int& Posts, int Count)
{
    // Operations that do not begin with "Post " pass uncounted, because the && stops before the
    // increment. With Count 2 the first post passes, the second is refused and a third would pass
    // again. Posts is held by reference, so the hook must be removed before that variable goes.
    Module.Zentv->WriteFailureHook = [&Posts, Count](const std::string& Operation) {
        return !(Operation.rfind("Post ", 0) == 0 && ++Posts == Count);
    };
}

QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    QStringList said;
    // Answers each message box with the Yes slot for as long as recorder lives, and keeps the
    // first line of its text in said.
    TScopedDynaMessPresenter recorder([&said](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text().section(QLatin1Char('\n'), 0, 0);
        return int(mrYesSlot);
    });
    // A fixed locale and clock keep number formats and the current time the same in both runs,
    // whose transcripts are compared as text.
    QLocale::setDefault(QLocale::c());
    SetTestClock(EncodeDate(2026, 3, 15) + 0.5);
    Module.StartAdministratorSession();
    EnsureFixedFinanceFolders(Module);

    // A bank transaction: two lines, then opened from the second row.
    Module.DatabaseState.LastFinanceFolderId = LedgerFolderId(Module, TLedgerKind::Banking);
    auto* bank = editor<TFinanceTransEditorBankForm>(-1);
    bank->edTransactionRef->setText(QStringLiteral("BANK-M"));
    addBankLine(*bank, QStringLiteral("Shop's \"till\""), bcDeposit, QStringLiteral("100"));
    addBankLine(*bank, QStringLiteral("Landlord"), bcWithdrawal, QStringLiteral("40"));
    transcript << QStringLiteral("bank saved %1").arg(save(bank));
    transcript << rowsOf(Module, QStringLiteral("BANK-M"));
    // Opened from the second line on purpose: the transcript still expects both lines, since the
    // rows of a transaction are found by reference and not by the opened id.
    bank = editor<TFinanceTransEditorBankForm>(idOf(Module, QStringLiteral("BANK-M"), 2));
    transcript << QStringLiteral("bank lines %1 %2 %3")
                      .arg(bank->LinesModel()->rowCount())
                      .arg(bank->LinesModel()->CellText(0, bcDeposit), bank->LinesModel()->CellText(1, bcWithdrawal));
    addBankLine(*bank, QStringLiteral("Cafe"), bcWithdrawal, QStringLiteral("3.5"));
    transcript << QStringLiteral("bank saved %1").arg(save(bank));
    transcript << rowsOf(Module, QStringLiteral("BANK-M"));

    // A failure on the second bank row: nothing of the transaction stays.
    bank = editor<TFinanceTransEditorBankForm>(-1);
    bank->edTransactionRef->setText(QStringLiteral("BANK-HALF"));
    addBankLine(*bank, QStringLiteral("One"), bcDeposit, QStringLiteral("1"));
    addBankLine(*bank, QStringLiteral("Two"), bcDeposit, QStringLiteral("2"));
    int posts = 0;
    // The first line's row is posted and the second refused, so the empty row list in the
    // transcript shows that the first was rolled back.
    failPost(Module, posts, 2);
    bool saved = save(bank);
    Module.Zentv->WriteFailureHook = nullptr;
    // The form can still be asked because a refused save leaves it open.
    transcript << QStringLiteral("bank failed %1 posts %2 rows [%3] open %4 [%5]")
                      .arg(saved)
                      .arg(posts)
                      .arg(rowsOf(Module, QStringLiteral("BANK-HALF")))
                      .arg(bank->isVisible())
                      .arg(said.value(0).left(29));
    said.clear();
    // The same form saves again with the hook gone, which shows that the failed attempt lost none
    // of its lines.
    transcript << QStringLiteral("bank saved again %1").arg(save(bank));
    transcript << rowsOf(Module, QStringLiteral("BANK-HALF"));

    // A general transaction with its amounts and fields, loaded again.
    Module.DatabaseState.LastFinanceFolderId = LedgerFolderId(Module, TLedgerKind::General);
    auto* general = editor<TFinanceTransEditorGeneralForm>(-1);
    general->edTransactionRef->setText(QStringLiteral("GEN-M"));
    // The order of typing shapes the result. A net of 100 at 17.5 percent gives a tax of 17.5;
    // unit cost 100 times quantity 2 then makes the net 200, while the tax stays 17.5 and the
    // gross becomes 217.5. Loaded again, the rate reads 8.75, which is 17.5 as a percentage of
    // 200.
    typeInto(general->edDescription, QStringLiteral("Ink's"));
    typeInto(general->edNetAmount, QStringLiteral("100"));
    typeInto(general->edTaxPerc, QStringLiteral("17.5"));
    typeInto(general->edUnitCost, QStringLiteral("100"));
    typeInto(general->edQuantity, QStringLiteral("2"));
    typeInto(general->edCustomTexts[0], QStringLiteral("first"));
    general->edImportance->setValue(70);
    transcript << QStringLiteral("general saved %1").arg(save(general));
    transcript << rowsOf(Module, QStringLiteral("GEN-M"));
    // Passes -1 because a general row has no line number to look for.
    general = editor<TFinanceTransEditorGeneralForm>(idOf(Module, QStringLiteral("GEN-M"), -1));
    transcript << QStringLiteral("general rate %1 unit %2 importance %3")
                      .arg(general->edTaxPerc->text(), general->edUnitCost->text())
                      .arg(general->edImportance->value());
    // Marked as unmodified first, so that closing has no changes to ask about.
    general->SetModified(false);
    general->close();

    // A linked one whose link is refused: neither row nor link stays.
    general = editor<TFinanceTransEditorGeneralForm>(-1);
    TItemLinkRequest request;
    request.LinkKind = 2000;
    request.FromIdType = 2000;
    request.FromId = 12;
    request.NewKind = 81000;
    general->SetLinkRequest(request);
    general->edTransactionRef->setText(QStringLiteral("GEN-HALF"));
    posts = 0;
    // The row is the first post and its link the second, so refusing the second shows that the row
    // goes as well.
    failPost(Module, posts, 2);
    saved = save(general);
    Module.Zentv->WriteFailureHook = nullptr;
    transcript << QStringLiteral("general failed %1 posts %2 rows [%3] links %4 open %5 [%6]")
                      .arg(saved)
                      .arg(posts)
                      .arg(rowsOf(Module, QStringLiteral("GEN-HALF")))
                      .arg(linkCount(Module))
                      .arg(general->isVisible())
                      .arg(said.value(0).left(29));
    // The save runs before linkCount, because C++17 evaluates a chained call from left to right;
    // the count therefore includes the new link.
    transcript << QStringLiteral("general saved again %1 links %2").arg(save(general)).arg(linkCount(Module));
    ClearTestClock();
    return transcript;
}

TEST(BankAndGeneralEditorsMySQL, SaveLoadAndRollBackAsTheLocalEngineDoes)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runScenario, local, server, true));
    // Stops here when an entry is missing, since the checks below index the list directly. Entries
    // 3, 7 and 8 have no expected text of their own and are only compared between the engines.
    ASSERT_EQ(local.size(), 13) << local.join('\n').toStdString();
    EXPECT_EQ(local[0], QStringLiteral("bank saved 1"));
    EXPECT_EQ(local[1], QStringLiteral("3/1 0 0 100 q0 i0 [Shop's \"till\"] [] [] | 3/2 0 0 -40 q0 i0 [Landlord] [] []"));
    EXPECT_EQ(local[2], QStringLiteral("bank lines 2 100 40"));
    EXPECT_TRUE(local[4].endsWith(QStringLiteral("| 3/3 0 0 -3.5 q0 i0 [Cafe] [] []"))) << local[4].toStdString();
    EXPECT_EQ(local[5], QStringLiteral("bank failed 0 posts 2 rows [] open 1 [The transaction was not saved]"));
    EXPECT_EQ(local[6], QStringLiteral("bank saved again 1"));
    EXPECT_EQ(local[9], QStringLiteral("/ 200 17.5 217.5 q2 i70 [] [Ink's] [first]"));
    EXPECT_EQ(local[10], QStringLiteral("general rate 8.75 unit 100.00 importance 70"));
    EXPECT_EQ(local[11], QStringLiteral("general failed 0 posts 2 rows [] links 0 open 1 [The transaction was not saved]"));
    EXPECT_EQ(local[12], QStringLiteral("general saved again 1 links 1"));
    // value gives an empty string beyond the end, so a shorter server transcript shows up as a
    // mismatch.
    for (qsizetype i = 0; i < local.size(); ++i)
        EXPECT_EQ(server.value(i).toStdString(), local[i].toStdString()) << "line " << i;
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
