// The mail rules window offscreen on a database: opened as the data module's
// command makes it, a fourth rule added and read back with ztsql, the two
// refusals and the folder refusal with their messages, the field editors on
// their stored names, cancelling, deleting, moving, the on-off box while a
// check runs, the conditions list's shades (pixel probes), the flag menu,
// the settings written on closing, and the screenshot of three rules.
#include "sections/mail/window/mail_window_test_support.h"

#include "app/datamodule/tool_windows.h"
#include "foundation/controls/edits/mf_edits.h"
#include "foundation/controls/edits/vst_edit.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/launch_test_support.h"
#include "foundation/settings/velm_registry.h"
#include "platform/colorchoice/color_choice_button.h"
#include "data/front/velm_db_query.h"
#include "foundation/folders/folders.h"
#include "sections/mail/engine/mail_rules_store.h"
#include "sections/mail/window/mail_rules_form.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace mailtest;
using mail::TRulesCommand;

namespace {

// While it is in scope, this answers the program's message dialogs with one fixed button and keeps
// their texts in order. The presenter's callback holds its address, so it must not be copied or
// moved.
struct RulesDialogLog {
    explicit RulesDialogLog(int Answer = mrYesSlot)
        : presenter([this, Answer](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    // Declared before the presenter that writes to it, so it is there first and is destroyed last.
    QStringList texts;
    TScopedDynaMessPresenter presenter;
};

// Reads the database with a separate program, which shows what was really written and not what the
// window remembers. Error output is appended, so a failed query shows up in the compared text.
QByteArray rulesToolOutput(const QStringList& Arguments)
{
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), Arguments);
    // Waits at most 60 seconds. This cannot be an ASSERT in a function that returns a value, so
    // after a timeout the output received so far is returned.
    EXPECT_TRUE(process.waitForFinished(60000));
    return process.readAllStandardOutput() + process.readAllStandardError();
}

mail::TMailRuleData windowRule(const char* Name, int Folder, std::vector<mail::TMailRuleCondition> Conditions,
                               bool Active = true)
{
    mail::TMailRuleData rule;
    rule.Name = QString::fromLatin1(Name);
    rule.Active = Active;
    rule.bAct_PutInFolder = true;
    rule.Act_PutInFolder = Folder;
    rule.Conditions = std::move(Conditions);
    // Counted from the member, because the parameter was emptied by the move one line above.
    rule.NumOfConditions = int32_t(rule.Conditions.size());
    return rule;
}

}  // namespace

