// What the driver's commands of the item-section windows share (the
// bookmarks and resources windows, drive_bookmarks.cpp and
// drive_resources.cpp): the verbs that work alike on every window of the
// frame (sections/finance/frame/item_section_form.h).
//   add-folder NAME     "Add New Folder" beside the focused folder, NAME typed
//                       into its caption; "FOLDER <id>"
//   select-folder PATH  the folder of PATH selected; "SELECTED <id>"
//   select ID...        those items selected, the first focused; "SELECTED <n>"
//   view cards|list     "Card View" or "List View"; "VIEW cards|list"
//   comments TEXT       TEXT as the current item's comments, then "Save";
//                       "COMMENTS saved|unsaved"
//   card                the details view's text, "CARD <line>" a line
#pragma once

#include <QString>

#include <functional>

class TDriveContext;
class TItemSectionForm;

struct TDriveItemSection {
    const char* Command;                    // "bookmarks"
    const char* ItemWord;                   // "bookmark"
    std::function<int(int Id)> RowOfId;     // -1 when the item is not listed
    std::function<void(int Id)> ShowPreview;
};

// Splits Argument into its verb and the rest and runs a shared verb on
// Window. True when that is done (or the run failed, Window being null);
// False leaves the window's own verbs in Verb and Rest to the caller.
bool RunItemSectionCommand(TDriveContext& Context, TItemSectionForm* Window, const TDriveItemSection& Section,
                           const QString& Argument, QString& Verb, QString& Rest);

// One line per entry of Window's list in list order: "ENTRY <id>" and the
// texts of the shown columns from column 1 on, tab-separated.
void PrintItemEntries(TDriveContext& Context, TItemSectionForm& Window);

// The first word of Argument and the rest, trimmed.
void SplitDriveVerb(const QString& Argument, QString& Verb, QString& Rest);
