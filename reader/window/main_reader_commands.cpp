// The main window's commands, publication options, themes and settings: the
// part of TMainReaderForm that the program's menus, toolbar and hand-over
// drive; see main_reader_form.h.
#include "reader/window/main_reader_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/ebook/appended_book.h"
#include "foundation/controls/splitter.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "reader/window/page_search.h"
#include "platform/richtext/print/rich_print.h"
#include "reader/window/reader_lexicon.h"
#include "reader/window/reader_page.h"
#include "reader/window/reader_utils.h"

namespace {

// OpenCommand splits this text at ";;" and counts the filters from 1, and the number last used
// goes into the settings file. The order therefore matters: swapping the two filters would make a
// saved 2 select the other file type.
const QString kOpenFilters = QStringLiteral("Plennick Publication files (*.plp);;Plennick files (*.plx)");

// The action belongs to owner and is freed with it. In Qt a shortcut works only once its action
// has been added to a widget, so an action with a key must also be put into a menu or toolbar
// below.
QAction* action(QObject* owner, const QString& text, const QKeySequence& shortcut = {}) {
  auto* result = new QAction(text, owner);
  if (!shortcut.isEmpty()) result->setShortcut(shortcut);
  return result;
}

QIcon colourSwatch(TColor color) {
  QPixmap swatch(16, 16);
  swatch.fill(ToQColor(color));
  return QIcon(swatch);
}

}  // namespace