// Holds the window under test together with the folder ids its rules need. A test stores rules,
// opens the window, works through its actions or keys and then reads the table back.
class MailRulesEditorWindow : public MailWindowTest {
protected:
    void SetUp() override
    {
        MailWindowTest::SetUp();
        // A skip in the base class returns from that SetUp alone. Without this check the lines
        // below would go on and use the module.
        if (IsSkipped())
            return;
        // Creates the special folders first, since the ids are looked up right after it.
        slice().EnsureDefaultMailFolders();
        inbox_ = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
        spam_ = mail::SpecialMailFolderId(*module_, mail::kMailSpam);
        work_ = folderNamed("General");
    }
    void TearDown() override
    {
        // The window goes before the base class takes down the module it works on. Deleting a null
        // pointer does nothing when no window was opened.
        delete rules_;
        MailWindowTest::TearDown();
    }
    // Returns -1 when no folder has this name, so a missing folder cannot be mistaken for a real
    // one.
    int folderNamed(const char* Name)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(QStringLiteral("SELECT id FROM Folders WHERE Name = '%1'").arg(Name).toStdString());
        query.Open();
        return query.GetEof() ? -1 : query.GetAsInteger("id");
    }
    void storeRules(const std::vector<mail::TMailRuleData>& Rules)
    {
        ASSERT_TRUE(mail::SaveMailRules(*module_, Rules));
        // Empties the list held in memory, so that the next window shows the rules just stored and
        // not those from before.
        slice().MailRules.clear();
    }
    // Three rules that differ in folder, number of conditions and on-off state, so a swapped or
    // lost row shows in the compared text. It needs the ids found in SetUp.
    std::vector<mail::TMailRuleData> threeRules()
    {
        return {windowRule("Newsletters", inbox_, {{mail::rfSender, mail::rmContains, "news@"}}),
                windowRule("From the boss", work_,
                           {{mail::rfSender, mail::rmEquals, "boss@example.org"},
                            {mail::rfSubject, mail::rmNotContains, "lunch"}}),
                windowRule("Old offers", spam_, {{mail::rfBody, mail::rmContains, "offer"}}, false)};
    }
    // The window as "Mailer Message Rules..." makes it (the rules loaded
    // anew), shown without its modal loop.
    TMailRulesForm* openRules()
    {
        // One window at a time: a second call replaces the first window, which makes pointers from
        // earlier calls invalid.
        delete rules_;
        rules_ = dynamic_cast<TMailRulesForm*>(MakeToolWindow(QStringLiteral("TMailRulesForm")));
        // Does not stop the test, because the function returns a value. The callers check the
        // pointer themselves before they use it.
        EXPECT_NE(rules_, nullptr);
        if (rules_) {
            rules_->show();
            QApplication::processEvents();
        }
        return rules_;
    }
    // Gives one line per stored rule, such as "0|Newsletters|True|1|" followed by the folder id.
    // The first number is the position, counted from 0.
    QStringList ruleRows()
    {
        const QByteArray out = rulesToolOutput(
            {"-c",
             "SELECT RuleOrder, Name, Active, NumOfConditions, Act_PutInFolder FROM EmailRules ORDER BY RuleOrder",
             QString::fromStdString(module_->Zentv->GetDatabaseFileName())});
        QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The first line of the output holds the column names. The check keeps removeFirst away
        // from an empty list.
        if (!lines.isEmpty())
            lines.removeFirst();
        for (QString& line : lines)
            line.replace(QLatin1Char('\t'), QLatin1Char('|'));
        return lines;
    }
    // Triggers the action as a click would, after bringing its enabled state up to date. A
    // disabled command fails here by name, since triggering it would silently do nothing.
    void trigger(TRulesCommand Command)
    {
        rules_->UpdateControls();
        QAction* action = rules_->Action(Command);
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        action->trigger();
        QApplication::processEvents();
    }
    // Types Text into the open in-place editor of a cell and accepts it.
    void editCell(int Row, int Column, const QString& Text)
    {
        const QModelIndex cell = rules_->ConditionsModel->index(Row, Column);
        rules_->vstConditions->setCurrentIndex(cell);
        rules_->vstConditions->edit(cell);
        QApplication::processEvents();
        // Column 3 is the value, typed as free text. The field and the match type are chosen from
        // a list, so their text has to be one of its entries.
        if (Column == 3) {
            ASSERT_TRUE(rules_->ValueEditor->isVisible());
            rules_->ValueEditor->setText(Text);
        } else {
            ASSERT_TRUE(rules_->ListEditor->isVisible());
            rules_->ListEditor->setCurrentIndex(rules_->ListEditor->findText(Text));
        }
        // Closes the editor and takes its content over into the condition. The events are
        // processed before the caller reads the result.
        rules_->EndConditionEdit();
        QApplication::processEvents();
    }

    int inbox_ = 0, spam_ = 0, work_ = 0;
    // Owned by this fixture, which deletes it in openRules and in TearDown.
    TMailRulesForm* rules_ = nullptr;
};

