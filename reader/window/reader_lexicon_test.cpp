// Tests of the word lexicon: what is stored (stop words, lengths, positions),
// the phrase search's figures as the edge cases give them, a book of 5,000
// notes written by makebook.py that "-build_lexicon" indexes into both files,
// a second start that loads them and answers a table of phrases with the
// same notes as the scan, the files refused when damaged, Cancel, and the
// plain reader that keeps no lexicon.
#include "reader/window/reader_lexicon.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

#include "foundation/controls/program_resources.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "platform/richtext/document/document_text.h"
#include "reader/program/lectoria_artwork.h"
#include "reader/window/main_reader_form.h"
#include "reader/window/reader_page.h"
#include "reader/window/reader_test_support.h"

namespace {

TEST(ReaderLexicon, StoresWordsOfThreeToThirtyLettersThatAreNoStopWords) {
  TReaderLexicon lexicon;
  const QString long31(31, QLatin1Char('x'));
  const QString long30(30, QLatin1Char('y'));
  EXPECT_EQ(lexicon.IndexNote(3, {"The", "data", "is", long31, "base", "DATA", long30}), 7);
  EXPECT_EQ(lexicon.WordCount(), 3);  // data, base, the 30 letters
  EXPECT_EQ(lexicon.EntryCount(), 4);
  EXPECT_EQ(lexicon.FindWordId("dAtA"), lexicon.FindWordId("data"));
  EXPECT_EQ(lexicon.FindWordId("the"), 0);
  EXPECT_EQ(lexicon.GetWordId("is"), 0);
  for (const char* stop : {"and", "ANY", "youre", "Where"}) EXPECT_TRUE(TReaderLexicon::IsStopWord(stop)) << stop;
  EXPECT_FALSE(TReaderLexicon::IsStopWord("lexicon"));

  // Positions count every word: "data" stands at 2 and 6, "base" at 5.
  std::vector<TReaderLexicon::THit> hits;
  ASSERT_EQ(lexicon.SearchPhrase({"data"}, hits), TReaderLexicon::TOutcome::Searched);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].NoteId, 3);
  EXPECT_EQ(hits[0].Count, 2);
  EXPECT_EQ(hits[0].Closest, 2);
}

TEST(ReaderLexicon, PhraseFiguresAsTheEdgeCasesGiveThem) {
  TReaderLexicon lexicon;
  // Note 7: "data" at 4 and "base" at 5 only; note 2: "fish" three times, first at 10.
  lexicon.IndexNote(7, {"one", "two", "six", "data", "base"});
  QStringList two(9, QStringLiteral("filler"));
  two << "fish" << "fish" << "fish";
  lexicon.IndexNote(2, two);
  std::vector<TReaderLexicon::THit> hits;
  ASSERT_EQ(lexicon.SearchPhrase({"data", "base"}, hits), TReaderLexicon::TOutcome::Searched);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].NoteId, 7);
  EXPECT_EQ(std::abs(hits[0].Count * hits[0].Closest), 1);
  EXPECT_EQ(hits[0].Closest, -1);
  ASSERT_EQ(lexicon.SearchPhrase({"FISH"}, hits), TReaderLexicon::TOutcome::Searched);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Count * hits[0].Closest, 30);
  // The working tables of one search are dropped and made again by the next.
  ASSERT_EQ(lexicon.SearchPhrase({"fish"}, hits), TReaderLexicon::TOutcome::Searched);
  EXPECT_EQ(hits.size(), 1u);

  EXPECT_EQ(lexicon.SearchPhrase({"data", "unheard"}, hits), TReaderLexicon::TOutcome::UnknownWord);
  EXPECT_TRUE(hits.empty());
  EXPECT_EQ(lexicon.SearchPhrase(PhraseWords("data  base"), hits), TReaderLexicon::TOutcome::UnknownWord);
  EXPECT_EQ(lexicon.SearchPhrase(QStringList(10, QStringLiteral("data")), hits),
            TReaderLexicon::TOutcome::TooManyWords);
  EXPECT_EQ(PhraseWords("  a  b "), (QStringList{"a", "", "b"}));
}

