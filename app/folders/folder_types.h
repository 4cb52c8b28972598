// What a folder type code means. Every row of Folders carries a code
// (TFolderType) that decides the section that shows it, whether it is the
// section's top folder, an ordinary folder, a document (a folder row that is
// itself an item) or a special folder, its captions, its default picture in
// the folder image list, its section's top folder type and its default
// display style slot. The same codes name the item kinds of other tables
// (302 a task, 602 a contact, 1400 a mail message) for links, the full-text
// index and the choosers.
//
// The codes live in one table of data (folder_types.cpp); the lookups here
// and the data module's members over them (app/datamodule/dm_folders.cpp)
// only read it. A code that is not in the table is captioned "Item"/"Items"
// and has no picture (-1), no top folder (-1), style slot 0 and no name
// template.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

using TFolderType = int32_t;

// One code of the table. TreeText is what a navigator tree shows instead of
// the row's Name (null: the Name).
struct TFolderTypeInfo {
    TFolderType Code;
    const char* Section;
    const char* Role;
    const char* Singular;
    const char* Plural;
    const char* TreeText;
    int ImageIndex;
    TFolderType TopType;
    int StyleSlot;
};

// Every listed code, in ascending order.
std::span<const TFolderTypeInfo> FolderTypeTable();
// The entry of Code, or null for a code the table does not list.
const TFolderTypeInfo* FindFolderType(TFolderType Code);

// The Top, Image and Style columns; -1, -1 and 0 for an unlisted code.
TFolderType TopFolderTypeOf(TFolderType Code);
int FolderTypeImageIndex(TFolderType Code);
int FolderStyleSlotOf(TFolderType Code);
// The Singular or Plural caption; "Item" or "Items" for an unlisted code.
QString FolderTypeCaption(TFolderType Code, bool Plural);
// What a navigator tree shows for a row of Code named Name.
QString FolderTreeText(TFolderType Code, const QString& Name);

// The four sets of codes that take part in tree and chooser operations.
// A row may be dragged inside a navigator tree.
bool IsDraggableFolderType(TFolderType Code);
// A row's name may be edited in place; 1801 and 1901 only when Id is above 0.
bool IsRenamableFolderType(TFolderType Code, int Id);
// A row may be chosen as the destination in the folder chooser.
bool IsChoosableFolderType(TFolderType Code);
// A mail folder whose unread count a navigator tree shows.
bool ShowsUnreadCount(TFolderType Code);

// A section's deleted-items folder (5100 .. 5930 of the table).
bool IsDeletedItemsFolderType(TFolderType Code);
// A document type with a properties row: 102, 202, 402, 502 and 1740.
bool IsDocumentFolderType(TFolderType Code);

// The built-in new-folder name template of Code (a date-and-time format
// whose text stands between double quotes); empty for a type without one.
QString DefaultFolderNameTemplate(TFolderType Code);
// The settings key that replaces the template of Code ("DefNavName_..."),
// empty for the types whose template the settings file does not keep.
QString FolderNameTemplateKey(TFolderType Code);
// A new folder's name from Template: the first "ii" (case-sensitive)
// becomes Number, the result is formatted as a date-and-time format with the
// moment Now (quoted text copied, an empty format giving the short date and
// long time), then blanks and control characters are trimmed from both ends.
// The text stays UTF-16 throughout, so no character is lost.
QString MakeFolderName(const QString& Template, int Number, double Now);
// The name MakeFolderName gives Template with the lowest Number from 1 up
// that no name of Taken already has (letter case aside), so a new folder is
// never numbered past a gap or a name the user changed. A template without
// "ii" gives its one name whatever Taken holds.
QString FirstFreeFolderName(const QString& Template, const QStringList& Taken, double Now);
