// The canonical text dump of a formatted document: one line per style and per
// item, in a fixed order, so that two documents are equal exactly when their
// dumps are. Every round-trip test of the stored forms compares dumps.
//
// Layout (each line ends in "\n"; texts in double quotes with C escapes and
// every character outside printable ASCII as \u{XXXX} of its code point):
//   text-style N name="..." font="..." size=N color=#RRGGBB [flag words] [key=value...]
//   para-style N name="..." align=left|center|right|justify [key=value...]
//   list-style N name="..."   then   "  level K kind=... text=... ..."
//   sheet ...            the sheet-wide values
//   document ...         the document fields
//   then the items depth-first, two more spaces of indent per table level:
//   KIND [style=N] para=N [new-paragraph] [new-line] [page-break] [tag="..."]
//        [checkpoint="..."] [text="..."] [kind fields]
//   a table adds rows=R cols=C and one "cell R,C" line before each cell's items.
// Colours print as #RRGGBB, "none", or "sys:N" for a reference to system colour N.
// Picture and property bytes print as their size and the first 16 hex digits
// of their SHA-1.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QString>

QString dumpDocument(const RichDocument& document);

// A text in the dump's quoting: "..." with C escapes and \u{XXXX}.
QString dumpQuoted(const QString& text);
