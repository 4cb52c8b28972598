// The report settings file layer (see report_settings.h).
#include "tools/reports/report_settings.h"

#include "foundation/dialogs/file_dialog.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/utils/text_utils.h"
#include "tools/reports/report_fields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// Reads and changes a report settings file, holds the starting contents of new reports per kind,
// and runs the file dialogs that pick another settings file. Each read or change opens its own
// TFastIniFile, so what TReportSettings keeps between calls is just two paths. Every change passes
// through TReportSettings::Change, which demands the "Reports" folder first and turns an
// EFileStreamError into a failure result. Reports, columns and conditions are sections numbered
// from 1 up to a stored count; deletion sets a State key and leaves the count alone, so readers
// skip marked entries. The functions after the class work on paths and dialogs and leave loading
// to the caller.
const QString kConfig = QString::fromLatin1(kReportsConfigSection);
// A label and its pattern, parted by a bar. The same text serves the open and both save dialogs.
const QString kFilter = QStringLiteral("Zentavo Report Settings files (*.ztr)|*.ztr");

// One column of a template. Width and Align are optional: a value left out of the table produces
// no key, and ReadDefinition then supplies its own default, an empty width and "Left".
struct TemplateColumn {
    const char* Label;
    const char* Field;
    int Width = 0;               // 0: not written
    const char* Align = nullptr; // null: not written
};

// The starting contents of a report of one kind. A null sort column or direction is not written,
// so a template with a column but no direction reads back as "Ascending", the default in
// TReportDefinition.
struct ReportTemplate {
    TReportKind Kind;
    const char* NamePrefix;
    const char* Title;
    const char* SortColumn = nullptr;
    const char* SortDirection = nullptr;
    bool HeaderAndFooter = false;
    std::vector<TemplateColumn> Columns;
};

// Built on the first call and kept until the program ends, so the pointers templateOf hands out
// into this list stay valid. A column row may stop early: {"Start", "StartDate", 110} leaves Align
// null.
const std::vector<ReportTemplate>& templates()
{
    static const std::vector<ReportTemplate> list{
        {rpkContacts, "Contacts Report ", "Contacts Report", "FileAs", "Ascending", true, {{"Name", "FileAs", 165, "Left"}}},
        {rpkTasks, "Tasks Report ", "Tasks Report", "DueDate", "Ascending", true,
         {{"Subject", "Subject", 165, "Left"}, {"DueDate", "DueDate", 85, "Right"}}},
        {rpkAppointments, "Appointments Report ", "Appointments Report", "StartDate", nullptr, true,
         {{"Subject", "Subject", 165, "Left"}, {"Start", "StartDate", 110}, {"End", "EndDate", 110}}},
        {rpkVuzezu, "Vuzezu Notes ", "Vuzezu Notes", "Folders.Name", nullptr, true,
         {{"Name", "Folders.Name"}, {"Creation Date", "CreationDate"}}},
        {rpkJournals, "Journals Report ", "Journals Report", nullptr, nullptr, false, {}},
        {rpkZire, "Bookmarks Report ", "Bookmarks Report", "Title", nullptr, false,
         {{"Title", "Title", 165}, {"URL", "URL"}, {"Date Added", "SubmitDate"}, {"Last Visit", "LastVisit"}}},
        {rpkPlanner, "Planner Report ", "Planner Report", nullptr, nullptr, false, {{"Description", "Description"}}},
        {rpkMailer, "Mailer Report ", "Mailer Report", "EmailSentDate", nullptr, false,
         {{"Sent Date", "EmailSentDate"}, {"Sender", "RawSentFrom"}, {"Subject", "Subject"}}},
        {rpkResources, "Resources Report ", "Resources Report", "Caption", nullptr, false,
         {{"Name", "Caption", 165}, {"Description", "ShortDesc"}, {"Start Date", "StartDate"},
          {"Last Visit", "LastVisit"}}},
        {rpkFinance, "Finance Report ", "Finance Report", "TransDate", nullptr, false,
         {{"Date", "TransDate"}, {"Ref", "TransactionRef"}, {"Quantity", "Quantity"}, {"Gross", "GrossAmount"},
          {"Tax", "TaxAmount"}, {"Net", "NetAmount"}}},
    };
    return list;
}

