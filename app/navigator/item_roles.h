// The roles every list of a section and the navigator tree answer beside
// Qt's own. A section's item list gives each row's item id (the TaskEvents,
// Contacts, Bookmarks, Resources, Vault, EmailList or FinanceTrans id) under
// kItemIdRole, so the locate walks (locate.h) find a row by id in any list
// without knowing its record. The navigator tree gives a node's folder id
// under the same role.
#pragma once

#include <Qt>

// The row's item id (an int); a row without one answers an invalid value.
constexpr int kItemIdRole = Qt::UserRole + 64;
// The navigator tree's static text (after the caption, in its own colour).
constexpr int kStaticTextRole = Qt::UserRole + 65;
// The colour of the static text (a QColor).
constexpr int kStaticTextColorRole = Qt::UserRole + 66;
// The flag marker before the picture (a QIcon; none when invalid).
constexpr int kStateImageRole = Qt::UserRole + 67;
// The folder type of a navigator node (an int).
constexpr int kFolderTypeRole = Qt::UserRole + 68;
// A cell's text as a list export writes it, where it differs from what the
// list shows (the task lists pad their cells with a blank on screen).
constexpr int kListExportTextRole = Qt::UserRole + 69;
