// The reader's main window; see main_reader_form.h.
#include "reader/window/main_reader_form.h"

#include <QPrinter>
#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/controls/program_resources.h"
#include "foundation/controls/splitter.h"
#include "base/datetime/datetime.h"
#include "foundation/ebook/appended_book.h"
#include "reader/views/board_fill.h"
#include "reader/views/board_view.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "reader/window/book_tree_model.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/document_search.h"
#include "reader/window/page_controls.h"
#include "reader/window/reader_page.h"
#include "reader/window/reader_dialogs.h"
#include "reader/window/reader_lexicon.h"
#include "reader/window/reader_utils.h"

namespace {

// Shown below the link's own text when a link by title finds no note. A link by note id that finds
// nothing stays silent; see followInternalLink.
const QString kMissingTarget = QStringLiteral("Unable to find the item where this Hyperlink links to.");
// Position in TreeIcons of the picture that marks a reader's own bookmarks. fillBookmarkList
// compares it with the list's count first, so a shorter icon set gives rows without a picture.
constexpr int kBookmarkIcon = 35;
constexpr int kNavWidth = 260;
// placeBody adds this to the navigator's width to find where the page starts: 260 + 6 puts its
// left edge at 266.
constexpr int kSplitterWidth = 6;

// The text doubles as the tooltip. A caller may shorten the text afterwards, as the bookmark
// buttons do ("Add"), and the tooltip keeps the full wording.
QToolButton* toolButton(QWidget* parent, const QString& text, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(text);
  button->setObjectName(name);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

// The background is filled from the palette before paintEvent runs, so an empty or partly
// transparent picture shows the plain background and no remains of the last one.
TReaderImageView::TReaderImageView(QWidget* Owner) : QWidget(Owner) { setAutoFillBackground(true); }

// Draws the picture unscaled and centred. The lower limit of 0 pins a picture larger than the view
// to the top left corner: a 400 wide picture sits at x = 50 in a 500 wide view, and at x = 0, not
// -50, in a 300 wide one.
void TReaderImageView::paintEvent(QPaintEvent*) {
  if (Bitmap.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const int x = std::max(0, (width() - Bitmap.width()) / 2);
  const int y = std::max(0, (height() - Bitmap.height()) / 2);
  painter.drawImage(x, y, Bitmap);
}

// The order below matters. buildWindow creates the widgets and the icon list that ReloadTreeIcons
// and loadBook write to, so it comes before both, and a book is opened last. The navigator keeps
// the address of book_, which stays valid because loadBook moves a new book into the same member.
TMainReaderForm::TMainReaderForm(const QStringList& Parameters, const QString& ProgramFile, QWidget* Owner)
    : TWinMagnetForm(Owner), parameters_(Parameters), programFile_(ProgramFile), startParameters_(Parameters),
      pageSearch_(std::make_unique<PageSearchState>()), navigator_(&book_) {
  // An empty result means that the prompt was cancelled, which the callers keep apart from an
  // empty password that was typed and confirmed.
  AskPassword = [this](const QString& Caption) -> std::optional<QString> {
    QString typed;
    if (!InputPassword(typed, Caption, QStringLiteral("Enter the password:"), true)) return std::nullopt;
    return typed;
  };
  PresentDialog = [](QDialog& dialog) { return dialog.exec(); };
  setWindowTitle(GetProgramBaseName(ProgramFile));
  // Without a book the window shows everything a book may switch off.
  zt::ebook::PublicationOptions& options = book_.options;
  for (int32_t* shown : {&options.mainToolbarShown, &options.navigatorOpen, &options.selectionAllowed,
                         &options.printingAllowed, &options.navigatorButtonShown, &options.pageSearchAllowed,
                         &options.bookmarksAllowed, &options.fontSizeChangeAllowed})
    *shown = 1;
  buildWindow();
  try {
    lexicon_ = std::make_unique<TReaderLexicon>();
  } catch (const std::exception&) {
    lexicon_.reset();  // without its word tables the reader searches by scanning
  }
  // Needs TreeIcons, which buildWindow creates. It gives the window the standard icons even when
  // no book follows.
  ReloadTreeIcons();
  actSaveAsExe->setVisible(HasCommandLineSwitch(QStringLiteral("-canexe")));
  LoadSettings();

  // The book named by the first parameter, else the one appended to the
  // program file.
  const QString first = Parameters.value(0);
  // A first parameter that names a file decides the matter: if that file does not load, the
  // appended book is not tried. A first parameter that is empty or names no file leads on to the
  // appended book.
  if (!first.isEmpty() && QFileInfo(first).isFile()) {
    if (LoadFromFile(first)) {
      // Set only after a successful load, and before LoadBookmarks, which looks the reader's
      // bookmarks up by this name. loadBook has already put the book's own bookmarks in place by
      // then.
      bookFileName_ = first;
      LoadBookmarks();
    }
  } else if (!ProgramFile.isEmpty() && zt::ebook::HasAppendedBook(ProgramFile)) {
    zt::ebook::AppendedBook appended = zt::ebook::LoadAppendedBook(ProgramFile, loadOptions());
    if (appended.result.status == zt::ebook::LoadStatus::Loaded) {
      loadBook(appended.result);
      // From here on SaveBookmarks writes nothing.
      appendedBookShown_ = true;
    } else if (appended.result.status == zt::ebook::LoadStatus::WrongPassword) {
      ReaderMessageBox(rmkError, zt::ebook::WrongPasswordMessage());
    }
  }
  UpdateStatus();
}

struct TMainReaderForm::PageSearchState {
  std::optional<SearchHit> hit;  // the last match, where the next search starts
};

// Defined here and not in the class, because destroying the unique_ptr member needs the complete
// PageSearchState, which is known only in this source file.
TMainReaderForm::~TMainReaderForm() = default;

// Stacks the command area, the body and the status bar in a vertical layout. The navigator,
// splitter and page panel inside the body have no layout: placeBody positions them, called from
// the event filter, from resizeEvent and when the splitter moves. Many handlers connected here use
// widgets that are created further down, which works because they run only after the window is
// built.
void TMainReaderForm::buildWindow() {
  resize(900, 620);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  actHistoryBack = new QAction(QStringLiteral("Back"), this);
  actHistoryBack->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  actHistoryForward = new QAction(QStringLiteral("Forward"), this);
  actHistoryForward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  addAction(actHistoryBack);
  addAction(actHistoryForward);
  connect(actHistoryBack, &QAction::triggered, this, [this] { HistoryBack(); });
  connect(actHistoryForward, &QAction::triggered, this, [this] { HistoryForward(); });
  // Called before the body joins the layout, so whatever it adds to outer stands above the page.
  buildCommands(outer);

  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("Body"));
  body->installEventFilter(this);
  outer->addWidget(body, 1);

  // The navigator.
  NavPanel = new QWidget(body);
  NavPanel->setObjectName(QStringLiteral("NavPanel"));
  SetControlAlign(NavPanel, alLeft);
  // Only the width given here lasts: placeBody reads it back as the navigator's current width and
  // replaces the height with that of the body.
  NavPanel->setGeometry(0, 0, kNavWidth, 400);
  auto* navLayout = new QVBoxLayout(NavPanel);
  navLayout->setContentsMargins(2, 2, 0, 2);
  navLayout->setSpacing(2);
  Tabs = new QTabBar(NavPanel);
  // The tabs must be in the same order as the pages added to NavPages (0 contents, 1 bookmarks, 2
  // search), since the tab's number is used directly as the page's index.
  Tabs->addTab(QStringLiteral("&Contents"));
  Tabs->addTab(QStringLiteral("&Bookmarks"));
  Tabs->addTab(QStringLiteral("&Search"));
  navLayout->addWidget(Tabs);
  NavPages = new QStackedWidget(NavPanel);
  navLayout->addWidget(NavPages, 1);

  vst = new QTreeView(NavPages);
  vst->setObjectName(QStringLiteral("vst"));
  vst->setHeaderHidden(true);
  vst->setDragEnabled(false);
  vst->setSelectionMode(QAbstractItemView::SingleSelection);
  vst->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeModel = new TBookTreeModel(this);
  // setModel gives the view a new selection model, so the connection to currentChanged below has
  // to come after it. A later setModel would lose that connection; loadBook therefore exchanges
  // the book inside TreeModel and leaves the model itself in place.
  vst->setModel(TreeModel);
  vst->setItemDelegate(new TBookTreeDelegate(vst));
  NavPages->addWidget(vst);
  connect(vst->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { currentChanged(TreeModel->NodeOf(current)); });
  connect(vst, &QTreeView::expanded, this, [this](const QModelIndex& index) { TreeModel->SetExpanded(index, true); });
  // The new state goes into the model before treeCollapsed runs, because that call may move the
  // focus and so load another note.
  connect(vst, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    TreeModel->SetExpanded(index, false);
    treeCollapsed(TreeModel->NodeOf(index));
  });

  auto* bookmarkPage = new QWidget(NavPages);
  auto* bookmarkLayout = new QVBoxLayout(bookmarkPage);
  bookmarkLayout->setContentsMargins(0, 0, 0, 0);
  auto* bookmarkButtons = new QHBoxLayout;
  MMButton4 = toolButton(bookmarkPage, QStringLiteral("Add a Bookmark"), QStringLiteral("MMButton4"));
  MMButton5 = toolButton(bookmarkPage, QStringLiteral("Delete Selected Bookmark"), QStringLiteral("MMButton5"));
  MMButton6 = toolButton(bookmarkPage, QStringLiteral("Rename Selected Bookmark"), QStringLiteral("MMButton6"));
  MMButton4->setText(QStringLiteral("Add"));
  MMButton5->setText(QStringLiteral("Delete"));
  MMButton6->setText(QStringLiteral("Rename"));
  for (QToolButton* button : {MMButton4, MMButton5, MMButton6}) bookmarkButtons->addWidget(button);
  bookmarkButtons->addStretch(1);
  bookmarkLayout->addLayout(bookmarkButtons);
  vstBookmarks = new QTreeWidget(bookmarkPage);
  vstBookmarks->setObjectName(QStringLiteral("vstBookmarks"));
  vstBookmarks->setHeaderHidden(true);
  vstBookmarks->setRootIsDecorated(false);
  // Several rows can be selected for Delete, while Rename works on the current row alone.
  vstBookmarks->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Editing starts with the edit key or the Rename button. A double click is left out because it
  // follows the bookmark.
  vstBookmarks->setEditTriggers(QAbstractItemView::EditKeyPressed);
  bookmarkLayout->addWidget(vstBookmarks, 1);
  NavPages->addWidget(bookmarkPage);
  connect(MMButton4, &QToolButton::clicked, this, [this] { AddBookmark(); });
  connect(MMButton5, &QToolButton::clicked, this, [this] { DeleteSelectedBookmarks(); });
  connect(MMButton6, &QToolButton::clicked, this, [this] { EditSelectedBookmark(); });
  connect(vstBookmarks, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { FollowBookmark(vstBookmarks->indexOfTopLevelItem(item)); });
  // Qt sends itemChanged for changes made by the program too, so bookmarkEdited ignores it while
  // fillingBookmarks_ is set.
  connect(vstBookmarks, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { bookmarkEdited(item); });

  searchpanel = new QWidget(NavPages);
  searchpanel->setObjectName(QStringLiteral("searchpanel"));
  auto* searchLayout = new QVBoxLayout(searchpanel);
  searchLayout->setContentsMargins(0, 0, 0, 0);
  auto* searchRow = new QHBoxLayout;
  SearchEdit = new QLineEdit(searchpanel);
  SearchEdit->setObjectName(QStringLiteral("cbAdvSearchFor"));
  btnSearch = new QPushButton(QStringLiteral("Search"), searchpanel);
  searchRow->addWidget(SearchEdit, 1);
  searchRow->addWidget(btnSearch);
  searchLayout->addLayout(searchRow);
  cbHighlightFound = new QCheckBox(QStringLiteral("Highlight Found Text"), searchpanel);
  cbHighlightFound->setChecked(true);
  searchLayout->addWidget(cbHighlightFound);
  cbInstantResults = new QCheckBox(QStringLiteral("Show Intant Results"), searchpanel);
  cbInstantResults->setEnabled(false);  // instant results need a word lexicon (LoadLexicon)
  searchLayout->addWidget(cbInstantResults);
  SearchTimer = new QTimer(this);
  // The timer is started only when it is not already running, so the second counts from the first
  // keystroke and later ones do not extend it. With keys at 0, 400 and 900 ms the search runs at
  // 1000 ms, on the text then in the box.
  SearchTimer->setInterval(1000);
  SearchTimer->setSingleShot(true);
  connect(SearchTimer, &QTimer::timeout, this, [this] {
    if (cbInstantResults->isEnabled() && cbInstantResults->isChecked()) RunSearch();
  });
  lblResults = new QLabel(QStringLiteral("Results"), searchpanel);
  searchLayout->addWidget(lblResults);
  vstSearch = new QTreeWidget(searchpanel);
  vstSearch->setObjectName(QStringLiteral("vstSearch"));
  vstSearch->setColumnCount(3);
  vstSearch->setHeaderLabels({QStringLiteral("Num"), QStringLiteral("Name"), QStringLiteral("Ranking")});
  vstSearch->setRootIsDecorated(true);
  searchLayout->addWidget(vstSearch, 1);
  vstSearch->setSortingEnabled(true);
  vstSearch->sortByColumn(2, Qt::DescendingOrder);
  // Only "Name" and "Ranking" sort; a click on "Num" leaves the order.
  connect(vstSearch->header(), &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder) {
    // Puts the previous column and order back before the two lines below record them, so column 0
    // is not remembered. After a click on "Num" in a list sorted by name, the list is sorted by
    // name again and that is what stays recorded.
    if (column == 0) vstSearch->sortByColumn(lastSortColumn_, lastSortOrder_);
    lastSortColumn_ = vstSearch->sortColumn();
    lastSortOrder_ = vstSearch->header()->sortIndicatorOrder();
    // The list sorted itself first (its own handler of the signal).
    numberResultRows();
  });
  connect(btnSearch, &QPushButton::clicked, this, [this] { RunSearch(); });
  connect(SearchEdit, &QLineEdit::returnPressed, this, [this] { RunSearch(); });
  // The marks on found words are worked out while the page is painted, from the text in this box,
  // so a repaint is enough to bring them up to date. The handler uses rv, so the text must not be
  // changed before rv exists.
  connect(SearchEdit, &QLineEdit::textChanged, this, [this] {
    rv->viewport()->update();
    if (!SearchTimer->isActive()) SearchTimer->start();
  });
  connect(cbHighlightFound, &QCheckBox::toggled, this, [this] { rv->viewport()->update(); });
  // Moving to a row opens its note. fillingResults_ holds this back while the list is rebuilt, and
  // item is null when the list is emptied. The user data holds the row's index in searchResults_,
  // which stays right however the list is sorted.
  connect(vstSearch, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!fillingResults_ && item) ShowSearchResult(item->data(0, Qt::UserRole).toInt());
  });
  NavPages->addWidget(searchpanel);
  connect(Tabs, &QTabBar::currentChanged, this, [this](int tab) {
    NavPages->setCurrentIndex(tab);
    if (QWidget* page = NavPages->currentWidget()) page->setFocus();
  });

  ExSplitter1 = new TVelmSplitter(body);
  ExSplitter1->SetAlign(alLeft);
  ExSplitter1->OnMoved = [this] { placeBody(); };

  // The page panels, one shown at a time.
  PagePanel = new QWidget(body);
  PagePanel->setObjectName(QStringLiteral("PagePanel"));
  PagePanel->installEventFilter(this);
  PagePanel->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PagePanel, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu->popup(PagePanel->mapToGlobal(at)); });
  PanelRVE = new QWidget(PagePanel);
  PanelRVE->setObjectName(QStringLiteral("PanelRVE"));
  auto* pageLayout = new QVBoxLayout(PanelRVE);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  rv = new TvelmRichView(PanelRVE);
  rv->setObjectName(QStringLiteral("rv"));
  rv->setMargins(10, 5, 10, 5);
  pageLayout->addWidget(rv);
  // Both objects need the filter: eventFilter looks for the space key on rv itself and for mouse
  // moves on its viewport.
  rv->installEventFilter(this);
  rv->viewport()->installEventFilter(this);
  // Without tracking, Qt reports moves only while a button is down, and link hints would not
  // follow the pointer.
  rv->viewport()->setMouseTracking(true);
  rv->onJump = [this](const QString& target, const ItemHit&) { GoToLink(target); };
  // A hit without a jump target, or on an item that is not text, asks for the empty hint, so that
  // the hint of an earlier link does not stay.
  rv->onItemHint = [this](const ItemHit& hit) -> QString {
    const QString target = rv->jumpTarget(hit);
    if (target.isEmpty() || hit.item().kind != ItemKind::Text) return showItemHint({});
    return showItemHint(LinkHintText({}, target, [this](int32_t id) { return GetNoteTitle(id); }));
  };
  // Marks the search words on top of each piece of text as it is painted. Nothing is stored in the
  // document, so switching the marks on or off needs no new layout.
  rv->onTextPainted = [this](const RichItem&, const QString& text, int, const QRect& rect, QPainter& painter) {
    if (!cbHighlightFound->isChecked()) return;
    const QStringList words = SearchWords(SearchEdit->text());
    if (words.isEmpty()) return;
    // The marks' colours: red, green, blue, olive and magenta.
    static const QColor colours[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 255), QColor(128, 128, 0),
                                     QColor(255, 0, 255)};
    const QFontMetrics metrics = painter.fontMetrics();
    const std::vector<std::pair<int, int>> spans = HighlightSpans(text, words, metrics);
    painter.save();
    // The marks are placed by rect alone, so the painter's transform is taken off while they are
    // drawn; save and restore give it back to the text that follows.
    painter.resetTransform();
    const int baseline = rect.top() + metrics.ascent();
    // The spans are in the order of the words, with a negative pair for a word this text lacks. A
    // word therefore keeps its colour throughout the page, whether or not the others occur beside
    // it; a sixth word starts again with red.
    for (size_t i = 0; i < spans.size(); ++i) {
      const auto [x1, x2] = spans[i];
      if (x1 < 0) continue;
      painter.setPen(QPen(colours[i % 5], 1));
      painter.drawLine(rect.left() + x1, baseline, rect.left() + x1, baseline - 3);
      painter.drawLine(rect.left() + x2, baseline, rect.left() + x2, baseline - 3);
      // The + 1 makes the bar reach under both end ticks: for x1 = 10 and x2 = 40 it is 31 pixels
      // wide and covers columns 10 to 40.
      painter.fillRect(QRect(rect.left() + x1, baseline, x2 - x1 + 1, 3), colours[i % 5]);
    }
    painter.restore();
  };
  // Image-list items take their pictures from the window's small image list.
  ImageList3 = new TVelmPngImageList(this);
  AnnotationImages = new TVelmPngImageList(this);
  AnnotationImagesSmall = new TVelmPngImageList(this);
  struct ListSource {
    TVelmPngImageList* list;
    const char* prefix;
    int last;
  };
  for (const ListSource& source : {ListSource{ImageList3, "IL3_", 15}, ListSource{AnnotationImages, "ANN_", 19},
                                   ListSource{AnnotationImagesSmall, "ANS_", 19}}) {
    // Each list has its own try, so a missing set of pictures does not keep the other lists from
    // loading.
    try {
      LoadPngIconResources(source.list, QString::fromLatin1(source.prefix), source.last);
    } catch (const EResNotFound&) {
      // A program without these pictures shows such items without them.
    }
  }
  // Gives an empty picture for an index outside the list, for an entry without a picture and for
  // one that fails to decode, so no exception from the image list reaches the painting code. The
  // page and its embedded controls share this source.
  const ImageListSource pageImages = [this](const QString&, int index) -> QImage {
    if (index < 0 || index >= ImageList3->Count()) return {};
    try {
      const QImage* picture = ImageList3->DecodedPicture(index);
      return picture != nullptr ? *picture : QImage();
    } catch (const std::exception&) {
      return {};
    }
  };
  RichViewResources pageResources;
  pageResources.images = pageImages;
  rv->setResources(pageResources);
  // Embedded notes, annotations and doodles live; every other class stays a
  // placeholder.
  RegisterReaderPageControls();
  // Called after buildWindow has returned, so pageImages is captured by value. The image lists are
  // passed as pointers and belong to the window.
  rv->controlFactory = [this, pageImages](const RichItem& item, QWidget* parent) {
    TReaderPageResources resources;
    resources.OnJump = [this](const QString& target) { GoToLink(target); };
    resources.Images = pageImages;
    resources.AnnotationImages = AnnotationImages;
    resources.AnnotationImagesSmall = AnnotationImagesSmall;
    return CreateReaderPageControl(item, parent, resources);
  };
  PanelImage = new QWidget(PagePanel);
  PanelImage->setObjectName(QStringLiteral("PanelImage"));
  auto* imageLayout = new QVBoxLayout(PanelImage);
  imageLayout->setContentsMargins(0, 0, 0, 0);
  ivDoodle = new TReaderImageView(PanelImage);
  imageLayout->addWidget(ivDoodle);
  PanelNotebook = new QWidget(PagePanel);
  PanelNotebook->setObjectName(QStringLiteral("PanelNotebook"));
  auto* notebookLayout = new QVBoxLayout(PanelNotebook);
  notebookLayout->setContentsMargins(0, 0, 0, 0);
  Board = new reader::TMindscape(PanelNotebook);
  Board->ReadOnly = true;
  notebookLayout->addWidget(Board);
  Board->OnMouseUp = [this] { SelectCellNote(); };
  Board->OnDoubleClick = [this] { SelectCellNote(); };
  PanelDrawing = new QWidget(PagePanel);
  PanelDrawing->setObjectName(QStringLiteral("PanelDrawing"));
  // With all four hidden, VisiblePanel returns null until the first note is shown.
  for (QWidget* panel : {PanelRVE, PanelImage, PanelNotebook, PanelDrawing}) panel->hide();

  // The status bar.
  auto* status = new QWidget(this);
  auto* statusLayout = new QHBoxLayout(status);
  statusLayout->setContentsMargins(4, 1, 4, 1);
  StatusHint = new QLabel(status);
  StatusHint->setObjectName(QStringLiteral("StatusHint"));
  statusLayout->addWidget(StatusHint, 1);
  MMButton9 = toolButton(status, QStringLiteral("First Note"), QStringLiteral("MMButton9"));
  MMButton12 = toolButton(status, QStringLiteral("Previous Note"), QStringLiteral("MMButton12"));
  RzPanel1 = new QLabel(QStringLiteral("1 of 1"), status);
  RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
  MMButton11 = toolButton(status, QStringLiteral("Next Note"), QStringLiteral("MMButton11"));
  MMButton10 = toolButton(status, QStringLiteral("Last Note"), QStringLiteral("MMButton10"));
  // These shortcuts belong to the buttons, so they work only while UpdateStatus has the buttons
  // enabled.
  MMButton9->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
  MMButton10->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
  MMButton11->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
  MMButton12->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
  for (QToolButton* button : {MMButton9, MMButton10, MMButton11, MMButton12}) button->setEnabled(false);
  statusLayout->addWidget(MMButton9);
  statusLayout->addWidget(MMButton12);
  statusLayout->addWidget(RzPanel1);
  statusLayout->addWidget(MMButton11);
  statusLayout->addWidget(MMButton10);
  outer->addWidget(status);
  connect(MMButton9, &QToolButton::clicked, this, [this] { FirstNote(); });
  connect(MMButton10, &QToolButton::clicked, this, [this] { LastNote(); });
  connect(MMButton11, &QToolButton::clicked, this, [this] { NextNote(); });
  connect(MMButton12, &QToolButton::clicked, this, [this] { PreviousNote(); });

  // The list is still empty here; ReloadTreeIcons and loadBook fill this same object, so the board
  // sees every later change to it.
  TreeIcons = new TVelmPngImageList(this);
  Board->IconList = TreeIcons;
  updateHistoryActions();
}

