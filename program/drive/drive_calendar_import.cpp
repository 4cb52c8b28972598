// The driver's calendar commands for importing, printing and linking
// (drive_calendar.cpp hands them over):
//   calendar import FILE csv|tab MAP   "Import Appointments from File..." with
//                          the open dialog answered by FILE under the comma
//                          (csv) or tab (tab) filter; in the CSV dialog the
//                          file's column (from 1; 0 leaves the field out) of
//                          each of "Subject", "StartDate", "EndDate",
//                          "Location", "Notes" in that order (MAP "1,2,3,0,4";
//                          the other columns set to "Unused"), then "&Begin
//                          Importing": "IMPORTED <n>"
//   calendar import FILE ics|vcs       the same under the iCalendar or
//                          vCalendar filter: "IMPORTED <n>" (the closing
//                          report shows as a DIALOG line)
//   calendar export FILE csv|tab|ztn|vcs|ics|xml  "Export Appointments to
//                          File..." with the save dialog answered by FILE under
//                          that filter: "EXPORTED <n>" (-1: nothing written)
//   calendar print details|comments|tasks|calendar PDF-FILE  the window's
//                          Print command, its print dialog answered with the
//                          PDF file: "PRINTED <what> written=<0|1>"
//   calendar preview details|comments|tasks|calendar  the Print Preview
//                          command (the "preview" steps given before run on it)
//   calendar printer none|pdf  PDF output off (with no default printer
//                          nothing can print) or on again: "PRINTER <none|pdf>"
//   calendar link appointment|resource|contact  the link command, the
//                          chooser answered by "chooseitem" before:
//                          "LINK <what> triggered|disabled|hidden"
//   calendar editors       the open resource editors' record ids, oldest first:
//                          "EDITORS resource <id,id,...|none>"
//   calendar size WIDTH HEIGHT  the calendar window resized:
//                          "SIZE <w>x<h> scheduler=<w>x<h>"
#include "program/drive/drive_calendar_import.h"

#include "app/sections/item_editor.h"
#include "foundation/dialogs/file_dialog.h"
#include "program/drive/drive.h"
#include "foundation/winutils/desktop_checks.h"
#include "sections/calendar/window/calendar_form.h"
#include "app/csv/csv_dialog_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>

namespace {

const QStringList kCalendarPrintSubjects = {QStringLiteral("details"), QStringLiteral("comments"),
                                            QStringLiteral("tasks"), QStringLiteral("calendar")};
const char* const kCalendarCsvFields[] = {"Subject", "StartDate", "EndDate", "Location", "Notes"};

// The next open dialog answered with File under filter FilterIndex; the
// presenter before comes back at the end of the scope.
class TCalendarFileAnswer {
public:
    TCalendarFileAnswer(const QString& File, int FilterIndex)
    {
        FOld = SetFileDialogPresenter([File, FilterIndex](TFileDialog& Dialog) {
            Dialog.FileName = File;
            Dialog.Files = {File};
            Dialog.FilterIndex = FilterIndex;
            return true;
        });
    }
    ~TCalendarFileAnswer() { SetFileDialogPresenter(FOld); }
    TCalendarFileAnswer(const TCalendarFileAnswer&) = delete;
    TCalendarFileAnswer& operator=(const TCalendarFileAnswer&) = delete;

private:
    TFileDialogPresenter FOld;
};

void calendarImport(TDriveContext& Context, const QStringList& Words)
{
    const QStringList kinds = {QStringLiteral("csv"), QStringLiteral("tab"), QStringLiteral("vcs"), QStringLiteral("ics")};
    const int filter = Words.size() > 2 ? static_cast<int>(kinds.indexOf(Words[2])) + 1 : 0;
    const bool separated = filter == 1 || filter == 2;
    if (filter == 0 || (separated && Words.size() < 4))
        return Context.Fail(QStringLiteral("calendar import needs FILE csv|tab MAP or FILE ics|vcs"));
    std::vector<int> map;
    if (separated)
        for (const QString& column : Words[3].split(QLatin1Char(',')))
            map.push_back(column.toInt());
    if (separated && map.size() != 5)
        return Context.Fail(QStringLiteral("calendar import: MAP names a column for each of the five fields"));
    auto imported = std::make_shared<int>(-1);
    if (separated)
        WhenCsvDialogShows([map, imported](TImportCSVForm& Form) {
            // Columns MAP leaves out are set to "Unused", whatever the map
            // remembered from an earlier import gave them.
            for (int column = 0; column < static_cast<int>(Form.Columns().size()); ++column)
                if (std::find(map.begin(), map.end(), column + 1) == map.end()) {
                    Form.ClickedColumn = column;
                    Form.ChooseField(0);
                }
            std::vector<std::pair<int, const char*>> columns;
            for (size_t field = 0; field < map.size(); ++field)
                if (map[field] > 0)
                    columns.emplace_back(map[field] - 1, kCalendarCsvFields[field]);
            MapCsvColumnsAndImport(Form, columns);
            *imported = Form.ImportedCount();
        });
    {
        TCalendarFileAnswer answer(QDir().absoluteFilePath(Words[1]), filter);
        CalendarForm->actImportAppointmentsFromFile->trigger();
    }
    Context.Print(QStringLiteral("IMPORTED %1").arg(separated ? std::max(0, *imported) : CalendarForm->LastImportCount));
}

void calendarExport(TDriveContext& Context, const QStringList& Words)
{
    const QStringList kinds = {QStringLiteral("csv"), QStringLiteral("tab"), QStringLiteral("ztn"),
                               QStringLiteral("vcs"), QStringLiteral("ics"), QStringLiteral("xml")};
    const int filter = Words.size() > 2 ? static_cast<int>(kinds.indexOf(Words[2])) + 1 : 0;
    if (filter == 0)
        return Context.Fail(QStringLiteral("calendar export needs FILE csv|tab|ztn|vcs|ics|xml"));
    {
        TCalendarFileAnswer answer(QDir().absoluteFilePath(Words[1]), filter);
        CalendarForm->actExportAppointmentsToFile->trigger();
    }
    Context.Print(QStringLiteral("EXPORTED %1").arg(CalendarForm->LastExportCount));
}

QAction* printCommand(const QString& Subject, bool Preview)
{
    const qsizetype index = kCalendarPrintSubjects.indexOf(Subject);
    if (index < 0)
        return nullptr;
    return (Preview ? CalendarForm->PrintPreviewCommands : CalendarForm->PrintCommands)[static_cast<size_t>(index)];
}

void calendarLink(TDriveContext& Context, const QStringList& Words)
{
    const QString what = Words.value(1);
    QAction* action = what == QLatin1String("appointment") ? CalendarForm->actLinkAppointment
                      : what == QLatin1String("resource")  ? CalendarForm->actLinkResource
                      : what == QLatin1String("contact")   ? CalendarForm->actLinkContact
                                                           : nullptr;
    if (!action)
        return Context.Fail(QStringLiteral("calendar link needs appointment, resource or contact"));
    CalendarForm->UpdateCalendarActions();
    if (!action->isVisible())
        return Context.Print(QStringLiteral("LINK %1 hidden").arg(what));
    if (!action->isEnabled())
        return Context.Print(QStringLiteral("LINK %1 disabled").arg(what));
    action->trigger();
    Context.Print(QStringLiteral("LINK %1 triggered").arg(what));
}

}  // namespace

