// report_probe: the report settings file, report statements and runs from
// the command line, for checks from outside the program.
//
//   report_probe list ZTR [--rights P,P,...] [--db DB --user ID]
//                         the listed reports, one "n<TAB>name<TAB>table<TAB>title"
//                         a line; --rights: only kinds whose section permission
//                         is listed; --user: as the Resources row ID of the
//                         database file DB signs in (an administrator sees all)
//   report_probe new ZTR KIND                  "Create a New Report" for a kind
//                         number or table name (0: the root); prints "NEW n"
//   report_probe duplicate ZTR N               prints "DUPLICATE n"
//   report_probe addcolumn ZTR N | addcondition ZTR N
//                                              prints "COLUMN i" / "CONDITION i"
//   report_probe deletecolumn ZTR N I | deletecondition ZTR N I | delete ZTR N
//   report_probe columns ZTR N                 the report's columns in display
//                         order, "i<TAB>DataField<TAB>ColumnTitle" a line
//   report_probe saveas ZTR TARGET             the Save As command answered with TARGET
//   report_probe statement ZTR N [--today YYYY-MM-DD] [--layout table|vertical]
//                         the statement on one line, then "param NAME VALUE" lines
//   report_probe run ZTR N DB OUT [--today YYYY-MM-DD] [--layout table|vertical]
//                         [--dates long|short|long-day|short-day]
//                         runs the report on the database file and writes its
//                         document in the native form to OUT; prints the status.
//                         --dates sets the window's two date options.
//   report_probe export ZTR N DB FILTER OUT [--today YYYY-MM-DD]
//                         runs the report in a reports window offscreen and
//                         exports its document through the window's export
//                         command with FILTER (1 native, 2 RTF, 3 text, 4
//                         Unicode text, 5 HTML, 6 HTML with a style sheet, 7 PDF)
//   report_probe print ZTR N DB OUT.pdf [--today YYYY-MM-DD]
//                         the same run printed through the window's print
//                         command to a PDF file
//   report_probe recurrence KIND PERIODICITY DAYNUMBER DAYTYPE WEEKDAYS
//                         the sentence; KIND daily|weekly|monthly|yearly,
//                         WEEKDAYS a bit set (1 Sunday .. 64 Saturday)
//
// The data folder (whose "Reports" folder must exist before a change is
// written) is the folder above the settings file's folder unless --data DIR
// names one. Exit code 0, 2 for bad arguments.
#include "base/datetime/datetime_format.h"
#include "foundation/dialogs/file_dialog.h"
#include "platform/scheduler/recurrence_info.h"
#include "tools/reports/report_fields.h"
#include "tools/reports/report_settings.h"
#include "tools/reports/report_statement.h"
#include "tools/reports/report_texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

int usage()
{
    std::fputs("usage: report_probe list|new|duplicate|addcolumn|addcondition|deletecolumn|deletecondition|delete|"
               "columns|saveas|statement|run|export|print|recurrence ...\n",
               stderr);
    return 2;
}

void print(const QString& Line) { std::printf("%s\n", Line.toUtf8().constData()); }

// The value after an option, removed from Args with it; empty when absent.
QString takeOption(QStringList& Args, const QString& Name)
{
    const qsizetype at = Args.indexOf(Name);
    if (at < 0 || at + 1 >= Args.size())
        return QString();
    const QString value = Args.at(at + 1);
    Args.remove(at, 2);
    return value;
}

int kindOf(const QString& Text)
{
    bool ok = false;
    const int number = Text.toInt(&ok);
    if (ok)
        return number;
    const TReportKindInfo* kind = ReportKindOfTable(Text);
    return kind ? kind->Kind : -1;
}

TReportMoments momentsOf(const QString& Today)
{
    if (Today.isEmpty())
        return TReportMoments::At(Now());
    const QDate date = QDate::fromString(Today, Qt::ISODate);
    return TReportMoments::At(EncodeDate(date.year(), date.month(), date.day()) + EncodeTime(12, 0, 0, 0));
}

int recurrence(const QStringList& Args)
{
    if (Args.size() != 6)
        return usage();
    const QStringList kinds{QStringLiteral("daily"), QStringLiteral("weekly"), QStringLiteral("monthly"),
                            QStringLiteral("yearly")};
    const qsizetype kind = kinds.indexOf(Args.at(1).toLower());
    if (kind < 0)
        return usage();
    TRecurrenceInfo pattern;
    pattern.Kind = uint8_t(kind);
    pattern.Periodicity = Args.at(2).toInt();
    pattern.DayNumber = Args.at(3).toInt();
    pattern.DayType = uint8_t(Args.at(4).toInt());
    pattern.OccurDays = uint8_t(Args.at(5).toInt());
    print(RecurrenceDescription(pattern));
    return 0;
}

}  // namespace

// The run over a database file, and the section rights of a user of one
// (report_probe_run.cpp).
int RunReportCommand(const QStringList& Args, TReportSettings& Settings, const QString& DataFolder);
bool UserRights(const QString& Database, int User, std::function<bool(int)>& MaySee);

int WindowReportCommand(const QStringList& Args, const QString& DataFolder, const QString& Today);