// Sets out navigator, splitter and page from left to right, with the navigator's present width as
// the starting point. In a body 900 wide with a navigator of 260, the splitter starts at 260 and
// the page takes 634 from 266 on. In a body narrower than 266 the page gets width 0 and not a
// negative one.
void TMainReaderForm::placeBody() {
  QWidget* body = PagePanel->parentWidget();
  const int height = body->height();
  const int navWidth = NavPanel->width();
  NavPanel->setGeometry(0, 0, navWidth, height);
  ExSplitter1->setGeometry(navWidth, 0, kSplitterWidth, height);
  const int left = navWidth + kSplitterWidth;
  PagePanel->setGeometry(left, 0, std::max(0, body->width() - left), height);
}

void TMainReaderForm::resizeEvent(QResizeEvent* Event) {
  TWinMagnetForm::resizeEvent(Event);
  placeBody();
}

// Serves several widgets, so each branch tests which one sent the event. Only the space key is
// consumed; everything else goes on to the base class and to the widget itself.
bool TMainReaderForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Resize) {
    if (Watched == PagePanel) {
      // The panels lie on top of each other without a layout. Hidden ones are resized too, so they
      // already fit when showPanel brings them up.
      for (QWidget* panel : {PanelRVE, PanelImage, PanelNotebook, PanelDrawing}) panel->setGeometry(PagePanel->rect());
    } else if (Watched != PanelRVE) {
      // Resizes of the body, and also of rv and its viewport, end up here. That does not go on
      // without end, since Qt sends no new resize event when a widget is given the geometry it
      // already has.
      placeBody();
    }
  } else if (Event->type() == QEvent::MouseMove && Watched == rv->viewport()) {
    const QPoint at = static_cast<QMouseEvent*>(Event)->position().toPoint();
    const ItemHit hit = rv->itemAt(at);
    if (hit && rv->onItemHint) {
      rv->onItemHint(hit);  // the long part of a link's hint goes to the status line
    } else {
      StatusHint->clear();
    }
    PageMouseMove(at.y());
  } else if (Event->type() == QEvent::MouseButtonRelease && Watched == LogoPanel) {
    LogoClick();
  } else if (Event->type() == QEvent::KeyPress && Watched == rv) {
    // In the page the space key reads on to the next note.
    if (static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space) {
      NextNote();
      // Stops the key here; otherwise the page view would also act on it, in the note just opened.
      return true;
    }
  }
  return TWinMagnetForm::eventFilter(Watched, Event);
}

