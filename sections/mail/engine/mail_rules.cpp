// The mail rule records and their stored forms (see mail_rules.h).
#include "sections/mail/engine/mail_rules.h"

#include "base/codepage/codepage.h"

#include <algorithm>
#include <cstring>

namespace mail {

namespace {

// Offsets inside one 160-byte record. The value may fill bytes 29 to 156 (29 + 128 = 157), which
// leaves three bytes of padding. The encoder and the decoder share these numbers, so changing one
// breaks records already stored.
constexpr int kFieldCodeAt = 4, kMatchTypeAt = 12, kValueLengthAt = 28, kValueAt = 29;

// Writes the low byte first whatever the machine's own byte order: 260 becomes 04 01 00 00.
// Shifting an unsigned copy keeps negative values well defined.
void putInt32(char* At, int32_t Value)
{
    const auto bits = uint32_t(Value);
    for (int i = 0; i < 4; ++i)
        At[i] = char((bits >> (8 * i)) & 0xFF);
}

// The inverse of putInt32. Each byte passes through uint8_t because char may be signed, and a byte
// such as 0x80 would otherwise spread ones over the higher bits.
int32_t int32At(const char* At)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t(uint8_t(At[i])) << (8 * i);
    return int32_t(bits);
}

// Record must point at a full 160 bytes; DecodeRuleConditions ensures this by counting whole
// records.
TMailRuleCondition conditionAt(const char* Record)
{
    TMailRuleCondition condition;
    condition.FieldCode = int32At(Record + kFieldCodeAt);
    condition.MatchType = int32At(Record + kMatchTypeAt);
    // The length is read as unsigned and capped, so a byte of 200 gives 128 and the copy stays
    // inside the record.
    const int length = std::min<int>(uint8_t(Record[kValueLengthAt]), kRuleValueMaxLength);
    condition.Value = QByteArray(Record + kValueAt, length);
    return condition;
}

QString ansiText(const char* Bytes, int Length)
{
    const std::u16string text = ansiToUtf16(std::string_view(Bytes, size_t(Length)));
    return QString::fromStdU16String(text);
}

}  // namespace

QByteArray EncodeRuleConditions(const std::vector<TMailRuleCondition>& Conditions)
{
    // Zero-filling first means that the reserved fields and the space after a short value need no
    // writes of their own.
    QByteArray bytes(qsizetype(Conditions.size()) * kRuleConditionSize, '\0');
    char* record = bytes.data();
    for (const TMailRuleCondition& condition : Conditions) {
        putInt32(record + kFieldCodeAt, condition.FieldCode);
        putInt32(record + kMatchTypeAt, condition.MatchType);
        // Capping before the copy keeps a long value from running into the next record. The length
        // of 128 still fits the single byte and is read back as unsigned.
        const int length = int(std::min<qsizetype>(condition.Value.size(), kRuleValueMaxLength));
        record[kValueLengthAt] = char(length);
        std::memcpy(record + kValueAt, condition.Value.constData(), size_t(length));
        record += kRuleConditionSize;
    }
    return bytes;
}

std::vector<TMailRuleCondition> DecodeRuleConditions(const QByteArray& Bytes, int MaxCount)
{
    std::vector<TMailRuleCondition> conditions;
    // Integer division drops a partial record: 350 bytes give 2. A MaxCount of 0 then gives an
    // empty list.
    int count = int(Bytes.size() / kRuleConditionSize);
    if (MaxCount >= 0)
        count = std::min(count, MaxCount);
    conditions.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        conditions.push_back(conditionAt(Bytes.constData() + qsizetype(i) * kRuleConditionSize));
    return conditions;
}

// The round trip comes before the cut, so the limit applies to the text as it will really be kept.
QString RuleNameAsStored(const QString& Name)
{
    const std::string ansi = utf16ToAnsi(Name.toStdU16String());
    return ansiText(ansi.data(), int(ansi.size())).left(kRuleNameMaxLength);
}

// Walks the entries with one moving offset and checks the remaining size before each read. A
// single bad entry refuses the whole file, so a caller never gets part of the rules.
std::optional<std::vector<TMailRuleData>> ReadOldRulesFile(const QByteArray& File)
{
    if (File.size() < kOldRulesSignatureSize ||
        std::memcmp(File.constData(), kOldRulesSignature, kOldRulesSignatureSize) != 0)
        return std::nullopt;
    std::vector<TMailRuleData> rules;
    const char* data = File.constData();
    qsizetype at = kOldRulesSignatureSize;
    const qsizetype end = File.size();
    while (at < end) {
        if (end - at < kOldRulesBlockSize)
            return std::nullopt;
        // The fields sit at fixed offsets in the block. The name has a length byte at 12 and its
        // text from 13; at 64 characters it ends at 76, before the account id at 80.
        const char* block = data + at;
        TMailRuleData rule;
        rule.id = int32At(block + 0);
        rule.Active = block[4] != 0;
        rule.AppliesTo = int32At(block + 8);
        const int nameLength = uint8_t(block[12]);
        if (nameLength > kRuleNameMaxLength)
            return std::nullopt;
        rule.Name = ansiText(block + 13, nameLength);
        rule.AccId = int32At(block + 80);
        rule.MatchAny = int32At(block + 84);
        rule.bAct_PutInFolder = block[88] != 0;
        rule.Act_PutInFolder = int32At(block + 92);
        rule.bAct_Priority = block[96] != 0;
        rule.Act_Priority = int32At(block + 100);
        rule.bAct_Flag = block[104] != 0;
        rule.Act_Flag = int32At(block + 108);
        rule.bMarkAsRead = block[112] != 0;
        rule.bShowInAlert = block[113] != 0;
        rule.MessageColor = int32At(block + 116);
        const int32_t storedCount = int32At(block + 124);
        at += kOldRulesBlockSize;
        // The length field may be missing at the very end: no conditions.
        int32_t length = 0;
        if (end - at >= 4) {
            length = int32At(data + at);
            at += 4;
        } else {
            // Moving to the end drops one to three leftover bytes and ends the loop after this
            // rule.
            at = end;
        }
        if (length > 0) {
            // Compared with what is left of the file before the bytes are copied, so a false
            // length cannot lead to a read past the end.
            if (length > end - at)
                return std::nullopt;
            const QByteArray bytes(data + at, length);
            at += length;
            // Stricter than the decoder, which would cut a length byte of 129 to 128; here it
            // refuses the file.
            for (qsizetype record = 0; record + kRuleConditionSize <= bytes.size(); record += kRuleConditionSize)
                if (uint8_t(bytes[record + kValueLengthAt]) > kRuleValueMaxLength)
                    return std::nullopt;
            // DecodeRuleConditions takes a negative limit as "no limit", so a negative stored
            // count is raised to 0 and yields no conditions.
            rule.Conditions = DecodeRuleConditions(bytes, std::max(0, storedCount));
        }
        rule.NumOfConditions = int32_t(rule.Conditions.size());
        rules.push_back(std::move(rule));
    }
    return rules;
}

}  // namespace mail
