// The report settings file: the probe changes files written here and Python's
// configparser reads them back; the reading rules are checked directly.
#include "tools/reports/report_settings.h"

#include "base/datetime/datetime_format.h"
#include "foundation/dialogs/file_dialog.h"
#include "tools/reports/report_fields.h"
#include "tools/reports/report_test_support.h"

#include <QFileInfo>

namespace {

// Tests the settings file from both sides: what the commands write, read back by a foreign parser,
// and what the reading code makes of hand-written text. Two parameterised suites run probe
// commands on a file and compare one line printed by a Python script, one for changes to an
// existing file and one for the templates. The remaining tests compare probe output or call the
// functions directly. Tests that need a file make their own folder, so none depends on another.
// The text below, with report 2 hidden by its State and three columns in report 1, is the common
// starting point.
const QByteArray kThreeReports =
    "[ReportsConfig]\r\nNumOfReports=3\r\n"
    "[ReportsDefs_1]\r\nReportName=First\r\nReportTable=Contacts\r\nReportTitle=One\r\n"
    "NumOfColumns=3\r\n"
    "[ReportsDefs_1_Column_1]\r\nDataField=FileAs\r\nColumnTitle=Name\r\n"
    "[ReportsDefs_1_Column_2]\r\nDataField=CompanyName\r\nColumnTitle=Company\r\n"
    "[ReportsDefs_1_Column_3]\r\nDataField=Body\r\nColumnTitle=Notes\r\n"
    "[ReportsDefs_2]\r\nReportName=Second\r\nReportTable=Tasks\r\nState=x\r\n"
    "[ReportsDefs_3]\r\nReportName=Third\r\nReportTable=Tasks\r\nReportTitle=Three\r\n";

// One row of the first suite: starting text, commands, then a script and the line it must print.
struct FileCase {
    const char* Name;
    // Empty means that no file is written before the commands run, which is how the missing-file
    // case is made.
    QByteArray Before;
    // Run in order on the same file, so a later command sees what an earlier one saved.
    std::vector<QStringList> Commands;  // probe arguments after the command word and the file
    // The scripts use c as the parsed file and must print exactly what Expected holds.
    QString Script;                     // configparser checks, printing one line
    QString Expected;
};

class ReportSettingsFile : public testing::TestWithParam<FileCase> {};

TEST_P(ReportSettingsFile, ProbeChangesReadBackByConfigParser)
{
    const FileCase& test = GetParam();
    TReportFolder folder;
    if (!test.Before.isEmpty())
        folder.Write(test.Before);
    for (const QStringList& command : test.Commands) {
        // The file goes in second place: {"deletecolumn", "1", "2"} becomes deletecolumn, the
        // file, 1, 2. A row must therefore hold at least the command word.
        QStringList args{command.first(), folder.File()};
        args << command.mid(1);
        // A failed command doesn't end the test, so the comparison below still shows what the file
        // came to hold.
        EXPECT_EQ(RunReportProbe(args).ExitCode, 0) << args.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(ReadWithConfigParser(folder.File(), test.Script), test.Expected);
}

// The expected numbers follow from the common text: three reports, so the next is 4 although
// report 2 is hidden, and likewise column 4 after column 2 is deleted. The root case expects 7
// sections, one for the config, three for reports and three for columns, which shows that none was
// added. Name also becomes the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportSettingsFile,
    testing::Values(
        FileCase{"NewReportAfterAHiddenOneGetsFour", kThreeReports, {{"new", "Tasks"}},
                 "print(c['ReportsConfig']['NumOfReports'], c['ReportsDefs_4']['ReportName'])", "4 Tasks Report 4"},
        FileCase{"AColumnAddedAfterADeletedOneTakesTheNextNumber", kThreeReports,
                 {{"deletecolumn", "1", "2"}, {"addcolumn", "1"}},
                 "print(c['ReportsDefs_1']['NumOfColumns'], c.has_section('ReportsDefs_1_Column_4'), "
                 "c['ReportsDefs_1_Column_2']['State'])",
                 "4 True Deleted"},
        FileCase{"AConditionGetsOperatorThree", kThreeReports, {{"addcondition", "3"}},
                 "s = c['ReportsDefs_3_Condition_1']; "
                 "print(c['ReportsDefs_3']['NumOfConditions'], repr(s['FieldName']), s['ConditionOperator'])",
                 "1 '' 3"},
        FileCase{"ADuplicateCopiesTheDeletedColumnsToo", kThreeReports, {{"deletecolumn", "1", "2"}, {"duplicate", "1"}},
                 "print(c['ReportsConfig']['NumOfReports'], c['ReportsDefs_4']['ReportName'], "
                 "c['ReportsDefs_4_Column_2']['State'], c['ReportsDefs_4_Column_3']['DataField'])",
                 "4 First Deleted Body"},
        FileCase{"CreatingAtTheRootRaisesOnlyTheCount", kThreeReports, {{"new", "0"}},
                 "print(c['ReportsConfig']['NumOfReports'], c.has_section('ReportsDefs_4'), len(c.sections()))",
                 "4 False 7"},
        FileCase{"DeletingAReportWritesItsState", kThreeReports, {{"delete", "3"}},
                 "print(c['ReportsDefs_3']['State'], c['ReportsDefs_3']['ReportName'])", "Deleted Third"},
        FileCase{"AMissingFileComesIntoBeingWithTheFirstChange", QByteArray(), {{"new", "Contacts"}},
                 "print(c['ReportsConfig']['NumOfReports'], c['ReportsDefs_1']['ReportTable'])", "1 Contacts"}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.Name); });

