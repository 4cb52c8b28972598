// Tests of the text page: notes in RTF, in the native form (plain and
// block-compressed) and in a form this reader cannot show, zoom, links with
// anchors (also inside a table), document information, foreign controls, and
// screenshots of a text note at 100 and 200 percent. Books come from
// makebook.py; native pages are written with the rich-text layer itself.
#include "reader/window/reader_page.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/ebook/ebook_stream.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "reader/program/lectoria_artwork.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "reader/views/doodle_view.h"
#include "reader/window/main_reader_form.h"
#include "reader/window/annotation_marker.h"
#include "reader/window/page_controls.h"
#include "reader/window/reader_test_support.h"

namespace {

// Tests page loading and zoom directly, then the same pages inside a real main window. Helper
// functions write native pages with links, checkpoints, page breaks and controls; the fixture
// packs them with RTF and plain text into one book and opens it before each window test. Those
// tests address notes by row, so the order in which SetUp adds notes is part of what they rely on.
// Printing is checked by running pdfinfo and pdftotext on the files produced.
TEST(ReaderPage, ZoomedFontSizesAsATable) {
  struct Case {
    int size, zoom, zoomed;
  };
  // Covers the floor and the rounding: 10 at 30 gives 3 and 10 at 20 gives 2, both raised to 4,
  // while 10 at 50 gives 5 and stays. 9 at 110 is 9.9, cut to 9. There is no upper limit: 12 at
  // 1000 gives 120.
  const Case cases[] = {{10, 100, 10}, {10, 30, 4}, {10, 200, 20}, {10, 20, 4}, {10, 50, 5}, {9, 110, 9}, {12, 1000, 120}};
  for (const Case& c : cases) EXPECT_EQ(ZoomedFontSize(c.size, c.zoom), c.zoomed) << c.size << " " << c.zoom;
}

// Text pages take the page's named style sheet; pages that bring their own
// sheet (RTF, the native form) keep it.
TEST(ReaderPage, TextPagesTakeThePageStyleSheetAndOthersKeepTheirOwn) {
  const StyleSheet page = ReaderPageStyleSheet();
  QStringList textNames, paraNames;
  for (const TextStyle& style : page.textStyles) {
    textNames << style.name;
    EXPECT_EQ(style.fontName, QStringLiteral("Verdana"));
    EXPECT_TRUE(style.unicode);
  }
  for (const ParaStyle& style : page.paraStyles) paraNames << style.name;
  EXPECT_EQ(textNames, QStringList({"Normal text", "Heading", "Subheading", "Keywords", "Jump 1", "Jump 2"}));
  EXPECT_EQ(paraNames, QStringList({"Left", "Centered", "Right", "Fulljustify"}));
  // The indexes here and below follow the order of the names just checked: 2 is "Subheading", 4
  // and 5 are the jumps, and paragraph style 3 is "Fulljustify".
  EXPECT_TRUE(page.textStyles[2].bold);
  EXPECT_EQ(page.textStyles[2].color, TColor(0x800000));  // navy
  for (int link : {4, 5}) {
    EXPECT_TRUE(page.textStyles[size_t(link)].hyperlink);
    EXPECT_TRUE(page.textStyles[size_t(link)].underline);
    EXPECT_EQ(page.textStyles[size_t(link)].color, TColor(0xFF0000));  // blue
  }
  EXPECT_EQ(page.paraStyles[3].alignment, ParaAlignment::Justify);

  RichDocument own;
  // A font the page sheet does not use, so a native page that lost its own sheet would be noticed.
  own.style.textStyles[0].fontName = QStringLiteral("Courier New");
  own.items.addParagraph(QStringLiteral("own styles"), 0);
  struct Case {
    const char* name;
    int kind;
    QByteArray content;
    bool pageSheet;
  } cases[] = {
      {"text", 0, QByteArray("plain words\r\nsecond line"), true},
      {"empty", 0, QByteArray(), true},
      {"rtf", 35, QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0 rtf words}"), false},
      {"native", 0, saveRichNative(own), false},
  };
  for (const Case& c : cases) {
    zt::ebook::TNodeDataV4 note;
    // The text and native cases both have kind 0, so it is the data that has to tell them apart.
    note.contentKind = c.kind;
    note.content = c.content;
    RichDocument document;
    ASSERT_TRUE(LoadNotePage(note, document)) << c.name;
    EXPECT_EQ(document.style.textStyles == page.textStyles, c.pageSheet) << c.name;
    // The empty note loads successfully but has no text to look for.
    if (!c.content.isEmpty()) { EXPECT_FALSE(plainText(document).isEmpty()) << c.name; }
  }
}

// A long native page: a link to note 12 with the anchor "intro", filler, the
// checkpoint "intro" far down, then a table whose second row holds "deep".
QByteArray nativePage() {
  RichDocument document;
  TextStyle link = document.style.textStyles[0];
  link.hyperlink = true;
  link.underline = true;
  // The link style is added after the document's first style, giving it index 1, the number that
  // the jump below uses.
  document.style.textStyles.push_back(link);
  RichItem jump = RichItem::makeText(QStringLiteral("Go to twelve"), 1);
  // The tag carries the link's target; the visible text says nothing about it.
  jump.tag = QStringLiteral("plennick://id.12#intro");
  document.items.append(jump);
  // Eighty lines push the checkpoint below the first screen, so reaching it needs a real scroll.
  for (int i = 0; i < 80; ++i) document.items.addParagraph(QStringLiteral("Filler line %1 of the page.").arg(i), 0);
  RichItem target = RichItem::makeText(QStringLiteral("Here it starts."), 0);
  target.checkpoint = QStringLiteral("intro");
  document.items.append(target);
  // Text after the checkpoint matters as well: without enough of it the page could not scroll far
  // enough to bring the checkpoint to the top.
  for (int i = 0; i < 80; ++i) document.items.addParagraph(QStringLiteral("More filler %1.").arg(i), 0);
  RichItem table = RichItem::makeTable(2, 1);
  table.table->cell(0, 0).items.addParagraph(QStringLiteral("First cell"), 0);
  RichItem deep = RichItem::makeText(QStringLiteral("Deep cell"), 0);
  deep.checkpoint = QStringLiteral("deep");
  // Placed in a cell and not in the page's own items, so finding it means looking inside the
  // table.
  table.table->cell(1, 0).items.append(deep);
  document.items.append(std::move(table));
  for (int i = 0; i < 80; ++i) document.items.addParagraph(QStringLiteral("After the table %1.").arg(i), 0);
  // A control class that the reader shows as a placeholder, which
  // AForeignControlShowsItsPlaceholder looks for.
  RichItem foreign = RichItem::makeControl(QStringLiteral("TOleContainer"), QStringLiteral("Ole1"), 120, 40, {});
  document.items.append(std::move(foreign));
  return saveRichNative(document);
}

// Three paragraphs, the second and third after a page break.
QByteArray threePages() {
  RichDocument document;
  const char* texts[] = {"Alpha page text", "Beta page text", "Gamma page text"};
  for (int i = 0; i < 3; ++i) {
    const int index = document.items.addParagraph(QString::fromLatin1(texts[i]), 0);
    // The first paragraph gets no break, so two breaks make three pages and no empty one in front.
    if (i > 0) document.items.setPageBreak(index, true);
  }
  return saveRichNative(document);
}

// A stored document property: a 32-bit little-endian length, then the bytes.
QByteArray lengthPrefixed(const QByteArray& bytes) {
  QByteArray stored;
  const qint32 length = qint32(bytes.size());
  // Lowest byte first: a length of 300, 0x012C, is stored as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) stored.append(char((length >> (8 * i)) & 0xFF));
  return stored + bytes;
}

// A page with a doodle of 600 x 400 pixels in a 200 x 100 control and an
// embedded note holding a link to note 10.
QByteArray controlsPage() {
  RegisterReaderPageControls();
  QByteArray data;
  auto putInt = [&data](qint32 value) {
    for (int i = 0; i < 4; ++i) data.append(char((value >> (8 * i)) & 0xFF));
  };
  // The doodle data is width, height and then four bytes for each pixel: 8 + 600 x 400 x 4 =
  // 960008 bytes.
  putInt(600);
  putInt(400);
  for (int i = 0; i < 600 * 400; ++i) data.append("\x20\x40\xC0\xFF", 4);
  const float scale = 1.0f;
  // Takes the float's four bytes as they lie in memory, so the stored order is that of the machine
  // running the test.
  QByteArray scaleBytes(reinterpret_cast<const char*>(&scale), 4);
  RichDocument document;
  // A bullet from the window's small image list and an annotation marker.
  document.items.addParagraph(QStringLiteral("Marked:"), 0);
  // Picture 2 is the one that ImageListItemsAndAnAnnotationMarker replaces with a magenta square
  // before showing this page.
  document.items.append(RichItem::makeBullet(QStringLiteral("any list"), 2), false);
  RichDocument remark;
  TextStyle remarkLink = remark.style.textStyles[0];
  remarkLink.hyperlink = true;
  // Index 1 again, as the jump two lines down expects.
  remark.style.textStyles.push_back(remarkLink);
  remark.items.addParagraph(QStringLiteral("The annotation's own text."), 0);
  RichItem remarkJump = RichItem::makeText(QStringLiteral("to the start"), 1);
  remarkJump.tag = QStringLiteral("plennick://id.10");
  remark.items.append(remarkJump);
  const QByteArray remarkStored = lengthPrefixed(saveRichNative(remark));
  // The number 1 as four bytes, lowest first; the marker test expects picture 1 while the note is
  // closed.
  const QByteArray imageIndex("\x01\x00\x00\x00", 4);
  document.items.append(RichItem::makeControl(reader::kAnnotationClass, QStringLiteral("Annotate1"), 10, 16,
                                              {{QStringLiteral("TitleCaption"), QByteArray("Remark")},
                                               {QStringLiteral("ImageIndexOpen"), imageIndex},
                                               {reader::kAnnotationProperty, remarkStored}}),
                        false);
  document.items.addParagraph(QStringLiteral("A doodle:"), 0);
  // The control is smaller than the 600 x 400 picture, which leaves room for the drag in the
  // doodle test.
  document.items.append(RichItem::makeControl(kDoodleClass, QStringLiteral("Paint1"), 200, 100,
                                              {{QStringLiteral("Data"), data}, {QStringLiteral("Scale"), scaleBytes}}));
  RichDocument inner;
  TextStyle link = inner.style.textStyles[0];
  link.hyperlink = true;
  inner.style.textStyles.push_back(link);
  RichItem jump = RichItem::makeText(QStringLiteral("back to the start"), 1);
  // The target is the book's first note, so a click that reaches the window shows up as a move to
  // row 0.
  jump.tag = QStringLiteral("plennick://id.10");
  inner.items.append(jump);
  const QByteArray stored = lengthPrefixed(saveRichNative(inner));
  document.items.append(RichItem::makeControl(kEmbeddedNoteClass, QStringLiteral("Note1"), 200, 60,
                                              {{kEmbeddedNoteProperty, stored}}));
  return saveRichNative(document);
}

class ReaderPageWindow : public ::testing::Test {
 protected:
  // Runs once before the first test of this fixture, so the pictures are in place when a window is
  // built.
  static void SetUpTestSuite() { UseProgramResources(LectoriaArtwork()); }

