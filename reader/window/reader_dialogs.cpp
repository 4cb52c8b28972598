// The about box, the splash, the note information window and the password
// entry; see reader_dialogs.h.
#include "reader/window/reader_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <string>

#include "base/codepage/codepage.h"
#include "foundation/controls/panel.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/utils/text_utils.h"
#include "reader/window/reader_utils.h"

namespace {

// Builds four dialogs in code from shared helpers for font, labels, buttons and centring. A
// constructor creates children owned by their parent widget, places them at pixel coordinates and
// wires the closing buttons to accept or reject. Clickable addresses travel as a property on the
// label, which WebLabelClicks reads and hands to LaunchLink. The splash lays itself out again in
// showEvent and starts the timer there; each tick changes opacity_, which SplashImage reads when
// it paints. InputPassword runs the password form modally and touches the caller's string after
// acceptance alone.
QFont dialogFont() {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(11);
  return font;
}

// Uses the window's current rect, so the size must be final before this is called. A 454 x 321
// window has its centre at (226, 160); on a free area of 1920 x 1040 at the origin, centred at
// (959, 519), it moves to (733, 359). Without a primary screen the position is left as it is.
void centreOnScreen(QWidget* window) {
  if (QScreen* screen = QApplication::primaryScreen()) {
    window->move(screen->availableGeometry().center() - window->rect().center());
  }
}

// Vertical centring is added to whatever alignment is passed in, so a caller that wants text at
// the top has to call setAlignment afterwards, as the about box does for its legal text. The
// parent owns the label.
QLabel* label(QWidget* parent, const QString& text, QRect geometry, Qt::Alignment alignment = Qt::AlignLeft) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(geometry);
  l->setAlignment(alignment | Qt::AlignVCenter);
  return l;
}

QPushButton* button(QWidget* parent, const QString& text, QRect geometry) {
  auto* b = new QPushButton(text, parent);
  b->setGeometry(geometry);
  return b;
}

// A label that opens the web address, blue with the hand cursor.
QLabel* webLabel(QWidget* parent, const QString& text, QRect geometry, const QString& address) {
  auto* l = label(parent, text, geometry, Qt::AlignHCenter);
  l->setCursor(Qt::PointingHandCursor);
  l->setStyleSheet(QStringLiteral("color: #0000FF; text-decoration: underline;"));
  // The label takes no part in the click. The caller has to install a WebLabelClicks filter on it,
  // or clicking does nothing.
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  // The address sits on the widget, so one filter object can serve several labels. The property
  // name must match the one read in WebLabelClicks::eventFilter.
  l->setProperty("address", address);
  return l;
}

