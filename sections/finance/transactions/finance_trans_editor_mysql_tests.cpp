// The sales and purchase editor on a database of the MariaDB test server
// beside the same on a local file (label mysql): a sale and a purchase of
// two lines saved and loaded again, a line deleted and one emptied, a
// reference another transaction holds, and a failure injected on the
// second line's post that leaves no row of the transaction and the editor
// open with its lines.
#include "sections/finance/transactions/finance_trans_editor_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_main.h"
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
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QString rowsOf(Tdm& Module, const QString& Ref)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT FinanceType, TransLineNum, NetAmount, TaxAmount, GrossAmount, CustomAmount1, "
                            "CustomAmount2, Description, CustomText1, CustomText3 FROM FinanceTrans WHERE "
                            "TransactionRef = :Ref ORDER BY TransLineNum");
    query.ParamByName("Ref").SetAsWideString(Ref.toStdU16String());
    query.Open();
    QStringList rows;
    // Qt reads %10 as marker ten, not as %1 and a zero. The three texts go in through a single arg
    // call, so a percent sign inside one is not taken for a later marker.
    for (query.First(); !query.GetEof(); query.Next())
        rows << QStringLiteral("%1/%2 %3 %4 %5 paid %6 out %7 %8 [%9] [%10]")
                    .arg(query.GetAsInteger("FinanceType"))
                    .arg(query.GetAsInteger("TransLineNum"))
                    .arg(query.GetAsFloat("NetAmount"))
                    .arg(query.GetAsFloat("TaxAmount"))
                    .arg(query.GetAsFloat("GrossAmount"))
                    .arg(query.GetAsFloat("CustomAmount1"))
                    .arg(query.GetAsFloat("CustomAmount2"))
                    .arg(query.GetAsWideString("Description"), query.GetAsWideString("CustomText1"),
                         query.GetAsWideString("CustomText3"));
    return rows.join(QStringLiteral(" | "));
}

// Header and lines share the reference, so the kind picks the header: 10 for a sale, whose lines
// have kind 1, and 20 for a purchase, whose lines have kind 2. Passing a -1 result on to editor()
// would open a new transaction instead of a stored one.
int headerOf(Tdm& Module, const QString& Ref, int Kind)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT id FROM FinanceTrans WHERE TransactionRef = :Ref AND FinanceType = :Kind");
    query.ParamByName("Ref").SetAsWideString(Ref.toStdU16String());
    query.ParamByName("Kind").SetAsInteger(Kind);
    query.Open();
    query.First();
    return query.GetEof() ? -1 : query.GetAsInteger("id");
}

TFinanceTransEditorForm* editor(int Kind, int Id)
{
    auto* form = new TFinanceTransEditorForm;
    form->SetRecordId(Id);
    // Id and kind are given before the form fills itself, since neither InitNewItem nor LoadItem
    // takes them as an argument.
    form->SetTransactionKind(TransactionLookOf(Kind));
    if (Id < 0)
        form->InitNewItem();
    else
        form->LoadItem();
    form->show();
    QApplication::processEvents();
    return form;
}

// Enters a line through the model with the edit role, as a cell editor would, and gives it the
// 17.50% rate. A quantity of 2 at 25 becomes net 50, tax 8.75, gross 58.75.
void addLine(TFinanceTransEditorForm& Form, const QString& Description, const QString& Qty, const QString& Cost)
{
    Form.AddNewLine();
    TSalesLinesModel& model = *Form.LinesModel();
    const int row = model.rowCount() - 1;
    model.setData(model.index(row, scDescription), Description, Qt::EditRole);
    model.setData(model.index(row, scQty), Qty, Qt::EditRole);
    model.setData(model.index(row, scUnitCost), Cost, Qt::EditRole);
    // The tax rate command names no row, so the current index has to be on the new line first.
    Form.vstTrans->setCurrentIndex(model.index(row, scTaxPercent));
    Form.ChooseTaxRateLine(QStringLiteral("Standard=17.50%"));
}