  void SetUp() override {
    // Set before the window is created, so that anything reading the variable during construction
    // gets the temporary folder.
    environment_.Set("ZENTAVO_HOME", dir_.path() + "/home");
    // Notes go in with ids 10 to 16 in order at level 0, so row = id - 10: FocusNode(5) shows note
    // 15. Inserting a note in the middle would shift the rows that the tests use.
    QJsonArray notes;
    auto note = [](int id, const char* title) {
      return QJsonObject{{"level", 0}, {"id", id}, {"title", title}, {"kind", 2}};
    };
    QJsonObject rtf = note(10, "Rich");
    rtf["content_kind"] = 35;
    // RTF gives font sizes in half points, so \fs20 is size 10, the starting value in the zoom
    // test.
    rtf["content_text"] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello {\\b bold} world.\\par Second line.\\par}";
    notes << rtf;
    QJsonObject native = note(11, "Native");
    // Native pages are bytes and not text, so they travel through the JSON as hex.
    native["content_hex"] = QString::fromLatin1(nativePage().toHex());
    notes << native;
    QJsonObject packed = note(12, "Twelve");
    packed["content_kind"] = 25;
    packed["compress"] = true;
    // The same page as note 11, packed under kind 25, so both notes must show the same text.
    packed["content_hex"] = native["content_hex"];
    notes << packed;
    QJsonObject older = note(13, "Older");
    // Begins with the native mark but does not load as a native page, which leads LoadNotePage to
    // the notice.
    older["content_hex"] = QString::fromLatin1(QByteArray("-8 1 3\r\n0 0 0 0 0 0 older page\r\n").toHex());
    notes << older;
    QJsonObject sized = note(14, "Sized");
    // 1536 is 1.5 x 1024, giving an exact "1.5 kb" in the size text.
    sized["content_text"] = QString(1536, QLatin1Char('a'));
    notes << sized;
    QJsonObject three = note(15, "Three");
    three["content_hex"] = QString::fromLatin1(threePages().toHex());
    notes << three;
    QJsonObject controls = note(16, "Controls");
    controls["content_hex"] = QString::fromLatin1(controlsPage().toHex());
    notes << controls;
    // Kept so that the printing test can build a second book from the same notes.
    notes_ = notes;
    book_ = MakeLayoutBook(QString::fromStdString(dir_.path()), "pages.plp",
                           QJsonObject{{"start_id", 10}, {"title", "Pages"}, {"notes", notes}});
    form_ = std::make_unique<TMainReaderForm>(QStringList{book_}, QString());
    // Answers a dialog at once; a modal one would otherwise wait for a user and hang the run.
    form_->PresentDialog = [](QDialog&) { return int(QDialog::Accepted); };
    // A fixed size keeps the viewport small against the long native page, as the scrolling tests
    // need.
    form_->resize(900, 600);
    form_->show();
  }

