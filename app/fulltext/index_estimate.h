// How long a whole index build is likely to take, told to the user before
// it starts. The pass reads every item once, so its time follows the
// database file's size; the rate is a slow computer's, so the words err on
// the long side.
#pragma once

#include <QString>
#include <QtGlobal>

// The indexing rate the estimate assumes, in bytes of database per second.
inline constexpr qint64 kIndexBytesPerSecond = 512 * 1024;

// The time to allow for indexing a database of DatabaseBytes, as the words
// that follow "allow": "less than a minute", "about 3 minutes", "about 2
// hours" (whole minutes and hours, rounded up).
QString IndexDurationText(qint64 DatabaseBytes);
