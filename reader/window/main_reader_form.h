// TMainReaderForm: the reader's main window. On the left the navigator with
// the tabs "&Contents", "&Bookmarks" and "&Search" (the contents tree, the
// bookmark list, the search panel); on the right one of four page panels for
// the focused note: the rich-text page (PanelRVE), a picture (PanelImage),
// the notebook board (PanelNotebook) or the empty drawing panel
// (PanelDrawing); the status bar with "n of m" and the four navigation
// buttons. The rules live in plain classes: book_navigation.h (navigation,
// status, the note password gate), reader_links.h (links, history) and
// reader_bookmarks.h (bookmarks); the book comes from foundation/ebook.
//
// Dialogs that ask something (passwords) go through AskPassword, so tests
// answer them; message boxes go through the reader's message box.
#pragma once

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "foundation/ebook/ebook_stream.h"
#include "foundation/forms/win_magnet_form.h"
#include "reader/window/book_navigation.h"
#include "reader/window/reader_commands.h"
#include "reader/window/reader_dialogs.h"
#include "reader/window/reader_bookmarks.h"
#include "reader/window/reader_links.h"
#include "reader/window/page_search.h"
#include "reader/window/reader_search.h"

class QAction;
class QCheckBox;
class QDialog;
class QFontMetrics;
class QMenu;
class QPrinter;
class QTimer;
class TeSearchForm;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TBookTreeModel;
class TReaderLexicon;
class TVelmPngImageList;
class TvelmRichView;
class TVelmSplitter;

namespace reader {
class TMindscape;
}

// The picture panel's view: a 32-bit picture at scale 1, centred.
class TReaderImageView : public QWidget {
 public:
  explicit TReaderImageView(QWidget* Owner = nullptr);
  QImage Bitmap;  // Format_ARGB32
 protected:
  void paintEvent(QPaintEvent* Event) override;
};

class TMainReaderForm : public TWinMagnetForm, public TPageTextTarget {
 public:
  // Parameters are the program's parameters without the program itself
  // (parameter 1 first); ProgramFile is the running program's file, where an
  // appended book is looked for. The book is opened here.
  TMainReaderForm(const QStringList& Parameters, const QString& ProgramFile, QWidget* Owner = nullptr);
  ~TMainReaderForm() override;

  // Asked for a password with the dialog's caption; nothing when cancelled.
  // By default the password dialog.
  std::function<std::optional<QString>(const QString& Caption)> AskPassword;
  // Runs a modal dialog of the window (the book's splash, document
  // information, about) and returns its result; by default exec().
  std::function<int(QDialog&)> PresentDialog;
  // The file chosen in the Open dialog (empty: cancelled) and in the "Save as
  // an EXE..." dialog given the proposed name.
  std::function<QString()> AskOpenFileName;
  std::function<QString(const QString& Proposed)> AskSaveFileName;

  // --- the program
  // True when one of the program's parameters is exactly Switch.
  bool HasCommandLineSwitch(const QString& Switch) const { return parameters_.contains(Switch); }
  // Acts on parameters: those of a later start (AtStart false: a book file
  // opens as with Open) or the program's own after the first show (AtStart
  // true: the book was opened at creation). See ParseReaderParameters.
  void ActOnParameters(const QStringList& Parameters, bool AtStart);
  // Open's steps for a chosen file: load, remember the name, apply the
  // book's options, read the user's bookmarks. False when it is no book.
  bool OpenBookFile(const QString& FileName);
  // A book handed over by a later start: opened at once, or, while a prompt
  // or another dialog of the reader is open, once it has closed; a book
  // replaced under an open note password prompt would leave the prompt's
  // caller with the notes of a book that is gone.
  void OpenBookWhenNoPromptIsOpen(const QString& FileName);
  static constexpr int kHandedOverBookRetryMs = 200;
  const QString& ProgramFile() const { return programFile_; }

  // --- the page search (the find-in-page window searches the page through
  // these): the selection to the start; a search downwards from the
  // selection, the match selected and scrolled into view.
  void MoveToStart() override;
  bool SearchText(const QString& Text, bool MatchCase, bool WholeWords, bool RegularExpression) override;

