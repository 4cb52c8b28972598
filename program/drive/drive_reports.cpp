// The driver's report command (see drive.h):
//   report run N [table|vertical]  runs report N of the current report
//                    settings file on the open database as the program does
//                    (its questions through the message dialogs), prints
//                    "REPORT <status>" and one "REPORTLINE <text>" per line of
//                    the document's text, then shows the document in the
//                    print preview (queue "preview" steps to look at it)
//   report list      "REPORTS n|name|table" for every listed report the
//                    signed-in user may see
// and in the reports window (section 8, shown first when it is not):
//   report select N  selects node N of its tree (a report, -kind a group,
//                    -10000 the root); "REPORTSELECTED <n> kind=<k>
//                    overview=<blocks or -> groups=<shown parameter groups>"
//   report new       "Create a New Report" for the selected group's kind;
//                    "REPORTNEW <n> <name>"
//   report condition FIELD|OPERATOR|VALUE  a new condition with the field
//                    and operator chosen from their menus by caption and the
//                    value typed; "REPORTCONDITION <caption> = <value>"
//   report column FIELD  a new column with its field chosen from the menu
//   report compile   "Run Report"; "REPORTVIEW <text>" per document line
//   report export FILTER PATH  "Export Report..." answered with the filter
//                    number and PATH; "REPORTEXPORT <written files>"
//   report print PATH.pdf  "Print Report" to a PDF file; "REPORTPRINT <pages>"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/settings/app_settings.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/document_text.h"
#include "tools/reports/report_program.h"
#include "tools/reports/report_settings.h"
#include "tools/reports/window/reports_form.h"
#include "platform/canvas/mindscape.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/winutils/print_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTreeView>

#include <QRegularExpression>
#include <QStringList>

