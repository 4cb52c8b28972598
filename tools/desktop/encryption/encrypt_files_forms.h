// The Encrypt Files and Decrypt Files windows. Both show the same layout (a
// header panel, the list of files, the options, the destination folder, the
// progress and the buttons), differing in texts and options, so one base
// builds it and the two classes set what is theirs. The list is a QTreeView
// over TVsfFileListModel; the runs are those of file_runs.h; settings go to
// the sections "EncryptFiles" and "DecryptFiles" of the settings file
// (passwords never).
#pragma once

#include "base/datetime/datetime.h"
#include "foundation/forms/win_magnet_form.h"
#include "tools/desktop/encryption/file_runs.h"

#include <QAbstractTableModel>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeView;

// One line of the list: the file's path, its modification time and size,
// taken when it was added.
struct TVsfListEntry {
    QString path;
    TDateTime date = 0;
    int64_t size = 0;
};

// The list's model: columns "Folder", "Filename", "Date", "Size"; the same
// file may be listed twice.
class TVsfFileListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Appends an entry when the file exists; false otherwise.
    bool AddFile(const QString& fileName);
    void RemoveEntries(std::vector<int> rows);
    void Clear();
    const std::vector<TVsfListEntry>& Entries() const { return entries_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Folders and names compare case-insensitively, dates and sizes by value.
    void sort(int column, Qt::SortOrder order) override;

private:
    std::vector<TVsfListEntry> entries_;
};

class TVsfFilesForm : public TWinMagnetForm {
public:
    // Texts of the controls of the window and its "Help" button.
    QLabel* HdrTitle;
    QLabel* HdrText;
    QGroupBox* FilesGroup;
    QTreeView* vst;
    TVsfFileListModel* Files;
    QPushButton* TeButton1;
    QPushButton* TeButton2;
    QPushButton* TeButton3;
    QGroupBox* OptionsGroup;
    QComboBox* TeComboBox1 = nullptr;  // encryption only
    QLineEdit* ValueEdit;
    QLineEdit* Edit1 = nullptr;  // encryption only
    QCheckBox* cbDelAfterEncryption = nullptr;
    QLabel* velmLabel1 = nullptr;
    QGroupBox* FolderGroup;
    QLineEdit* TeEditButton1;
    QPushButton* velmButton1;
    QGroupBox* ProgressGroup;
    QLabel* Label1;
    QProgressBar* TeProgressBar1;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* MMButton4;

    // The settings file the window reads at creation and writes on close.
    void LoadSettings();
    void SaveSettings();
    void UpdateButtons();
    // Adds the file when it exists, then sorts the list again.
    void AddFiles(const QStringList& files);
    // The run of the start button.
    virtual void OkButtonClick() = 0;

protected:
    TVsfFilesForm(bool encryption, const QString& settingsFile, QWidget* Owner);
    void closeEvent(QCloseEvent* event) override;
    std::vector<TVsfFileEntry> RunEntries() const;
    void ShowProgress(const std::string& label, int32_t position);
    void ChooseFolder();
    // Shows the refusal as an error and moves the focus; false for none.
    bool Refused(const std::optional<std::string>& refusal, QWidget* focus);
    void StartProgress();

    bool encryption_;
    QString settingsFile_;
    QString section_;
    int sortColumn_ = 1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

class TEncryptFilesForm : public TVsfFilesForm {
public:
    explicit TEncryptFilesForm(const QString& settingsFile, QWidget* Owner = nullptr);
    void OkButtonClick() override;
};

class TDecryptFilesForm : public TVsfFilesForm {
public:
    explicit TDecryptFilesForm(const QString& settingsFile, QWidget* Owner = nullptr);
    void OkButtonClick() override;
};
