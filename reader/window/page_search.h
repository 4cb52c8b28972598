// The page text search window ("Page Text Search"): a text, "Case
// Sensitive" and "Whole Words Only", "&Find", "Find &next" and "&Close". It
// searches the note page shown in the main window through TPageTextTarget,
// which the page's view implements; a search of "regex:" followed by an
// expression searches for the expression, after the expression has been
// tried on a fixed sentence. The window counts the matches of the current
// search and starts again at the top once nothing more is found.
#pragma once

#include <QString>

#include "foundation/forms/win_magnet_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the search needs of the page.
class TPageTextTarget {
 public:
  virtual ~TPageTextTarget() = default;
  // Puts the selection at the start of the page.
  virtual void MoveToStart() = 0;
  // Searches downward from the current selection; a match becomes the
  // selection and is scrolled into view. True when one was found.
  virtual bool SearchText(const QString& Text, bool MatchCase, bool WholeWords, bool RegularExpression) = 0;
};

class TeSearchForm : public TWinMagnetForm {
 public:
  explicit TeSearchForm(QWidget* Owner = nullptr);

  // The page searched; null when the main window is gone (then searches do
  // nothing). Not owned.
  void SetTarget(TPageTextTarget* target) { target_ = target; }

  // One search, as "&Find" and "Find &next" both run it.
  void Search();
  // Matches found by the current search so far.
  int FindCount() const { return findCount_; }

  QLabel* TextLabel;
  QLineEdit* Edit;
  QCheckBox* CaseSensitive;
  QCheckBox* WholeWords;
  QPushButton* FindButton;
  QPushButton* FindNextButton;
  QPushButton* CloseButton;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void textChanged();

  TPageTextTarget* target_ = nullptr;
  int findCount_ = 0;
};

// The sentence a "regex:" expression is tried on before it is used.
extern const QString RegexTestSentence;
