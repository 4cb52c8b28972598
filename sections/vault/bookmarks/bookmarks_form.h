// TBookmarksForm: the bookmarks section's window (code 10), the item-section
// frame's bookmarks instance: the bookmark folders on the left, the
// bookmarks of the chosen folders as cards or as a list of eleven columns
// with ratings, visits and status, and below them the record card with its
// four tabs: the preview card, the comments, the related links and the
// embedded browser.
//
// Three layouts: 0 the normal organizer layout, 1 just browsing (reached
// only through a stored layout; it looks like 0), 2 the web browser layout,
// where the browser fills the body and the list with its record card moves
// under the folder tree. Each layout keeps the frame's keys in a section of
// its own ("Bookmarks", "Bookmarks_JustBrowsing", "Bookmarks_WebResearch");
// the general keys stay in "Bookmarks". The embedded browser is made anew
// on every layout change.
//
// The loader, the entries, the cards and the preview are the plain code
// beside it (bookmark_entries.h, bookmark_list_model.h, bookmark_preview.h);
// the records' rules bookmark_records.h. Main thread only.
#pragma once

#include "sections/finance/frame/item_section_form.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QTextDocument;
class TBookmarkListModel;
class TBrowserForm;
class TUrlStatusCheck;
class TNavNode;
class TNavigatorTree;
class TVelmDBQuery;
class TVelmDBTable;
class Tdm;
struct TBookmarkNodeData;
struct TBookmarkImportReport;
class TIntermediateList;

class TBookmarksForm : public TItemSectionForm {
public:
    explicit TBookmarksForm(QWidget* Owner = nullptr);
    ~TBookmarksForm() override;

    static TItemSectionInstance BookmarksInstance();

    // ---- The frame's hooks.
    void LoadItemList(const TNavNodeData* FolderNode) override;
    void ShowItemPreview(int ItemId) override;
    int CurrentItemId() const override;
    void SetCurrentItemId(int Id) override;
    TcgCellObject* CardOfRow(int Row) const override;
    void SortList(int Column, bool Ascending) override;
    void LoadOwnSettings(TvelmRegistry& Registry) override;
    void SaveOwnSettings(TvelmRegistry& Registry) override;
    void UpdateOwnActions() override;
    void UpdateLook() override;
    void EditFocusedItem() override;
    QString QuickSearchCellText(int Row, int Column) const override;
    void ItemValueChanged(int Row, TItemValueKind Kind, int Value) override;
    void LaunchItemUrl() override;
    QString ItemUrlOfRow(int Row) const override;
    void OwnRecordTabChange(int NewTab) override;
    QString LayoutSettingsSection() const override;
    // The cards are made while the card view is shown: switching to it
    // with a list but no cards loads the folder again.
    void CardViewChanged(bool Cards) override;

    // ---- The bookmarks window's operations.
    void LoadBookmarkList(const TNavNodeData* FolderNode) { LoadItemList(FolderNode); }
    void ShowBookmarkPreview(int BookmarkId) { ShowItemPreview(BookmarkId); }
    // REQUIRES: the data module's Bookmarks table is on row Id.
    void RenderPreviewCard(const QString& TemplatePath, int Id);
    // The text of Column of the positioned row for the preview.
    QString GetPreviewFieldText(const QString& Column) const;
    // One entry and its card from the current row of Query (while the list
    // loads) or of the data module's Bookmarks table (added to the list).
    void AddBookmarkNode(const TVelmDBQuery& Query);
    void AddBookmarkNodeFromTable(const TVelmDBTable& Table);
    // The section's folders made when there are none, then the tree.
    void InitNavigatorTree();
    // "Open Bookmark in Browser...": the first selected bookmark's address,
    // its visit counted in the list and in its row.
    void actLaunchURLExecute();

    // ---- Layouts.
    int CurrentLayout() const { return FLayout; }
    // The settings suffix of Layout: "", "_JustBrowsing", "_WebResearch".
    static QString LayoutSuffix(int Layout);
    // Nothing when Layout is current. Otherwise (painting locked) the
    // current layout's keys saved when asked, the browser closed, the parts
    // arranged, the new layout's keys read and a new browser made.
    void SetLayout(int Layout, bool SaveCurrent);
    void LoadLayout(const QString& Suffix);
    void SaveLayout(const QString& Suffix);

