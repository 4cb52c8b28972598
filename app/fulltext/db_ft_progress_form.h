// TDBFTProgressForm: the window that shows a full or incremental indexing
// pass: the section being indexed with its icon and bar, the record line and
// its bar, the elapsed time, a moving busy bar and "Stop Indexing". At most
// one exists (DBFTProgressForm); the data module's index commands open it
// with ShowIndexProgress, the pass reports through SetIndexProgress and
// CloseIndexProgress ends it. The window frees itself when closed.
//
// The busy bar (TAnimationThread) is drawn by a timer of the window's own
// thread, so nothing paints from another thread; it moves while the pass
// lets the window's events run at each progress call.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <QColor>
#include <QString>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class TVelmPngImageList;
class TvelmBevel;
class TvelmPanel;

// The bar's edges and phase: it grows to the full width from the left, shrinks
// to the right, grows back from the right and shrinks to the left, in steps
// of a sixteenth of the width.
struct TBusyBarState {
    int Left = 0;
    int Right = 0;
    int Phase = 0;
};
// One step of the bar on a drawing area Width pixels wide.
void AdvanceBusyBar(TBusyBarState& State, int Width);

// The busy bar on a panel: the panel's client area less one pixel on every
// side, redrawn every Interval ms until Stop (or the panel goes); the panel
// then repaints itself.
class TAnimationThread : public QObject {
public:
    TAnimationThread(QWidget* Panel, const QColor& BackColour, const QColor& BarColour, int Interval);
    ~TAnimationThread() override;
    void Stop();
    const TBusyBarState& State() const { return FState; }
    int DrawWidth() const;
    // One cycle: the bar advanced and drawn (the timer's handler).
    void Step();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget* FPanel;
    QColor FBack, FBar;
    QTimer* FTimer;
    TBusyBarState FState;
};

class TDBFTProgressForm : public TWinMagnetForm {
public:
    explicit TDBFTProgressForm(QWidget* Owner = nullptr);
    ~TDBFTProgressForm() override;  // clears DBFTProgressForm

    TvelmPanel* Panel1;
    QLabel* Image1;
    QLabel* Label1;
    TvelmBevel* Bevel2;
    TvelmPanel* velmPanel1;
    TvelmBevel* velmBevel1;
    QToolButton* TableIcon;
    QLabel* LabelTable;
    QProgressBar* ProgressBar;
    TvelmPanel* BusyImageX;
    QToolButton* TBXButton1;
    QWidget* BusyImage;
    QLabel* LabelMsg;
    QProgressBar* ProgressBar2;
    QLabel* LabelDuration;
    QPushButton* velmButton1;
    QTimer* Timer1;

    bool StopRequested = false;
    std::uint32_t StartTicks = 0;
    std::uint32_t LastTicks = 0;

    // "Stop Indexing": asks, and on "&Stop Indexing" sets the stop flag and
    // closes the window.
    void velmButton1Click();
    // The elapsed time since StartTicks into LabelDuration.
    void Timer1Timer();
    // Starts and stops the busy bar on BusyImage (one at a time).
    void StartBusyBar();
    void StopBusyBar();
    TAnimationThread* BusyBar() const { return FBusyBar; }

    void reject() override;  // Esc is "Stop Indexing"

protected:
    void showEvent(class QShowEvent* event) override;
    // The window is gone for the program as soon as it closes.
    void closeEvent(class QCloseEvent* event) override;

private:
    TAnimationThread* FBusyBar = nullptr;
};

extern TDBFTProgressForm* DBFTProgressForm;

// The pictures of the section line (the data module's medium section
// images) and of the busy panel's button (its small images); set once by the
// data module. Null lists show no pictures.
void SetIndexProgressImages(TVelmPngImageList* Sections, TVelmPngImageList* Small);

// With Show: makes the window when none exists, sets the section line and
// its icon (IconIndex >= 0), the bars' maxima and positions (each only when
// >= 0; Max 0 hides the section bar), centres it on the screen (260 pixels
// lower while the splash shows), shows it and lets events run.
void ShowIndexProgress(int IconIndex, const QString& Caption, int Max, int Position, int Max2, int Position2,
                       bool Show);
// False without a visible window. IconIndex >= 0 sets the section line and
// icon, else Caption goes to the status line; the bars as above. Closes the
// window once a stop was asked; lets events run.
bool SetIndexProgress(int IconIndex, const QString& Caption, int Position, int Position2, int Max, int Max2);
// False without a window; else fills the section bar and closes the window.
bool CloseIndexProgress();