// Creates the actions first, then the menus and toolbar that hold them, then the connections.
// actHistoryBack and actHistoryForward are not made here and must exist before the call, because
// the Go menu and the toolbar take them in. The handlers read rv, book_ and zoom_ only when
// triggered, so they follow whichever book is open at that moment.
void TMainReaderForm::buildCommands(QVBoxLayout* Outer) {
  actOpen = action(this, QStringLiteral("&Open an Existing File..."), QKeySequence(Qt::CTRL | Qt::Key_O));
  actPrinterSetup = action(this, QStringLiteral("P&rinter Setup"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
  actPrint = action(this, QStringLiteral("&Print Current Page"), QKeySequence(Qt::CTRL | Qt::Key_P));
  actExit = action(this, QStringLiteral("E&xit"));
  actCopy = action(this, QStringLiteral("&Copy Selected Text to Clipboard"), QKeySequence(Qt::CTRL | Qt::Key_C));
  actSelectAll = action(this, QStringLiteral("&Select All Text"), QKeySequence(Qt::CTRL | Qt::Key_A));
  actPopupCopy = action(this, QStringLiteral("Copy selected text to clipboard"));
  actZoomIn = action(this, QStringLiteral("Increase Font Size"), QKeySequence(Qt::Key_F9));
  actZoomOut = action(this, QStringLiteral("Decrease Font Size"), QKeySequence(Qt::Key_F8));
  actZoomNormal = action(this, QStringLiteral("Set Font Size to Normal"), QKeySequence(Qt::Key_F7));
  actDocumentInfo = action(this, QStringLiteral("Document Information"), QKeySequence(Qt::CTRL | Qt::Key_I));
  actFullScreen = action(this, QStringLiteral("Full Screen"), QKeySequence(Qt::Key_F12));
  // Shares F12 with actFullScreen. Qt switches off the shortcut of an invisible action, and
  // ShowFullScreen keeps just one of the two visible, so the key is never ambiguous and works as a
  // toggle.
  actNormalWindow = action(this, QStringLiteral("Back to Normal Window"), QKeySequence(Qt::Key_F12));
  actNormalWindow->setVisible(false);
  actNavigator = action(this, QStringLiteral("Show or Hide the Navigator"), QKeySequence(Qt::Key_F2));
  actNavigator->setCheckable(true);
  actNavigator->setChecked(true);
  actNavigatorButton = action(this, QStringLiteral("Navigator"));
  actMainToolbar = action(this, QStringLiteral("Show &Main Toolbar"));
  actMainToolbar->setCheckable(true);
  actMainToolbar->setChecked(true);
  actFindInPage = action(this, QStringLiteral("Search for Text on Current Page"), QKeySequence(Qt::CTRL | Qt::Key_F));
  actFindButton = action(this, QStringLiteral("Search for Text"));
  actWebButton = action(this, QStringLiteral("Web Site"));
  actEmailButton = action(this, QStringLiteral("Customer Support E-mail"));
  actWebSite = action(this, QStringLiteral("Web Site"));
  actSupportEmail = action(this, QStringLiteral("Customer &Support E-mail"));
  actAbout = action(this, QStringLiteral("&About E-Book Reader"), QKeySequence(Qt::Key_F1));
  actSaveAsExe = action(this, QStringLiteral("Save as an EXE..."));
  actAddBookmark = action(this, QStringLiteral("Add a Bookmark"));
  actDeleteBookmark = action(this, QStringLiteral("Delete Selected Bookmark"));
  actRenameBookmark = action(this, QStringLiteral("Edit Selected Bookmark"));
  actPageTop = action(this, QStringLiteral("Go to Top of Page"), QKeySequence(Qt::Key_Home));
  actPageBottom = action(this, QStringLiteral("Go to Bottom of Page"), QKeySequence(Qt::Key_End));
  actPageUp = action(this, QStringLiteral("Page Up"), QKeySequence(Qt::Key_PageUp));
  actPageDown = action(this, QStringLiteral("Page Down"), QKeySequence(Qt::Key_PageDown));
  actDefaultTheme = action(this, QStringLiteral("Velm Default"));
  actWindowsTheme = action(this, QStringLiteral("Windows Style"));
  actOtherColor = action(this, QStringLiteral("Other Color..."));

  actStopScrolling = action(this, QStringLiteral("Stop Scrolling"));
  actMouseMoveScrolling = action(this, QStringLiteral("Use Mouse Move Scrolling"));
  actMouseMoveScrolling->setCheckable(true);
  // Each number is the distance added to the scroll position per tick of Timer1. With a tick of 50
  // ms there are 20 a second, so "Slow" moves by 4 * 20 = 80 a second and "Jack Rabbit" by 32 * 20
  // = 640.
  const std::pair<const char*, int> speeds[] = {{"Snails Pace", 1}, {"Very Slow", 2}, {"Slow", 4},
                                                {"Medium", 8},      {"Fast", 16},     {"Jack Rabbit", 32}};
  for (const auto& [name, speed] : speeds) {
    QAction* item = action(this, QString::fromLatin1(name));
    item->setCheckable(true);
    // SetAutoScroll compares this value with the running speed to decide which menu entry gets the
    // check mark, so it must equal the speed passed by the handler below.
    item->setData(speed);
    const int tag = speed;
    connect(item, &QAction::triggered, this, [this, tag] { SetAutoScroll(tag); });
    SpeedActions.push_back(item);
  }
  Timer1 = new QTimer(this);
  Timer1->setInterval(50);
  connect(Timer1, &QTimer::timeout, this, [this] { AutoScrollTick(); });
  connect(actStopScrolling, &QAction::triggered, this, [this] { SetAutoScroll(0); });
  // For a checkable action, triggered carries the state after the click, so on is already the
  // wanted new setting.
  connect(actMouseMoveScrolling, &QAction::triggered, this, [this](bool on) { SetMouseMoveScrolling(on); });
  connect(actPrint, &QAction::triggered, this, [this] { PrintCommand(); });
  connect(actPrinterSetup, &QAction::triggered, this, [this] { PrinterSetup(); });

  auto* menuBar = new QMenuBar(this);
  Outer->setMenuBar(menuBar);
  QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
  file->addActions({actOpen, actPrinterSetup, actPrint});
  file->addSeparator();
  file->addAction(actExit);
  QMenu* edit = menuBar->addMenu(QStringLiteral("&Edit"));
  edit->addActions({actCopy, actSelectAll, actFindInPage});
  QMenu* view = menuBar->addMenu(QStringLiteral("&View"));
  view->addActions({actZoomIn, actZoomOut, actZoomNormal});
  view->addSeparator();
  view->addActions({actFullScreen, actNormalWindow, actNavigator, actMainToolbar});
  view->addSeparator();
  view->addActions({actPageTop, actPageBottom, actPageUp, actPageDown});
  view->addSeparator();
  view->addAction(actDocumentInfo);
  QMenu* scroll = view->addMenu(QStringLiteral("Auto Scroll"));
  scroll->addAction(actStopScrolling);
  for (QAction* speed : SpeedActions) scroll->addAction(speed);
  scroll->addAction(actMouseMoveScrolling);
  QMenu* go = menuBar->addMenu(QStringLiteral("&Go"));
  go->addActions({actHistoryBack, actHistoryForward});
  QMenu* marks = menuBar->addMenu(QStringLiteral("&Bookmarks"));
  marks->addActions({actAddBookmark, actDeleteBookmark, actRenameBookmark});
  ThemeMenu = menuBar->addMenu(QStringLiteral("&Themes"));
  ThemeMenu->addActions({actDefaultTheme, actWindowsTheme});
  QMenu* colours = ThemeMenu->addMenu(QStringLiteral("Colors"));
  // The handler captures index by value and looks the colour up again when triggered, so swatch
  // and applied colour come from the same palette entry. The captions count from 1: index 0 is
  // "Color 1".
  for (int index = 0; index < kThemePaletteSize; ++index) {
    QAction* colour = colours->addAction(colourSwatch(ThemePaletteColor(index)), QStringLiteral("Color %1").arg(index + 1));
    connect(colour, &QAction::triggered, this, [this, index] { ApplyThemeColor(ThemePaletteColor(index)); });
  }
  ThemeMenu->addAction(actOtherColor);
  QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
  help->addActions({actAbout, actWebSite, actSupportEmail});

  MainToolbar = new QToolBar(this);
  MainToolbar->setObjectName(QStringLiteral("MainToolbar"));
  LogoPanel = new QLabel(MainToolbar);
  LogoPanel->setObjectName(QStringLiteral("PanelLogo"));
  // A QLabel has no clicked signal, so the window has to watch the label's events itself to notice
  // a click on the logo.
  LogoPanel->installEventFilter(this);
  MainToolbar->addWidget(LogoPanel);
  MainToolbar->addActions({actOpen, actPrint, actNavigatorButton, actFindButton, actHistoryBack, actHistoryForward,
                           actZoomOut, actZoomNormal, actZoomIn, actWebButton, actEmailButton});
  Outer->addWidget(MainToolbar);

  PopupMenu = new QMenu(this);
  PopupMenu->addActions({actPopupCopy, actSaveAsExe});

  connect(actOpen, &QAction::triggered, this, [this] { OpenCommand(); });
  connect(actPageTop, &QAction::triggered, this, [this] { PageTop(); });
  connect(actPageBottom, &QAction::triggered, this, [this] { PageBottom(); });
  connect(actPageUp, &QAction::triggered, this, [this] { PageUp(); });
  connect(actPageDown, &QAction::triggered, this, [this] { PageDown(); });
  for (QAction* copy : {actCopy, actPopupCopy})
    connect(copy, &QAction::triggered, this, [this] {
      // Without this test, copying with nothing selected would replace the clipboard's contents
      // with an empty text.
      if (rv->hasSelection()) QApplication::clipboard()->setText(rv->selectedText());
    });
  connect(actSelectAll, &QAction::triggered, this, [this] {
    rv->selectAll();
    rv->viewport()->update();
  });
  connect(actExit, &QAction::triggered, this, [this] { close(); });
  connect(actZoomIn, &QAction::triggered, this, [this] { SetZoom(ZoomIn(zoom_)); });
  connect(actZoomOut, &QAction::triggered, this, [this] { SetZoom(ZoomOut(zoom_)); });
  connect(actZoomNormal, &QAction::triggered, this, [this] { SetZoom(100); });
  connect(actDocumentInfo, &QAction::triggered, this, [this] { ShowDocumentInformation(); });
  connect(actFullScreen, &QAction::triggered, this, [this] { ShowFullScreen(true); });
  connect(actNormalWindow, &QAction::triggered, this, [this] { ShowFullScreen(false); });
  connect(actNavigator, &QAction::triggered, this, [this] { ToggleNavigator(); });
  connect(actNavigatorButton, &QAction::triggered, this, [this] { ToggleNavigator(); });
  connect(actMainToolbar, &QAction::triggered, this, [this] { ToggleMainToolbar(); });
  for (QAction* find : {actFindInPage, actFindButton}) {
    connect(find, &QAction::triggered, this, [this] {
      // The search window is made on first use and then kept, so closing and reopening it finds
      // the same object. Until then FindForm is null, which ApplyThemeColor has to allow for.
      if (!FindForm) {
        FindForm = new TeSearchForm(this);
        FindForm->SetTarget(this);
      }
      FindForm->show();
    });
  }
  for (QAction* web : {actWebSite, actWebButton})
    connect(web, &QAction::triggered, this, [this] { LaunchLink(book_.options.webAddress.trimmed()); });
  for (QAction* mail : {actSupportEmail, actEmailButton})
    connect(mail, &QAction::triggered, this, [this] { LaunchLink(book_.options.emailAddress.trimmed()); });
  connect(actAbout, &QAction::triggered, this, [this] {
    TAboutForm about(TReaderAboutTexts(), this);
    PresentDialog(about);
  });
  connect(actSaveAsExe, &QAction::triggered, this, [this] { SaveAsExe(); });
  connect(actAddBookmark, &QAction::triggered, this, [this] { AddBookmark(); });
  connect(actDeleteBookmark, &QAction::triggered, this, [this] { DeleteSelectedBookmarks(); });
  connect(actRenameBookmark, &QAction::triggered, this, [this] { EditSelectedBookmark(); });
  connect(actDefaultTheme, &QAction::triggered, this, [this] { ApplyThemeColor(kDefaultThemeColor); });
  connect(actWindowsTheme, &QAction::triggered, this, [this] {
    // Asks the style for its standard palette and not the application for its current one, which
    // may already carry a theme's colours.
    const QColor face = QApplication::style()->standardPalette().color(QPalette::Button);
    ApplyThemeColor(RGBColor(face.red(), face.green(), face.blue()));
  });
  connect(actOtherColor, &QAction::triggered, this, [this] {
    const QColor chosen = QColorDialog::getColor(ToQColor(themeColor_), this);
    // getColor returns an invalid colour when the user cancels; the theme then stays as it was.
    if (chosen.isValid()) ApplyThemeColor(RGBColor(chosen.red(), chosen.green(), chosen.blue()));
  });
}

// --- the program's parameters

void TMainReaderForm::ActOnParameters(const QStringList& Parameters, bool AtStart) {
  // Serves both the program's own start, called from showEvent, and parameters handed over by a
  // later start. The parser is told which of the two it is, and a request of kind None changes
  // nothing beyond raising the window.
  const TReaderRequest request = ParseReaderParameters(Parameters, !AtStart);
  // A handed-over request reaches a window that may lie behind others, so it is brought forward
  // first. At the start the window has just been shown and needs no raising.
  if (!AtStart) {
    raise();
    activateWindow();
  }
  switch (request.What) {
    case TReaderRequest::OpenBook:
      // Goes through the waiting version because a handed-over book can arrive while a dialog is
      // open; opening it then would replace book_ beneath that dialog.
      OpenBookWhenNoPromptIsOpen(request.Operand);
      break;
    case TReaderRequest::GoToId: {
      TInternalLink link = ParseInternalLink(QStringLiteral("plennick://id.") + request.Operand);
      followInternalLink(link, QStringLiteral("plennick://id.") + request.Operand);
      break;
    }
    case TReaderRequest::GoToTitle: {
      TInternalLink link = ParseInternalLink(QStringLiteral("plennick://go.") + request.Operand);
      link.Kind = lkNoteTitle;  // whatever the title looks like, it is a title
      followInternalLink(link, QStringLiteral("plennick://go.") + request.Operand);
      break;
    }
    case TReaderRequest::Search:
      // Index 2 is the search tab, the same one that ApplyPublicationOptions shows or hides by the
      // book's page search option.
      Tabs->setCurrentIndex(2);
      SearchEdit->setText(request.Operand);
      RunSearch();
      break;
    case TReaderRequest::None:
      break;
  }
}

// Tries again after kHandedOverBookRetryMs for as long as a prompt or modal window is open,
// without blocking the event loop. The file name is captured by value because the caller's string
// may be gone by then, and with this as the timer's context a pending retry is dropped when the
// window is destroyed.
void TMainReaderForm::OpenBookWhenNoPromptIsOpen(const QString& FileName) {
  if (promptDepth_ > 0 || QApplication::activeModalWidget()) {
    QTimer::singleShot(kHandedOverBookRetryMs, this, [this, FileName] { OpenBookWhenNoPromptIsOpen(FileName); });
    return;
  }
  OpenBookFile(FileName);
}

// Loading comes first, since the later steps read the new book_. If it fails, the file name,
// lexicon, options and bookmarks are left untouched and only the status is refreshed. On success,
// bookFileName_ is what SaveSettings stores and SaveAsExe reads.
bool TMainReaderForm::OpenBookFile(const QString& FileName) {
  if (!LoadFromFile(FileName)) {
    UpdateStatus();
    return false;
  }
  bookFileName_ = FileName;
  appendedBookShown_ = false;
  // The word lexicon lists the words of the book shown at start, not this one.
  if (lexicon_ && lexicon_->EntryCount() > 0) {
    // Instant results are switched off together with the lexicon, and the box is disabled so that
    // the user cannot turn them back on for a book whose words are not listed.
    lexicon_->Clear();
    cbInstantResults->setChecked(false);
    cbInstantResults->setEnabled(false);
  }
  ApplyPublicationOptions();
  LoadBookmarks();
  UpdateStatus();
  return true;
}

void TMainReaderForm::OpenCommand() {
  QString chosen;
  // When AskOpenFileName is set, it answers in place of the file dialog. In either case an empty
  // answer means cancelled, and no book is opened.
  if (AskOpenFileName) {
    chosen = AskOpenFileName();
  } else {
    QFileDialog dialog(this, ReaderProductCaption + QStringLiteral(" - Open a file"), QFileInfo(bookFileName_).absolutePath(),
                       kOpenFilters);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("plp"));
    const QStringList filters = kOpenFilters.split(QStringLiteral(";;"));
    // filterIndex_ counts from 1, the list from 0: a stored 2 picks filters[1], the "*.plx"
    // filter. QList::value gives the first filter for an index out of range, so a stored 0 or 9
    // does no harm.
    dialog.selectNameFilter(filters.value(filterIndex_ - 1, filters.first()));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = dialog.selectedFiles().first();
      // indexOf yields -1 for a name not in the list, which is stored as 0 and leads back to the
      // first filter at the next opening.
      filterIndex_ = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    }
  }
  if (!chosen.isEmpty()) OpenBookFile(chosen);
  UpdateStatus();
}

