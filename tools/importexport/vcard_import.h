// The wizard's import of contacts from vCard files: every card of the file
// (platform/vcard) becomes a new Contacts row in the chosen folder, its
// names, organisation, first three addresses (business, home, mailing),
// birthday, notes and the telephone, mail and URL lists built as the other
// contact imports build them.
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
