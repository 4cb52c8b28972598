// The task editor's sound choices without a window: the history of chosen
// sounds (at most 20, the most recent first, kept in section
// "TaskEditorForm" as "mruAlarm0".. and "mruAlarms.Count") and the ".wav"
// files of the program's "Sounds" folder that the sound menu offers beside
// it.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

inline constexpr int kTaskSoundHistoryMax = 20;

class TTaskSoundHistory {
public:
    const QStringList& Entries() const { return FEntries; }
    // Puts Path on top (moving it there when it is in the list already),
    // keeping at most 20 entries. Nothing for an empty path.
    void Add(const QString& Path);
    void Clear() { FEntries.clear(); }
    // Rebuilds the list from the stored entries (entry 0 the most recent):
    // read from the highest index down, each added on top, so the order is
    // kept; empty entries and files that no longer exist are dropped.
    void Restore(const QStringList& Stored, const std::function<bool(const QString&)>& Exists);

private:
    QStringList FEntries;
};

// The ".wav" files of Folder (case of the extension ignored) that are not in
// History, sorted by path.
QStringList SoundFolderFiles(const QString& Folder, const QStringList& History);
// The caption of a sound: its file name without extension.
QString SoundCaption(const QString& Path);
