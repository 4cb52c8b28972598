// The two sender lists of the spam checks: the whitelist of senders whose
// mail is never taken for spam (and whose web pictures the preview may show)
// and the blacklist of senders whose mail always is. Each is kept in
// "whitelist.txt" / "blacklist.txt" of the data files folder, one address a
// line. The receive thread looks senders up while the mail window adds and
// removes them, so every call takes the list's own lock; no reference into
// the list ever leaves it.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>

namespace mail {

class TAddressList {
public:
    TAddressList() = default;
    TAddressList(const TAddressList&) = delete;
    TAddressList& operator=(const TAddressList&) = delete;

    // The position of the entry equal to Address without regard to letter
    // case (the whole entry, no part of it); -1 for an empty address or one
    // not in the list.
    int IndexOf(const QString& Address) const;
    bool Contains(const QString& Address) const { return IndexOf(Address) >= 0; }
    // Appends Address (trimmed). False, nothing changed, when it is empty or
    // already in the list in any letter case.
    bool Add(const QString& Address);
    // Removes the entry equal to Address (any letter case). False when there
    // was none.
    bool Remove(const QString& Address);
    // The entries in their order, as a copy.
    QStringList Entries() const;
    int Count() const;
    // The list replaced by Entries, blank lines and later duplicates left out.
    void Assign(const QStringList& Entries);

    // Reads the list from Path (see app/settings/list_files.h). False, the
    // list untouched, when the file cannot be read.
    bool LoadFromFile(const QString& Path);
    // Writes the whole list to Path, atomically. False with Error otherwise.
    bool SaveToFile(const QString& Path, QString& Error) const;

private:
    static QString keyOf(const QString& Address) { return Address.trimmed().toCaseFolded(); }
    void rebuildIndex();

    mutable std::mutex FLock;
    QStringList FEntries;
    QHash<QString, int> FIndex;  // folded entry -> position in FEntries
};

}  // namespace mail
