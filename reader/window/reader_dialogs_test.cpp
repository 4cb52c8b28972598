// Offscreen tests of the reader's dialogs: texts, sizes and buttons, the
// splash's resize rule and fade, the note size texts, InputPassword with OK,
// Cancel, Enter and Escape, and the page search window against a fake page.
// Screenshots go to build/screenshots/reader/.
#include "reader/window/reader_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "foundation/controls/panel.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/fast_ini_file.h"
#include "testing/support/temp_dir.h"
#include "testing/support/modal_answer.h"
#include "foundation/utils/text_utils.h"
#include "reader/window/page_search.h"
#include "reader/window/reader_utils.h"

namespace {

// Tests the dialogs by building them directly, reading their public widgets and driving them with
// clicks and synthetic key events. The splash's fade is stepped by hand, so no test waits for a
// timer. InputPassword blocks while its dialog is open, so the reaction is registered before the
// call. The page search runs against a small in-memory page that records the searches it receives,
// while a scoped presenter collects the messages. Each window is also grabbed to a picture file,
// and a failed save fails the test.
void saveScreenshot(QWidget& window, const char* name) {
  const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots/reader");
  QDir().mkpath(folder);
  EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png")));
}

// Searches the whole widget tree, so labels inside panels are found too, as are hidden ones and
// picture labels with empty text. The tests therefore check that a text is contained, not the full
// list.
QStringList labelTexts(QWidget& window) {
  QStringList texts;
  for (QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// sendEvent delivers at once and runs the target's event filters first, so the handling is
// finished on return and the event can live on the stack. The target needs no keyboard focus.
void pressKey(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

TEST(ReaderDialogs, AboutBoxShowsItsTextsAndMemoryFigures) {
  TReaderAboutTexts texts;
  texts.Notice = QStringLiteral("A notice");
  TAboutForm about(texts);
  EXPECT_EQ(about.windowTitle(), "Velm vUdov Avavav - About");
  EXPECT_EQ(about.size(), QSize(454, 321));
  const QStringList labels = labelTexts(about);
  for (const char* text : {"Velm vUdov Avavav version 4.6", "A notice", "Total RAM (Physical Mem):",
                           "Available RAM (Physical Mem):"}) {
    EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
  }
  EXPECT_EQ(about.WebLabel->text(), texts.WebAddress);
  // The total does not change between the two calls, so it can be compared exactly. Free memory
  // does change, so the next line checks just the fixed part of the text.
  EXPECT_EQ(about.TotalRamValue->text(), SizeToText64(static_cast<int64_t>(GetTotalPhysicalMemory())));
  EXPECT_TRUE(about.AvailableRamValue->text().contains(QStringLiteral("  ( Virt. RAM: ")));
  // The shift is done in 64 bits, since 6 << 30 does not fit an int.
  EXPECT_EQ(TAboutForm::AvailableText(uint64_t{6} << 30, uint64_t{12} << 30), "6.0 GB  ( Virt. RAM: 12.0 GB)");
  EXPECT_EQ(about.WebButton->text(), "&Velm Website");
  EXPECT_EQ(about.CloseButton->text(), "&Close");
  about.show();
  saveScreenshot(about, "about");
  about.CloseButton->click();
  // The about box has nothing to refuse, and its close button is wired to accept.
  EXPECT_EQ(about.result(), QDialog::Accepted);

  TestTempDir dir;
  TFastIniFile settings(QString::fromStdString(dir.file("reader.ini")));
  // Writes a single key, so one read shows both cases: WebAddress comes from the file and Notice
  // falls back to the struct's default.
  settings.WriteString(QStringLiteral("About"), QStringLiteral("WebAddress"), QStringLiteral("https://books.example/"));
  const TReaderAboutTexts read = ReadAboutTexts(settings);
  EXPECT_EQ(read.WebAddress, "https://books.example/");
  EXPECT_EQ(read.Notice, TReaderAboutTexts().Notice);
}

TEST(ReaderDialogs, SplashResizesForLargePicturesAndFadesIn) {
  struct Case {
    QSize picture;
    QSize window;
  };
  // The first picture is one pixel past both limits and adds 24 and 123 to its size: 325 x 274.
  // The next two each miss one limit, which shows that both are required, and the last misses
  // both.
  for (const Case& c : {Case{{301, 151}, {325, 274}}, Case{{301, 150}, {162, 206}}, Case{{300, 400}, {162, 206}},
                        Case{{100, 100}, {162, 206}}}) {
    // A new window for each case, because showEvent enlarges a window but does not shrink it
    // again.
    TcustomSplashForm splash;
    QImage picture(c.picture, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    // Must come before show, since the size is decided in showEvent.
    splash.SetPicture(picture, true);
    splash.SetTitle(QStringLiteral("A Book"));
    EXPECT_EQ(splash.Opacity(), 0);
    splash.show();
    EXPECT_EQ(splash.size(), c.window) << c.picture.width() << "x" << c.picture.height();
    EXPECT_TRUE(splash.FadeTimer->isActive());
    EXPECT_EQ(splash.FadeTimer->interval(), 50);
    splash.FadeTimer->stop();  // the test drives the fade
    std::vector<int> steps;
    // Step i leaves 10 * (i + 1) up to 230 at index 22. The steps after the jump at index 23 show
    // that the value stays at 255.
    for (int i = 0; i < 26; ++i) {
      splash.FadeStep();
      steps.push_back(splash.Opacity());
    }
    EXPECT_EQ(steps[0], 10);
    EXPECT_EQ(steps[22], 230);
    EXPECT_EQ(steps[23], 255);  // 240 is above 239
    EXPECT_EQ(steps[25], 255);
    // Taken after the steps, when the picture is fully opaque.
    if (c.picture == QSize(301, 151)) saveScreenshot(splash, "splash");
    splash.close();
    EXPECT_FALSE(splash.FadeTimer->isActive());
  }
  // A fresh window, for the texts and the smallest size without any picture.
  TcustomSplashForm splash;
  EXPECT_EQ(splash.windowTitle(), "Plennick eBook");
  EXPECT_EQ(splash.minimumSize(), QSize(162, 206));
  EXPECT_EQ(splash.OpenButton->text(), "&Open...");
  EXPECT_TRUE(splash.OpenButton->isDefault());
  EXPECT_EQ(splash.CloseButton->text(), "&Close");
  EXPECT_EQ(splash.CreatedWithLabel->text(), "Created with Plennick Pro");
  EXPECT_EQ(splash.TitlePanel->Caption(), "Velm eBook");
  // Without the fade the picture starts opaque, so its first paint already shows it in full.
  splash.SetPicture(QImage(10, 10, QImage::Format_RGB32), false);
  EXPECT_EQ(splash.Opacity(), 255);
  splash.show();
  splash.CloseButton->click();
  EXPECT_EQ(splash.result(), QDialog::Rejected);
}

TEST(ReaderDialogs, NoteInformationShowsTheFigures) {
  // The last size below the limit of 1024, shown as a plain number.
  EXPECT_EQ(NoteSizeText(1023), "1023 bytes");
  EXPECT_EQ(NoteSizeText(0), "0 bytes");
  // The expected text is built with SizeToText, so this checks how the parts are joined; the next
  // line also pins the rounded text itself.
  EXPECT_EQ(NoteSizeText(2048), SizeToText(2048) + " (2048 bytes )");
  EXPECT_EQ(NoteSizeText(int64_t{5} << 30), "5.0 GB (5368709120 bytes )");

  TEB_NoteInfoForm info;
  EXPECT_EQ(info.windowTitle(), "Plennick eBook");
  EXPECT_EQ(info.size(), QSize(428, 291));
  const QStringList labels = labelTexts(info);
  for (const char* text : {"Title of eBook", "Author", "Copyright", "Name of current note", "Size of current note",
                           "Number of paragraphs/lines", "Number of words", "Number of characters",
                           "Number of hyperlinks"}) {
    EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;
  }
  // The state before SetFigures: number rows start at "0" and text rows empty.
  EXPECT_EQ(info.WordsValue->Caption(), "0");
  EXPECT_EQ(info.TitleValue->Caption(), "");
  TEB_NoteInfoForm::Figures figures;
  figures.Title = QStringLiteral("A Book");
  figures.Author = QStringLiteral("Someone");
  figures.NoteName = QStringLiteral("Chapter 1");
  figures.Size = 2048;
  figures.Words = 321;
  figures.Hyperlinks = 4;
  info.SetFigures(figures);
  EXPECT_EQ(info.TitleValue->Caption(), "A Book");
  EXPECT_EQ(info.SizeValue->Caption(), NoteSizeText(2048));
  EXPECT_EQ(info.WordsValue->Caption(), "321");
  EXPECT_EQ(info.HyperlinksValue->Caption(), "4");
  EXPECT_EQ(info.CloseButton->text(), "&Close");
  info.show();
  saveScreenshot(info, "note_info");
  info.CloseButton->click();
  EXPECT_EQ(info.result(), QDialog::Accepted);
}

// Runs action on the modal dialog that InputPassword opens.
bool inputPasswordWith(QString& value, const std::function<void(TInputPEBForm&)>& action) {
  // Has to be set up before InputPassword is called, because that call does not return until the
  // dialog is closed. The named variable keeps the answer in place for the whole call, and action
  // outlives it too, so capturing by reference is sound.
  const ModalAnswer answer = AnswerModal<TInputPEBForm>([&](TInputPEBForm* form) { action(*form); });
  return InputPassword(value, QStringLiteral("Velm vUdov Avavav - File Password"),
                       QStringLiteral("Enter the password:"), true);
}

TEST(ReaderDialogs, InputPasswordOkCancelEnterAndEscape) {
  {
    // Built directly and not through InputPassword, so its starting state can be read without a
    // modal loop.
    TInputPEBForm form;
    EXPECT_EQ(form.size(), QSize(379, 224));
    EXPECT_TRUE(labelTexts(form).contains("Please enter the required password to access this Note/Notebook."));
    EXPECT_TRUE(labelTexts(form).contains("Enter the password"));
    EXPECT_EQ(form.Edit->maxLength(), 100);
    EXPECT_EQ(form.Edit->echoMode(), QLineEdit::Password);
    // isHidden tells whether the widget itself was hidden. isVisible would be false for every
    // child here, since the form has not been shown yet.
    EXPECT_TRUE(form.SecondEdit->isHidden());
    EXPECT_TRUE(form.SecondLabel->isHidden());
    EXPECT_TRUE(form.NotePanel->isHidden());
    EXPECT_TRUE(form.PromptLabel->isHidden());
    EXPECT_EQ(form.OkButton->text(), "&OK");
    EXPECT_EQ(form.CancelButton->text(), "&Cancel");
    form.show();
    form.Edit->setText(QStringLiteral("secret"));
    saveScreenshot(form, "password");
  }
  struct Case {
    const char* name;
    std::function<void(TInputPEBForm&)> action;
    bool result;
    // The text expected afterwards; nullptr marks the length case, whose result is built in the
    // loop.
    const char* value;
  };
  // The actions reach the buttons by mouse and by key. Those that cancel after typing expect
  // "before", which shows that typed text is dropped.
  const Case cases[] = {
      {"OK", [](TInputPEBForm& f) { f.Edit->setText("typed"); f.OkButton->click(); }, true, "typed"},
      {"Cancel", [](TInputPEBForm& f) { f.Edit->setText("typed"); f.CancelButton->click(); }, false, "before"},
      {"Enter in the edit", [](TInputPEBForm& f) { f.Edit->setText("entered"); pressKey(f.Edit, Qt::Key_Return); },
       true, "entered"},
      {"Escape in the edit", [](TInputPEBForm& f) { f.Edit->setText("typed"); pressKey(f.Edit, Qt::Key_Escape); },
       false, "before"},
      {"Escape in the form", [](TInputPEBForm& f) { pressKey(&f, Qt::Key_Escape); }, false, "before"},
      {"the value is offered", [](TInputPEBForm& f) {
         // These checks run while the dialog is open, which is the one moment its widgets can be
         // read. Pressing OK without typing then returns the offered value unchanged.
         EXPECT_EQ(f.Edit->text(), "before");
         EXPECT_EQ(f.windowTitle(), "Velm vUdov Avavav - File Password");
         EXPECT_EQ(f.PromptLabel->text(), "Enter the password:");
         f.OkButton->click();
       }, true, "before"},
      {"Windows-1252", [](TInputPEBForm& f) { f.Edit->setText("pässwörd ☃"); f.OkButton->click(); }, true,
       "pässwörd ?"},
      {"at most 100", [](TInputPEBForm& f) { f.Edit->setText(QString(150, 'x')); f.OkButton->click(); }, true,
       nullptr},
  };
  for (const Case& c : cases) {
    // Set again for each case, so a value left alone on Cancel can be told from one that was
    // written.
    QString value = QStringLiteral("before");
    EXPECT_EQ(inputPasswordWith(value, c.action), c.result) << c.name;
    if (c.value) {
      EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.name;
    } else {
      // The edit cuts the 150 characters set by the action to its limit of 100, and OK returns the
      // shortened text.
      EXPECT_EQ(value, QString(100, 'x')) << c.name;
    }
  }
}

// A page of plain text with a selection, searched as the rich-text view does.
class FakePage : public TPageTextTarget {
 public:
  explicit FakePage(QString text) : text_(std::move(text)) {}
  // An empty selection at 0 makes the next search start at the top.
  void MoveToStart() override { start_ = end_ = 0; }
  // Searches onward from the end of the selection, so repeated calls walk through the text. A hit
  // moves the selection; a miss leaves it where it was.
  bool SearchText(const QString& text, bool matchCase, bool wholeWords, bool regularExpression) override {
    // Recorded before matching, so failed searches count too. The test uses this to tell a search
    // without a hit from one that never reached the page.
    searches << text;
    QString pattern = regularExpression ? text : QRegularExpression::escape(text);
    // The group makes both word boundaries apply to the whole pattern; without it, in "a|b" each
    // boundary would bind to one alternative.
    if (wholeWords) pattern = QStringLiteral("\\b(?:%1)\\b").arg(pattern);
    QRegularExpression expression(pattern, matchCase ? QRegularExpression::NoPatternOption
                                                     : QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = expression.match(text_, end_);
    // An empty match counts as a miss. Taking it would leave the selection's end in place, and the
    // same spot would be found again and again.
    if (!match.hasMatch() || match.capturedLength() == 0) return false;
    start_ = static_cast<int>(match.capturedStart());
    end_ = static_cast<int>(match.capturedEnd());
    return true;
  }
  QString selected() const { return text_.mid(start_, end_ - start_); }
  // Half-open range: end_ is one past the last selected character, and equal values mean no
  // selection.
  int start_ = 0, end_ = 0;
  QStringList searches;

 private:
  QString text_;
};

TEST(ReaderDialogs, PageSearchRulesAgainstAFakePage) {
  // Must be on the heap, since an object on the stack would be destroyed a second time at the end
  // of the test.
  auto* form = new TeSearchForm;  // deletes itself on close
  EXPECT_EQ(form->windowTitle(), "Page Text Search");
  EXPECT_EQ(form->size(), QSize(259, 110));
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form->TextLabel->text(), "Text to search for:");
  EXPECT_FALSE(form->CaseSensitive->isChecked());
  EXPECT_TRUE(form->WholeWords->isChecked());
  EXPECT_FALSE(form->FindButton->isEnabled());
  EXPECT_FALSE(form->FindNextButton->isEnabled());

  // As whole words, "a+" matches three times, with growing length: "a" at 0, "aa" at 2 and "aaa"
  // at 7. The selected text alone thus tells which hit was reached.
  FakePage page(QStringLiteral("a aa b aaa (x Regex:b+"));
  QStringList messages;
  // Answers each message in place of a user and notes its title and text. It stays in force until
  // the end of the test.
  TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
    messages << dialog.windowTitle() + QStringLiteral(" | ") + dialog.MessageLabel->text();
    return mrYesSlot;
  });

  form->Search();  // no page: nothing happens
  EXPECT_TRUE(messages.isEmpty());
  form->SetTarget(&page);
  form->show();

  form->Edit->setText(QStringLiteral("regex:a+"));
  EXPECT_TRUE(form->FindButton->isEnabled());
  EXPECT_FALSE(form->FindNextButton->isEnabled());
  form->FindButton->click();
  EXPECT_EQ(page.searches.last(), "a+");
  EXPECT_EQ(page.selected(), "a");
  EXPECT_EQ(form->FindCount(), 1);
  EXPECT_TRUE(form->FindNextButton->isEnabled());
  form->FindNextButton->click();
  EXPECT_EQ(page.selected(), "aa");
  pressKey(form->Edit, Qt::Key_Return);  // Enter searches too
  EXPECT_EQ(page.selected(), "aaa");
  EXPECT_EQ(form->FindCount(), 3);
  // The fourth search starts after "aaa", where the page holds no further "a". The count goes back
  // to 0, so the next search begins at the top.
  form->FindNextButton->click();
  EXPECT_EQ(messages, QStringList{"vUdov Avavav 4.6 - Warning | No more results found."});
  EXPECT_EQ(form->FindCount(), 0);
  form->FindButton->click();  // from the top again
  EXPECT_EQ(page.selected(), "a");
  EXPECT_EQ(page.start_, 0);

  // A lone "(" is a syntax error: the message, and the selection stays.
  messages.clear();
  form->Edit->setText(QStringLiteral("regex:("));
  EXPECT_EQ(form->FindCount(), 0);
  const int before = page.start_;
  // Taken before the click, so the checks below show that the faulty pattern was rejected before
  // it reached the page.
  const qsizetype searchesBefore = page.searches.size();
  form->FindButton->click();
  EXPECT_EQ(messages,
            QStringList{"vUdov Avavav 4.6 - Error | There is an error in the regular expression search syntax."});
  EXPECT_EQ(page.start_, before);
  EXPECT_EQ(page.searches.size(), searchesBefore);

  // "Regex:" is no prefix: searched literally, prefix included.
  messages.clear();
  // With whole words on, the text could not be found: it ends in "+" at the end of the page, and
  // there is no word boundary after that character.
  form->WholeWords->setChecked(false);
  form->Edit->setText(QStringLiteral("Regex:b+"));
  form->FindButton->click();
  EXPECT_EQ(page.searches.last(), "Regex:b+");
  EXPECT_EQ(page.selected(), "Regex:b+");
  EXPECT_TRUE(messages.isEmpty());

  // Nothing at all.
  form->Edit->setText(QStringLiteral("zebra"));
  // A first search without a hit has its own message, different from the one for running out of
  // further hits.
  form->FindButton->click();
  EXPECT_EQ(messages, QStringList{"vUdov Avavav 4.6 - Warning | No results were found in this current document."});

  // Every "regex:" is removed, case-sensitively.
  form->Edit->setText(QStringLiteral("regex:(xregex:)"));
  form->FindButton->click();
  // Both occurrences are gone, the one inside the brackets as well: "regex:(xregex:)" becomes
  // "(x)".
  EXPECT_EQ(page.searches.last(), "(x)");

  form->Edit->setText(QString());
  EXPECT_FALSE(form->FindButton->isEnabled());
  form->Edit->setText(QStringLiteral("aa"));
  saveScreenshot(*form, "page_search");
  // Becomes null when the window is deleted, so the end of the object can be checked without
  // touching freed memory.
  QPointer<TeSearchForm> watch(form);
  pressKey(form->Edit, Qt::Key_Escape);  // closes (and frees) the window
  // Deferred deletion waits for an event loop, which the test does not run, so the pending
  // deletions are carried out by hand before the check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}

}  // namespace
