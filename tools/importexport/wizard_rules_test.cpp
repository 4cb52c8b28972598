// The wizard's plain rules: the step table's shape, the range captions of
// every kind and list state, the format lists and the extension
// replacement, and which choice buttons a user's rights enable.
#include "tools/importexport/wizard_rules.h"
#include "tools/importexport/wizard_steps.h"

#include <gtest/gtest.h>

#include <set>

// StepEntry is asked for each number from -1 to 75, which reaches past both ends of the table (0
// and 68), so an entry added or lost in the gaps, such as 4 to 8 or 65 to 67, shows up here.
TEST(WizardSteps, UnlistedStepsOnlyChangeTheState)
{
    // This set has to be edited together with StepEntry: a step that gains or loses an entry there
    // fails the loop until it is changed here too.
    const std::set<int> listed = {0, 1, 2, 3, 9, 10, 11, 12, 13, 14, 19, 20, 21, 22, 23, 24, 30, 32, 34, 36, 38, 40,
                                  42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 59, 60, 61, 62, 63, 64, 68};
    for (int step = -1; step <= 75; ++step)
        EXPECT_EQ(StepEntry(step, 0).Listed, listed.count(step) == 1) << step;
    // The finished page is the one entry that depends on the second argument: the step shown
    // before becomes its Back target, so coming from 62 leads back to 62, while Next goes to the
    // start at 0.
    EXPECT_EQ(StepEntry(1, 62).Back, 62);
    EXPECT_EQ(StepEntry(1, 62).Next, 0);
    // Step 62 has no case of its own in StepEntry. It is reached through the range 60 to 64 and
    // gets its header from ExportPageText, so these two checks cover that path.
    EXPECT_EQ(StepEntry(62, 0).Page, TWizardPage::tsGenExportFile);
    EXPECT_EQ(StepEntry(62, 0).Header, "Export of Contacts to a file. First choose the appropriate options. Click on "
                                       "Browse to choose a new file, then click on Start.");
    EXPECT_TRUE(StepEntry(45, 0).Header.startsWith("Import of Contacts from a file. First choose"));
    // Steps 20 and 22 are both second steps of an Outlook export with the same preparation, yet
    // only the appointments show the date panel.
    EXPECT_EQ(StepEntry(20, 0).FolderKind, 1502);
    EXPECT_TRUE(StepEntry(20, 0).DatePanelShown);
    EXPECT_FALSE(StepEntry(22, 0).DatePanelShown);
}

TEST(WizardSteps, RoadsThisSystemCannotTravel)
{
    // The ends of both Outlook ranges, 9 to 14 and 19 to 24.
    for (int step : {9, 14, 19, 24})
        EXPECT_TRUE(IsOutlookStep(step)) << step;
    // Step 35 has no entry in the table but still counts as a device step, because IsDeviceStep
    // tests the range 30 to 40 and does not look at the table.
    for (int step : {3, 30, 35, 40})
        EXPECT_TRUE(IsDeviceStep(step)) << step;
    // Mostly the neighbours just outside the ranges: 15, 18 and 25 for Outlook, 2, 29 and 41 for
    // the device. Step 2 stays out even though it shows the Outlook options page.
    for (int step : {0, 2, 15, 17, 18, 25, 29, 41, 42, 62})
        EXPECT_FALSE(IsOutlookStep(step) || IsDeviceStep(step)) << step;
}

TEST(WizardRules, RangeCaptions)
{
    // One row holds the input (step, record count, list state) and the expected caption and
    // enabled flag of three of the range choices.
    struct Case {
        int Step;
        int Count;
        TListState List;
        const char* All;
        bool AllEnabled;
        const char* Selected;
        bool SelectedEnabled;
        const char* Shown;
        bool ShownEnabled;
    };
    // In a list state such as {true, 3, 1} the 3 turns up in the shown caption and the 1 in the
    // selected caption. A count of 1 changes the wording to "The 1 Contact", and a count of 0
    // gives a caption without a number, disabled. Step 60 ignores the list state: with {true, 3,
    // 1} both list choices stay disabled. A filled list with nothing selected still gives "Only
    // The Selected 0 Contacts", disabled, whereas an empty list falls back to the captions without
    // numbers.
    const Case cases[] = {
        {60, 0, {}, "All Appointments", false, "Only The Selected Records", false, "Only The Shown Records", false},
        {60, 7, {true, 3, 1}, "All 7 Appointments", true, "Only The Selected Records", false,
         "Only The Shown Records", false},
        {62, 0, {}, "All Records", false, "Only The Selected Records", false, "Only The Shown Records", false},
        {62, 1, {}, "The 1 Contact", true, "Only The Selected Records", false, "Only The Shown Records", false},
        {62, 5, {true, 3, 1}, "All 5 Contacts", true, "Only The Selected Contact", true,
         "All 3 Contacts in the List Grid", true},
        {62, 5, {true, 1, 0}, "All 5 Contacts", true, "Only The Selected 0 Contacts", false,
         "The 1 Contact in the List Grid", true},
        {61, 2, {true, 4, 2}, "All 2 Tasks", true, "Only The Selected 2 Tasks", true, "All 4 Tasks in the List Grid",
         true},
        {61, 2, {true, 0, 0}, "All 2 Tasks", true, "Only The Selected Tasks", false, "Only The Shown Tasks", false},
        {63, 1, {}, "The 1 Resource", true, "Only The Selected Resources", false, "Only The Shown Resources", false},
        {64, 3, {}, "All 3 Messages", true, "Only The Selected Records", false, "Only The Shown Records", false},
        {68, 0, {}, "All Records", false, "Only The Selected Transactions", false, "Only The Shown Transactions",
         false},
    };
    for (const Case& c : cases) {
        const TRangeCaptions captions = RangeCaptions(c.Step, c.Count, c.List);
        // Adds the step and the count to the message of a failing check, since the checks below
        // run for every row.
        SCOPED_TRACE(testing::Message() << c.Step << " " << c.Count);
        EXPECT_EQ(captions.AllRecords.Caption, c.All);
        EXPECT_EQ(captions.AllRecords.Enabled, c.AllEnabled);
        EXPECT_EQ(captions.SelectedRecords.Caption, c.Selected);
        EXPECT_EQ(captions.SelectedRecords.Enabled, c.SelectedEnabled);
        EXPECT_EQ(captions.ShownRecords.Caption, c.Shown);
        EXPECT_EQ(captions.ShownRecords.Enabled, c.ShownEnabled);
        // This caption depends on the step alone, so it is worked out here and has no column in
        // the table.
        EXPECT_EQ(captions.SpecificFolder.Caption, c.Step == 60 ? "All Appointments for a Specific Resource"
                                                                : "All Records in a Specific Folder:");
    }
}

