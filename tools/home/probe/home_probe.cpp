// home_probe: builds the dashboard of a real home window offscreen and
// prints it, for the tests.
//
//   home_probe dashboard DB [--user ID] [--password TEXT] [--blocks LETTERS]
//                           [--count N] [--today YYYY-MM-DD]
//
// DB is a database file. --user signs in the user of that Resources row
// with the password given (without it the administrator's session stands in
// when the database asks nobody to sign in); --blocks and --count replace
// PanelBlocks and NumOfLastItemsOnHomePage; --today sets the clock to 09:00
// of that day. For each card in order it prints "card N TITLE" (with
// " hidden" when the card is hidden), then one line per card line:
// "line KIND TEXT | LINK | PICTURE | red" (PICTURE "small:N", "flag:N" or
// "-"; " | red" only for a red line). ZENTAVO_HOME is a private folder
// unless the caller sets it. Exit 0 on success, 2 on a usage or open error.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/calendar/data/calendar_data.h"
#include "tools/home/home_form.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

int fail(const QString& Text)
{
    std::fprintf(stderr, "home_probe: %s\n", Text.toUtf8().constData());
    return 2;
}

void print(const QString& Text) { std::printf("%s\n", Text.toUtf8().constData()); }

int dashboard(const QStringList& Arguments)
{
    const QString file = Arguments.value(2);
    int user = 0;
    QString password, blocks;
    bool blocksGiven = false;
    int count = -1;
    QDate today;
    for (int i = 3; i < Arguments.size(); ++i) {
        const QString& option = Arguments[i];
        const QString value = Arguments.value(i + 1);
        if (i + 1 >= Arguments.size())
            return fail(option + QStringLiteral(" needs a value"));
        ++i;
        if (option == QLatin1String("--user"))
            user = value.toInt();
        else if (option == QLatin1String("--password"))
            password = value;
        else if (option == QLatin1String("--blocks"))
            blocks = value, blocksGiven = true;
        else if (option == QLatin1String("--count"))
            count = value.toInt();
        else if (option == QLatin1String("--today"))
            today = QDate::fromString(value, Qt::ISODate);
        else
            return fail(QStringLiteral("unknown option ") + option);
    }
    if (file.isEmpty())
        return fail(QStringLiteral("usage: home_probe dashboard DB [--user ID] [--password TEXT] [--blocks LETTERS] "
                                   "[--count N] [--today YYYY-MM-DD]"));
    if (today.isValid())
        SetTestClock(EncodeDate(today.year(), today.month(), today.day()) + EncodeTime(9, 0, 0, 0));

    Tdm module;
    InstallCalendarData(module);
    TVelmDB& db = *module.Zentv;
    db.UseLocalEngine("Zentv");
    db.SetDatabaseFileName(file.toStdString());
    db.SetConnected(true);
    module.SetMainDatabase(file, QStringLiteral("Zentv"));
    if (!module.OpenTables())
        return fail(QStringLiteral("the database cannot be opened: ") + file);
    if (user > 0) {
        TVelmDBQuery query(&db);
        query.GetSQL()->SetText("SELECT Username FROM Resources WHERE id = :Id");
        query.ParamByName("Id").SetAsInteger(user);
        query.Open();
        query.First();
        const QString name = query.GetEof() ? QString() : query.GetAsWideString("Username");
        module.EndUserSession();
        if (name.isEmpty() || !module.SignIn(name, password))
            return fail(QStringLiteral("user %1 cannot sign in").arg(user));
    } else if (!module.SignedIn()) {
        module.StartAdministratorSession();
    }
    if (blocksGiven)
        module.DatabaseState.PanelBlocks = blocks;
    if (count >= 0) {
        module.DatabaseState.NumOfLastItemsOnHomePage = count;
        module.DatabaseState.HomePanelItemCounts.fill(count);
    }

    THomeForm home;
    home.resize(1000, 700);
    home.show();
    QApplication::processEvents();
    home.RefreshHomePage();
    if (!home.DashboardGrid())
        return fail(QStringLiteral("no dashboard was built"));
    for (const QString& line : home.DashboardListing())
        print(line);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    std::unique_ptr<QTemporaryDir> home;
    if (qEnvironmentVariableIsEmpty("ZENTAVO_HOME")) {
        home = std::make_unique<QTemporaryDir>();
        qputenv("ZENTAVO_HOME", home->path().toLocal8Bit());
    }
    UseProgramResources(ZentavoArtwork());
    TScopedDynaMessPresenter messages([](TteDynaMess& Dialog) {
        std::fprintf(stderr, "message: %s\n", Dialog.MessageLabel->text().toUtf8().constData());
        return 1;
    });
    if (arguments.value(1) != QLatin1String("dashboard"))
        return fail(QStringLiteral("usage: home_probe dashboard DB [options]"));
    ruv::StartDatabaseEngine();
    const int status = dashboard(arguments);
    ruv::StopDatabaseEngine();
    return status;
}
