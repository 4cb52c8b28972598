// The Outlook layer (see outlook.h).
#include "platform/outlook/outlook.h"

QString OutlookUnavailableText()
{
    return QStringLiteral("Outlook is not available on this system.");
}

bool OutlookAvailable()
{
    return false;
}
