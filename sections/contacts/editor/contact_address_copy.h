// The address pages' "Copy Full Address" and "Paste Address" texts: an
// address as the clipboard text other programs take (the five fields one a
// line), and an address made from the lines another program copied (read
// from the last line upwards into country, postal code, state and city, the
// lines above forming the street).
#pragma once

#include "sections/contacts/editor/contact_record.h"

#include <QString>

// Street, city, state, postal code and country joined by CR LF (the
// street's own line breaks as CR LF too).
QString AddressClipboardText(const TContactAddress& Address);

// The address of Text's lines (ending at CR LF, CR or LF; a final line end
// adds no line), taken from the last line upwards: each goes to the first
// empty one of country, postal code, state and city (an empty line leaves
// that field empty, so the next line takes it); once all four hold text,
// each further line goes in front of the street, so the top lines form the
// street in their order (CR LF between them, empty lines kept).
TContactAddress AddressFromLines(const QString& Text);

// Whether the clipboard's Text is still the one Copied put there (line ends
// of either kind compare alike, as the clipboard may change them).
bool IsCopiedAddressText(const QString& Text, const QString& Copied);