  QString pageText() { return plainText(form_->rv->document()); }

  // Members are destroyed in reverse order, so the window goes first, then the environment
  // setting, and the folder holding the book last. Keep form_ at the end.
  TestTempDir dir_;
  ScopedEnvironment environment_;
  QJsonArray notes_;
  QString book_;
  std::unique_ptr<TMainReaderForm> form_;
};

TEST_F(ReaderPageWindow, EachContentKindShowsItsText) {
  // start_id 10 opens the book at row 0.
  ASSERT_EQ(form_->FocusedNode(), 0);
  EXPECT_TRUE(pageText().startsWith("Hello bold world.")) << pageText().toStdString();
  form_->FocusNode(1);
  EXPECT_TRUE(pageText().startsWith("Go to twelve")) << pageText().toStdString();
  form_->FocusNode(2);  // block-compressed
  EXPECT_TRUE(pageText().startsWith("Go to twelve")) << pageText().toStdString();
  form_->FocusNode(3);
  EXPECT_EQ(pageText().trimmed(), UnreadablePageNotice);
  // One item means that nothing of the unreadable page is left beside the notice.
  EXPECT_EQ(form_->rv->document().items.count(), 1);
}

TEST_F(ReaderPageWindow, ZoomSizesEveryTextStyle) {
  const int normal = form_->rv->document().style.textStyles[0].size;
  // The sizes below are worked out from this 10, so the test stops here if it differs.
  ASSERT_EQ(normal, 10);
  form_->SetZoom(30);
  EXPECT_EQ(form_->rv->document().style.textStyles[0].size, 4);
  // Expects 20 and not 8: zoom starts from the note's own size 10, not from the 4 that the 30
  // percent step left.
  form_->SetZoom(200);
  EXPECT_EQ(form_->rv->document().style.textStyles[0].size, 20);
  EXPECT_EQ(form_->FocusedNode(), 0);
  EXPECT_EQ(form_->History().Entries().size(), 1u);  // showing again is no new entry
}

