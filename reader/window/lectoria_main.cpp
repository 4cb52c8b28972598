// The reader program's start; see lectoria_main.h.
#include "reader/window/lectoria_main.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "foundation/controls/program_resources.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/instance/single_instance.h"
#include "foundation/keystore/key_store.h"
#include "reader/window/main_reader_form.h"
#include "reader/window/reader_commands.h"

namespace {

// Starts the reader as a single instance and runs it until its window finishes. The parameters are
// first stored as LastParams, then the instance claim decides whether this process hands them to a
// running reader and exits, or carries on. In the second case an optional splash covers the
// building of the main form. Only then are hand-overs from later starts accepted and the event
// loop entered.
constexpr int kHandOverTimeoutMs = 5000;
constexpr int kSplashMinimumMs = 1000;

void writeLastParams(const QStringList& parameters) {
  // A start without parameters must not erase a request that is still waiting to be read by
  // readLastParams.
  if (parameters.isEmpty() || parameters.first().isEmpty()) return;  // the old value stays
  try {
    TKeyStore store;
    if (!store.OpenKey(HelpRequestKey(), true)) return;
    store.WriteString(QStringLiteral("LastParams"), LastParamsLine(parameters));
    store.UpdateFile();
  } catch (const std::exception&) {
    // Without a key store the parameters still travel over the socket.
  }
}

// What a hand-over without parameters asks: the request the help launcher or
// a later start left as "LastParams".
QStringList readLastParams() {
  try {
    TKeyStore store;
    if (!store.OpenKey(HelpRequestKey(), false)) return {};
    return LastParamsWords(store.ReadString(QStringLiteral("LastParams")));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

TSplashForm::TSplashForm(QWidget* Owner)
    : QWidget(Owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setFixedSize(329, 421);
  // Tells Qt not to clear the background, so paintEvent has to fill the whole area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  try {
    LoadPngResourceToBitmap(&picture_, QStringLiteral("SPLASH"));
  } catch (const std::exception&) {
    picture_ = QImage();  // a splash without its picture is black
  }
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TSplashForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!picture_.isNull()) painter.drawImage(0, 0, picture_);
  painter.setPen(Qt::white);
  // At a height of 421 the text band runs from 381 to 411, leaving 10 pixels below it.
  painter.drawText(QRect(0, height() - 40, width(), 30), Qt::AlignCenter, QStringLiteral("Velm vUdov Avavav v4.6"));
}

void TSplashForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  shownAt_ = QDateTime::currentMSecsSinceEpoch();
}

// Time already spent since showEvent counts: with a minimum of 1000 and 400 ms gone, it waits 600
// more; after 1000 it closes at once.
void TSplashForm::CloseAfter(int MinimumMs) {
  const qint64 remaining = shownAt_ + MinimumMs - QDateTime::currentMSecsSinceEpoch();
  if (remaining > 0) {
    // A nested loop instead of a sleep keeps the splash repainting while it waits.
    QEventLoop loop;
    QTimer::singleShot(int(remaining), &loop, &QEventLoop::quit);
    loop.exec();
  }
  close();
}

int LectoriaMain(int argc, char** argv, const TProgramResourceSet& Artwork) {
  QApplication application(argc, argv);
  const QString programFile = QCoreApplication::applicationFilePath();
  QStringList parameters = QCoreApplication::arguments();
  // The first argument is the program itself, not a parameter.
  if (!parameters.isEmpty()) parameters.removeFirst();
  UseProgramResources(Artwork);
  QApplication::setApplicationName(ReaderInstanceName(programFile));

  // Must come before the claim: a running reader that receives an empty hand-over reads this
  // stored value.
  writeLastParams(parameters);
  TSingleInstance instance(ReaderInstanceName(programFile));
  QString error;
  switch (instance.Claim(error)) {
    case TInstanceClaim::AnotherRuns:
      if (!instance.SendArguments(parameters, kHandOverTimeoutMs, error))
        std::fprintf(stderr, "The running reader did not take the parameters: %s\n", qPrintable(error));
      return 0;
    case TInstanceClaim::Failed:
      // Without the lock the reader still runs; later starts then run beside it.
      std::fprintf(stderr, "The reader cannot make sure that it runs only once: %s\n", qPrintable(error));
      break;
    case TInstanceClaim::First:
      break;
  }

  std::unique_ptr<TSplashForm> splash;
  if (ShouldShowSplash(programFile, parameters)) {
    splash = std::make_unique<TSplashForm>();
    splash->show();
    // The event loop is not running yet, so the splash is painted explicitly before building the
    // form occupies the thread.
    splash->repaint();
    QApplication::processEvents();
  }
  TMainReaderForm form(parameters, programFile);
  if (splash) {
    splash->CloseAfter(kSplashMinimumMs);
    splash.reset();
  }
  // Installed only once the form exists, since the handler holds a reference to it. An empty list
  // falls back to the stored LastParams.
  instance.SetArgumentsHandler([&form](const QStringList& handedOver) {
    form.ActOnParameters(handedOver.isEmpty() ? readLastParams() : handedOver, false);
  });
  form.show();
  // Closing the main dialog is what ends exec below.
  QObject::connect(&form, &QDialog::finished, &application, &QApplication::quit);
  // A quit that does not come through the window (the session ends) saves too.
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &form, [&form] {
    // A dialog is already hidden when it emits finished, so this is skipped after an ordinary
    // close and runs only while the window is still showing.
    if (form.isVisible()) form.SaveSettings();
  });
  const int status = application.exec();
  // Released while the form is still alive; the locals are destroyed only after the return.
  instance.Release();
  return status;
}
