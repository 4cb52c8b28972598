// The mail rules window's plain logic (see mail_rules_form_editor.h).
#include "sections/mail/window/mail_rules_form_editor.h"

#include "base/codepage/codepage.h"

#include <algorithm>
#include <utility>

namespace mail {

// A name's position in this list is its field code, so 0 is "Sender (from)" and 5 is "Header".
// Reordering or inserting names would give the codes already kept in rules another meaning; a new
// field belongs at the end.
const QStringList& RuleFieldNames()
{
    static const QStringList names{
        QStringLiteral("Sender (from)"), QStringLiteral("Recipient (to)"), QStringLiteral("CC address"),
        QStringLiteral("Subject"),       QStringLiteral("Message body"),   QStringLiteral("Header"),
        QStringLiteral("Account Name"),  QStringLiteral("Account Host Address"),
    };
    return names;
}

// The position is the match type here too: 0 shows as "contains", 3 as "is not".
const QStringList& RuleMatchNames()
{
    static const QStringList names{QStringLiteral("contains"), QStringLiteral("does not contain"),
                                   QStringLiteral("is equal to"), QStringLiteral("is not")};
    return names;
}

// QStringList::value checks the range itself and returns an empty string for a negative or too
// large code, where operator[] would not allow such an index.
QString RuleFieldName(int Code) { return RuleFieldNames().value(Code); }
QString RuleMatchName(int Type) { return RuleMatchNames().value(Type); }

QByteArray RuleValueAsStored(const QString& Text)
{
    const std::string ansi = utf16ToAnsi(Text.toStdU16String());
    // The cut comes after the conversion, so the limit counts stored bytes, not the characters
    // typed.
    return QByteArray(ansi.data(), qsizetype(ansi.size())).left(kRuleValueMaxLength);
}

QString RuleValueText(const QByteArray& Value)
{
    return QString::fromStdU16String(ansiToUtf16(std::string_view(Value.constData(), size_t(Value.size()))));
}

TColor ConditionCellColor(int Row, int Column)
{
    const TColor base = ResolveColor(Column == 0 ? ThemePalette.BtnFace : ThemePalette.Window);
    return Row % 2 == 0 ? ShiftColor(base, -8) : base;
}

const TRulesCommandText& RulesCommandText(TRulesCommand Command)
{
    // Indexed by the command's number, so the rows must stand in the order of TRulesCommand. A new
    // command needs its row here and a higher kRulesCommandCount. "Del", "Alt+Up" and "Alt+Down"
    // each appear twice, which works because Enabled allows the rule commands only while browsing
    // and the condition commands only while adding or editing.
    static const TRulesCommandText texts[kRulesCommandCount] = {
        {"actAddNewRule", "&Add New Rule", "Ctrl+A"},
        {"actEditRule", "Edit Selected Rule", "Ctrl+E"},
        {"actDeleteRule", "&Delete Selected Rule", "Del"},
        {"actMoveUp", "&Up", "Alt+Up"},
        {"actMoveDown", "D&own", "Alt+Down"},
        {"actAddCondition", "Add New Condition", "Ctrl+N"},
        {"actDeleteCondition", "Delete", "Del"},
        {"actMoveConditionUp", "Up", "Alt+Up"},
        {"actMoveConditionDown", "Down", "Alt+Down"},
        {"actSaveRule", "Save Changes", "Ctrl+S"},
        {"actCancelRule", "Cancel Changes", "Esc"},
    };
    return texts[int(Command)];
}

TRulesQuestionText RulesQuestionText(TRulesQuestion Question)
{
    switch (Question) {
    case TRulesQuestion::CancelChanges:
        return {QStringLiteral("Are you sure you want to cancel any changes to this rule item?"),
                QStringLiteral("&Cancel Changes"), QStringLiteral("Do &Not Cancel"), QString()};
    case TRulesQuestion::DeleteRule:
        return {QStringLiteral("Are you sure you want to delete this rule item?"), QStringLiteral("&Delete Rule"),
                QStringLiteral("Do &Not Delete"), QStringLiteral("&Cancel")};
    // Leaves the switch for the return below it, so the function still returns a text after every
    // path.
    case TRulesQuestion::CloseUnsaved:
        break;
    }
    return {QStringLiteral("You have not saved changes to this item. Are you sure you want to close without saving "
                           "and lose changes to this rule?"),
            QStringLiteral("&Cancel Changes"), QStringLiteral("Do &Not Close"), QString()};
}

QString RuleSaveRefusalText(TRuleSaveResult Result)
{
    switch (Result) {
    case TRuleSaveResult::NoName: return QStringLiteral("You must enter a name for this rule.");
    case TRuleSaveResult::NoConditions:
        return QStringLiteral("You cannot have a rule without adding at least one condition.");
    case TRuleSaveResult::NoFolder: return QStringLiteral("Choose the folder to move the messages to.");
    default: return {};
    }
}

// FRules is a reference, so later commands change the caller's list directly. The mode already is
// emBrowsing from its initialiser when ShowCurrent runs, which it needs, and the host is in place
// because ShowCurrent compares folders with its ids.
TMailRulesEditor::TMailRulesEditor(std::vector<TMailRuleData>& Rules, THost Host, int CurrentIndex)
    : FRules(Rules), FHost(std::move(Host)), FCurrentIndex(CurrentIndex)
{
    ShowCurrent();
    FMode = emBrowsing;
    FModified = false;
}

bool TMailRulesEditor::Enabled(TRulesCommand Command) const
{
    if (Checking())
        return false;
    const bool browsing = FMode == emBrowsing;
    const int count = int(FRules.size());
    const int conditions = int(FDetails.Conditions.size());
    // SetFocusedCondition stores any row unchecked, so the range is tested here. The condition
    // commands rely on this test before they index the list.
    const bool conditionFocused = DetailsEnabled() && FFocusedCondition >= 0 && FFocusedCondition < conditions;
    switch (Command) {
    case TRulesCommand::AddNewRule: return browsing;
    case TRulesCommand::EditRule:
    case TRulesCommand::DeleteRule: return browsing && CurrentInList();
    case TRulesCommand::MoveUp: return browsing && CurrentInList() && FCurrentIndex > 0;
    case TRulesCommand::MoveDown: return browsing && CurrentInList() && FCurrentIndex < count - 1;
    case TRulesCommand::AddCondition:
    case TRulesCommand::SaveRule:
    case TRulesCommand::CancelRule: return !browsing;
    case TRulesCommand::DeleteCondition: return conditionFocused;
    case TRulesCommand::MoveConditionUp: return conditionFocused && FFocusedCondition > 0;
    // With three conditions and row 2 focused, 2 < 2 fails and the row cannot go down, while
    // moving up is allowed.
    case TRulesCommand::MoveConditionDown: return conditionFocused && FFocusedCondition < conditions - 1;
    }
    return false;
}

bool TMailRulesEditor::setModified()
{
    if (!FLoading)
        FModified = true;
    return true;
}

void TMailRulesEditor::SetName(const QString& Name)
{
    // The same text again is no change, so a control that reports its present value does not raise
    // Modified.
    if (FDetails.Name == Name)
        return;
    FDetails.Name = Name.left(kRuleNameMaxLength);
    setModified();
}

void TMailRulesEditor::SetMatchAny(bool MatchAny) { FDetails.MatchAny = MatchAny; }

void TMailRulesEditor::SetTarget(TRuleTarget Target)
{
    if (FDetails.Target == Target)
        return;
    FDetails.Target = Target;
    setModified();
}

void TMailRulesEditor::ChooseFolder(int FolderId)
{
    // An id of 0 or less is taken as no choice, and the target and the remembered folder stay as
    // they were.
    if (FolderId <= 0)
        return;
    FDetails.ChosenFolder = FolderId;
    // Set even when the id equals the remembered one: the id may come from a rule shown before,
    // and SaveRule accepts it only once it is marked as this rule's.
    FDetails.FolderOfThisRule = true;
    FDetails.Target = TRuleTarget::Folder;
    setModified();
}

void TMailRulesEditor::SetMarkWithFlag(bool Mark)
{
    if (FDetails.MarkWithFlag == Mark)
        return;
    FDetails.MarkWithFlag = Mark;
    setModified();
}

void TMailRulesEditor::ChooseFlag(int FlagId)
{
    FDetails.FlagId = FlagId;
    FDetails.MarkWithFlag = true;
    setModified();
}

void TMailRulesEditor::SetShowInAlert(bool Show)
{
    if (FDetails.ShowInAlert == Show)
        return;
    FDetails.ShowInAlert = Show;
    setModified();
}

void TMailRulesEditor::SetSetColor(bool Set)
{
    if (FDetails.SetColor == Set)
        return;
    FDetails.SetColor = Set;
    setModified();
}

void TMailRulesEditor::ChooseColor(TColor Color, bool Clicked)
{
    // 0 and clNone both mean no colour, as in ShowCurrent, so a choice of 0 also unchecks the box.
    FDetails.Color = Color == 0 ? clNone : Color;
    FDetails.SetColor = FDetails.Color != clNone;
    // Sets the flag directly, because setModified would ignore the change while Loading is set.
    if (Clicked)
        FModified = true;
    else
        setModified();
}

void TMailRulesEditor::SetConditionField(int Row, int FieldCode)
{
    // A row outside the list is ignored, so a position that no longer exists changes nothing. The
    // code itself is not checked; one outside the names shows as empty text.
    if (Row < 0 || Row >= int(FDetails.Conditions.size()))
        return;
    FDetails.Conditions[size_t(Row)].FieldCode = FieldCode;
    setModified();
}

void TMailRulesEditor::SetConditionMatch(int Row, int MatchType)
{
    if (Row < 0 || Row >= int(FDetails.Conditions.size()))
        return;
    FDetails.Conditions[size_t(Row)].MatchType = MatchType;
    setModified();
}

void TMailRulesEditor::SetConditionValue(int Row, const QString& Text)
{
    if (Row < 0 || Row >= int(FDetails.Conditions.size()))
        return;
    // Converted at once rather than on saving, so the details already hold the value in its stored
    // form and length.
    FDetails.Conditions[size_t(Row)].Value = RuleValueAsStored(Text);
    setModified();
}

// Works only while browsing, so callers must mind the order: AddRule calls it before changing the
// mode, CancelRule after going back to browsing. It also resets the current index, which has to be
// set afterwards if one is wanted.
void TMailRulesEditor::ClearDetails()
{
    if (FMode != emBrowsing)
        return;
    FDetails.Name.clear();
    FDetails.Conditions.clear();
    FFocusedCondition = -1;
    FCurrentIndex = -1;
}

// Copies the rule into the details, so edits touch the list only when SaveRule writes them back.
// Commands that leave adding or editing must set the mode to browsing first, or this does nothing.
void TMailRulesEditor::ShowCurrent()
{
    if (FMode != emBrowsing)
        return;
    if (!CurrentInList()) {
        ClearDetails();
        return;
    }
    // The former value is put back at the end instead of false, so a call made while the window
    // has Loading set does not end that state early.
    const bool loading = FLoading;
    FLoading = true;
    const TMailRuleData& rule = FRules[size_t(FCurrentIndex)];
    FDetails.MatchAny = rule.MatchAny != 0;
    FDetails.Name = rule.Name;
    FDetails.ChosenFolder = rule.Act_PutInFolder;
    FDetails.FolderOfThisRule = rule.Act_PutInFolder > 0;
    // The test for more than 0 matters because the host's ids default to 0: a rule without a
    // folder would otherwise match an unset InboxId and show as "Inbox". With folder 0 the target
    // becomes Folder and FolderOfThisRule is false, so saving is refused until a target is chosen.
    if (rule.Act_PutInFolder > 0 && rule.Act_PutInFolder == FHost.InboxId)
        FDetails.Target = TRuleTarget::Inbox;
    else if (rule.Act_PutInFolder > 0 && rule.Act_PutInFolder == FHost.SpamId)
        FDetails.Target = TRuleTarget::Spam;
    else if (rule.Act_PutInFolder > 0 && rule.Act_PutInFolder == FHost.DeletedId)
        FDetails.Target = TRuleTarget::Deleted;
    else
        FDetails.Target = TRuleTarget::Folder;
    FDetails.MarkWithFlag = rule.bAct_Flag;
    FDetails.FlagId = rule.Act_Flag;
    FDetails.ShowInAlert = rule.bShowInAlert;
    const TColor colour = TColor(rule.MessageColor);
    FDetails.SetColor = colour != 0 && colour != clNone;
    FDetails.Color = FDetails.SetColor ? colour : clNone;
    FDetails.Conditions = rule.Conditions;
    // The old focus was a row of the previous rule's conditions.
    FFocusedCondition = -1;
    FLoading = loading;
}

bool TMailRulesEditor::SelectRule(int Index)
{
    // The current rule selected again is refused, so its details are not loaded a second time.
    if (FMode != emBrowsing || Index < 0 || Index >= int(FRules.size()) || Index == FCurrentIndex)
        return false;
    FCurrentIndex = Index;
    ShowCurrent();
    return true;
}

bool TMailRulesEditor::AddRule()
{
    if (FMode != emBrowsing || Checking())
        return false;
    // Must come before the mode changes, as ClearDetails does nothing while adding, and before the
    // index is set, as it resets the index to -1.
    ClearDetails();
    FMode = emAdding;
    // One past the list marks a rule not yet in it, and CurrentInList is false. With four rules
    // the index becomes 4 and the proposed name "Message rule 5".
    FCurrentIndex = int(FRules.size());
    FDetails.Name = QStringLiteral("Message rule %1").arg(FRules.size() + 1);
    // The folder the action controls still show is the rule shown before's.
    FDetails.FolderOfThisRule = false;
    // The proposed name does not count as a change, so an untouched new rule can be cancelled
    // without a question.
    FModified = false;
    return true;
}

bool TMailRulesEditor::EditRule()
{
    if (!Enabled(TRulesCommand::EditRule))
        return false;
    // The details are not loaded here; they hold the current rule since ShowCurrent ran for it.
    FMode = emEditing;
    FModified = false;
    return true;
}

// Writes only what the details cover. Active is left alone, so an edited rule keeps its on-off
// state.
void TMailRulesEditor::takeDetails(TMailRuleData& Rule) const
{
    Rule.MatchAny = FDetails.MatchAny ? 1 : 0;
    Rule.Name = RuleNameAsStored(FDetails.Name);
    // Each of the four targets is a folder, so every rule saved here moves its messages.
    Rule.bAct_PutInFolder = true;
    switch (FDetails.Target) {
    case TRuleTarget::Inbox: Rule.Act_PutInFolder = FHost.InboxId; break;
    case TRuleTarget::Spam: Rule.Act_PutInFolder = FHost.SpamId; break;
    case TRuleTarget::Deleted: Rule.Act_PutInFolder = FHost.DeletedId; break;
    case TRuleTarget::Folder: Rule.Act_PutInFolder = FDetails.ChosenFolder; break;
    }
    Rule.bAct_Flag = FDetails.MarkWithFlag;
    Rule.Act_Flag = FDetails.FlagId;
    Rule.bShowInAlert = FDetails.ShowInAlert;
    // A checked box over "Default" is no colour, never the no-colour value
    // itself, which the matcher would paint as a colour.
    Rule.MessageColor = FDetails.SetColor && FDetails.Color != clNone ? int32_t(FDetails.Color) : 0;
    Rule.Conditions = FDetails.Conditions;
    for (TMailRuleCondition& condition : Rule.Conditions)
        condition.Value = condition.Value.left(kRuleValueMaxLength);
    // The count is stored beside the list and has to follow it on every save.
    Rule.NumOfConditions = int32_t(Rule.Conditions.size());
}

// Callers change FRules first and pass the list as it was. A missing callback counts as a failed
// write. Only the list is put back here; a caller that moved FCurrentIndex must restore it itself.
bool TMailRulesEditor::store(const std::vector<TMailRuleData>& Before, bool Switch)
{
    const auto& save = Switch ? FHost.SaveSwitch : FHost.SaveRules;
    if (save && save(FRules))
        return true;
    // The list stays as the table has it.
    FRules = Before;
    return false;
}

// All refusals about the input come before the list is touched, so the details stay as typed and
// the user can correct them and save again.
TRuleSaveResult TMailRulesEditor::SaveRule()
{
    if (FMode == emBrowsing)
        return TRuleSaveResult::NotEditing;
    if (Checking())
        return TRuleSaveResult::NotEditing;
    if (FDetails.Name.isEmpty())
        return TRuleSaveResult::NoName;
    if (FDetails.Conditions.empty())
        return TRuleSaveResult::NoConditions;
    // A folder remembered from another rule is not enough. If the rule shown before moved to
    // folder 12, AddRule keeps ChosenFolder at 12 but clears FolderOfThisRule, and the save is
    // refused until ChooseFolder runs.
    if (FDetails.Target == TRuleTarget::Folder && !(FDetails.FolderOfThisRule && FDetails.ChosenFolder > 0))
        return TRuleSaveResult::NoFolder;
    const std::vector<TMailRuleData> before = FRules;
    if (FMode == emEditing) {
        if (!CurrentInList())
            return TRuleSaveResult::NotEditing;
        takeDetails(FRules[size_t(FCurrentIndex)]);
    } else {
        TMailRuleData rule;
        // A new rule starts switched on; takeDetails does not set this.
        rule.Active = true;
        takeDetails(rule);
        FRules.push_back(std::move(rule));
        FCurrentIndex = int(FRules.size()) - 1;
    }
    if (!store(before, false)) {
        // Still adding or editing, with the input as it was.
        if (FMode == emAdding)
            FCurrentIndex = int(FRules.size());
        return TRuleSaveResult::NotStored;
    }
    // The mode goes back first because ShowCurrent works only while browsing. Its reload then
    // shows the rule as it was stored, with any change made to the name or values on the way.
    FMode = emBrowsing;
    FModified = false;
    ShowCurrent();
    return TRuleSaveResult::Saved;
}

bool TMailRulesEditor::CancelRule()
{
    if (FMode == emBrowsing)
        return false;
    // Without a Confirm callback the answer counts as no, and a changed rule stays open.
    if (FModified && !(FHost.Confirm && FHost.Confirm(TRulesQuestion::CancelChanges)))
        return false;
    // Kept because the mode must be browsing before either call below, while the choice between
    // them depends on the old one. An edited rule is reloaded from the untouched list; a new one
    // was never in it, so the details are cleared.
    const int mode = FMode;
    FMode = emBrowsing;
    if (mode == emEditing)
        ShowCurrent();
    else
        ClearDetails();
    FModified = false;
    return true;
}

bool TMailRulesEditor::DeleteRule()
{
    if (Checking() || FMode != emBrowsing)
        return false;
    if (!CurrentInList()) {
        ClearDetails();
        return false;
    }
    if (!(FHost.Confirm && FHost.Confirm(TRulesQuestion::DeleteRule)))
        return false;
    const std::vector<TMailRuleData> before = FRules;
    const int index = FCurrentIndex;
    FRules.erase(FRules.begin() + index);
    // The index stays and the next rule moves into it; only after the last rule does it step back.
    // Deleting index 2 of three rules selects 1, and deleting the only rule gives -1, for which
    // ShowCurrent clears the details.
    if (FCurrentIndex >= int(FRules.size()))
        FCurrentIndex = int(FRules.size()) - 1;
    // After a failed write the list holds the rule again, so the index returns to it.
    if (!store(before, false))
        FCurrentIndex = index;
    ShowCurrent();
    return true;
}

bool TMailRulesEditor::MoveRule(bool Up)
{
    if (!Enabled(Up ? TRulesCommand::MoveUp : TRulesCommand::MoveDown))
        return false;
    const std::vector<TMailRuleData> before = FRules;
    const int index = FCurrentIndex;
    // Enabled has already ruled out the first rule going up and the last going down, so the
    // neighbour exists.
    const int neighbour = Up ? index - 1 : index + 1;
    std::swap(FRules[size_t(index)], FRules[size_t(neighbour)]);
    // The selection follows the moved rule, or stays in place when store has put the old order
    // back.
    FCurrentIndex = store(before, false) ? neighbour : index;
    ShowCurrent();
    FModified = false;
    return FCurrentIndex == neighbour;
}

bool TMailRulesEditor::SwitchRule(int Index, bool Active)
{
    if (FMode != emBrowsing || Index < 0 || Index >= int(FRules.size()))
        return false;
    // A check box that reports the state the rule already has causes no write.
    if (FRules[size_t(Index)].Active == Active)
        return false;
    // Index need not be the current rule, and neither the selection nor the details change.
    const std::vector<TMailRuleData> before = FRules;
    FRules[size_t(Index)].Active = Active;
    FModified = false;
    return store(before, true);
}

int TMailRulesEditor::AddCondition()
{
    if (!Enabled(TRulesCommand::AddCondition))
        return -1;
    FDetails.Conditions.push_back(TMailRuleCondition{});
    FFocusedCondition = int(FDetails.Conditions.size()) - 1;
    // Set directly, so adding a condition counts as a change even while Loading is set.
    FModified = true;
    return FFocusedCondition;
}

// Picks the row to focus in the old numbering, deletes, then converts it to the new numbering.
// With five conditions and rows 1 and 3 selected, row 2 is picked; after the deletion one selected
// row lay before it, so the result is 1.
int TMailRulesEditor::DeleteConditions(std::vector<int> Rows)
{
    if (Checking() || !DetailsEnabled())
        return FFocusedCondition;
    const int count = int(FDetails.Conditions.size());
    // Sorted and without duplicates, as binary_search needs the order and a row given twice would
    // delete its neighbour too.
    std::sort(Rows.begin(), Rows.end());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [count](int Row) { return Row < 0 || Row >= count; }),
               Rows.end());
    if (Rows.empty())
        return FFocusedCondition;
    // The first unselected row after the selection, else the last before it.
    int keep = -1;
    for (int row = Rows.front() + 1; row < count && keep < 0; ++row)
        if (!std::binary_search(Rows.begin(), Rows.end(), row))
            keep = row;
    // Reached when everything after the first selected row is selected as well. Rows 3 and 4 of
    // five give row 2; with all rows selected nothing is found and -1 remains.
    if (keep < 0)
        for (int row = Rows.front() - 1; row >= 0 && keep < 0; --row)
            if (!std::binary_search(Rows.begin(), Rows.end(), row))
                keep = row;
    // From the last row to the first, so each deletion leaves the smaller positions still to come
    // valid.
    for (auto row = Rows.rbegin(); row != Rows.rend(); ++row)
        FDetails.Conditions.erase(FDetails.Conditions.begin() + *row);
    if (keep >= 0)
        keep -= int(std::count_if(Rows.begin(), Rows.end(), [keep](int Row) { return Row < keep; }));
    FFocusedCondition = keep;
    FModified = true;
    return keep;
}

bool TMailRulesEditor::MoveCondition(bool Up)
{
    if (!Enabled(Up ? TRulesCommand::MoveConditionUp : TRulesCommand::MoveConditionDown))
        return false;
    const int neighbour = Up ? FFocusedCondition - 1 : FFocusedCondition + 1;
    std::swap(FDetails.Conditions[size_t(FFocusedCondition)], FDetails.Conditions[size_t(neighbour)]);
    // The focus moves with the condition, so repeated calls carry the same one further.
    FFocusedCondition = neighbour;
    FModified = true;
    return true;
}

bool TMailRulesEditor::CanClose()
{
    if (FMode == emBrowsing)
        return true;
    // Asked in either mode, whether or not anything was modified; without a Confirm callback the
    // window stays open.
    if (!(FHost.Confirm && FHost.Confirm(TRulesQuestion::CloseUnsaved)))
        return false;
    FMode = emBrowsing;
    FModified = false;
    // An abandoned new rule leaves the index one past the list, such as 4 with four rules, and it
    // becomes -1. After an abandoned edit the index still names a rule and is kept.
    if (FCurrentIndex >= int(FRules.size()))
        FCurrentIndex = -1;
    return true;
}

}  // namespace mail