// A linear search by kind. Null is an ordinary answer, for example for kind 0, and NewReport then
// writes no section.
const ReportTemplate* templateOf(int Kind)
{
    for (const ReportTemplate& entry : templates())
        if (entry.Kind == Kind)
            return &entry;
    return nullptr;
}

// Fills the section of report Number and one section for each template column. The caller has
// already raised NumOfReports and owns the open file; nothing here saves it.
void writeTemplate(TFastIniFile& Ini, int Number, const ReportTemplate& Template)
{
    const QString section = ReportSection(Number);
    // A kind entered in templates() must also be known to ReportKindInfo, because the result is
    // used below without a null check.
    const TReportKindInfo* kind = ReportKindInfo(Template.Kind);
    // The prefix ends in a space, so number 4 with the tasks template gives "Tasks Report 4".
    Ini.WriteString(section, QStringLiteral("ReportName"), QString::fromLatin1(Template.NamePrefix) + QString::number(Number));
    Ini.WriteString(section, QStringLiteral("ReportTable"), QString::fromLatin1(kind->Table));
    Ini.WriteString(section, QStringLiteral("ReportTitle"), QString::fromLatin1(Template.Title));
    if (Template.SortColumn)
        Ini.WriteString(section, QStringLiteral("ReportSortColumn"), QString::fromLatin1(Template.SortColumn));
    if (Template.SortDirection)
        Ini.WriteString(section, QStringLiteral("ReportSortDirection"), QString::fromLatin1(Template.SortDirection));
    if (Template.HeaderAndFooter) {
        // The bracketed names are stored literally; no values are filled in at this point.
        Ini.WriteString(section, QStringLiteral("HeaderText"), QStringLiteral("[CurrentDate] [CurrentTime] - [ReportTitle]"));
        Ini.WriteString(section, QStringLiteral("FooterText"), QStringLiteral("Page [PageNumber] of [PageCount]"));
    }
    if (Template.Kind == rpkTasks) {
        Ini.WriteString(section, QStringLiteral("StartOfReportText"), QStringLiteral("Tasks Report listing [Count] Tasks"));
        Ini.WriteString(section, QStringLiteral("EndOfReportText"), QStringLiteral("Total number of tasks: [Count]"));
    }
    // Written even when it is 0, as for the journals template, so a new templated report always
    // carries its count.
    Ini.WriteInteger(section, QStringLiteral("NumOfColumns"), int(Template.Columns.size()));
    int column = 0;
    for (const TemplateColumn& entry : Template.Columns) {
        // Raised before use because column sections count from 1: the first entry of report 4 goes
        // to ReportsDefs_4_Column_1.
        const QString columnSection = ReportColumnSection(Number, ++column);
        Ini.WriteString(columnSection, QStringLiteral("DataField"), QString::fromLatin1(entry.Field));
        Ini.WriteString(columnSection, QStringLiteral("ColumnTitle"), QString::fromLatin1(entry.Label));
        if (entry.Width > 0)
            Ini.WriteInteger(columnSection, QStringLiteral("ColumnWidth"), entry.Width);
        if (entry.Align)
            Ini.WriteString(columnSection, QStringLiteral("ColumnAlign"), QString::fromLatin1(entry.Align));
    }
}

// A colour key: the default when missing, Unreadable when it does not parse.
int readColor(TFastIniFile& Ini, const QString& Section, const QString& Key, int Default, int Unreadable)
{
    // ReadInteger has one fallback for both cases, so a missing key has to be told apart first.
    // For the table border a missing key gives 0xEEEEEE, while a present "grey" gives 0xC0C0C0.
    if (!Ini.ValueExists(Section, Key))
        return Default;
    return Ini.ReadInteger(Section, Key, Unreadable);
}

