// The resource record (one row of Resources) as plain rules that the
// resources window, the resource editor and the sign-in share: the kinds of
// resource with their captions and icons, the sign-in statuses with their
// texts, the rights of a sign-in user by section with their captions, the
// stored forms of the rights block (ItemSettings), of the accessible folders
// (FolderSettings), of the accessible calendars (TimeBlockLinks) and of the
// working times, and the database-wide sign-in values.
//
// The rights block and the folder list are the sign-in's own forms
// (app/users/permissions.h); this file adds what the editor needs beside
// them: setting one right in a block while every reserved byte stays as it
// was read, and the folder list without its closing -1.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// ---- The section.
inline constexpr int kResourcesSection = 13;
inline constexpr int kResourceTopFolderType = 1500;
inline constexpr int kResourceFolderType = 1501;
inline constexpr int kResourceTopFolderImage = 40;
inline constexpr int kResourceFolderImage = 41;
inline constexpr int kResourceLinkType = 71000;
inline constexpr char kResourceTopFolderName[] = "Resources";

// Rights of the section.
inline constexpr int kAccessResources = 12;
inline constexpr int kAccessResourcesRoot = 90;
inline constexpr int kAddResources = 25;
inline constexpr int kEditResources = 26;
inline constexpr int kDeleteResources = 27;

// ---- Kinds (ItemType).
inline constexpr int kResourcePerson = 0;
inline constexpr int kResourceProduct = 20;
inline constexpr int kResourceService = 30;

struct TResourceKind {
    int ItemType;
    const char* Caption;  // "Person/User"
    int ImageIndex;       // into the data module's image list
};
// The three kinds in the editor's order.
const std::vector<TResourceKind>& ResourceKinds();
// The kind of ItemType, or null for a value that has none (it survives a
// save unchanged but has no caption, icon or pages).
const TResourceKind* ResourceKindOf(int ItemType);

// ---- Sign-in status (Status).
inline constexpr int kStatusNoSignIn = 0;
inline constexpr int kStatusAdministrator = 1;
inline constexpr int kStatusManager = 2;
inline constexpr int kStatusRestricted = 3;

struct TResourceStatus {
    int Value;
    const char* Choice;       // "DB Administrator"
    const char* Description;  // "Access to everything."
    const char* ListText;     // the resources list's text ("Administrator"), empty for none
};
const std::vector<TResourceStatus>& ResourceStatuses();
// The list column's text of Status: "Administrator", "Manager", "Sign-In";
// empty for anything else.
QString ResourceStatusListText(int Status);

// ---- Rights (ItemSettings).
struct TResourceRight {
    const char* Section;  // "Database", "General", "Calendar", ...
    int Code;             // 1 .. 113
    const char* Caption;  // "Import"
};
// Every right of the rights list by section, in the editor's order. Codes
// 91, 94, 95, 96, 98 and 100 have none.
const std::vector<TResourceRight>& ResourceRights();
// The right of Code, or null.
const TResourceRight* ResourceRightOf(int Code);

inline constexpr int kItemSettingsSize = 308;
// Whether right Code is granted in a stored block: only a block of exactly
// 308 bytes grants anything.
bool ItemSettingsGrants(const QByteArray& Block, int Code);
// The block a save writes: Stored when it is 308 bytes (reserved bytes kept
// as read), else a new zero block; then byte 3 + Code set for each right.
// Codes outside the rights table are left as they are.
QByteArray WriteItemSettings(const QByteArray& Stored, const QList<int>& Granted, const QList<int>& Refused);

// ---- Accessible folders (FolderSettings).
// The ids above 0 in stored order; values below 1 are dropped and a block
// of 3 bytes or fewer is empty.
QList<int> ReadFolderSettings(const QByteArray& Stored);
// Each id above 0 as 32-bit little-endian, then -1.
QByteArray WriteFolderSettings(const QList<int>& Ids);

// ---- Accessible calendars (TimeBlockLinks).
// The ResourceIDs, one a line; empty lines are passed over.
QStringList ReadTimeBlockLinks(const QString& Stored);
// Each ResourceID followed by CR LF.
QString WriteTimeBlockLinks(const QStringList& ResourceIds);

// ---- Working times (Mon_DayBegins .. Sun_DayEnds).
// A time of day as the stored day fraction with no date part (08:30 is
// 0.354166...): Hours 0 .. 23, Minutes 0 .. 59.
double WorkingTimeValue(int Hours, int Minutes);
// The time of day of a stored value, its date part (if any) dropped.
double WorkingTimeOfDay(double Stored);
// The seven weekdays' column names, Monday first: "Mon_IsWorkDay",
// "Mon_DayBegins", "Mon_DayEnds" for Day 0.
QString WorkDayColumn(int Day);
QString DayBeginsColumn(int Day);
QString DayEndsColumn(int Day);

// ---- Database-wide sign-in values (Tdm.ReadDBValue / WriteDBValue).
inline constexpr char kDbModeKey[] = "dbmode";
inline constexpr char kDbAdminUserKey[] = "dbau";
inline constexpr char kDbAdminPasswordKey[] = "dbap";
inline constexpr char kDbModeSignIn[] = "signin";
