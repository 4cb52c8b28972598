// Tests of the Search tab in the main window, offscreen, over a book with RTF
// notes: a title-only hit, note and occurrence rows, Cyrillic and accented
// words across case, two blanks, the "-search" hand-over, opening a result,
// and the marks under found words in the page.
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "reader/program/lectoria_artwork.h"
#include "reader/window/main_reader_form.h"
#include "reader/window/reader_test_support.h"

namespace {

// Drives the search of the main reader form over a four-note book that is written anew for each
// test. SetUp points the settings at a temporary folder and builds the book, open() shows a form
// on it, and the tests then set SearchEdit, run the search and read the result tree, the focused
// node and the selection in the page. Nodes are counted from 0 while note ids start at 1, so
// "Page" with id 3 is node 2.
QJsonObject rtfNote(int id, const char* title, const char* body) {
  return QJsonObject{{"level", 0},
                     {"id", id},
                     {"title", QString::fromUtf8(title)},
                     {"kind", 2},
                     {"content_kind", 35},
                     {"content_text", QString::fromUtf8(body)}};
}

class SearchWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseProgramResources(LectoriaArtwork()); }
  void SetUp() override {
    // Set before a form exists, so that its settings folder lies in the temporary directory and
    // not in the user's own.
    environment_.Set("ZENTAVO_HOME", dir_.path() + "/home");
    QJsonArray notes;
    notes << rtfNote(1, "Start", "{\\rtf1\\ansi Nothing to see.\\par}");
    // The searched words stand in the title alone, which makes this note the title-only hit.
    notes << rtfNote(2, "Data base notes", "{\\rtf1\\ansi Nothing here either.\\par}");
    // Holds "data" twice and "base" twice, all in lower case; the counts 2 and 4 and the case
    // tests rest on this.
    notes << rtfNote(3, "Page", "{\\rtf1\\ansi The data and the base.\\par More data, base again.\\par}");
    // The decimal escapes spell a Cyrillic word, 1055 being U+041F, with "?" as the fallback for
    // readers without Unicode; the hex escapes give the accented letters of the second word.
    notes << rtfNote(4, "Words", "{\\rtf1\\ansi \\u1055?\\u1088?\\u1080?\\u1074?\\u1077?\\u1090? and \\'c9t\\'e9 here.\\par}");
    book_ = MakeLayoutBook(QString::fromStdString(dir_.path()), "search.plp",
                           QJsonObject{{"start_id", 1}, {"title", "Search"}, {"notes", notes}});
  }
  std::unique_ptr<TMainReaderForm> open(const QStringList& more = {}) {
    auto form = std::make_unique<TMainReaderForm>(QStringList{book_} + more, QString());
    // Answers dialogs at once with Accepted, so that none waits for a user.
    form->PresentDialog = [](QDialog&) { return int(QDialog::Accepted); };
    form->resize(900, 600);
    form->show();
    return form;
  }
  // Turns the tree into strings of title, hit count and number of child rows, so "Page (4)/4"
  // means 4 hits with 4 occurrence rows.
  QStringList noteRows(TMainReaderForm& form) {
    QStringList rows;
    for (int i = 0; i < form.vstSearch->topLevelItemCount(); ++i)
      rows << form.vstSearch->topLevelItem(i)->text(1) + "/" + QString::number(form.vstSearch->topLevelItem(i)->childCount());
    return rows;
  }
  TestTempDir dir_;
  ScopedEnvironment environment_;
  QString book_;
};