TEST(ReaderLexicon, TheBatchNamesEachWordsTableAndJoinsThemOnTheNote) {
  const QString batch = TReaderLexicon::PhraseBatch({12, 40, 7});
  EXPECT_TRUE(batch.startsWith("drop table tmpSearchRes1; \r\ncreate table tmpSearchRes1 (id AutoInc, NoteId Integer, "
                               "WordId Integer, WrdPosition Integer); \r\n"));
  EXPECT_TRUE(batch.contains("FROM wordlex WHERE WordId=40; \r\n"));
  EXPECT_TRUE(batch.contains("drop table tmpFinalRes; \r\ncreate table tmpFinalRes (id AutoInc, a Integer, c Integer); "));
  EXPECT_TRUE(batch.contains("select f1.NoteId as a, f1.WrdPosition-f2.WrdPosition as c from tmpSearchRes1 as f1 , "
                             "tmpSearchRes2 as f2 , tmpSearchRes3 as f3 where f1.NoteId = f2.NoteId  AND "
                             "f1.NoteId = f3.NoteId "));
  EXPECT_TRUE(TReaderLexicon::PhraseBatch({5}).contains("select f1.NoteId as a, f1.WrdPosition as c from "
                                                        "tmpSearchRes1 as f1 \r\n"));
}

TEST(ReaderLexicon, FileNamesSitBesideTheProgram) {
  EXPECT_EQ(TReaderLexicon::WordListFileName("/opt/z/Help/zthelp"), "/opt/z/Help/zthelp.pl_wrd");
  EXPECT_EQ(TReaderLexicon::LexiconFileName("/opt/z/Help/zthelp.exe"), "/opt/z/Help/zthelp.pl_lex");
  EXPECT_FALSE(TReaderLexicon::ProgramKeepsLexicon("/opt/z/lectoria"));
  EXPECT_FALSE(TReaderLexicon::ProgramKeepsLexicon("/opt/z/Lectoria.exe"));
  EXPECT_FALSE(TReaderLexicon::ProgramKeepsLexicon(""));
  EXPECT_TRUE(TReaderLexicon::ProgramKeepsLexicon("/opt/z/Help/zthelp"));
}

// A book of 5,000 notes: every note holds "common"; the other words by the
// note's number, so each phrase has its own set of notes.
QJsonObject largeBook() {
  const char* words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india", "juliet"};
  QJsonArray notes;
  for (int n = 1; n <= 5000; ++n) {
    QString text = QStringLiteral("common %1 %2").arg(words[n % 10], words[(n / 10) % 10]);
    if (n % 7 == 0) text += QString::fromUtf8(" caf\u00e9 cr\u00e8me");
    if (n % 13 == 0) text += QStringLiteral(" zulu");
    if (n % 97 == 0) text += QStringLiteral(" quartz ruby");
    QJsonObject page = note(0, n, qPrintable(QStringLiteral("Page %1").arg(n)), 2);
    // UTF-16 with its byte-order mark, so the accents come through as typed.
    const QString page16 = QChar(0xFEFF) + text + QLatin1Char('.');
    page["content_hex"] = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(page16.utf16()), page16.size() * 2).toHex());
    notes << page;
  }
  return QJsonObject{{"start_id", 1}, {"title", "Large Book"}, {"notes", notes}};
}

std::set<int32_t> noteIds(const std::vector<TSearchResult>& results) {
  std::set<int32_t> ids;
  for (const TSearchResult& result : results)
    if (result.RowKind == 0) ids.insert(result.NoteId);
  return ids;
}

class LexiconWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseProgramResources(LectoriaArtwork());
    folder_ = new TestTempDir;
    book_ = new QString(MakeLayoutBook(QString::fromStdString(folder_->path()), "large.plp", largeBook()));
  }
  static void TearDownTestSuite() {
    delete book_;
    delete folder_;
  }
  void SetUp() override {
    environment_.Set("ZENTAVO_HOME", home_.path());
    program_ = QString::fromStdString(home_.path()) + "/bookreader";
  }
  std::unique_ptr<TMainReaderForm> start(const QStringList& more = {}, const QString& program = {}) {
    auto form = std::make_unique<TMainReaderForm>(QStringList{*book_} + more, program.isEmpty() ? program_ : program);
    form->PresentDialog = [](QDialog&) { return int(QDialog::Accepted); };
    form->show();
    return form;
  }

  static TestTempDir* folder_;
  static QString* book_;
  TestTempDir home_;
  ScopedEnvironment environment_;
  QString program_;
};
TestTempDir* LexiconWindow::folder_ = nullptr;
QString* LexiconWindow::book_ = nullptr;