// Copies raw key and value text without interpreting it, so keys this code doesn't know are
// carried over too. Keys already in To but absent from From are left as they are.
void copySection(TFastIniFile& Ini, const QString& From, const QString& To)
{
    QStringList lines;
    Ini.ReadSectionValues(From, lines);
    for (const QString& line : lines) {
        // Splits at the first equals sign, so "A=b=c" becomes key "A" with value "b=c". A line
        // without one (-1) or with an empty key (0) is passed over.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        Ini.WriteString(To, line.left(equals), line.mid(equals + 1));
    }
}

// Source over Target through a temporary file, so a failed copy leaves the
// file that was there.
void copyReplacing(const QString& Source, const QString& Target)
{
    // When the source can't be opened the target is not touched at all.
    QFile source(Source);
    if (!source.open(QIODevice::ReadOnly))
        return;
    QSaveFile target(Target);
    // commit() is what replaces the target. If opening or writing fails it is not reached, and
    // QSaveFile discards its temporary file on destruction.
    if (target.open(QIODevice::WriteOnly) && target.write(source.readAll()) >= 0)
        target.commit();
}

// Works on the path text and need not find the file: "/tmp/x/chosen.ztr" gives "/tmp/x". A
// relative path is resolved against the current directory.
QString folderOf(const QString& Path) { return QFileInfo(Path).absolutePath(); }

// Sets every option these commands rely on, including those at their plain values, because the
// dialog is shared and may still hold what an earlier command set.
void setUpDialog(TFileDialog& Dialog, const QString& Title, const QString& LastOpenPath)
{
    Dialog.Title = Title;
    Dialog.Filter = kFilter;
    Dialog.FilterIndex = 1;
    Dialog.InitialDir = LastOpenPath;
    Dialog.FileName.clear();
    Dialog.DefaultExt.clear();
    Dialog.FileMustExist = false;
    Dialog.PathMustExist = true;
    Dialog.OverwritePrompt = false;
    Dialog.AllowMultiSelect = false;
}

// The common setup has to run first: it clears DefaultExt and OverwritePrompt, so calling it
// afterwards would undo the two settings made here.
void setUpSaveDialog(TFileDialog& Dialog, const QString& Title, const QString& LastOpenPath)
{
    setUpDialog(Dialog, Title, LastOpenPath);
    Dialog.DefaultExt = QStringLiteral("ztr");
    Dialog.OverwritePrompt = true;
}

}  // namespace

// This name is the link between writer and reader. Changing its form would leave the reports in
// existing files unfound.
QString ReportSection(int Number) { return QStringLiteral("ReportsDefs_%1").arg(Number); }

// Report 1, column 4 gives "ReportsDefs_1_Column_4". The column keeps this number for good; its
// place in the report comes from DataFieldOrder.
QString ReportColumnSection(int Number, int Column)
{
    return QStringLiteral("ReportsDefs_%1_Column_%2").arg(Number).arg(Column);
}

QString ReportConditionSection(int Number, int Condition)
{
    return QStringLiteral("ReportsDefs_%1_Condition_%2").arg(Number).arg(Condition);
}

// Only stores the two paths. No file is opened or created until a method needs it, so a settings
// object may name a file that doesn't exist yet.
TReportSettings::TReportSettings(QString FileName, QString DataFolder)
    : FFileName(std::move(FileName)), FDataFolder(std::move(DataFolder))
{
}

// True for a regular file only; a folder of that name counts as not existing.
bool TReportSettings::Exists() const { return QFileInfo(FFileName).isFile(); }

QString TReportSettings::ReportsFolder() const { return FDataFolder + QStringLiteral("/Reports"); }

bool TReportSettings::EnsureReportsFolder() const
{
    const QString folder = ReportsFolder();
    // The result of mkpath is ignored on purpose of the check below: what counts is whether a
    // folder stands there afterwards. A plain file in the way of the path makes that check fail.
    QDir().mkpath(folder);
    return QFileInfo(folder).isDir();
}