// A TColor in 0xBBGGRR as a style-sheet colour.
QString cssColor(uint32_t bgr) {
  // The lowest byte is red and therefore comes first: 3367547 is 0x33627B and gives "#7b6233".
  // Padding each part to two digits keeps small values valid, and bits above the lower 24 are
  // dropped.
  return QStringLiteral("#%1%2%3")
      .arg(bgr & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((bgr >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((bgr >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

// Opens a web label's address when it is clicked.
class WebLabelClicks : public QObject {
 public:
  using QObject::QObject;
  // Acts on the release and swallows it, so the label does not handle that event as well. Other
  // events return false and go on to the label.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      LaunchLink(watched->property("address").toString());
      return true;
    }
    return false;
  }
};

}  // namespace

TReaderAboutTexts ReadAboutTexts(TFastIniFile& settings) {
  TReaderAboutTexts texts;
  const QString section = QStringLiteral("About");
  // Each field passes its own initial value as the fallback, so the defaults live in the struct
  // alone and a file that holds just one key changes just that text.
  texts.Notice = settings.ReadString(section, QStringLiteral("Notice"), texts.Notice);
  texts.WebAddress = settings.ReadString(section, QStringLiteral("WebAddress"), texts.WebAddress);
  texts.Legal = settings.ReadString(section, QStringLiteral("Legal"), texts.Legal);
  return texts;
}

// --- about box ---------------------------------------------------------------

TAboutForm::TAboutForm(const TReaderAboutTexts& Texts, QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      webAddress_(Texts.WebAddress) {
  // Set on the form before the children exist; they inherit it unless they get a font of their
  // own, as the memory labels do below.
  setFont(dialogFont());
  setWindowTitle(QStringLiteral("Velm vUdov Avavav - About"));
  setFixedSize(454, 321);

  auto* picturePanel = new TvelmPanel(this);
  picturePanel->setGeometry(8, 8, 120, 262);
  picturePanel->BevelOuter = bvLowered;
  auto* picture = new QLabel(picturePanel);
  // Inset by 2 pixels on each side so that the panel's bevel stays visible: 120 - 4 = 116 and 262
  // - 4 = 258.
  picture->setGeometry(2, 2, 116, 258);
  picture->setAlignment(Qt::AlignCenter);
  // An icon may deliver a smaller pixmap than the 96 x 96 asked for; the centred alignment covers
  // that case.
  picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(96, 96));

  auto* topPanel = new TvelmPanel(this);
  topPanel->setGeometry(136, 8, 310, 96);
  topPanel->BevelOuter = bvRaised;
  auto* small1 = new QLabel(topPanel);
  small1->setGeometry(6, 6, 16, 16);
  small1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(16, 16));
  auto* small2 = new QLabel(topPanel);
  // Mirrors the left icon: 288 + 16 = 304, which leaves the same 6 pixels to the panel's right
  // edge at 310.
  small2->setGeometry(288, 6, 16, 16);
  small2->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(16, 16));
  label(topPanel, QStringLiteral("Velm vUdov Avavav version 4.6"), QRect(4, 24, 302, 18), Qt::AlignHCenter);
  label(topPanel, Texts.Notice, QRect(4, 44, 302, 18), Qt::AlignHCenter);
  WebLabel = webLabel(topPanel, Texts.WebAddress, QRect(4, 68, 302, 18), Texts.WebAddress);
  // installEventFilter does not take ownership, so the form is made the filter's parent and
  // deletes it.
  WebLabel->installEventFilter(new WebLabelClicks(this));

  auto* memoryPanel = new TvelmPanel(this);
  memoryPanel->setGeometry(136, 112, 310, 52);
  memoryPanel->BevelOuter = bvLowered;
  memoryPanel->SetParentColor(false);
  memoryPanel->SetColor(10536408);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(10);
  // Style sheets need red first, so the colour number goes through cssColor and becomes "#7b6233".
  const QString memoryStyle = QStringLiteral("color: %1;").arg(cssColor(3367547));
  QLabel* totalCaption = label(memoryPanel, QStringLiteral("Total RAM (Physical Mem):"), QRect(2, 6, 158, 18),
                               Qt::AlignRight);
  QLabel* availableCaption = label(memoryPanel, QStringLiteral("Available RAM (Physical Mem):"),
                                   QRect(2, 28, 158, 18), Qt::AlignRight);
  TotalRamValue = label(memoryPanel, SizeToText64(static_cast<int64_t>(GetTotalPhysicalMemory())),
                        QRect(164, 6, 144, 18));
  AvailableRamValue =
      label(memoryPanel, AvailableText(GetAvailablePhysicalMemory(), GetAvailableVirtualMemory()),
            QRect(164, 28, 144, 18));
  for (QLabel* l : {totalCaption, availableCaption, TotalRamValue, AvailableRamValue}) {
    l->setFont(tahoma);
    l->setStyleSheet(memoryStyle);
  }

  auto* legalPanel = new TvelmPanel(this);
  legalPanel->setGeometry(136, 172, 310, 98);
  legalPanel->BevelOuter = bvLowered;
  QLabel* legal = label(legalPanel, Texts.Legal, QRect(6, 4, 298, 90));
  legal->setWordWrap(true);
  // Replaces the vertical centring that label() added, so a wrapped text of several lines starts
  // at the top of the panel.
  legal->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* bevel = new TvelmBevel(this);
  bevel->SetShape(bsTopLine);
  bevel->setGeometry(8, 278, 438, 2);
  WebButton = button(this, QStringLiteral("&Velm Website"), QRect(8, 288, 110, 25));
  CloseButton = button(this, QStringLiteral("&Close"), QRect(371, 288, 75, 25));
  CloseButton->setDefault(true);
  // The lambda reads the member copy because Texts is a reference, possibly to the default
  // argument's temporary, and is gone by the time the button is clicked.
  connect(WebButton, &QPushButton::clicked, this, [this] { LaunchLink(webAddress_); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  centreOnScreen(this);
}

// Needs no window, so the format can be checked with chosen figures: 6 GiB free and 12 GiB with
// swap give "6.0 GB  ( Virt. RAM: 12.0 GB)". The two blanks before the bracket are part of the
// text.
QString TAboutForm::AvailableText(uint64_t available, uint64_t virtualAvailable) {
  return SizeToText64(static_cast<int64_t>(available)) + QStringLiteral("  ") + QStringLiteral("( Virt. RAM: ") +
         SizeToText64(static_cast<int64_t>(virtualAvailable)) + QStringLiteral(")");
}

// --- splash ------------------------------------------------------------------

namespace {
// The window's smallest size. The three bars below take 22 + 40 + 37 = 99 pixels and the border 2,
// so 206 pixels of height leave 105 for the picture panel.
constexpr int kSplashWidth = 162;
constexpr int kSplashHeight = 206;
constexpr int kTitleHeight = 22;
constexpr int kButtonsHeight = 40;
constexpr int kLinksHeight = 37;
// Space between the picture and the edge of its panel on each side. showEvent gives 10 of these
// pixels to the panel and leaves 1 as a black rim drawn by SplashImage.
constexpr int kImageInset = 11;
}  // namespace

// Black, with the picture centred and blended at the form's opacity.
class TcustomSplashForm::SplashImage : public QWidget {
 public:
  // The form is not owned. It is the ancestor of this widget and supplies the picture and the
  // opacity, so both are read afresh at each paint.
  SplashImage(QWidget* parent, const TcustomSplashForm* form) : QWidget(parent), form_(form) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Filled before the opacity is lowered, so the background stays solid and the picture fades in
    // out of black. With no picture the black area is all that is drawn.
    painter.fillRect(rect(), Qt::black);
    const QImage& picture = form_->picture_;
    if (picture.isNull()) return;
    painter.setOpacity(form_->opacity_ / 255.0);
    // The origin turns negative for a picture larger than the widget, which then shows its middle
    // part. A 300 x 400 picture leaves the window small, the widget is 140 x 85 and the origin is
    // (-80, -157).
    const QPoint origin((width() - picture.width()) / 2, (height() - picture.height()) / 2);
    painter.drawImage(origin, picture);
  }

 private:
  const TcustomSplashForm* form_;
};

TcustomSplashForm::TcustomSplashForm(QWidget* Owner, const QString& WebAddress)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setFont(dialogFont());
  setWindowTitle(QStringLiteral("Plennick eBook"));
  setMinimumSize(kSplashWidth, kSplashHeight);
  resize(kSplashWidth, kSplashHeight);
  setContentsMargins(1, 1, 1, 1);

  TitlePanel = new TvelmPanel(this);
  TitlePanel->SetCaption(QStringLiteral("Velm eBook"));

  auto* centre = new TvelmPanel(this);
  // showEvent finds this panel again by its object name and uses the result without a null check,
  // so both strings must change together. The same goes for "buttons" and "links".
  centre->setObjectName(QStringLiteral("centre"));
  centre->BevelOuter = bvLowered;
  // A child of the centre panel, so showEvent places it in that panel's coordinates, not the
  // form's.
  image_ = new SplashImage(centre, this);

  auto* buttons = new TvelmPanel(this);
  buttons->setObjectName(QStringLiteral("buttons"));
  buttons->BevelOuter = bvNone;
  // These positions are provisional; showEvent moves both buttons to suit the final width.
  OpenButton = button(buttons, QStringLiteral("&Open..."), QRect(4, 8, 75, 25));
  CloseButton = button(buttons, QStringLiteral("&Close"), QRect(83, 8, 75, 25));
  OpenButton->setDefault(true);
  connect(OpenButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* links = new TvelmPanel(this);
  links->setObjectName(QStringLiteral("links"));
  links->BevelOuter = bvNone;
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPixelSize(11);
  auto* clicks = new WebLabelClicks(this);
  CreatedWithLabel = webLabel(links, QStringLiteral("Created with Plennick Pro"), QRect(0, 2, 160, 16), WebAddress);
  WebLabel = webLabel(links, WebAddress, QRect(0, 18, 160, 16), WebAddress);
  for (QLabel* l : {CreatedWithLabel, WebLabel}) {
    l->setFont(tahoma);
    // Replaces the whole style sheet set by webLabel, so the blue and the underline go and
    // "#555577" remains.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(7820629)));
    l->installEventFilter(clicks);
  }

  FadeTimer = new QTimer(this);
  // The timer is prepared here but not started; showEvent does that, so time spent before the
  // window appears does not use up the fade.
  FadeTimer->setInterval(50);
  connect(FadeTimer, &QTimer::timeout, this, &TcustomSplashForm::FadeStep);
}

// Sets the starting opacity and repaints, but neither resizes the window nor starts the timer.
// Both happen in showEvent, so the picture has to be set before the window is shown for it to
// grow.
void TcustomSplashForm::SetPicture(const QImage& Picture, bool FadeIn) {
  picture_ = Picture;
  opacity_ = FadeIn ? 0 : 255;
  image_->update();
}

void TcustomSplashForm::SetTitle(const QString& Title) { TitlePanel->SetCaption(Title); }

// From 0 the 23rd tick reaches 230, and the 24th reaches 240 and jumps to 255, about 1.2 seconds
// in all. At 255 a further tick gives 265 and falls back to 255, so extra ticks do no harm while
// the timer runs on.
void TcustomSplashForm::FadeStep() {
  opacity_ += 10;
  if (opacity_ > 239) opacity_ = 255;
  image_->update();
}

void TcustomSplashForm::showEvent(QShowEvent* event) {
  // Both limits must be exceeded: 301 x 150 and 300 x 400 keep the present size.
  if (picture_.width() > 300 && picture_.height() > 150) {
    // A 301 x 151 picture gives 301 + 22 + 2 = 325 by 99 + 151 + 22 + 2 = 274. The last 2 are the
    // one-pixel border on both sides.
    resize(picture_.width() + 2 * kImageInset + 2,
           kTitleHeight + kButtonsHeight + kLinksHeight + picture_.height() + 2 * kImageInset + 2);
    centreOnScreen(this);
  }
  // Lay the panels out for the size the window now has.
  const int w = width() - 2;
  const int h = height() - 2;
  TitlePanel->setGeometry(1, 1, w, kTitleHeight);
  auto* centre = findChild<TvelmPanel*>(QStringLiteral("centre"));
  // The picture panel gets the height that the three fixed bars leave, so the four parts fill the
  // window inside its border without gaps.
  const int centreHeight = h - kTitleHeight - kButtonsHeight - kLinksHeight;
  centre->setGeometry(1, 1 + kTitleHeight, w, centreHeight);
  // Comes out 2 pixels larger than the picture each way when the window was sized for it, since
  // the panel is 22 larger and 20 are taken off here.
  image_->setGeometry(kImageInset - 1, kImageInset - 1, w - 2 * (kImageInset - 1), centreHeight - 2 * (kImageInset - 1));
  auto* buttons = findChild<TvelmPanel*>(QStringLiteral("buttons"));
  buttons->setGeometry(1, 1 + kTitleHeight + centreHeight, w, kButtonsHeight);
  // Puts the two 75-pixel buttons around the middle with 8 pixels between them. At the smallest
  // width w is 160, so they stand at 1 and 84 and end at 159.
  OpenButton->move(w / 2 - 79, 8);
  CloseButton->move(w / 2 + 4, 8);
  auto* links = findChild<TvelmPanel*>(QStringLiteral("links"));
  links->setGeometry(1, 1 + kTitleHeight + centreHeight + kButtonsHeight, w, kLinksHeight);
  CreatedWithLabel->setGeometry(0, 2, w, 16);
  WebLabel->setGeometry(0, 18, w, 16);
  FadeTimer->start();
  TWinMagnetForm::showEvent(event);
}

void TcustomSplashForm::closeEvent(QCloseEvent* event) {
  FadeTimer->stop();
  TWinMagnetForm::closeEvent(event);
}

// The accept and reject connected to the buttons end here. closeEvent stops the timer too; both
// may run for one closing, as stopping an idle timer has no effect.
void TcustomSplashForm::done(int result) {
  FadeTimer->stop();
  TWinMagnetForm::done(result);
}

// --- note information --------------------------------------------------------

QString NoteSizeText(int64_t Size) {
  // Below 1024 the plain number is already exact. From there on the exact count follows the
  // rounded size: 5 GiB reads "5.0 GB (5368709120 bytes )".
  if (Size < 1024) return QString::number(Size) + QStringLiteral(" bytes");
  return SizeToText64(Size) + QStringLiteral(" (") + QString::number(Size) + QStringLiteral(" bytes )");
}

TEB_NoteInfoForm::TEB_NoteInfoForm(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setFont(dialogFont());
  setWindowTitle(QStringLiteral("Plennick eBook"));
  setFixedSize(428, 291);
  struct Row {
    const char* caption;
    // Address of the member pointer, so the loop can create the panel and store it in the form. A
    // member missing from the table would stay uninitialised.
    TvelmPanel** value;
    bool wide;
    bool numeric;
  };
  const Row rows[] = {
      {"Title of eBook", &TitleValue, true, false},
      {"Author", &AuthorValue, true, false},
      {"Copyright", &CopyrightValue, true, false},
      {"Name of current note", &NoteNameValue, false, false},
      {"Size of current note", &SizeValue, false, true},
      {"Number of paragraphs/lines", &ParagraphsValue, false, true},
      {"Number of words", &WordsValue, false, true},
      {"Number of characters", &CharactersValue, false, true},
      {"Number of hyperlinks", &HyperlinksValue, false, true},
  };
  // Rows are 20 pixels high at a pitch of 26. The ninth starts at 10 + 8 * 26 = 218 and ends at
  // 238, above the button at 258; a further row would run into it.
  int top = 10;
  for (const Row& row : rows) {
    QLabel* caption = label(this, QString::fromLatin1(row.caption), QRect(8, top, 170, 20), Qt::AlignRight);
    caption->setAttribute(Qt::WA_TranslucentBackground);
    auto* value = new TvelmPanel(this);
    value->SetBorderStyle(bsSingle);
    value->BevelOuter = bvNone;
    value->Alignment = taLeftJustify;
    // A wide value ends at 186 + 232 = 418, in line with the right edge of the close button.
    value->setGeometry(186, top, row.wide ? 232 : 180, 20);
    if (row.numeric) value->SetCaption(QStringLiteral("0"));
    *row.value = value;
    top += 26;
  }
  CloseButton = button(this, QStringLiteral("&Close"), QRect(343, 258, 75, 25));
  CloseButton->setDefault(true);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  centreOnScreen(this);
}

// Overwrites all nine values, so nothing of an earlier note remains; fields left at their defaults
// show as empty text or zero. The size then reads "0 bytes", not the bare "0" it has before the
// first call.
void TEB_NoteInfoForm::SetFigures(const Figures& figures) {
  TitleValue->SetCaption(figures.Title);
  AuthorValue->SetCaption(figures.Author);
  CopyrightValue->SetCaption(figures.Copyright);
  NoteNameValue->SetCaption(figures.NoteName);
  SizeValue->SetCaption(NoteSizeText(figures.Size));
  ParagraphsValue->SetCaption(QString::number(figures.Paragraphs));
  WordsValue->SetCaption(QString::number(figures.Words));
  CharactersValue->SetCaption(QString::number(figures.Characters));
  HyperlinksValue->SetCaption(QString::number(figures.Hyperlinks));
}

// --- password entry ----------------------------------------------------------

TInputPEBForm::TInputPEBForm(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setFont(dialogFont());
  setFixedSize(379, 224);
  auto* picturePanel = new TvelmPanel(this);
  picturePanel->setGeometry(8, 8, 80, 170);
  picturePanel->BevelOuter = bvLowered;
  auto* picture = new QLabel(picturePanel);
  picture->setGeometry(2, 2, 76, 166);
  picture->setAlignment(Qt::AlignCenter);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));

  QLabel* text = label(this, QStringLiteral("Please enter the required password to access this Note/Notebook."),
                       QRect(98, 8, 272, 40));
  text->setWordWrap(true);
  PromptLabel = label(this, QString(), QRect(98, 50, 272, 16));
  // Hidden explicitly, so showing the form does not bring it up. The fixed caption below is what
  // the user sees above the edit.
  PromptLabel->hide();
  label(this, QStringLiteral("Enter the password"), QRect(98, 66, 272, 16));
  Edit = new QLineEdit(this);
  Edit->setGeometry(98, 84, 272, 22);
  // The limit also cuts text set by the program, so a longer value offered by InputPassword is
  // shortened.
  Edit->setMaxLength(100);
  Edit->setEchoMode(QLineEdit::Password);
  // Lets the form see the edit's keys before the edit does; eventFilter depends on it.
  Edit->installEventFilter(this);
  SecondLabel = label(this, QStringLiteral("Re-enter the password"), QRect(98, 112, 272, 16));
  SecondLabel->hide();
  SecondEdit = new QLineEdit(this);
  SecondEdit->setGeometry(98, 130, 272, 22);
  SecondEdit->setMaxLength(100);
  SecondEdit->setEchoMode(QLineEdit::Password);
  SecondEdit->hide();
  NotePanel = new TvelmPanel(this);
  NotePanel->setGeometry(98, 156, 272, 22);
  NotePanel->hide();

  auto* bevel = new TvelmBevel(this);
  bevel->SetShape(bsTopLine);
  bevel->setGeometry(8, 184, 363, 2);
  SmallButton = button(this, QStringLiteral("?"), QRect(8, 192, 25, 25));
  OkButton = button(this, QStringLiteral("&OK"), QRect(215, 192, 75, 25));
  CancelButton = button(this, QStringLiteral("&Cancel"), QRect(296, 192, 75, 25));
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  centreOnScreen(this);
}