// Four reasons for leaving a report out: report 2 has a State, report 4 spells its table in lower
// case, report 5 names an unknown table, and in the second listing report 1 lacks its right.
TEST(ReportSettingsList, HiddenUnknownAndRefusedReportsAreLeftOut)
{
    TReportFolder folder;
    // replace changes a QByteArray in place, so it works on a copy and the shared text stays as it
    // was. The count must be raised to 5, or reports 4 and 5 would be left out merely for lying
    // beyond it.
    folder.Write(QByteArray(kThreeReports).replace("NumOfReports=3", "NumOfReports=5") +
                 "[ReportsDefs_4]\r\nReportName=Lower\r\nReportTable=contacts\r\n"
                                 "[ReportsDefs_5]\r\nReportName=Safe\r\nReportTable=Vault\r\n");
    EXPECT_EQ(RunReportProbe({QStringLiteral("list"), folder.File()}).Lines(),
              QStringList({QStringLiteral("1\tFirst\tContacts\tOne"), QStringLiteral("3\tThird\tTasks\tThree")}));
    // Without the contacts right (2) only the tasks report stays.
    EXPECT_EQ(RunReportProbe({QStringLiteral("list"), folder.File(), QStringLiteral("--rights"), QStringLiteral("3")})
                  .Lines(),
              QStringList({QStringLiteral("3\tThird\tTasks\tThree")}));
}

// Covers order and deletion together, then requires the duplicate to list the same columns under
// the same numbers.
TEST(ReportSettingsList, ColumnsFollowTheirOrderAndADuplicateShowsTheSame)
{
    TReportFolder folder;
    // Column 1 gets order 3 and column 3 gets order 1. Column 2 has no order of its own and is
    // deleted next, so the expected sequence is 3, 1.
    folder.Write(QByteArray(kThreeReports)
                     .replace("ColumnTitle=Name\r\n", "ColumnTitle=Name\r\nDataFieldOrder=3\r\n")
                     .replace("ColumnTitle=Notes\r\n", "ColumnTitle=Notes\r\nDataFieldOrder=1\r\n"));
    ASSERT_EQ(RunReportProbe({QStringLiteral("deletecolumn"), folder.File(), QStringLiteral("1"), QStringLiteral("2")})
                  .ExitCode,
              0);
    // Kept in a variable because the copy's listing is compared with it below.
    const QStringList columns = RunReportProbe({QStringLiteral("columns"), folder.File(), QStringLiteral("1")}).Lines();
    EXPECT_EQ(columns, QStringList({QStringLiteral("3\tBody\tNotes"), QStringLiteral("1\tFileAs\tName")}));
    // Asserted, since the next listing asks for report 4 by number.
    ASSERT_EQ(RunReportProbe({QStringLiteral("duplicate"), folder.File(), QStringLiteral("1")}).Lines(),
              QStringList(QStringLiteral("DUPLICATE 4")));
    EXPECT_EQ(RunReportProbe({QStringLiteral("columns"), folder.File(), QStringLiteral("4")}).Lines(), columns);
}

