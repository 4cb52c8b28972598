// Sendora's start; see sendora_main.h.
#include "supportsender/sendora_main.h"

#include "foundation/controls/graytheme/gray_theme.h"
#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/dyna_mess.h"
#include "supportsender/program/sendora_artwork.h"
#include "supportsender/vlm_form.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Prepares the application, its title, pictures and theme, shows the one window and runs the event
// loop. SIGTERM travels through this socket pair: the handler writes a byte to end 1, the notifier
// finds end 0 readable, and its slot closes the form from ordinary code. The pair must therefore
// exist before the handler is installed.
int terminationPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
}

}  // namespace

int SendoraMain(int argc, char** argv)
{
    QApplication application(argc, argv);
    QGuiApplication::setApplicationDisplayName(QString());
    QGuiApplication::setDesktopFileName(QStringLiteral("sendora"));
    AppTitlePrefix = QString::fromLatin1(kSendoraTitle);
    UseProgramResources(SendoraArtwork());
    InstallVelmGrayTheme();

    // Declared before the form, which keeps a reference to it and must be destroyed first.
    TVlmSettings settings;
    TForm1 form(settings);
    form.show();

    // The handler only writes a byte; the window closes in the event loop.
    std::unique_ptr<QSocketNotifier> termination;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) == 0) {
        termination = std::make_unique<QSocketNotifier>(terminationPipe[0], QSocketNotifier::Read);
        QObject::connect(termination.get(), &QSocketNotifier::activated, &form, [&form] {
            char byte;
            [[maybe_unused]] const ssize_t got = ::read(terminationPipe[0], &byte, 1);
            form.close();
        });
        // Installed last; without a pair, SIGTERM keeps its previous action.
        std::signal(SIGTERM, onTerminate);
    }
    return QApplication::exec();
}
