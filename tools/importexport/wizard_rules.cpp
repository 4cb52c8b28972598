/*
 * Answers the wizard's questions about a page or step from constant tables and switches: which
 * buttons to show and enable, which folder, section, captions, formats and filters belong to a
 * step, and what kind of import a file needs. The step number is the common key. A button's Step
 * leads to a page, and that number is then passed to the other functions; import steps start at 43
 * and export steps at 60, with the same ten kinds in the same order. Nothing here changes after
 * start-up, so the functions can be called in any order, and the references and pointers they
 * return stay valid while the program runs.
 */
#include "tools/importexport/wizard_rules.h"

#include "tools/importexport/wizard_steps.h"

#include <QFileInfo>

#include <array>

namespace {

// Numbers of access rights, as passed to Has in ChoiceButtonEnabled. Each button needs one of the
// first two according to its direction; kOutlook is the extra right of the Outlook page.
constexpr int kImport = 13;
constexpr int kExport = 14;
constexpr int kOutlook = 111;

// The last value, Available, is false in every row, so these buttons stay disabled whatever rights
// the user holds, and UnavailableHint supplies their hint.
const std::vector<TChoiceButton> kOutlookButtons = {
    {"rbImportOutlookApps", "Import Appointments from Outlook", 9, 1, true, kOutlook, false},
    {"rbImportOutlookTasks", "Import Tasks from Outlook", 11, 3, true, kOutlook, false},
    {"rbImportOutlookContacts", "Import Contacts from Outlook", 13, 2, true, kOutlook, false},
    {"rbExportOutlookApps", "Export Appointments to Outlook", 19, 1, false, kOutlook, false},
    {"rbExportOutlookTasks", "Export Tasks to Outlook", 21, 3, false, kOutlook, false},
    {"rbExportOutlookContacts", "Export Contacts to Outlook", 23, 2, false, kOutlook, false},
};

// The device road's buttons carry no rights of their own.
const std::vector<TChoiceButton> kDeviceButtons = {
    {"rbImportPPCApps", "Import Appointments from the PocketPC", 30, 0, true, -1, false},
    {"rbImportPPCTasks", "Import Tasks from the PocketPC", 32, 0, true, -1, false},
    {"rbImportPPCContacts", "Import Contacts from the PocketPC", 34, 0, true, -1, false},
    {"rbExportPPCApps", "Export Appointments to the PocketPC", 36, 0, false, -1, false},
    {"rbExportPPCTasks", "Export Tasks to the PocketPC", 38, 0, false, -1, false},
    {"rbExportPPCContacts", "Export Contacts to the PocketPC", 40, 0, false, -1, false},
};

// The rows stand in page order, not step order: contacts (45) come before tasks (44) and
// appointments (43). A road right of 0 asks for no extra right but still leaves the section and
// import rights to be checked, unlike the -1 of the device buttons, which skips them all.
const std::vector<TChoiceButton> kImportButtons = {
    {"rbImportContactsFile", "Import Contacts from a file", 45, 2, true, 0, true},
    {"rbImportTasksFile", "Import Tasks from a file", 44, 3, true, 0, true},
    {"rbImportAppointmentsFile", "Import Appointments from a file", 43, 1, true, 0, true},
    {"rbImportResourcesFile", "Import Resources from a file", 46, 12, true, 0, true},
    {"rbImportEmailFile", "Import Mail Messages from file(s)", 47, 9, true, 0, true},
    {"rbImportBookmarksFile", "Import Bookmarks from a file", 48, 7, true, 0, true},
    {"rbImportScribeFile", "Import Vuzezu Notes from file(s)", 49, 4, true, 0, true},
    // Journal entries and spreadsheets have no reader of files.
    {"rbImportJournalFile", "Import Journal Entries from a file", 50, 5, true, 0, false},
    {"rbImportFinanceFile", "Import Finance Transactions from a file", 51, 103, true, 0, true},
    {"rbImportSpreadsheetFile", "Import a Spreadsheet from a file", 52, 103, true, 0, false},
};

// Bookmarks, notes, journal entries and spreadsheets have no export page.
const std::vector<TChoiceButton> kExportButtons = {
    {"rbExportContactsFile", "Export Contacts to a file", 62, 2, false, 0, true},
    {"rbExportTasksFile", "Export Tasks to a file", 61, 3, false, 0, true},
    {"rbExportAppointmentsFile", "Export Appointments to a file", 60, 1, false, 0, true},
    {"rbExportResourcesFile", "Export Resources to a file", 63, 12, false, 0, true},
    {"rbExportEmailFile", "Export Mail Messages to a file", 64, 9, false, 0, true},
    {"rbExportBookmarksFile", "Export Bookmarks to a file", 65, 7, false, 0, false},
    {"rbExportScribeFile", "Export Vuzezu Notes to file(s)", 66, 4, false, 0, false},
    {"rbExportJournalFile", "Export Journal Entries to a file", 67, 5, false, 0, false},
    {"rbExportFinanceFile", "Export Finance Transactions to a file", 68, 103, false, 0, true},
    {"rbExportSpreadsheetFile", "Export Spreadsheets to file(s)", 69, 103, false, 0, false},
};

// There is one row for each export button marked available, so a kind that gains an export needs
// both. Singular and Plural begin with a space because RangeCaptions joins them straight onto a
// number or word. The array size must match the rows: a missing row would leave an entry with step
// 0 and null names.
const std::array<TExportKind, 6> kExportKinds = {{
    {60, "DayViewEvents", 802, 1, 1500, 1501, "ResourceID", " Appointment", " Appointments"},
    {61, "TaskEvents", 302, 3, 300, 301, "FolderId", " Task", " Tasks"},
    {62, "Contacts", 602, 2, 600, 601, "Folder", " Contact", " Contacts"},
    {63, "Resources", 1502, 13, 1500, 1501, "FolderId", " Resource", " Resources"},
    {64, "EmailList", 1400, 9, 1300, 1301, "FolderId", " Message", " Messages"},
    {68, "FinanceTrans", 1750, 12, 1700, 1730, "FolderId", " Transaction", " Transactions"},
}};

} // namespace