TEST(ReportSettingsValues, ColoursFontsAndNumbersReadWithTheirDefaults)
{
    TReportFolder folder;
    // The column's section and its DataField key are in lower case, so finding them shows that
    // names match whatever their case. "green", "lots" and "$zz" are values that don't parse as
    // numbers.
    folder.Write("[ReportsDefs_1]\r\nTableBorderColor=$00EEEEEE\r\nReportBackgroundColor=green\r\n"
                 "TableCellPadding=lots\r\nLastRun=05-03-2026 14:30:15\r\nNumOfColumns=1\r\n"
                 "[reportsdefs_1_column_1]\r\ndatafield=FileAs\r\nLabelCellBackgroundColor=$000000FF\r\n"
                 "DataCellBackgroundColor=$zz\r\n");
    const TReportDefinition def = TReportSettings(folder.File(), folder.Data()).ReadDefinition(1);
    // 0xEEEEEE in decimal: 238 * 65536 + 238 * 256 + 238. It equals the default for a missing key,
    // but an unparsed value would give 0xC0C0C0, so this does show that the "$" form is read.
    EXPECT_EQ(def.TableBorderColor, 15658734);
    EXPECT_EQ(def.ReportBackgroundColor, kWhiteColor);
    EXPECT_EQ(def.TableCellPadding, 3);
    EXPECT_EQ(def.AfterEachRecord, QStringLiteral("Nothing"));
    EXPECT_EQ(def.Layout, QStringLiteral("Classic Table"));
    EXPECT_EQ(def.LeftMargin, 10);
    // Day 5 and month 3 would come out exchanged if the stored text were read month first.
    EXPECT_EQ(QString::fromStdString(FormatDateTime("dd-mm-yyyy hh:nn:ss", def.LastRun)),
              QStringLiteral("05-03-2026 14:30:15"));
    ASSERT_EQ(def.Columns.size(), 1u);
    EXPECT_EQ(def.Columns[0].DataField, QStringLiteral("FileAs"));
    // The lowest byte is red in 00BBGGRR, so $000000FF is pure red, 255.
    EXPECT_EQ(def.Columns[0].LabelCellBackgroundColor, 0xFF);
    EXPECT_EQ(def.Columns[0].DataCellBackgroundColor, kWhiteColor);
    // The key is absent, so the order falls back to the column number.
    EXPECT_EQ(def.Columns[0].DataFieldOrder, 1);

    // Checks both border fallbacks on one folder: first with no file at all, then with a key that
    // is present but unreadable.
    TReportFolder missing;
    EXPECT_EQ(TReportSettings(missing.File(), missing.Data()).ReadDefinition(1).TableBorderColor,
              kDefaultTableBorderColor);
    missing.Write("[ReportsDefs_1]\r\nTableBorderColor=grey\r\n");
    EXPECT_EQ(TReportSettings(missing.File(), missing.Data()).ReadDefinition(1).TableBorderColor,
              kUnreadableTableBorderColor);
}

