// The fixed tables of the "Choose an item" dialog, as plain code: its
// eleven sections (button, code, access right, instruction), the slot each
// folder type remembers its last chosen node in, which kinds of tree nodes
// and list rows can be chosen, the view-all right of a section's top
// folder, the quick find's fields and rule, and the one builder of an
// item's internal link from its kind and row.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

struct TChooserSection {
    const char* Caption;
    int Code;        // the folder type of the section's top folder
    int Permission;  // the section's access right
    const char* Header;
};

inline constexpr int kChooserSectionCount = 11;
inline constexpr int kChooserSlotCount = 12;

// In button order.
const std::array<TChooserSection, kChooserSectionCount>& ChooserSections();
// The section of Code, or null.
const TChooserSection* ChooserSectionOf(int Code);
// The instruction shown above the buttons (Code 0: no section yet).
QString ChooserHeaderText(int Code);
QString ChooserDefaultHeading();

// The LastFolderIds slot (0 .. 11) of a folder type or record kind.
int SectionSlotOfFolderType(int FolderType);

// What selecting a tree node of a type does.
enum class TChooserNodeUse {
    Document,  // 102, 202, 1740: chosen, with the document preview
    Details,   // 201, 302, 401, 602, 1750: chosen, its details shown
    Listing,   // a folder whose records fill the list
    None,      // nothing to choose
};
TChooserNodeUse ChooserNodeUseOf(int FolderType);
// The record kinds a list row can be chosen as.
bool IsChoosableRecordKind(int Kind);
// The section top folders whose list holds the records of every folder;
// their view-all right (0 for any other type).
bool IsListingTopFolder(int FolderType);
int ViewAllPermissionOf(int TopFolderType);
// Nodes of these types never show an expand button.
bool NeverExpands(int FolderType);

// ---- Links
// The columns a link is filled from, read from the row with the chosen id.
struct TLinkRowValues {
    QString Folder;        // the row's folder, mind map or planner id as text
    double Date = 0;       // the journal page's CreationDate or the appointment's StartDate
    QString ResourceID;    // the appointment's resource
};
// Reads the row with Id of Table: Folder from FolderColumn, Date from
// DateColumn and, for DayViewEvents, the ResourceID (an empty column name
// reads nothing). False when there is no such row.
using TLinkRowReader = std::function<bool(const char* Table, const char* FolderColumn, const char* DateColumn, int Id,
                                          TLinkRowValues& Values)>;
// The internal link of the item of Kind and Id: empty when the kind has no
// link, and empty when its row cannot be found (a link that would lead
// nowhere). Dates are written in the short date format.
QString BuildItemLink(int Kind, int Id, const TLinkRowReader& Reader);
// Text with every occurrence of Placeholder, matched ignoring case,
// replaced by Value.
QString ReplacePlaceholder(const QString& Text, const QString& Placeholder, const QString& Value);

// ---- Quick find
enum TQuickFindOperator { qfStartsWith = 0, qfContains = 1, qfEndsWith = 2 };
QStringList QuickFindOperators();
// The "Search in" entries of a section (empty: the find is disabled) and
// the one chosen at first.
QStringList QuickFindFields(int Code);
int QuickFindDefaultField(int Code);
// Whether a field entry searches nothing (left open for these sections).
bool QuickFindFieldSearchesNothing(int Code, int Field);
// Term found in Text by Operator, ignoring case; for "Ends with" the first
// occurrence is the one that must end the text.
bool QuickFindMatches(const QString& Text, const QString& Term, int Operator);
