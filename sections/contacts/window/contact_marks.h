// The contacts window's flag markers and card colours without a screen:
// writing a flag marker id (flag1) or a card colour (flag5) to selected
// contacts through the data module's Contacts table object, one contact per
// transaction, and the text of the flag balloon over the list's flag column.
//
// A write that fails is rolled back, its row cancelled (so the shared table
// object takes the next write) and reported; only the contacts written
// before it carry the new value, and the window changes only their entries
// and cards.
#pragma once

#include <QString>

#include <vector>

class Tdm;

struct TContactMarkWrite {
    std::vector<int> Written;  // the contacts that hold the value now, in order
    QString Error;             // empty when every contact was written
};

// Column ("flag1" or "flag5") := Value for every contact of Ids above 0
// whose row is found; stops at the first failure.
TContactMarkWrite WriteContactsMark(Tdm& Module, const std::vector<int>& Ids, const char* Column, int Value);

// The balloon text of a flag marker's name: "Flagged as " + name + CR LF CR
// LF, "&amp;" read as "and", wrapped at 90 characters (breaking only at a
// tab, LF, CR, space or full stop), then trimmed.
QString ContactFlagBalloonText(const QString& FlagName);

