// Barwright's start; see barwright_main.h.
#include "designer/barwright_main.h"

#include "designer/minibar_designer.h"
#include "designer/program/barwright_artwork.h"
#include "foundation/controls/graytheme/gray_theme.h"
#include "foundation/controls/program_resources.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int terminationPipe[2] = {-1, -1};

void onTerminate(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
}

}  // namespace

int BarwrightMain(int argc, char** argv) {
  QApplication application(argc, argv);
  QCoreApplication::setApplicationName(QString::fromLatin1(kBarwrightTitle));
  QGuiApplication::setApplicationDisplayName(QString());
  QGuiApplication::setDesktopFileName(QStringLiteral("barwright"));
  UseProgramResources(BarwrightArtwork());
  // Every window of the program carries its own icon.
  QPixmap productIcon;
  if (productIcon.loadFromData(FindProgramResource(QStringLiteral("ICON"), QStringLiteral("PRODUCT"))))
    QApplication::setWindowIcon(QIcon(productIcon));
  InstallVelmGrayTheme();
  barwright::TMiniBarDesigner window;
  window.show();

  // A termination request closes the window the ordinary way (the handler
  // only writes a byte; the window closes in the event loop).
  std::unique_ptr<QSocketNotifier> termination;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) == 0) {
    termination = std::make_unique<QSocketNotifier>(terminationPipe[0], QSocketNotifier::Read);
    QObject::connect(termination.get(), &QSocketNotifier::activated, &window, [&window] {
      char byte;
      [[maybe_unused]] const ssize_t got = ::read(terminationPipe[0], &byte, 1);
      window.close();
    });
    std::signal(SIGTERM, onTerminate);
  }
  return QApplication::exec();
}
