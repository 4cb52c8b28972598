// TRecentList: a most-recently-used list of the data module (recent
// databases, sender addresses, single-note files). Entry 0 is the newest.
// File lists keep full paths; the menus may show an entry without its folder
// and extension. The settings file keeps the entries (app_settings.h).
// A database on a server stands in the recent databases as
// "mysql://USER@HOST:PORT/DATABASE" (never with a password), kept and shown
// as it is.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class TRecentList {
public:
    // maxLength: entries beyond it are dropped, oldest first. fileEntries:
    // entries are file paths, made absolute when added.
    TRecentList(int maxLength, bool fileEntries, bool hidePathExtension);

    int MaxLength() const { return maxLength_; }
    bool FileEntries() const { return fileEntries_; }
    // Menus show an entry without folder and extension.
    bool HidePathExtension = false;

    const QStringList& Items() const { return items_; }
    int Count() const { return int(items_.size()); }
    // Puts entry on top (a file entry as its absolute path); an equal entry
    // already in the list moves there instead of appearing twice. Blank
    // entries are ignored.
    void Add(const QString& entry);
    void Remove(const QString& entry);
    void Clear() { items_.clear(); }
    // The menu text of entry i: the entry, or with HidePathExtension the file
    // name without folder and extension.
    QString DisplayText(int i) const;

private:
    QString normalised(const QString& entry) const;

    int maxLength_;
    bool fileEntries_;
    QStringList items_;
};

// A server database of the recent databases list.
struct TServerDatabaseEntry {
    QString Host;
    int Port = 3306;
    QString User;
    QString Database;
};
QString ServerDatabaseEntryText(const TServerDatabaseEntry& Entry);
// True for an entry in the server form, well formed or not.
bool IsServerDatabaseEntry(const QString& Entry);
// The parts of a well-formed server entry (a host and a database name).
std::optional<TServerDatabaseEntry> ParseServerDatabaseEntry(const QString& Entry);