bool DriveCalendarImport(TDriveContext& Context, const QStringList& Words)
{
    const QString what = Words.value(0);
    if (what == QLatin1String("import")) {
        calendarImport(Context, Words);
    } else if (what == QLatin1String("export")) {
        calendarExport(Context, Words);
    } else if (what == QLatin1String("print") || what == QLatin1String("preview")) {
        const bool preview = what == QLatin1String("preview");
        QAction* command = printCommand(Words.value(1), preview);
        if (!command || (!preview && Words.size() < 3))
            Context.Fail(QStringLiteral("calendar %1 needs details|comments|tasks|calendar%2")
                             .arg(what, preview ? QString() : QStringLiteral(" PDF-FILE")));
        else if (preview)
            command->trigger();
        else if (TDriveHandler printTo = FindDriveCommand(QStringLiteral("printto"))) {
            const QString file = QDir().absoluteFilePath(Words[2]);
            QFile::remove(file);
            printTo(Context, file);
            command->trigger();
            Context.Print(QStringLiteral("PRINTED %1 written=%2").arg(Words[1]).arg(QFile::exists(file) ? 1 : 0));
        }
    } else if (what == QLatin1String("printer")) {
        SetPdfPrintingAvailable(Words.value(1) != QLatin1String("none"));
        Context.Print(QStringLiteral("PRINTER %1").arg(PrinterInstalled() ? QStringLiteral("pdf") : QStringLiteral("none")));
    } else if (what == QLatin1String("link")) {
        calendarLink(Context, Words);
    } else if (what == QLatin1String("editors")) {
        QStringList ids;
        for (QWidget* editor : ItemEditorsOf(QStringLiteral("TResourceItemEditor2Form")))
            if (TItemEditor* item = AsItemEditor(editor))
                ids << QString::number(item->RecordId());
        Context.Print(QStringLiteral("EDITORS resource %1").arg(ids.isEmpty() ? QStringLiteral("none") : ids.join(',')));
    } else if (what == QLatin1String("size")) {
        const int width = Words.value(1).toInt(), height = Words.value(2).toInt();
        if (width <= 0 || height <= 0) {
            Context.Fail(QStringLiteral("calendar size needs WIDTH HEIGHT"));
            return true;
        }
        CalendarForm->window()->resize(width, height);
        QApplication::processEvents();
        Context.Print(QStringLiteral("SIZE %1x%2 scheduler=%3x%4")
                          .arg(width)
                          .arg(height)
                          .arg(CalendarForm->cxScheduler1->width())
                          .arg(CalendarForm->cxScheduler1->height()));
    } else {
        return false;
    }
    return true;
}