TEST_F(SearchWindow, TitleOnlyHitsAndOccurrenceRows) {
  auto form = open();
  form->SearchEdit->setText("notes");
  form->RunSearch();
  EXPECT_EQ(noteRows(*form), QStringList{"Data base notes (0)/0"});
  // A hit in a title lists the note but adds nothing to the count, so the label stays without a
  // number.
  EXPECT_EQ(form->ResultCount(), 0);
  EXPECT_EQ(form->lblResults->text(), "Results");
  EXPECT_EQ(form->FocusedNode(), 1);  // the first result is opened

  form->SearchEdit->setText("data base");
  form->RunSearch();
  // Both words count: two of "data" and two of "base" make 4, which puts "Page" before the
  // title-only note.
  EXPECT_EQ(noteRows(*form), (QStringList{"Page (4)/4", "Data base notes (0)/0"}));  // by ranking
  EXPECT_EQ(form->lblResults->text(), "4 results.");
  QTreeWidgetItem* page = form->vstSearch->topLevelItem(0);
  // The excerpt begins at the found word and runs over the paragraph break, which shows as a
  // blank.
  EXPECT_EQ(page->child(0)->text(1), "...data and the base. More data, base again....");
  EXPECT_EQ(page->child(1)->text(1).left(13), "...base. More");
  // Making a row current is enough to open its note; no click or key is needed.
  form->vstSearch->setCurrentItem(page->child(3));
  EXPECT_EQ(form->FocusedNode(), 2);
  form->vstSearch->setCurrentItem(form->vstSearch->topLevelItem(1));
  EXPECT_EQ(form->FocusedNode(), 1);

  // Sorting by name, and "Num" sorts nothing.
  form->vstSearch->header()->setSortIndicator(1, Qt::AscendingOrder);
  EXPECT_EQ(noteRows(*form), (QStringList{"Data base notes (0)/0", "Page (4)/4"}));
  form->vstSearch->header()->setSortIndicator(0, Qt::AscendingOrder);
  EXPECT_EQ(form->vstSearch->sortColumn(), 1);
  EXPECT_EQ(noteRows(*form), (QStringList{"Data base notes (0)/0", "Page (4)/4"}));
  // Back to column 2 in descending order, so the next search is expected to list its rows as the
  // first one did.
  form->vstSearch->header()->setSortIndicator(2, Qt::DescendingOrder);

  form->SearchEdit->setText("data  base");  // two blanks find what one finds
  form->RunSearch();
  EXPECT_EQ(noteRows(*form), (QStringList{"Page (4)/4", "Data base notes (0)/0"}));
}

TEST_F(SearchWindow, OpeningAnOccurrenceSelectsTheSearchTextInThePageOnlyAsTyped) {
  auto form = open();
  // The n-th occurrence row selects the n-th whole-word match of the search
  // text: the second "data" is the last one in the page.
  form->SearchEdit->setText("data");
  form->RunSearch();
  QTreeWidgetItem* page = form->vstSearch->topLevelItem(0);
  // Asserted rather than expected, because child(1) would be null with fewer rows and is used
  // next.
  ASSERT_EQ(page->childCount(), 2);
  form->vstSearch->setCurrentItem(page->child(1));
  EXPECT_EQ(form->FocusedNode(), 2);
  EXPECT_EQ(form->rv->selectedText(), "data");
  // Both occurrences read "data", so the selected text cannot tell them apart. Searching on from
  // the selection can: nothing follows the second one, while after the first, below, another is
  // found.
  EXPECT_FALSE(form->SearchText("data", true, true, false));
  form->vstSearch->setCurrentItem(page->child(0));
  EXPECT_EQ(form->rv->selectedText(), "data");
  EXPECT_TRUE(form->SearchText("data", true, true, false));

  // The scan ignores the case, the page search does not: "Data" and the two
  // words "DATA base" are listed but select nothing in the page.
  for (const char* typed : {"Data", "DATA base"}) {
    SCOPED_TRACE(typed);
    form->SearchEdit->setText(typed);
    form->RunSearch();
    // Taken again after each search, so that no item pointer from the earlier results is used.
    page = form->vstSearch->topLevelItem(0);
    ASSERT_GE(page->childCount(), 2);
    form->vstSearch->setCurrentItem(page->child(1));
    EXPECT_EQ(form->FocusedNode(), 2);
    EXPECT_EQ(form->rv->selectedText(), "");
  }
}

