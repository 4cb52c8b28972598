// Running a report in the program (see report_program.h).
#include "tools/reports/report_program.h"

#include "app/datamodule/dm.h"
#include "app/settings/app_settings.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/fast_ini_file.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "app/printing/print_prev.h"
#include "tools/reports/report_settings.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QPrinter>
#include <QTemporaryFile>

#include <filesystem>
#include <functional>
#include <system_error>

bool TProgramReportHost::Ask(int Kind, const QString& Message, const QString& YesCaption, const QString& NoCaption)
{
    return DynaMessCustom2(Kind, Message, QString(), YesCaption, NoCaption) == 6;
}

void TProgramReportHost::Tell(int Kind, const QString& Message) { DynaMessOK(Kind, Message, QString()); }

void TProgramReportHost::SetBusy(bool Busy)
{
    if (Busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

int TProgramReportHost::EmailGroupNumber() const { return FModule.CurrentUser.EmailGroup; }

bool MayRunReports(const Tdm& Module)
{
    return Module.Connected() && Module.HasPermission(10) && Module.HasPermission(20);
}

TReportRunResult RunProgramReport(Tdm& Module, int Number, const TReportRunOptions& Options)
{
    if (!MayRunReports(Module)) {
        DynaMessOK(rmkError, QStringLiteral("You do not have the rights to run reports."), QString());
        return {};
    }
    const QString data = DataFilesFolder();
    TReportSettings settings(CurrentReportsFileName(Module.ReportSettingsFileName(), data), data);
    TProgramReportHost host(Module);
    return RunReport(*Module.Zentv, settings, data, Number, host, Options);
}

namespace {

// Sets up the print preview with the report's name, title, header, footer
// and margins and the document paginated, and hands it to Use. A header or
// footer the report has is switched on for as long as Use runs.
void withReportPreview(Tdm& Module, int Number, const RichDocument& Document,
                       const std::function<void(TPrintPrev&)>& Use)
{
    const QString data = DataFilesFolder();
    const QString file = CurrentReportsFileName(Module.ReportSettingsFileName(), data);
    const QString section = ReportSection(Number);
    TFastIniFile ini(file);
    // As the parameter editor shows them: 10 when missing, 15 when not a number.
    auto margin = [&](const char* Key) {
        const QString key = QString::fromLatin1(Key);
        return double(ini.ValueExists(section, key) ? ini.ReadInteger(section, key, 15) : 10);
    };
    TPrintPreviewOpenMark mark(Module);
    TPrintPrev preview(QApplication::activeWindow(), Module);
    preview.HeaderText = ini.ReadString(section, QStringLiteral("HeaderText"), QString());
    preview.FooterText = ini.ReadString(section, QStringLiteral("FooterText"), QString());
    preview.ReportTitle = ini.ReadString(section, QStringLiteral("ReportTitle"), QString());
    const QString name = ini.ReadString(section, QStringLiteral("ReportName"), QString()).trimmed();
    if (!name.isEmpty())
        preview.JobTitle = name;
    // The report's own header and footer print whenever it has them, not
    // only when the page setup has its header or footer switched on; the
    // switches are put back afterwards.
    struct TPageTextSwitches {
        TPrintPageSettings& Settings;
        const bool Header = Settings.Header.Enabled, Footer = Settings.Footer.Enabled;
        ~TPageTextSwitches()
        {
            Settings.Header.Enabled = Header;
            Settings.Footer.Enabled = Footer;
        }
    } switches{Module.PrintPageSettings};
    Module.PrintPageSettings.Header.Enabled = switches.Header || !preview.HeaderText.isEmpty();
    Module.PrintPageSettings.Footer.Enabled = switches.Footer || !preview.FooterText.isEmpty();
    preview.prve->document() = Document;
    preview.RVPrint1.setMargins(
        {margin("LeftMargin"), margin("RightMargin"), margin("TopMargin"), margin("BottomMargin")});
    preview.FormatPages();
    preview.BindPreview();
    preview.TBItem1Click();
    Use(preview);
}

}  // namespace

void PreviewReportDocument(Tdm& Module, int Number, const RichDocument& Document, int Mode)
{
    withReportPreview(Module, Number, Document, [Mode](TPrintPrev& Preview) {
        if (Mode == 0)
            Preview.exec();
        else
            Preview.TBItem8Click();
    });
}

bool WriteReportPdf(Tdm& Module, int Number, const RichDocument& Document, const QString& File)
{
    // The pages go to a temporary file beside the target, which takes the
    // target's place only once every page is written.
    QTemporaryFile temporary(File + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return false;
    temporary.close();
    bool printed = false;
    withReportPreview(Module, Number, Document, [&](TPrintPrev& Preview) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temporary.fileName());
        printed = Preview.RVPrint1.pageCount() > 0 && Preview.RVPrint1.print(printer, Preview.JobTitle);
    });
    if (!printed)
        return false;
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(File).toStdString(), error);
    if (error)
        return false;
    temporary.setAutoRemove(false);
    return true;
}