TEST_F(ReaderPageWindow, IdLinksWithAnAnchorScrollItsCheckpointToTheTop) {
  // Starts on a different note, so the link has to change the note and then scroll.
  form_->FocusNode(1);
  form_->GoToLink("plennick://id.12#intro");
  EXPECT_EQ(form_->FocusedNode(), 2);
  const std::optional<int> intro = form_->rv->checkpointY("intro");
  ASSERT_TRUE(intro);
  // Without this, a checkpoint at 0 would let the next check pass on a page that never moved.
  EXPECT_GT(*intro, 0);
  EXPECT_EQ(form_->rv->scrollY(), *intro);
  ASSERT_TRUE(form_->ScrollToCheckpoint("deep"));  // inside a table
  EXPECT_EQ(form_->rv->scrollY(), *form_->rv->checkpointY("deep"));
  EXPECT_GT(form_->rv->scrollY(), *intro);
  // An unknown name is reported as false.
  EXPECT_FALSE(form_->ScrollToCheckpoint("nowhere"));

  // A bookmark keeps the page's place and goes back to it.
  form_->AddBookmark();
  const int place = form_->rv->scrollY();
  form_->PageTop();
  EXPECT_EQ(form_->rv->scrollY(), 0);
  // The bookmark just added is the last in the list.
  form_->FollowBookmark(int(form_->Bookmarks().Items.size()) - 1);
  EXPECT_EQ(form_->rv->scrollY(), place);
  form_->PageDown();
  EXPECT_GT(form_->rv->scrollY(), place);
  form_->PageBottom();
  const int bottom = form_->rv->scrollY();
  // At the bottom a further page down must leave the offset as it was.
  form_->PageDown();
  EXPECT_EQ(form_->rv->scrollY(), bottom);
}