TEST_F(MailRulesEditorWindow, AFourthRuleIsProposedAndStoredFourth)
{
    storeRules(threeRules());
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Mail Message Rules"));
    EXPECT_EQ(window->minimumWidth(), 600);
    // The same smallest and largest width fixes the window at 600, while the height may grow from
    // 500.
    EXPECT_EQ(window->maximumWidth(), 600);
    EXPECT_EQ(window->minimumHeight(), 500);
    ASSERT_EQ(window->vstRules->topLevelItemCount(), 3);
    trigger(TRulesCommand::AddNewRule);
    EXPECT_EQ(window->edName->text(), QStringLiteral("Message rule 4"));
    // A widget has the keyboard focus only in an active window, and offscreen the window may not
    // become active, so that case is accepted too.
    EXPECT_TRUE(window->edName->hasFocus() || !window->isActiveWindow());
    // While a rule is being added the list of rules is locked, so the selection cannot change
    // under the unsaved input.
    EXPECT_FALSE(window->vstRules->isEnabled());
    EXPECT_TRUE(window->vstConditions->isEnabled());
    trigger(TRulesCommand::AddCondition);
    // The new row opens its "Field to Match" editor at once.
    EXPECT_TRUE(window->ListEditor->isVisible());
    EXPECT_EQ(window->ListEditor->currentText(), QStringLiteral("Sender (from)"));
    // Closes the editor that opened by itself, because editCell opens its own.
    window->EndConditionEdit();
    editCell(0, 1, QStringLiteral("Subject"));
    editCell(0, 2, QStringLiteral("is equal to"));
    editCell(0, 3, QStringLiteral("Invoice \u20ac"));
    EXPECT_EQ(window->ConditionsModel->index(0, 1).data().toString(), QStringLiteral("Subject"));
    EXPECT_EQ(window->ConditionsModel->index(0, 3).data().toString(), QStringLiteral("Invoice \u20ac"));
    window->rbMoveToSpam->setChecked(true);
    trigger(TRulesCommand::SaveRule);
    EXPECT_EQ(window->Editor().Mode(), mail::emBrowsing);
    // The new rule is stored at position 3, the fourth place, and the other three rows are
    // unchanged.
    EXPECT_EQ(ruleRows(), QStringList({QStringLiteral("0|Newsletters|True|1|%1").arg(inbox_),
                                       QStringLiteral("1|From the boss|True|2|%1").arg(work_),
                                       QStringLiteral("2|Old offers|False|1|%1").arg(spam_),
                                       QStringLiteral("3|Message rule 4|True|1|%1").arg(spam_)}));
    std::vector<mail::TMailRuleData> stored;
    ASSERT_TRUE(mail::LoadMailRules(*module_, stored));
    ASSERT_EQ(stored.size(), 4u);
    ASSERT_EQ(stored[3].Conditions.size(), 1u);
    EXPECT_EQ(stored[3].Conditions[0].FieldCode, mail::rfSubject);
    EXPECT_EQ(stored[3].Conditions[0].MatchType, mail::rmEquals);
    // The value is stored in Windows-1252, where the euro sign is the single byte 80.
    EXPECT_EQ(stored[3].Conditions[0].Value, QByteArray("Invoice \x80"));
    ASSERT_EQ(window->vstRules->topLevelItemCount(), 4);
    EXPECT_EQ(window->vstRules->currentItem()->text(0), QStringLiteral("Message rule 4"));
}

TEST_F(MailRulesEditorWindow, RefusalsTellTheUserAndKeepTheInput)
{
    storeRules(threeRules());
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    RulesDialogLog log;
    // The second rule is shown first because its folder, "General", matters for the folder refusal
    // further down.
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(1));
    QApplication::processEvents();
    trigger(TRulesCommand::AddNewRule);
    window->edName->clear();
    // Neither a name nor a condition is there yet, and the message is about the name, so that
    // check comes first.
    trigger(TRulesCommand::SaveRule);
    EXPECT_EQ(window->focusWidget(), window->edName);
    trigger(TRulesCommand::AddCondition);
    window->EndConditionEdit();
    editCell(0, 3, QStringLiteral("kept value"));
    trigger(TRulesCommand::SaveRule);
    EXPECT_EQ(log.texts, QStringList(2, QStringLiteral("You must enter a name for this rule.")));
    EXPECT_EQ(window->ConditionsModel->index(0, 3).data().toString(), QStringLiteral("kept value"));
    window->edName->setText(QStringLiteral("Named"));
    // Removes the single condition again. The name is now filled in, so the next save is refused
    // for the conditions.
    trigger(TRulesCommand::DeleteCondition);
    trigger(TRulesCommand::SaveRule);
    // value() gives an empty text for a missing entry, so a dialog that did not appear fails the
    // comparison without stopping the program.
    EXPECT_EQ(log.texts.value(2), QStringLiteral("You cannot have a rule without adding at least one condition."));
    EXPECT_EQ(window->edName->text(), QStringLiteral("Named"));
    EXPECT_EQ(window->Editor().Mode(), mail::emAdding);
    // Three refused saves have left the stored table as it was.
    EXPECT_EQ(ruleRows().size(), 3);

    // The rule shown before moved to "General": a new rule may not take
    // that folder without choosing it.
    trigger(TRulesCommand::AddCondition);
    window->EndConditionEdit();
    EXPECT_TRUE(window->rbMoveToFolder->isChecked());
    EXPECT_EQ(window->tbiMoveToFolder->text(), QStringLiteral("General"));
    trigger(TRulesCommand::SaveRule);
    EXPECT_EQ(log.texts.value(3), QStringLiteral("Choose the folder to move the messages to."));
    // The refusal puts the focus on the control that needs an answer, as the empty name did with
    // its own field.
    EXPECT_EQ(window->focusWidget(), window->tbiMoveToFolder);
    EXPECT_EQ(window->Editor().Mode(), mail::emAdding);
    EXPECT_EQ(ruleRows().size(), 3);
    // The folder chooser's answer (the driver goes through the dialog).
    window->Editor().ChooseFolder(work_);
    trigger(TRulesCommand::SaveRule);
    // The choice names the same folder the controls already showed. Choosing it for this rule is
    // what makes the save possible.
    EXPECT_EQ(ruleRows().value(3), QStringLiteral("3|Named|True|1|%1").arg(work_));
}