const std::vector<TChoiceButton>& ChoiceButtons(TChoicePage Page)
{
    switch (Page) {
    case TChoicePage::OutlookOptions: return kOutlookButtons;
    case TChoicePage::PPCOptions: return kDeviceButtons;
    case TChoicePage::GenImport: return kImportButtons;
    // The export list is returned after the switch, so the function returns a table on every path.
    case TChoicePage::GenExport: break;
    }
    return kExportButtons;
}

QString UnavailableHint(TChoicePage Page, const TChoiceButton& Button)
{
    // An available button gets an empty hint, even when the user lacks the rights for it.
    if (Button.Available)
        return {};
    switch (Page) {
    case TChoicePage::OutlookOptions: return OutlookUnavailableText();
    case TChoicePage::PPCOptions: return MobileDevicesUnavailableText();
    case TChoicePage::GenImport: return ImportUnavailableText();
    default: return ExportUnavailableText();
    }
}

// Availability comes first, then rights. The contacts import button, for example, needs Has(2) and
// Has(13); its road right of 0 asks for nothing more.
bool ChoiceButtonEnabled(const TChoiceButton& Button, const std::function<bool(int)>& Has)
{
    if (!Button.Available)
        return false;
    // This has to come before the rights are looked at, or Has would be asked about permission -1.
    if (Button.RoadRight < 0)
        return true;
    // A 0 means that no right is needed, and Has is not called for it.
    const auto holds = [&](int Permission) { return Permission == 0 || Has(Permission); };
    return holds(Button.SectionRight) && holds(Button.Import ? kImport : kExport) && holds(Button.RoadRight);
}

const TExportKind* ExportKindOfStep(int Step)
{
    for (const TExportKind& kind : kExportKinds)
        if (kind.Step == Step)
            return &kind;
    return nullptr;
}

// The item types in the table are all different, so the first match is the only one.
const TExportKind* ExportKindOfItemType(int ItemType)
{
    for (const TExportKind& kind : kExportKinds)
        if (kind.ItemType == ItemType)
            return &kind;
    return nullptr;
}

TFolderChoice FolderChoiceOfStep(int Step, bool ExportPage)
{
    // Import steps 43 .. 52 and export steps 60 .. 69 name the same kinds in
    // the same order.
    const int kind = ExportPage ? Step - 60 : Step - 43;
    // Step 45 on the import page and step 62 on the export page both give kind 2, contacts, and so
    // {600, 601}. Kind 0, appointments, falls to the default {0, 0} because appointments belong to
    // a resource and not to a folder. Steps outside the range end there too.
    switch (kind) {
    case 1: return {300, 301};
    case 2: return {600, 601};
    case 3: return {1500, 1501};
    case 4: return {1300, 1301};
    case 5: return {1100, 1101};
    case 6: return {200, 201};
    case 7: return {100, 101};
    case 8: return {1700, 1730};
    // The one kind whose folder type depends on the direction: step 52 offers type 1730, step 69
    // offers 1740.
    case 9: return ExportPage ? TFolderChoice{1700, 1740} : TFolderChoice{1700, 1730};
    default: return {};
    }
}

