// The values a mail-merge template's fields take (merge_fields.h): the
// current time and date under "Sys.", and any column of the Contacts table
// for the row the table object stands on.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

class TVelmDBTable;

// "Sys.CurrentTime" (the short time format), "Sys.ShortDate" and
// "Sys.LongDate" (the short and long date formats) at Now; a column of
// Contacts as text: a date-time column as the short date followed by the
// short time when the value has a time of day, empty when it holds no date
// (1 or less); a memo column's whole text; any other name empty. The "Sys."
// names are compared exactly, column names without regard to case.
QString MergeFieldValue(const TVelmDBTable* Contacts, const QString& Field, TDateTime Now);