TEST_F(MailRulesEditorWindow, FieldEditorsOpenOnTheStoredNames)
{
    // The last condition has the match type 9 on purpose: it lies outside the known names and has
    // to survive loading.
    storeRules({windowRule("Headers", inbox_,
                           {{mail::rfHeader, mail::rmContains, "X-Spam"},
                            {mail::rfAccountName, mail::rmNotContains, "Work"},
                            {mail::rfAccountHost, 9, "pop.example.org"}})});
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(0));
    QApplication::processEvents();
    trigger(TRulesCommand::EditRule);
    const char* names[] = {"Header", "Account Name", "Account Host Address"};
    for (int row = 0; row < 3; ++row) {
        // Ends the editing of the row before, so the list checked below belongs to this row.
        window->EndConditionEdit();
        const QModelIndex cell = window->ConditionsModel->index(row, 1);
        window->vstConditions->setCurrentIndex(cell);
        window->vstConditions->edit(cell);
        QApplication::processEvents();
        ASSERT_TRUE(window->ListEditor->isVisible()) << row;
        EXPECT_EQ(window->ListEditor->count(), 8);
        // The editor must open on the stored field. If it opened on its first entry, accepting it
        // unchanged would alter the rule.
        EXPECT_EQ(window->ListEditor->currentText(), QString::fromLatin1(names[row]));
    }
    // A match type out of range shows nothing and edits from the first entry.
    window->EndConditionEdit();
    EXPECT_EQ(window->ConditionsModel->index(2, 2).data().toString(), QString());
    const QModelIndex match = window->ConditionsModel->index(2, 2);
    window->vstConditions->setCurrentIndex(match);
    window->vstConditions->edit(match);
    QApplication::processEvents();
    EXPECT_EQ(window->ListEditor->currentText(), QStringLiteral("contains"));
    window->EndConditionEdit();
    // The value editor keeps 128 characters.
    editCell(0, 3, QString(140, QLatin1Char('v')));
    // Of the 140 characters typed 128 are kept, which is the most a stored value holds.
    EXPECT_EQ(window->Editor().Details().Conditions[0].Value.size(), 128);
    EXPECT_TRUE(window->Editor().Modified());
}

TEST_F(MailRulesEditorWindow, CancelClearsANewRuleAndRestoresAnEditedOne)
{
    storeRules(threeRules());
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    RulesDialogLog log;  // "&Cancel Changes"
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(1));
    QApplication::processEvents();
    EXPECT_EQ(window->edName->text(), QStringLiteral("From the boss"));
    trigger(TRulesCommand::AddNewRule);
    trigger(TRulesCommand::AddCondition);
    window->EndConditionEdit();
    trigger(TRulesCommand::CancelRule);
    EXPECT_EQ(log.texts, QStringList{QStringLiteral("Are you sure you want to cancel any changes to this rule item?")});
    // A cancelled new rule leaves the window empty. It does not go back to the rule that was shown
    // before.
    EXPECT_TRUE(window->edName->text().isEmpty());
    EXPECT_EQ(window->ConditionsModel->rowCount(), 0);
    EXPECT_TRUE(window->vstRules->isEnabled());

    // Selected again because nothing is selected after the cancelled new rule, and editing needs a
    // rule.
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(1));
    QApplication::processEvents();
    trigger(TRulesCommand::EditRule);
    window->edName->setText(QStringLiteral("Changed"));
    trigger(TRulesCommand::CancelRule);
    EXPECT_EQ(window->edName->text(), QStringLiteral("From the boss"));
    // Both stored conditions are shown again. The table still has the old name, as an edit reaches
    // it through a save and not before.
    EXPECT_EQ(window->ConditionsModel->rowCount(), 2);
    EXPECT_EQ(ruleRows().value(1), QStringLiteral("1|From the boss|True|2|%1").arg(work_));
}

