// TTaskNodeData: the record behind every row of the tasks window's list, one
// TaskEvents row as the list shows it (task_rows.h reads it). A group row
// carries the same record with Id kGroupRowId and the display fields of the
// first task that opened the group. Other code relies on Id coming first:
// the row's item id (the navigator's drop, the locate walks).
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

inline constexpr int kGroupRowId = -2;

struct TTaskNodeData {
    int Id = 0;
    int ParentId = 0;
    int FolderId = 0;
    QString FolderName;  // cached caption of the task's folder
    bool FolderNameLoaded = false;
    int TypeId = 0;
    int CategoryId = 0;
    QString ResourceID;
    QString ResourceName;
    QString EventID;
    QString Subject;
    QString Status;
    QString Priority;
    TDateTime StartDate = 0;
    TDateTime DueDate = 0;
    double PercentComplete = 0;
    TDateTime ReminderDate = 0;
    QString FlagName;  // cached; looked up again while empty
    int FlagId = 0;
    TDateTime CompletedDate = 0;
    TDateTime LastActivityDate = 0;
    TDateTime ReviewDate = 0;
    TDateTime TickleDate = 0;
    QString WorkTime;
    QString TimeSpent;
    int BackColor = 0;
    int FontColor = 0;
    QString FontStyle;
    int FontSize = 0;
    bool Done = false;
    QString Attachments;
    bool HasAttachments = false;

    bool IsGroup() const { return Id == kGroupRowId; }
};
