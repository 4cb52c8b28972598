// TContactEditorLists: the seven choice lists of the contact editor and
// their files in the Defaults folder ("Contacts Name Prefix List.txt" and
// the others, read and written through app/settings/list_files.h). Each
// editor holds its own copies; at closing it writes only the lists it
// changed, merged with what the file holds at that moment, so editors open
// side by side never erase each other's entries.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

enum TContactListFile : int {
    clfFileAsFormats,
    clfNameSuffixes,
    clfNamePrefixes,
    clfPhoneLabels,
    clfURLLabels,
    clfEmailLabels,
    clfCustomFieldLabels,
    clfCount
};

// The file name of a list, in the Defaults folder.
QString ContactListFileName(TContactListFile List);
// The built-in entries (titles, suffixes and formats sorted, labels in their
// given order).
QStringList BuiltInContactList(TContactListFile List);

class TContactEditorLists {
public:
    // Each list from its file in Folder, sorted without regard to case; the
    // built-in list where the file is missing or unreadable.
    void Load(const QString& Folder);
    QStringList& operator[](TContactListFile List) { return FLists[size_t(List)]; }
    const QStringList& operator[](TContactListFile List) const { return FLists[size_t(List)]; }
    // The list differs from what Load gave it.
    bool Changed(TContactListFile List) const;
    // Writes every changed list into Folder (made when missing), in the
    // order of TContactListFile: the file's entries as they are now, less
    // the entries this editor removed, plus those it added (see
    // MergeContactList). False, with Error, at the first file that cannot be
    // written; the lists written before it stay written.
    bool Save(const QString& Folder, QString& Error);

private:
    std::array<QStringList, clfCount> FLists;
    std::array<QStringList, clfCount> FLoaded;
};

// Mine as edited from Loaded, merged into Current (the file's entries now):
// my entries that Current still holds or that I added, in my order, then
// the entries of Current that somebody else added (in neither Loaded nor
// Mine).
QStringList MergeContactList(const QStringList& Loaded, const QStringList& Mine, const QStringList& Current);
