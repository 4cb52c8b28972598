// The three progress windows of long database work: opening (and converting)
// a database, general processing (repair, compaction, encryption, index
// building) and copying a database into a new file with a Cancel button. The
// data module creates, fills, updates and closes them; the windows keep their
// start time, show the elapsed time, pass a cancel request back and free
// themselves when closed, clearing their global reference so the next request
// makes a new one. Start times come from a monotonic millisecond clock that
// tests may replace (SetProgressTickSource).
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TvelmBevel;
class TvelmPanel;

// Milliseconds of a monotonic clock; 32 bits, so it may wrap.
using TTickSource = std::function<std::uint32_t()>;
// Installs a clock; an empty one restores the monotonic clock of the process.
void SetProgressTickSource(TTickSource source);
std::uint32_t ProgressTickCount();

// "%d hrs %d mins %d seconds" for the whole seconds between startTicks and
// nowTicks (unsigned, so a wrapped counter still gives the right span).
QString ProgressDurationText(std::uint32_t startTicks, std::uint32_t nowTicks);

// "Zentavo Open Database", 378 x 141, header picture and text, "Opening....."
// with a percentage bar and "Database: None".
class TDBopenProgressForm : public TWinMagnetForm {
public:
    explicit TDBopenProgressForm(QWidget* Owner = nullptr);
    ~TDBopenProgressForm() override;  // clears DBopenProgressForm

    TvelmPanel* Panel1;
    QLabel* Image1;
    QLabel* Label1;
    TvelmBevel* Bevel1;
    TvelmPanel* velmPanel1;
    QLabel* Label2;
    QProgressBar* ProgressBar;
    QLabel* Label3;
    QTimer* Timer1;  // disabled; kept for the data module's use
    std::uint32_t StartTime = 0;
    std::uint32_t Tick1 = 0;
    std::uint32_t Tick2 = 0;

    void reject() override;  // Esc does not close it; the data module does

protected:
    void showEvent(class QShowEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;
};

// "Zentavo Progress", 378 x 141, always on top; the duration label counts up
// once a second.
class TDBProgressForm : public TWinMagnetForm {
public:
    explicit TDBProgressForm(QWidget* Owner = nullptr);
    ~TDBProgressForm() override;  // clears DBProgressForm

    // Writes the time since StartTime into LabelDuration (the timer's handler).
    void Timer1Timer();

    TvelmPanel* Panel1;
    QLabel* Image1;
    QLabel* Label1;
    TvelmBevel* Bevel1;
    TvelmPanel* velmPanel1;
    QLabel* Label2;
    QProgressBar* ProgressBar;
    QLabel* Label3;
    QLabel* LabelDuration;
    QTimer* Timer1;
    std::uint32_t StartTime = 0;
    std::uint32_t Tick1 = 0;
    std::uint32_t Tick2 = 0;

    void reject() override;  // Esc does not close it; the data module does

protected:
    void showEvent(class QShowEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;
};

// "Zentavo Backup Database Progress", 479 x 254, centred, with its own
// taskbar entry: the step and overall bars and Cancel. Cancel sets
// CancelRequested while the job runs; once the data module has set the
// button's "Tag" property to 1 (the job ended), Cancel closes the window.
// Closing shows both bars full for 500 ms, the program staying responsive.
class TFormProgress : public TWinMagnetForm {
public:
    explicit TFormProgress(QWidget* Owner = nullptr);
    ~TFormProgress() override;  // clears FormProgress

    void CancelBtnClick();
    void reject() override;  // Esc acts as the Cancel button

    QLabel* Image1;
    QPlainTextEdit* Memo1;
    QLabel* Label1;
    QProgressBar* Indicator;
    QLabel* Label2;
    QProgressBar* Indicator2;
    QPushButton* CancelBtn;
    bool CancelRequested = false;
    int CloseDelayMs = 500;

protected:
    bool event(QEvent* event) override;
    void closeEvent(class QCloseEvent* event) override;

private:
    bool closing_ = false;
};

// The windows while they exist (null otherwise).
extern TDBopenProgressForm* DBopenProgressForm;
extern TDBProgressForm* DBProgressForm;
extern TFormProgress* FormProgress;
