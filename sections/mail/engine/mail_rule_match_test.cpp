// Matching messages against rules: one condition's tests, the first
// matching rule, and the spam checks of received mail.
#include "sections/mail/engine/mail_rule_match.h"

#include <gtest/gtest.h>

namespace mail {
namespace {

// Each row is one call of ConditionMatches. The rows with types 4 and -1 use equal texts, so a
// true result could come only from treating an unknown type as a comparison.
TEST(MailRuleMatch, OneConditionsTests)
{
    const struct {
        const char* text;
        int match;
        const char* value;  // UTF-8, stored as Windows-1252
        bool result;
    } cases[] = {
        {"Re: urgent call", rmContains, "URGENT", true},
        {"Re: urgent call", rmNotContains, "URGENT", false},
        {"Nothing here", rmContains, "urgent", false},
        {"So viel ärger heute", rmContains, "ÄRGER", true},
        {"short", rmContains, "much longer value", false},
        {"anything", rmContains, "", false},
        {"", rmContains, "", false},
        {"anything", rmNotContains, "", true},
        {"", rmEquals, "", true},
        {"anything", rmEquals, "", false},
        {"Plans", rmEquals, "plans", false},
        {"Plans", rmEquals, "Plans", true},
        {"Plans", rmNotEquals, "plans", true},
        {"Plans", 4, "Plans", false},
        {"Plans", -1, "Plans", false},
    };
    // toLatin1 can stand in for Windows-1252 because the two agree on every character used in the
    // table; "Ä" is byte 0xC4 in both. A row with a character such as the euro sign would need a
    // real Windows-1252 conversion.
    for (const auto& c : cases) {
        const std::string ansi = QString::fromUtf8(c.value).toLatin1().toStdString();
        EXPECT_EQ(ConditionMatches(QString::fromUtf8(c.text), c.match, QByteArray::fromStdString(ansi)), c.result)
            << c.text << " / " << c.match << " / " << c.value;
    }
}

// Builds an active rule that moves to Folder and, by default, needs all its conditions. Tests
// change the other fields on the returned record.
TMailRuleData rule(std::vector<TMailRuleCondition> Conditions, int Folder, int MatchAny = 0)
{
    TMailRuleData made;
    made.Active = true;
    made.MatchAny = MatchAny;
    made.bAct_PutInFolder = true;
    made.Act_PutInFolder = Folder;
    made.Conditions = std::move(Conditions);
    made.NumOfConditions = int32_t(made.Conditions.size());
    return made;
}

// The ids differ from each other and from the small rule folders below, so the folder in an
// outcome tells which path set it.
constexpr int kInbox = 10, kSpam = 11, kFeedFolder = 12;

// A mode 0 context with one blacklisted and one whitelisted sender. The ScanHeaders lambda holds
// this object's address, so a set-up must stay where it was made: a copy would still record into
// the first object's asked list.
struct TSpamSetUp {
    QStringList asked;
    TMailRuleContext context;
    explicit TSpamSetUp(bool Listed = false)
    {
        context.InboxId = kInbox;
        context.SpamId = kSpam;
        context.InBlacklist = [](const QString& Address) { return Address == "spammer@example.net"; };
        context.InWhitelist = [](const QString& Address) { return Address == "friend@example.org"; };
        // Each call leaves an entry in asked, which lets a test prove that the scan was skipped
        // and not merely that it found nothing. A non-empty answer means a listed relay.
        context.ScanHeaders = [this, Listed](const QStringList&) {
            asked << QStringLiteral("scan");
            return Listed ? QStringLiteral("2") : QString();
        };
    }
};

// The default sender is on neither list, so with the checks on it reaches the relay scan. Header
// lines stay empty, as the fake scan ignores them.
TRuleMessageTexts message(const QString& Subject, const QString& Sender = QStringLiteral("ann@example.org"))
{
    TRuleMessageTexts texts;
    texts.From = QStringLiteral("Ann <") + Sender + QLatin1Char('>');
    texts.SenderAddress = Sender;
    texts.Subject = Subject;
    return texts;
}

TEST(MailRuleMatch, TheFirstMatchingActiveRuleDecides)
{
    TSpamSetUp setUp;
    // Its condition would match the urgent message, so folder 1 in the result would show that
    // Active was ignored.
    TMailRuleData inactive = rule({{rfSubject, rmContains, "urgent"}}, 1);
    inactive.Active = false;
    TMailRuleData flagged = rule({{rfSubject, rmContains, "urgent"}, {rfSender, rmContains, "ann"}}, 2);
    flagged.bAct_Flag = true;
    // Flag 0 differs from the outcome's default of -1, so the check below proves that the value
    // was copied from the rule.
    flagged.Act_Flag = 0;
    flagged.bShowInAlert = true;
    flagged.MessageColor = 255;
    const std::vector<TMailRuleData> rules = {
        inactive,
        flagged,
        rule({{9, rmContains, "x"}}, 3),                              // all: an unknown field leaves it matched
        rule({{9, rmContains, "x"}, {rfSubject, rmEquals, "no"}}, 4, 1),  // any: the unknown field tests false
        rule({}, 5),
    };
    const TMailRuleOutcome urgent = ApplyMailRules(rules, message("Very URGENT"), setUp.context);
    EXPECT_EQ(urgent.MatchedRule, 1);
    EXPECT_EQ(urgent.FolderId, 2);
    EXPECT_TRUE(urgent.SetFlag);
    EXPECT_EQ(urgent.FlagId, 0);
    EXPECT_TRUE(urgent.ShowInAlert);
    EXPECT_EQ(urgent.MessageColor, 255);
    // "Lunch" fails the subject condition of index 1. Index 2 has just the unknown field 9, which
    // is skipped, so it matches and gives folder 3.
    EXPECT_EQ(ApplyMailRules(rules, message("Lunch"), setUp.context).FolderId, 3);
    // Index 2 matches every message and would hide the rules behind it, so the last two get a list
    // of their own.
    const std::vector<TMailRuleData> anyRules = {rules[3], rules[4]};
    EXPECT_EQ(ApplyMailRules(anyRules, message("no"), setUp.context).FolderId, 4);
    // In the "any" rule field 9 is skipped and "Lunch" is not "no", so the rule without conditions
    // takes the message.
    EXPECT_EQ(ApplyMailRules(anyRules, message("Lunch"), setUp.context).FolderId, 5);
    // No rules: the Inbox, no flag.
    const TMailRuleOutcome plain = ApplyMailRules({}, message("Lunch"), setUp.context);
    EXPECT_EQ(plain.FolderId, kInbox);
    EXPECT_EQ(plain.FlagId, -1);
    EXPECT_FALSE(plain.SetFlag);
    EXPECT_EQ(plain.MatchedRule, -1);
}

// The same rule points to missing folder 99 in both modes, so the mode alone decides which default
// is used.
TEST(MailRuleMatch, AGoneFolderSendsToTheDefaultFolder)
{
    TSpamSetUp setUp;
    setUp.context.FolderExists = [](int Folder) { return Folder != 99; };
    const std::vector<TMailRuleData> rules = {rule({}, 99)};
    EXPECT_EQ(ApplyMailRules(rules, message("x"), setUp.context).FolderId, kInbox);
    setUp.context.Mode = 2;
    setUp.context.DefaultFolderId = kFeedFolder;
    EXPECT_EQ(ApplyMailRules(rules, message("x"), setUp.context).FolderId, kFeedFolder);
}

TEST(MailRuleMatch, TheSpamChecksOfReceivedMail)
{
    // This rule's own target is the Spam folder, which separates a move by rule from one made by
    // the checks.
    const std::vector<TMailRuleData> toSpam = {rule({{rfSubject, rmContains, "offer"}}, kSpam)};
    {
        // A blacklisted sender goes to Spam with no rules and asks no block list.
        TSpamSetUp setUp(true);
        // The mixed-case address matches the lower-case list entry only because it is lowered
        // before the lookup.
        const TMailRuleOutcome outcome = ApplyMailRules({}, message("Hi", "Spammer@Example.NET"), setUp.context);
        EXPECT_EQ(outcome.FolderId, kSpam);
        EXPECT_TRUE(outcome.Spam);
        EXPECT_TRUE(setUp.asked.isEmpty());
    }
    {
        // A whitelisted sender still follows a matching rule, even to Spam, and no list is asked.
        TSpamSetUp setUp(true);
        // The whitelist stops the checks but does not undo the folder already chosen by the rule.
        // With no rule, the same sender stays in the Inbox even though the scan would report a
        // listed relay.
        EXPECT_EQ(ApplyMailRules(toSpam, message("An offer", "friend@example.org"), setUp.context).FolderId, kSpam);
        EXPECT_EQ(ApplyMailRules({}, message("Hi", "friend@example.org"), setUp.context).FolderId, kInbox);
        EXPECT_TRUE(setUp.asked.isEmpty());
    }
    {
        // A listed relay sends another sender to Spam; the rule's other actions stay.
        TSpamSetUp setUp(true);
        TMailRuleData flagged = rule({}, 5);
        flagged.bAct_Flag = true;
        flagged.Act_Flag = 2;
        // The rule sets folder 5 and flag 2; the listed relay then replaces 5 with 11 and leaves
        // the flag alone.
        const TMailRuleOutcome outcome = ApplyMailRules({flagged}, message("Hi"), setUp.context);
        EXPECT_EQ(outcome.FolderId, kSpam);
        EXPECT_EQ(outcome.FlagId, 2);
        EXPECT_EQ(setUp.asked.size(), 1);
    }
    {
        // An address of 100 characters or more is scanned although listed.
        TSpamSetUp setUp(false);
        // 90 letters plus the 12 of "@example.org" make 102, past the limit of 100. The whitelist
        // below would accept this address, so the single recorded scan shows that it was not
        // consulted.
        const QString longAddress = QString(90, QLatin1Char('f')) + QStringLiteral("@example.org");
        setUp.context.InWhitelist = [&](const QString& Address) { return Address == longAddress; };
        EXPECT_EQ(ApplyMailRules({}, message("Hi", longAddress), setUp.context).FolderId, kInbox);
        EXPECT_EQ(setUp.asked.size(), 1);
    }
    {
        // A feed item, and mail with the checks off, never go to Spam.
        TSpamSetUp setUp(true);
        // The sender is blacklisted and the relay listed, so either check would give Spam if it
        // ran. Mode 2 is tried first, then mode 0 with the switch off.
        setUp.context.Mode = 2;
        setUp.context.DefaultFolderId = kFeedFolder;
        EXPECT_EQ(ApplyMailRules({}, message("Hi", "spammer@example.net"), setUp.context).FolderId, kFeedFolder);
        setUp.context.Mode = 0;
        setUp.context.CheckReceivedMailAgainstDNSBL = false;
        EXPECT_EQ(ApplyMailRules({}, message("Hi", "spammer@example.net"), setUp.context).FolderId, kInbox);
        EXPECT_TRUE(setUp.asked.isEmpty());
    }
}

TEST(MailRuleMatch, TheFieldsAConditionTests)
{
    TRuleMessageTexts texts;
    texts.From = "a";
    texts.To = "b";
    texts.CC = "c";
    texts.Subject = "d";
    texts.Body = "e";
    texts.Headers = "f";
    TMailRuleContext context;
    context.AccountName = "g";
    context.AccountHost = "h";
    QString all;
    // Starts one below and ends one above the valid codes. The two ends must give "-", and the
    // letters between them must come in code order, so two swapped fields would show up.
    for (int code = -1; code <= 8; ++code)
        all += RuleFieldText(texts, context, code).isEmpty() ? QStringLiteral("-") : RuleFieldText(texts, context, code);
    EXPECT_EQ(all, "-abcdefgh-");
}

}  // namespace
}  // namespace mail