// A deleted line stays in the model with its Deleted flag set, so it is skipped here. The shown
// order total follows the lines, as in "... = 176.25".
QString linesOf(TFinanceTransEditorForm& Form)
{
    QStringList lines;
    const TSalesLinesModel& model = *Form.LinesModel();
    for (int row = 0; row < model.rowCount(); ++row)
        if (!model.Lines()[size_t(row)].Deleted)
            lines << model.CellText(row, scNum) + QLatin1Char(' ') + model.CellText(row, scDescription) +
                         QLatin1Char(' ') + model.CellText(row, scQty) + QLatin1Char(' ') +
                         model.CellText(row, scUnitCost) + QLatin1Char(' ') + model.CellText(row, scGross);
    return lines.join(QStringLiteral(", ")) + QStringLiteral(" = ") + Form.edOrderTotal->text();
}

// A successful save destroys the form, and true means that this has happened. The scenario goes on
// using the same form after a refused or failed save.
bool save(TFinanceTransEditorForm* Form)
{
    QPointer<TFinanceTransEditorForm> guard(Form);
    const bool saved = Form->SaveButtonClick();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return saved && guard.isNull();
}

// Checks nothing itself and only writes down what happened, so the same steps can run on each
// engine and be compared. The test reads entries by position: six for each of the two kinds and
// four for the failures, 16 in all. A new entry shifts those after it.
QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    QStringList said;
    TScopedDynaMessPresenter recorder([&said](TteDynaMess& Dialog) {
        // Only the first line of a message is kept.
        said << Dialog.MessageLabel->text().section(QLatin1Char('\n'), 0, 0);
        return int(mrYesSlot);
    });
    // A fixed locale and a stopped clock make the transcript repeatable. Noon on 15 March 2026
    // gives the reference 260315120000.
    QLocale::setDefault(QLocale::c());
    SetTestClock(EncodeDate(2026, 3, 15) + 0.5);
    Module.StartAdministratorSession();
    // The ledgers' folders must exist before LedgerFolderId looks them up below.
    EnsureFixedFinanceFolders(Module);
    for (const int kind : {10, 20}) {
        Module.DatabaseState.LastFinanceFolderId =
            LedgerFolderId(Module, kind == 10 ? TLedgerKind::Sales : TLedgerKind::Purchases);
        TFinanceTransEditorForm* form = editor(kind, -1);
        // The form makes the reference itself. As the clock stands still, the purchase would get
        // the sale's reference, so it receives the suffix "-2".
        const QString ref = form->edTransactionRef->text();
        transcript << QStringLiteral("reference %1").arg(ref);
        // The double quote here and the apostrophe in the next line check that both engines store
        // and return such text unchanged.
        addLine(*form, QStringLiteral("Ink \"black\""), QStringLiteral("1"), QStringLiteral("100"));
        addLine(*form, QStringLiteral("Paper's"), QStringLiteral("2"), QStringLiteral("25"));
        // Chosen after the lines are in, so that "Paid In Full" covers the whole 176.25 and leaves
        // nothing outstanding.
        form->ChoosePaymentStatus(1);
        transcript << QStringLiteral("saved %1").arg(save(form));
        transcript << rowsOf(Module, ref);
        // Loaded again, the first line deleted and a third one added.
        form = editor(kind, headerOf(Module, ref, kind));
        transcript << linesOf(*form);
        // DeleteLine works on the current line, here the first. On saving, the remaining line
        // moves up from number 2 to 1, and the added one becomes 2.
        form->vstTrans->setCurrentIndex(form->LinesModel()->index(0, scDescription));
        form->DeleteLine();
        addLine(*form, QStringLiteral("Stamp"), QStringLiteral("4"), QStringLiteral("1"));
        transcript << QStringLiteral("saved %1").arg(save(form));
        transcript << rowsOf(Module, ref);
    }
    // Another transaction's reference is refused.
    TFinanceTransEditorForm* form = editor(10, -1);
    // The first 12 characters drop any suffix, which leaves exactly the reference that the sale
    // holds.
    const QString taken = form->edTransactionRef->text().left(12);
    form->edTransactionRef->setText(taken);
    addLine(*form, QStringLiteral("Ink"), QStringLiteral("1"), QStringLiteral("10"));
    transcript << QStringLiteral("saved %1 [%2]").arg(save(form)).arg(said.join(QLatin1Char('|')));
    // The next step reads the first message, which must not be the refusal just recorded.
    said.clear();
    // A failure on the second line's post: nothing of the transaction stays.
    form->edTransactionRef->setText(QStringLiteral("HALF"));
    addLine(*form, QStringLiteral("More"), QStringLiteral("1"), QStringLiteral("20"));
    int posts = 0;
    // A header and two lines make three posts to FinanceTrans, and the third one fails. Two rows
    // have been posted by then, so an empty result proves the rollback.
    Module.Zentv->WriteFailureHook = [&posts](const std::string& Operation) {
        return !(Operation == "Post FinanceTrans" && ++posts == 3);
    };
    const bool saved = save(form);
    Module.Zentv->WriteFailureHook = nullptr;
    // The message is cut to its first 29 characters, "The transaction was not saved", so any
    // wording after them cannot make the engines differ.
    transcript << QStringLiteral("failed save %1 posts %2 rows [%3] open %4 lines %5 [%6]")
                      .arg(saved)
                      .arg(posts)
                      .arg(rowsOf(Module, QStringLiteral("HALF")))
                      .arg(form->isVisible())
                      .arg(form->LinesModel()->rowCount())
                      .arg(said.value(0).left(29));
    // The form still holds both lines and saves them now that the hook is off.
    transcript << QStringLiteral("saved again %1").arg(save(form));
    transcript << rowsOf(Module, QStringLiteral("HALF"));
    ClearTestClock();
    return transcript;
}

