// The contact a vCard gives the contact editor: the card's values
// (platform/vcard) laid out as the editor's record, so the window only fills
// its controls from it. Names, the formatted name as the full name, the
// organisation, the birthday, the first three addresses as business, home
// and other whatever their types, job title, profession, nickname, the
// telephone, mail and URL lists with their primaries, and the note lines.
// Nothing else of the card is used: the rest stays as a new contact has it.
#pragma once

#include "sections/contacts/editor/contact_record.h"

#include <QString>

struct TVCard;

struct TContactFromVCard {
    TContactRecord Record;  // Record.Body stays empty: the comments are plain text
    // The note lines, each ended by CR LF; empty without a note.
    QString Comments;
    // The card names a sort string (the File As rule asks only that).
    bool HasSortString = false;
};

// Several additional names and several nicknames are joined by one blank
// (the edits hold one line). Telephones are labelled by VCardTelephoneLabel,
// mail addresses "Mail " + i and URLs "URL " + j, counting every entry of the
// card, empty ones included; an entry without a value adds no row, and the
// first one with a value is the primary.
TContactFromVCard ContactFromVCard(const TVCard& Card);