// --- the book

std::optional<QString> TMainReaderForm::askPassword(const QString& Caption) {
  // No prompt function counts as a cancelled prompt. The depth is a count and not a flag, so a
  // prompt that ends inside another one leaves the outer one still marked as open.
  if (!AskPassword) return std::nullopt;
  ++promptDepth_;
  std::optional<QString> typed = AskPassword(Caption);
  --promptDepth_;
  return typed;
}

zt::ebook::LoadOptions TMainReaderForm::loadOptions() {
  zt::ebook::LoadOptions options;
  options.askPassword = [this](const zt::ebook::PasswordRequest& request) -> std::optional<QString> {
    return askPassword(request.caption);
  };
  // Loading a book and checking a single note's password thus work with the same Key.
  options.passwordKey = gate_.Key;
  return options;
}

// Returns true only when a book was loaded. On any failure the book already open stays, because
// loadBook is reached from the Loaded case alone. The caller has to set bookFileName_ and load the
// reader's bookmarks itself, as the constructor does.
bool TMainReaderForm::LoadFromFile(const QString& FileName) {
  if (!QFileInfo(FileName).isFile()) return false;
  zt::ebook::LoadResult result = zt::ebook::LoadFromFile(FileName, loadOptions());
  switch (result.status) {
    case zt::ebook::LoadStatus::Loaded:
      loadBook(result);
      return true;
    case zt::ebook::LoadStatus::WrongPassword:
      ReaderMessageBox(rmkError, zt::ebook::WrongPasswordMessage());
      return false;
    case zt::ebook::LoadStatus::ReadError:
      ReaderMessageBox(rmkError, result.error);
      return false;
    default:
      return false;  // not a book, or the password was not given: no message
  }
}