// --- publication options

void TMainReaderForm::ApplyPublicationOptions(bool FirstShow) {
  // Runs at the first show and again after each opened book, so a setting has to be written in
  // both directions: what one book switched off, the next must be able to switch on again.
  const zt::ebook::PublicationOptions& options = book_.options;
  const QString web = options.webAddress.trimmed();
  const QString mail = options.emailAddress.trimmed();
  // The codes match those in LogoClick: 1 is the web address, 2 the e-mail address, 3 the document
  // information. Any other value makes the logo inert, and the default branch clears the hand
  // cursor and tooltip left by an earlier book.
  switch (options.logoClickAction) {
    case 1: LogoPanel->setCursor(Qt::PointingHandCursor); LogoPanel->setToolTip(web); break;
    case 2: LogoPanel->setCursor(Qt::PointingHandCursor); LogoPanel->setToolTip(mail); break;
    case 3: LogoPanel->setCursor(Qt::PointingHandCursor); LogoPanel->setToolTip(QStringLiteral("About...")); break;
    default: LogoPanel->setCursor(Qt::ArrowCursor); LogoPanel->setToolTip(QString()); break;
  }
  actWebButton->setVisible(!web.isEmpty());
  actWebButton->setToolTip(web);
  actEmailButton->setVisible(!mail.isEmpty());
  actEmailButton->setToolTip(mail);

  MainToolbar->setVisible(options.mainToolbarShown == 1);
  // The option can only fold the navigator away. A book that wants it open does not unfold it, so
  // a navigator the user has closed stays closed.
  if (options.navigatorOpen == 0 && !ExSplitter1->Shrunken()) ExSplitter1->SetShrunken(true);
  // isHidden reports the toolbar's own flag. isVisible would also be false whenever the window
  // itself is not on screen, and the check mark would then be wrong.
  actMainToolbar->setChecked(!MainToolbar->isHidden());
  actNavigator->setChecked(!ExSplitter1->Shrunken());

  // An option counts as granted only when it is exactly 1; 0 and any other number both mean no.
  const bool selection = options.selectionAllowed == 1;
  const bool printing = options.printingAllowed == 1;
  const bool find = options.pageSearchAllowed == 1;
  const bool marks = options.bookmarksAllowed == 1;
  const bool zoom = options.fontSizeChangeAllowed == 1;
  actPopupCopy->setVisible(selection);
  // The current options are read, changed in one field and written back, so that the view's other
  // settings survive.
  RichViewOptions pageOptions = rv->options();
  pageOptions.allowSelection = selection;
  rv->setOptions(pageOptions);
  // Hiding an action in Qt also disables it along with its shortcut, so Ctrl+P stops working too
  // when printing is not allowed. The zoom and bookmark actions further down are only disabled and
  // stay in the menus greyed out.
  actPrint->setVisible(printing);
  actPrinterSetup->setVisible(printing);
  actNavigatorButton->setVisible(options.navigatorButtonShown == 1);
  actFindButton->setVisible(find);
  for (QToolButton* button : {MMButton4, MMButton5, MMButton6}) button->setVisible(marks);
  for (QAction* step : {actZoomIn, actZoomOut, actZoomNormal}) step->setEnabled(zoom);
  actNavigator->setEnabled(options.navigatorButtonShown == 1);
  actFindInPage->setEnabled(find);
  Tabs->setTabEnabled(2, find);
  Tabs->setTabVisible(2, find);
  actCopy->setEnabled(selection);
  actSelectAll->setEnabled(selection);
  for (QAction* mark : {actAddBookmark, actDeleteBookmark, actRenameBookmark}) mark->setEnabled(marks);
  if (!zoom) zoom_ = 100;

  // A picture of two bytes or fewer counts as absent, here and for the splash below. The label is
  // then cleared, or the previous book's logo would remain.
  if (book_.logoPicture.size() > 2) {
    const QImage logo = QImage::fromData(book_.logoPicture, "BMP");
    LogoPanel->setPixmap(QPixmap::fromImage(logo));
  } else {
    LogoPanel->clear();
  }

  if (book_.splashPicture.size() > 2) {
    // While this is set, showEvent skips its first-show work. It must stay set until after the
    // show() below, which sends another show event. At the first show the window is not hidden,
    // because this code is then already running inside its showEvent.
    splashUp_ = true;
    if (!FirstShow) hide();
    TcustomSplashForm splash(this, web.isEmpty() ? TReaderAboutTexts().WebAddress : web);
    splash.SetTitle(options.title);
    splash.SetPicture(QImage::fromData(book_.splashPicture, "JPEG"), options.splashFadesIn == 1);
    const int result = PresentDialog(splash);
    // Rejecting the splash means leaving the program. The close waits for the event loop because
    // this method may be running within showEvent or halfway through OpenBookFile, and both still
    // have steps to finish.
    if (result == QDialog::Rejected) QTimer::singleShot(0, this, [this] { close(); });
    if (!FirstShow) show();
    splashUp_ = false;
  }
  setWindowTitle(options.title.isEmpty() ? ReaderProductCaption : options.title);
}

