// The recent lists of the data module (see recent_list.h).
#include "app/settings/recent_list.h"

#include <QFileInfo>

TRecentList::TRecentList(int maxLength, bool fileEntries, bool hidePathExtension)
    : HidePathExtension(hidePathExtension), maxLength_(maxLength), fileEntries_(fileEntries)
{
}

QString TRecentList::normalised(const QString& entry) const
{
    return fileEntries_ ? QFileInfo(entry).absoluteFilePath() : entry;
}

void TRecentList::Add(const QString& entry)
{
    if (entry.trimmed().isEmpty())
        return;
    const QString item = normalised(entry);
    items_.removeAll(item);
    items_.prepend(item);
    while (items_.size() > maxLength_)
        items_.removeLast();
}

void TRecentList::Remove(const QString& entry)
{
    items_.removeAll(normalised(entry));
}

QString TRecentList::DisplayText(int i) const
{
    const QString& item = items_.at(i);
    return HidePathExtension ? QFileInfo(item).completeBaseName() : item;
}
