// TSplashForm ("Zentavo Splash"): the borderless picture with the version
// and the maker's notice that the start-up shows while the data module
// loads; the MiniBar closes it once the first database is open (or the
// start-up at exit). A plain window, not themed: 364 x 364, on top, its
// picture's transparent parts showing the desktop. It stays at least
// MinimumShowMs on screen and can be dragged by a click anywhere on it.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QWidget>

class TSplashForm : public QWidget {
public:
    explicit TSplashForm(QWidget* Owner = nullptr);  // sets SplashVisible
    ~TSplashForm() override;

    int MinimumShowMs = 3000;

    // The picture with the version and the notice drawn on it (ARGB32,
    // 364 x 364, transparent where the picture is).
    static QImage Picture();

protected:
    void showEvent(class QShowEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;
    void mousePressEvent(class QMouseEvent* event) override;
    void mouseMoveEvent(class QMouseEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;

private:
    QImage picture_;
    QElapsedTimer shownAt_;
    QPoint dragOffset_;
};

// The splash window while it exists (null otherwise).
TSplashForm* SplashForm();

// Closes and frees the splash window when it still exists.
void CloseSplashForm();
