// Which records of a kind the signed-in user may export: the rule behind
// "All Records". A user holding the section's view-all right (or an
// administrator) sees every record; any other user the records in the
// folders the navigator shows them (their allowed folders, what lies below
// them and the section's fixed-type folders), never the top folder's own
// records. Appointments have no folders: a user sees those without a
// resource, of their own resource and of the calendars they work with.
#pragma once

#include "app/folders/folder_visibility.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class TVelmDB;
struct TExportKind;

struct TExportViewer {
    TFolderViewer Folders;       // administrator flag, permissions, allowed folders
    QString ResourceID;          // the user's own calendar
    QStringList Calendars;       // the calendars the user works with
};

class TRecordScope {
public:
    // Reads what it needs of Folders once. The engine's errors reach the
    // caller.
    TRecordScope(TVelmDB& Database, const TExportKind& Kind, const TExportViewer& Viewer);

    // True when every record counts (no filtering needed).
    bool Everything() const { return FEverything; }
    // Whether a record of the folder (folder kinds) counts.
    bool FolderVisible(int FolderId) const;
    // Whether an appointment of the resource counts.
    bool ResourceVisible(const QString& ResourceID) const;

private:
    bool FEverything = false;
    bool FAppointments = false;
    QSet<int> FFolders;
    QSet<QString> FResources;
};

// The user who is signed in to the data module, as a viewer.
class Tdm;
TExportViewer ExportViewerOf(const Tdm& Module);
