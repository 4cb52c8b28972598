// Tests of the help book: the sources' rules (order, levels, refusals), the
// pages as RTF read back by the reader, the book read back by the reader's
// loader, the topic script over sample code, and the help viewer the build
// made (build/bin/Help/zthelp): every topic the program's code names, read
// from the code by help/topics_in_code.py now, opens the page of that title
// through "-goto" at start and through a hand-over, and the lexicon beside
// it answers a search. A screenshot of the viewer goes to build/screenshots/.
#include "reader/helpbook/help_book.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "foundation/controls/program_resources.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/ebook/ebook_stream.h"
#include "foundation/launch/help_launcher.h"
#include "testing/support/outside_reference.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/rich_document.h"
#include "reader/program/lectoria_artwork.h"
#include "reader/window/main_reader_form.h"
#include "reader/window/reader_lexicon.h"
#include "reader/window/reader_page.h"

namespace {

// Creates the folders on the way to the file, so a test can name a nested path at once. An
// existing file is truncated, which lets a test write contents.txt again with other text. A failed
// ASSERT_TRUE here leaves only this helper, and the calling test runs on.
void writeFile(const QString& name, const QString& text) {
  QDir().mkpath(QFileInfo(name).path());
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

// Builds a small help folder on disk, checks the order and levels ReadHelpSources gives its pages,
// sends two of them through HelpPageRtf and LoadNotePage, then spoils the folder in one way at a
// time and expects a throw each time.
TEST(HelpSources, PagesFollowTheContentsAndTheRestComeByTitle) {
  TestTempDir dir;
  const QString root = QString::fromStdString(dir.path());
  // The blank line before the title must be skipped, as "Beta Page" is still expected as the
  // title. The two lines after it have no blank line between them and so make one paragraph, while
  // the item, the subheading and "Last." follow each other directly and must still come out apart.
  writeFile(root + "/pages/b.txt", "\nBeta Page\n\nFirst line\njoined.\n\n- an item\n## Sub\nLast.\n");
  writeFile(root + "/pages/a.txt", "Alpha\nbody\n");
  writeFile(root + "/pages/z.txt", QString::fromUtf8("Zebra \u00e9t\u00e9\n"));
  writeFile(root + "/pages/m.txt", "Middle\n");
  // The line starting with "#" names no page and is passed over. "b" gets level 0 and "a", behind
  // two blanks, level 1. The pages m and z are not listed, so they follow by title, "Middle"
  // before "Zebra".
  writeFile(root + "/contents.txt", "# the tree\nb\n  a\n");
  const std::vector<THelpPage> pages = ReadHelpSources(root);
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0].Title, "Beta Page");
  EXPECT_EQ(pages[0].Level, 0);
  EXPECT_EQ(pages[1].Title, "Alpha");
  EXPECT_EQ(pages[1].Level, 1);
  EXPECT_EQ(pages[2].Title, "Middle");
  EXPECT_EQ(pages[3].Title, QString::fromUtf8("Zebra \u00e9t\u00e9"));

  // The page as the reader shows it: title, paragraphs, the list item, the subheading.
  zt::ebook::TNodeDataV4 note;
  note.kind = 2;
  note.contentKind = 35;
  note.content = HelpPageRtf(pages[0]);
  RichDocument document;
  ASSERT_TRUE(LoadNotePage(note, document));
  // plainText puts "\r\n" between paragraphs, so each entry of the list is one paragraph of the
  // page.
  const QStringList lines = plainText(document).split("\r\n");
  EXPECT_EQ(lines, (QStringList{"Beta Page", "First line joined.", QString::fromUtf8("\u2022 an item"), "Sub", "Last."}));
  // The document is used a second time, so this load must replace the first page's text rather
  // than add to it. The page has a title and no body, and must give exactly one paragraph with its
  // accents kept.
  note.content = HelpPageRtf(pages[3]);
  ASSERT_TRUE(LoadNotePage(note, document));
  EXPECT_EQ(plainText(document), QString::fromUtf8("Zebra \u00e9t\u00e9"));

  struct Refusal {
    const char* file;
    const char* text;
    const char* contents;
  };
  // In order: a page of blank lines only, a title that differs from "Alpha" just in case, a
  // contents line naming no page, a page listed twice, and "a" behind four blanks, level 2,
  // straight after level 0. The first two leave the contents empty and the last three use the
  // valid title "Gamma", so each case holds a single fault.
  for (const Refusal& refusal : {Refusal{"pages/c.txt", "\n\n", ""}, Refusal{"pages/c.txt", "alpha\n", ""},
                                 Refusal{"pages/c.txt", "Gamma\n", "b\nnothing\n"},
                                 Refusal{"pages/c.txt", "Gamma\n", "b\nb\n"},
                                 Refusal{"pages/c.txt", "Gamma\n", "b\n    a\n"}}) {
    SCOPED_TRACE(std::string(refusal.text) + " / " + refusal.contents);
    writeFile(root + "/" + refusal.file, refusal.text);
    writeFile(root + "/contents.txt", refusal.contents);
    EXPECT_THROW(ReadHelpSources(root), std::runtime_error);
    QFile::remove(root + "/" + refusal.file);
  }
}