int SectionOfStep(int Step)
{
    // The direction is told from the step alone. Steps between the two ranges, such as 53 (kind
    // 10), and steps beyond 69 fail the check below, which also keeps the array index within 0 to
    // 9.
    const int kind = Step >= 60 ? Step - 60 : Step - 43;
    if (kind < 0 || kind > 9)
        return -1;
    // Indexed by kind. The values must agree with Section in kExportKinds. They are not the access
    // rights of the button tables: resources are section 13 here but right 12 there.
    static const std::array<int, 10> sections = {1, 3, 2, 13, 9, 10, 4, 5, 12, 12};
    return sections[kind];
}

TRangeCaptions RangeCaptions(int Step, int RecordCount, const TListState& List)
{
    TRangeCaptions captions;
    // Set before the step is looked up, so a step without an export kind still offers the folder
    // option while the other three stay empty and disabled.
    captions.SpecificFolder = {QStringLiteral("All Records in a Specific Folder:"), true};
    const TExportKind* kind = ExportKindOfStep(Step);
    if (!kind)
        return captions;
    const QString singular = QLatin1String(kind->Singular);
    const QString plural = QLatin1String(kind->Plural);
    // One record gives "The 1 Task", five give "All 5 Tasks". With none the option is disabled and
    // its caption carries no number.
    if (RecordCount > 0)
        captions.AllRecords = {RecordCount == 1 ? QStringLiteral("The 1") + singular
                                                : QStringLiteral("All %1").arg(RecordCount) + plural,
                               true};
    else
        captions.AllRecords = {Step == 60 ? QStringLiteral("All Appointments") : QStringLiteral("All Records"), false};
    // Appointments are chosen by resource, and their last two options are disabled whatever List
    // says.
    if (Step == 60) {
        captions.SpecificFolder.Caption = QStringLiteral("All Appointments for a Specific Resource");
        captions.SelectedRecords = {QStringLiteral("Only The Selected Records"), false};
        captions.ShownRecords = {QStringLiteral("Only The Shown Records"), false};
        return captions;
    }
    // An open list without rows is treated like a closed window. With 12 tasks listed and 3
    // selected, the captions read "Only The Selected 3 Tasks" and "All 12 Tasks in the List Grid".
    // With nothing selected, the first reads "Only The Selected 0 Tasks" and is disabled.
    if (List.Open && List.Rows > 0) {
        captions.SelectedRecords = {List.Selected == 1 ? QStringLiteral("Only The Selected") + singular
                                                       : QStringLiteral("Only The Selected %1").arg(List.Selected) +
                                                             plural,
                                    List.Selected > 0};
        captions.ShownRecords = {List.Rows == 1 ? QStringLiteral("The 1") + singular + QStringLiteral(" in the List Grid")
                                                : QStringLiteral("All %1").arg(List.Rows) + plural +
                                                      QStringLiteral(" in the List Grid"),
                                 true};
        return captions;
    }
    // Contacts and mail say "Records"; the other kinds their own plural.
    const QString word = (Step == 62 || Step == 64) ? QStringLiteral(" Records") : plural;
    // Without a filled list there is nothing to select from, so both options show captions without
    // numbers and are disabled.
    captions.SelectedRecords = {QStringLiteral("Only The Selected") + word, false};
    captions.ShownRecords = {QStringLiteral("Only The Shown") + word, false};
    return captions;
}

std::vector<TExportFormat> ExportFormats(int Step)
{
    // Index restarts at 1 for each step, so it has a meaning only together with the step: 1 is CSV
    // here but EML for mail.
    const TExportFormat csv{1, QStringLiteral("CSV"), QStringLiteral("Comma Separated Values file (csv)."),
                            QStringLiteral(".csv")};
    switch (Step) {
    case 60:
    case 61:
        return {csv, {2, QStringLiteral("vCalendar/iCalendar"), QStringLiteral("Calendar file (ics)."),
                      QStringLiteral(".ics")}};
    case 62:
    case 63:
    case 68: return {csv};
    case 64:
        return {{1, QStringLiteral("EML Message"), QStringLiteral("Single mail message file (eml)"),
                 QStringLiteral(".eml")},
                {2, QStringLiteral("MailBox"), QStringLiteral("Mail messages in a generic data file (mbx)."),
                 QStringLiteral(".mbx")}};
    // The steps whose export buttons are marked unavailable (65, 66, 67 and 69) end here with an
    // empty list.
    default: return {};
    }
}