  // --- the book search (Search tab)
  // Scans the book for the search box's words and fills the result list; the
  // first result is opened. Nothing for an empty box.
  void RunSearch();
  int ResultCount() const { return resultCount_; }
  const std::vector<TSearchResult>& SearchResults() const { return searchResults_; }
  // Opens the result row (its position in SearchResults): shows its note;
  // for a hit in the page text of a note, selects the result's search text
  // there (case-sensitive, whole words) as often as its occurrence number.
  void ShowSearchResult(int Row);
  // The marks under the first occurrence of each search word in a text run
  // of the page (what the page paints while "Highlight Found Text" is on):
  // [x1, x2) in the run's pixels, by word.
  static std::vector<std::pair<int, int>> HighlightSpans(const QString& RunText, const QStringList& Words,
                                                         const QFontMetrics& Metrics);

  // --- the word lexicon (reader_lexicon.h)
  // Loads the lexicon files beside the program file, or with
  // "-build_lexicon" builds the lexicon from the book (with progress and
  // Cancel) and saves it there; nothing for the plain reader "lectoria".
  // "Show Intant Results" is enabled and checked exactly when the lexicon
  // has entries. Run first thing after the first show.
  void LoadLexicon();
  // The lexicon search for the search box's words (the Search button runs it
  // when the lexicon has entries): one result row per note, ranked.
  void SearchPhrase();
  const TReaderLexicon& Lexicon() const { return *lexicon_; }
  // Asked while the lexicon is built (done, total); false cancels. By
  // default a progress window with Cancel.
  std::function<bool(int Done, int Total)> LexiconProgress;
  QLabel* StatusHint;  // the long part of the hint under the pointer

  // --- window commands
  void ApplyPublicationOptions(bool FirstShow = false);
  void OpenCommand();
  void ShowFullScreen(bool On);
  bool IsFullScreen() const { return fullScreen_; }
  void ToggleNavigator();
  void ToggleMainToolbar();
  void ApplyThemeColor(TColor Color);
  TColor ThemeColor() const { return themeColor_; }
  void LoadSettings();
  void SaveSettings();
  QString SettingsFileName(bool Create) const;
  void LogoClick();
  void ShowDocumentInformation();
  // The figures the information window shows for the focused note.
  TEB_NoteInfoForm::Figures DocumentFigures() const;
  void SaveAsExe();
  void SetZoom(int Zoom);
  int Zoom() const { return zoom_; }

  // Printing of a text note (only when the book allows printing): the page
  // laid out on Printer's paper with 20 mm margins; pages From..To (To 0: the
  // last), copies and collation. False when there is nothing to print. The print command asks
  // AskPrint (by default the print dialog) to set up the printer and the range.
  bool PrintPage(QPrinter& Printer, int From = 1, int To = 0, int Copies = 1, bool Collate = false);
  int PrintPageCount();
  struct TPrintRequest {
    int From = 1, To = 0, Copies = 1;
    bool Collate = false;
  };
  std::function<std::optional<TPrintRequest>(QPrinter& Printer, int PageCount)> AskPrint;
  void PrintCommand();
  // "Printer Setup": the page setup dialog on the window's printer, whose
  // paper and orientation the print command then prints on for as long as
  // the window lives (the margins stay 20 mm).
  void PrinterSetup();
  QPrinter& Printer();

  // Auto scroll: Speed pixels a tick of 50 ms (0 stops). Each tick scrolls the
  // page; at the bottom, once more than 2 whole seconds passed since the note
  // was shown, the next note is shown. Clock gives whole seconds (tests set it).
  void SetAutoScroll(int Speed);
  int AutoScrollSpeed() const { return scrollSpeed_; }
  bool AutoScrolling() const { return scrolling_; }
  void AutoScrollTick();
  std::function<qint64()> Clock;
  // "Use Mouse Move Scrolling": a move over the page's upper third scrolls
  // up, the lower third down, the middle third stops.
  void SetMouseMoveScrolling(bool On);
  void PageMouseMove(int Y);
  QTimer* Timer1 = nullptr;
  QAction* actStopScrolling;   // TBItem13
  QAction* actMouseMoveScrolling;  // TBItem14
  std::vector<QAction*> SpeedActions;  // TBItem3: 1, 2, 4, 8, 16, 32

  // --- the book
  // Opens a book file; false (the window unchanged) when it is no book, its
  // password was refused or it cannot be read.
  bool LoadFromFile(const QString& FileName);
  bool OpenBook(const QString& FileName) { return LoadFromFile(FileName); }
  const zt::ebook::Book& Book() const { return book_; }
  const QString& BookFileName() const { return bookFileName_; }

