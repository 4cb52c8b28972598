// The general transaction editor on a local database, as a user works it:
// the amount rules typed into the window and the rate read back the same
// after a reload, a resource's price as the unit cost, a stored row whose
// custom dates, texts, amounts, importance and type save back unchanged, a
// new row without a kind or a line number, "Add Linked Transaction" from a
// contact and from a transaction with its link and the related links
// reloaded, the resource commands on a deleted resource, every change
// asking on close, a failure half way that leaves nothing, and the
// screenshot.
#include "sections/finance/transactions/finance_form_test_support.h"
#include "sections/finance/transactions/finance_trans_editor_general_form.h"

#include "app/links/related_links_list.h"
#include "app/sections/item_editor.h"
#include "foundation/controls/tabset/tabset.h"
#include "platform/colorchoice/color_choice_button.h"
#include "sections/tasks/editor/task_date_box.h"
#include "app/choosers/choose_folder_form.h"
#include "app/choosers/item_chooser.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>

namespace {

// Fixture for the general editor's tests, run on a local database that SetUp seeds. Tests open
// editors through the module's own commands and type into their boxes. Every message dialog shown
// is noted in said_ and answered with answer_, so none waits for a user.
class GeneralEditor : public FinanceWindowTest {
protected:
    void SetUp() override
    {
        FinanceWindowTest::SetUp();
        // Row 9100 fills nearly every column, so that a load and save which loses one shows up.
        // Its unit cost and rate are not stored. They follow from the amounts: 200 / 2 gives
        // 100.00 and 17.5 of 200 gives 8.75. Resource 901 carries its price, 40, in Customvalue1.
        ztsql(FinanceFixtureSql() +
              "INSERT INTO Resources (id, Caption, SerialNum, Customvalue1, FolderId) VALUES (901, 'Widget', "
              "'W-1', 40, 0);"
              "INSERT INTO FinanceTrans (id, FolderId, FinanceType, TransactionRef, Description, ItemReference, "
              "TransDate, CustomDate1, CustomDate2, CustomDate3, CustomText1, CustomText2, CustomText3, "
              "CustomAmount1, CustomAmount2, CustomAmount3, Quantity, NetAmount, TaxAmount, GrossAmount, "
              "Importance, TransType, ContactId, ResourceId, flag01, BackColor) VALUES (9100, 105, 0, 'GEN-1', "
              "'Full row', 'OR-7', TODATE('2026-03-01 09:30:00', 'YYYY-MM-DD HH24:NN:SS'), "
              "TODATE('2026-04-01 00:00:00', 'YYYY-MM-DD HH24:NN:SS'), "
              "TODATE('2026-05-02 10:00:00', 'YYYY-MM-DD HH24:NN:SS'), "
              "TODATE('2026-06-03 23:59:00', 'YYYY-MM-DD HH24:NN:SS'), 'one', 'two', 'three', 1.5, 2.25, 3, "
              "2, 200, 17.5, 217.5, 70, 602, 501, 901, 701, 255);");
        // The rows go in before the module opens, so what it reads on opening already includes
        // them.
        openModule();
        RegisterFinanceGeneralEditor();
        // The new-row test never picks a folder, yet expects its row in folder 105. That rests on
        // this setting.
        module_->DatabaseState.LastFinanceFolderId = kFixGeneral;
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT leaves its editor open, so the rest are destroyed
        // here. The list is returned by value, so deleting an editor does not disturb the loop.
        for (TFinanceTransEditorGeneralForm* editor : OpenFinanceGeneralEditors()) {
            editor->SetModified(false);
            delete editor;
        }
        // The chooser's runner is set by a free function and would outlive the fixture, so it is
        // emptied before the base tears down.
        SetItemChooserRunner({});
        FinanceWindowTest::TearDown();
    }
    TFinanceTransEditorGeneralForm* newEditor()
    {
        // The cast gives null when the command opens nothing or an editor of another class, so
        // callers assert on the result before using it.
        auto* editor = dynamic_cast<TFinanceTransEditorGeneralForm*>(
            module_->OpenNewItemEditor(QStringLiteral("TFinanceTransEditorGeneralForm")));
        QApplication::processEvents();
        return editor;
    }
    TFinanceTransEditorGeneralForm* editTransaction(int Id)
    {
        // The edit command takes no id. It finds the transaction through the module's state, so
        // both values must be set before EditItem is called. Calling this twice for one id returns
        // the editor already open.
        module_->DatabaseState.CurrentFinanceTransID = Id;
        module_->CurrentFinanceType = 0;
        auto* editor = dynamic_cast<TFinanceTransEditorGeneralForm*>(module_->EditItem(Tdm::TEditCommand::Transaction));
        QApplication::processEvents();
        return editor;
    }
    // QLineEdit emits textEdited for a user's typing only, not for setText. Emitting it by hand
    // runs the editor's typing rules, while a plain setText fills the box without that signal.
    static void type(QLineEdit* Box, const QString& Text)
    {
        Box->setText(Text);
        emit Box->textEdited(Text);
    }
    // True only when the save succeeded and the editor has destroyed itself, after which the
    // caller's pointer must not be used. After a refused save the editor is still there and can be
    // saved again.
    bool save(TFinanceTransEditorGeneralForm* Editor)
    {
        QPointer<TFinanceTransEditorGeneralForm> guard(Editor);
        const bool saved = Editor->SaveButtonClick();
        QApplication::processEvents();
        // processEvents alone does not carry out a deleteLater posted at this loop level. Without
        // this line the guard could still hold an editor that is only waiting to be deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return saved && guard.isNull();
    }
    // The six boxes in the fixed order quantity, unit cost, net, tax, gross, rate. "2 100.00
    // 200.00 17.50 217.50 8.75" reads as two at 100, net 200, tax 17.50, gross 217.50, rate 8.75.
    static QString amounts(TFinanceTransEditorGeneralForm& Editor)
    {
        return QStringList({Editor.edQuantity->text(), Editor.edUnitCost->text(), Editor.edNetAmount->text(),
                            Editor.edTaxAmount->text(), Editor.edGrossAmount->text(), Editor.edTaxPerc->text()})
            .join(QLatin1Char(' '));
    }
    int idOf(const QString& Ref)
    {
        TVelmDBQuery q(module_->Zentv.get());
        q.GetSQL()->SetText("SELECT id FROM FinanceTrans WHERE TransactionRef = :Ref");
        q.ParamByName("Ref").SetAsWideString(Ref.toStdU16String());
        q.Open();
        q.First();
        // With no matching row the query is at its end right after First, and -1 tells that apart
        // from a real id.
        return q.GetEof() ? -1 : q.GetAsInteger("id");
    }
    // The text ends in "id = ", so the caller must append the id. FinanceType and TransLineNum are
    // read too, so a save that filled in either on a stored row would fail the comparison.
    static const char* rowColumns()
    {
        return "SELECT FolderId, TransactionRef, Description, ItemReference, TransDate, CustomDate1, CustomDate2, "
               "CustomDate3, CustomText1, CustomText2, CustomText3, CustomAmount1, CustomAmount2, CustomAmount3, "
               "Quantity, NetAmount, TaxAmount, GrossAmount, Importance, TransType, ContactId, ResourceId, flag01, "
               "BackColor, FinanceType, TransLineNum FROM FinanceTrans WHERE id = ";
    }
    QStringList said_;
    // The callback uses answer_, which is declared below it. That holds because no dialog appears
    // until the fixture is fully built. Being declared after said_, the presenter is destroyed
    // before the list it writes to.
    TScopedDynaMessPresenter recorder_{[this](TteDynaMess& Dialog) {
        said_ << Dialog.MessageLabel->text();
        return answer_;
    }};
    // No is the default, so a close question keeps the editor open unless a test sets another
    // answer.
    int answer_ = int(mrNoSlot);
};

TEST_F(GeneralEditor, TheAmountRulesRunAsTheUserTypesAndTheRateReadsBackTheSame)
{
    TFinanceTransEditorGeneralForm* editor = newEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Add/Edit General Transaction"));
    editor->edTransactionRef->setText(QStringLiteral("AMOUNTS"));
    // With quantity still 0, the typed net of 100 gives no unit cost. The rate of 17.5 then makes
    // a tax of 17.50 and a gross of 117.50.
    type(editor->edNetAmount, QStringLiteral("100"));
    type(editor->edTaxPerc, QStringLiteral("17.5"));
    // Money shows with the list's two decimals; the box being typed in keeps its text.
    EXPECT_EQ(amounts(*editor), QStringLiteral("0 0.00 100.00 17.50 117.50 17.5"));
    // Once the quantity is 2, the net becomes 2 x 100 = 200. The tax stays at 17.50 and the rate
    // gives way, falling from 17.5 to 17.50 / 200 = 8.75.
    type(editor->edUnitCost, QStringLiteral("100"));
    type(editor->edQuantity, QStringLiteral("2"));
    // The rate is the tax's share of the net.
    EXPECT_EQ(amounts(*editor), QStringLiteral("2 100.00 200.00 17.50 217.50 8.75"));
    // Only Net was typed, and closing asks.
    EXPECT_TRUE(editor->Modified());
    ASSERT_TRUE(save(editor));
    const int id = idOf(QStringLiteral("AMOUNTS"));
    // The first editor is gone after its save, so the row is opened again by id. The unit cost and
    // the rate must come out the same from the stored amounts.
    TFinanceTransEditorGeneralForm* again = editTransaction(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(amounts(*again), QStringLiteral("2 100.00 200.00 17.50 217.50 8.75"));
    // Gross with a tax gives the net, and the unit cost of the quantity.
    type(again->edTaxAmount, QStringLiteral("10"));
    type(again->edQuantity, QStringLiteral("4"));
    // The gross of 110 less the tax of 10 gives a net of 100, which over 4 is 25.00 each, with a
    // rate of 10. The net that the quantity had just produced is replaced. The gross box shows
    // "110" without decimals because it is the one being typed in.
    type(again->edGrossAmount, QStringLiteral("110"));
    EXPECT_EQ(amounts(*again), QStringLiteral("4 25.00 100.00 10.00 110 10"));
    // A net of 0 or below has no rate.
    type(again->edNetAmount, QStringLiteral("-5"));
    // Dividing the tax of 10 by -5 would give -200, so the rate shows 0 instead.
    EXPECT_EQ(again->edTaxPerc->text(), QStringLiteral("0"));
    // A resource's net selling price is the unit cost.
    type(again->edQuantity, QStringLiteral("3"));
    // The price of 40 times 3 gives a net of 120. The tax of 10 is kept, making the gross 130.00
    // and the rate 10 / 120, shown as 8.33. No box is being typed in now, so the gross has its two
    // decimals again.
    ASSERT_TRUE(again->SetChosenResource(901));
    EXPECT_EQ(amounts(*again), QStringLiteral("3 40.00 120.00 10.00 130.00 8.33"));
    EXPECT_EQ(again->cbResource->text(), QStringLiteral("Widget"));
}

TEST_F(GeneralEditor, AStoredRowLoadsAndSavesBackUnchangedAndANewRowHasNoKind)
{
    // Taken before the editor opens, so the comparison after the save covers loading as well as
    // writing.
    const std::string before = query(std::string(rowColumns()) + "9100");
    TFinanceTransEditorGeneralForm* editor = editTransaction(9100);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->edDescription->text(), QStringLiteral("Full row"));
    EXPECT_EQ(editor->edItemReference->text(), QStringLiteral("OR-7"));
    EXPECT_EQ(editor->edImportance->value(), 70);
    EXPECT_EQ(editor->cbType->text(), QStringLiteral("Rent"));
    EXPECT_EQ(editor->cbContact->text(), QStringLiteral("Ann Archer"));
    EXPECT_EQ(editor->cbResource->text(), QStringLiteral("Widget"));
    EXPECT_EQ(editor->edCustomTexts[2]->text(), QStringLiteral("three"));
    EXPECT_EQ(editor->edCustomAmounts[1]->text(), QStringLiteral("2.25"));
    // A date value counts days, so 10:00 is 10/24 of one. The comparison is exact: a time dropped
    // or rounded on loading fails it.
    EXPECT_EQ(editor->edCustomDates[1]->Value(), EncodeDate(2026, 5, 2) + 10.0 / 24);
    EXPECT_EQ(amounts(*editor), QStringLiteral("2 100.00 200.00 17.50 217.50 8.75"));
    // Loading sets nearly every control, and none of those changes may count as the user's.
    // Otherwise merely opening and closing a transaction would bring up the close question.
    EXPECT_FALSE(editor->Modified());
    ASSERT_TRUE(save(editor));
    EXPECT_EQ(query(std::string(rowColumns()) + "9100"), before);

    TFinanceTransEditorGeneralForm* fresh = newEditor();
    fresh->edTransactionRef->setText(QStringLiteral("NEW-GEN"));
    type(fresh->edDescription, QStringLiteral("Stamps"));
    ASSERT_TRUE(save(fresh));
    const int id = idOf(QStringLiteral("NEW-GEN"));
    ASSERT_GT(id, 0);
    // Kind and line number must be NULL, not 0. A plain comparison with 0 would never match NULL
    // in SQL, hence the IS NULL tests.
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM FinanceTrans WHERE id = " + std::to_string(id) +
                    " AND FinanceType IS NULL AND TransLineNum IS NULL AND FolderId = 105"),
              "1\n");
    // "Edit Transaction" brings an open general editor forward.
    TFinanceTransEditorGeneralForm* open = editTransaction(id);
    EXPECT_EQ(editTransaction(id), open);
}

