// Running a report in the program: the run of report_run.h over the data
// module's main database, the current report settings file and the data
// folder, its questions asked through the common message dialog, and its
// document shown in the print preview (TPrintPrev) with the report's title,
// header, footer and margins. Until the reports window takes over, this is
// how the program shows a report's document.
#pragma once

#include "tools/reports/report_run.h"

class Tdm;

// The run's questions through the common message dialog, its busy cursor
// and the signed-in user's mail group, for the data module.
class TProgramReportHost : public TReportRunHost {
public:
    explicit TProgramReportHost(Tdm& Module) : FModule(Module) {}
    bool Ask(int Kind, const QString& Message, const QString& YesCaption, const QString& NoCaption) override;
    void Tell(int Kind, const QString& Message) override;
    void SetBusy(bool Busy) override;
    int EmailGroupNumber() const override;

private:
    Tdm& FModule;
};

// The signed-in user may run reports: permissions 10 "Access Reports" and
// 20 "Run Reports", with the main database connected.
bool MayRunReports(const Tdm& Module);

// Runs report Number of the current report settings file on the main
// database. Refused (with a message, NotRun) without the run rights.
TReportRunResult RunProgramReport(Tdm& Module, int Number, const TReportRunOptions& Options = {});

// Shows a run's document in the print preview, modally: Mode 0 previews,
// 1 prints through the print dialog. The report's title, header and footer
// texts and margins (millimetres; 15 for an unreadable one) go with it; a
// header or footer the report has prints even while the page setup's
// switch for it is off.
void PreviewReportDocument(Tdm& Module, int Number, const RichDocument& Document, int Mode = 0);

// Writes the run's document to File as PDF, paginated and with the header,
// footer and margins as printing gives them, titled with the report's name.
// The pages go to a temporary file beside File that replaces it only when
// complete. False when nothing could be written (an empty document has no
// page); File then stays as it was.
bool WriteReportPdf(Tdm& Module, int Number, const RichDocument& Document, const QString& File);