TEST_F(LexiconWindow, BuildWritesBothFilesAndASecondStartSearchesWithThemAsTheScanDoes) {
  {
    auto builder = start({"-build_lexicon"});
    int asked = 0;
    builder->LexiconProgress = [&asked](int, int) {
      ++asked;
      return true;
    };
    builder->LoadLexicon();
    EXPECT_GT(asked, 5000);
    EXPECT_TRUE(QFileInfo(program_ + ".pl_wrd").isFile());
    EXPECT_TRUE(QFileInfo(program_ + ".pl_lex").isFile());
    EXPECT_EQ(builder->Lexicon().WordCount(), 16);  // the ten, common, café, crème, zulu, quartz, ruby
    EXPECT_GT(builder->Lexicon().EntryCount(), 15000);
    EXPECT_TRUE(builder->cbInstantResults->isEnabled());
    EXPECT_TRUE(builder->cbInstantResults->isChecked());
  }

  auto reader = start();  // no -build_lexicon: the files are loaded
  reader->LoadLexicon();
  EXPECT_EQ(reader->Lexicon().WordCount(), 16);
  ASSERT_GT(reader->Lexicon().EntryCount(), 15000);
  EXPECT_TRUE(reader->cbInstantResults->isChecked());

  // Each phrase: the notes the lexicon gives, then the scan's over the same book.
  const std::vector<std::pair<QString, size_t>> phrases = {
      {"alpha", 950},            {"bravo CHARLIE", 100},     {"common", 5000},
      {"nowhere", 0},            {QString::fromUtf8("CAF\u00c9"), 714},
      {QString::fromUtf8("cr\u00e8me caf\u00e9"), 714},      {"zulu quartz ruby", 3},
      {"golf hotel", 100}};
  // The scan, as the Search tab runs it without a lexicon.
  const auto scan = [&reader](const QString& phrase) {
    int count = 0;
    return noteIds(ScanBook(
        reader->Book(), phrase, [](const zt::ebook::TNodeDataV4&) { return true; },
        [](const zt::ebook::TNodeDataV4& note) {
          RichDocument page;
          LoadNotePage(note, page);
          return plainText(page);
        },
        count));
  };
  for (const auto& [phrase, expected] : phrases) {
    SCOPED_TRACE(phrase.toStdString());
    reader->SearchEdit->setText(phrase);
    reader->RunSearch();
    const std::set<int32_t> found = noteIds(reader->SearchResults());
    EXPECT_EQ(found.size(), expected);
    EXPECT_EQ(reader->ResultCount(), int(expected));
    EXPECT_EQ(scan(phrase), found);
  }
  // Lexicon results are ranked: the first row has the highest ranking.
  reader->SearchEdit->setText("zulu");
  reader->RunSearch();
  ASSERT_FALSE(reader->SearchResults().empty());
  EXPECT_EQ(reader->vstSearch->topLevelItem(0)->text(0), "1.");
  EXPECT_EQ(reader->vstSearch->topLevelItem(1)->text(0), "2.");
  EXPECT_GE(reader->vstSearch->topLevelItem(0)->data(2, Qt::DisplayRole).toInt(),
            reader->vstSearch->topLevelItem(1)->data(2, Qt::DisplayRole).toInt());
  // Ten words search nothing and leave the results as they were.
  const size_t before = reader->SearchResults().size();
  reader->SearchEdit->setText("zulu zulu zulu zulu zulu zulu zulu zulu zulu zulu");
  reader->RunSearch();
  EXPECT_EQ(reader->SearchResults().size(), before);
}