void TMainReaderForm::LogoClick() {
  switch (book_.options.logoClickAction) {
    case 1: LaunchLink(book_.options.webAddress.trimmed()); break;
    case 2: LaunchLink(book_.options.emailAddress.trimmed()); break;
    case 3: ShowDocumentInformation(); break;
    default: break;
  }
}

TEB_NoteInfoForm::Figures TMainReaderForm::DocumentFigures() const {
  TEB_NoteInfoForm::Figures figures;
  figures.Title = book_.options.title;
  figures.Author = book_.options.author;
  figures.Copyright = book_.options.copyright;
  const int node = FocusedNode();
  if (node >= 0) {
    const zt::ebook::TNodeDataV4& note = book_.nodes[size_t(node)].data;
    figures.NoteName = note.title;
    figures.Size = note.kind == 2 ? note.content.size() : 0;
    if (note.kind == 2) {
      const TPageFigures page = CountPageFigures(rv->document());
      figures.Paragraphs = page.Paragraphs;
      figures.Hyperlinks = page.Hyperlinks;
      figures.Words = page.Words;
      figures.Characters = page.Characters;
    }
  }
  return figures;
}

void TMainReaderForm::ShowDocumentInformation() {
  if (FocusedNode() < 0) return;
  TEB_NoteInfoForm information(this);
  information.SetFigures(DocumentFigures());
  PresentDialog(information);
}