// The single way to write. Opening, the callback and the save share one try block, so an
// EFileStreamError from any of them gives false. Values the callback has stored in the caller's
// variables are then meaningless, which is why the numbering methods return 0 in that case.
bool TReportSettings::Change(const std::function<void(TFastIniFile&)>& Change)
{
    // Checked before the file is opened, and for the data folder's "Reports" even when the
    // settings file itself lies elsewhere.
    if (!EnsureReportsFolder())
        return false;
    try {
        TFastIniFile ini(FFileName);
        // This calls the parameter, which hides the method of the same name; it is not a
        // recursion.
        Change(ini);
        ini.UpdateFile();
        return true;
    } catch (const EFileStreamError&) {
        return false;
    }
}

// Deleted and hidden reports are counted as well, so this is the highest number given out and not
// the length of the list.
int TReportSettings::NumOfReports() const
{
    try {
        TFastIniFile ini(FFileName);
        return ini.ReadInteger(kConfig, QStringLiteral("NumOfReports"), 0);
    } catch (const EFileStreamError&) {
        return 0;
    }
}

std::vector<TReportListEntry> TReportSettings::LoadReportSettings(const std::function<bool(int)>& MaySee) const
{
    // Declared outside the try block, so the list can be returned after an exception too.
    std::vector<TReportListEntry> list;
    try {
        TFastIniFile ini(FFileName);
        const int count = ini.ReadInteger(kConfig, QStringLiteral("NumOfReports"), 0);
        for (int n = 1; n <= count; ++n) {
            const QString section = ReportSection(n);
            // Any text in State hides a report, "x" as much as "Deleted". Columns and conditions
            // differ: those are skipped only for the exact word "Deleted".
            if (!ini.ReadString(section, QStringLiteral("State"), QString()).isEmpty())
                continue;
            TReportListEntry entry;
            entry.Number = n;
            entry.Name = ini.ReadString(section, QStringLiteral("ReportName"), QString());
            entry.Table = ini.ReadString(section, QStringLiteral("ReportTable"), QString());
            entry.Title = ini.ReadString(section, QStringLiteral("ReportTitle"), QString());
            const TReportKindInfo* kind = ReportKindOfTable(entry.Table);
            // The null test comes first because the permission is taken from the kind. An empty
            // MaySee converts to false and so lets the report through.
            if (!kind || (MaySee && !MaySee(kind->Permission)))
                continue;
            entry.Kind = kind->Kind;
            list.push_back(entry);
        }
    } catch (const EFileStreamError&) {
        // An unreadable file lists nothing, as a missing one does.
    }
    return list;
}