  // --- the tree and the note shown
  void ReloadTreeIcons();
  int FocusedNode() const;
  // Moves the tree's focus (and selection) to Node, which shows it (the
  // password gate first); -1 clears the focus.
  void FocusNode(int Node);
  bool CheckNotePassword(int Node);
  // Decodes Stream by picture type into Bitmap (100 BMP, 101 JPEG, 102 PNG,
  // 103 GIF, 110 PSD where an image plug-in reads it); other types and
  // pictures that do not decode leave Bitmap as it is.
  static void ShowPicture(int TypeCode, const QByteArray& Stream, QImage& Bitmap);
  void SelectCellNote();
  void ResetPage(int Mode);
  void UpdateStatus();
  int FindNoteNode(int32_t NoteId) const { return navigator_.FindNoteNode(NoteId); }
  QString GetNoteTitle(int32_t NoteId) const { return navigator_.GetNoteTitle(NoteId); }

  // Navigation commands.
  void FirstNote();
  void LastNote();
  void NextNote();
  void PreviousNote();

  // --- links, history and bookmarks
  void GoToLink(const QString& Link);
  // Scrolls the page to the checkpoint; the anchor is kept for the page
  // (LastCheckpoint). False while the page shows nothing that holds it.
  bool ScrollToCheckpoint(const QString& Name);
  const QString& LastCheckpoint() const { return lastCheckpoint_; }
  void HistoryBack();
  void HistoryForward();
  const TReaderHistory& History() const { return history_; }

  void AddBookmark();
  void DeleteSelectedBookmarks();
  void EditSelectedBookmark();
  void FollowBookmark(int Position);
  void LoadBookmarks();
  // The user's bookmarks into "CustomBookmarks.ini" under the book's file
  // name; nothing for a book appended to the program file.
  void SaveBookmarks();
  const TReaderBookmarks& Bookmarks() const { return bookmarks_; }
  // The page's vertical scroll position in pixels.
  int PageScrollPosition() const;
  // Page commands: top, bottom, page up and page down.
  void PageTop();
  void PageBottom();
  void PageUp();
  void PageDown();

  // The panel that shows the focused note (null when none is shown).
  QWidget* VisiblePanel() const;

  // Widgets, named as in the window's form.
  QTabBar* Tabs;
  QStackedWidget* NavPages;
  QWidget* NavPanel;
  QTreeView* vst;
  QTreeWidget* vstBookmarks;
  QWidget* searchpanel;
  QLineEdit* SearchEdit;      // cbAdvSearchFor
  QPushButton* btnSearch;
  QCheckBox* cbHighlightFound;  // "Highlight Found Text"
  QCheckBox* cbInstantResults;  // "Show Intant Results": enabled only with a word lexicon
  QTimer* SearchTimer;          // 1 s after the last change of the box
  QLabel* lblResults;
  QTreeWidget* vstSearch;
  TVelmSplitter* ExSplitter1;
  QWidget* PagePanel;
  QWidget* PanelRVE;
  TvelmRichView* rv;
  QWidget* PanelImage;
  TReaderImageView* ivDoodle;
  QWidget* PanelNotebook;
  reader::TMindscape* Board;
  QWidget* PanelDrawing;
  QLabel* RzPanel1;
  QToolButton* MMButton9;   // First Note
  QToolButton* MMButton10;  // Last Note
  QToolButton* MMButton11;  // Next Note
  QToolButton* MMButton12;  // Previous Note
  QAction* actHistoryBack;
  QAction* actHistoryForward;
  QToolButton* MMButton4;  // Add a Bookmark
  QToolButton* MMButton5;  // Delete Selected Bookmark
  QToolButton* MMButton6;  // Rename Selected Bookmark
  TVelmPngImageList* TreeIcons;
  // The small image list whose pictures the page's image-list items show,
  // and the annotation markers' pictures (markers 16 pixels high / others).
  TVelmPngImageList* ImageList3;
  TVelmPngImageList* AnnotationImages;
  TVelmPngImageList* AnnotationImagesSmall;
  TBookTreeModel* TreeModel;

