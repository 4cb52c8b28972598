// libFuzzer target: an older installation's rules file and a rule's stored
// condition bytes (seeds in fuzz/corpus/mail_rules). A file may be refused;
// what is read keeps its values within their fields, holds as many
// conditions as it says, and reads back the same from its stored form.
#include "sections/mail/engine/mail_rules.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(const std::vector<mail::TMailRuleCondition>& Conditions)
{
    for (const mail::TMailRuleCondition& condition : Conditions)
        if (condition.Value.size() > mail::kRuleValueMaxLength)
            __builtin_trap();
    const std::vector<mail::TMailRuleCondition> back = mail::DecodeRuleConditions(mail::EncodeRuleConditions(Conditions));
    if (back.size() != Conditions.size())
        __builtin_trap();
    for (size_t i = 0; i < back.size(); ++i)
        if (back[i].FieldCode != Conditions[i].FieldCode || back[i].MatchType != Conditions[i].MatchType ||
            back[i].Value != Conditions[i].Value)
            __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    check(mail::DecodeRuleConditions(input));
    if (const auto rules = mail::ReadOldRulesFile(input))
        for (const mail::TMailRuleData& rule : *rules) {
            if (rule.NumOfConditions != int32_t(rule.Conditions.size()) || rule.Name.size() > mail::kRuleNameMaxLength)
                __builtin_trap();
            check(rule.Conditions);
        }
    // The same bytes behind the signature, as a rules file.
    QByteArray file(mail::kOldRulesSignature, mail::kOldRulesSignatureSize);
    file += input;
    if (const auto rules = mail::ReadOldRulesFile(file))
        for (const mail::TMailRuleData& rule : *rules)
            check(rule.Conditions);
    return 0;
}
