// The templates of item links and how their placeholders are filled. Each
// placeholder ("~Folder~", "~id~", "~StartDateOnly~", "~ResourceID~",
// "~JournalDate~") is replaced wherever it occurs, ignoring case. Dates are
// written "dd-mm-yyyy" (LinkDateText), whatever the locale. The data module
// (dm_item_url.cpp) picks the template of the current section and reads the
// values from the item's row.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <optional>

struct TItemUrlValues {
    int id = 0;
    std::optional<int> folder;
    std::optional<TDateTime> startDate;  // "~StartDateOnly~": its day
    std::optional<QString> resourceId;
    std::optional<TDateTime> journalDate;  // "~JournalDate~": its day
};

// Template with the placeholders that Values gives replaced.
QString FillItemUrlTemplate(const QString& Template, const TItemUrlValues& Values);