  QMenu* PopupMenu;
  QMenu* ThemeMenu;
  QToolBar* MainToolbar;
  QLabel* LogoPanel;
  QAction* actOpen;            // MMButton25
  QAction* actPrinterSetup;    // TBItem81
  QAction* actPrint;           // MMButton13, menu and toolbar
  QAction* actExit;
  QAction* actCopy;            // TBItem17
  QAction* actSelectAll;       // Paste2
  QAction* actPopupCopy;
  QAction* actZoomIn;          // MMButton19
  QAction* actZoomOut;         // MMButton20
  QAction* actZoomNormal;      // MMButton22
  QAction* actDocumentInfo;    // MMButton1
  QAction* actFullScreen;      // MMButton14
  QAction* actNormalWindow;    // MMButton15
  QAction* actNavigator;       // MMButton18, the menu item
  QAction* actNavigatorButton; // the toolbar button
  QAction* actMainToolbar;     // TBItem21
  QAction* actFindInPage;      // MMButton17, the menu item
  QAction* actFindButton;
  QAction* actWebButton;
  QAction* actEmailButton;
  QAction* actWebSite;         // TBItem54
  QAction* actSupportEmail;    // TBItem55
  QAction* actAbout;           // MMButton7
  QAction* actSaveAsExe;       // TBItem18
  QAction* actAddBookmark;
  QAction* actDeleteBookmark;
  QAction* actRenameBookmark;
  QAction* actPageTop;         // TBItem7
  QAction* actPageBottom;      // TBItem8
  QAction* actPageUp;          // TBItem46
  QAction* actPageDown;        // TBItem47
  QAction* actDefaultTheme;    // TBItem295
  QAction* actWindowsTheme;    // SpTBXItem1
  QAction* actOtherColor;      // SpTBXItem2
  TeSearchForm* FindForm = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 public:
  // Every way the window closes (the close button, Exit, a book's splash
  // cancelled, the dialog's own result) saves the window settings first.
  void done(int Result) override;

 private:
  void buildWindow();
  void buildCommands(class QVBoxLayout* Outer);
  void placeBody();
  void loadBook(zt::ebook::LoadResult& Result);
  zt::ebook::LoadOptions loadOptions();
  void currentChanged(int Node);
  void showNote(int Node);
  void showPanel(QWidget* Panel);
  void moveInHistory(bool Back);
  void followInternalLink(const TInternalLink& Target, const QString& LinkText);
  void updateHistoryActions();
  void fillBookmarkList(int Current = -1);
  void bookmarkEdited(QTreeWidgetItem* Item);
  void treeCollapsed(int Node);
  void fillResultList();
  void numberResultRows();
  QString showItemHint(const QString& Hint);

  QStringList parameters_;
  QString programFile_;
  QStringList startParameters_;
  int zoom_ = 100;
  int resultCount_ = 0;
  std::vector<TSearchResult> searchResults_;
  bool fillingResults_ = false;
  int lastSortColumn_ = 2;
  Qt::SortOrder lastSortOrder_ = Qt::DescendingOrder;
  struct PageSearchState;
  std::unique_ptr<PageSearchState> pageSearch_;
  int scrollSpeed_ = 0;
  bool scrolling_ = false;
  bool mouseMoveScrolling_ = false;
  TColor themeColor_ = kDefaultThemeColor;
  int filterIndex_ = 1;
  bool firstShown_ = false;
  bool splashUp_ = false;
  bool fullScreen_ = false;
  QRect normalBounds_;
  zt::ebook::Book book_;
  QString bookFileName_ = QStringLiteral("untitled.plp");
  // The shown book is the one appended to the program file, so its user
  // bookmarks are kept for this run only (none are read for it either).
  bool appendedBookShown_ = false;
  // Password prompts open now (AskPassword runs a dialog of its own) and
  // lexicon builds running (their progress lets events through).
  int promptDepth_ = 0;
  std::optional<QString> askPassword(const QString& Caption);
  TBookNavigator navigator_;
  TNotePasswordGate gate_;
  TReaderHistory history_;
  TReaderBookmarks bookmarks_;
  QString lastCheckpoint_;
  bool treeLoading_ = false;
  bool passwordRefused_ = false;
  bool fillingBookmarks_ = false;
  std::unique_ptr<TReaderLexicon> lexicon_;
  std::unique_ptr<QPrinter> printer_;
  int shownKind_ = -1;
  qint64 shownAt_ = 0;  // seconds
};