int main(int argc, char** argv)
{
    // The window commands need widgets, shown on no screen.
    const bool window = argc > 1 && (qstrcmp(argv[1], "export") == 0 || qstrcmp(argv[1], "print") == 0);
    if (window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        window ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& application = *app;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList args = application.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    if (args.first() == QLatin1String("recurrence"))
        return recurrence(args);
    QString dataFolder = takeOption(args, QStringLiteral("--data"));
    const QString rights = takeOption(args, QStringLiteral("--rights"));
    const QString today = takeOption(args, QStringLiteral("--today"));
    const QString layout = takeOption(args, QStringLiteral("--layout"));
    const QString dates = takeOption(args, QStringLiteral("--dates"));
    const QString database = takeOption(args, QStringLiteral("--db"));
    const QString user = takeOption(args, QStringLiteral("--user"));
    if (args.size() < 2)
        return usage();
    const QString command = args.at(0);
    const QString file = QFileInfo(args.at(1)).absoluteFilePath();
    if (dataFolder.isEmpty())
        dataFolder = QFileInfo(QFileInfo(file).absolutePath()).absolutePath();
    TReportSettings settings(file, dataFolder);
    const int number = args.size() > 2 ? args.at(2).toInt() : 0;
    const int index = args.size() > 3 ? args.at(3).toInt() : 0;

    if (command == QLatin1String("list")) {
        std::function<bool(int)> maySee;
        if (!rights.isEmpty()) {
            QList<int> granted;
            for (const QString& part : rights.split(QLatin1Char(','), Qt::SkipEmptyParts))
                granted << part.toInt();
            maySee = [granted](int permission) { return granted.contains(permission); };
        }
        if (!user.isEmpty() && !UserRights(database, user.toInt(), maySee))
            return usage();
        for (const TReportListEntry& entry : settings.LoadReportSettings(maySee))
            print(QStringLiteral("%1\t%2\t%3\t%4").arg(entry.Number).arg(entry.Name, entry.Table, entry.Title));
        return 0;
    }
    if (command == QLatin1String("new") && args.size() == 3) {
        const int kind = kindOf(args.at(2));
        if (kind < 0)
            return usage();
        print(QStringLiteral("NEW %1").arg(settings.NewReport(kind)));
        return 0;
    }
    if (command == QLatin1String("duplicate") && args.size() == 3) {
        print(QStringLiteral("DUPLICATE %1").arg(settings.DuplicateReport(number)));
        return 0;
    }
    if (command == QLatin1String("addcolumn") && args.size() == 3) {
        print(QStringLiteral("COLUMN %1").arg(settings.AddColumn(number)));
        return 0;
    }
    if (command == QLatin1String("addcondition") && args.size() == 3) {
        print(QStringLiteral("CONDITION %1").arg(settings.AddCondition(number)));
        return 0;
    }
    if (command == QLatin1String("deletecolumn") && args.size() == 4)
        return settings.DeleteColumn(number, index) ? 0 : 1;
    if (command == QLatin1String("deletecondition") && args.size() == 4)
        return settings.DeleteCondition(number, index) ? 0 : 1;
    if (command == QLatin1String("delete") && args.size() == 3)
        return settings.DeleteReport(number) ? 0 : 1;
    if (command == QLatin1String("columns") && args.size() == 3) {
        for (const TReportColumn& column : settings.ReadDefinition(number).Columns)
            print(QStringLiteral("%1\t%2\t%3").arg(column.Number).arg(column.DataField, column.ColumnTitle));
        return 0;
    }
    if (command == QLatin1String("saveas") && args.size() == 3) {
        const QString target = QFileInfo(args.at(2)).absoluteFilePath();
        SetFileDialogPresenter([target](TFileDialog& dialog) {
            dialog.FileName = target;
            return true;
        });
        TFileDialog dialog(TFileDialog::TKind::Save);
        QString current = file, lastPath = dataFolder + QStringLiteral("/Reports");
        SaveReportSettingsAs(dialog, current, lastPath);
        print(QStringLiteral("CURRENT %1").arg(current));
        print(QStringLiteral("LASTPATH %1").arg(lastPath));
        return 0;
    }
    if (command == QLatin1String("statement") && args.size() == 3) {
        const TReportDefinition definition = settings.ReadDefinition(number);
        const TReportKindInfo* kind = ReportKindOfTable(definition.ReportTable);
        if (!kind)
            return usage();
        const bool table = layout.isEmpty() ? definition.Layout == QLatin1String("Classic Table")
                                            : layout == QLatin1String("table");
        const TReportStatement statement = BuildReportStatement(definition, kind->Kind, table, momentsOf(today));
        print(statement.Sql);
        for (const TReportParam& param : statement.Params)
            print(QStringLiteral("param %1 %2").arg(param.Name, param.Display()));
        return 0;
    }
    if ((command == QLatin1String("export") && args.size() == 6) || (command == QLatin1String("print") && args.size() == 5))
        return WindowReportCommand(args, dataFolder, today);
    if (command == QLatin1String("run") && args.size() == 5) {
        args << layout << today << dates;
        return RunReportCommand(args, settings, dataFolder);
    }
    return usage();
}