TEST_F(GeneralEditor, AddLinkedTransactionLinksTheNewRowAndReloadsTheRelatedLinks)
{
    // Any question asked on the way is answered Yes here. The current section and its current
    // record, contact 501, decide what the link starts from, so they are set before the command.
    answer_ = int(mrYesSlot);
    module_->SetCurrentSection(2);
    module_->DatabaseState.CurrentContactID = 501;
    auto* editor = dynamic_cast<TFinanceTransEditorGeneralForm*>(
        module_->AddLinkedInEditor(81000, QStringLiteral("TFinanceTransEditorGeneralForm")));
    ASSERT_NE(editor, nullptr);
    // The link is only announced at this point. It is written together with the transaction, whose
    // id does not exist until the save.
    EXPECT_TRUE(editor->LinkOnSave);
    editor->edTransactionRef->setText(QStringLiteral("LINKED"));
    ASSERT_TRUE(save(editor));
    const int id = idOf(QStringLiteral("LINKED"));
    // The query has no WHERE, so it also proves that this is the only link. The 81000 given to the
    // command comes back as ToIdType.
    EXPECT_EQ(query("SELECT FromId, ToId, ToIdType FROM Links"), "501\t" + std::to_string(id) + "\t81000\n");

    // From a transaction of the open ledger: its related links show the new one.
    open();
    select(kFixGeneral);
    const int g1 = idOf(QStringLiteral("G1"));
    module_->SetCurrentSection(12);
    module_->DatabaseState.CurrentFinanceTransID = g1;
    ASSERT_NE(window_->RelatedLinksList(), nullptr);
    // The list is filled for G1 and its rows counted before the second editor opens. The test
    // never fills it again, so the extra row at the end can only come from a reload made by the
    // save.
    module_->ShowRelatedLinks(window_->RelatedLinksList(), g1, 81000);
    const int shown = window_->RelatedLinksList()->model()->rowCount();
    auto* second = dynamic_cast<TFinanceTransEditorGeneralForm*>(
        module_->AddLinkedInEditor(81000, QStringLiteral("TFinanceTransEditorGeneralForm")));
    ASSERT_NE(second, nullptr);
    second->edTransactionRef->setText(QStringLiteral("LINKED-2"));
    ASSERT_TRUE(save(second));
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM Links"), "2\n");
    EXPECT_EQ(window_->RelatedLinksList()->model()->rowCount(), shown + 1);
}

