// The plain rules of the transaction editors' shared frame
// (trans_editor_frame.h): the reference a new transaction gets (the date and
// time as "yymmddhhnnss", with "-2", "-3", ... while another transaction
// holds it), the first validation steps of a save with their messages, the
// column widths the edits are held to, and the placeholder captions of the
// menu buttons, which are never stored as data. Nothing here touches a
// database or a screen.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <functional>
#include <vector>

// The widths of the FinanceTrans text columns the editors write.
inline constexpr int kTransactionRefWidth = 80;
inline constexpr int kItemReferenceWidth = 80;
inline constexpr int kCustomTextWidth = 80;
inline constexpr int kDescriptionWidth = 250;

// The reference of When: "yymmddhhnnss", hours 00 to 23.
QString ReferenceOfTime(TDateTime When);
// Base when Taken says no, else the first of Base + "-2", "-3", ... that
// is free.
QString FreeReference(const QString& Base, const std::function<bool(const QString&)>& Taken);

// The first validation steps of a save, in order.
enum class TTransCheck {
    Ok,
    NoReference,  // blank once characters below code 33 are trimmed
    NoLines,      // a grid editor without any line, deleted ones included
    NoDetails,    // no deleted stored line and no line with content
};
struct TTransCheckInput {
    QString Reference;
    bool HasGrid = false;
    int LineCount = 0;    // every line of the grid, deleted ones included
    int DetailCount = 0;  // deleted lines with a stored row + lines with content
};
TTransCheck CheckTransaction(const TTransCheckInput& Input);
// The Error message of a failed check (empty for Ok).
QString TransCheckMessage(TTransCheck Check);

// The message of a reference that another transaction's rows carry.
QString ReferenceTakenMessage();

// A menu button's caption as it is stored: empty while it shows its
// placeholder.
QString StoredMenuCaption(const QString& Caption, const QString& Placeholder);
// A stored caption as the button shows it: the placeholder for an empty
// text (and for the placeholder itself, which older saves stored).
QString ShownMenuCaption(const QString& Stored, const QString& Placeholder);

// What a member's save of its rows came to.
enum class TSaveOutcome {
    Saved,
    NotConnected,    // nothing written, nothing said
    Refused,         // Message says why; nothing written
    Vanished,        // a row to rewrite is gone; nothing written
    Failed,          // the database refused a write; rolled back
};
struct TSaveResult {
    TSaveOutcome Outcome = TSaveOutcome::Failed;
    QString Message;         // for Refused, Vanished and Failed
    int TransactionId = -1;  // the header's id after a save
    bool Created = false;    // the header row was appended
    bool Linked = false;     // the save added the pending link itself
    // Per line, its row's id after the save (0 for a line not written).
    std::vector<int> LineIds;
};