TEST_F(MailRulesEditorWindow, DeletingAndMovingAreWrittenAtOnce)
{
    storeRules(threeRules());
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(1));
    QApplication::processEvents();
    trigger(TRulesCommand::MoveUp);
    // The first two rules have changed places and their positions were written anew, with no save
    // command in between.
    EXPECT_EQ(ruleRows(), QStringList({QStringLiteral("0|From the boss|True|2|%1").arg(work_),
                                       QStringLiteral("1|Newsletters|True|1|%1").arg(inbox_),
                                       QStringLiteral("2|Old offers|False|1|%1").arg(spam_)}));
    EXPECT_EQ(window->vstRules->currentItem()->text(0), QStringLiteral("From the boss"));
    RulesDialogLog log;  // "&Delete Rule"
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(2));
    QApplication::processEvents();
    trigger(TRulesCommand::DeleteRule);
    EXPECT_EQ(log.texts, QStringList{QStringLiteral("Are you sure you want to delete this rule item?")});
    EXPECT_EQ(ruleRows().size(), 2);
    // The last of three rules was deleted, so the one before it is shown. After the move that is
    // "Newsletters".
    EXPECT_EQ(window->edName->text(), QStringLiteral("Newsletters"));
    EXPECT_EQ(window->vstRules->currentItem()->text(0), QStringLiteral("Newsletters"));
}

TEST_F(MailRulesEditorWindow, WhileACheckRunsOnlyTheBoxesSwitchRules)
{
    storeRules(threeRules());
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    bool checking = true;
    // Replaces the question whether mail is being checked with a flag that the test controls, so
    // no real check has to run.
    window->Editor().SetMailCheckProbe([&checking] { return checking; });
    // Changing the flag does not reach the actions by itself; they take it over when the controls
    // are updated.
    window->UpdateControls();
    for (int i = 0; i < mail::kRulesCommandCount; ++i)
        EXPECT_FALSE(window->Action(TRulesCommand(i))->isEnabled()) << i;
    // The list has to stay enabled, because its boxes are the one thing that still works during a
    // check.
    EXPECT_TRUE(window->vstRules->isEnabled());
    QTreeWidgetItem* old = window->vstRules->topLevelItem(2);
    // Ticking the box writes to the table at once. The text also changes from the grey of a
    // switched-off rule to the normal colour.
    old->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
    EXPECT_EQ(ruleRows().value(2), QStringLiteral("2|Old offers|True|1|%1").arg(spam_));
    EXPECT_EQ(old->foreground(0).color(), window->vstRules->palette().text().color());
    window->vstRules->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QApplication::processEvents();
    EXPECT_EQ(ruleRows().value(0), QStringLiteral("0|Newsletters|False|1|%1").arg(inbox_));
    EXPECT_EQ(window->vstRules->topLevelItem(0)->foreground(0).color(), ToQColor(ThemePalette.GrayText));
    checking = false;
    window->UpdateControls();
    EXPECT_TRUE(window->Action(TRulesCommand::AddNewRule)->isEnabled());
}