void TMainReaderForm::ReloadTreeIcons() {
  LoadSmallIconList(TreeIcons, QStringLiteral("TVO_"), zt::ebook::kStandardTreeIconCount - 1);
  // A book's icons follow from position 187 whatever the set held.
  while (TreeIcons->Count() < zt::ebook::kStandardTreeIconCount) TreeIcons->AddPngStream(QByteArray());
}

// Replaces the open book and everything derived from it. Result.book is moved out, so the caller
// must not use it afterwards. While treeLoading_ is set, currentChanged and treeCollapsed return
// at once, so the changes to the tree neither open notes nor ask for passwords.
void TMainReaderForm::loadBook(zt::ebook::LoadResult& Result) {
  treeLoading_ = true;
  // The tree lets go of the old book's rows before they go: setting the new
  // tree font below lays the tree out again.
  TreeModel->SetBook(nullptr, TreeIcons, vst->font());
  book_ = std::move(Result.book);
  navigator_.SetBook(&book_);
  gate_.Reset();
  history_.Clear();
  // The last search's rows name notes of the book that was open.
  searchResults_.clear();
  resultCount_ = 0;
  // Empties the list on screen along with searchResults_, because its rows hold indexes into that
  // vector.
  fillResultList();
  lblResults->setText(ResultLabelText(0));
  lblResults->setToolTip(QString());
  pageSearch_->hit.reset();
  passwordRefused_ = false;
  bookmarks_.SetBookBookmarks(book_.bookmarks);

  ReloadTreeIcons();
  // The icons are appended in the order of the nodes, and a node without one takes no position. If
  // nodes 0, 3 and 5 have icons and that of node 3 cannot be decoded, an empty entry takes its
  // place and node 5 still finds its icon as the book's third.
  for (const zt::ebook::BookNode& node : book_.nodes) {
    if (node.data.icon.isEmpty()) continue;
    const QImage icon = QImage::fromData(node.data.icon, "ICO");
    if (icon.isNull()) {
      TreeIcons->AddPngStream(QByteArray());  // keeps the positions of the icons after it
    } else {
      TreeIcons->AddIcon(&icon, true, true);
    }
  }

  const zt::ebook::TreeFont& treeFont = book_.treeFont;
  QFont font(MapFontFamily(treeFont.name));
  // A size of zero or less becomes 8 points, since Qt accepts only positive point sizes.
  font.setPointSize(treeFont.size > 0 ? treeFont.size : 8);
  font.setBold(treeFont.bold);
  font.setItalic(treeFont.italic);
  font.setUnderline(treeFont.underline);
  font.setStrikeOut(treeFont.strikeOut);
  vst->setFont(font);
  QPalette palette = vst->palette();
  palette.setColor(QPalette::Text, ToQColor(TColor(treeFont.color)));
  palette.setColor(QPalette::Base, ToQColor(TColor(treeFont.backgroundColor)));
  // The book's background picture of the tree, tiled under the rows.
  const QImage background = book_.treeBackground.isEmpty() ? QImage() : QImage::fromData(book_.treeBackground, "BMP");
  // The picture replaces the background colour set above, which therefore remains when the book
  // has no picture or it cannot be decoded.
  if (!background.isNull()) palette.setBrush(QPalette::Base, QBrush(QPixmap::fromImage(background)));
  vst->setPalette(palette);

  TreeModel->SetBook(&book_, TreeIcons, font);
  // Done after SetBook, because only then do the new book's rows exist to be opened.
  for (int i = 0; i < int(book_.nodes.size()); ++i) {
    if (book_.nodes[size_t(i)].data.expanded) vst->expand(TreeModel->IndexOf(i));
  }
  fillBookmarkList();
  // Takes the old book's page out of view. This cannot be left to showNote: the new book may have
  // no selected node, or one whose kind leaves the page alone.
  for (QWidget* panel : {PanelRVE, PanelImage, PanelNotebook, PanelDrawing}) panel->hide();
  // Must be cleared before FocusNode below, or currentChanged would return early and the first
  // note would not be shown.
  treeLoading_ = false;

  if (book_.selected >= 0) FocusNode(book_.selected);
  UpdateStatus();
  updateHistoryActions();
}