// Doesn't look at State to decide anything: a deleted report is read in full, and the caller can
// tell from def.State. A number with no section gives the defaults with Number filled in.
TReportDefinition TReportSettings::ReadDefinition(int Number) const
{
    TReportDefinition def;
    def.Number = Number;
    try {
        TFastIniFile ini(FFileName);
        const QString s = ReportSection(Number);
        auto text = [&](const char* key, const QString& fallback = QString()) {
            return ini.ReadString(s, QString::fromLatin1(key), fallback);
        };
        auto number = [&](const char* key, int fallback) {
            return ini.ReadInteger(s, QString::fromLatin1(key), fallback);
        };
        def.State = text("State");
        def.ReportName = text("ReportName");
        def.ReportTable = text("ReportTable");
        def.ReportTitle = text("ReportTitle");
        def.ReportDescription = text("ReportDescription");
        def.StartOfReportText = text("StartOfReportText");
        def.StartOfReportTextFontStyle = text("StartOfReportTextFontStyle");
        def.EndOfReportText = text("EndOfReportText");
        def.EndOfReportTextFontStyle = text("EndOfReportTextFontStyle");
        def.CustomDateFormat = text("CustomDateFormat");
        // The field's own initial value is passed as the fallback, so the default lives in one
        // place, the struct. Layout and ReportSortDirection work the same way.
        def.AfterEachRecord = text("AfterEachRecord", def.AfterEachRecord);
        def.Layout = text("Layout", def.Layout);
        def.ReportBackgroundColor = readColor(ini, s, QStringLiteral("ReportBackgroundColor"), kWhiteColor, kWhiteColor);
        // The only colour here whose two fallbacks differ: 0xEEEEEE when missing, 0xC0C0C0 when
        // present but unreadable.
        def.TableBorderColor = readColor(ini, s, QStringLiteral("TableBorderColor"), kDefaultTableBorderColor,
                                         kUnreadableTableBorderColor);
        def.TableCellPadding = number("TableCellPadding", 3);
        def.HeaderText = text("HeaderText");
        def.FooterText = text("FooterText");
        def.LeftMargin = number("LeftMargin", 10);
        def.RightMargin = number("RightMargin", 10);
        def.TopMargin = number("TopMargin", 10);
        def.BottomMargin = number("BottomMargin", 10);
        def.ReportSortColumn = text("ReportSortColumn");
        def.ReportSortDirection = text("ReportSortDirection", def.ReportSortDirection);
        // The stored count includes deleted columns, so it can exceed Columns.size(). It must stay
        // the loop limit below, or the columns after a deleted one would be lost.
        def.NumOfColumns = number("NumOfColumns", 0);
        def.NumOfConditions = number("NumOfConditions", 0);
        def.LastRun = ini.ReadFixedDateTime(s, QStringLiteral("LastRun"), 0);
        def.NumOfItems = number("NumOfItems", 0);
        def.TimeTaken = number("TimeTaken", 0);

        for (int i = 1; i <= def.NumOfColumns; ++i) {
            const QString c = ReportColumnSection(Number, i);
            if (ini.ReadString(c, QStringLiteral("State"), QString()) == QLatin1String(kReportDeleted))
                continue;
            TReportColumn column;
            column.Number = i;
            column.DataField = ini.ReadString(c, QStringLiteral("DataField"), QString());
            column.ColumnTitle = ini.ReadString(c, QStringLiteral("ColumnTitle"), QString());
            // Falls back to the column's own number, so columns that were never moved keep the
            // order in which they were added.
            column.DataFieldOrder = ini.ReadInteger(c, QStringLiteral("DataFieldOrder"), i);
            column.LabelFontStyle = ini.ReadString(c, QStringLiteral("LabelFontStyle"), QString());
            column.DataFontStyle = ini.ReadString(c, QStringLiteral("DataFontStyle"), QString());
            column.LabelCellBackgroundColor = readColor(ini, c, QStringLiteral("LabelCellBackgroundColor"),
                                                        kDefaultLabelCellColor, kDefaultLabelCellColor);
            column.DataCellBackgroundColor =
                readColor(ini, c, QStringLiteral("DataCellBackgroundColor"), kWhiteColor, kWhiteColor);
            column.ColumnWidth = ini.ReadString(c, QStringLiteral("ColumnWidth"), QString());
            column.ColumnAlign = ini.ReadString(c, QStringLiteral("ColumnAlign"), column.ColumnAlign);
            def.Columns.push_back(column);
        }
        // Must be stable: columns with equal DataFieldOrder then stay in number order. With orders
        // 3 for column 1 and 1 for column 3, the result is column 3, then column 1.
        std::stable_sort(def.Columns.begin(), def.Columns.end(), [](const TReportColumn& a, const TReportColumn& b) {
            return a.DataFieldOrder < b.DataFieldOrder;
        });
        // Conditions are not sorted; the loop itself gives number order, with gaps where one was
        // deleted.
        for (int i = 1; i <= def.NumOfConditions; ++i) {
            const QString c = ReportConditionSection(Number, i);
            if (ini.ReadString(c, QStringLiteral("State"), QString()) == QLatin1String(kReportDeleted))
                continue;
            TReportCondition condition;
            condition.Number = i;
            condition.FieldName = ini.ReadString(c, QStringLiteral("FieldName"), QString());
            condition.ConditionOperator = ini.ReadInteger(c, QStringLiteral("ConditionOperator"), 0);
            condition.ConditionValue = ini.ReadString(c, QStringLiteral("ConditionValue"), QString());
            def.Conditions.push_back(condition);
        }
    } catch (const EFileStreamError&) {
        // An unreadable file reads as a missing one: every default.
    }
    return def;
}

