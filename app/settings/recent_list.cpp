// The recent lists of the data module (see recent_list.h).
#include "app/settings/recent_list.h"

#include <QFileInfo>
#include <QUrl>

namespace {
// Keeps a newest-first list without duplicates, and converts server databases to and from the URL
// text that stands for them in it. Add and Remove pass entries through the same normalising step,
// so a relative and an absolute path to one file match. IsServerDatabaseEntry looks only at the
// prefix and keeps server entries out of the file path handling.
const QString kServerScheme = QStringLiteral("mysql");
}

TRecentList::TRecentList(int maxLength, bool fileEntries, bool hidePathExtension)
    : HidePathExtension(hidePathExtension), maxLength_(maxLength), fileEntries_(fileEntries)
{
}

QString TRecentList::normalised(const QString& entry) const
{
    // As a file path, a server entry would be taken as relative and get the current folder put in
    // front.
    return fileEntries_ && !IsServerDatabaseEntry(entry) ? QFileInfo(entry).absoluteFilePath() : entry;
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
    // Only the last extension goes: "a.b.txt" shows as "a.b".
    return HidePathExtension && !IsServerDatabaseEntry(item) ? QFileInfo(item).completeBaseName() : item;
}

QString ServerDatabaseEntryText(const TServerDatabaseEntry& Entry)
{
    QUrl url;
    url.setScheme(kServerScheme);
    if (!Entry.User.isEmpty())
        url.setUserName(Entry.User);
    url.setHost(Entry.Host);
    url.setPort(Entry.Port);
    // The slash separates host and database; ParseServerDatabaseEntry takes it off again with
    // mid(1).
    url.setPath(QLatin1Char('/') + Entry.Database);
    return url.toString(QUrl::FullyEncoded);
}

bool IsServerDatabaseEntry(const QString& Entry) { return Entry.startsWith(kServerScheme + QStringLiteral("://")); }

std::optional<TServerDatabaseEntry> ParseServerDatabaseEntry(const QString& Entry)
{
    if (!IsServerDatabaseEntry(Entry))
        return std::nullopt;
    const QUrl url(Entry, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.password().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    TServerDatabaseEntry parsed;
    parsed.Host = url.host();
    // An entry without a port gets 3306, the usual MySQL port.
    parsed.Port = url.port(3306);
    parsed.User = url.userName();
    parsed.Database = url.path().mid(1);
    // The database must be a single name: "/a/b" leaves "a/b" and is refused.
    if (parsed.Database.isEmpty() || parsed.Database.contains(QLatin1Char('/')))
        return std::nullopt;
    return parsed;
}
