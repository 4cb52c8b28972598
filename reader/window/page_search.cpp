// The page text search window; see page_search.h.
#include "reader/window/page_search.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "reader/window/reader_utils.h"

// Runs searches of the shown page from a small window of fixed size. The buttons and the Enter key
// all lead to Search, which hands the text and both options to target_, and findCount_ decides
// whether it begins at the top or goes on from the last match. Editing the text sets that count
// back to 0. The window only borrows target_, so SetTarget must replace it before the page is
// destroyed.
const QString RegexTestSentence = QStringLiteral("\"The quick brown fox jumped\" over the lazy dog.");

TeSearchForm::TeSearchForm(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(11);
  setFont(font);
  setWindowTitle(QStringLiteral("Page Text Search"));
  setFixedSize(259, 110);
  // Closing deletes the window, so a pointer kept from its creation must not be used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);

  TextLabel = new QLabel(QStringLiteral("Text to search for:"), this);
  TextLabel->setGeometry(8, 6, 243, 16);
  Edit = new QLineEdit(this);
  Edit->setGeometry(8, 24, 243, 21);
  Edit->installEventFilter(this);
  CaseSensitive = new QCheckBox(QStringLiteral("Case Sensitive"), this);
  CaseSensitive->setGeometry(8, 50, 120, 18);
  WholeWords = new QCheckBox(QStringLiteral("Whole Words Only"), this);
  WholeWords->setGeometry(130, 50, 125, 18);
  WholeWords->setChecked(true);
  FindButton = new QPushButton(QStringLiteral("&Find"), this);
  FindButton->setGeometry(8, 78, 75, 25);
  FindNextButton = new QPushButton(QStringLiteral("Find &next"), this);
  FindNextButton->setGeometry(91, 78, 75, 25);
  CloseButton = new QPushButton(QStringLiteral("&Close"), this);
  CloseButton->setGeometry(176, 78, 75, 25);
  // The edit starts empty and textChanged has not run yet, so both buttons are switched off by
  // hand.
  FindButton->setEnabled(false);
  FindNextButton->setEnabled(false);

  connect(Edit, &QLineEdit::textChanged, this, &TeSearchForm::textChanged);
  connect(FindButton, &QPushButton::clicked, this, &TeSearchForm::Search);
  connect(FindNextButton, &QPushButton::clicked, this, &TeSearchForm::Search);
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
}

void TeSearchForm::textChanged() {
  findCount_ = 0;
  FindButton->setEnabled(!Edit->text().isEmpty());
  FindNextButton->setEnabled(false);
}

void TeSearchForm::Search() {
  if (!target_) return;
  QString text = Edit->text();
  bool regularExpression = false;
  const QString prefix = QStringLiteral("regex:");
  if (text.startsWith(prefix, Qt::CaseSensitive)) {
    text.remove(prefix, Qt::CaseSensitive);
    const QRegularExpression expression(text);
    // An invalid expression leaves here with findCount_ and the page's selection untouched.
    if (!expression.isValid()) {
      ReaderMessageBox(rmkError, QStringLiteral("There is an error in the regular expression search syntax."));
      return;
    }
    (void)expression.match(RegexTestSentence);
    regularExpression = true;
  }
  // With two matches the count goes 0, 1, 2; the third call fails and resets it, so the fourth
  // starts at the top again.
  if (findCount_ == 0) target_->MoveToStart();
  if (target_->SearchText(text, CaseSensitive->isChecked(), WholeWords->isChecked(), regularExpression)) {
    ++findCount_;
    FindButton->setEnabled(true);
    FindNextButton->setEnabled(true);
    return;
  }
  // Chosen before the reset below, since a count of 0 means that even the first try found nothing.
  ReaderMessageBox(rmkWarning, findCount_ == 0 ? QStringLiteral("No results were found in this current document.")
                                               : QStringLiteral("No more results found."));
  findCount_ = 0;
}

bool TeSearchForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Key_Return is the main key, Key_Enter the one on the keypad.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Search();
      return true;
    }
    if (key == Qt::Key_Escape) {
      close();
      return true;
    }
  }
  return TWinMagnetForm::eventFilter(watched, event);
}
