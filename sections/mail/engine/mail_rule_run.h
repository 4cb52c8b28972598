// "Run Rules on Selected Messages": the stored messages matched again
// against the user's rules (reloaded first; no sender-list or block-list
// checks), each one's flag, colour and folder written as its rule says, the
// counts of both folders and the read counters going along with a move.
#pragma once

#include <vector>

class Tdm;

namespace mail {

struct TRuleRunResult {
    int Changed = 0;               // messages whose row changed
    std::vector<int> Moved;        // ids that went to another folder
    bool Ran = false;              // False: a check runs or the rules cannot be had
};

// Each message of Ids with its row and body; one that cannot be read or
// parsed, or whose write fails, is passed over.
TRuleRunResult RunRulesOnMessages(Tdm& Module, const std::vector<int>& Ids);

}  // namespace mail
