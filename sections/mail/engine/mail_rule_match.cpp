// The rule matcher (see mail_rule_match.h).
#include "sections/mail/engine/mail_rule_match.h"

#include "base/codepage/codepage.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/block_lists.h"

namespace mail {

namespace {

// Rule values are held as single-byte text while message texts are Unicode, so ConditionMatches
// converts the value here before comparing.
QString valueText(const QByteArray& Value)
{
    return QString::fromStdU16String(ansiToUtf16(std::string_view(Value.constData(), size_t(Value.size()))));
}

// ruleMatches skips a condition whose code fails this test: it cannot reject a message when all
// must hold, and cannot accept one when any is enough.
bool validField(int32_t FieldCode) { return FieldCode >= rfSender && FieldCode <= rfAccountHost; }

bool ruleMatches(const TMailRuleData& Rule, const TRuleMessageTexts& Message, const TMailRuleContext& Context)
{
    // Without this early return, a rule with no conditions and MatchAny set would run through an
    // empty loop and end as no match. Here it matches every message in both modes.
    if (Rule.Conditions.empty())
        return true;
    // Zero asks for all conditions, any other value for at least one. In the "all" branch a rule
    // whose codes are all invalid still matches, since nothing rejects it.
    if (Rule.MatchAny == 0) {
        for (const TMailRuleCondition& condition : Rule.Conditions)
            if (validField(condition.FieldCode) &&
                !ConditionMatches(RuleFieldText(Message, Context, condition.FieldCode), condition.MatchType,
                                  condition.Value))
                return false;
        return true;
    }
    for (const TMailRuleCondition& condition : Rule.Conditions)
        if (validField(condition.FieldCode) &&
            ConditionMatches(RuleFieldText(Message, Context, condition.FieldCode), condition.MatchType,
                             condition.Value))
            return true;
    return false;
}

}  // namespace

TRuleMessageTexts RuleTextsOf(const MimeMessage& Message)
{
    TRuleMessageTexts texts;
    const MimeAddress from = Message.from();
    texts.From = from.text();
    texts.SenderAddress = from.address;
    texts.To = Message.to().text();
    texts.CC = Message.cc().text();
    texts.Subject = Message.subject();
    const QByteArray& body = Message.body();
    // Valid UTF-8 is tried first, since text in a single-byte code page seldom passes that check
    // by chance once it has letters beyond ASCII. Plain ASCII passes too.
    texts.Body = isValidUtf8(std::string_view(body.constData(), size_t(body.size())))
                     ? QString::fromUtf8(body)
                     : QString::fromStdU16String(ansiToUtf16(std::string_view(body.constData(), size_t(body.size()))));
    const QByteArray raw = Message.rawBytes();
    // The headers end at whichever empty line comes first. In "A: 1\n\nx\r\n\r\ny" the CRLF pair
    // is at 7 and the bare pair at 4, so 4 wins. If neither exists, end stays -1 and the whole
    // message counts as headers.
    qsizetype end = raw.indexOf("\r\n\r\n");
    const qsizetype bare = raw.indexOf("\n\n");
    if (end < 0 || (bare >= 0 && bare < end))
        end = bare;
    texts.HeaderLines = MessageLines(end < 0 ? raw : raw.left(end));
    texts.Headers = texts.HeaderLines.join(QStringLiteral("\r\n"));
    return texts;
}

// The two account fields come from the caller's context, because the message itself does not hold
// them.
QString RuleFieldText(const TRuleMessageTexts& Message, const TMailRuleContext& Context, int32_t FieldCode)
{
    switch (FieldCode) {
    case rfSender: return Message.From;
    case rfRecipient: return Message.To;
    case rfCC: return Message.CC;
    case rfSubject: return Message.Subject;
    case rfBody: return Message.Body;
    case rfHeader: return Message.Headers;
    case rfAccountName: return Context.AccountName;
    case rfAccountHost: return Context.AccountHost;
    default: return {};
    }
}

bool ConditionMatches(const QString& Text, int32_t MatchType, const QByteArray& Value)
{
    const QString value = valueText(Value);
    const auto contains = [&] {
        // QString::contains finds an empty string in any text, so the empty value is ruled out
        // first. As rmNotContains negates this result, an empty value there is true.
        if (value.isEmpty() || Text.size() < value.size())
            return false;
        return Text.toCaseFolded().contains(value.toCaseFolded());
    };
    switch (MatchType) {
    case rmContains: return contains();
    case rmNotContains: return !contains();
    // No case folding on this path: "Plans" and "plans" differ.
    case rmEquals: return Text == value;
    case rmNotEquals: return Text != value;
    default: return false;
    }
}

TMailRuleOutcome ApplyMailRules(const std::vector<TMailRuleData>& Rules, const TRuleMessageTexts& Message,
                                const TMailRuleContext& Context)
{
    // In mode 2 the message already has a folder, so "no better place" means staying there;
    // otherwise it means the Inbox.
    const int defaultFolder = Context.Mode == 2 ? Context.DefaultFolderId : Context.InboxId;
    TMailRuleOutcome outcome;
    outcome.FolderId = defaultFolder;
    for (size_t index = 0; index < Rules.size(); ++index) {
        const TMailRuleData& rule = Rules[index];
        // The order of Rules is their priority: the first one to pass this test ends the loop.
        if (!rule.Active || !ruleMatches(rule, Message, Context))
            continue;
        outcome.MatchedRule = int(index);
        outcome.PutInFolder = rule.bAct_PutInFolder;
        // The target is copied even when the rule does not ask for a move, so a caller must look
        // at PutInFolder before it acts on FolderId.
        outcome.FolderId = rule.Act_PutInFolder;
        outcome.SetPriority = rule.bAct_Priority;
        outcome.Priority = rule.Act_Priority;
        outcome.SetFlag = rule.bAct_Flag;
        outcome.FlagId = rule.Act_Flag;
        outcome.MarkAsRead = rule.bMarkAsRead;
        outcome.ShowInAlert = rule.bShowInAlert;
        outcome.MessageColor = rule.MessageColor;
        if (Context.FolderExists && !Context.FolderExists(outcome.FolderId))
            outcome.FolderId = defaultFolder;
        break;
    }
    if (Context.Mode != 0 || !Context.CheckReceivedMailAgainstDNSBL)
        return outcome;
    QString address = Message.SenderAddress;
    // Lower-cases A to Z alone ('S' is 83, plus 32 gives 's', 115). Other letters stay as they
    // are, so the lists must hold their addresses in the same form.
    for (QChar& ch : address)
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ch = QChar(ch.unicode() + 32);
    if (address.size() < kListedAddressMaxLength) {
        // The blacklist is asked before the whitelist, so a sender on both goes to Spam. The
        // folder is overwritten, while the matched rule's flag, priority and colour stay in the
        // outcome.
        if (Context.InBlacklist && Context.InBlacklist(address)) {
            outcome.PutInFolder = true;
            outcome.FolderId = Context.SpamId;
            outcome.Spam = true;
            return outcome;
        }
        // Leaving here keeps the folder the rule chose and saves the relay scan.
        if (Context.InWhitelist && Context.InWhitelist(address))
            return outcome;
    }
    // An unset callback counts as nothing listed, as with the two sender lists.
    if (Context.ScanHeaders && !Context.ScanHeaders(Message.HeaderLines).isEmpty()) {
        outcome.PutInFolder = true;
        outcome.FolderId = Context.SpamId;
        outcome.Spam = true;
    }
    return outcome;
}

}  // namespace mail
