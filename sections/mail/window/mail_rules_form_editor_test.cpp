// The rules window's plain logic without a screen: adding, editing, saving
// with its refusals (the name, the conditions and the folder of "Move to a
// different folder:"), cancelling, deleting, moving, switching a rule while
// a mail check runs, every command's enabling rule in each mode, the
// Modified and Loading rules and the conditions' commands and shading.
#include "sections/mail/window/mail_rules_form_editor.h"

#include <gtest/gtest.h>

#include <optional>

using namespace mail;

namespace {

// Distinct ids for the three special folders. A rule's folder id decides which target the editor
// shows: 12 shows as Spam, while an id matching none of the three, such as 42, shows as Folder.
constexpr int kInbox = 11, kSpam = 12, kDeleted = 13;

// Builds a rule whose condition values are numbered "word0", "word1" and so on, so a test can tell
// which rows survived a delete or a move. The separate count is set to match the list.
TMailRuleData sampleRule(const char* Name, int Folder, int Conditions, bool Active = true)
{
    TMailRuleData rule;
    rule.Name = QString::fromLatin1(Name);
    rule.Active = Active;
    // With this action on, the folder id decides the target shown. A Folder argument of 0
    // therefore gives a rule that moves its mail but has no folder yet.
    rule.bAct_PutInFolder = true;
    rule.Act_PutInFolder = Folder;
    for (int i = 0; i < Conditions; ++i)
        rule.Conditions.push_back({rfSubject, rmContains, QByteArray("word") + QByteArray::number(i)});
    rule.NumOfConditions = Conditions;
    return rule;
}

// The host the tests give: the saves and questions recorded, a check flag.
struct RulesHarness {
    // The list the editor works on: the tests read it after a command to see what was stored. It
    // is declared before the editor, so it is destroyed after it.
    std::vector<TMailRuleData> rules;
    // Copies of the lists handed over, kept apart by route, so a test can prove that the on-off
    // box went through SaveSwitch and not through SaveRules.
    std::vector<std::vector<TMailRuleData>> saves, switchSaves;
    std::vector<TRulesQuestion> questions;
    // What Confirm returns: true carries out what was asked about, false leaves things as they
    // are. A test may change it between two calls.
    bool answer = true;
    bool checking = false;
    // Makes SaveRules report failure and record nothing. SaveSwitch does not look at it.
    bool saveFails = false;
    // Optional because the editor needs the host, whose callbacks are put together in the
    // constructor's body, after the members have been initialised.
    std::optional<TMailRulesEditor> editor;

    // The callbacks capture this harness by address, so it must stay where it was built: a copied
    // or moved harness would hold an editor that still talks to the old one.
    explicit RulesHarness(std::vector<TMailRuleData> Rules = {}, int Current = 0) : rules(std::move(Rules))
    {
        TMailRulesEditor::THost host;
        host.MailCheckRunning = [this] { return checking; };
        host.SaveRules = [this](const std::vector<TMailRuleData>& List) {
            // Returning before the push keeps the record to the saves that succeeded, so an empty
            // list proves that nothing was stored.
            if (saveFails)
                return false;
            saves.push_back(List);
            return true;
        };
        host.SaveSwitch = [this](const std::vector<TMailRuleData>& List) {
            switchSaves.push_back(List);
            return true;
        };
        host.Confirm = [this](TRulesQuestion Question) {
            questions.push_back(Question);
            return answer;
        };
        host.InboxId = kInbox;
        host.SpamId = kSpam;
        host.DeletedId = kDeleted;
        // Passes the member and not the parameter, which was moved from in the initialiser. The
        // changes the editor stores then show up in the list the tests read.
        editor.emplace(rules, std::move(host), Current);
    }
    TMailRulesEditor& e() { return *editor; }
};

// The common starting list. The tests lean on its details: the first rule goes to the inbox, the
// second has two conditions and an ordinary folder, and the third is switched off.
std::vector<TMailRuleData> threeRules()
{
    return {sampleRule("First", kInbox, 1), sampleRule("Second", 42, 2), sampleRule("Third", kSpam, 1, false)};
}

}  // namespace

