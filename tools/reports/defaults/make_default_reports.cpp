// make_default_reports FOLDER: writes the program folder's default report
// settings, FOLDER/Reports/ReportSettings.ztr, with one report of every
// table kind made as "Create a New Report" makes it (numbers 1 to 10 in the
// order of the kinds). The data module copies the file into the data
// folder's "Reports" on a first start, so "Run Report..." and the reports
// window have reports to offer. A build step; exit status 0 done, 1 wrong
// usage, 2 the file not written.
#include "tools/reports/report_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: make_default_reports FOLDER\n");
        return 1;
    }
    const QString folder = QDir(arguments[1]).absolutePath();
    const QString file = folder + QStringLiteral("/Reports/ReportSettings.ztr");
    // Made afresh, so the numbers are those of a new file.
    QFile::remove(file);
    TReportSettings settings(file, folder);
    int number = 0;
    for (int kind : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11})
        if (settings.NewReport(kind) != ++number) {
            std::fprintf(stderr, "make_default_reports: %s not written\n", qPrintable(file));
            return 2;
        }
    return 0;
}
