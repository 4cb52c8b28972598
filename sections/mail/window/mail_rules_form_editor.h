// TMailRulesEditor: what the mail rules window ("Mail Message Rules",
// mail_rules_form.h) decides, without a screen. It works on the data
// module's rule list in place: the mode (browsing, adding, editing), the
// rule shown (the current index), the values the detail controls hold, the
// Modified and Loading flags, every command's enabling rule and the
// commands themselves. Every change it keeps (a save, a deletion, a move, a
// rule switched on or off) is written at once through its host, which also
// asks the user its questions. The window only mirrors these values into its
// controls and feeds the user's changes back. Main thread only.
#pragma once

#include "foundation/controls/palette.h"
#include "sections/mail/engine/mail_rules.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace mail {

// The names the conditions list shows for the field codes (0 to 7) and the
// match types (0 to 3); an empty text for a code outside them.
const QStringList& RuleFieldNames();
const QStringList& RuleMatchNames();
QString RuleFieldName(int Code);
QString RuleMatchName(int Type);

// A value as a condition keeps it: through Windows-1252 and cut to 128 bytes.
QByteArray RuleValueAsStored(const QString& Text);
QString RuleValueText(const QByteArray& Value);

// The background of a conditions list cell: "Num" (column 0) in the
// palette's face colour, the others in its window colour; rows at even
// positions counted from 0 eight steps darker in each of red, green and blue.
TColor ConditionCellColor(int Row, int Column);

enum TRulesEditMode : int { emBrowsing = 0, emAdding = 1, emEditing = 2 };

// The four move buttons.
enum class TRuleTarget { Inbox, Spam, Deleted, Folder };

// What the detail controls hold.
struct TRuleDetails {
    QString Name;
    bool MatchAny = false;
    // The conditions being edited live here until the rule is saved.
    std::vector<TMailRuleCondition> Conditions;
    TRuleTarget Target = TRuleTarget::Inbox;
    // The folder "Choose Folder..." remembers (0: none), and whether it
    // belongs to the rule in the details (shown from it or chosen for it)
    // rather than to a rule shown before.
    int ChosenFolder = 0;
    bool FolderOfThisRule = false;
    bool MarkWithFlag = false;
    int FlagId = 0;
    bool ShowInAlert = false;
    bool SetColor = false;
    TColor Color = clNone;  // clNone: the picker shows no colour
};

enum class TRulesCommand {
    AddNewRule,
    EditRule,
    DeleteRule,
    MoveUp,
    MoveDown,
    AddCondition,
    DeleteCondition,
    MoveConditionUp,
    MoveConditionDown,
    SaveRule,
    CancelRule,
};
inline constexpr int kRulesCommandCount = 11;

// An action's object name, caption and shortcut ("" for none).
struct TRulesCommandText {
    const char* Name;
    const char* Caption;
    const char* Shortcut;
};
const TRulesCommandText& RulesCommandText(TRulesCommand Command);

// The window's questions: the text and the button captions (an empty
// Cancel: two buttons). Only the first button goes on.
enum class TRulesQuestion { CancelChanges, DeleteRule, CloseUnsaved };
struct TRulesQuestionText {
    QString Text, Yes, No, Cancel;
};
TRulesQuestionText RulesQuestionText(TRulesQuestion Question);

enum class TRuleSaveResult {
    Saved,
    NotEditing,    // nothing to save: browsing
    NoName,        // "You must enter a name for this rule."
    NoConditions,  // "You cannot have a rule without adding at least one condition."
    NoFolder,      // "Choose the folder to move the messages to."
    NotStored,     // the host could not write the list (it told the user)
};
// The message of a refusal; empty for Saved, NotEditing and NotStored.
QString RuleSaveRefusalText(TRuleSaveResult Result);

class TMailRulesEditor {
public:
    struct THost {
        // The data module's mail-busy flag: a mail check runs.
        std::function<bool()> MailCheckRunning;
        // Writes the whole list; false when it was not written (the host
        // told the user why).
        std::function<bool(const std::vector<TMailRuleData>&)> SaveRules;
        // The same for a rule switched on or off, which may be written
        // while a mail check runs (the check works on its own copy).
        std::function<bool(const std::vector<TMailRuleData>&)> SaveSwitch;
        // Asks a question; true when the user chose its first button.
        std::function<bool(TRulesQuestion)> Confirm;
        int InboxId = 0, SpamId = 0, DeletedId = 0;
    };