TEST(MailRulesEditor, ANewRuleAfterThreeIsProposedAsTheFourthAndSavedLast)
{
    RulesHarness h(threeRules(), 0);
    ASSERT_TRUE(h.e().AddRule());
    EXPECT_EQ(h.e().Mode(), emAdding);
    // With rules 0 to 2 stored, 3 is the place the new rule will take. The list has no such entry
    // until the save, so this index must not be used on it while adding.
    EXPECT_EQ(h.e().CurrentIndex(), 3);
    EXPECT_EQ(h.e().Details().Name, QStringLiteral("Message rule 4"));
    EXPECT_TRUE(h.e().Details().Conditions.empty());
    // The proposed name is filled in by the editor itself and does not count as a change by the
    // user.
    EXPECT_FALSE(h.e().Modified());
    ASSERT_EQ(h.e().AddCondition(), 0);
    h.e().SetConditionField(0, rfSender);
    h.e().SetConditionValue(0, QStringLiteral("news@example.org"));
    h.e().SetTarget(TRuleTarget::Deleted);
    EXPECT_EQ(h.e().SaveRule(), TRuleSaveResult::Saved);
    ASSERT_EQ(h.saves.size(), 1u);
    ASSERT_EQ(h.rules.size(), 4u);
    // Taken after the save, because the save makes the vector grow and a reference from before it
    // could be left dangling.
    const TMailRuleData& added = h.rules[3];
    EXPECT_EQ(added.Name, QStringLiteral("Message rule 4"));
    EXPECT_TRUE(added.Active);
    EXPECT_TRUE(added.bAct_PutInFolder);
    EXPECT_EQ(added.Act_PutInFolder, kDeleted);
    EXPECT_EQ(added.NumOfConditions, 1);
    EXPECT_EQ(added.Conditions[0].Value, QByteArray("news@example.org"));
    // The host receives the complete list of four rules, not just the added one.
    EXPECT_EQ(h.saves[0].size(), 4u);
    EXPECT_EQ(h.e().Mode(), emBrowsing);
    EXPECT_EQ(h.e().CurrentIndex(), 3);
    EXPECT_FALSE(h.e().Modified());
}

TEST(MailRulesEditor, RefusedSavesKeepEverythingTyped)
{
    // Breaks one requirement per case, so the expected refusal cannot come from another check. The
    // folder check stays quiet because the new rule takes over the inbox target of the first rule.
    const struct {
        const char* Name;
        int Conditions;
        TRuleSaveResult Result;
        const char* Message;
    } cases[] = {
        {"", 1, TRuleSaveResult::NoName, "You must enter a name for this rule."},
        {"No conditions", 0, TRuleSaveResult::NoConditions,
         "You cannot have a rule without adding at least one condition."},
    };
    for (const auto& c : cases) {
        // A new harness for each case, since the one before is still in the middle of adding a
        // rule.
        RulesHarness h(threeRules(), 0);
        ASSERT_TRUE(h.e().AddRule());
        h.e().SetName(QString::fromLatin1(c.Name));
        for (int i = 0; i < c.Conditions; ++i) {
            h.e().AddCondition();
            // New rows are appended from 0, so the loop counter is also the row number.
            h.e().SetConditionValue(i, QStringLiteral("kept"));
        }
        // Changes an action control as well, to show that a refusal keeps more than the name and
        // the conditions.
        h.e().SetShowInAlert(true);
        EXPECT_EQ(h.e().SaveRule(), c.Result) << c.Name;
        EXPECT_EQ(RuleSaveRefusalText(c.Result), QString::fromLatin1(c.Message));
        EXPECT_TRUE(h.saves.empty());
        EXPECT_EQ(h.rules.size(), 3u);
        EXPECT_EQ(h.e().Mode(), emAdding);
        EXPECT_EQ(h.e().Details().Name, QString::fromLatin1(c.Name));
        EXPECT_EQ(int(h.e().Details().Conditions.size()), c.Conditions);
        EXPECT_TRUE(h.e().Details().ShowInAlert);
        EXPECT_TRUE(h.e().Modified());
    }
}