// The word lexicon describes the book it was made from: a book opened from a
// file later (the help viewer's Open) is searched by scanning its own pages,
// so its words are found, and instant results are offered no more.
TEST_F(LexiconWindow, AnotherBookOpenedLaterIsSearchedByItsOwnPages) {
  {
    auto builder = start({"-build_lexicon"});
    builder->LexiconProgress = [](int, int) { return true; };
    builder->LoadLexicon();
  }
  auto reader = start();
  reader->LoadLexicon();
  ASSERT_GT(reader->Lexicon().EntryCount(), 15000);
  ASSERT_TRUE(reader->cbInstantResults->isChecked());
  QJsonObject page{{"level", 0}, {"id", 7}, {"title", "Orchard"}, {"kind", 2}, {"content_text", "apples and pears"}};
  const QString other =
      MakeLayoutBook(QString::fromStdString(home_.path()), "orchard.plp", QJsonObject{{"notes", QJsonArray{page}}});
  ASSERT_TRUE(reader->OpenBookFile(other));
  EXPECT_FALSE(reader->cbInstantResults->isEnabled());
  EXPECT_FALSE(reader->cbInstantResults->isChecked());
  reader->SearchEdit->setText("pears");
  reader->RunSearch();
  EXPECT_EQ(noteIds(reader->SearchResults()), std::set<int32_t>{7});
  reader->SearchEdit->setText("alpha");  // a word of the large book only
  reader->RunSearch();
  EXPECT_TRUE(reader->SearchResults().empty());
}

// A book handed over while the lexicon is being built (its progress lets
// events through) opens after the build, which indexes the book it began with.
TEST_F(LexiconWindow, ABookHandedOverDuringTheBuildOpensAfterIt) {
  QJsonObject page{{"level", 0}, {"id", 7}, {"title", "Orchard"}, {"kind", 2}, {"content_text", "apples and pears"}};
  const QString other =
      MakeLayoutBook(QString::fromStdString(home_.path()), "orchard.plp", QJsonObject{{"notes", QJsonArray{page}}});
  auto builder = start({"-build_lexicon"});
  bool handedOver = false;
  builder->LexiconProgress = [&](int done, int) {
    if (done > 100 && !handedOver) {
      handedOver = true;
      builder->ActOnParameters({other}, false);
    }
    return true;
  };
  builder->LoadLexicon();
  ASSERT_TRUE(handedOver);
  EXPECT_EQ(builder->Lexicon().WordCount(), 16);  // the large book's words
  EXPECT_NE(builder->BookFileName(), other);
  ASSERT_TRUE(QTest::qWaitFor([&] { return builder->BookFileName() == other; }, 5000));
  EXPECT_EQ(builder->Book().nodes.size(), 1u);
}

TEST_F(LexiconWindow, CancelSavesNothingAndDamagedFilesFallBackToTheScan) {
  {
    auto builder = start({"-build_lexicon"});
    builder->LexiconProgress = [](int done, int) { return done < 100; };
    builder->LoadLexicon();
    EXPECT_FALSE(QFileInfo(program_ + ".pl_wrd").exists());
    EXPECT_FALSE(QFileInfo(program_ + ".pl_lex").exists());
    EXPECT_EQ(builder->Lexicon().EntryCount(), 0);
    EXPECT_FALSE(builder->cbInstantResults->isEnabled());
  }
  // Files that are no lexicon: nothing is loaded and the search scans.
  for (const char* suffix : {".pl_wrd", ".pl_lex"}) {
    QFile file(program_ + suffix);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ACS1 but then nothing a table stream holds");
  }
  auto reader = start({"-build_lexicon"});
  reader->LoadLexicon();
  EXPECT_EQ(reader->Lexicon().EntryCount(), 0);
  EXPECT_FALSE(reader->cbInstantResults->isEnabled());
  reader->SearchEdit->setText("zulu");
  reader->RunSearch();
  EXPECT_EQ(noteIds(reader->SearchResults()).size(), 384u);  // 5000 / 13
}

TEST_F(LexiconWindow, ThePlainReaderBuildsNoLexicon) {
  const QString plain = QString::fromStdString(home_.path()) + "/lectoria";
  auto reader = start({"-build_lexicon"}, plain);
  reader->LoadLexicon();
  EXPECT_FALSE(QFileInfo(plain + ".pl_wrd").exists());
  EXPECT_EQ(reader->Lexicon().EntryCount(), 0);
}

}  // namespace