TEST_F(ReaderPageWindow, DocumentInformationCountsThePage) {
  TEB_NoteInfoForm::Figures figures = form_->DocumentFigures();
  // Two lines, although the bold word splits the first into several text items; the items that
  // continue a line do not count.
  EXPECT_EQ(figures.Paragraphs, 2);
  // The words are Hello, bold, world., Second and line.
  EXPECT_EQ(figures.Words, 5);
  EXPECT_EQ(figures.Hyperlinks, 0);
  form_->FocusNode(1);
  // The native page has one text item in the link style, the jump at its start.
  EXPECT_EQ(form_->DocumentFigures().Hyperlinks, 1);
  form_->FocusNode(4);
  figures = form_->DocumentFigures();
  EXPECT_EQ(figures.Size, 1536);
  EXPECT_EQ(NoteSizeText(figures.Size), "1.5 kb (1536 bytes )");
  // The note is a single run of ASCII letters, so characters and stored bytes agree.
  EXPECT_EQ(figures.Characters, 1536);
}

TEST_F(ReaderPageWindow, AForeignControlShowsItsPlaceholder) {
  form_->FocusNode(1);
  // Lets pending events run before the page's child widgets are searched.
  QApplication::processEvents();
  bool found = false;
  for (QLabel* label : form_->rv->findChildren<QLabel*>())
    found = found || label->text() == "This content cannot be shown.";
  EXPECT_TRUE(found);
}

QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // EXPECT and not ASSERT, because ASSERT may be used only in functions returning void. A program
  // that is not installed fails here and gives empty output.
  EXPECT_TRUE(process.waitForFinished(60000));
  return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(ReaderPageWindow, PrintingAThreePageNoteToPdf) {
  form_->FocusNode(5);
  EXPECT_EQ(form_->PrintPageCount(), 3);
  const QString pdf = QString::fromStdString(dir_.path()) + "/three.pdf";
  {
    // The inner block ends the printer's life before pdfinfo opens the file.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(form_->PrintPage(printer));
  }
  // The line end after the 3 keeps a count such as 30 from passing.
  EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+3\\n")));
  // The "-" sends the text to standard output, which is what run collects.
  const QString text = run("pdftotext", {pdf, "-"});
  for (const char* page : {"Alpha page text", "Beta page text", "Gamma page text"})
    EXPECT_TRUE(text.contains(page)) << page;
  // Pages 2 to 3 only.
  const QString part = QString::fromStdString(dir_.path()) + "/part.pdf";
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part);
    // Both ends of the range are included, so 2 to 3 gives two pages.
    ASSERT_TRUE(form_->PrintPage(printer, 2, 3));
  }
  EXPECT_TRUE(run("pdfinfo", {part}).contains(QRegularExpression("Pages:\\s+2\\n")));
  QJsonArray notes = notes_;
  // Added at the end, so note 15 keeps row 5 in the second book.
  notes << QJsonObject{{"level", 0}, {"id", 20}, {"title", "Picture"}, {"kind", 3}};
  // Destroys the first window before the second is opened.
  form_.reset();

  // A book that switches printing off has nothing to print.
  const QString closed = MakeLayoutBook(QString::fromStdString(dir_.path()), "closed.plp",
                                        QJsonObject{{"start_id", 15}, {"switches", QJsonArray{1, 1, 1, 0, 1, 1, 1, 1}},
                                                    {"notes", notes}});
  TMainReaderForm form({closed}, QString());
  form.PresentDialog = [](QDialog&) { return int(QDialog::Accepted); };
  form.show();
  ASSERT_EQ(form.FocusedNode(), 5);
  // The same note gave 3 in the first book, so the 0 comes from the book's switch and not from the
  // page.
  EXPECT_EQ(form.PrintPageCount(), 0);
  bool asked = false;
  // Records whether the print question was asked; returning nothing would cancel the print in any
  // case.
  form.AskPrint = [&](QPrinter&, int) -> std::optional<TMainReaderForm::TPrintRequest> {
    asked = true;
    return std::nullopt;
  };
  // Called directly, since the action is hidden in this book; the command itself has to refuse.
  form.PrintCommand();
  EXPECT_FALSE(asked);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(dir_.path()) + "/none.pdf");
  EXPECT_FALSE(form.PrintPage(printer));
  EXPECT_TRUE(form.actPrint->isVisible() == false);
}