// --- the tree and the note shown

int TMainReaderForm::FocusedNode() const { return TreeModel->NodeOf(vst->currentIndex()); }

// The way in for jumps from links, history, bookmarks, the board and search results. Changing the
// current index makes the tree call currentChanged, which has loaded the note by the time this
// returns, so a caller can scroll or search straight afterwards. If Node is already current, no
// signal comes and the page stays as it is. An index the model does not know clears the selection.
void TMainReaderForm::FocusNode(int Node) {
  const QModelIndex index = TreeModel->IndexOf(Node);
  if (!index.isValid()) {
    ResetPage(1);
    return;
  }
  vst->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  vst->scrollTo(index);
}

// Runs whenever the tree's current row changes. For a note that needs a password the old page is
// hidden before the prompt opens, and stays hidden if the password is wrong or not given. With
// Node at -1 the page is left as it was and only the status is refreshed.
void TMainReaderForm::currentChanged(int Node) {
  if (treeLoading_) return;
  passwordRefused_ = false;
  if (Node >= 0) {
    if (gate_.NeedsPrompt(book_.nodes[size_t(Node)].data)) {
      ResetPage(3);
      passwordRefused_ = !CheckNotePassword(Node);
    }
    if (!passwordRefused_) showNote(Node);
  }
  UpdateStatus();
}

// True only for an accepted password. A wrong one brings a message, a cancelled prompt just
// returns false. The function passed to the gate opens the prompt when the gate calls it.
bool TMainReaderForm::CheckNotePassword(int Node) {
  if (Node < 0 || Node >= int(book_.nodes.size())) return false;
  const TNotePasswordGate::Result result = gate_.Check(book_.nodes[size_t(Node)].data, [this] {
    return askPassword(ReaderProductCaption + QStringLiteral(" - Password"));
  });
  if (result == TNotePasswordGate::Result::Wrong) ReaderMessageBox(rmkError, zt::ebook::WrongPasswordMessage());
  return result == TNotePasswordGate::Result::Accepted;
}

// Keeps the rule that at most one panel is shown, on which VisiblePanel depends.
void TMainReaderForm::showPanel(QWidget* Panel) {
  for (QWidget* panel : {PanelRVE, PanelImage, PanelNotebook, PanelDrawing}) {
    if (panel != Panel) panel->hide();
  }
  Panel->setGeometry(PagePanel->rect());
  Panel->show();
}

// Uses isHidden and not isVisible, because isVisible is false for every panel as long as the
// window itself is not on screen, as when the constructor opens a book.
QWidget* TMainReaderForm::VisiblePanel() const {
  for (QWidget* panel : {PanelRVE, PanelImage, PanelNotebook, PanelDrawing}) {
    if (!panel->isHidden()) return panel;
  }
  return nullptr;
}

// Expects a valid index and a note whose password is already settled; currentChanged sees to both.
// The note's kind selects the panel and how its content is loaded. A kind not listed leaves the
// old page in view but is still entered in the history.
void TMainReaderForm::showNote(int Node) {
  zt::ebook::TNodeDataV4& note = book_.nodes[size_t(Node)].data;
  shownKind_ = note.kind;
  shownAt_ = Clock ? Clock() : QDateTime::currentSecsSinceEpoch();
  if (Timer1 && scrolling_) Timer1->start();
  switch (note.kind) {
    case 2: {
      showPanel(PanelRVE);
      note.date3 = Now();
      QApplication::setOverrideCursor(Qt::WaitCursor);
      LoadNotePage(note, rv->document());
      // A selection the page shows while another control has the focus (an
      // opened search result) keeps the theme's highlight, readable in light
      // and dark themes alike.
      rv->document().style.inactiveSelectionColor = clHighlight;
      rv->document().style.inactiveSelectedTextColor = clHighlightText;
      // The last match is a position in the previous page's text and means nothing in the new one.
      pageSearch_->hit.reset();
      // The colours and the zoom alter the style that LoadNotePage has just filled in, so they
      // come after it, and before format, which lays the page out with them.
      ApplyZoom(rv->document().style, zoom_);
      rv->format();
      rv->scrollTo(0);
      QApplication::restoreOverrideCursor();
      break;
    }
    case 0:
      showPanel(PanelNotebook);
      Board->ClientWidth = Board->width();
      Board->ClientHeight = Board->height();
      // One board serves all notebook notes, so the cells of the last one have to go before the
      // new ones are added.
      Board->Clear();
      reader::FillBoardFromNotebook(*Board, book_, Node);
      Board->UpdateView();
      break;
    case 5:
      showPanel(PanelDrawing);
      break;
    case 3:
      showPanel(PanelImage);
      // ShowPicture leaves its target alone when it cannot read the data, so without this line the
      // previous note's picture would stay on show.
      ivDoodle->Bitmap = QImage();
      ShowPicture(note.pictureType, note.content, ivDoodle->Bitmap);
      ivDoodle->update();
      break;
    case 4:
      showPanel(PanelImage);
      // Starts with an empty canvas of 400 by 400, which remains if the note has no content or it
      // cannot be read. A readable PNG replaces it whole, with its own size.
      ivDoodle->Bitmap = QImage(400, 400, QImage::Format_ARGB32);
      ivDoodle->Bitmap.fill(Qt::transparent);
      if (!note.content.isEmpty()) ShowPicture(102, note.content, ivDoodle->Bitmap);
      ivDoodle->update();
      break;
    default:
      break;  // other kinds leave the page as it was
  }
  // While moveInHistory runs, the note is already in the history; recording it again would add an
  // entry for each step back or forward.
  if (!history_.Navigating) history_.Record(note.id);
  updateHistoryActions();
}

