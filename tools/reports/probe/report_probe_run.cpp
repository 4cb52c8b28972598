// report_probe run: a report run on a local database file (see report_probe.cpp).
#include "app/users/permissions.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "engine/components/session.h"
#include "platform/richtext/native/rich_native.h"
#include "tools/reports/report_run.h"
#include "tools/reports/report_settings.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace {

// Every question answered with its first button; each one printed.
class ProbeHost : public TReportRunHost {
public:
    bool Ask(int, const QString& Message, const QString&, const QString&) override
    {
        show(Message);
        return true;
    }
    void Tell(int, const QString& Message) override { show(Message); }

private:
    static void show(QString Message)
    {
        Message.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
        std::printf("DIALOG: %s\n", Message.toUtf8().constData());
    }
};

}  // namespace

// The section rights of the Resources row User of Database: every one for
// an administrator (Status 1), else the permissions of its ItemSettings.
// False when the database does not open or has no such row.
bool UserRights(const QString& Database, int User, std::function<bool(int)>& MaySee)
{
    ruv::StartDatabaseEngine();
    TVelmDB database("Users");
    database.UseLocalEngine("Users");
    database.SetDatabaseFileName(QFileInfo(Database).absoluteFilePath().toStdString());
    try {
        database.SetConnected(true);
        TVelmDBQuery query(&database);
        query.GetSQL()->SetText("SELECT Status, ItemSettings FROM Resources WHERE id = :Id");
        query.ParamByName("Id").SetAsInteger(User);
        query.Open();
        if (query.GetEof())
            return false;
        if (query.GetAsInteger("Status") == 1) {
            MaySee = [](int) { return true; };
            return true;
        }
        const std::vector<uint8_t> bytes = query.CreateBlobStream("ItemSettings", TBlobStreamMode::bmRead)->ReadAll();
        const QByteArray block = users::SignInPermissionBlock(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        MaySee = [block](int Permission) { return users::PermissionGranted(block, Permission); };
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "report_probe: %s\n", error.what());
        return false;
    }
}

// Args: run ZTR N DB OUT, then the --layout, --today and --dates values
// (each may be empty).
int RunReportCommand(const QStringList& Args, TReportSettings& Settings, const QString& DataFolder)
{
    ruv::StartDatabaseEngine();
    TVelmDB database("Zentv");
    database.UseLocalEngine("Zentv");
    database.SetDatabaseFileName(QFileInfo(Args.at(3)).absoluteFilePath().toStdString());
    try {
        database.SetConnected(true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "report_probe: %s\n", error.what());
        return 2;
    }
    TReportRunOptions options;
    if (!Args.value(5).isEmpty())
        options.TableLayout = Args.value(5) == QLatin1String("table");
    if (!Args.value(6).isEmpty()) {
        const QDate day = QDate::fromString(Args.value(6), Qt::ISODate);
        options.Now = EncodeDate(day.year(), day.month(), day.day()) + EncodeTime(12, 0, 0, 0);
    }
    if (!Args.value(7).isEmpty()) {
        options.UseLongDateFormat = Args.value(7).startsWith(QLatin1String("long"));
        options.ShowDayOfWeek = Args.value(7).endsWith(QLatin1String("-day"));
    }
    ProbeHost host;
    const TReportRunResult result = RunReport(database, Settings, DataFolder, Args.at(2).toInt(), host, options);
    QFile out(Args.at(4));
    if (!out.open(QIODevice::WriteOnly) || out.write(saveRichNative(result.Document)) < 0)
        return 2;
    std::printf("%s\n", result.Status.toUtf8().constData());
    return 0;
}
