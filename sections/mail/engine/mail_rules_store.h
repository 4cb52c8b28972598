// The data module's mail rules moved between memory and table EmailRules,
// with the one-time take-over of an older installation's "rules.ztb" from
// the program's "System" folder.
#pragma once

#include "sections/mail/engine/mail_rules.h"

#include <vector>

class Tdm;

namespace mail {

// Whether the rules may be loaded or saved: the rules table open, the
// database connected, a user signed in, and no mail check running.
bool MailRulesUsable(Tdm& Module);

// Rules, rebuilt from the table ordered by RuleOrder; when "rules.ztb" is
// there and reads whole, its rules instead, saved to the table, and the
// file deleted (a file that does not read whole stays and is ignored).
// False, leaving Rules as they were, when the rules are not usable.
bool LoadMailRules(Tdm& Module, std::vector<TMailRuleData>& Rules);

// Replaces the table's rows with Rules in list order (RuleOrder from 0,
// CreationDate the save's time, Conditions null for a rule without any):
// the new rows go in first and the old ones are deleted after them, in one
// transaction, so a failed save leaves the table as it was. False when not
// usable; a failure raises (the caller tells the user).
bool SaveMailRules(Tdm& Module, const std::vector<TMailRuleData>& Rules);

// SaveMailRules for a rule switched on or off in the rules editor, which
// may be written while a mail check runs: the check matches on a copy of
// the rules taken when it started, and the table is written here on the
// main thread between its steps.
bool SaveMailRuleSwitch(Tdm& Module, const std::vector<TMailRuleData>& Rules);

}  // namespace mail