// Changes Bitmap only when a picture was really read. On empty data, an unknown type, a format Qt
// has no reader for or damaged data it keeps what the caller put there, so the caller sets the
// fallback first.
void TMainReaderForm::ShowPicture(int TypeCode, const QByteArray& Stream, QImage& Bitmap) {
  if (Stream.isEmpty()) return;
  const char* format = nullptr;
  switch (TypeCode) {
    case 100: format = "BMP"; break;
    case 101: format = "JPEG"; break;
    case 102: format = "PNG"; break;
    case 103: format = "GIF"; break;
    case 110: format = "PSD"; break;  // only where an image plug-in reads it
    default: return;                  // Paint Shop Pro and any other type: nothing
  }
  // Qt lists its formats in lower case, hence the conversion.
  if (!QImageReader::supportedImageFormats().contains(QByteArray(format).toLower())) return;
  const QImage picture = QImage::fromData(Stream, format);
  if (!picture.isNull()) Bitmap = picture.convertToFormat(QImage::Format_ARGB32);
}

// An InternalId of -1 marks a cell without a note. The lookup accepts a note of whatever kind,
// unlike links by id and bookmarks, which use FindNoteOfKind2.
void TMainReaderForm::SelectCellNote() {
  if (!Board->FocusedCell) return;
  const int32_t id = Board->FocusedCell->InternalId;
  if (id == -1) return;
  const int node = navigator_.FindNoteNode(id);
  if (node >= 0) FocusNode(node);
}

// Mode 1 leaves the tree without selection or current row but keeps the page in view; mode 3 hides
// the page and keeps the row. Other values do nothing, not even refresh the status.
void TMainReaderForm::ResetPage(int Mode) {
  if (Mode == 1) {
    vst->selectionModel()->clearSelection();
    vst->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  } else if (Mode == 3) {
    // Nothing of the previous note stays in view either.
    for (QWidget* panel : {PanelRVE, PanelImage, PanelNotebook, PanelDrawing}) panel->hide();
  } else {
    return;
  }
  UpdateStatus();
}

void TMainReaderForm::UpdateStatus() {
  const std::optional<TBookNavigator::Status> status = navigator_.StatusOf(FocusedNode());
  // Without a status the text and the buttons stay as they were.
  if (!status) return;
  RzPanel1->setText(status->Text);
  MMButton9->setEnabled(status->FirstPrevious);
  MMButton12->setEnabled(status->FirstPrevious);
  MMButton11->setEnabled(status->NextLast);
  MMButton10->setEnabled(status->NextLast);
}

void TMainReaderForm::FirstNote() {
  const int node = navigator_.FirstNote();
  if (node >= 0) FocusNode(node);
  // Called even after FocusNode, because moving to the row that is already current sends no signal
  // and so would not refresh the status.
  UpdateStatus();
}

void TMainReaderForm::LastNote() {
  const int node = navigator_.LastNote();
  if (node >= 0) FocusNode(node);
  UpdateStatus();
}

void TMainReaderForm::NextNote() {
  const int node = navigator_.NextNote(FocusedNode());
  if (node >= 0) {
    FocusNode(node);
  } else {
    SetAutoScroll(0);  // no next note: auto scroll stops
  }
  UpdateStatus();
}

void TMainReaderForm::PreviousNote() {
  const int node = navigator_.PreviousNote(FocusedNode());
  if (node >= 0) FocusNode(node);
  UpdateStatus();
}

// Collapsing a branch moves the focus to it and so shows its own note, wherever the focus was
// before. The test against the focused node avoids a needless move.
void TMainReaderForm::treeCollapsed(int Node) {
  if (treeLoading_ || Node < 0 || Node == FocusedNode()) return;
  FocusNode(Node);
}

// --- links and history

void TMainReaderForm::GoToLink(const QString& Link) {
  const QString link = Link.trimmed();
  if (link.isEmpty()) return;
  const int kind = GetLinkKind(link);
  // The two internal kinds have to be tested first, since the second branch takes every kind above
  // lkNone. A link of kind lkNone does nothing.
  if (kind == lkNoteId || kind == lkNoteTitle) {
    followInternalLink(ParseInternalLink(link), link);
  } else if (kind > lkNone) {
    LaunchLink(link);
  }
}

void TMainReaderForm::followInternalLink(const TInternalLink& Target, const QString& LinkText) {
  int node = -1;
  if (Target.Kind == lkNoteId) {
    if (Target.Id < 0) return;
    node = navigator_.FindNoteOfKind2(Target.Id);
    if (node < 0) return;  // a missing id shows nothing
  } else {
    node = navigator_.FindByTitle(Target.Title);
    if (node < 0) {
      ReaderMessageBox(rmkWarning, LinkText + QStringLiteral("\r\n\r\n") + kMissingTarget);
      return;
    }
  }
  FocusNode(node);
  // Works because FocusNode has already loaded the page. If the note's password was refused, the
  // page is hidden and ScrollToCheckpoint does nothing.
  if (!Target.Anchor.isEmpty()) ScrollToCheckpoint(Target.Anchor);
}

// The name is remembered even if the scroll fails. True means that a text page is open and holds
// this checkpoint.
bool TMainReaderForm::ScrollToCheckpoint(const QString& Name) {
  lastCheckpoint_ = Name;
  return !PanelRVE->isHidden() && rv->scrollToCheckpoint(Name);
}

int TMainReaderForm::PageScrollPosition() const { return rv->scrollY(); }

void TMainReaderForm::PageTop() { rv->scrollTo(0); }

// The document's full height lies past the last scroll position, and PageUp and PageDown can
// overshoot as well: from 100 with a 400 high viewport PageUp asks for -300. Keeping to the limits
// is left to scrollTo.
void TMainReaderForm::PageBottom() { rv->scrollTo(rv->documentHeight()); }

void TMainReaderForm::PageUp() { rv->scrollTo(rv->scrollY() - rv->viewport()->height()); }

void TMainReaderForm::PageDown() { rv->scrollTo(rv->scrollY() + rv->viewport()->height()); }

void TMainReaderForm::HistoryBack() { moveInHistory(true); }

void TMainReaderForm::HistoryForward() { moveInHistory(false); }

void TMainReaderForm::moveInHistory(bool Back) {
  // Handed to the history so that it can test whether an entry still names a note in the open
  // book.
  const auto exists = [this](int32_t noteId) { return navigator_.FindNoteNode(noteId) >= 0; };
  const auto id = Back ? history_.Back(exists) : history_.Forward(exists);
  if (id) {
    // The flag has to surround FocusNode, because showNote runs inside that call and reads it to
    // decide whether to record the note.
    history_.Navigating = true;
    FocusNode(navigator_.FindNoteNode(*id));
    history_.Navigating = false;
  }
  updateHistoryActions();
}

