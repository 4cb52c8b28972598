// The additional time zone of the day view's second time ruler. The
// setting "AdditionalTimeZone" keeps an index into the time-zone list of
// the program's first platform (its zones ordered by their offsets); this
// table turns each index into a zone of the system's time-zone database,
// so the ruler follows that zone's own rules (summer time included)
// through QTimeZone. Index 30, the stored default, is Greenwich Mean Time
// (London); an index outside the table falls back to UTC.
#pragma once

#include "base/datetime/datetime.h"

#include <QByteArray>

// The table's length.
int AdditionalTimeZoneCount();
// The zone's IANA id for a stored index; "UTC" outside the table.
QByteArray AdditionalTimeZoneId(int Index);
// The minutes the zone of Index stands ahead of the local zone at the
// local moment At (negative: behind).
int AdditionalTimeZoneOffsetMinutes(int Index, TDateTime At);
// The same for a zone id, for tests and the ruler.
int TimeZoneOffsetMinutes(const QByteArray& ZoneId, TDateTime At);
