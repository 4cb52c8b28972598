// The wizard's import of contacts from vCard files: every card of the file
// (platform/vcard) becomes a new Contacts row in the chosen folder, the
// row the contacts window's own vCard import makes of a card
// (sections/contacts/window/contact_vcard_card.h).
#pragma once

#include "platform/vcard/vcard_reader.h"

#include <QString>

class Tdm;

struct TVCardImportResult {
    int Added = 0;
    int Skipped = 0;  // cards that could not be read or written
    bool Read = false;  // the file could be read at all
};

// Imports FileName into FolderId. A card that cannot be written is skipped
// and counted; the rows written stay.
TVCardImportResult ImportVCardContacts(Tdm& Module, const QString& FileName, int FolderId);