// --- the window

void TMainReaderForm::ShowFullScreen(bool On) {
  // A repeated call must stop here: a second switch to full screen would store the full-screen
  // rectangle in normalBounds_ and lose the place to return to.
  if (On == fullScreen_) return;
  const bool shown = firstShown_;
  firstShown_ = true;  // the show events of the switch are not a first show
  setUpdatesEnabled(false);
  if (On) {
    normalBounds_ = geometry();
    setWindowFlag(Qt::FramelessWindowHint, true);
    setGeometry(screen() ? screen()->geometry() : normalBounds_);
  } else {
    setWindowFlag(Qt::FramelessWindowHint, false);
    setGeometry(normalBounds_);
  }
  fullScreen_ = On;
  actFullScreen->setVisible(!On);
  actNormalWindow->setVisible(On);
  // Changing a window flag makes Qt hide the window, so it has to be shown again. Updates are held
  // back from before the change until after this call, which keeps the steps in between from being
  // painted.
  show();
  setUpdatesEnabled(true);
  firstShown_ = shown || isVisible();
}

void TMainReaderForm::ToggleNavigator() {
  ExSplitter1->SetShrunken(!ExSplitter1->Shrunken());
  // An unfolded panel of 4 pixels or less would look as if nothing had happened, so it gets a
  // usable width worked out from the window's width, and placeBody fits the page beside it.
  if (!ExSplitter1->Shrunken() && NavPanel->width() <= 4) {
    NavPanel->resize(NavigatorRestoreWidth(width()), NavPanel->height());
    placeBody();
  }
  // The toolbar button arrives here as well and does not touch actNavigator's check mark, so the
  // mark is set from the splitter's real state.
  actNavigator->setChecked(!ExSplitter1->Shrunken());
}

