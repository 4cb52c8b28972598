// SelectDiskFolder: the modal "Select Folder" window that lets the user pick
// a folder on disk from the file system's folder tree, create a new folder
// in the selected one and rename folders in place. The encryption tools,
// the archive tools, the mail window and the data module ask for folders
// through it.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <QString>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

class TSelDiskFolderForm : public TWinMagnetForm {
public:
    explicit TSelDiskFolderForm(QWidget* Owner = nullptr);

    // The folder path of the selected node; empty when none is selected.
    QString SelectedFolder() const;
    // Expands the tree to folder and selects it (nothing when it is not a
    // folder).
    void BrowseTo(const QString& folder);
    // "&New Folder": a new folder inside the selected one, its name opened
    // for editing. Nothing when no folder is selected. Answers the new path
    // (empty when none was made).
    QString NewFolder();

    QLabel* Picture;
    QLabel* MessageLabel;
    QTreeView* VirtualExplorerTreeview1;
    QPushButton* Button3;  // "&New Folder"
    QPushButton* Button1;  // "&OK"
    QPushButton* Button2;  // "&Cancel"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateButtons();
    QFileSystemModel* model_;
};

// Shows the window modally with the prompt and caption; when folder is not
// empty the tree starts there. On OK, folder becomes the selected folder's
// path and the answer is true; any other end leaves folder as it was and
// answers false.
bool SelectDiskFolder(const QString& Prompt, const QString& Caption, QString& Folder);