void TMainReaderForm::updateHistoryActions() {
  actHistoryBack->setEnabled(history_.CanGoBack());
  actHistoryForward->setEnabled(history_.CanGoForward());
}

// --- bookmarks

void TMainReaderForm::fillBookmarkList(int Current) {
  // The flag covers the whole rebuild, since setting names, icons and colours sends itemChanged.
  // Rows keep the order of bookmarks_.Items, so a row's position serves as the index for
  // following, renaming and deleting.
  fillingBookmarks_ = true;
  vstBookmarks->clear();
  for (int row = 0; row < int(bookmarks_.Items.size()); ++row) {
    const zt::ebook::Bookmark& mark = bookmarks_.Items[size_t(row)];
    auto* item = new QTreeWidgetItem(vstBookmarks, QStringList{mark.name});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (TReaderBookmarks::IsUserBookmark(mark) && kBookmarkIcon < TreeIcons->Count()) {
      try {
        item->setIcon(0, TreeIcons->Icon(kBookmarkIcon));
      } catch (const std::exception&) {
      }
    }
    item->setBackground(0, row % 2 ? QColor(0xEE, 0xEE, 0xEE) : QColor(Qt::white));
  }
  // A Current outside the list selects nothing.
  if (Current >= 0 && Current < vstBookmarks->topLevelItemCount()) {
    QTreeWidgetItem* item = vstBookmarks->topLevelItem(Current);
    vstBookmarks->setCurrentItem(item);
    vstBookmarks->scrollToItem(item);
  }
  fillingBookmarks_ = false;
}

void TMainReaderForm::AddBookmark() {
  const int node = FocusedNode();
  // Only kind 2 is shown in rv, and only there does the scroll position saved with the bookmark
  // have a meaning.
  if (node < 0 || book_.nodes[size_t(node)].data.kind != 2) return;
  const zt::ebook::TNodeDataV4& note = book_.nodes[size_t(node)].data;
  fillBookmarkList(bookmarks_.Add(note.id, note.title, PageScrollPosition()));
  SaveBookmarks();
}

// All rows go to Remove in one call, as positions in the list before the deletion; removing them
// one at a time here would shift the later ones.
void TMainReaderForm::DeleteSelectedBookmarks() {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : vstBookmarks->selectedItems()) rows.push_back(vstBookmarks->indexOfTopLevelItem(item));
  if (rows.empty()) return;
  bookmarks_.Remove(rows);
  fillBookmarkList();
  SaveBookmarks();
}

void TMainReaderForm::EditSelectedBookmark() {
  QTreeWidgetItem* item = vstBookmarks->currentItem();
  // Does nothing unless the bookmark page is in front. When the edit ends, itemChanged carries the
  // new name to bookmarkEdited.
  if (!item || !vstBookmarks->isVisible()) return;
  vstBookmarks->editItem(item);
}

void TMainReaderForm::bookmarkEdited(QTreeWidgetItem* Item) {
  if (fillingBookmarks_) return;
  const int row = vstBookmarks->indexOfTopLevelItem(Item);
  if (!bookmarks_.Rename(row, Item->text(0))) return;
  // The stored name can differ from the typed one, so the row is set to what was stored. The flag
  // keeps that correction from being taken for another edit.
  if (Item->text(0) != bookmarks_.Items[size_t(row)].name) {
    fillingBookmarks_ = true;
    Item->setText(0, bookmarks_.Items[size_t(row)].name);
    fillingBookmarks_ = false;
  }
  SaveBookmarks();
}

void TMainReaderForm::FollowBookmark(int Position) {
  if (Position < 0 || Position >= int(bookmarks_.Items.size())) return;
  const zt::ebook::Bookmark& mark = bookmarks_.Items[size_t(Position)];
  const int node = navigator_.FindNoteOfKind2(mark.noteId);
  if (node < 0) return;
  FocusNode(node);
  // Has to follow FocusNode, because showNote scrolls a newly loaded page to its top. If the note
  // was already open, only this scroll takes place.
  rv->scrollTo(TReaderBookmarks::TopRow(mark));
}

void TMainReaderForm::LoadBookmarks() {
  bookmarks_.Load(bookFileName_);
  fillBookmarkList();
}

void TMainReaderForm::SaveBookmarks() {
  // The book file name does not name an appended book (it may be a book
  // opened in an earlier run): its bookmarks would replace that book's.
  if (appendedBookShown_ || bookFileName_.isEmpty()) return;
  bookmarks_.Save(bookFileName_);
}

// --- the book search

namespace {

// A row of the result list: note rows sort by name (case ignored) or by
// ranking; the occurrence rows of a note keep their order either way.
class TSearchResultItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const QTreeWidget* tree = treeWidget();
    const int column = tree ? tree->sortColumn() : 2;
    // Qt turns the comparison round for a descending sort, so it is turned round here too and the
    // two cancel out. For rows 5 and 6 in descending order, 6 counts as the smaller, and row 5
    // still comes first.
    if (parent()) {
      const bool ascending = !tree || tree->header()->sortIndicatorOrder() == Qt::AscendingOrder;
      const int mine = data(0, Qt::UserRole).toInt(), theirs = other.data(0, Qt::UserRole).toInt();
      return ascending ? mine < theirs : mine > theirs;
    }
    // Compared as numbers, so that 9 ranks below 10; as text it would be the other way round.
    if (column == 2) return data(2, Qt::DisplayRole).toInt() < other.data(2, Qt::DisplayRole).toInt();
    return text(1).compare(other.text(1), Qt::CaseInsensitive) < 0;
  }
};

}  // namespace

// Uses the word lexicon if it holds entries and scans the book's notes otherwise; both ways fill
// searchResults_, resultCount_ and the list. Empty or blank input leaves the previous results
// alone.
void TMainReaderForm::RunSearch() {
  const QString box = SearchEdit->text();
  if (box.trimmed().isEmpty()) return;
  lblResults->setText(QStringLiteral("Searching..."));
  QElapsedTimer elapsed;
  elapsed.start();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (lexicon_ && lexicon_->EntryCount() > 0) {
    SearchPhrase();
  } else {
    resultCount_ = 0;
    // Notes that would still ask for a password are left out of the scan. Each note is loaded into
    // a temporary document, so the page on screen is not touched.
    searchResults_ = ScanBook(
        book_, box, [this](const zt::ebook::TNodeDataV4& note) { return !gate_.NeedsPrompt(note); },
        [](const zt::ebook::TNodeDataV4& note) {
          RichDocument page;
          LoadNotePage(note, page);
          return plainText(page);
        },
        resultCount_);
    fillResultList();
  }
  QApplication::restoreOverrideCursor();

  const QString label = ResultLabelText(resultCount_);
  lblResults->setText(label);
  // Nanoseconds to seconds with four decimals: 12,345,678 ns shows as 0.0123.
  lblResults->setToolTip(label + QStringLiteral(" (%1 second/s)").arg(double(elapsed.nsecsElapsed()) / 1e9, 0, 'f', 4));
  // Selecting the first row also opens its note, through currentItemChanged and ShowSearchResult,
  // so a search with results moves the reader there.
  if (vstSearch->topLevelItemCount() > 0) vstSearch->setCurrentItem(vstSearch->topLevelItem(0));
}

