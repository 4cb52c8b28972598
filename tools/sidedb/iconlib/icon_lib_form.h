// The "Icon Library" window: the library's folder tree on the left, the
// icons of the chosen folder on the right (thumbnails, a report list or
// tiles), with the folder and icon commands, saving an icon back to a file
// and compacting the database. Modeless it is the tool window of "Manage
// Icon Library"; as a chooser (ChooseIconFromLibrary) it shows its OK /
// Cancel bar and runs modally. The rows are TIconLibrary's (icon_library.h).
// Settings go to the section "IconLibForm" of the settings file.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "tools/sidedb/iconlib/icon_library.h"

#include <QImage>
#include <QString>

#include <vector>

class QAction;
class QLabel;
class QListView;
class QMimeData;
class QPoint;
class QMenu;
class QSplitter;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

enum class TIconDisplayStyle { Icons = 0, ListGrid = 1, Tiles = 2 };

class TIconLibForm : public TWinMagnetForm {
public:
    // LibraryFile empty: "IconRepository.gir" in the data files folder.
    TIconLibForm(const QString& SettingsFile, bool Chooser, const QString& LibraryFile = {}, QWidget* Owner = nullptr);
    ~TIconLibForm() override;

    TIconLibrary& Library() { return library_; }
    bool IsChooser() const { return chooser_; }

    // Opens the library file and fills the tree; False when it cannot be
    // opened (the user has been told).
    bool OpenIconLibrary(const QString& FileName);
    // The first selected icon as a picture; False (Icon unchanged) when no
    // icon is selected or its body does not load.
    bool GetSelectedIcon(QImage& Icon);

    // -- the tree
    int CurrentFolderId() const { return currentFolderId_; }
    QTreeWidgetItem* NodeOf(int FolderId) const;
    // Selects and focuses the folder's node; False when it is not shown.
    bool SelectFolder(int FolderId);
    void AddFolder(bool SubFolder);
    // The focused folder's name (type 1001 only); False when refused.
    bool RenameFolder(const QString& Name);
    void MoveFolder(bool Up);
    void DeleteFolder();
    // Whether a folder may be dropped on Target (neither itself nor below it).
    bool CanDropFolder(int FolderId, int TargetId);
    // Asks, then moves; True when moved.
    bool DropFolder(int FolderId, int TargetId);
    void DropIcons(const std::vector<int>& IconIds, int TargetId);
    // A drag over the tree at At (viewport coordinates): whether it may drop
    // there; with Perform the drop is carried out. Icons come from the icon
    // views, folders (the focused node) from the tree itself.
    bool TreeDrop(const QMimeData* Data, const QObject* Source, const QPoint& At, bool Perform);

    // -- the icons
    void ShowFolderIcons();
    int IconCount() const;
    QStandardItem* IconItem(int Row) const;
    std::vector<int> SelectedIconIds() const;
    void SelectIcon(int Row, bool Add = false);
    // Adds every file as an icon of the current folder; an ".ico" that does
    // not load stops there with an error, those before it stay.
    void AddIconFiles(const QStringList& Files);
    bool ReplaceSelectedIcon(const QString& File);
    bool RenameIcon(int Row, const QString& Caption);
    void DeleteSelectedIcons();
    bool SaveSelectedIconAs(const QString& File);
    void CompactIconDatabase();
    void SetDisplayStyle(TIconDisplayStyle Style);
    TIconDisplayStyle DisplayStyle() const { return style_; }
    QString StatusText() const;
    void UpdateActions();

    void LoadSettings();
    void SaveSettings();

    QSplitter* ExSplitter1;
    QWidget* Panel2;
    QTreeWidget* vst;
    QListView* LV;
    QTreeView* LVReport;
    QStandardItemModel* Icons;
    QLabel* StatusBarLabel;
    QWidget* ModalControlBarPanel;
    QAction* actAddFolder;
    QAction* actAddSubFolder;
    QAction* actRenameFolder;
    QAction* actMoveUp;
    QAction* actMoveDown;
    QAction* actDeleteFolder;
    QAction* actAddIcon;
    QAction* actReplaceIcon;
    QAction* actDeleteIcon;
    QAction* actSaveIconAs;
    QAction* actCompact;
    QAction* actClose;
    QAction* actHelp;
    QAction* actIconOnly;
    QAction* actListGrid;
    QAction* actTiles;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void loadTree();
    void addChildren(QTreeWidgetItem* Node, int FolderId, int Depth);
    void folderChosen();
    void renumberSiblings(QTreeWidgetItem* Parent);
    void iconCaptionEdited(QStandardItem* Item);
    void chooseIconFiles();
    void chooseReplacement();
    void chooseSaveFile();
    QString nodePath(QTreeWidgetItem* Node) const;
    void restoreNodePath(const QString& Path);

    TIconLibrary library_;
    QString settingsFile_;
    QString libraryFile_;
    bool chooser_;
    int currentFolderId_ = -1;
    int currentFolderType_ = 0;
    QString lastFolderPath_ = QStringLiteral("|0|");
    int lastFolderId_ = 0;
    bool listing_ = false;
    TIconDisplayStyle style_ = TIconDisplayStyle::Icons;
};

// Registers "TIconLibForm" with the tool window registry (the modeless
// window, freed when closed) and the chooser of ChooseIconFromLibrary, both
// on LibraryFile (empty: the data files folder's library).
void RegisterIconLibrary(const QString& SettingsFile, const QString& LibraryFile = {});