TEST(MailRulesEditor, AnotherFolderMustBeChosenForTheRuleItself)
{
    // The second rule moves to folder 42; a new rule shown after it keeps
    // its action controls, but not its folder.
    RulesHarness h(threeRules(), 1);
    EXPECT_EQ(h.e().Details().Target, TRuleTarget::Folder);
    EXPECT_EQ(h.e().Details().ChosenFolder, 42);
    ASSERT_TRUE(h.e().AddRule());
    // The proposed name and this condition satisfy the other two checks, which leaves the folder
    // as the reason for the refusal.
    h.e().AddCondition();
    EXPECT_EQ(h.e().Details().Target, TRuleTarget::Folder);
    EXPECT_EQ(h.e().SaveRule(), TRuleSaveResult::NoFolder);
    EXPECT_EQ(RuleSaveRefusalText(TRuleSaveResult::NoFolder),
              QStringLiteral("Choose the folder to move the messages to."));
    EXPECT_TRUE(h.saves.empty());
    EXPECT_EQ(h.e().Mode(), emAdding);
    h.e().ChooseFolder(77);
    EXPECT_EQ(h.e().SaveRule(), TRuleSaveResult::Saved);
    EXPECT_EQ(h.rules[3].Act_PutInFolder, 77);

    // Editing the second rule keeps its own folder.
    ASSERT_TRUE(h.e().SelectRule(1));
    ASSERT_TRUE(h.e().EditRule());
    h.e().SetName(QStringLiteral("Second, renamed"));
    // Editing loads the rule's own folder 42 into the details, so a save needs no new choice,
    // unlike the added rule above.
    EXPECT_EQ(h.e().SaveRule(), TRuleSaveResult::Saved);
    EXPECT_EQ(h.rules[1].Act_PutInFolder, 42);
    EXPECT_EQ(h.rules[1].Name, QStringLiteral("Second, renamed"));

    // A rule without any folder, switched to "a different folder".
    RulesHarness none({sampleRule("Nowhere", 0, 1)}, 0);
    ASSERT_TRUE(none.e().EditRule());
    // Folder id 0 counts as no folder: the rule is refused although nothing in it was changed.
    EXPECT_EQ(none.e().SaveRule(), TRuleSaveResult::NoFolder);
    // A special target needs no chosen folder. Its id comes from the host, here 12 for Spam.
    none.e().SetTarget(TRuleTarget::Spam);
    EXPECT_EQ(none.e().SaveRule(), TRuleSaveResult::Saved);
    EXPECT_EQ(none.rules[0].Act_PutInFolder, kSpam);
}

TEST(MailRulesEditor, ShowingARuleSetsTheActionControls)
{
    TMailRuleData rule = sampleRule("Shown", kSpam, 2);
    rule.MatchAny = 1;
    rule.bAct_Flag = true;
    rule.Act_Flag = 5;
    rule.bShowInAlert = true;
    rule.MessageColor = 0x0000FF;
    TMailRuleData plain = sampleRule("Plain", kInbox, 1);
    // One way a rule without a colour can look. The details then show an unticked colour box.
    plain.MessageColor = int32_t(clNone);
    RulesHarness h({rule, plain}, 0);
    // Kept as a reference on purpose: selecting another rule refills the same object, and the
    // expectations after SelectRule read the second rule through it.
    const TRuleDetails& d = h.e().Details();
    EXPECT_EQ(d.Name, QStringLiteral("Shown"));
    EXPECT_TRUE(d.MatchAny);
    EXPECT_EQ(d.Target, TRuleTarget::Spam);
    EXPECT_TRUE(d.MarkWithFlag);
    EXPECT_EQ(d.FlagId, 5);
    EXPECT_TRUE(d.ShowInAlert);
    EXPECT_TRUE(d.SetColor);
    EXPECT_EQ(d.Color, 0x0000FFu);
    EXPECT_EQ(d.Conditions.size(), 2u);
    EXPECT_FALSE(h.e().Modified());
    ASSERT_TRUE(h.e().SelectRule(1));
    EXPECT_EQ(d.Target, TRuleTarget::Inbox);
    EXPECT_FALSE(d.SetColor);
    EXPECT_EQ(d.Color, clNone);
    EXPECT_FALSE(h.e().Modified());
}

