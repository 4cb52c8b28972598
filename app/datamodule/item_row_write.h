// Writing one item row the way the contact and task editors save: inside a
// transaction of the data module, the row found again by its id (or a new
// one appended), its columns set by the editor, a new row linked from where
// it was made, the full-text index told. What each editor writes and says
// to the user stays with it (contact_store.h, task_store.h).
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <functional>
#include <string>

class Tdm;
class TVelmDBTable;

struct TItemRowWrite {
    // The data module's table object of the items, open; and its name for
    // the full-text index ("Contacts").
    TVelmDBTable* Table = nullptr;
    QString TableName;
    // The row's id; below 0 a new row.
    int Id = -1;
    // Sets the row's columns (the row in Append or Edit state).
    std::function<void(TVelmDBTable& Table, bool IsNew, TDateTime Now)> Write;
    // A new row is linked from FromId (of FromIdType) as ToIdType when
    // LinkKind is not 0.
    int LinkKind = 0, FromIdType = 0, FromId = 0, ToIdType = 0;
};

enum class TItemRowWriteResult { Saved, RowGone, Failed };

// Writes Row in one transaction: Saved with Row.Id holding the row's id
// (the new one for a new row), the related links refreshed after a new
// link and the full-text index updated where the options ask; RowGone when
// no row has Row.Id any more (nothing written); Failed with the engine's
// text in Failure (empty when it gave none), the table browsing again and
// the transaction rolled back.
// When another session holds the table or the row, the user is told so in
// words and offered Retry (the write runs again) and Cancel (Failed, with a
// Failure text that says nothing was saved yet).
// REQUIRES: Module is connected and Row.Table is open.
TItemRowWriteResult WriteItemRow(Tdm& Module, TItemRowWrite& Row, std::string& Failure);

// Whether EngineText is the engine's refusal of a table or record lock that
// another session holds.
bool IsLockedByAnotherSession(const std::string& EngineText);
