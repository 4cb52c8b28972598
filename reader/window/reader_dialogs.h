// Four of the reader's small windows: the about box, the book's splash
// window, the note information window and the password entry with
// InputPassword. (The page text search window is page_search.h.) Each has
// its design size and texts; what the main window computes for them is
// handed in. All are TWinMagnetForm windows, so they follow the theme.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

#include "foundation/forms/win_magnet_form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TFastIniFile;
class TvelmPanel;

// The maker's texts of the about box and the splash; settings of the reader
// (section "About" of its settings file) with neutral defaults.
struct TReaderAboutTexts {
  QString Notice = QStringLiteral("E-book reader");
  QString WebAddress = QStringLiteral("https://www.example.org/");
  QString Legal = QStringLiteral(
      "This program is protected by copyright law. Copying or passing it on, in whole or in part, "
      "is allowed only as its licence permits.");
};
// Keys "Notice", "WebAddress" and "Legal"; absent keys keep the defaults.
TReaderAboutTexts ReadAboutTexts(TFastIniFile& settings);

// "Velm vUdov Avavav - About", 454 x 321.
class TAboutForm : public TWinMagnetForm {
 public:
  explicit TAboutForm(const TReaderAboutTexts& Texts = {}, QWidget* Owner = nullptr);

  // The memory texts as they were filled at creation.
  QLabel* TotalRamValue;
  QLabel* AvailableRamValue;
  QLabel* WebLabel;
  QPushButton* WebButton;  // "&Velm Website"
  QPushButton* CloseButton;

  // The available RAM text: SizeToText of the free RAM, "  ", "( Virt. RAM: ",
  // SizeToText of the free RAM and swap, ")".
  static QString AvailableText(uint64_t available, uint64_t virtualAvailable);

 private:
  QString webAddress_;
};

// The splash window of a book ("Plennick eBook"), 162 x 206 and never
// smaller. A picture wider than 300 and taller than 150 pixels makes it
// picture width + 24 by picture height + 123 when shown. The picture fades in
// by 10 every 50 ms from where it starts up to 255.
class TcustomSplashForm : public TWinMagnetForm {
 public:
  explicit TcustomSplashForm(QWidget* Owner = nullptr, const QString& WebAddress = TReaderAboutTexts().WebAddress);

  // The picture and whether it starts fully transparent (else opaque).
  void SetPicture(const QImage& Picture, bool FadeIn);
  void SetTitle(const QString& Title);

  // One tick of the fade timer: 10 more, 255 once above 239.
  void FadeStep();
  int Opacity() const { return opacity_; }
  QTimer* FadeTimer;

  TvelmPanel* TitlePanel;
  QPushButton* OpenButton;   // "&Open...", default, accepts
  QPushButton* CloseButton;  // "&Close", rejects
  QLabel* CreatedWithLabel;
  QLabel* WebLabel;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  class SplashImage;
  SplashImage* image_;
  QImage picture_;
  int opacity_ = 255;
};

// "Plennick eBook", 428 x 291: the book's and the current note's figures.
class TEB_NoteInfoForm : public TWinMagnetForm {
 public:
  explicit TEB_NoteInfoForm(QWidget* Owner = nullptr);

  struct Figures {
    QString Title, Author, Copyright, NoteName;
    int64_t Size = 0;
    int64_t Paragraphs = 0, Words = 0, Characters = 0, Hyperlinks = 0;
  };
  void SetFigures(const Figures& figures);

  // Value panels, in the order of their labels.
  TvelmPanel* TitleValue;
  TvelmPanel* AuthorValue;
  TvelmPanel* CopyrightValue;
  TvelmPanel* NoteNameValue;
  TvelmPanel* SizeValue;
  TvelmPanel* ParagraphsValue;
  TvelmPanel* WordsValue;
  TvelmPanel* CharactersValue;
  TvelmPanel* HyperlinksValue;
  QPushButton* CloseButton;
};

// Size of a note: below 1024 the number and " bytes", else SizeToText of it,
// " (", the number and " bytes )".
QString NoteSizeText(int64_t Size);

// The password entry, 379 x 224. Enter presses "&OK", Escape "&Cancel".
class TInputPEBForm : public TWinMagnetForm {
 public:
  explicit TInputPEBForm(QWidget* Owner = nullptr);

  QLabel* PromptLabel;    // holds the prompt, stays hidden
  QLineEdit* Edit;        // at most 100 characters, shown as "*"
  QLineEdit* SecondEdit;  // "Re-enter the password", hidden
  QLabel* SecondLabel;
  TvelmPanel* NotePanel;  // hidden
  QPushButton* OkButton;
  QPushButton* CancelButton;
  QPushButton* SmallButton;  // does nothing

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// Shows the password entry with Caption and Prompt and Value in its edit.
// On OK Value receives the typed text as Windows-1252 keeps it (characters
// that code page lacks become "?") and the result is true; on Cancel Value is
// unchanged and the result false. The edit masks with "*" whatever Masked says.
bool InputPassword(QString& Value, const QString& Caption, const QString& Prompt, bool Masked);
