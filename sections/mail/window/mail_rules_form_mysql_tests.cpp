// The mail rules window's save path on a database of the MariaDB test
// server (label mysql) beside the same window on a local file: a rule of
// five conditions added, a rule moved up, one switched off and one deleted
// through the window leave the same rows (order, names, counts, 160 bytes a
// condition) on both engines.
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"

#include "app/datamodule/tool_windows.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db_query.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/mail/engine/mail_rules_store.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_rules_form.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Turns the stored table into text lines that can be compared between the engines. The sort on
// RuleOrder matters, because without it the order of the rows would be up to each engine.
QStringList storedRuleRows(Tdm& Module)
{
    QStringList rows;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM EMailRules ORDER BY RuleOrder");
    query.Open();
    for (; !query.GetEof(); query.Next()) {
        std::unique_ptr<TStream> blob = query.CreateBlobStream("Conditions", TBlobStreamMode::bmRead);
        // A rule of five conditions reads "2 Message rule 3 active=1 n=5 bytes=800". The on-off
        // state prints as 1 or 0, and a row without a blob counts as 0 bytes.
        rows << QStringLiteral("%1 %2 active=%3 n=%4 bytes=%5")
                    .arg(query.GetAsInteger("RuleOrder"))
                    .arg(query.GetAsWideString("Name"))
                    .arg(query.GetAsBoolean("Active"))
                    .arg(query.GetAsInteger("NumOfConditions"))
                    .arg(blob ? qint64(blob->Size()) : 0);
    }
    return rows;
}

// Runs a command through its action, as a click would. The controls are updated first so that the
// enabled state is current. A failed ASSERT leaves just this function, so the scenario goes on and
// the test sees the failure at its end.
void runCommand(TMailRulesForm& Window, mail::TRulesCommand Command)
{
    Window.UpdateControls();
    ASSERT_TRUE(Window.Action(Command)->isEnabled()) << int(Command);
    Window.Action(Command)->trigger();
    QApplication::processEvents();
}

// Runs once per engine and returns what it saw. It returns a value, so it cannot use ASSERT; a
// failed preparation comes back as a one-line list that cannot match the expected one.
QStringList rulesScenario(Tdm& Module)
{
    Module.StartAdministratorSession();
    mail::TdmMail* slice = mail::MailOf(Module);
    if (!slice)
        return {"no mail slice"};
    // The folders have to exist before the inbox id is looked up for the rules.
    slice->EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(Module, mail::kMailInbox);
    std::vector<mail::TMailRuleData> start(2);
    start[0].Name = QStringLiteral("Alpha");
    start[1].Name = QStringLiteral("Beta");
    // The number of conditions is not set here, yet the stored rows show n=1.
    for (mail::TMailRuleData& rule : start) {
        rule.Active = true;
        rule.bAct_PutInFolder = true;
        rule.Act_PutInFolder = inbox;
        rule.Conditions.push_back({mail::rfSubject, mail::rmContains, "x"});
    }
    if (!mail::SaveMailRules(Module, start))
        return {"not saved"};
    QStringList told;
    TScopedDynaMessPresenter answers([&told](TteDynaMess& Dialog) {
        // The questions are simply answered with yes. Another message, such as a refused save, is
        // collected and added to the result, where it makes the comparison fail with its text.
        if (!Dialog.MessageLabel->text().startsWith(QStringLiteral("Are you sure")))
            told << QStringLiteral("told: ") + Dialog.MessageLabel->text();
        return mrYesSlot;
    });
    std::unique_ptr<TMailRulesForm> window(
        dynamic_cast<TMailRulesForm*>(MakeToolWindow(QStringLiteral("TMailRulesForm"))));
    if (!window)
        return {"no window"};
    window->show();
    QApplication::processEvents();
    QStringList lines;
    runCommand(*window, mail::TRulesCommand::AddNewRule);
    lines << window->edName->text();
    for (int i = 0; i < 5; ++i) {
        runCommand(*window, mail::TRulesCommand::AddCondition);
        // Adding a condition opens an editor in the new row. It is closed first, so that it cannot
        // get in the way of the value written through the model.
        window->EndConditionEdit();
        window->ConditionsModel->setData(window->ConditionsModel->index(i, 3), QStringLiteral("value %1").arg(i),
                                         Qt::EditRole);
    }
    window->rbMoveToInbox->setChecked(true);
    runCommand(*window, mail::TRulesCommand::SaveRule);
    lines << storedRuleRows(Module);
    runCommand(*window, mail::TRulesCommand::MoveUp);
    // The added rule has just moved from row 2 to row 1, so row 0 is still Alpha. Clearing its box
    // is stored without a save command.
    window->vstRules->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QApplication::processEvents();
    lines << storedRuleRows(Module);
    // After the move the last row is Beta, so this is the rule that gets deleted.
    window->vstRules->setCurrentItem(window->vstRules->topLevelItem(2));
    QApplication::processEvents();
    runCommand(*window, mail::TRulesCommand::DeleteRule);
    lines << storedRuleRows(Module);
    return lines + told;
}

TEST(MailRulesWindowEngines, TheWindowSavesTheSameRowsOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    // Also catches the fatal failures raised inside runCommand, which the scenario itself cannot
    // stop for.
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(rulesScenario, local, server));
    // The proposed name, then three snapshots: three rows after the save, three after the move and
    // the switch, and two after the delete.
    const QStringList expected{
        "Message rule 3",
        "0 Alpha active=1 n=1 bytes=160",
        "1 Beta active=1 n=1 bytes=160",
        "2 Message rule 3 active=1 n=5 bytes=800",
        "0 Alpha active=0 n=1 bytes=160",
        "1 Message rule 3 active=1 n=5 bytes=800",
        "2 Beta active=1 n=1 bytes=160",
        "0 Alpha active=0 n=1 bytes=160",
        "1 Message rule 3 active=1 n=5 bytes=800",
    };
    // Joined into one text, so that GoogleTest prints a difference line by line.
    EXPECT_EQ(local.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(server.join('\n').toStdString(), expected.join('\n').toStdString());
}

}  // namespace

int main(int argc, char** argv)
{
    // The registrations are handed over as a callback, so the shared runner chooses the moment in
    // its start-up when they happen.
    return RunWindowTestsWithMariaDbServer(argc, argv, [] {
        mail::RegisterMailEngine();
        RegisterMailSection();
    });
}