    // ---- The bookmark commands (bookmark_commands.cpp). Each that writes
    // tests its right in the update rule and again when it runs: 37 to add
    // and paste, 38 to move, link, check and change, 39 to delete.
    void AddBookmark();
    void DeleteBookmarks();
    void MoveBookmarks();
    void CreateLinkTo();
    // Opens 2 to 20 selected bookmarks in new tabs of the embedded browser,
    // each visit counted in its row and in the list.
    void OpenAllInBrowser();
    void CopyPlainURLs();
    // The clipboard's address lines as new bookmarks of the current folder.
    void PastePlainURLs();
    // Pasting Text as the clipboard would give it (the command's work).
    void PasteUrlsText(const QString& Text);
    // The status check of the selected bookmarks, address after address
    // without blocking the window ("Checking n of m" in the status bar);
    // the command again or Escape stops it after the running address.
    void CheckStatusOfSelected();
    void StopStatusCheck();
    bool StatusCheckRunning() const;
    // Every answer as it is written (the driver prints them).
    std::function<void(int Id, int Status)> OnStatusChecked;
    // After the last address (or the stop).
    std::function<void()> OnStatusCheckDone;
    // A link dropped on the list or the cards: the editor for a new
    // bookmark of it, by a queued call.
    void DropLink(const QString& URL, const QString& Title);
    void PrintBookmarkList(int Mode);
    void ExportBookmarkList();
    // The folder new bookmarks go into follows the navigator.
    void NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node) override;

    // ---- The imports (bookmark_import_commands.cpp): File > "Import". Each
    // needs the rights "Add Bookmarks" (37) and "Import" (13); each shows
    // the hourglass from the choice of the file to the end, then rebuilds
    // the navigator with the current folder selected and expanded.
    QMenu* smImport = nullptr;
    QAction *actImportBookmarksCSV = nullptr, *actImportIEFavorites = nullptr, *actImportMozilla = nullptr,
            *actImportOpera = nullptr, *actImportTidelo = nullptr;
    bool MayImportBookmarks() const;
    void ImportBookmarksFromCSV();
    void ImportIEFavoritesClick();
    void ImportMozillaClick();
    void ImportOperaClick();
    void ImportTideloClick();
    // The intermediate list's file (a private folder of its own) into
    // folders and rows; the file is removed once read. True when it was read.
    bool ImportTabbedList(const QString& FileName);
    // A new bookmark of a browser import in its own transaction; -1 when
    // both texts are empty or the write failed.
    int AddImportedBookmark(int FolderId, const QString& Title, const QString& URL);
    // The converters: each writes the intermediate list (IntermediateListFile)
    // and answers whether it was written; an invalid file's message is shown.
    bool ReadIEFavorites(const QString& Folder);
    bool ConvertOperaHotlist(const QString& FileName);
    bool ConvertNetscapeBookmarks(const QString& FileName);
    QString IntermediateListFile() const { return FIntermediateFile; }
    // Imports a Tidelo bookmark file; its messages are shown. True when
    // something was added.
    bool ImportTideloFile(const QString& FileName);
    // What the last import made (the driver prints it).
    const TBookmarkImportReport& LastImport() const { return *FLastImport; }

    QAction *actAddBookmark = nullptr, *actDeleteBookmark = nullptr, *actMoveBookmarks = nullptr,
            *actCreateLinkTo = nullptr, *actOpenAllInBrowser = nullptr, *actCopyPlainURLs = nullptr,
            *actPastePlainURLs = nullptr, *actCheckStatus = nullptr;
    QMenu *smAddOtherLinkedItem = nullptr, *smBookmarks = nullptr, *smPrintPreview = nullptr, *smPrint = nullptr,
          *smExport = nullptr;

    TBookmarkListModel* Model() const { return FModel; }
    // The record card's preview document (its pictures come from here).
    QTextDocument* PreviewDocument() const { return FPreviewDocument; }
    QString PreviewTemplatePath;
    // The embedded browser of the current layout and how many were made.
    TBrowserForm* Browser() const { return FBrowser; }
    int BrowsersMade() const { return FBrowsersMade; }

    QWidget* PanelBrowser = nullptr;
    TVelmSplitter* SplitterNav2 = nullptr;
    QAction *actLayoutNormal = nullptr, *actLayoutBrowser = nullptr, *actLayoutResearch = nullptr,
            *actLayout = nullptr, *actLaunchURL = nullptr, *actEditBookmark = nullptr;

protected:
    void FirstShow() override;
    void FormClose() override;
    void PlaceBody() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildBookmarkActions();
    void buildCommands();
    void buildImportCommands(QMenu* File);
    void updateImportCommands();
    void importEnding(const QString& Path);
    // A browser's file chosen, converted into the tab-indented list and
    // imported from it, then the common ending when anything was made.
    void importBrowserFile(const char* Title, const QString& Filter, bool (TBookmarksForm::*Convert)(const QString&));
    bool writeIntermediate(const std::optional<QByteArray>& List, const char* Name);
    void updateCommands();
    void checkNext();
    void finishStatusCheck();
    void acceptDrops(QWidget* Target);
    void makeBrowser();
    void arrangeLayout(int Layout);
    TBookmarkNodeData* appendEntry(std::unique_ptr<TBookmarkNodeData> Entry, const QByteArray& Thumbnail);
    // The open query's rows (read in place on the local engine, unordered),
    // each added as AddBookmarkNode does, in the order of the title.
    void addBookmarkNodesInTitleOrder();

    TBookmarkListModel* FModel = nullptr;
    QTextDocument* FPreviewDocument = nullptr;
    std::unique_ptr<TVelmDBQuery> FQuery;
    std::vector<std::unique_ptr<TBookmarkNodeData>> FLoading;
    bool FLoadingList = false;
    TBrowserForm* FBrowser = nullptr;
    int FBrowsersMade = 0;
    int FLayout = 0;
    int FStoredLayout = 0;
    bool FNav2Shrunken = false;
    int FPanel3Height = 0;
    // The running status check: the ids still to ask, how many in all.
    std::unique_ptr<TUrlStatusCheck> FCheck;
    std::vector<int> FCheckQueue;
    int FCheckTotal = 0;
    int FCheckDone = 0;
    std::unique_ptr<TIntermediateList> FIntermediate;
    QString FIntermediateFile;
    std::unique_ptr<TBookmarkImportReport> FLastImport;
};

// The section's folders when the database has none: the top folder with a
// first folder "General", which becomes the last bookmark folder. The top
// folder's id (-1 when it could not be made).
int MakeBookmarkFolders(Tdm& Module);

// Registers the window for the bookmarks section (code 10); once at start.
void RegisterBookmarksWindow();
// Registers EncipherBookmarkPassword as the CSV import's protector of the
// Password column of Bookmarks (csv_row_writer.h). Safe to call again.
void RegisterBookmarkCsvProtector();