TEST_F(GeneralEditor, AFailureOnTheLinkLeavesNoRowAndTheEditorOpen)
{
    answer_ = int(mrYesSlot);
    module_->SetCurrentSection(2);
    module_->DatabaseState.CurrentContactID = 501;
    auto* editor = dynamic_cast<TFinanceTransEditorGeneralForm*>(
        module_->AddLinkedInEditor(81000, QStringLiteral("TFinanceTransEditorGeneralForm")));
    ASSERT_NE(editor, nullptr);
    editor->edTransactionRef->setText(QStringLiteral("HALF"));
    said_.clear();
    int posts = 0;
    // The hook returns true to let a write through and false to make it fail. Only operations
    // beginning with "Post " are counted, and the second one fails. By then the first post has
    // gone through, so something has to be rolled back.
    module_->Zentv->WriteFailureHook = [&posts](const std::string& Operation) {
        return !(Operation.rfind("Post ", 0) == 0 && ++posts == 2);
    };
    EXPECT_FALSE(save(editor));
    // The hook holds a reference to the local posts, so it must be taken off before the test ends.
    // It also has to be off for the second save below.
    module_->Zentv->WriteFailureHook = nullptr;
    // Exactly two posts show that the save stopped at the failure and tried nothing further.
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(idOf(QStringLiteral("HALF")), -1);
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM Links"), "0\n");
    ASSERT_EQ(said_.size(), 1);
    EXPECT_TRUE(said_[0].startsWith(QStringLiteral("The transaction was not saved"))) << said_[0].toStdString();
    EXPECT_TRUE(editor->isVisible());
    // The same editor saves again with its text and link intact, and one link shows that the
    // failed attempt left no duplicate.
    ASSERT_TRUE(save(editor));
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM Links"), "1\n");
}