// Goes through the two outcomes of a cancel. A new rule leaves empty details and no selection,
// while an edited rule is loaded again from the list, which an edit does not touch before it is
// saved.
TEST(MailRulesEditor, CancellingANewRuleClearsAndAnEditShowsTheStoredRule)
{
    RulesHarness h(threeRules(), 1);
    ASSERT_TRUE(h.e().AddRule());
    h.e().AddCondition();
    h.answer = false;
    EXPECT_FALSE(h.e().CancelRule());  // "Do Not Cancel"
    EXPECT_EQ(h.e().Mode(), emAdding);
    h.answer = true;
    EXPECT_TRUE(h.e().CancelRule());
    // The refused cancel asked as well, so two calls give two questions.
    EXPECT_EQ(h.questions, std::vector<TRulesQuestion>(2, TRulesQuestion::CancelChanges));
    EXPECT_EQ(h.e().Mode(), emBrowsing);
    EXPECT_EQ(h.e().CurrentIndex(), -1);
    EXPECT_TRUE(h.e().Details().Name.isEmpty());
    EXPECT_TRUE(h.e().Details().Conditions.empty());
    EXPECT_EQ(h.rules.size(), 3u);

    // The cancelled new rule left the index at -1, so a rule has to be selected before it can be
    // edited.
    ASSERT_TRUE(h.e().SelectRule(1));
    ASSERT_TRUE(h.e().EditRule());
    h.e().SetName(QStringLiteral("Changed"));
    // Rows are given by their numbers before the deletion. This removes both conditions of the
    // rule, and the cancel must bring back 2.
    h.e().DeleteConditions({0, 1});
    h.e().SetTarget(TRuleTarget::Inbox);
    EXPECT_TRUE(h.e().CancelRule());
    EXPECT_EQ(h.e().Details().Name, QStringLiteral("Second"));
    EXPECT_EQ(h.e().Details().Conditions.size(), 2u);
    EXPECT_EQ(h.e().Details().Target, TRuleTarget::Folder);
    EXPECT_EQ(h.rules[1].Name, QStringLiteral("Second"));
    EXPECT_TRUE(h.saves.empty());

    // Nothing changed: no question.
    h.questions.clear();
    ASSERT_TRUE(h.e().EditRule());
    EXPECT_TRUE(h.e().CancelRule());
    EXPECT_TRUE(h.questions.empty());
}

// Removing index 2 of three leaves indexes 0 and 1, so the selection steps back to 1. A refused
// question changes neither the list nor the number of saves.
TEST(MailRulesEditor, DeletingTheLastRuleShowsTheOneBefore)
{
    RulesHarness h(threeRules(), 2);
    h.answer = false;
    EXPECT_FALSE(h.e().DeleteRule());
    EXPECT_EQ(h.rules.size(), 3u);
    h.answer = true;
    EXPECT_TRUE(h.e().DeleteRule());
    EXPECT_EQ(h.questions, std::vector<TRulesQuestion>(2, TRulesQuestion::DeleteRule));
    ASSERT_EQ(h.rules.size(), 2u);
    EXPECT_EQ(h.e().CurrentIndex(), 1);
    EXPECT_EQ(h.e().Details().Name, QStringLiteral("Second"));
    ASSERT_EQ(h.saves.size(), 1u);
    EXPECT_EQ(h.saves[0].size(), 2u);
}