// The pages are made in memory with titles and levels only, so the test depends on no source
// files. Levels 0, 1, 0 must become a tree in which the second note hangs below the first and the
// third is back at the top.
TEST(HelpSources, TheBookReadsBackWithEveryPageAndEverySwitchOn) {
  std::vector<THelpPage> pages(3);
  pages[0].Title = "Welcome";
  pages[1].Title = "Child";
  pages[1].Level = 1;
  pages[2].Title = QString::fromUtf8("Caf\u00e9");
  const zt::ebook::LoadResult loaded = zt::ebook::LoadFromBytes(WriteHelpBook(pages, "Zentavo Help"), 0, {});
  ASSERT_EQ(loaded.status, zt::ebook::LoadStatus::Loaded);
  const zt::ebook::Book& book = loaded.book;
  EXPECT_FALSE(book.damaged);
  EXPECT_EQ(book.options.title, "Zentavo Help");
  for (int32_t value : {book.options.mainToolbarShown, book.options.navigatorOpen, book.options.selectionAllowed,
                        book.options.printingAllowed, book.options.navigatorButtonShown, book.options.pageSearchAllowed,
                        book.options.bookmarksAllowed, book.options.fontSizeChangeAllowed})
    EXPECT_EQ(value, 1);
  ASSERT_EQ(book.nodes.size(), 3u);
  // A parent is an index into nodes, not a note id: the first page has id 1 but index 0. A note at
  // the top level has parent -1.
  EXPECT_EQ(book.nodes[1].parent, 0);
  EXPECT_EQ(book.nodes[2].parent, -1);
  EXPECT_EQ(book.nodes[2].data.title, QString::fromUtf8("Caf\u00e9"));
  EXPECT_EQ(book.nodes[2].data.kind, 2);
  EXPECT_EQ(book.selected, 0);
}

// The text of a PDF file as poppler's pdftotext reads it (empty when it
// cannot), and its title as pdfinfo gives it.
QString pdfText(const QString& File) {
  // The "-" sends the text to standard output, where RunProgram collects it, and "-layout" keeps
  // the lines as they stand on the page.
  const ProgramResult text = RunProgram({"pdftotext", "-layout", File.toStdString(), "-"});
  return text.exitCode == 0 ? QString::fromStdString(text.output) : QString();
}

QString pdfTitle(const QString& File) {
  const ProgramResult info = RunProgram({"pdfinfo", File.toStdString()});
  // The exit status is not looked at: without a "Title:" line, as when pdfinfo fails, the result
  // is empty. The prefix is six characters long, hence mid(6), and trimmed() drops the padding
  // behind it.
  for (const QString& line : QString::fromStdString(info.output).split('\n'))
    if (line.startsWith("Title:")) return line.mid(6).trimmed();
  return {};
}

// The printable guide: a title page, the contents, every page with its
// subheadings, items and paragraphs, in the contents' order, and a text
// outside ASCII kept.
TEST(HelpGuide, ThePagesAreLaidOutInOrderWithTheirContents) {
  // An exit code of -1 is taken to mean that the tool is not there. Any other status of this
  // version query lets the test go on.
  if (RunProgram({"pdftotext", "-v"}).exitCode == -1) return MissingReference("pdftotext (poppler-utils)");
  std::vector<THelpPage> pages(3);
  pages[0].Title = "Welcome";
  // "<b>" here and "&" in the third title are special characters in HTML, the form the guide is
  // made from. They reach the PDF as written only if they are escaped on the way.
  pages[0].Lines = QStringList{"First paragraph of the", "welcome page.", "", "## Finding your way", "- An item <b>"};
  pages[1].Title = "Child page";
  pages[1].Level = 1;
  pages[1].Lines = QStringList{"The child's text."};
  pages[2].Title = QString::fromUtf8("Caf\u00e9 & more");
  pages[2].Lines = QStringList{"Last words."};
  TestTempDir dir;
  // The folder does not exist yet and has a blank in its name, so the writer has to create it and
  // cope with the blank.
  const QString file = QString::fromStdString(dir.path()) + "/guide folder/Guide.pdf";
  QString error;
  ASSERT_TRUE(WriteHelpGuidePdf(pages, "Rough Guide to Zentavo", "Every page", file, error)) << error.toStdString();
  EXPECT_EQ(pdfTitle(file), "Rough Guide to Zentavo");
  const QString text = pdfText(file);
  QStringList order;
  for (const QString& line : text.split('\n')) {
    const QString trimmed = line.trimmed();
    // Lines that are empty or start with a digit are left out of the comparison. Every expected
    // line starts with a letter, so none of them is lost this way.
    if (!trimmed.isEmpty() && !trimmed.front().isDigit()) order << trimmed;
  }
  // Each page title is expected twice, first in the contents and then as the heading of its page.
  // The two source lines of the first paragraph must come out joined on one line.
  EXPECT_EQ(order, (QStringList{"Rough Guide to Zentavo", "Every page", "Contents", "Welcome", "Child page",
                                QString::fromUtf8("Caf\u00e9 & more"), "Welcome", "First paragraph of the welcome page.",
                                "Finding your way", "An item <b>", "Child page",
                                "The child's text.", QString::fromUtf8("Caf\u00e9 & more"), "Last words."}))
      << text.toStdString();
  // Nothing is left under the temporary name.
  EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{"Guide.pdf"});
}

