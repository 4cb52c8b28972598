// The scenario the rules store's tests run on the local engine and on the
// MariaDB test server: three rules saved over stored ones, read back, and a
// save that fails after its first new row; each step as lines to compare.
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "sections/mail/engine/mail_rules_store.h"

#include <QStringList>

#include <stdexcept>

namespace mail {

// The three rules differ in what storing them can get wrong: one with actions set and several
// conditions, one with an overlong name and no conditions, one with letters outside ASCII.
// NumOfConditions is not set here, so the 5, 0 and 1 expected after a save have to come from the
// Conditions lists.
inline std::vector<TMailRuleData> SampleMailRules()
{
    TMailRuleData urgent;
    urgent.Active = true;
    urgent.Name = QStringLiteral("Urgent");
    urgent.bAct_PutInFolder = true;
    urgent.Act_PutInFolder = 42;
    urgent.bAct_Flag = true;
    urgent.Act_Flag = 3;
    urgent.bShowInAlert = true;
    urgent.MessageColor = 255;
    for (int i = 0; i < 5; ++i)
        urgent.Conditions.push_back({rfSubject, rmContains, QByteArray("word ") + QByteArray::number(i)});
    TMailRuleData everything;
    // Six letters more than the 64 a stored name keeps.
    everything.Name = QString(70, QLatin1Char('e'));
    TMailRuleData german;
    german.Active = true;
    german.Name = QStringLiteral("Ärger");
    german.MatchAny = 1;
    // Condition values are eight-bit text, where Ä is the single byte C4. The hex escape ends at
    // the r because r is no hex digit; a word going on with a letter from a to f would need a
    // split literal.
    german.Conditions.push_back({rfBody, rmEquals, QByteArray("\xC4rger")});
    return {urgent, everything, german};
}

// One line per rule, its conditions appended in brackets as field, match type and value. The arg
// calls replace the lowest marker left in the text, so a rule name must not itself contain
// something like %2.
inline QStringList RuleLines(const std::vector<TMailRuleData>& Rules)
{
    QStringList lines;
    for (const TMailRuleData& rule : Rules) {
        QString line = QStringLiteral("%1 active=%2 any=%3 folder=%4 flag=%5/%6 alert=%7 colour=%8 n=%9")
                           .arg(rule.Name)
                           .arg(rule.Active)
                           .arg(rule.MatchAny)
                           .arg(rule.Act_PutInFolder)
                           .arg(rule.bAct_Flag)
                           .arg(rule.Act_Flag)
                           .arg(rule.bShowInAlert)
                           .arg(rule.MessageColor)
                           .arg(rule.NumOfConditions);
        for (const TMailRuleCondition& condition : rule.Conditions)
            line += QStringLiteral(" [%1 %2 %3]")
                        .arg(condition.FieldCode)
                        .arg(condition.MatchType)
                        .arg(QString::fromLatin1(condition.Value));
        lines << line;
    }
    return lines;
}

// Reads the rows by a query of its own, apart from LoadMailRules, so an error in loading cannot
// hide one in saving. The save's time differs from run to run; a row therefore only tells whether
// its date is set and equals the first row's.
inline QStringList StoredRuleRows(Tdm& Module)
{
    QStringList rows;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT RuleOrder, Name, NumOfConditions, CreationDate FROM EMailRules ORDER BY RuleOrder");
    query.Open();
    // Below zero means that no row has been read yet.
    double firstDate = -1;
    for (; !query.GetEof(); query.Next()) {
        const double date = query.GetAsDateTime("CreationDate");
        if (firstDate < 0)
            firstDate = date;
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(query.GetAsInteger("RuleOrder"))
                    .arg(query.GetAsWideString("Name").left(10))
                    .arg(query.GetAsInteger("NumOfConditions"))
                    .arg(date == firstDate && date > 0 ? QStringLiteral("same-date") : QStringLiteral("other-date"));
    }
    return rows;
}

// Needs an empty rules table at the start, as its first line expects a load of no rules, and
// leaves the table empty at the end.
inline QStringList MailRulesStoreScenario(Tdm& Module)
{
    QStringList lines;
    std::vector<TMailRuleData> rules;
    lines << QStringLiteral("empty load %1 %2").arg(LoadMailRules(Module, rules)).arg(rules.size());
    // Stored rows in another order are replaced in list order.
    std::vector<TMailRuleData> first = SampleMailRules();
    std::reverse(first.begin(), first.end());
    SaveMailRules(Module, first);
    lines << QStringLiteral("save %1").arg(SaveMailRules(Module, SampleMailRules()));
    lines << StoredRuleRows(Module);
    LoadMailRules(Module, rules);
    lines << RuleLines(rules);
    // A save failing after its first new row leaves the rules as they were.
    int posts = 0;
    // Returning true lets a write go on. Posts to the rules table are counted under either
    // spelling: the first gives 1 < 2 and passes, the second gives 2 < 2 and fails, which leaves
    // posts at 2.
    Module.Zentv->WriteFailureHook = [&posts](const std::string& Operation) {
        return Operation != "Post EMailRules" && Operation != "Post EmailRules" ? true : ++posts < 2;
    };
    // Two rules are needed, since the failure must come when one new row is already in.
    std::vector<TMailRuleData> replacement = {SampleMailRules()[1], SampleMailRules()[2]};
    bool failed = false;
    // A save can report failure by returning false or by raising; both count here.
    try {
        failed = !SaveMailRules(Module, replacement);
    } catch (const std::exception&) {
        failed = true;
    }
    // The hook holds a reference to the local posts, so it must be gone before this function
    // returns.
    Module.Zentv->WriteFailureHook = {};
    lines << QStringLiteral("failed save %1 after %2 posts").arg(failed).arg(posts);
    lines << StoredRuleRows(Module);
    SaveMailRules(Module, {});
    lines << QStringLiteral("emptied %1").arg(StoredRuleRows(Module).size());
    return lines;
}

}  // namespace mail