// A stored condition takes 160 bytes whatever the length of its text, so five conditions give 5 *
// 160 = 800.
TEST(MailRulesEditor, FiveConditionsAreStoredAsEightHundredBytes)
{
    RulesHarness h(threeRules(), 0);
    ASSERT_TRUE(h.e().AddRule());
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(h.e().AddCondition(), i);
        h.e().SetConditionField(i, i);
        // Keeps the match type within 0 to 3: the five rows get 0, 1, 2, 3 and 0.
        h.e().SetConditionMatch(i, i % 4);
        h.e().SetConditionValue(i, QStringLiteral("value %1").arg(i));
    }
    h.e().SetTarget(TRuleTarget::Inbox);
    ASSERT_EQ(h.e().SaveRule(), TRuleSaveResult::Saved);
    EXPECT_EQ(h.rules[3].NumOfConditions, 5);
    EXPECT_EQ(EncodeRuleConditions(h.rules[3].Conditions).size(), 800);
    EXPECT_EQ(h.rules[3].Conditions[4].FieldCode, 4);
    EXPECT_EQ(h.rules[3].Conditions[3].MatchType, 3);
}

TEST(MailRulesEditor, MovingARuleSavesTheNewOrderAndFollowsIt)
{
    RulesHarness h(threeRules(), 1);
    // True moves up: the rule goes from index 1 to 0 and the selection goes with it.
    EXPECT_TRUE(h.e().MoveRule(true));
    EXPECT_EQ(h.e().CurrentIndex(), 0);
    EXPECT_EQ(h.rules[0].Name, QStringLiteral("Second"));
    EXPECT_EQ(h.rules[1].Name, QStringLiteral("First"));
    ASSERT_EQ(h.saves.size(), 1u);
    EXPECT_EQ(h.saves[0][0].Name, QStringLiteral("Second"));
    EXPECT_FALSE(h.e().Enabled(TRulesCommand::MoveUp));
    EXPECT_FALSE(h.e().MoveRule(true));
    h.saveFails = true;
    // Moving down would be possible from the top of three rules, so the refusal here comes from
    // the failed save alone.
    EXPECT_FALSE(h.e().MoveRule(false));
    EXPECT_EQ(h.rules[0].Name, QStringLiteral("Second"));  // the failed save changed nothing
    EXPECT_EQ(h.e().CurrentIndex(), 0);
}

TEST(MailRulesEditor, AFailedSaveStaysInEditWithTheListAsStored)
{
    RulesHarness h(threeRules(), 0);
    ASSERT_TRUE(h.e().AddRule());
    h.e().AddCondition();
    h.e().SetTarget(TRuleTarget::Inbox);
    h.saveFails = true;
    EXPECT_EQ(h.e().SaveRule(), TRuleSaveResult::NotStored);
    EXPECT_EQ(h.rules.size(), 3u);
    EXPECT_EQ(h.e().Mode(), emAdding);
    // Still the place of the unsaved rule, so the second attempt below can store it without typing
    // anything again.
    EXPECT_EQ(h.e().CurrentIndex(), 3);
    h.saveFails = false;
    EXPECT_EQ(h.e().SaveRule(), TRuleSaveResult::Saved);
    EXPECT_EQ(h.rules.size(), 4u);
}