// The guide the build made is the one Help > "Rough Guide to Zentavo" opens:
// every page title of the help is in it, in the contents' order.
TEST(HelpGuide, TheBuildMakesTheGuideOfTheWholeHelp) {
  if (RunProgram({"pdftotext", "-v"}).exitCode == -1) return MissingReference("pdftotext (poppler-utils)");
  const QString guide = QStringLiteral(ZT_BINARY_DIR "/bin/Help/Rough Guide to Zentavo.pdf");
  ASSERT_TRUE(QFileInfo::exists(guide));
  EXPECT_EQ(pdfTitle(guide), "Rough Guide to Zentavo");
  const QString text = pdfText(guide);
  const std::vector<THelpPage> pages = ReadHelpSources(QStringLiteral(ZT_SOURCE_DIR "/help"));
  // A lower bound on the page count, since the loop below would pass without checking anything if
  // the list were empty.
  ASSERT_GT(pages.size(), 30u);
  // Past the contents, each page's title comes after the one before it.
  qsizetype at = text.indexOf(QLatin1String("Contents"));
  ASSERT_GE(at, 0);
  // The last page's title is the last line of the contents, so its first place after the word
  // "Contents" marks the end of that list. Without this step the loop would be satisfied by the
  // contents lines and never reach the pages.
  at = text.indexOf(pages.back().Title, at);
  for (const THelpPage& page : pages) {
    // Searching from at + 1 makes every title come strictly after the one before. A title that is
    // not found gives -1 and leaves at where it was, so the pages after it are still checked from
    // the last good place.
    const qsizetype found = text.indexOf(page.Title, at + 1);
    EXPECT_GT(found, at) << page.Title.toStdString();
    if (found > at) at = found;
  }
  EXPECT_TRUE(text.contains("Remember User name keeps your user name for the next time."));
}