TEST_F(GeneralEditor, TheResourceCommandsOnADeletedResourceSaySo)
{
    TFinanceTransEditorGeneralForm* editor = editTransaction(9100);
    ASSERT_NE(editor, nullptr);
    // Deleted only after the editor has loaded, so the editor still holds id 901 while the row is
    // gone.
    module_->Resources->LocateAndDelete("id", TVariant::FromInteger(901));
    editor->EditResource();
    editor->LocateResource();
    EXPECT_EQ(said_, QStringList({"Unable to edit this record because it no longer exists in the database.",
                                  "Resource cannot be found in the Resources section."}));
    // Clearing needs no resource row, so it is the way out of a reference to a deleted one.
    editor->ClearResource();
    EXPECT_EQ(editor->cbResource->text(), QStringLiteral("Choose Resource"));
    EXPECT_EQ(editor->ResourceId(), 0);
}

TEST_F(GeneralEditor, EveryChangeAsksBeforeClosing)
{
    // Each case makes one change to a freshly loaded row 9100 and differs from what is stored
    // there, such as importance 70 to 20 or type 602 to 601. A value equal to the stored one might
    // signal no change at all.
    const struct {
        const char* name;
        std::function<void(TFinanceTransEditorGeneralForm&)> change;
    } cases[] = {
        {"description", [](auto& E) { type(E.edDescription, QStringLiteral("Other")); }},
        {"net", [](auto& E) { type(E.edNetAmount, QStringLiteral("150")); }},
        {"quantity", [](auto& E) { type(E.edQuantity, QStringLiteral("5")); }},
        {"unit cost", [](auto& E) { type(E.edUnitCost, QStringLiteral("7")); }},
        {"rate", [](auto& E) { type(E.edTaxPerc, QStringLiteral("5")); }},
        {"importance", [](auto& E) { E.edImportance->setValue(20); }},
        {"outstanding", [](auto& E) { type(E.edCustomAmounts[1], QStringLiteral("9")); }},
        {"other", [](auto& E) { type(E.edCustomAmounts[2], QStringLiteral("9")); }},
        {"date 2", [](auto& E) { E.edCustomDates[1]->SetToday(); }},
        {"contact", [](auto& E) { E.SetChosenContact(502); }},
        {"resource", [](auto& E) { E.ClearResource(); }},
        {"flag", [](auto& E) { E.ChooseFlag(0); }},
        {"colour", [](auto& E) { E.edBackColor->ChoosePalette(3); }},
        {"type", [](auto& E) { E.ChooseType(601); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFinanceTransEditorGeneralForm* editor = editTransaction(9100);
        ASSERT_NE(editor, nullptr);
        // Without this check, an editor that was already marked on loading would make every case
        // pass.
        ASSERT_FALSE(editor->Modified());
        c.change(*editor);
        EXPECT_TRUE(editor->Modified());
        said_.clear();
        answer_ = int(mrNoSlot);
        editor->btnCancel->click();
        // Exactly one question: none would lose the change silently, and two would ask the user
        // twice.
        ASSERT_EQ(said_.size(), 1);
        EXPECT_EQ(said_[0], QStringLiteral("This record hasn't been saved. Are you sure you want to cancel changes?"));
        EXPECT_TRUE(editor->isVisible());
        // With the mark removed the editor closes without asking. The pending deletion is then
        // carried out, because "Edit Transaction" brings an open editor forward and the next case
        // needs a freshly loaded one.
        editor->SetModified(false);
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(GeneralEditor, TheTextsHoldWhatTheirColumnsStore)
{
    TFinanceTransEditorGeneralForm* editor = newEditor();
    EXPECT_EQ(editor->edTransactionRef->maxLength(), 80);
    EXPECT_EQ(editor->edItemReference->maxLength(), 80);
    EXPECT_EQ(editor->edDescription->maxLength(), 250);
    for (QLineEdit* text : editor->edCustomTexts)
        EXPECT_EQ(text->maxLength(), 80);
    // The folder question of a transaction without a folder gives up.
    editor->edTransactionRef->setText(QStringLiteral("   "));
    // A reference of spaces only counts as empty, and the save is refused. Reading the message
    // with value(0) gives an empty text if nothing was said, so the test fails there instead of
    // reading past the list.
    EXPECT_FALSE(save(editor));
    EXPECT_EQ(said_.value(0), QStringLiteral("You must enter a Transaction Reference."));
}

TEST_F(GeneralEditor, AScreenshotOfATransactionWithItsAmountsContactAndResource)
{
    TFinanceTransEditorGeneralForm* editor = editTransaction(9100);
    ASSERT_NE(editor, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(editor->TabRow->TabIndex(), 0);
    // The second tab exists but stays hidden for this row.
    EXPECT_FALSE(editor->TabRow->TabItems()->Items(1)->Visible());
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(editor->minimumSize(), editor->maximumSize());
    const QImage shot = editor->grab().toImage();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // QImage does not create missing folders, so the path is made first. The picture is not
    // compared with a stored one; the test only needs it written.
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/finance-general-editor.png")));
    EXPECT_EQ(editor->edTransactionRef->text(), QStringLiteral("GEN-1"));
    EXPECT_EQ(editor->edGrossAmount->text(), QStringLiteral("217.50"));
}

}  // namespace