// "Printer Setup" sets up the printer that "Print Current Page" then prints
// on: a page turned to landscape there comes out landscape, as pdfinfo reads
// the file, and stays so for the next print.
TEST_F(ReaderPageWindow, PrinterSetupChoicesReachThePrintedPages) {
  form_->FocusNode(5);
  form_->PresentDialog = [](QDialog& dialog) {
    auto* setup = qobject_cast<QPageSetupDialog*>(&dialog);
    // Any dialog other than the page setup is turned down, so an unexpected one cannot pass for a
    // success.
    if (!setup) return int(QDialog::Rejected);
    setup->printer()->setPageOrientation(QPageLayout::Landscape);  // what the user picks there
    return int(QDialog::Accepted);
  };
  form_->actPrinterSetup->trigger();
  const QString folder = QString::fromStdString(dir_.path());
  QString pdf;
  std::vector<int> offeredPages;
  // Takes the place of the print dialog. pdf is captured by reference, so each round of the loop
  // below prints to its own file, while the orientation is left as the setup step set it.
  form_->AskPrint = [&](QPrinter& printer, int pages) -> std::optional<TMainReaderForm::TPrintRequest> {
    offeredPages.push_back(pages);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return TMainReaderForm::TPrintRequest{};
  };
  // Captures width and height in points from pdfinfo's page size line.
  const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
  // The second round shows that the orientation outlives the first print.
  for (const char* name : {"/first.pdf", "/second.pdf"}) {
    pdf = folder + QLatin1String(name);
    form_->actPrint->trigger();
    const QRegularExpressionMatch match = size.match(run("pdfinfo", {pdf}));
    ASSERT_TRUE(match.hasMatch()) << name;
    // Wider than high means landscape, whatever the paper size.
    EXPECT_GT(match.captured(1).toDouble(), match.captured(2).toDouble()) << name << ": not landscape";
  }
  // One question for each print.
  EXPECT_EQ(offeredPages.size(), 2u);
}