QString ExportFileFilter(int Step)
{
    // A filter is a row of description and pattern pairs, all parted by "|", so the number of
    // parts must stay even.
    switch (Step) {
    case 60: return QStringLiteral("Comma Separated Values files (*.csv)|*.csv|vCalendar/iCalendar files (*.ics)|*.ics");
    case 61:
    case 63: return QStringLiteral("Comma Separated Values files(*.csv)|*.csv");
    // The closing "|" of the older filter made an empty pair; it is left off.
    case 62: return QStringLiteral("Comma Separated Values files(*.csv)|*.csv");
    case 64: return QStringLiteral("EML Message files(*.eml)|*.eml|Generic MailBox data files (*.mbx)|*.mbx");
    case 68: return QStringLiteral("Comma Separated Values files (*.csv)|*.csv");
    default: return {};
    }
}

QString ImportFileFilter(int Step)
{
    switch (Step) {
    // Contacts are the one kind that takes vCard files. The filter only narrows what the dialog
    // lists; ImportWorkOf decides by the name of the chosen file.
    case 45: return QStringLiteral("Comma Separated Values files(*.csv)|*.csv|vCard files (*.vcf)|*.vcf");
    case 43:
    case 44:
    case 46:
    case 51: return QStringLiteral("Comma Separated Values files(*.csv)|*.csv");
    case 47:
        // Two of the mail entries show all files, which fits ImportWorkOf: there a mail file with
        // any other ending is read as a mailbox.
        return QStringLiteral("EML Message files(*.eml)|*.eml|Outlook Express files (*.dbx)|*.dbx|Mozilla "
                              "Netscape/ThunderBird Mail files (*.*)|*.*|Opera Mail data files (*.*)|*.*|Generic "
                              "MailBox data files (*.mbx)|*.mbx");
    case 48:
        return QStringLiteral("Comma Separated Values files(*.csv)|*.csv|Bookmark files (*.tdb)|*.tdb|Internet "
                              "Explorer Favorites (*.url)|*.url|HTML Bookmark files (*.html;*.htm)|*.html;*.htm|"
                              "Opera Bookmark files (*.adr)|*.adr");
    case 49:
        return QStringLiteral("Plennick/PlennickPro files(*.plx)|*.plx|Plennick eBook Publication files "
                              "(*.plp)|*.plp|Plennick Document files (*.pln)|*.pln|Zentavo Document files "
                              "(*.ztn)|*.ztn|Rich Text Format files (*.rtf)|*.rtf|Plain Text files (*.txt)|*.txt|"
                              "HTML files (*.html)|*.htm?|MHT files (*.mht)|*.mht");
    case 52: return QStringLiteral("Excel Spreadsheets (*.xls)|*.xls");
    default: return {};
    }
}

TImportWork ImportWorkOf(int Step, const QString& FileName)
{
    // Only the copy used for comparing is lowered, so "LIST.CSV" and "list.csv" are treated alike.
    const QString name = FileName.toLower();
    const bool csv = name.endsWith(QLatin1String(".csv")) || name.endsWith(QLatin1String(".tsv"));
    switch (Step) {
    case 45:
        // A ".vcf" file counts on the contacts page alone; on the other CSV pages the same file
        // gives Nothing.
        if (name.endsWith(QLatin1String(".vcf")))
            return TImportWork::VCard;
        return csv ? TImportWork::Csv : TImportWork::Nothing;
    case 43:
    case 44:
    case 46:
    case 48:
    case 51: return csv ? TImportWork::Csv : TImportWork::Nothing;
    case 47:
        // Mail never gives Nothing: a file named "inbox", without any extension, is taken as a
        // mailbox.
        if (name.endsWith(QLatin1String(".eml")))
            return TImportWork::Eml;
        return name.endsWith(QLatin1String(".dbx")) ? TImportWork::Dbx : TImportWork::Mbox;
    case 49:
        // The condition is the whole "or" of both endings, since "?:" binds more loosely. Every
        // other name on the notes page, whatever its ending, is OtherNotesFile.
        return name.endsWith(QLatin1String(".plx")) || name.endsWith(QLatin1String(".plp")) ? TImportWork::OlderNotes
                                                                                          : TImportWork::OtherNotesFile;
    // The file name plays no part for these two kinds, so even a ".csv" file is refused.
    case 50:
    case 52: return TImportWork::Unavailable;
    default: return TImportWork::Nothing;
    }
}

QString ReplaceFileExtension(const QString& FileName, const QString& Extension)
{
    if (FileName.isEmpty())
        return FileName;
    // Both kinds of slash count, so a dot in a folder name is not taken for an extension: in
    // "/a.b/list" the slash is at 4 and the dot at 2, and the extension is added. lastIndexOf
    // gives -1 when it finds nothing, which the comparison below also handles.
    const int slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const int dot = FileName.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the file's own name (".profile") is not an extension.
    if (dot > slash + 1)
        return FileName.left(dot) + Extension;
    return FileName + Extension;
}