// The first half makes the folder impossible to create, the second merely removes it; only the
// first may stop the change.
TEST(ReportSettingsValues, NothingIsWrittenWithoutTheReportsFolder)
{
    QTemporaryDir root;
    // The data folder's place is taken by a file, so "Reports" cannot be made.
    QFile blocker(root.path() + QStringLiteral("/Data Files"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The settings file lies outside the blocked folder, in a directory that can be written. That
    // way it is the folder check that prevents the file, not a bad file path.
    TReportSettings settings(root.path() + QStringLiteral("/elsewhere.ztr"), blocker.fileName());
    EXPECT_EQ(settings.NewReport(rpkContacts), 0);
    EXPECT_FALSE(QFileInfo::exists(settings.FileName()));

    TReportFolder folder;
    // The whole folder goes, so the change has to make it again and then starts numbering at 1.
    QDir(folder.Reports()).removeRecursively();
    TReportSettings made(folder.File(), folder.Data());
    EXPECT_EQ(made.NewReport(rpkTasks), 1);
    EXPECT_TRUE(QFileInfo(folder.Reports()).isDir());
}

// Every template of a kind, as configparser reads the new section.
struct TemplateCase {
    // Used twice, as the probe's argument and as the test's name.
    const char* Kind;
    // The report's keys joined by "|", then each column after a ";" with its four values joined by
    // commas. A "-" stands for a key that isn't in the file.
    QString Expected;
};

class ReportTemplates : public testing::TestWithParam<TemplateCase> {};

// Starts from an empty folder, so the new report is number 1 and the script can use fixed section
// names.
TEST_P(ReportTemplates, NewReportWritesTheKindsTemplate)
{
    TReportFolder folder;
    ASSERT_EQ(RunReportProbe({QStringLiteral("new"), folder.File(), QString::fromLatin1(GetParam().Kind)}).Lines(),
              QStringList(QStringLiteral("NEW 1")));
    // r.get(k, '-') makes an absent key visible, so a row also proves which keys the template
    // leaves out. The column loop follows the stored NumOfColumns and would raise an error if a
    // counted column had no section.
    const QString script = QStringLiteral(
        "r = c['ReportsDefs_1']\n"
        "keys = ['ReportName', 'ReportTable', 'ReportTitle', 'ReportSortColumn', 'ReportSortDirection',"
        " 'HeaderText', 'FooterText', 'StartOfReportText', 'EndOfReportText', 'NumOfColumns']\n"
        "out = ['|'.join(r.get(k, '-') for k in keys)]\n"
        "for i in range(1, int(r['NumOfColumns']) + 1):\n"
        "    s = c['ReportsDefs_1_Column_%d' % i]\n"
        "    out.append(','.join(s.get(k, '-') for k in ['ColumnTitle', 'DataField', 'ColumnWidth', 'ColumnAlign']))\n"
        "print(';'.join(out))\n");
    EXPECT_EQ(ReadWithConfigParser(folder.File(), script), GetParam().Expected);
}

// Header and footer together, with the separator between them, because both keys are written or
// left out as a pair.
const QString kHF = QStringLiteral("[CurrentDate] [CurrentTime] - [ReportTitle]|Page [PageNumber] of [PageCount]");

// One row for each template. With Journals the count is 0, so its line ends there without a ";"
// part; with Appointments the "-" after the sort column shows that no direction is written.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportTemplates,
    testing::Values(
        TemplateCase{"Contacts", "Contacts Report 1|Contacts|Contacts Report|FileAs|Ascending|" + kHF +
                                     "|-|-|1;Name,FileAs,165,Left"},
        TemplateCase{"Tasks", "Tasks Report 1|Tasks|Tasks Report|DueDate|Ascending|" + kHF +
                                  "|Tasks Report listing [Count] Tasks|Total number of tasks: [Count]|2;"
                                  "Subject,Subject,165,Left;DueDate,DueDate,85,Right"},
        TemplateCase{"Appointments", "Appointments Report 1|Appointments|Appointments Report|StartDate|-|" + kHF +
                                         "|-|-|3;Subject,Subject,165,Left;Start,StartDate,110,-;End,EndDate,110,-"},
        TemplateCase{"Vuzezu", "Vuzezu Notes 1|Vuzezu|Vuzezu Notes|Folders.Name|-|" + kHF +
                                   "|-|-|2;Name,Folders.Name,-,-;Creation Date,CreationDate,-,-"},
        TemplateCase{"Journals", "Journals Report 1|Journals|Journals Report|-|-|-|-|-|-|0"},
        TemplateCase{"Zire", "Bookmarks Report 1|Zire|Bookmarks Report|Title|-|-|-|-|-|4;Title,Title,165,-;"
                             "URL,URL,-,-;Date Added,SubmitDate,-,-;Last Visit,LastVisit,-,-"},
        TemplateCase{"Planner", "Planner Report 1|Planner|Planner Report|-|-|-|-|-|-|1;Description,Description,-,-"},
        TemplateCase{"Mailer", "Mailer Report 1|Mailer|Mailer Report|EmailSentDate|-|-|-|-|-|3;"
                               "Sent Date,EmailSentDate,-,-;Sender,RawSentFrom,-,-;Subject,Subject,-,-"},
        TemplateCase{"Resources", "Resources Report 1|Resources|Resources Report|Caption|-|-|-|-|-|4;"
                                  "Name,Caption,165,-;Description,ShortDesc,-,-;Start Date,StartDate,-,-;"
                                  "Last Visit,LastVisit,-,-"},
        TemplateCase{"Finance", "Finance Report 1|Finance|Finance Report|TransDate|-|-|-|-|-|6;Date,TransDate,-,-;"
                                "Ref,TransactionRef,-,-;Quantity,Quantity,-,-;Gross,GrossAmount,-,-;"
                                "Tax,TaxAmount,-,-;Net,NetAmount,-,-"}),
    [](const testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.Kind); });