TEST(WizardRules, FormatsAndExtensions)
{
    // An ASSERT, because the next lines index the second format and must not run on a shorter
    // list.
    ASSERT_EQ(ExportFormats(64).size(), 2u);
    EXPECT_EQ(ExportFormats(64)[1].Name, "MailBox");
    EXPECT_EQ(ExportFormats(64)[1].Extension, ".mbx");
    EXPECT_EQ(ExportFormats(60)[1].Extension, ".ics");
    EXPECT_EQ(ExportFormats(62).size(), 1u);
    // Step 65 lies in the gap between 64 and 68 that StepEntry does not list either, and it offers
    // no formats.
    EXPECT_TRUE(ExportFormats(65).empty());
    // Only the last extension of the file name is replaced: a dot in a directory name does not
    // count, a leading dot belongs to the name, and "out.tar.gz" loses just ".gz". A name without
    // an extension gets the new one appended.
    const std::pair<const char*, const char*> names[] = {
        {"/tmp/out.eml", "/tmp/out.mbx"},     {"/tmp/out", "/tmp/out.mbx"},
        {"/tmp/a.b/out", "/tmp/a.b/out.mbx"}, {"/tmp/.hidden", "/tmp/.hidden.mbx"},
        {"out.tar.gz", "out.tar.mbx"},
    };
    for (const auto& [before, after] : names)
        EXPECT_EQ(ReplaceFileExtension(before, ".mbx"), after) << before;
    // An empty name stays empty and does not become a bare ".csv".
    EXPECT_EQ(ReplaceFileExtension("", ".csv"), "");
    EXPECT_EQ(ExportFileFilter(64), "EML Message files(*.eml)|*.eml|Generic MailBox data files (*.mbx)|*.mbx");
}

TEST(WizardRules, ChoiceButtonsFollowRightsAndWhatThisSystemOffers)
{
    // Builds the rights check that ChoiceButtonEnabled asks. The inner lambda captures the set by
    // value because it is used after the parameter of the outer one has gone.
    const auto holding = [](std::set<int> Granted) { return [Granted](int p) { return Granted.count(p) == 1; }; };
    // Finds a button by its name on the page. A name that is not there is reported as a failure,
    // since a plain false would let a misspelt name pass the EXPECT_FALSE checks below.
    const auto enabled = [&](TChoicePage Page, const char* Name, std::set<int> Granted) {
        for (const TChoiceButton& button : ChoiceButtons(Page))
            if (QLatin1String(button.Name) == QLatin1String(Name))
                return ChoiceButtonEnabled(button, holding(Granted));
        ADD_FAILURE() << Name;
        return false;
    };
    // The three contact checks together show that both rights are needed: 2 with 13 enables the
    // button, 13 alone does not, and 14 does not stand in for 13.
    EXPECT_TRUE(enabled(TChoicePage::GenImport, "rbImportContactsFile", {2, 13}));
    EXPECT_FALSE(enabled(TChoicePage::GenImport, "rbImportContactsFile", {2, 14}));
    EXPECT_FALSE(enabled(TChoicePage::GenImport, "rbImportContactsFile", {13}));
    EXPECT_TRUE(enabled(TChoicePage::GenExport, "rbExportFinanceFile", {103, 14}));
    // Roads without a page, Outlook and the device stay off whatever the rights.
    for (const char* name : {"rbExportBookmarksFile", "rbExportScribeFile", "rbExportJournalFile",
                             "rbExportSpreadsheetFile"})
        EXPECT_FALSE(enabled(TChoicePage::GenExport, name, {4, 5, 7, 103, 14})) << name;
    // Rights 2 and 13 were enough for the file import of contacts above. Here the button stays off
    // even with 111 added.
    EXPECT_FALSE(enabled(TChoicePage::OutlookOptions, "rbImportOutlookContacts", {2, 13, 111}));
    EXPECT_FALSE(enabled(TChoicePage::PPCOptions, "rbExportPPCTasks", {3, 14, 112}));
    for (const TChoiceButton& button : ChoiceButtons(TChoicePage::OutlookOptions))
        EXPECT_EQ(UnavailableHint(TChoicePage::OutlookOptions, button), "Outlook is not available on this system.");
    for (const TChoiceButton& button : ChoiceButtons(TChoicePage::PPCOptions))
        EXPECT_EQ(UnavailableHint(TChoicePage::PPCOptions, button),
                  "Pocket PC devices are not available on this system.");
}