// The count is read and raised within one open file, so number and section are saved together.
// With three reports, one of them hidden, the new one is number 4.
int TReportSettings::NewReport(int Kind)
{
    int number = 0;
    const bool written = Change([&](TFastIniFile& ini) {
        number = ini.ReadInteger(kConfig, QStringLiteral("NumOfReports"), 0) + 1;
        ini.WriteInteger(kConfig, QStringLiteral("NumOfReports"), number);
        // Without a template only the count grows. The number then has no section yet and isn't
        // listed, since its table reads as empty.
        if (const ReportTemplate* entry = templateOf(Kind))
            writeTemplate(ini, number, *entry);
    });
    return written ? number : 0;
}

// Copies the report section first, which brings the two counts along, then the numbered sections
// up to those counts. Column and condition numbers stay the same in the copy, so deleted entries
// have to be copied as well to keep the numbering aligned. ReportName is copied unchanged.
int TReportSettings::DuplicateReport(int Source)
{
    int number = 0;
    const bool written = Change([&](TFastIniFile& ini) {
        number = ini.ReadInteger(kConfig, QStringLiteral("NumOfReports"), 0) + 1;
        ini.WriteInteger(kConfig, QStringLiteral("NumOfReports"), number);
        const QString from = ReportSection(Source);
        copySection(ini, from, ReportSection(number));
        const int columns = ini.ReadInteger(from, QStringLiteral("NumOfColumns"), 0);
        for (int i = 1; i <= columns; ++i)
            copySection(ini, ReportColumnSection(Source, i), ReportColumnSection(number, i));
        const int conditions = ini.ReadInteger(from, QStringLiteral("NumOfConditions"), 0);
        for (int i = 1; i <= conditions; ++i)
            copySection(ini, ReportConditionSection(Source, i), ReportConditionSection(number, i));
    });
    return written ? number : 0;
}

// The sections and NumOfReports stay as they are, so the number isn't given out again.
// LoadReportSettings hides the report because its State is no longer empty.
bool TReportSettings::DeleteReport(int Number)
{
    return WriteReportValue(Number, QStringLiteral("State"), QString::fromLatin1(kReportDeleted));
}

// Numbers from the stored count, not from the visible columns: with three columns of which the
// second is deleted, the new one is 4. Reusing 2 would write into a section still marked Deleted.
int TReportSettings::AddColumn(int Number)
{
    int column = 0;
    const bool written = Change([&](TFastIniFile& ini) {
        const QString section = ReportSection(Number);
        column = ini.ReadInteger(section, QStringLiteral("NumOfColumns"), 0) + 1;
        ini.WriteInteger(section, QStringLiteral("NumOfColumns"), column);
        // The new column's own section starts with its place at the end.
        ini.WriteInteger(ReportColumnSection(Number, column), QStringLiteral("DataFieldOrder"), column);
    });
    return written ? column : 0;
}

int TReportSettings::AddCondition(int Number)
{
    int condition = 0;
    const bool written = Change([&](TFastIniFile& ini) {
        const QString section = ReportSection(Number);
        condition = ini.ReadInteger(section, QStringLiteral("NumOfConditions"), 0) + 1;
        ini.WriteInteger(section, QStringLiteral("NumOfConditions"), condition);
        const QString own = ReportConditionSection(Number, condition);
        // The empty name is written out so that the key exists in the new section.
        ini.WriteString(own, QStringLiteral("FieldName"), QString());
        ini.WriteInteger(own, QStringLiteral("ConditionOperator"), kNewConditionOperator);
    });
    return written ? condition : 0;
}

// DataFieldOrder of the other columns isn't renumbered. A gap does no harm, because reading only
// compares the values.
bool TReportSettings::DeleteColumn(int Number, int Column)
{
    return WriteColumnValue(Number, Column, QStringLiteral("State"), QString::fromLatin1(kReportDeleted));
}

bool TReportSettings::DeleteCondition(int Number, int Condition)
{
    return WriteConditionValue(Number, Condition, QStringLiteral("State"), QString::fromLatin1(kReportDeleted));
}

// Writes the key without touching NumOfReports, so a value written for a number above the count
// doesn't make that report appear in the list.
bool TReportSettings::WriteReportValue(int Number, const QString& Key, const QString& Value)
{
    return Change([&](TFastIniFile& ini) { ini.WriteString(ReportSection(Number), Key, Value); });
}