ZT_DRIVE_COMMAND(report)
{
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Tdm* module = dm;
    if (!module)
        return Context.Fail(QStringLiteral("report needs the data module"));
    if (words.value(0) == QLatin1String("list")) {
        const QString data = DataFilesFolder();
        const TReportSettings settings(CurrentReportsFileName(module->ReportSettingsFileName(), data), data);
        for (const TReportListEntry& entry :
             settings.LoadReportSettings([module](int Permission) { return module->HasPermission(Permission); }))
            Context.Print(QStringLiteral("REPORTS %1|%2|%3").arg(entry.Number).arg(entry.Name, entry.Table));
        return;
    }
    static const QStringList windowCommands{QStringLiteral("select"), QStringLiteral("new"),
                                            QStringLiteral("condition"), QStringLiteral("column"),
                                            QStringLiteral("compile"), QStringLiteral("export"),
                                            QStringLiteral("print")};
    if (windowCommands.contains(words.value(0))) {
        if (!ReportsWindow() || !ReportsWindow()->isVisible())
            module->ShowSection(8);
        TReportsForm* window = ReportsWindow();
        if (!window)
            return Context.Fail(QStringLiteral("report: the reports window is not shown"));
        const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
        const QString command = words.value(0);
        if (command == QLatin1String("select")) {
            if (!window->SelectReportNode(rest.toInt()))
                return Context.Fail(QStringLiteral("report select: no node %1").arg(rest));
            QStringList groups;
            for (const int kind : {pnkConditions, pnkColumns, pnkSorting, pnkReportSettings, pnkPrintSettings})
                if (window->ParamGroupShown(kind))
                    groups << window->ParamNodeAt(window->ParamIndex(kind)).Caption;
            Context.Print(QStringLiteral("REPORTSELECTED %1 kind=%2 overview=%3 groups=%4")
                              .arg(window->CurrentReportNumber())
                              .arg(window->CurrentTableKind())
                              .arg(window->OverviewShown() ? QString::number(window->mmOverview->Cells.size())
                                                           : QStringLiteral("-"))
                              .arg(groups.join(QLatin1Char(','))));
        } else if (command == QLatin1String("new")) {
            window->UpdateReportActions();
            if (!window->actAddReport->isEnabled())
                return Context.Fail(QStringLiteral("report new: \"Create a New Report\" is disabled"));
            window->actAddReport->trigger();
            Context.Print(QStringLiteral("REPORTNEW %1 %2")
                              .arg(window->CurrentReportNumber())
                              .arg(window->ReportCaption(window->CurrentReportNumber())));
        } else if (command == QLatin1String("condition")) {
            const QStringList parts = rest.split(QLatin1Char('|'));
            if (parts.size() != 3)
                return Context.Fail(QStringLiteral("report condition needs FIELD|OPERATOR|VALUE"));
            window->AddCondition();
            const QModelIndex condition = window->vstRepParams->currentIndex();
            if (window->ParamNodeAt(condition).Kind != pnkCondition ||
                !window->ChooseParamMenuItem(condition, pmnField, parts[0]) ||
                !window->ChooseParamMenuItem(condition, pmnOperator, parts[1]))
                return Context.Fail(QStringLiteral("report condition: not made"));
            window->ParamNewText(condition, parts[2]);
            Context.Print(QStringLiteral("REPORTCONDITION %1 = %2")
                              .arg(condition.siblingAtColumn(0).data().toString(),
                                   condition.siblingAtColumn(1).data().toString()));
        } else if (command == QLatin1String("column")) {
            window->AddColumn();
            const QModelIndex column = window->vstRepParams->currentIndex();
            if (window->ParamNodeAt(column).Kind != pnkDataField ||
                !window->ChooseParamMenuItem(column, pmnField, rest))
                return Context.Fail(QStringLiteral("report column: not made"));
            Context.Print(QStringLiteral("REPORTCOLUMN %1").arg(column.siblingAtColumn(1).data().toString()));
        } else if (command == QLatin1String("compile")) {
            window->UpdateReportActions();
            window->actCompileReport->trigger();
            for (const QString& line : plainText(window->tmprve->document())
                                           .split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts))
                Context.Print(QStringLiteral("REPORTVIEW %1").arg(line));
        } else if (command == QLatin1String("export")) {
            const int filter = rest.section(QLatin1Char(' '), 0, 0).toInt();
            const QString path = QFileInfo(rest.section(QLatin1Char(' '), 1)).absoluteFilePath();
            const QString folder = QFileInfo(path).absolutePath();
            const QStringList before = QDir(folder).entryList(QDir::Files);
            const TFileDialogPresenter previous = SetFileDialogPresenter([filter, path](TFileDialog& Dialog) {
                Dialog.FilterIndex = filter;
                Dialog.FileName = path;
                return true;
            });
            window->UpdateReportActions();
            window->actExportReport->trigger();
            SetFileDialogPresenter(previous);
            QStringList written;
            for (const QString& name : QDir(folder).entryList(QDir::Files))
                if (!before.contains(name))
                    written << name;
            Context.Print(QStringLiteral("REPORTEXPORT %1").arg(written.join(QLatin1Char(' '))));
        } else {
            const QString path = QFileInfo(rest).absoluteFilePath();
            int pages = 0;
            TScopedPrintPresenters presenters([&](TPrintDialog& Dialog, QPrinter& Printer) {
                Printer.setOutputFormat(QPrinter::PdfFormat);
                Printer.setOutputFileName(path);
                Dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
                pages = Dialog.MaxPage;
                return true;
            });
            window->UpdateReportActions();
            window->actPrintReport->trigger();
            Context.Print(QStringLiteral("REPORTPRINT %1").arg(QFileInfo(path).isFile() ? pages : 0));
        }
        return;
    }
    bool ok = false;
    const int number = words.value(1).toInt(&ok);
    if (words.value(0) != QLatin1String("run") || !ok)
        return Context.Fail(QStringLiteral("report needs run N [table|vertical], list or a window command"));
    TReportRunOptions options;
    if (words.size() > 2)
        options.TableLayout = words.at(2) == QLatin1String("table");
    const TReportRunResult result = RunProgramReport(*module, number, options);
    Context.Print(QStringLiteral("REPORT %1").arg(result.Status));
    for (const QString& line :
         plainText(result.Document).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts))
        Context.Print(QStringLiteral("REPORTLINE %1").arg(line));
    if (result.Outcome != TReportRunResult::NotRun)
        PreviewReportDocument(*module, number, result.Document);
}