void TMainReaderForm::SearchPhrase() {
  // A pending instant search would only repeat this one.
  SearchTimer->stop();
  std::vector<TReaderLexicon::THit> hits;
  const TReaderLexicon::TOutcome outcome = lexicon_->SearchPhrase(PhraseWords(SearchEdit->text()), hits);
  if (outcome == TReaderLexicon::TOutcome::TooManyWords) return;  // the previous results stay listed
  resultCount_ = 0;
  searchResults_.clear();
  const QString firstWord = PhraseWords(SearchEdit->text()).value(0);
  constexpr int kMostResults = 5000;
  for (const TReaderLexicon::THit& hit : hits) {
    if (hit.NoteId <= 0) continue;
    TSearchResult result;
    result.NoteId = hit.NoteId;
    const int node = navigator_.FindNoteNode(hit.NoteId);
    // A hit whose note is not in the book is still listed, only without the note's title, icon and
    // kind.
    if (node >= 0) {
      const zt::ebook::TNodeDataV4& note = book_.nodes[size_t(node)].data;
      result.Title = note.title;
      result.ImageIndex = note.imageIndex;
      result.NoteKind = note.kind;
    }
    // The sign is dropped, so a count of 3 with a closeness of -4 ranks as 12.
    result.Value = std::abs(hit.Count * hit.Closest);
    // Together with the two values below, this makes ShowSearchResult select the first match of
    // the phrase's first word when the row is opened.
    result.SearchText = firstWord;
    result.WhereFound = 4;
    result.Occurrence = 1;
    searchResults_.push_back(result);
    if (++resultCount_ > kMostResults) break;
  }
  fillResultList();
}

// Expects each note row (RowKind 0) in searchResults_ to be followed directly by its occurrence
// rows, which are hung under the latest note row. The vector therefore has to start with a note
// row, or there would be no parent to attach to.
void TMainReaderForm::fillResultList() {
  fillingResults_ = true;
  vstSearch->clear();
  QTreeWidgetItem* noteItem = nullptr;
  for (int row = 0; row < int(searchResults_.size()); ++row) {
    const TSearchResult& result = searchResults_[size_t(row)];
    QTreeWidgetItem* item = nullptr;
    if (result.RowKind == 0) {
      item = new TSearchResultItem(vstSearch);
      noteItem = item;
      item->setText(1, QStringLiteral("%1 (%2)").arg(result.Title).arg(result.Value));
      item->setData(2, Qt::DisplayRole, result.Value);
      if (result.ImageIndex >= 0 && result.ImageIndex < TreeIcons->Count()) {
        try {
          item->setIcon(1, TreeIcons->Icon(result.ImageIndex));
        } catch (const std::exception&) {
        }
      }
    } else {
      item = new TSearchResultItem(noteItem);
      // The new item already counts as a child, so the first occurrence gets number 1.
      item->setText(0, QString::number(noteItem->childCount()));
      item->setText(1, result.Context);
    }
    item->setTextAlignment(0, Qt::AlignRight);
    item->setData(0, Qt::UserRole, row);
  }
  // Sorting comes before numbering, because the numbers follow the order on screen.
  vstSearch->sortByColumn(lastSortColumn_, lastSortOrder_);
  numberResultRows();
  fillingResults_ = false;
}

void TMainReaderForm::numberResultRows() {
  // "Num" counts the note rows as the list shows them, after sorting.
  for (int row = 0; row < vstSearch->topLevelItemCount(); ++row)
    vstSearch->topLevelItem(row)->setText(0, QStringLiteral("%1.").arg(row + 1));
}

// Row is an index into searchResults_, not a position on screen. For a missing note only a
// negative id brings a message; other ids are passed over silently.
void TMainReaderForm::ShowSearchResult(int Row) {
  if (Row < 0 || Row >= int(searchResults_.size())) return;
  const TSearchResult& result = searchResults_[size_t(Row)];
  const int node = navigator_.FindNoteNode(result.NoteId);
  if (node < 0) {
    if (result.NoteId < 0) ReaderMessageBox(rmkError, QStringLiteral("Unable to find this item."));
    return;
  }
  FocusNode(node);
  if (result.WhereFound != 4 || book_.nodes[size_t(node)].data.kind != 2 || result.SearchText.isEmpty()) return;
  // The occurrence: the n-th whole-word match of the search text, its case
  // as typed (the scan ignored the case, the page search does not).
  QApplication::setOverrideCursor(Qt::WaitCursor);
  MoveToStart();
  // Each call goes on from the match before it, so Occurrence = 3 makes three calls and leaves the
  // third match selected. If the matches run out, the last one found stays selected. After a
  // refused password the first call already fails, as the page is hidden.
  for (int n = 0; n < result.Occurrence; ++n) {
    if (!SearchText(result.SearchText, true, true, false)) break;
  }
  rv->viewport()->update();
  QApplication::restoreOverrideCursor();
}

// Removing the selection alone would not be enough: the next search starts from the stored hit,
// not from what is selected.
void TMainReaderForm::MoveToStart() {
  rv->deselect();
  pageSearch_->hit.reset();
}

// Finds the next match after the stored hit and selects it. The match may lie in a nested list of
// items, so levelOf fetches the list it belongs to, and its two positions are turned into item and
// offset pairs there. When nothing is found, the earlier hit and selection stay.
bool TMainReaderForm::SearchText(const QString& Text, bool MatchCase, bool WholeWords, bool RegularExpression) {
  if (PanelRVE->isHidden() || Text.isEmpty()) return false;
  SearchOptions options;
  options.matchCase = MatchCase;
  options.wholeWords = WholeWords;
  options.regularExpression = RegularExpression;
  const std::optional<SearchHit> hit = findText(rv->document(), Text, options, pageSearch_->hit);
  if (!hit) return false;
  const RichItems* level = levelOf(rv->document(), hit->from.path);
  if (!level) return false;
  const ItemOffset from = itemAtPosition(*level, hit->from.pos);
  const ItemOffset to = itemAtPosition(*level, hit->to.pos);
  pageSearch_->hit = hit;
  rv->selectRange(*level, from.item, from.offset, to.item, to.offset);
  return true;
}

// Returns one pair of pixel offsets from the start of the run for each word, in the order of
// Words, with (-1, -1) for an empty or missing word, so the caller can match pairs to words by
// index. For "cat" in "Cats, cat" the match at 0 is refused because an "s" follows, and the one at
// 6 is taken because it ends the run.
std::vector<std::pair<int, int>> TMainReaderForm::HighlightSpans(const QString& RunText, const QStringList& Words,
                                                                 const QFontMetrics& Metrics) {
  std::vector<std::pair<int, int>> spans;
  const QString run = RunText.toCaseFolded();
  for (const QString& word : Words) {
    const QString folded = word.toCaseFolded();
    qsizetype found = -1;
    // The first occurrence that ends the run or is followed by a delimiter.
    for (qsizetype from = 0; !folded.isEmpty() && from < run.size();) {
      const qsizetype hit = run.indexOf(folded, from);
      if (hit < 0) break;
      const qsizetype end = hit + folded.size();
      if (end >= run.size() || IsSearchDelimiter(run[end])) {
        found = hit;
        break;
      }
      from = hit + 1;
    }
    if (found < 0) {
      spans.emplace_back(-1, -1);
      continue;
    }
    // Measured on the text as written and not on the case-folded copy, because capital and small
    // letters differ in width.
    spans.emplace_back(Metrics.horizontalAdvance(RunText.left(found)),
                       Metrics.horizontalAdvance(RunText.left(found + word.size())));
  }
  return spans;
}