void TMainReaderForm::ToggleMainToolbar() {
  MainToolbar->setVisible(MainToolbar->isHidden());
  actMainToolbar->setChecked(!MainToolbar->isHidden());
}

void TMainReaderForm::ApplyThemeColor(TColor Color) {
  themeColor_ = Color;
  ApplyThemeBaseColor(Color);
  if (FindForm) ApplyFormColors(FindForm);
}

void TMainReaderForm::SetZoom(int Zoom) {
  // Values outside 20 to 1000 are pulled to the nearer end, so 1500 becomes 1000. Without a
  // focused note the value is only kept.
  zoom_ = std::clamp(Zoom, 20, 1000);
  const int node = FocusedNode();
  if (node < 0) return;
  // The earlier value is put back afterwards, not simply false, so a zoom change during a step
  // through the history does not end that step's own marking.
  const bool navigating = history_.Navigating;
  history_.Navigating = true;  // showing the same note again is no new history entry
  showNote(node);
  history_.Navigating = navigating;
  UpdateStatus();
}

// --- settings

QString TMainReaderForm::SettingsFileName(bool Create) const {
  // Settings go by the program file's base name, so a copy named "zthelp" keeps a file apart from
  // that of "lectoria". The fixed name serves only when no base name can be had.
  const QString base = GetProgramBaseName(programFile_);
  return ReaderSettingsFileName(base.isEmpty() ? QStringLiteral("lectoria") : base, Create);
}

// If no settings can be read, the window stays as it was built. A maximized state takes precedence
// over saved bounds, and empty bounds are ignored. The theme colour and book name are only stored
// here; showEvent applies the colour later.
void TMainReaderForm::LoadSettings() {
  TReaderWindowSettings settings;
  settings.NavigatorWidth = NavPanel->width();
  if (!LoadReaderSettings(SettingsFileName(false), settings)) return;
  if (settings.Maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
  } else if (settings.HasBounds && settings.Bounds.width() > 0 && settings.Bounds.height() > 0) {
    setGeometry(settings.Bounds);
  }
  NavPanel->resize(std::max(1, settings.NavigatorWidth), NavPanel->height());
  if (settings.NavigatorShrunken && !ExSplitter1->Shrunken()) ExSplitter1->SetShrunken(true);
  placeBody();
  filterIndex_ = settings.FilterIndex;
  if (!settings.OpenFilename.isEmpty()) bookFileName_ = settings.OpenFilename;
  themeColor_ = settings.ThemeColor;
}

void TMainReaderForm::SaveSettings() {
  TReaderWindowSettings settings;
  settings.Maximized = isMaximized();
  // In full screen the geometry is that of the screen, so the bounds noted by ShowFullScreen are
  // saved instead; otherwise the next start would open a normal window of screen size.
  settings.Bounds = fullScreen_ ? normalBounds_ : geometry();
  settings.NavigatorShrunken = ExSplitter1->Shrunken();
  settings.NavigatorWidth = NavPanel->width();
  settings.FilterIndex = filterIndex_;
  settings.OpenFilename = bookFileName_;
  settings.ThemeColor = themeColor_;
  SaveReaderSettings(SettingsFileName(true), settings);
}