TEST(MailRulesEditor, WhileACheckRunsOnlyTheOnOffBoxWorks)
{
    RulesHarness h(threeRules(), 1);
    // The first pass looks at the commands while browsing, the second while a changed rule is
    // being edited.
    for (int mode = 0; mode < 2; ++mode) {
        if (mode == 1) {
            // The check has to be off here, because editing cannot be started while it runs.
            h.checking = false;
            ASSERT_TRUE(h.e().EditRule());
            h.e().AddCondition();
        }
        h.checking = true;
        for (int i = 0; i < kRulesCommandCount; ++i)
            EXPECT_FALSE(h.e().Enabled(TRulesCommand(i))) << RulesCommandText(TRulesCommand(i)).Name << mode;
    }
    // During a check a save is turned down as if nothing were being edited, although the editor is
    // still in its edit mode.
    EXPECT_EQ(h.e().SaveRule(), TRuleSaveResult::NotEditing);
    // Cancelling is blocked by the check too, so the flag goes off for it and on again for the
    // commands below.
    h.checking = false;
    h.answer = true;
    ASSERT_TRUE(h.e().CancelRule());
    h.checking = true;
    EXPECT_FALSE(h.e().AddRule());
    EXPECT_FALSE(h.e().DeleteRule());
    EXPECT_FALSE(h.e().MoveRule(false));
    // The third rule starts switched off. The switch is stored through SaveSwitch, and the
    // ordinary saves stay empty.
    EXPECT_TRUE(h.e().SwitchRule(2, true));
    EXPECT_TRUE(h.rules[2].Active);
    ASSERT_EQ(h.switchSaves.size(), 1u);
    EXPECT_TRUE(h.switchSaves[0][2].Active);
    EXPECT_TRUE(h.saves.empty());
    EXPECT_EQ(h.rules.size(), 3u);
}

TEST(MailRulesEditor, EachCommandFollowsItsRule)
{
    using C = TRulesCommand;
    RulesHarness h(threeRules(), 0);
    // Gives one character per command, in the order of the enumeration. In "11101000000" the first
    // rule can be added to, edited, deleted and moved down, but not up.
    const auto enabled = [&h] {
        std::string marks;
        for (int i = 0; i < kRulesCommandCount; ++i)
            marks += h.e().Enabled(C(i)) ? '1' : '0';
        return marks;
    };
    // Order: add, edit, delete, up, down, add condition, delete condition,
    // condition up, condition down, save, cancel.
    EXPECT_EQ(enabled(), "11101000000");
    ASSERT_TRUE(h.e().SelectRule(1));
    EXPECT_EQ(enabled(), "11111000000");
    ASSERT_TRUE(h.e().SelectRule(2));
    EXPECT_EQ(enabled(), "11110000000");
    ASSERT_TRUE(h.e().EditRule());
    // While editing, the commands on rules are off. Deleting a condition also stays off, because
    // no row has the focus yet.
    EXPECT_EQ(enabled(), "00000100011");
    h.e().SetFocusedCondition(0);
    // The third rule has a single condition: it can be deleted, but there is no row to change
    // places with.
    EXPECT_EQ(enabled(), "00000110011");
    h.e().AddCondition();  // focuses the new second row
    EXPECT_EQ(enabled(), "00000111011");
    h.e().SetFocusedCondition(0);
    EXPECT_EQ(enabled(), "00000110111");
    ASSERT_TRUE(h.e().CancelRule());
    RulesHarness empty;
    EXPECT_EQ(empty.e().CurrentIndex(), -1);
    EXPECT_EQ(empty.e().Mode(), emBrowsing);
    EXPECT_EQ(RulesHarness().e().Enabled(C::EditRule), false);
    EXPECT_EQ(RulesHarness().e().Enabled(C::AddNewRule), true);
}