TEST_F(MailRulesEditorWindow, TheConditionsListIsShadedByColumnAndRow)
{
    storeRules(threeRules());
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(1));
    QApplication::processEvents();
    trigger(TRulesCommand::EditRule);
    // The rule has two conditions. A third row gives two shaded rows, 0 and 2, around a plain one.
    trigger(TRulesCommand::AddCondition);
    window->EndConditionEdit();
    // A selected or current row is painted with its own highlight, which would hide the shade that
    // is measured here.
    window->vstConditions->clearSelection();
    window->vstConditions->setCurrentIndex({});
    QApplication::processEvents();
    // Takes the viewport and not the whole list, because the cell positions used below are counted
    // from the viewport's corner.
    const QImage picture = window->vstConditions->viewport()->grab().toImage();
    const QColor face = ToQColor(ResolveColor(ThemePalette.BtnFace));
    const QColor base = ToQColor(ResolveColor(ThemePalette.Window));
    // Works out the shade separately from the program's own function: 8 less in each part, but not
    // below 0.
    const auto darker = [](QColor Colour) {
        return QColor(std::max(0, Colour.red() - 8), std::max(0, Colour.green() - 8), std::max(0, Colour.blue() - 8));
    };
    QHeaderView* header = window->vstConditions->header();
    for (int row = 0; row < 3; ++row) {
        const QRect cells = window->vstConditions->visualRect(window->ConditionsModel->index(row, 0));
        const int y = cells.center().y();
        // Measures 4 pixels inside the right edge: a column starting at 0 and 30 wide is read at x
        // = 26.
        const int numX = header->sectionViewportPosition(0) + header->sectionSize(0) - 4;
        const int valueX = header->sectionViewportPosition(3) + header->sectionSize(3) - 4;
        const QColor expectedNum = row % 2 == 0 ? darker(face) : face;
        const QColor expectedValue = row % 2 == 0 ? darker(base) : base;
        EXPECT_EQ(picture.pixelColor(numX, y).name(), expectedNum.name()) << row;
        EXPECT_EQ(picture.pixelColor(valueX, y).name(), expectedValue.name()) << row;
    }
    EXPECT_EQ(window->ConditionsModel->index(2, 0).data().toString(), QStringLiteral("3"));
    // The number column shows the row number plus one and cannot be edited, whereas the value
    // column can.
    EXPECT_FALSE(window->ConditionsModel->flags(window->ConditionsModel->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(window->ConditionsModel->flags(window->ConditionsModel->index(0, 3)) & Qt::ItemIsEditable);
}

TEST_F(MailRulesEditorWindow, TheFlagMenuListsTheMarkersWithTheChosenOneAsDefault)
{
    for (const char* row : {"('Follow & reply', 0, 0)", "('Urgent', 1, 1)"}) {
        TVelmDBQuery insert(module_->Zentv.get());
        insert.GetSQL()->SetText(std::string("INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage) VALUES ") + row);
        insert.ExecSQL();
    }
    module_->FillFlagCache();  // as the flag markers editor leaves it
    TVelmDBQuery query(module_->Zentv.get());
    query.GetSQL()->SetText("SELECT id FROM FlagMarkers WHERE Name = 'Urgent'");
    query.Open();
    // The id is read back because the database assigns it when the marker is inserted.
    const int urgent = query.GetAsInteger("id");
    mail::TMailRuleData rule = windowRule("Flagged", inbox_, {{mail::rfSubject, mail::rmContains, "now"}});
    rule.bAct_Flag = true;
    rule.Act_Flag = urgent;
    storeRules({rule});
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(0));
    QApplication::processEvents();
    EXPECT_TRUE(window->cbMarkWithFlag->isChecked());
    EXPECT_EQ(window->tbiFlagMarker->text(), QStringLiteral("Urgent"));
    // Fills the menu directly, without opening it, since an open menu would wait for the user.
    window->FillFlagMenu();
    QStringList items;
    for (QAction* action : window->FlagMenu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The first item is the data module's flag markers command.
    QAction* markers = module_->Action(QStringLiteral("actLaunchFlagMarkers"));
    ASSERT_TRUE(markers);
    EXPECT_EQ(window->FlagMenu->actions().value(0), markers);
    // Qt takes a single & in a menu text as the mark of a shortcut key, so the one in the marker's
    // name is doubled. The marker with ShowOnHomePage set gets the addition in brackets.
    EXPECT_EQ(items, QStringList({markers->text(), "-", "Follow && reply", "Urgent [On Home Page]", "-", "Cancel"}));
    ASSERT_TRUE(window->FlagMenu->defaultAction());
    EXPECT_EQ(window->FlagMenu->defaultAction()->text(), QStringLiteral("Urgent [On Home Page]"));
    // Choosing a marker while editing remembers it and ticks the box.
    trigger(TRulesCommand::EditRule);
    // Unticked first, so that the tick seen below must come from choosing the marker.
    window->cbMarkWithFlag->setChecked(false);
    window->FillFlagMenu();
    // Entry 2 is the first marker, after the command and the separator.
    window->FlagMenu->actions().value(2)->trigger();
    EXPECT_TRUE(window->cbMarkWithFlag->isChecked());
    EXPECT_EQ(window->tbiFlagMarker->text(), QStringLiteral("Follow && reply"));
    trigger(TRulesCommand::SaveRule);
    std::vector<mail::TMailRuleData> stored;
    ASSERT_TRUE(mail::LoadMailRules(*module_, stored));
    EXPECT_NE(stored[0].Act_Flag, urgent);
    EXPECT_TRUE(stored[0].bAct_Flag);
}

// Closes twice while a rule is being edited, first refused and then agreed to. Nothing was typed,
// so being in the edit mode is enough for the question.
TEST_F(MailRulesEditorWindow, ClosingAsksWhileEditingAndWritesTheSettings)
{
    storeRules(threeRules());
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(2));
    QApplication::processEvents();
    trigger(TRulesCommand::EditRule);
    {
        // The inner block ends this log before the next one is made, so the second close gets the
        // other answer.
        RulesDialogLog keep(mrNoSlot);  // "Do &Not Close"
        window->close();
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
        ASSERT_EQ(keep.texts.size(), 1);
        EXPECT_TRUE(keep.texts[0].startsWith(QStringLiteral("You have not saved changes to this item.")));
    }
    TvelmRegistry registry(MainSettingsFile());
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("MailRules"), false));
    // The settings can already be read here, while the refused close has left the window open. The
    // stored value is the row of the selected rule, counted from 0.
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("CurrentEditID")), 2);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Width")), 600);
    {
        RulesDialogLog drop;
        window->close();
        QApplication::processEvents();
        EXPECT_FALSE(window->isVisible());
    }
    // The next opening shows the rule it left on.
    TMailRulesForm* again = openRules();
    ASSERT_TRUE(again);
    // The new window selects row 2 from the settings, not the first rule.
    EXPECT_EQ(again->edName->text(), QStringLiteral("Old offers"));
    EXPECT_EQ(again->vstRules->currentItem()->text(0), QStringLiteral("Old offers"));
}

