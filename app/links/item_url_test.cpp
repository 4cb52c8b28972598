// Filling item link templates.
#include "app/links/item_url.h"

#include "base/datetime/datetime_format.h"

#include <gtest/gtest.h>

namespace {

// Checks filled templates for an appointment, a task and a journal entry while the program's
// default short date form is "dd/mm/yyyy", to show that link dates keep their dashes.
TEST(ItemUrl, PlaceholdersAreFilledIgnoringCaseAndDatesAreFixed)
{
    // The default settings are program-wide, so they are put back at the end for the tests that
    // follow.
    const TFormatSettings saved = DefaultFormatSettings();
    TFormatSettings british;
    british.shortDateFormat = "dd/mm/yyyy";
    SetDefaultFormatSettings(british);
    TItemUrlValues appointment;
    appointment.id = 7;
    appointment.startDate = 39481.6;  // 3 February 2008, 14:24
    appointment.resourceId = "2";
    EXPECT_EQ(FillItemUrlTemplate("calendar://~StartDateOnly~@~id~^~ResourceID~", appointment),
              "calendar://03-02-2008@7^2");
    TItemUrlValues task;
    task.id = 345;
    task.folder = 12;
    EXPECT_EQ(FillItemUrlTemplate("task://~FOLDER~/~Id~", task), "task://12/345");
    TItemUrlValues journal;
    journal.id = 9;
    journal.journalDate = 39481;
    EXPECT_EQ(FillItemUrlTemplate("journal://~JournalDate~@~id~", journal), "journal://03-02-2008@9");
    SetDefaultFormatSettings(saved);
}

} // namespace
