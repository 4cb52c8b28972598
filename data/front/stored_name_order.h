// The local engine's order of a name column, for rows read without ORDER BY
// and put in that order by the caller (a read in place costs less than the
// engine's sorted copy of every row).
#pragma once

#include <QString>

#include <cstddef>
#include <vector>

// The positions of the rows in the order of the local engine's ORDER BY on
// the name column, then id: a NULL name (Unnamed) first, then the names by
// the collation service with case counted, equal names by Ids. The three
// lists are of one length.
std::vector<std::size_t> StoredNameOrder(const std::vector<QString>& Names, const std::vector<bool>& Unnamed,
                                         const std::vector<int>& Ids);