void TMainReaderForm::showEvent(QShowEvent* Event) {
  TWinMagnetForm::showEvent(Event);
  if (splashUp_ || firstShown_) return;
  // Set before the options are applied, because a book's splash runs its own event loop and a
  // further show event arriving meanwhile must not start this work again.
  firstShown_ = true;
  ApplyPublicationOptions(true);
  ApplyThemeColor(themeColor_);
  // Waits until the window is up. The order inside matters: OpenBookFile clears a lexicon that
  // holds entries, so a book named in the parameters must be opened after LoadLexicon, or the
  // start book's words would be loaded beside it.
  QTimer::singleShot(0, this, [this] {
    LoadLexicon();
    ActOnParameters(startParameters_, true);
  });
}

// Scrolling is stopped first so that no further tick moves the page or turns to the next note
// while the window closes. The settings are saved while the window still has its state and bounds.
void TMainReaderForm::closeEvent(QCloseEvent* Event) {
  SetAutoScroll(0);
  SaveSettings();
  TWinMagnetForm::closeEvent(Event);
}

// Saving has to come before the base call, which hides the window: once hidden, the isVisible test
// would fail and nothing would be written.
void TMainReaderForm::done(int Result) {
  // The dialog's own ways out (reject, accept) pass no close event.
  if (isVisible()) SaveSettings();
  TWinMagnetForm::done(Result);
}

// Only Escape without a modifier is swallowed here. Passed on, it would reach the dialog's own
// handling, which rejects and so closes the window. Other keys go to the base class.
void TMainReaderForm::keyPressEvent(QKeyEvent* Event) {
  // The main window is no dialog to the user: Escape does not close it.
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
    Event->accept();
    return;
  }
  TWinMagnetForm::keyPressEvent(Event);
}

QString TMainReaderForm::showItemHint(const QString& Hint) {
  // "short|long": the short part is the tooltip, the long part the status line.
  const qsizetype bar = Hint.indexOf(QLatin1Char('|'));
  // With "Open|Opens a book" the bar is at 4, so the status line gets the text from 5 on, "Opens a
  // book", and the caller gets "Open". A hint without a bar serves as both.
  StatusHint->setText(bar < 0 ? Hint : Hint.mid(bar + 1));
  return bar < 0 ? Hint : Hint.left(bar);
}

// --- Save as an EXE

void TMainReaderForm::SaveAsExe() {
  const QFileInfo book(bookFileName_);
  // Does nothing, without a message, unless a book from an existing file is open: the program file
  // and the book's bytes are joined from disk, so an unsaved name gives nothing to append.
  if (bookFileName_.isEmpty() || bookFileName_ == QStringLiteral("untitled.plp") || !book.isFile()) return;
  // Programs here carry no extension: the proposed name is the book's without one.
  const QString proposed = book.absolutePath() + QLatin1Char('/') + book.completeBaseName();
  // completeBaseName drops only the last suffix, so "my.guide.plp" is proposed as "my.guide".
  // AskSaveFileName replaces the dialog when set, and an empty answer cancels.
  const QString target = AskSaveFileName ? AskSaveFileName(proposed)
                                         : QFileDialog::getSaveFileName(this, QStringLiteral("Save as an EXE..."), proposed);
  if (target.isEmpty()) return;
  QFile source(bookFileName_);
  if (!source.open(QIODevice::ReadOnly)) {
    ReaderMessageBox(rmkError, QStringLiteral("Cannot read %1: %2").arg(bookFileName_, source.errorString()));
    return;
  }
  try {
    // The book is read whole into memory before the target is written. Only SaveError is turned
    // into a message; another exception would pass through to the caller.
    zt::ebook::SaveProgramWithBook(programFile_, source.readAll(), target);
  } catch (const zt::ebook::SaveError& error) {
    ReaderMessageBox(rmkError, QString::fromUtf8(error.what()));
  }
}

// --- printing

namespace {

// The page of the note laid out for printing on the printer's paper, in its
// orientation: 20 mm on every side.
void formatForPrint(RichPrint& print, const RichDocument& document, const QPrinter& printer) {
  // Paper and margins must be set before format, which breaks the document into lines and pages to
  // fit them.
  print.setPageLayout(printer.pageLayout());
  print.setMargins(PrintMargins{20, 20, 20, 20});
  print.format(document);
}

}  // namespace

// Returns 0 when no note is focused, the note is not of kind 2 or the book forbids printing;
// PrintCommand takes 0 as nothing to print. Otherwise the page is laid out in full to count it,
// for the printer's present paper and orientation.
int TMainReaderForm::PrintPageCount() {
  const int node = FocusedNode();
  if (node < 0 || book_.nodes[size_t(node)].data.kind != 2 || book_.options.printingAllowed != 1) return 0;
  RichPrint print;
  formatForPrint(print, rv->document(), Printer());
  return print.pageCount();
}

