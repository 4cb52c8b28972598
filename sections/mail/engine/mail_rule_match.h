// Matching a message against the mail rules: one condition's test, the
// first matching active rule's actions, and the spam checks of received
// mail (the two sender lists and the block lists). Plain code: the caller
// gathers the message's texts and answers the folder, list and block-list
// questions.
#pragma once

#include "sections/mail/engine/mail_rules.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class MimeMessage;

namespace mail {

// The texts of one message the conditions test.
struct TRuleMessageTexts {
    QString From;     // the sender as name and address
    QString To;       // every To recipient, joined with ", "
    QString CC;       // every CC recipient, joined with ", "
    QString Subject;
    QString Body;
    QString Headers;  // all header lines as one text
    QString SenderAddress;    // the bare sender address
    QStringList HeaderLines;  // the header lines, for the relay scan
};

// The texts of a parsed message: its header lines as they came (up to the
// empty line), the body as the message object holds it.
TRuleMessageTexts RuleTextsOf(const MimeMessage& Message);

// One test of Value (stored as Windows-1252) against Text. "contains" and
// "does not contain" compare Unicode text without regard to letter case (an
// empty Value, or a Text shorter than it, never contains it); "is equal to"
// and "is not" compare exactly; any other type is false.
bool ConditionMatches(const QString& Text, int32_t MatchType, const QByteArray& Value);

// What the matching decides.
struct TMailRuleOutcome {
    bool PutInFolder = true;
    int FolderId = 0;
    bool SetPriority = false;
    int Priority = 0;
    bool SetFlag = false;
    int FlagId = -1;
    bool MarkAsRead = false;
    bool ShowInAlert = false;
    int MessageColor = 0;
    // The rule that matched (-1: none), and whether the spam checks sent
    // the message to Spam.
    int MatchedRule = -1;
    bool Spam = false;
};

// What the matching asks of its caller.
struct TMailRuleContext {
    // 0: a POP3 message just received (the spam checks apply); 2: a feed
    // item or a stored message, DefaultFolderId its folder.
    int Mode = 0;
    int DefaultFolderId = 0;
    int InboxId = 0;
    int SpamId = 0;
    bool CheckReceivedMailAgainstDNSBL = true;
    QString AccountName, AccountHost;
    // Whether a target folder still exists (null: every folder does).
    std::function<bool(int FolderId)> FolderExists;
    // The sender lists, asked with the lower-cased bare address.
    std::function<bool(const QString& Address)> InBlacklist, InWhitelist;
    // The relay scan of the header lines (ScanReceivedHeaders with a
    // block-list lookup): non-empty when a relay is listed.
    std::function<QString(const QStringList& HeaderLines)> ScanHeaders;
};

// The sender addresses of this length or more are not looked up in the
// lists; their relays are always scanned.
inline constexpr int kListedAddressMaxLength = 100;

// The first matching active rule's actions (a folder that is gone falls
// back to the default folder), then, in mode 0 with the checks on, the spam
// checks: a blacklisted sender goes to Spam, a whitelisted one is not
// scanned, any other sender's relays are looked up in the block lists.
TMailRuleOutcome ApplyMailRules(const std::vector<TMailRuleData>& Rules, const TRuleMessageTexts& Message,
                                const TMailRuleContext& Context);

// The text a field code selects (empty for a code outside 0 to 7).
QString RuleFieldText(const TRuleMessageTexts& Message, const TMailRuleContext& Context, int32_t FieldCode);

}  // namespace mail
