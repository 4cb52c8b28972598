// Running the rules over stored messages (see mail_rule_run.h).
#include "sections/mail/engine/mail_rule_run.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_rule_match.h"
#include "sections/mail/engine/mail_rules_store.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"

#include <exception>
#include <utility>

namespace mail {

namespace {

// The flag and colour a stored message has now.
std::pair<int, int> flagAndColourOf(Tdm& Module, int Id)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT FlagId, SpamIndex FROM EmailList WHERE id = :Id");
    query.ParamByName("Id").SetAsInteger(Id);
    query.Open();
    // With no row, -1 stands for both values, which differs from any flag or colour the caller
    // would write.
    if (query.GetEof())
        return {-1, -1};
    return {query.GetAsInteger("FlagId"), query.GetAsInteger("SpamIndex")};
}

}  // namespace

TRuleRunResult RunRulesOnMessages(Tdm& Module, const std::vector<int>& Ids)
{
    TRuleRunResult result;
    TdmMail* slice = MailOf(Module);
    // The reload comes last in this chain because it replaces the rules kept in the slice; the
    // earlier tests make sure there is a slice and that no mail check is using it.
    if (!slice || slice->MailCheckRunning() || !LoadMailRules(Module, slice->MailRules))
        return result;
    result.Ran = true;
    for (int id : Ids) {
        TStoredMessage stored;
        if (id <= 0 || !ReadStoredMessage(Module, id, stored))
            continue;
        TMailRuleOutcome outcome;
        try {
            const MimeMessage message = MimeMessage::parse(stored.Bytes, MimeMode::Raw);
            TMailRuleContext context;
            // Mode 2 skips the spam checks, so the sender lists and the relay scan can stay unset,
            // and makes the message's present folder the fallback.
            context.Mode = 2;
            context.DefaultFolderId = stored.FolderId;
            // An empty name is taken as a folder that is gone. ApplyMailRules then returns the
            // present folder, and the comparison further down sees no move to make.
            context.FolderExists = [&Module](int FolderId) {
                QString name;
                Module.GetFolderName(FolderId, name);
                return !name.isEmpty();
            };
            outcome = ApplyMailRules(slice->MailRules, RuleTextsOf(message), context);
        } catch (const std::exception&) {
            continue;
        }
        if (outcome.MatchedRule < 0)
            continue;
        // Declared outside the try block so that a flag already written still counts when a later
        // step throws.
        bool changed = false;
        try {
            // The present values are read first so that a message which already has what the rule
            // asks for is neither written nor counted.
            const auto [flag, colour] = flagAndColourOf(Module, id);
            if (outcome.SetFlag && outcome.FlagId >= 0 && outcome.FlagId != flag)
                changed |= !SetMessagesFlag(Module, {id}, outcome.FlagId).empty();
            // A colour of 0 or less in the rule leaves the message's colour alone.
            if (outcome.MessageColor > 0 && outcome.MessageColor != colour)
                changed |= !SetMessagesColour(Module, {id}, outcome.MessageColor).empty();
            if (outcome.PutInFolder && outcome.FolderId != stored.FolderId) {
                const TMoveResult move = MoveMessages(Module, {id}, outcome.FolderId);
                // A move is reported by what MoveMessages says it moved, not by the request.
                if (!move.Moved.empty()) {
                    result.Moved.push_back(id);
                    changed = true;
                }
            }
        } catch (const std::exception&) {
            // The next message still gets its turn.
        }
        if (changed)
            ++result.Changed;
    }
    return result;
}

}  // namespace mail
