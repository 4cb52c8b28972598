// Reading and writing one contact through the data module's shared Contacts
// table object. Each call positions the object itself (locate by id, or
// append) and finishes its work before it returns, so editors open side by
// side never rely on where another left it.
//
// A write runs inside the data module's transaction. When the data front
// fails (an engine error, a server that answers no more), the row being
// written is cancelled, the transaction rolled back, and the failure's text
// handed back: the table object is browsing again and nothing was written.
#pragma once

#include "sections/contacts/editor/contact_record.h"

#include <QString>

class Tdm;

// The link a new contact gets at its first save: from the item (FromIdType,
// FromId) to the contact (ToIdType). Kind 0: none.
struct TContactLinkRequest {
    int Kind = 0;
    int FromIdType = 0;
    int FromId = 0;
    int ToIdType = 0;
};

// The row of ContactId exists (the table object is left on it). False too
// while the table object cannot be used.
bool ContactRowExists(Tdm& Module, int ContactId);
// Reads the row of ContactId into Record; False when it is gone.
bool LoadContactRecord(Tdm& Module, int ContactId, TContactRecord& Record);

enum class TContactSaveResult { Saved, NotConnected, RowGone, Failed };

// Writes Record (its texts cut to their columns first) as a new row
// (Record.Id below 0: Id := the row's id afterwards) or into the row of
// Record.Id. Saved: the full-text change of "Contacts" is marked; for a new
// row with a link request the link is written once and the related-links
// lists refreshed; with "IndexBuildMode" 1 the row is indexed (forced for an
// existing row). RowGone: the existing row was not found, nothing written.
// Failed: Error holds the engine's or the server's text, nothing written.
TContactSaveResult SaveContactRecord(Tdm& Module, TContactRecord& Record, const TContactLinkRequest& Link,
                                     QString& Error);
