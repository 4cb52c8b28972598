// TMailProgressForm: the small always-on-top window of a running mail check
// or send: the animation, the account, the status line, the bar, the
// elapsed time and Cancel. Cancel and every close set the stop flag of the
// mail threads; updates after a stop are ignored, so a stopping thread
// cannot open the window again. At most one exists (MailProgressForm()).
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TMailProgressForm : public TWinMagnetForm {
public:
    explicit TMailProgressForm(QWidget* Owner = nullptr);
    ~TMailProgressForm() override;

    // 0 receiving, 1 sending.
    int Mode() const { return FMode; }
    void SetMode(int Mode) { FMode = Mode; }
    void StartClock();
    void Timer1Timer();
    void ButtonCancelClick();
    void LoadPlacement();
    void SavePlacement();
    // The animation files of the mode, loaded when they exist.
    void LoadAnimations();

    QLabel *ImageConnect, *ImageReceive, *velmLabel8, *velmLabel2, *velmLabel7;
    QProgressBar* ProgressBar;
    QPushButton* ButtonCancel;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    std::uint32_t FStartTick = 0, FLastTick = 0;
    int FMode = 1;
};

// The window while one exists.
TMailProgressForm* MailProgressForm();
// The stop flag the window sets (the mail slice's); set by the mail
// window's module at start-up.
void SetMailStopHandlers(std::function<void()> RequestStop, std::function<bool()> StopRequested,
                         std::function<void()> ClearStop);

void ShowMailProgress(bool Show, int Mode);
void UpdateMailProgress(const QString& Status, int Max, int Position, int Image, bool SwitchImage,
                        const QString& ServerText, int Bytes = 0);
void CloseMailProgress();
