// The days the journals window's date navigator marks: every DiaryDate of
// the journal pages between two days, each once. The dates are bound as
// parameters of the one query, so the text of the statement never changes.
#pragma once

#include <vector>

class TVelmDB;

// The whole days of DiaryProperties.DiaryDate from From to To (both
// included), each once, in the order the rows come. Engine errors raise.
std::vector<double> ReadJournalDateMarks(TVelmDB& Db, double From, double To);