// Return, the keypad's Enter and Escape typed in the edit become button clicks, so keyboard and
// mouse share one path to accept or reject. Returning true ends the event there and keeps it from
// also reaching keyPressEvent. Other keys go on to the edit.
bool TInputPEBForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OkButton->click();
      return true;
    }
    if (key == Qt::Key_Escape) {
      CancelButton->click();
      return true;
    }
  }
  return TWinMagnetForm::eventFilter(watched, event);
}

// Covers the same keys when they reach the form itself and not through the edit. Returning before
// the base call keeps the dialog from acting on them a second time.
void TInputPEBForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    CancelButton->click();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OkButton->click();
    return;
  }
  TWinMagnetForm::keyPressEvent(event);
}

bool InputPassword(QString& Value, const QString& Caption, const QString& Prompt, bool Masked) {
  TInputPEBForm form(QApplication::activeWindow());
  form.setWindowTitle(Caption);
  form.PromptLabel->setText(Prompt);
  form.Edit->setText(Value);
  if (Masked) form.Edit->setEchoMode(QLineEdit::Password);
  // exec blocks until the dialog ends. Escape and the window's close button come out as Cancel
  // does, before Value is written.
  if (form.exec() != QDialog::Accepted) return false;
  const std::string ansi = utf16ToAnsi(form.Edit->text().toStdU16String());
  Value = QString::fromStdU16String(ansiToUtf16(ansi));
  return true;
}
