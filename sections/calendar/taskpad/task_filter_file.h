// TTaskFilterFile: the named task filters of the calendar's resources, kept
// in "FilterSettings.ini" in the settings folder. Each resource has a
// section named by its ResourceID with "NumOfFilters" (the highest number
// given so far; numbers are never reused) and "SelectedFilter" (the filter
// the task pad uses, 0 none); each filter a section "Props-<n>-<ResourceID>"
// with "Section" (1: the calendar's task list; 2 and 3 are kept for others
// and never listed here), "Name" (empty: deleted) and the keys of
// TTaskFilterProps. The file is UTF-8; reading falls back to Windows-1252
// (TFastIniFile).
//
// Every write goes to the file at once (the filter dialog relies on it);
// a file that cannot be written throws EFileStreamError. A missing or
// unreadable file reads as empty. The task pad (calendar_task_pad.h) and the
// filter dialog (filter_tasks_form.h) are the callers.
#pragma once

#include "app/settings/database_state.h"

#include <QString>

#include <memory>
#include <vector>

class TFastIniFile;

// A filter the pad's menu and the dialog's tree list.
struct TTaskFilterEntry {
    int Number = 0;
    QString Name;
};

// The name of the filter every resource starts with.
inline const char* const kDefaultTaskFilterName = "All Open Tasks Due This Week";
// The highest number a filter of the list can have (the tree's group is 1000).
inline constexpr int kMaxTaskFilterNumber = 999;

class TTaskFilterFile {
public:
    // FileName empty: SettingsFile("FilterSettings.ini").
    explicit TTaskFilterFile(const QString& FileName = {});
    ~TTaskFilterFile();
    TTaskFilterFile(const TTaskFilterFile&) = delete;
    TTaskFilterFile& operator=(const TTaskFilterFile&) = delete;

    static QString DefaultFileName();
    // "Props-" + Number + "-" + ResourceID.
    static QString FilterSection(int Number, const QString& ResourceID);
    // The values a filter has for keys the file lacks: every date kind 0,
    // every status flag set, no folder, type, category or priority, no name.
    static TTaskFilterProps ReadDefaults();
    // The default filter: due this week, open, every status.
    static TTaskFilterProps DefaultFilter();

    int NumOfFilters(const QString& ResourceID);
    int SelectedFilter(const QString& ResourceID);
    void SetSelectedFilter(const QString& ResourceID, int Number);
    // The "Section" key of a filter (0 when absent).
    int FilterKind(int Number, const QString& ResourceID);
    QString FilterName(int Number, const QString& ResourceID);

    // The filter's keys read over ReadDefaults (the "Section" key is not
    // looked at).
    TTaskFilterProps ReadFilter(int Number, const QString& ResourceID);
    // Every key but "Section" written in the file's order, "Name" first.
    void WriteFilter(int Number, const QString& ResourceID, const TTaskFilterProps& Filter);

    // For a resource without filters ("NumOfFilters" 0 or absent): writes
    // "NumOfFilters" 1 and filter 1, the default filter. True when it did.
    bool EnsureDefaultFilter(const QString& ResourceID);
    // A new filter "New Filter" numbered NumOfFilters + 1; its number.
    int AddFilter(const QString& ResourceID);
    // Name := Text unless Text is blank; True when it was written.
    bool RenameFilter(int Number, const QString& ResourceID, const QString& Text);
    // The name emptied; the other keys stay.
    void DeleteFilter(int Number, const QString& ResourceID);

    // The resource's filters of the calendar's task list (Section 1) with a
    // name, numbers 1 .. NumOfFilters (at most 999), in number order.
    std::vector<TTaskFilterEntry> ListFilters(const QString& ResourceID);

private:
    void save();
    std::unique_ptr<TFastIniFile> FIni;
};