TEST_F(MailRulesEditorWindow, TheMailWindowAndTheDataModuleOfferTheRulesWindow)
{
    QAction* manage = module_->Action(QStringLiteral("actManageMailRules"));
    ASSERT_TRUE(manage);
    EXPECT_EQ(manage->text(), QStringLiteral("Mailer Message Rules..."));
    EXPECT_TRUE(IsToolWindowRegistered(QStringLiteral("TMailRulesForm")));
    TMailsForm* mails = open();
    auto* messages = mails->findChild<QMenu*>(QStringLiteral("smMessages"));
    ASSERT_TRUE(messages);
    // The menu holds the data module's own action, so its text and its state are shared with the
    // other places that offer it.
    EXPECT_TRUE(messages->actions().contains(manage));
}

TEST_F(MailRulesEditorWindow, ScreenshotOfThreeRules)
{
    mail::TMailRuleData second = threeRules()[1];
    second.bAct_Flag = false;
    second.bShowInAlert = true;
    second.MessageColor = int32_t(RGBColor(200, 40, 40));
    // Starts from a fresh list and replaces the second rule, so the picture has one rule with an
    // alert and a colour beside two plain ones.
    std::vector<mail::TMailRuleData> rules = threeRules();
    rules[1] = second;
    storeRules(rules);
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(1));
    QApplication::processEvents();
    ASSERT_EQ(window->vstRules->topLevelItemCount(), 3);
    EXPECT_EQ(window->vstRules->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(window->vstRules->topLevelItem(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(window->vstRules->topLevelItem(2)->foreground(0).color(), ToQColor(ThemePalette.GrayText));
    EXPECT_EQ(window->edName->text(), QStringLiteral("From the boss"));
    EXPECT_TRUE(window->rbMatchAll->isChecked());
    ASSERT_EQ(window->ConditionsModel->rowCount(), 2);
    EXPECT_EQ(window->ConditionsModel->index(0, 1).data().toString(), QStringLiteral("Sender (from)"));
    EXPECT_EQ(window->ConditionsModel->index(0, 2).data().toString(), QStringLiteral("is equal to"));
    EXPECT_EQ(window->ConditionsModel->index(0, 3).data().toString(), QStringLiteral("boss@example.org"));
    EXPECT_EQ(window->ConditionsModel->index(1, 1).data().toString(), QStringLiteral("Subject"));
    EXPECT_EQ(window->ConditionsModel->index(1, 2).data().toString(), QStringLiteral("does not contain"));
    EXPECT_EQ(window->ConditionsModel->index(1, 3).data().toString(), QStringLiteral("lunch"));
    EXPECT_TRUE(window->rbMoveToFolder->isChecked());
    EXPECT_EQ(window->tbiMoveToFolder->text(), QStringLiteral("General"));
    EXPECT_TRUE(window->cbShowInAlertBox->isChecked());
    EXPECT_TRUE(window->cbSetColorTo->isChecked());
    EXPECT_EQ(window->cpColor->Color(), RGBColor(200, 40, 40));
    EXPECT_FALSE(window->cbMarkWithFlag->isChecked());
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // Saving a picture does not create missing folders, so the folder is made first. It does no
    // harm if it exists.
    QDir().mkpath(folder);
    const QImage picture = window->grab().toImage();
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/mail-rules.png")));
    // The picture is measured in device pixels: on a screen with ratio 2 the window of 600 gives
    // 1200.
    EXPECT_EQ(picture.width(), 600 * picture.devicePixelRatio());
}

TEST_F(MailRulesEditorWindow, TheKeyboardReachesEveryCommand)
{
    storeRules(threeRules());
    TMailRulesForm* window = openRules();
    ASSERT_TRUE(window);
    // The keys sent below depend on the active window and on the widget that has the focus, so
    // both are set before the first one.
    window->activateWindow();
    window->vstRules->setFocus();
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(1));
    QApplication::processEvents();
    // Answers no, so the first delete is asked about but not carried out.
    RulesDialogLog log(mrNoSlot);
    // Del on the rules list asks; "Do Not Delete" keeps the rule.
    QTest::keyClick(window->vstRules, Qt::Key_Delete);
    EXPECT_EQ(log.texts, QStringList{QStringLiteral("Are you sure you want to delete this rule item?")});
    EXPECT_EQ(window->vstRules->topLevelItemCount(), 3);
    // Alt+Down moves it.
    QTest::keyClick(window->vstRules, Qt::Key_Down, Qt::AltModifier);
    // The rule went from row 1 to row 2, which also shows that the refused delete left the
    // selection where it was.
    EXPECT_EQ(window->vstRules->topLevelItem(2)->text(0), QStringLiteral("From the boss"));
    EXPECT_EQ(ruleRows().value(2), QStringLiteral("2|From the boss|True|2|%1").arg(work_));
    // Ctrl+E edits, Ctrl+N adds a condition, Esc in its editor leaves the
    // cell and Esc again cancels the changes after asking.
    QTest::keyClick(window->vstRules, Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(window->Editor().Mode(), mail::emEditing);
    // Sent to the name field, to show that the shortcut works without the conditions list having
    // the focus.
    QTest::keyClick(window->edName, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(window->ConditionsModel->rowCount(), 3);
    ASSERT_TRUE(window->ListEditor->isVisible());
    QTest::keyClick(window->ListEditor, Qt::Key_Escape);
    EXPECT_FALSE(window->ListEditor->isVisible());
    // The first Esc closes the cell's editor and goes no further. If it reached the window as
    // well, it would start cancelling the rule.
    EXPECT_EQ(window->Editor().Mode(), mail::emEditing);
    // Del on the conditions list drops the new row.
    window->vstConditions->setFocus();
    QTest::keyClick(window->vstConditions, Qt::Key_Delete);
    EXPECT_EQ(window->ConditionsModel->rowCount(), 2);
    // A second log answers yes from here on and collects the question about cancelling separately
    // from the delete question.
    RulesDialogLog cancel(mrYesSlot);
    QTest::keyClick(window->vstConditions, Qt::Key_Escape);
    EXPECT_EQ(cancel.texts,
              QStringList{QStringLiteral("Are you sure you want to cancel any changes to this rule item?")});
    EXPECT_EQ(window->Editor().Mode(), mail::emBrowsing);
    // The two stored conditions are back. The added row was already deleted, but adding and
    // deleting still count as changes, which is why the question came.
    EXPECT_EQ(window->ConditionsModel->rowCount(), 2);
    // Ctrl+A adds a rule, Ctrl+S saves it once it has a condition.
    QTest::keyClick(window->vstRules, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(window->Editor().Mode(), mail::emAdding);
    EXPECT_EQ(window->edName->text(), QStringLiteral("Message rule 4"));
    QTest::keyClick(window->edName, Qt::Key_N, Qt::ControlModifier);
    // Leaves the new condition with an empty value. The save below accepts it, because a row is
    // required but its text is not.
    QTest::keyClick(window->ListEditor, Qt::Key_Escape);
    // Chooses a special folder. The rule shown before moved to "General", and taking that target
    // over would have had the save refused for a missing folder.
    window->rbMoveToInbox->setChecked(true);
    QTest::keyClick(window->edName, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window->Editor().Mode(), mail::emBrowsing);
    EXPECT_EQ(ruleRows().size(), 4);
}
