// The driver's report command (see drive.h):
//   report run N [table|vertical]  runs report N of the current report
//                    settings file on the open database as the program does
//                    (its questions through the message dialogs), prints
//                    "REPORT <status>" and one "REPORTLINE <text>" per line of
//                    the document's text, then shows the document in the
//                    print preview (queue "preview" steps to look at it)
//   report list      "REPORTS n|name|table" for every listed report the
//                    signed-in user may see
#include "foundation/startup/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/settings/app_settings.h"
#include "platform/richtext/document/document_text.h"
#include "tools/reports/report_program.h"
#include "tools/reports/report_settings.h"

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
    bool ok = false;
    const int number = words.value(1).toInt(&ok);
    if (words.value(0) != QLatin1String("run") || !ok)
        return Context.Fail(QStringLiteral("report needs run N [table|vertical] or list"));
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