TEST(SalesEditorMySQL, SavesLoadsAndRollsBackAsTheLocalEngineDoes)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runScenario, local, server, true));
    // Stops the test here if entries are missing, because the checks below index the list
    // directly.
    ASSERT_EQ(local.size(), 16) << local.join('\n').toStdString();
    EXPECT_EQ(local[0], QStringLiteral("reference 260315120000"));
    // The header holds the sums, 100 + 50 = 150 net and 17.5 + 8.75 = 26.25 tax. Paid and
    // outstanding are repeated on each line.
    EXPECT_EQ(local[2], QStringLiteral("10/0 150 26.25 176.25 paid 176.25 out 0  [] [Paid In Full] | "
                                       "1/1 100 17.5 117.5 paid 176.25 out 0 Ink \"black\" [] [Paid In Full] | "
                                       "1/2 50 8.75 58.75 paid 176.25 out 0 Paper's [] [Paid In Full]"));
    EXPECT_EQ(local[3], QStringLiteral("1 Ink \"black\" 1 100 117.5, 2 Paper's 2 25 58.75 = 176.25"));
    // The new total is 50 + 4 = 54 net and 63.45 gross. The payment stays at 176.25, so the
    // outstanding amount is 63.45 - 176.25 = -112.8.
    EXPECT_EQ(local[5], QStringLiteral("10/0 54 9.45 63.45 paid 176.25 out -112.8  [] [Paid In Full] | "
                                       "1/1 50 8.75 58.75 paid 176.25 out -112.8 Paper's [] [Paid In Full] | "
                                       "1/2 4 0.7 4.7 paid 176.25 out -112.8 Stamp [] [Paid In Full]"));
    EXPECT_EQ(local[6], QStringLiteral("reference 260315120000-2"));
    EXPECT_TRUE(local[8].startsWith(QStringLiteral("20/0 150 26.25 176.25"))) << local[8].toStdString();
    EXPECT_TRUE(local[8].contains(QStringLiteral("| 2/2 50 8.75"))) << local[8].toStdString();
    EXPECT_EQ(local[12], QStringLiteral("saved 0 [This Transaction Reference is used by another transaction. "
                                        "Please enter another.]"));
    EXPECT_EQ(local[13], QStringLiteral("failed save 0 posts 3 rows [] open 1 lines 2 [The transaction was not saved]"));
    EXPECT_EQ(local[14], QStringLiteral("saved again 1"));
    // Two separators mean three rows: the header and both lines.
    EXPECT_EQ(local[15].count(QStringLiteral(" | ")), 2) << local[15].toStdString();
    // The local results were checked against fixed texts, so equality carries those checks over to
    // the server. value(i) gives an empty text where the server's list is shorter, which shows as
    // a difference on that line.
    for (qsizetype i = 0; i < local.size(); ++i)
        EXPECT_EQ(server.value(i).toStdString(), local[i].toStdString()) << "line " << i;
}

}  // namespace

// The test program supplies its own main in place of GoogleTest's stock one.
int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