TEST_F(ReaderPageWindow, AutoScrollReachesTheBottomAndMovesOnOnlyAfterTwoSeconds) {
  qint64 now = 100;
  // Reads now by reference, so assigning to it moves the window's clock without waiting.
  form_->Clock = [&now] { return now; };
  form_->FocusNode(1);
  // The speed is the number of pixels moved in one tick, as the first tick below shows.
  form_->SetAutoScroll(32);
  EXPECT_TRUE(form_->AutoScrolling());
  EXPECT_TRUE(form_->SpeedActions[5]->isChecked());
  // The furthest the page can scroll: document height less the visible height.
  const int bottom = form_->rv->documentHeight() - form_->rv->viewport()->height();
  ASSERT_GT(bottom, 0);
  form_->AutoScrollTick();
  EXPECT_EQ(form_->rv->scrollY(), 32);
  // The tick limit ends the loop even if scrolling gets stuck, and the check after it then fails
  // instead of hanging.
  for (int tick = 0; tick < 10000 && form_->rv->scrollY() < bottom; ++tick) form_->AutoScrollTick();
  EXPECT_GE(form_->rv->scrollY(), bottom);
  now = 102;  // 2 seconds: not yet
  form_->AutoScrollTick();
  EXPECT_EQ(form_->FocusedNode(), 1);
  // The bottom was reached at 100. At 102 exactly two seconds have passed and the note stays; at
  // 103 it is three, more than two, and the next note comes.
  now = 103;
  form_->AutoScrollTick();
  EXPECT_EQ(form_->FocusedNode(), 2);
  EXPECT_TRUE(form_->AutoScrolling());  // it goes on through the notes
  form_->LastNote();
  form_->NextNote();  // no next note: auto scroll stops
  EXPECT_FALSE(form_->AutoScrolling());

  // Mouse-move scrolling by thirds.
  form_->FocusNode(1);
  form_->SetMouseMoveScrolling(true);
  const int height = form_->rv->viewport()->height();
  // Two pixels above the lower edge lies in the bottom third and scrolls down at 1; the middle
  // third stops, and y = 1 in the top third scrolls up at -1.
  form_->PageMouseMove(height - 2);
  EXPECT_EQ(form_->AutoScrollSpeed(), 1);
  form_->PageMouseMove(height / 2);
  EXPECT_FALSE(form_->AutoScrolling());
  form_->PageMouseMove(1);
  EXPECT_EQ(form_->AutoScrollSpeed(), -1);
  form_->SetMouseMoveScrolling(false);
  EXPECT_FALSE(form_->AutoScrolling());
}

TEST_F(ReaderPageWindow, ADoodleInAPagePansAndAnEmbeddedNoteIsReadOnly) {
  form_->FocusNode(6);
  QApplication::processEvents();
  // The views carry no meta-object of their own: found by their C++ type.
  auto childrenOf = [this]<typename T>(T*) {
    // The pointer argument merely selects the type T and is never read, which is why callers may
    // pass a null pointer.
    std::vector<T*> found;
    for (QWidget* child : form_->rv->findChildren<QWidget*>())
      if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    return found;
  };
  const auto doodles = childrenOf(static_cast<reader::TVelmPaint*>(nullptr));
  ASSERT_EQ(doodles.size(), 1u);
  reader::TVelmPaint* doodle = doodles.front();
  EXPECT_EQ(doodle->Bitmap().size(), QSize(600, 400));
  const int before = doodle->Layout().OffsetX();
  QTest::mousePress(doodle, Qt::LeftButton, {}, QPoint(100, 50));
  // A move names no changed button but does list the left one as held, which is what makes it a
  // drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), doodle->mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(doodle, &move);
  QTest::mouseRelease(doodle, Qt::LeftButton, {}, QPoint(40, 30));
  // The mouse went from x = 100 to x = 40, a change of -60.
  EXPECT_EQ(doodle->Layout().OffsetX(), before - 60);  // the picture follows the mouse

  const auto notes = childrenOf(static_cast<TVelmRVE*>(nullptr));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes.front()->isReadOnly());
  // Stops the test if no handler is set, since the next line calls it.
  ASSERT_TRUE(notes.front()->onJump);
  notes.front()->onJump("plennick://id.10", ItemHit{});
  // Note 10 is row 0, so the click inside the embedded note moved the main window.
  EXPECT_EQ(form_->FocusedNode(), 0);
}

