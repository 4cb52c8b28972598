// The mail tool's commands over the message list's views: the rows the list
// keeps for a date filter tab on a given day, and the groups the list makes
// when grouped by a column. Both run the mail window's own loader and
// grouping (sections/mail/window/mail_rows.h, mail_grouping.h).
#pragma once

#include <QString>

class Tdm;

namespace mailtool {

// One JSON line per row the list loads for folder type FolderType (0 or
// 1300: the top folder, without Deleted and Spam) under date tab Tab on the
// day Today ("YYYY-MM-DD"; the test clock is set to it). 0 when done, 2 for
// a bad day.
int ListByDate(Tdm& Module, int FolderType, int Tab, const QString& Today);

// One line per group of the list of FolderType grouped by Column (a column
// number or caption): its header text, a TAB, its number of messages, in
// the order the list shows them (sorted on "Date Sent"). 2 for a bad column.
int Groups(Tdm& Module, const QString& Column, int FolderType);

}  // namespace mailtool
