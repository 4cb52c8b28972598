// The reader program's start: one running reader per program file name
// (foundation/instance, under the lower-cased base name, so "lectoria" and the
// help viewer "zthelp" run side by side), "LastParams" written to the key
// store, a later start's parameters handed over to the running reader and
// acted on there by the window's one parser, the start-up splash, the main
// window and the event loop. reader/program/main.cpp calls LectoriaMain.
#pragma once

#include <QImage>
#include <QWidget>

struct TProgramResourceSet;

// The start-up splash: borderless, 329 x 421, black, centred, with the
// program's picture ("PNGGRAPHIC" "SPLASH") and "Velm vUdov Avavav v4.6".
class TSplashForm : public QWidget {
 public:
  explicit TSplashForm(QWidget* Owner = nullptr);
  // Processes events until at least MinimumMs have passed since the splash
  // was shown, then closes it.
  void CloseAfter(int MinimumMs);

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  QImage picture_;
  qint64 shownAt_ = 0;
};

// The program: Artwork is the reader's compiled picture set. Returns the
// process's exit status.
int LectoriaMain(int argc, char** argv, const TProgramResourceSet& Artwork);