TEST_F(SearchWindow, ThePageSearchFindsFindsNextAndStartsAgainAtTheTop) {
  auto form = open();
  form->FocusNode(2);
  form->actFindInPage->trigger();
  ASSERT_NE(form->FindForm, nullptr);
  QStringList messages;
  TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
    messages << dialog.MessageLabel->text();
    return mrYesSlot;
  });
  // The page has "data" in lower case, so the two finds below show that this search ignores case
  // by default.
  form->FindForm->Edit->setText("Data");
  form->FindForm->Search();
  EXPECT_EQ(form->rv->selectedText(), "data");
  form->FindForm->Search();
  EXPECT_EQ(form->rv->selectedText(), "data");
  EXPECT_EQ(form->FindForm->FindCount(), 2);
  // The page holds two matches, so the third search finds none and reports it.
  form->FindForm->Search();
  EXPECT_EQ(messages, QStringList{"No more results found."});
  form->FindForm->Search();  // again from the top
  EXPECT_EQ(form->FindForm->FindCount(), 1);
  form->FindForm->CaseSensitive->setChecked(true);
  // Drops the earlier message; otherwise the last check would pass without a new one.
  messages.clear();
  form->FindForm->Edit->setText("Data");
  form->FindForm->Search();
  // With case respected "Data" is not in the page, so a message must have appeared by now.
  form->FindForm->Search();
  EXPECT_FALSE(messages.isEmpty());
}

TEST_F(SearchWindow, InstantResultsStayOffWithoutAWordLexicon) {
  auto form = open();
  EXPECT_FALSE(form->cbInstantResults->isEnabled());
  form->SearchEdit->setText("data");
  // Typing starts the timer even though instant results are off, so the test has to let it run out
  // before looking for rows.
  EXPECT_TRUE(form->SearchTimer->isActive());
  // qWaitFor keeps processing events, without which the timer could not fire; it gives up after 10
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->SearchTimer->isActive(); }, 10000));
  EXPECT_EQ(form->vstSearch->topLevelItemCount(), 0);  // no search ran
  EXPECT_EQ(form->lblResults->text(), "Results");
}

TEST_F(SearchWindow, CyrillicAndAccentedWordsMatchAcrossCase) {
  auto form = open();
  // The same two words as in the note, here all in capitals, so the match needs case folding
  // beyond ASCII; one hit for each word gives 2.
  form->SearchEdit->setText(QString::fromUtf8("\u041f\u0420\u0418\u0412\u0415\u0422 \u00c9T\u00c9"));
  form->RunSearch();
  EXPECT_EQ(noteRows(*form), QStringList{"Words (2)/2"});
}

TEST_F(SearchWindow, TheSearchHandOverRunsTheSearch) {
  auto form = open();
  form->ActOnParameters({"-search", "base"}, false);
  EXPECT_EQ(form->Tabs->currentIndex(), 2);
  EXPECT_EQ(form->SearchEdit->text(), "base");
  // "base" occurs twice in "Page"; the other note has it in the title, which is not counted.
  EXPECT_EQ(form->ResultCount(), 2);
  EXPECT_EQ(form->FocusedNode(), 2);
}

TEST_F(SearchWindow, OnlyTheFirstOccurrenceOfAWordInARunIsMarked) {
  const QFontMetrics metrics(QApplication::font());
  // "DataX" is no whole-word match, so the mark belongs to the first "data" after it, and the
  // second "data" gets none.
  const auto spans = TMainReaderForm::HighlightSpans("DataX data data", {"DATA", "none"}, metrics);
  ASSERT_EQ(spans.size(), 2u);
  // Spans are pixel offsets from the start of the run: from the width of "DataX " to the width of
  // "DataX data".
  EXPECT_EQ(spans[0].first, metrics.horizontalAdvance("DataX "));
  EXPECT_EQ(spans[0].second, metrics.horizontalAdvance("DataX data"));
  // A word that is not found keeps its place with -1, so the spans stay in step with the list of
  // words.
  EXPECT_EQ(spans[1].first, -1);

  auto form = open();
  form->FocusNode(2);
  auto redPixels = [&form] {
    const QImage page = form->rv->grab().toImage();
    // Counts pure red pixels in a picture of the page, the colour looked for as the mark.
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) red += page.pixel(x, y) == qRgb(255, 0, 0);
    return red;
  };
  form->SearchEdit->setText("data");
  form->cbHighlightFound->setChecked(false);
  // Zero with the marks off proves that the page has no red of its own, so the red found
  // afterwards comes from the marks.
  EXPECT_EQ(redPixels(), 0);
  form->cbHighlightFound->setChecked(true);
  EXPECT_GT(redPixels(), 0);
}

}  // namespace
