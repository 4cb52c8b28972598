// TRecentList: a most-recently-used list of the data module (recent
// databases, sender addresses, single-note files). Entry 0 is the newest.
// File lists keep full paths; the menus may show an entry without its folder
// and extension. The settings file keeps the entries (app_settings.h).
#pragma once

#include <QString>
#include <QStringList>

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