    // Works on Rules (the data module's list), which must outlive it.
    // CurrentIndex: the rule to show first (-1, or one past the list: none).
    TMailRulesEditor(std::vector<TMailRuleData>& Rules, THost Host, int CurrentIndex);

    int Mode() const { return FMode; }
    int CurrentIndex() const { return FCurrentIndex; }
    bool Modified() const { return FModified; }
    bool Loading() const { return FLoading; }
    const TRuleDetails& Details() const { return FDetails; }
    const std::vector<TMailRuleData>& Rules() const { return FRules; }
    // The detail controls are usable exactly while adding or editing; the
    // rules list exactly when they are not.
    bool DetailsEnabled() const { return FMode != emBrowsing; }
    bool CurrentInList() const { return FCurrentIndex >= 0 && FCurrentIndex < int(FRules.size()); }
    bool Checking() const { return FHost.MailCheckRunning && FHost.MailCheckRunning(); }
    // Another answer to "a mail check runs" (the driver and tests set one).
    void SetMailCheckProbe(std::function<bool()> Probe) { FHost.MailCheckRunning = std::move(Probe); }

    // The focused row of the conditions list (-1: none), set by the window.
    void SetFocusedCondition(int Row) { FFocusedCondition = Row; }
    int FocusedCondition() const { return FFocusedCondition; }

    // Whether a command can run now. While a mail check runs every command
    // is disabled; a rule's check box stays usable (SwitchRule).
    bool Enabled(TRulesCommand Command) const;

    // Set while the window fills its controls: their change events then
    // leave Modified alone.
    void SetLoading(bool Value) { FLoading = Value; }

    // ---- The detail controls' changes. Each sets Modified unless Loading
    // is set; the two match buttons never do.
    void SetName(const QString& Name);
    void SetMatchAny(bool MatchAny);
    void SetTarget(TRuleTarget Target);
    // The folder chooser's answer: remembered for this rule, the target
    // "Move to a different folder:".
    void ChooseFolder(int FolderId);
    void SetMarkWithFlag(bool Mark);
    // A marker chosen from the flag menu: remembered and the box checked.
    void ChooseFlag(int FlagId);
    void SetShowInAlert(bool Show);
    void SetSetColor(bool Set);
    // A colour chosen in the picker (clNone: "Default"): the box follows
    // whether it is a colour. Clicked: the user opened the dialog, which
    // always counts as a change.
    void ChooseColor(TColor Color, bool Clicked);

    // ---- The conditions list's cells (rows from 0).
    void SetConditionField(int Row, int FieldCode);
    void SetConditionMatch(int Row, int MatchType);
    void SetConditionValue(int Row, const QString& Text);

    // ---- The commands. Each answers whether it did anything.
    // The current rule into the details (browsing only); outside the list
    // the details are cleared instead.
    void ShowCurrent();
    // Empty name, no conditions, no current rule; never while adding or
    // editing. The action values stay as the last rule had them.
    void ClearDetails();
    // Selecting a rule row while browsing makes it current and shows it.
    bool SelectRule(int Index);
    bool AddRule();
    bool EditRule();
    TRuleSaveResult SaveRule();
    // Asks first when Modified; false when the user kept editing.
    bool CancelRule();
    bool DeleteRule();
    bool MoveRule(bool Up);
    // A rule's check box (browsing only; also while a mail check runs).
    bool SwitchRule(int Index, bool Active);
    // A new condition (all zero) appended; its row, or -1.
    int AddCondition();
    // Deletes Rows; the row to focus afterwards (-1: none): the first
    // remaining row after them, else the last one before them.
    int DeleteConditions(std::vector<int> Rows);
    // The focused condition one place up or down; it stays focused.
    bool MoveCondition(bool Up);
    // The window may close: asks while adding or editing, then drops the
    // unsaved rule.
    bool CanClose();

private:
    bool setModified();
    bool store(const std::vector<TMailRuleData>& Before, bool Switch);
    void takeDetails(TMailRuleData& Rule) const;

    std::vector<TMailRuleData>& FRules;
    THost FHost;
    TRuleDetails FDetails;
    int FMode = emBrowsing;
    int FCurrentIndex = -1;
    int FFocusedCondition = -1;
    bool FModified = false;
    bool FLoading = false;
};

}  // namespace mail
