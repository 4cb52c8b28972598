// TSplashForm: the plain splash window of the main program, shown by the
// start-up while the data module loads and closed by the MiniBar once the
// first database is open (or by the start-up at exit). It stays at least
// MinimumShowMs on screen, and can be dragged by a click anywhere on it.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <QElapsedTimer>
#include <QPoint>

class TSplashForm : public TWinMagnetForm {
public:
    explicit TSplashForm(QWidget* Owner = nullptr);  // sets SplashVisible
    ~TSplashForm() override;

    int MinimumShowMs = 3000;

protected:
    void showEvent(class QShowEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;
    void mousePressEvent(class QMouseEvent* event) override;
    void mouseMoveEvent(class QMouseEvent* event) override;
    void paintEvent(class QPaintEvent* event) override;

private:
    QElapsedTimer shownAt_;
    QPoint dragOffset_;
};

// The splash window while it exists (null otherwise).
TSplashForm* SplashForm();

// Closes and frees the splash window when it still exists.
void CloseSplashForm();