TEST(MailRulesEditor, ChangesSetModifiedButNotTheMatchButtonsNorLoading)
{
    RulesHarness h(threeRules(), 0);
    ASSERT_TRUE(h.e().EditRule());
    h.e().SetMatchAny(true);
    EXPECT_FALSE(h.e().Modified());
    // While loading is on, the setters do not mark the rule as changed, so a window can fill its
    // controls without making the rule look edited.
    h.e().SetLoading(true);
    h.e().SetName(QStringLiteral("While loading"));
    h.e().SetShowInAlert(true);
    h.e().SetTarget(TRuleTarget::Spam);
    EXPECT_FALSE(h.e().Modified());
    h.e().SetLoading(false);
    const std::vector<std::function<void(TMailRulesEditor&)>> changes = {
        [](TMailRulesEditor& e) { e.SetName(QStringLiteral("Other")); },
        [](TMailRulesEditor& e) { e.SetMarkWithFlag(true); },
        [](TMailRulesEditor& e) { e.SetShowInAlert(true); },
        [](TMailRulesEditor& e) { e.SetSetColor(true); },
        [](TMailRulesEditor& e) { e.SetTarget(TRuleTarget::Deleted); },
        [](TMailRulesEditor& e) { e.ChooseFlag(3); },
        [](TMailRulesEditor& e) { e.ChooseFolder(99); },
        [](TMailRulesEditor& e) { e.ChooseColor(RGBColor(1, 2, 3), false); },
        [](TMailRulesEditor& e) { e.AddCondition(); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // Starts anew for each change: the flag stays set once it is raised, so a change that
        // fails to raise it would be hidden by an earlier one.
        RulesHarness each(threeRules(), 0);
        ASSERT_TRUE(each.e().EditRule());
        changes[i](each.e());
        EXPECT_TRUE(each.e().Modified()) << i;
    }
}

TEST(MailRulesEditor, TheColourBoxFollowsThePicker)
{
    RulesHarness h(threeRules(), 0);
    ASSERT_TRUE(h.e().EditRule());
    h.e().ChooseColor(RGBColor(10, 20, 30), true);
    EXPECT_TRUE(h.e().Details().SetColor);
    h.e().ChooseColor(clNone, false);  // "Default"
    EXPECT_FALSE(h.e().Details().SetColor);
    // A ticked box over "Default" stores no colour.
    h.e().SetSetColor(true);
    ASSERT_EQ(h.e().SaveRule(), TRuleSaveResult::Saved);
    // "Default" has no colour to keep, so 0 is stored even though the box is ticked.
    EXPECT_EQ(h.rules[0].MessageColor, 0);
    ASSERT_TRUE(h.e().EditRule());
    h.e().ChooseColor(RGBColor(10, 20, 30), true);
    ASSERT_EQ(h.e().SaveRule(), TRuleSaveResult::Saved);
    EXPECT_EQ(h.rules[0].MessageColor, int32_t(RGBColor(10, 20, 30)));
}

TEST(MailRulesEditor, DeletedConditionsLeaveTheNextRowFocused)
{
    const struct {
        std::vector<int> Rows;
        int Focus;
        int Left;
    } cases[] = {
        {{1}, 1, 4},        // the row after takes its place
        {{4}, 3, 4},        // the last: the one before
        {{1, 2}, 1, 3},     // the first row after the selection
        {{3, 4}, 2, 3},     // the last rows: the row before them
        {{0, 1, 2, 3, 4}, -1, 0},
        {{7}, -1, 5},       // no such row: nothing deleted
    };
    for (const auto& c : cases) {
        // Five rows, "word0" to "word4". Deleting rows 1 and 2 moves the old row 3 to row 1, which
        // is where the focus has to be.
        RulesHarness h({sampleRule("Five", kInbox, 5)}, 0);
        ASSERT_TRUE(h.e().EditRule());
        h.e().DeleteConditions(c.Rows);
        EXPECT_EQ(h.e().FocusedCondition(), c.Focus) << c.Rows.size();
        EXPECT_EQ(int(h.e().Details().Conditions.size()), c.Left);
    }
    RulesHarness h({sampleRule("Five", kInbox, 5)}, 0);
    ASSERT_TRUE(h.e().EditRule());
    // Rows that are not neighbours: "word0", "word2" and "word4" remain, and the focus goes to row
    // 1, now "word2".
    h.e().DeleteConditions({1, 3});
    ASSERT_EQ(h.e().Details().Conditions.size(), 3u);
    EXPECT_EQ(h.e().Details().Conditions[1].Value, QByteArray("word2"));
    EXPECT_EQ(h.e().FocusedCondition(), 1);
    h.e().SetFocusedCondition(2);
    // The focus follows the moved row: "word4" goes from row 2 to row 1.
    EXPECT_TRUE(h.e().MoveCondition(true));
    EXPECT_EQ(h.e().FocusedCondition(), 1);
    EXPECT_EQ(h.e().Details().Conditions[1].Value, QByteArray("word4"));
}

TEST(MailRulesEditor, ValuesAreCutTo128BytesOfWindows1252)
{
    EXPECT_EQ(RuleValueAsStored(QString(200, QLatin1Char('x'))).size(), 128);
    // Windows-1252 stores both special characters as one byte, C4 for the umlaut and 80 for the
    // euro sign. The letter r is no hexadecimal digit, so it ends the escape before it.
    EXPECT_EQ(RuleValueAsStored(QStringLiteral("\u00c4rger \u20ac")), QByteArray("\xC4rger \x80"));
    // A Cyrillic letter has no place in Windows-1252 and is stored as a question mark.
    EXPECT_EQ(RuleValueAsStored(QStringLiteral("\u0416")), QByteArray("?"));
    EXPECT_EQ(RuleValueText(QByteArray("\xC4rger \x80")), QStringLiteral("\u00c4rger \u20ac"));
}

TEST(MailRulesEditor, TheNameTablesAndTheCellShades)
{
    EXPECT_EQ(RuleFieldNames().size(), 8);
    EXPECT_EQ(RuleFieldName(5), QStringLiteral("Header"));
    EXPECT_EQ(RuleFieldName(7), QStringLiteral("Account Host Address"));
    // The eight names have the indexes 0 to 7. An index past the end or below zero gives an empty
    // text.
    EXPECT_EQ(RuleFieldName(8), QString());
    EXPECT_EQ(RuleMatchName(3), QStringLiteral("is not"));
    EXPECT_EQ(RuleMatchName(-1), QString());
    const TColor face = ResolveColor(ThemePalette.BtnFace);
    const TColor window = ResolveColor(ThemePalette.Window);
    EXPECT_EQ(ConditionCellColor(1, 0), face);
    EXPECT_EQ(ConditionCellColor(1, 2), window);
    // Even rows are 8 darker in red, green and blue, stopping at 0: a part of 240 becomes 232, and
    // one of 5 becomes 0. Row 2 must look like row 0.
    for (int column = 0; column < 4; ++column) {
        const TColor base = column == 0 ? face : window;
        const TColor dark = ConditionCellColor(0, column);
        EXPECT_EQ(RedOf(dark), std::max(0, RedOf(base) - 8));
        EXPECT_EQ(GreenOf(dark), std::max(0, GreenOf(base) - 8));
        EXPECT_EQ(BlueOf(dark), std::max(0, BlueOf(base) - 8));
        EXPECT_EQ(ConditionCellColor(2, column), dark);
    }
}

TEST(MailRulesEditor, AnIndexOutsideTheListOpensWithEmptyDetails)
{
    RulesHarness h(threeRules(), 7);
    EXPECT_EQ(h.e().CurrentIndex(), -1);
    EXPECT_TRUE(h.e().Details().Name.isEmpty());
    EXPECT_FALSE(h.e().Enabled(TRulesCommand::EditRule));
    // With no rule selected the delete is refused before the question is asked.
    EXPECT_FALSE(h.e().DeleteRule());
    EXPECT_TRUE(h.questions.empty());
    // Closing while adding asks; "Do Not Close" keeps the new rule's input.
    ASSERT_TRUE(h.e().AddRule());
    h.answer = false;
    EXPECT_FALSE(h.e().CanClose());
    EXPECT_EQ(h.e().Mode(), emAdding);
    h.answer = true;
    EXPECT_TRUE(h.e().CanClose());
    // Agreeing to close drops the new rule: the selection is empty again and the list keeps its
    // three rules.
    EXPECT_EQ(h.e().CurrentIndex(), -1);
    EXPECT_EQ(h.rules.size(), 3u);
    EXPECT_EQ(h.questions.back(), TRulesQuestion::CloseUnsaved);
}
