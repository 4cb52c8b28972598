// The mail rules as the data module keeps them: one record per rule with its
// conditions, the 160-byte stored form of a condition (little-endian, the
// records of one rule back to back in EmailRules.Conditions), and the reader
// of an older installation's "rules.ztb", taken over once.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace mail {

// The texts of a message a condition tests.
enum TRuleField : int32_t {
    rfSender = 0,       // "Sender (from)"
    rfRecipient = 1,    // "Recipient (to)"
    rfCC = 2,           // "CC address"
    rfSubject = 3,      // "Subject"
    rfBody = 4,         // "Message body"
    rfHeader = 5,       // "Header"
    rfAccountName = 6,  // "Account Name"
    rfAccountHost = 7,  // "Account Host Address"
};

// How a condition tests its text.
enum TRuleMatch : int32_t {
    rmContains = 0,     // "contains"
    rmNotContains = 1,  // "does not contain"
    rmEquals = 2,       // "is equal to"
    rmNotEquals = 3,    // "is not"
};

inline constexpr int kRuleConditionSize = 160;
inline constexpr int kRuleValueMaxLength = 128;
inline constexpr int kRuleNameMaxLength = 64;

struct TMailRuleCondition {
    int32_t FieldCode = 0;
    int32_t MatchType = 0;
    // The value as stored: Windows-1252 bytes, at most 128.
    QByteArray Value;
};

struct TMailRuleData {
    int32_t id = 0;
    bool Active = false;
    int32_t AppliesTo = 0;
    QString Name;  // at most 64 characters of Windows-1252
    int32_t AccId = 0;
    int32_t MatchAny = 0;
    bool bAct_PutInFolder = false;
    int32_t Act_PutInFolder = 0;
    bool bAct_Priority = false;
    int32_t Act_Priority = 0;
    bool bAct_Flag = false;
    int32_t Act_Flag = 0;
    bool bMarkAsRead = false;
    bool bShowInAlert = false;
    int32_t MessageColor = 0;
    int32_t NumOfConditions = 0;
    std::vector<TMailRuleCondition> Conditions;
};

// The stored form of Conditions: 160 bytes each (reserved fields 0, the
// value's length byte, the value, zero padding). A value longer than 128
// bytes is cut to 128.
QByteArray EncodeRuleConditions(const std::vector<TMailRuleCondition>& Conditions);
// The whole records Bytes holds, at most MaxCount of them (no limit when
// negative); a partial record at the end is not read. A length byte past
// 128 reads as 128.
std::vector<TMailRuleCondition> DecodeRuleConditions(const QByteArray& Bytes, int MaxCount = -1);

// A name as a rule keeps it: through Windows-1252 (characters it cannot
// hold become "?") and cut to 64 characters.
QString RuleNameAsStored(const QString& Name);

// The old rules file: the 30-byte signature, then entries of a 128-byte
// block, an int32 length and that many bytes of condition records.
inline constexpr char kOldRulesSignature[] = "Velm - zentavr 2.0 messrules  ";
inline constexpr int kOldRulesSignatureSize = 30;
inline constexpr int kOldRulesBlockSize = 128;
// The rules of an old rules file, or nothing when the file is not one to
// take over (too short, another signature, an entry cut short, a name's
// length byte past 64, condition bytes past the end, a value's length byte
// past 128). Each rule keeps the whole condition records its bytes hold, at
// most its stored count, and NumOfConditions says how many it kept.
std::optional<std::vector<TMailRuleData>> ReadOldRulesFile(const QByteArray& File);

}  // namespace mail
