// Loading and saving the mail rules (see mail_rules_store.h).
#include "sections/mail/engine/mail_rules_store.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/module_transaction.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/folders/folders.h"
#include "sections/mail/engine/mail_slice.h"

#include <QFile>

#include <stdexcept>

namespace mail {

namespace {

QString oldRulesFile() { return ProgramFolder() + QStringLiteral("/System/rules.ztb"); }

// A template because it needs nothing from its source but CreateBlobStream. A null stream gives an
// empty array, which decodes to no conditions.
template <class TSource>
QByteArray blobOf(TSource& Source, const std::string& Name)
{
    std::unique_ptr<TStream> stream = Source.CreateBlobStream(Name, TBlobStreamMode::bmRead);
    if (!stream)
        return {};
    QByteArray bytes(qsizetype(stream->Size()), '\0');
    // The array is sized for the whole stream and then cut to the number of bytes the read
    // returned.
    if (!bytes.isEmpty())
        bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
    return bytes;
}

std::vector<TMailRuleData> readTable(Tdm& Module)
{
    std::vector<TMailRuleData> rules;
    TVelmDBQuery query(Module.Zentv.get());
    // The sort order matters to the result: ApplyMailRules stops at the first match, so this order
    // is the rules' priority.
    query.GetSQL()->SetText("SELECT * FROM EMailRules ORDER BY RuleOrder");
    query.Open();
    for (; !query.GetEof(); query.Next()) {
        TMailRuleData rule;
        rule.id = query.GetAsInteger("id");
        rule.Active = query.GetAsBoolean("Active");
        rule.AppliesTo = query.GetAsInteger("AppliesTo");
        // Applying the same limits on reading as on writing keeps the name in memory equal to what
        // a save would store.
        rule.Name = RuleNameAsStored(query.GetAsWideString("Name"));
        rule.AccId = query.GetAsInteger("AccId");
        rule.MatchAny = query.GetAsInteger("MatchAny");
        rule.bAct_PutInFolder = query.GetAsBoolean("bAct_PutInFolder");
        rule.Act_PutInFolder = query.GetAsInteger("Act_PutInFolder");
        rule.bAct_Priority = query.GetAsBoolean("bAct_Priority");
        rule.Act_Priority = query.GetAsInteger("Act_Priority");
        rule.bAct_Flag = query.GetAsBoolean("bAct_Flag");
        rule.Act_Flag = query.GetAsInteger("Act_Flag");
        rule.bMarkAsRead = query.GetAsBoolean("bMarkAsRead");
        rule.bShowInAlert = query.GetAsBoolean("bShowInAlert");
        // The colour lives in the SpeakIndex column; writeRules puts it there, so both places must
        // change together.
        rule.MessageColor = query.GetAsInteger("SpeakIndex");
        // The records the bytes hold, at most the stored count.
        rule.Conditions = DecodeRuleConditions(blobOf(query, "Conditions"), query.GetAsInteger("NumOfConditions"));
        rule.NumOfConditions = int32_t(rule.Conditions.size());
        rules.push_back(std::move(rule));
    }
    return rules;
}

// Turns a failed Post into an exception, so that writeRules leaves before its Commit.
void post(TVelmDBTable& Table)
{
    if (!Table.Post())
        throw std::runtime_error("A mail rule was not written.");
}

// The pointer is tested first, since the next test goes through it.
bool rulesTableUsable(Tdm& Module)
{
    return Module.EmailRules && Module.EmailRules->GetActive() && Module.Connected() && Module.SignedIn();
}

void writeRules(Tdm& Module, const std::vector<TMailRuleData>& Rules);

}  // namespace

// A missing mail slice does not block the rules; a running mail check does.
bool MailRulesUsable(Tdm& Module)
{
    if (!rulesTableUsable(Module))
        return false;
    const TdmMail* slice = MailOf(Module);
    return !(slice && slice->MailCheckRunning());
}

// An old rules file takes precedence over the table and is used up by a successful conversion. On
// false, Rules is left as it was.
bool LoadMailRules(Tdm& Module, std::vector<TMailRuleData>& Rules)
{
    if (!MailRulesUsable(Module))
        return false;
    QFile old(oldRulesFile());
    if (old.exists() && old.open(QIODevice::ReadOnly)) {
        const std::optional<std::vector<TMailRuleData>> converted = ReadOldRulesFile(old.readAll());
        old.close();
        // The file is removed after the save, so an exception while writing leaves it in place for
        // another try. A file that ReadOldRulesFile refuses also stays, and the table is read
        // instead.
        if (converted) {
            SaveMailRules(Module, *converted);
            old.remove();
            Rules = *converted;
            return true;
        }
    }
    Rules = readTable(Module);
    return true;
}

// Refuses while a mail check runs, unlike SaveMailRuleSwitch.
bool SaveMailRules(Tdm& Module, const std::vector<TMailRuleData>& Rules)
{
    if (!MailRulesUsable(Module))
        return false;
    writeRules(Module, Rules);
    return true;
}

// Asks just for a usable table, so this save goes through even during a mail check.
bool SaveMailRuleSwitch(Tdm& Module, const std::vector<TMailRuleData>& Rules)
{
    if (!rulesTableUsable(Module))
        return false;
    writeRules(Module, Rules);
    return true;
}

namespace {

// Replaces the table's whole content: it notes the present ids, appends every rule as a new row,
// then deletes the noted rows, all in one transaction. The id in a rule record is not written, so
// it does not carry over to the new row.
void writeRules(Tdm& Module, const std::vector<TMailRuleData>& Rules)
{
    SetBusyCursor(true, false);
    // The destructor restores the cursor on every way out, including the exceptions thrown below.
    struct TCursorBack {
        ~TCursorBack() { SetBusyCursor(false, false); }
    } cursorBack;
    // Collected before the first Append; afterwards the new rows would be in the list too and
    // would be deleted with the old ones.
    std::vector<int> oldIds;
    {
        TVelmDBQuery ids(Module.Zentv.get());
        ids.GetSQL()->SetText("SELECT id FROM EMailRules");
        ids.Open();
        for (; !ids.GetEof(); ids.Next())
            oldIds.push_back(ids.GetAsInteger("id"));
    }
    TVelmDBTable& table = *Module.EmailRules;
    // Taken once, so all rows of one save carry the same creation time.
    const TDateTime now = Now();
    TModuleTransaction transaction(Module, "The mail rules were not saved.");
    for (size_t order = 0; order < Rules.size(); ++order) {
        const TMailRuleData& rule = Rules[order];
        table.Append();
        table.SetAsInteger("FolderId", 0);
        table.SetAsWideString("EntryID", QString());
        table.SetAsBoolean("Active", rule.Active);
        // The position in the vector becomes the stored order, so moving a rule within Rules is
        // enough to change its priority.
        table.SetAsInteger("RuleOrder", int32_t(order));
        table.SetAsInteger("AppliesTo", rule.AppliesTo);
        table.SetAsWideString("Name", RuleNameAsStored(rule.Name));
        table.SetAsInteger("AccId", rule.AccId);
        table.SetAsInteger("MatchAny", rule.MatchAny);
        table.SetAsBoolean("bAct_PutInFolder", rule.bAct_PutInFolder);
        table.SetAsInteger("Act_PutInFolder", rule.Act_PutInFolder);
        table.SetAsBoolean("bAct_Priority", rule.bAct_Priority);
        table.SetAsInteger("Act_Priority", rule.Act_Priority);
        table.SetAsBoolean("bAct_Flag", rule.bAct_Flag);
        table.SetAsInteger("Act_Flag", rule.Act_Flag);
        table.SetAsBoolean("bMarkAsRead", rule.bMarkAsRead);
        table.SetAsBoolean("bShowInAlert", rule.bShowInAlert);
        // The rule record has no member for these columns, so each save writes the same fixed
        // values.
        table.SetAsBoolean("PlayWav", false);
        table.SetAsWideString("WavFileName", QString());
        table.SetAsBoolean("SpeakAlert", false);
        table.SetAsInteger("SpeakIndex", rule.MessageColor);
        // Counted from the vector and not taken from the rule's own NumOfConditions. readTable
        // uses this column as its limit, so a smaller number would lose conditions on the next
        // load.
        table.SetAsInteger("NumOfConditions", int32_t(rule.Conditions.size()));
        table.SetAsDateTime("CreationDate", now);
        // Without conditions the blob is not written; the count of 0 above already makes readTable
        // return none.
        if (!rule.Conditions.empty()) {
            const QByteArray bytes = EncodeRuleConditions(rule.Conditions);
            std::unique_ptr<TStream> stream = table.CreateBlobStream("Conditions", TBlobStreamMode::bmWrite);
            stream->Write(bytes.constData(), bytes.size());
            // The stream must be filled before it is handed over, and handed over before the row
            // is posted.
            table.StoreBlobStream("Conditions", stream.get());
        }
        post(table);
    }
    // A row that cannot be deleted stops the save before Commit, because old and new rules left
    // side by side would both be loaded.
    for (int id : oldIds)
        if (!table.LocateAndDelete("id", TVariant::FromInteger(id)))
            throw std::runtime_error("An old mail rule was not removed.");
    // Reached only when every append and every delete succeeded.
    transaction.Commit();
}

}  // namespace

}  // namespace mail
