// The index build's time estimate (see index_estimate.h).
#include "app/fulltext/index_estimate.h"

#include <algorithm>

QString IndexDurationText(qint64 DatabaseBytes)
{
    const qint64 seconds = std::max<qint64>(0, DatabaseBytes) / kIndexBytesPerSecond;
    if (seconds < 60)
        return QStringLiteral("less than a minute");
    if (seconds < 3600) {
        const qint64 minutes = (seconds + 59) / 60;
        return minutes == 1 ? QStringLiteral("about a minute") : QStringLiteral("about %1 minutes").arg(minutes);
    }
    const qint64 hours = (seconds + 3599) / 3600;
    return hours == 1 ? QStringLiteral("about an hour") : QStringLiteral("about %1 hours").arg(hours);
}
