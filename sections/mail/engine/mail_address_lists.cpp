/*
 * Keeps addresses in the order they were added, with a hash from the folded address to its
 * position for quick look-ups. The entries and the hash change together under one lock, so a
 * reader on another thread never sees them disagree. File access happens outside that lock:
 * loading hands finished lines to Assign, and saving writes a copy.
 */
#include "sections/mail/engine/mail_address_lists.h"

#include "app/settings/list_files.h"

namespace mail {

int TAddressList::IndexOf(const QString& Address) const
{
    const QString key = keyOf(Address);
    if (key.isEmpty())
        return -1;
    std::lock_guard guard(FLock);
    const auto found = FIndex.constFind(key);
    return found == FIndex.constEnd() ? -1 : found.value();
}

bool TAddressList::Add(const QString& Address)
{
    const QString entry = Address.trimmed();
    const QString key = keyOf(entry);
    if (key.isEmpty())
        return false;
    std::lock_guard guard(FLock);
    if (FIndex.contains(key))
        return false;
    FIndex.insert(key, int(FEntries.size()));
    FEntries.append(entry);
    return true;
}

bool TAddressList::Remove(const QString& Address)
{
    const QString key = keyOf(Address);
    if (key.isEmpty())
        return false;
    std::lock_guard guard(FLock);
    const auto found = FIndex.constFind(key);
    if (found == FIndex.constEnd())
        return false;
    FEntries.removeAt(found.value());
    // Later entries have moved down by one: after position 1 of three is removed, the old position
    // 2 is 1.
    rebuildIndex();
    return true;
}

QStringList TAddressList::Entries() const
{
    std::lock_guard guard(FLock);
    QStringList copy = FEntries;
    // Forces a copy while the lock is held, so the caller shares no buffer with FEntries.
    copy.detach();
    return copy;
}

int TAddressList::Count() const
{
    std::lock_guard guard(FLock);
    return int(FEntries.size());
}

void TAddressList::Assign(const QStringList& Entries)
{
    // Built aside, so look-ups wait only for the two moves.
    QStringList kept;
    QHash<QString, int> index;
    for (const QString& line : Entries) {
        const QString key = keyOf(line);
        if (key.isEmpty() || index.contains(key))
            continue;
        index.insert(key, int(kept.size()));
        kept.append(line.trimmed());
    }
    std::lock_guard guard(FLock);
    FEntries = std::move(kept);
    FIndex = std::move(index);
}

// The caller must hold FLock; locking a std::mutex twice on one thread is not allowed.
void TAddressList::rebuildIndex()
{
    FIndex.clear();
    for (int i = 0; i < FEntries.size(); ++i)
        FIndex.insert(keyOf(FEntries[i]), i);
}

bool TAddressList::LoadFromFile(const QString& Path)
{
    QStringList lines;
    if (!ReadListFile(Path, lines))
        return false;
    Assign(lines);
    return true;
}

bool TAddressList::SaveToFile(const QString& Path, QString& Error) const
{
    return WriteListFile(Path, Entries(), Error);
}

}  // namespace mail
