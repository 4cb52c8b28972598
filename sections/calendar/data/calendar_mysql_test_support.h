// What the calendar's tests on the shared MariaDB server share: a data
// module with the calendar slice on that server, signed in as the fixture's
// user, whose messages are kept (the fresh schema is the data module's).
#pragma once

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/calendar/data/calendar_data.h"

#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

struct TCalendarTestEngine {
    TCalendarTestEngine() { ruv::StartDatabaseEngine(); }
    ~TCalendarTestEngine() { ruv::StopDatabaseEngine(); }
};

// A data module with the calendar slice on the shared server, signed in
// as the fixture's user; the messages it showed are kept.
struct TCalendarServerModule {
    TCalendarServerModule()
    {
        mariadb_test::ConnectAsTestUser(*module.Zentv);
        opened = module.OpenTables();
    }
    // What the data module needs before it is made: a home of its own and
    // the program's pictures.
    struct TBefore {
        explicit TBefore(const QTemporaryDir& Dir)
        {
            environment.Set("ZENTAVO_HOME", Dir.path().toStdString());
            UseProgramResources(ZentavoArtwork());
        }
        ScopedEnvironment environment;
    };
    TCalendarTestEngine engine;
    QTemporaryDir dir;
    TBefore before{dir};
    QStringList messages;
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return 6;
    }};
    Tdm module;
    TCalendarData& data = InstallCalendarData(module);
    bool opened = false;
};
