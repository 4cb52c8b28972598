// TFilesExplorer: the "Velm Files Explorer" window. A folder tree with a
// preview below it on the left, the chosen folder's files on the right (as
// thumbnails, icons, a list or details), and the file commands: cut, copy,
// paste, delete to the trash, rename, new folder, up one folder, and
// opening a file (our own notes and databases in the program, anything else
// with the desktop's program after a question). The preview shows texts,
// rich text and pictures (zoom, pan, a selected area copied to the
// clipboard); its second tab lists the database items the selected file is
// linked to, and "Link Selected File To..." links it to another one. Files
// dragged from the list onto an item's related links are linked there.
//
// The data module's "Files Explorer" command (F10) makes the window through
// the tool-window registry under "TFilesExplorer" on first use and shows it
// again later; it keeps its choices (see explorer_settings.h) in the
// program's settings file, read when it is made and written when it closes.
// The rules it follows are explorer_rules.h's, the list explorer_listing.h's
// and the file commands explorer_file_ops.h's.
#pragma once

#include "app/datamodule/tool_windows.h"
#include "foundation/forms/win_magnet_form.h"
#include "tools/desktop/files/explorer_settings.h"

#include <QString>
#include <QUrl>

#include <functional>

class QAbstractItemView;
class QAction;
class QActionGroup;
class QFileSystemModel;
class QFileSystemWatcher;
class QLabel;
class QListView;
class QMainWindow;
class QMenu;
class QProgressDialog;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeView;
class TExplorerListModel;
class TExplorerPictureView;
class TRelatedLinksList;
class TvelmRichView;

class TFilesExplorer : public TWinMagnetForm, public TFileLinksWindow {
public:
    // SettingsFile holds section "ztFilesExplorer".
    explicit TFilesExplorer(const QString& SettingsFile, QWidget* Owner = nullptr);
    ~TFilesExplorer() override;

    // Shows Folder in the tree and the list. False, with a message to the
    // user and the list as it was, when it does not exist or cannot be read.
    bool BrowseTo(const QString& Folder);
    // The folder the list shows.
    QString CurrentFolder() const;
    // The selected entries of the list, as full paths (list order).
    QStringList SelectedPaths() const;
    // Selects the entries named Names in the list (the first one current).
    void SelectNames(const QStringList& Names);
    // The selected file for the preview and the links: the list's current
    // entry when it is a file, else empty.
    QString SelectedFile() const;

    // "Preview" of the selection (on every selection change once shown).
    void PreviewFile();
    // Looks the selected file's link row up and refreshes the related-links
    // list. The data module calls it when links changed.
    void UpdateFileLinks() override;
    // Opens the list's current entry as a double click does.
    void OpenSelected();
    // The commands by their effect (the actions call them).
    void CutOrCopy(bool Cut);
    void Paste();
    void DeleteSelected();
    void RenameSelected(const QString& NewName);
    // A new folder in the shown folder, its name opened for editing in the
    // list; its path (empty when none could be made).
    QString NewFolder();
    void UpOneFolder();
    void LinkSelectedFile();
    void CopySelectedArea();
    void SetViewStyle(int Style);
    void SetThumbnailHeight(int Height);
    void SetShowFolders(bool Show);
    void SetKnownFilesOnly(bool KnownOnly);
    void ToggleExpandedPreview();
    bool ExpandedPreview() const { return expanded_; }

    // The settings as the window holds them now.
    TExplorerSettings CurrentSettings() const;
    void LoadSettings();
    void SaveSettings();

    // The status bar's right-hand text.
    QString StatusText() const;
    // What the preview shows: "none", "text", "picture" or "nopreview".
    QString PreviewState() const;
    int LinkId = -1;
    // Hands a file to the desktop's program for it (QDesktopServices unless
    // a test sets it); False when the desktop has none.
    std::function<bool(const QUrl& File)> OpenWithDesktop;
    // Called at each step of a paste's copy with its progress window (tests
    // press its Cancel there).
    std::function<void(QProgressDialog& Progress)> OnPasteProgress;

    QMainWindow* FMain;
    QToolBar* tbMainToolbar;
    QToolBar* tbView;
    QSplitter* ExSplitter1;
    QSplitter* ExSplitter2;
    QWidget* Panel1;
    QTreeView* ctlTreeview;
    QTabWidget* PreviewTabs;
    QStackedWidget* PreviewStack;
    TvelmRichView* rveNotes;
    TExplorerPictureView* ivDoodle;
    QLabel* NoPreviewLabel;
    TRelatedLinksList* vstFileLinks;
    QStackedWidget* ListStack;
    QListView* ctlListView;
    QTreeView* ctlListDetails;
    QLabel* StatusLabel;
    TExplorerListModel* ListModel;

protected:
    void done(int Result) override;
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void makeActions();
    void makeMenus();
    void makeToolbars();
    void makeToolbarOptions(QToolBar* Bar);
    QAction* action(const char* Name, const QString& Caption, const QString& Icon = {});
    QAbstractItemView* activeList() const;
    bool listHasFocus() const;
    void updateActions();
    void updateStatus();
    void applySettings(const TExplorerSettings& Settings);
    void folderChosenInTree();
    void showFolderInTree(const QString& Folder);
    bool renameEntry(const QString& Path, const QString& NewName);
    void pickColor(int Which);
    void showNoPreview(const QString& Path);
    void zoomTo(double Scale);
    QString treeFolder() const;

    QString settingsFile_;
    TExplorerSettings settings_;
    QFileSystemModel* treeModel_;
    // Changes on disk to the shown folder read it again (once, shortly after
    // a burst of them), keeping the selection.
    QFileSystemWatcher* watcher_;
    QTimer* rereadTimer_;
    void watchFolder(const QString& Folder);
    void rereadFolder();
    bool shownOnce_ = false;
    bool expanded_ = false;
    bool autoPreview_ = false;
    bool browsing_ = false;
    bool saved_ = false;
    QString status_;
    QString previewState_ = QStringLiteral("none");
    QMenu* zoomMenu_ = nullptr;
    QMenu* listMenu_ = nullptr;
    QActionGroup* viewGroup_ = nullptr;
    QActionGroup* qualityGroup_ = nullptr;
    QActionGroup* mouseGroup_ = nullptr;
    QActionGroup* thumbGroup_ = nullptr;

public:
    // The commands, by their object names.
    QAction *actExit, *actCut, *actCopy, *actPaste, *actDelete, *actRename, *actOpen, *actLinkFile;
    QAction *actShowMainToolbar, *actShowViewToolbar, *actShowStatusBar, *actShowFolderNavigator;
    QAction *actViewThumbnails, *actViewIcons, *actViewList, *actViewDetails;
    QAction *actSmallThumbnails, *actMediumThumbnails, *actLargeThumbnails;
    QAction *actShowFolders, *actKnownFilesOnly;
    QAction *actQualityFast, *actQualityGood, *actQualityHigh;
    QAction *actCheckered, *actImageBorder, *actImageDimensions;
    QAction *actBackColor1, *actBackColor2, *actBorderColor;
    QAction *actAutoPreview, *actExpandPreview, *actFitToWindow, *actOriginalSize, *actZoomIn, *actZoomOut;
    QAction *actPanZoom, *actSelectArea, *actSelectWhole, *actCopyArea;
    QAction *actNewFolder, *actUpFolder;
};

// Registers "TFilesExplorer" with the tool-window registry, on the
// program's settings file.
void RegisterFilesExplorer();