bool TMainReaderForm::PrintPage(QPrinter& Printer, int From, int To, int Copies, bool Collate) {
  const int node = FocusedNode();
  if (node < 0 || book_.nodes[size_t(node)].data.kind != 2 || book_.options.printingAllowed != 1) return false;
  RichPrint print;
  // Laid out afresh and not taken from PrintPageCount, because the print dialog may have changed
  // the paper or orientation since, and with it the page breaks.
  formatForPrint(print, rv->document(), Printer);
  if (print.pageCount() == 0) return false;
  return print.print(Printer, QStringLiteral("eBook printing"), From, To, Copies, Collate);
}

// Made on first use and kept as long as the window, so that what PrinterSetup changes still holds
// for later page counts and prints.
QPrinter& TMainReaderForm::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  return *printer_;
}

void TMainReaderForm::PrinterSetup() {
  QPageSetupDialog setup(&Printer(), this);
  PresentDialog(setup);
}

void TMainReaderForm::PrintCommand() {
  const int pages = PrintPageCount();
  if (pages == 0) return;
  QPrinter& printer = Printer();
  // The page setup stays; the range of the last print does not.
  printer.setPrintRange(QPrinter::AllPages);
  printer.setFromTo(0, 0);
  // Stays empty when the user cancels, and then nothing is printed.
  std::optional<TPrintRequest> request;
  if (AskPrint) {
    request = AskPrint(printer, pages);
  } else {
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() == QDialog::Accepted) {
      TPrintRequest chosen;
      chosen.Copies = printer.copyCount();
      chosen.Collate = printer.collateCopies();
      // The page numbers are taken over only for a chosen range; otherwise From and To keep the
      // defaults of TPrintRequest.
      if (printer.printRange() == QPrinter::PageRange) {
        chosen.From = printer.fromPage();
        chosen.To = printer.toPage();
      } else if (printer.printRange() == QPrinter::Selection) {
        return;  // a selection range prints nothing
      }
      request = chosen;
    }
  }
  if (request) PrintPage(printer, request->From, request->To, request->Copies, request->Collate);
}

// --- auto scroll

void TMainReaderForm::SetAutoScroll(int Speed) {
  // Speed 0 stops everything, including mouse move scrolling. Another speed starts the timer and
  // checks the matching menu entry, so 8 checks "Medium" alone. Setting the marks here also undoes
  // the toggling a click does by itself: choosing the running speed again leaves it checked.
  scrollSpeed_ = Speed;
  scrolling_ = Speed != 0;
  for (QAction* item : SpeedActions) item->setChecked(scrolling_ && item->data().toInt() == Speed);
  if (scrolling_) {
    Timer1->start();
  } else {
    Timer1->stop();
    mouseMoveScrolling_ = false;
    actMouseMoveScrolling->setChecked(false);
  }
}

void TMainReaderForm::AutoScrollTick() {
  if (!scrolling_ || PanelRVE->isHidden()) return;
  // The lowest scroll position: a document 1000 high in a view of 400 gives 600. A page shorter
  // than the view would give a negative number and is held at 0, so it counts as being at its end
  // from the outset.
  const int bottom = std::max(0, rv->documentHeight() - rv->viewport()->height());
  if (scrollSpeed_ < 0 || rv->scrollY() < bottom) {
    rv->scrollTo(rv->scrollY() + scrollSpeed_);
    return;
  }
  const qint64 now = Clock ? Clock() : QDateTime::currentSecsSinceEpoch();
  // At the end of the page the next note is shown only once more than 2 whole seconds lie between
  // shownAt_ and now, so a short page is not skipped at once. Clock, when set, supplies the time
  // in place of the system.
  if (now - shownAt_ > 2) NextNote();
}

// Switching on starts no movement; that waits for PageMouseMove. Switching off goes through
// SetAutoScroll(0), which also ends a scroll in progress and stops the timer.
void TMainReaderForm::SetMouseMoveScrolling(bool On) {
  mouseMoveScrolling_ = On;
  actMouseMoveScrolling->setChecked(On);
  if (!On) SetAutoScroll(0);
}

void TMainReaderForm::PageMouseMove(int Y) {
  if (!mouseMoveScrolling_) return;
  // Splits the view into three bands. At a height of 300, Y below 100 scrolls up, 100 to 199 rests
  // and 200 onwards scrolls down. Integer division leaves any remainder to the lowest band.
  const int third = rv->viewport()->height() / 3;
  if (Y < third) {
    if (!scrolling_) {
      // The fields are set directly, as SetAutoScroll would also change the speed menu's check
      // marks. One unit per 50 ms tick gives a slow 20 a second, upwards here and downwards in the
      // lowest band.
      scrollSpeed_ = -1;
      scrolling_ = true;
      Timer1->start();
    }
  } else if (Y < 2 * third) {
    if (scrolling_) {
      // SetAutoScroll(0) would end mouse move scrolling altogether; here it only pauses. The timer
      // goes on running, and AutoScrollTick returns at once until the pointer enters an outer
      // band.
      scrolling_ = false;
      scrollSpeed_ = 0;
    }
  } else if (!scrolling_) {
    scrollSpeed_ = 1;
    scrolling_ = true;
    Timer1->start();
  }
}
