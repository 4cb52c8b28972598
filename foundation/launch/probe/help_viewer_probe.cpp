// A stand-in for the help viewer: help_viewer_probe RECORD-FILE claims the
// viewer's instance name, prints "ready", writes the first arguments handed
// over to RECORD-FILE (one a line) and ends. It gives up after 20 seconds.
#include "foundation/instance/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return 2;
    const QString recordFile = QString::fromLocal8Bit(argv[1]);
    TSingleInstance instance(QStringLiteral("zthelp"));
    QString error;
    if (instance.Claim(error) != TInstanceClaim::First) {
        std::fprintf(stderr, "help_viewer_probe: %s\n", qPrintable(error));
        return 3;
    }
    instance.SetArgumentsHandler([&](const QStringList& arguments) {
        QFile record(recordFile);
        if (record.open(QIODevice::WriteOnly))
            record.write((arguments.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        record.close();
        QTimer::singleShot(0, &application, [&] { application.exit(0); });
    });
    QTimer::singleShot(20000, &application, [&] { application.exit(4); });
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