// Runs the script over root and returns its output, one topic a line. It returns a value, so it
// can use only EXPECT checks: after a failure the caller still gets whatever was printed.
QStringList runTopicScript(const QString& root) {
  QProcess python;
  python.start("/usr/bin/python3", {QStringLiteral(ZT_SOURCE_DIR) + "/help/topics_in_code.py", root});
  EXPECT_TRUE(python.waitForFinished(60000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(HelpTopics, TheScriptFindsTopicsAsTheLauncherHandsThemOver) {
  TestTempDir dir;
  const QString root = QString::fromStdString(dir.path());
  writeFile(root + "/sections/x/window.cpp", R"(
void f() {
  ShowHelpTopic(QStringLiteral("Managing Contacts"));
  ShowHelpTopic("Pages\\Icon Library.html");  // ShowHelpTopic("In A Comment")
  ShowHelpTopic(topicOf(x));
  DynaMessOK(1, QStringLiteral("A, b"), QStringLiteral("Flag Markers"));
  DynaMessCustom2DontShow(flag, 1, "msg", "Password Protection", "&Yes", "&No");
  DynaMessYesNo(1, "no topic");
  link = QStringLiteral("zthelp://Expression Calculator");
  dialog.HelpTopic = QStringLiteral("Linking Items Selector");
  /* ShowHelpTopic("In A Block") */
}
QString SectionHelpTopic(int code) {
  switch (code) { case 1: return QStringLiteral("Introduction to Calendar"); }
  static const char* table[] = {"", "Introduction to Tasks"};
  return log(QStringLiteral("-goto"));
}
)");
  // Neither this test source nor the file under build/ may add a topic, so both names are missing
  // from the expected list.
  writeFile(root + "/sections/x/window_test.cpp", "ShowHelpTopic(\"Only A Test\");");
  writeFile(root + "/build/gen.cpp", "ShowHelpTopic(\"Generated\");");
  EXPECT_EQ(runTopicScript(root),
            (QStringList{"Expression Calculator", "Flag Markers", "Introduction to Calendar", "Introduction to Tasks",
                         "Linking Items Selector", "Managing Contacts", "Pages\\Icon Library", "Password Protection"}));
}

// Runs the reader's main form inside the test process on the viewer the build made. The program
// resources are set once for the suite, while ZENTAVO_HOME points to a fresh temporary folder for
// each test. Members are destroyed in reverse order, so environment_ goes before the folder whose
// path it was given.
class HelpViewer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseProgramResources(LectoriaArtwork()); }
  void SetUp() override { environment_.Set("ZENTAVO_HOME", home_.path()); }
  const QString viewer_ = QStringLiteral(ZT_BINARY_DIR) + "/bin/Help/zthelp";
  TestTempDir home_;
  ScopedEnvironment environment_;
};

TEST_F(HelpViewer, EveryTopicOfTheCodeOpensItsPage) {
  ASSERT_TRUE(QFileInfo(viewer_).isExecutable());
  ASSERT_TRUE(QFileInfo(TReaderLexicon::WordListFileName(viewer_)).isFile());
  ASSERT_TRUE(QFileInfo(TReaderLexicon::LexiconFileName(viewer_)).isFile());
  QStringList topics = runTopicScript(QStringLiteral(ZT_SOURCE_DIR));
  ASSERT_FALSE(topics.isEmpty());
  EXPECT_TRUE(topics.contains(CleanHelpTopic({})));  // the default topic "Welcome"

  // Started as the help launcher starts it.
  TMainReaderForm form({"-nosplash", "-goto", topics.first()}, viewer_);
  // Answers every dialog as accepted without showing it, so that none can wait for a user and
  // stall the test.
  form.PresentDialog = [](QDialog&) { return int(QDialog::Accepted); };
  form.resize(900, 620);
  form.show();
  // The lexicon has its entries only some time after the form is shown. Waiting here keeps events
  // running, and the search further down needs those entries.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Lexicon().EntryCount() > 0; }, 30000));
  EXPECT_EQ(form.windowTitle(), "Zentavo Help");
  EXPECT_TRUE(form.MainToolbar->isVisible());
  EXPECT_TRUE(form.cbInstantResults->isChecked());

  QStringList missing;
  for (const QString& topic : topics) {
    // The first topic was already given to the constructor, so its turn checks the start itself.
    // Sending it again would hide a start that opened the wrong page.
    if (topic != topics.first()) form.ActOnParameters({"-goto", topic}, false);  // a running viewer's hand-over
    const int node = form.FocusedNode();
    // The node is tested first because a negative one cannot index the notes. The title may differ
    // in case, but the page's text must start with the topic exactly as written, which holds
    // because HelpPageRtf puts the title first.
    const bool opened = node >= 0 && form.Book().nodes[size_t(node)].data.title.compare(topic, Qt::CaseInsensitive) == 0 &&
                        form.VisiblePanel() == form.PanelRVE && plainText(form.rv->document()).startsWith(topic);
    // Gathered rather than failed one by one, so a single message names every topic that lacks its
    // page.
    if (!opened) missing << topic;
  }
  EXPECT_TRUE(missing.isEmpty()) << "Topics without a page in help/pages: " << missing.join(", ").toStdString();
  // Every page of the book opens by its title as well, whatever its characters.
  for (int node = 0; node < int(form.Book().nodes.size()); ++node) {
    const QString title = form.Book().nodes[size_t(node)].data.title;
    // A title leads to one node only, because ReadHelpSources refuses two pages of the same title,
    // so the focused index can be compared with node itself.
    form.ActOnParameters({"-goto", title}, false);
    EXPECT_EQ(form.FocusedNode(), node) << title.toStdString();
  }

  // The lexicon answers the Search tab.
  form.SearchEdit->setText("calculation expression");
  form.RunSearch();
  // Has to be an ASSERT: front() on an empty result list is undefined.
  ASSERT_GE(form.ResultCount(), 1);
  EXPECT_EQ(form.SearchResults().front().Title, "Expression Calculator");

  form.ActOnParameters({"-goto", "Introduction to Contacts"}, false);
  // The image's save does not create folders, so the folder has to be there first.
  QDir().mkpath(QStringLiteral(ZT_BINARY_DIR) + "/screenshots");
  const QImage shot = form.grab().toImage();
  EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR) + "/screenshots/help_viewer.png"));
  EXPECT_EQ(form.Book().nodes[size_t(form.FocusedNode())].data.title, "Introduction to Contacts");
}

}  // namespace
