// The "Archive Files" dialog (TBackupForm): a page of settings (source and
// destination folders with their recent lists, the archive name's prefix and
// number, the archive type, an optional password, the exit option) and a
// page of progress (current file, file count, elapsed and remaining time, a
// log). Start runs RunBackup (backup_run.h) on a worker thread, so the
// window stays responsive and "Stop backup" can cancel; a completed run
// counts the number up and remembers the folders. The data module makes the
// dialog for each use and, when it ends with 6, closes the program.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "tools/desktop/archive/backup_run.h"

#include <QElapsedTimer>

#include <atomic>
#include <memory>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;

class TBackupForm : public TWinMagnetForm {
public:
    // SettingsFile holds the "BackupFiles" section; DataFolder is the source
    // folder until another is saved; StubFile is the self-extracting stub.
    TBackupForm(const QString& SettingsFile, const QString& DataFolder, const QString& StubFile,
                QWidget* Owner = nullptr);
    ~TBackupForm() override;

    // Shows prefix + "_" + number + ".run" or ".zip" in the name box.
    void UpdateArchiveName();
    // The Start button: checks the input, then starts the run.
    void B_ConnectClick();
    // The Stop button: asks, then cancels the run.
    void MMButton5Click();
    bool Running() const { return running_; }
    // The time texts the clock shows, from ElapsedMs since the start.
    void ShowTimes(int64_t ElapsedMs);

    QComboBox* RzComboBox1 = nullptr;
    QComboBox* RzComboBox2 = nullptr;
    QToolButton* MMButton2 = nullptr;
    QToolButton* MMButton3 = nullptr;
    QLineEdit* RzMultiEdit3 = nullptr;
    QSpinBox* RzMultiEdit1 = nullptr;
    QSpinBox* RzMultiEdit2 = nullptr;
    QRadioButton* velmRadioButton1 = nullptr;
    QRadioButton* velmRadioButton2 = nullptr;
    QLineEdit* velmEdit1 = nullptr;
    QCheckBox* velmCheckBox2 = nullptr;
    QLineEdit* velmEdit2 = nullptr;
    QLineEdit* velmEdit3 = nullptr;
    QCheckBox* velmCheckBox1 = nullptr;
    QLabel* velmLabel6 = nullptr;
    QLabel* velmLabel7 = nullptr;
    QLabel* lbCurrentFilename = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QLabel* lbElapsed = nullptr;
    QLabel* lbRemaining = nullptr;
    QLabel* lbNumOfFiles = nullptr;
    QLabel* lbTotalFileSize = nullptr;
    QPlainTextEdit* rzm = nullptr;
    QLabel* RzPanel1 = nullptr;
    QPushButton* B_Connect = nullptr;
    QPushButton* MMButton5 = nullptr;
    QPushButton* MMButton1 = nullptr;
    QPushButton* Button_Help = nullptr;
    QTabWidget* Pages = nullptr;

protected:
    void reject() override;
    void done(int Result) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void LoadSettings();
    void SaveSettings();
    void ShowLastBackup();
    void ChooseFolder(QComboBox* Box, bool Source);
    void FillFolderMenu(QToolButton* Button, QComboBox* Box, bool Source);
    void SetRunning(bool Running);
    void RunFinished(const TBackupResult& Result);
    void StopWorker();
    void Log(const QString& Line);

    QString settingsFile_;
    QString stubFile_;
    TBackupSettings settings_;
    QTimer* clock_ = nullptr;
    QElapsedTimer started_;
    std::thread worker_;
    std::atomic<bool> cancel_ {false};
    bool running_ = false;
    int runId_ = 0;  // the run whose end the window still waits for
};

// Registers the dialog as the tool window "TBackupForm" (the data module's
// "Archive Files..." command makes it), on the program's settings file, its
// data folder and the stub in the program folder's "System" folder.
void RegisterBackupWindow();
