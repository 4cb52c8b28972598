// The start of a window test program that runs its cases on the local engine
// and on the MariaDB test server: Qt without a screen, the program's
// pictures, the engine running for the length of the run (Prepare, when
// given, runs once it has started: registering a section, say).
#pragma once

#include "data/front/mariadb_test_environment.h"
#include "engine/components/session.h"
#include "foundation/controls/program_resources.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QApplication>
#include <QByteArray>

#include <functional>

inline int RunWindowTestsWithMariaDbServer(int argc, char** argv, const std::function<void()>& Prepare = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    if (Prepare)
        Prepare();
    const int status = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return status;
}
