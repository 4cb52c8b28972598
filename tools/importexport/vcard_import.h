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
    int Unreadable = 0;  // of them, cards unfinished or beyond the bounds
    QString Failure;     // why the first of the others could not be written
    bool Read = false;  // the file could be read at all
};

// The wizard's report: the contacts added, then each kind of skipped card
// with its reason.
QString VCardImportReport(const TVCardImportResult& Result);

// Imports FileName into FolderId. A card that cannot be written is skipped
// and counted; the rows written stay.
TVCardImportResult ImportVCardContacts(Tdm& Module, const QString& FileName, int FolderId);