// Image-list items show the window's small image list; an annotation marker
// shows the window's annotation pictures and opens its read-only note, whose
// link clicks go to the window.
TEST_F(ReaderPageWindow, ImageListItemsAndAnAnnotationMarker) {
  // ImageList3 picture 2 becomes a magenta square.
  QImage square(12, 12, QImage::Format_ARGB32);
  square.fill(QColor(255, 0, 255));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  square.save(&buffer, "PNG");
  ASSERT_EQ(form_->ImageList3->Count(), 16);  // the program's pictures
  form_->ImageList3->Clear();
  // Empty data fills places 0 and 1 so that the square lands at 2, the number the bullet asks for.
  // This comes before row 6 is shown, so the page is built with the new list.
  for (int i = 0; i < 3; ++i) form_->ImageList3->AddPngStream(i == 2 ? png : QByteArray());
  form_->FocusNode(6);
  QApplication::processEvents();
  const QImage shot = form_->rv->viewport()->grab().toImage();
  int magenta = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixelColor(x, y) == QColor(255, 0, 255)) ++magenta;
  // The square has 12 x 12 = 144 pixels; more are accepted, as a scaled display draws it larger.
  EXPECT_GE(magenta, 12 * 12);

  reader::TVelmRVAnnotate* marker = nullptr;
  for (QWidget* child : form_->rv->findChildren<QWidget*>())
    if (auto* found = dynamic_cast<reader::TVelmRVAnnotate*>(child)) marker = found;
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->size(), QSize(10, 16));
  // Compares pointers: the marker uses the window's own lists and not copies.
  EXPECT_EQ(marker->Images16, form_->AnnotationImages);
  EXPECT_EQ(marker->ImagesSmall, form_->AnnotationImagesSmall);
  EXPECT_EQ(form_->AnnotationImages->Count(), 20);
  EXPECT_EQ(marker->TitleCaption(), QStringLiteral("Remark"));
  EXPECT_EQ(marker->ShownImageIndex(), 1);
  EXPECT_FALSE(marker->IsOpen());

  // The middle of the 10 x 16 marker.
  QTest::mouseClick(marker, Qt::LeftButton, {}, QPoint(5, 8));
  ASSERT_TRUE(marker->IsOpen());
  // Closed it showed 1; opening changes the picture to 11.
  EXPECT_EQ(marker->ShownImageIndex(), 11);
  ASSERT_NE(marker->Popup(), nullptr);
  EXPECT_TRUE(marker->Popup()->isVisible());
  EXPECT_EQ(marker->Popup()->size(), QSize(200, 200));
  ASSERT_NE(marker->Editor(), nullptr);
  EXPECT_TRUE(marker->Editor()->isReadOnly());
  EXPECT_TRUE(plainText(marker->Editor()->document()).startsWith(QStringLiteral("The annotation's own text.")));
  // Differs from the 200 x 200 it first opened with, so the check after reopening can tell a kept
  // size from the starting one.
  marker->Popup()->resize(240, 180);
  marker->Click();
  EXPECT_FALSE(marker->IsOpen());
  EXPECT_FALSE(marker->Popup()->isVisible());
  marker->Click();
  EXPECT_EQ(marker->Popup()->size(), QSize(240, 180));  // the size it was closed with

  ASSERT_TRUE(marker->Editor()->onJump);
  marker->Editor()->onJump("plennick://id.10", ItemHit{});
  EXPECT_EQ(form_->FocusedNode(), 0);
}

TEST(ReaderPage, AnnotationHintTextIsTrimmedWrappedAndEnded) {
  EXPECT_EQ(reader::AnnotationHintText(QStringLiteral("  short note \r\n")), QStringLiteral("short note..."));
  // 30 x 5 + 5 = 155 characters, below the 250 kept in the last check, so this text is wrapped but
  // not cut.
  const QString words = QStringLiteral("word ").repeated(30) + QStringLiteral("a-b.c");
  const QString hint = reader::AnnotationHintText(words);
  ASSERT_TRUE(hint.endsWith(QStringLiteral("...")));
  // Takes off the three closing dots first, as they would count towards the last line's length.
  const QStringList lines = hint.chopped(3).split(QLatin1Char('\n'));
  EXPECT_GT(lines.size(), 2);
  for (const QString& line : lines) EXPECT_LE(line.size(), 50) << line.toStdString();
  // Joining the lines without a separator gives back the text, so wrapping adds line breaks and
  // drops no space or letter.
  EXPECT_EQ(lines.join(QString()), words.trimmed());
  const QString unbroken(300, QLatin1Char('x'));
  // A text of 300 letters with no place to break is cut to 250 and gets no line break, even though
  // that is longer than 50.
  EXPECT_EQ(reader::AnnotationHintText(unbroken), QString(250, QLatin1Char('x')) + QStringLiteral("..."));
}

TEST_F(ReaderPageWindow, Screenshots) {
  const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
  // Creates missing parent folders too and accepts a folder that already exists.
  QDir().mkpath(folder);
  QApplication::processEvents();
  // Checks that the picture could be saved; its content is not compared with anything.
  EXPECT_TRUE(form_->grab().save(folder + "/reader_page_100.png"));
  form_->SetZoom(200);
  // Lets the changes from the zoom be handled before the window is grabbed again.
  QApplication::processEvents();
  EXPECT_TRUE(form_->grab().save(folder + "/reader_page_200.png"));
}

}  // namespace
