// The kinds of item at either end of a Links row (TLinkItemType) and what
// each kind means: the name a question uses for it, the folder type its rows
// show, the header a related-links list files it under, and the rule that
// turns a chosen item's folder type into a link type. Plain data shared by
// the data module's link members (app/datamodule/dm_links.cpp) and the
// related-links list (related_links_list.h); nothing here touches a table.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <cstdint>

using TLinkItemType = int32_t;

enum : TLinkItemType {
    ltNote = 1000,
    ltContact = 2000,
    ltAppointment = 3000,
    ltTask = 4000,
    ltMindMap = 5000,
    ltJournal = 6000,
    ltPlanner = 7000,
    ltAppointmentFolder = 9000,
    ltPlannerFolder = 12000,
    ltPlannerEvent = 13000,
    ltMindMapBlock = 20000,
    ltBookmark = 31000,
    ltMail = 51000,
    ltFile = 60000,
    ltDiskFolder = 61000,
    ltResource = 71000,
    ltFinanceTransaction = 81000,
    ltSpreadsheet = 82000,
};

// One link type: its name in "Would you like to link the new ..." (empty
// for the types no question names) and the folder type of its item (0 for
// files, disk folders and the two folder types).
struct TLinkTypeInfo {
    TLinkItemType Code;
    const char* QuestionName;
    int FolderType;
};

// The entry of Code, or null for a code that is no link type.
const TLinkTypeInfo* LinkTypeInfo(TLinkItemType Code);
// The question name of Code; empty for other codes.
QString LinkItemTypeName(TLinkItemType Code);
// The link type of an item chosen by its folder type (101 and 102 a
// journal entry, 201 and 202 a note, ...); 0 for a folder type that cannot
// be linked.
TLinkItemType LinkTypeOfFolderType(int FolderType);

// The header a related-links list files a link type under. Types that share
// a caption share one header in a list.
struct TRelatedLinkHeaderInfo {
    const char* Caption;
    int ImageIndex;   // into the data module's folder pictures
    int Section;      // the section its URL shows; -1 none
    int LinkId;       // -1, or -2 for "Contacts" and "Year Planners"
};

// The header of a link type; null for the types a list does not show
// (9000, 12000 and codes outside the table).
const TRelatedLinkHeaderInfo* RelatedLinkHeaderOf(TLinkItemType Code);
// The headers of the links that need no Links row.
const TRelatedLinkHeaderInfo& ContactsByMailHeader();  // "Contacts (related by Mail address)"
const TRelatedLinkHeaderInfo& MailReceivedHeader();    // "Mail Received"
const TRelatedLinkHeaderInfo& MailSentHeader();        // "Mail Sent"
const TRelatedLinkHeaderInfo& DirectTransactionsHeader();  // " Direct Transactions"

// The details text of a task row: "Task is Closed" when Done, else Status
// and, when a due date is set (above 1), its phrase for the whole days from
// Today's day to the due date's day (", Due today.", ", Due tomorrow.",
// ", Due in n days.", ", Due yesterday.", ", Overdue by n days.").
QString TaskStatusText(bool Done, const QString& Status, TDateTime DueDate, TDateTime Today);