// Runs the same command twice, first without a current file and then with one, so the only
// difference is whether there is something to copy.
TEST(ReportSettingsCommands, SaveAsCopiesAnExistingFileAndOnlySwitchesForAMissingOne)
{
    TReportFolder folder;
    const QString target = folder.Root() + QStringLiteral("/copy.ztr");
    const TProbeResult missing = RunReportProbe({QStringLiteral("saveas"), folder.File(), target});
    // The path switches although nothing was copied; the check on the target below confirms that
    // no empty file was made.
    EXPECT_EQ(missing.Lines().value(0), QStringLiteral("CURRENT ") + target);
    EXPECT_EQ(missing.Lines().value(1), QStringLiteral("LASTPATH ") + folder.Root());
    EXPECT_FALSE(QFileInfo::exists(target));

    folder.Write(kThreeReports);
    RunReportProbe({QStringLiteral("saveas"), folder.File(), target});
    // Reads from the target itself, so it is the copied contents that are checked and not just the
    // switched path.
    EXPECT_EQ(ReadWithConfigParser(target, QStringLiteral("print(c['ReportsDefs_3']['ReportName'])")),
              QStringLiteral("Third"));
}

// Replaces the dialog's presenter with a function that records the setup and answers from a
// variable, so no window opens.
TEST(ReportSettingsCommands, DialogsAreSetUpAndCancelChangesNothing)
{
    TFileDialog seen(TFileDialog::TKind::Save);
    bool answer = false;
    // The name is set whatever the answer is. In the cancelled run the dialog thus holds a path,
    // and the test shows that it isn't taken over. Keeping the old presenter allows it to be put
    // back at the end.
    const auto old = SetFileDialogPresenter([&](TFileDialog& dialog) {
        seen = dialog;
        dialog.FileName = QStringLiteral("/tmp/x/chosen.ztr");
        return answer;
    });
    TFileDialog dialog(TFileDialog::TKind::Open);
    QString current = QStringLiteral("/a/b.ztr"), last = QStringLiteral("/a");
    EXPECT_FALSE(OpenReportSettings(dialog, current, last));
    EXPECT_EQ(current, QStringLiteral("/a/b.ztr"));
    EXPECT_EQ(seen.Title, QStringLiteral("Velm Zentavo  - Open An Existing Report Settings File"));
    EXPECT_EQ(seen.Filter, QStringLiteral("Zentavo Report Settings files (*.ztr)|*.ztr"));
    EXPECT_EQ(seen.InitialDir, QStringLiteral("/a"));
    EXPECT_TRUE(seen.FileMustExist);
    // Captured by reference, so the presenter already installed now accepts.
    answer = true;
    TFileDialog save(TFileDialog::TKind::Save);
    EXPECT_TRUE(CreateReportSettings(save, current, last));
    EXPECT_EQ(seen.Title, QStringLiteral("Velm Zentavo  - Create A New Report Settings File"));
    EXPECT_EQ(seen.DefaultExt, QStringLiteral("ztr"));
    EXPECT_TRUE(seen.OverwritePrompt);
    EXPECT_EQ(current, QStringLiteral("/tmp/x/chosen.ztr"));
    EXPECT_EQ(last, QStringLiteral("/tmp/x"));
    // The presenter outlives this test and refers to its local variables, so it must be replaced
    // before they go out of scope.
    SetFileDialogPresenter(old);
}

TEST(ReportSettingsPaths, CurrentFileAndDocumentPath)
{
    TReportFolder folder;
    // The stored path doesn't exist, so the result is built from the data folder; it equals the
    // fixture's own file path, though that file hasn't been written yet.
    EXPECT_EQ(CurrentReportsFileName(QStringLiteral("/nowhere/r.ztr"), folder.Data()), folder.File());
    folder.Write("[ReportsConfig]\r\n");
    // Now that the file exists the stored path wins, and the unrelated data folder plays no part.
    EXPECT_EQ(CurrentReportsFileName(folder.File(), QStringLiteral("/x")), folder.File());
    EXPECT_EQ(GetReportDocumentPath(QStringLiteral("/d"), QStringLiteral(" Due: <this> week? "), 7),
              QStringLiteral("/d/Reports/Due this week_Report_7.ztn"));
    // Report numbers start at 1, so 0 gives no path at all.
    EXPECT_EQ(GetReportDocumentPath(QStringLiteral("/d"), QStringLiteral("x"), 0), QString());
}

}  // namespace
