// The one application object of the data front benchmarks: the data
// module's widgets need one, and a process may make only one, so every
// benchmark that makes a data module asks for it here. Offscreen, with the
// program's pictures registered.
#pragma once

#include "program/startup/program/zentavo_artwork.h"

#include <QApplication>

namespace ruv::bench {

inline QApplication& BenchApplication()
{
    static int argc = 1;
    static char name[] = "data_front_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        UseProgramResources(ZentavoArtwork());
        if (auto* made = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return made;
        return new QApplication(argc, argv);
    }();
    return *application;
}

}  // namespace ruv::bench
