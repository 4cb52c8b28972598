// Running a report: its definition (report_settings.h) becomes one SELECT
// (report_statement.h) over the main database, run through the data front,
// and the result a rich-text document: a table of the values in the
// "Classic Table" layout (row 0 the labels, each value linked to its record
// for the linked kinds) or a paragraph per value in the "Vertical" layout,
// the long texts (notes, bodies) written as documents of their own, the start
// and end texts around them. The document is saved as the report's document
// file in the native form and the run recorded in the settings file.
//
// Values are written by the data front's type of each result column, the
// same on a local file and on a MySQL server. The run asks its questions and
// shows its messages through TReportRunHost, so the reports window, the
// driver and report_probe run it alike.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/richtext/document/rich_document.h"

#include <QString>

#include <optional>

class TReportSettings;
class TVelmDB;

// Message kinds of the common message dialog.
enum TReportMessageKind : int { rmkWarning = 0, rmkError = 1, rmkInformation = 2, rmkConfirmation = 3 };

class TReportRunHost {
public:
    virtual ~TReportRunHost() = default;
    // The two-button message dialog: True for YesCaption.
    virtual bool Ask(int Kind, const QString& Message, const QString& YesCaption, const QString& NoCaption) = 0;
    // The one-button message dialog.
    virtual void Tell(int Kind, const QString& Message) = 0;
    // "Add a New Data Column", offered when a report has none (the reports window's).
    virtual void AddDataColumn() {}
    // The status bar text and the hourglass cursor.
    virtual void SetStatus(const QString&) {}
    virtual void SetBusy(bool) {}
    // The signed-in user's eMailGroupNumber (0 when none).
    virtual int EmailGroupNumber() const { return 0; }
};

struct TReportRunOptions {
    bool UseLongDateFormat = false;  // "Use Long Date Format"
    bool ShowDayOfWeek = false;      // "Show Day of Week in Dates"
    // The layout named here instead of the definition's (report_probe).
    std::optional<bool> TableLayout;
    // The moment the date words count from; the clock's Now() when unset.
    std::optional<TDateTime> Now;
};

struct TReportRunResult {
    // NotRun: a question or message ended the run (nothing saved or
    // recorded); Ran: the records were written; Failed: the statement failed
    // (the error is in the document, the run is recorded with count 0).
    enum TOutcome { NotRun, Ran, Failed };
    TOutcome Outcome = NotRun;
    RichDocument Document;
    QString Status;
    QString Statement;
    int Count = 0;
    int Seconds = 0;
    QString DocumentPath;  // the saved document file
};

// Runs report Number of Settings on Database. DataFolder holds the
// "Reports" folder the document is saved in.
TReportRunResult RunReport(TVelmDB& Database, TReportSettings& Settings, const QString& DataFolder, int Number,
                           TReportRunHost& Host, const TReportRunOptions& Options = {});