// Leaves NumOfColumns alone. ReadDefinition stops at that count, so a new column must come from
// AddColumn before its values are written here.
bool TReportSettings::WriteColumnValue(int Number, int Column, const QString& Key, const QString& Value)
{
    return Change([&](TFastIniFile& ini) { ini.WriteString(ReportColumnSection(Number, Column), Key, Value); });
}

bool TReportSettings::WriteConditionValue(int Number, int Condition, const QString& Key, const QString& Value)
{
    return Change([&](TFastIniFile& ini) { ini.WriteString(ReportConditionSection(Number, Condition), Key, Value); });
}

// One Change for all three keys, so the file is opened and saved once and the figures belong to
// the same run.
bool TReportSettings::RecordRun(int Number, TDateTime LastRun, int Count, int Seconds)
{
    return Change([&](TFastIniFile& ini) {
        const QString section = ReportSection(Number);
        // Must stay the counterpart of ReadFixedDateTime in ReadDefinition, which reads this key
        // back.
        ini.WriteFixedDateTime(section, QStringLiteral("LastRun"), LastRun);
        ini.WriteInteger(section, QStringLiteral("NumOfItems"), Count);
        ini.WriteInteger(section, QStringLiteral("TimeTaken"), Seconds);
    });
}

// The fallback path is returned without a check and may name a file that isn't there; it then
// reads as empty, and the first change creates it.
QString CurrentReportsFileName(const QString& Stored, const QString& DataFolder)
{
    if (!Stored.isEmpty() && QFileInfo(Stored).isFile())
        return Stored;
    return DataFolder + QStringLiteral("/Reports/ReportSettings.ztr");
}

// Trimming comes after the character removal, which can expose spaces at the ends: " Due: <this>
// week? " with number 7 ends in "Due this week_Report_7.ztn". The number keeps reports of the same
// name apart.
QString GetReportDocumentPath(const QString& DataFolder, const QString& ReportName, int Number)
{
    if (Number < 1)
        return QString();
    return DataFolder + QStringLiteral("/Reports/") + RemoveFileNameChars(ReportName).trimmed() +
           QStringLiteral("_Report_") + QString::number(Number) + QStringLiteral(".ztn");
}

// Only the paths change here. No file is written; it comes into being with the first change made
// through TReportSettings.
bool CreateReportSettings(TFileDialog& Dialog, QString& Current, QString& LastOpenPath)
{
    setUpSaveDialog(Dialog, QStringLiteral("Velm Zentavo  - Create A New Report Settings File"), LastOpenPath);
    if (!Dialog.Execute())
        return false;
    Current = Dialog.FileName;
    LastOpenPath = folderOf(Current);
    return true;
}

bool OpenReportSettings(TFileDialog& Dialog, QString& Current, QString& LastOpenPath)
{
    setUpDialog(Dialog, QStringLiteral("Velm Zentavo  - Open An Existing Report Settings File"), LastOpenPath);
    // Set after the common setup, which turns it off.
    Dialog.FileMustExist = true;
    if (!Dialog.Execute())
        return false;
    Current = Dialog.FileName;
    LastOpenPath = folderOf(Current);
    return true;
}

bool SaveReportSettingsAs(TFileDialog& Dialog, QString& Current, QString& LastOpenPath)
{
    setUpSaveDialog(Dialog, QStringLiteral("Velm Zentavo  - Save Report Settings As"), LastOpenPath);
    if (!Dialog.Execute())
        return false;
    // Held apart from Current, which is still needed as the source of the copy.
    const QString chosen = Dialog.FileName;
    // Absolute paths are compared so that the same file in a relative and an absolute spelling
    // isn't copied onto itself. When the current file is missing, nothing is copied and a file
    // already at the chosen path keeps its contents.
    if (QFileInfo(Current).isFile() && QFileInfo(Current).absoluteFilePath() != QFileInfo(chosen).absoluteFilePath())
        copyReplacing(Current, chosen);
    Current = chosen;
    LastOpenPath = folderOf(Current);
    return true;
}
