// Tests of the reader's main window, offscreen, on books written by
// makebook.py: the contents tree (titles, pictures, row colours, fonts), the
// start note, the note password gate, the page panels for each kind, the
// status and navigation, links, history and bookmarks. Screenshots of the
// window with a notebook and with an image note go to build/screenshots/.
#include "reader/window/main_reader_form.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/ebook/appended_book.h"
#include "foundation/launch/launch_test_support.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "reader/program/lectoria_artwork.h"
#include "reader/views/board_view.h"
#include "reader/window/book_tree_model.h"
#include "reader/window/reader_test_support.h"
#include "foundation/controls/splitter.h"
#include "platform/richwrappers/rich_view_wrapper.h"

#include <QAction>
#include <QLineEdit>
#include <QTabBar>
#include <QToolBar>

namespace {

// Written as 0xAARRGGBB with full alpha, so the values compare directly with what QImage::pixel
// returns. Both are above the largest int (0xFFFF0000 is 4294901760), which is why the book
// layouts pass them on as double, where they stay exact.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00C000u;
// Red is in the low byte here: FF, FF, C0 from the low end is light yellow, while read as 0xRRGGBB
// it would be a light cyan. The tree test therefore converts it with ToQColor before comparing.
constexpr int kRowColor = 0x00C0FFFF;  // light yellow, above 200

// The window book: a notebook with a note, pictures and doodles, a protected
// note, a drawing and a last note. Node positions in brackets.
QJsonObject windowBook() {
  QJsonArray notes;
  // The arguments are level, note id, title and kind. The tests below tie the kinds to panels: 0
  // notebook, 2 text, 3 picture, 4 doodle, 5 drawing. A level 1 note belongs to the level 0 note
  // before it, so this chapter owns nodes 1 to 5.
  QJsonObject chapter = note(0, 1, "Chapter One", 0);  // [0]
  chapter["row_color"] = kRowColor;
  notes << chapter;
  QJsonObject intro = note(1, 10, "Intro", 2);  // [1]
  intro["font_name"] = "DejaVu Serif";
  intro["font_size"] = 12;
  // The first three entries are bold, italic and underline; the tree test expects the first and
  // third to be set and the second not.
  intro["style"] = QJsonArray{1, 0, 1, 0};
  intro["cell_left"] = 30;
  intro["cell_top"] = 40;
  intro["content_text"] = "hello";
  notes << intro;
  QJsonObject picture = note(1, 11, "Picture", 3);  // [2]
  picture["picture_type"] = 102;
  // Width, height and colour of the note's page. The separate picture_png below has another size,
  // so a panel showing 40 x 30 proves that the content was taken.
  picture["content_png"] = QJsonArray{40, 30, double(kRed)};
  picture["picture_png"] = QJsonArray{20, 10, 255};
  notes << picture;
  QJsonObject doodle = note(1, 13, "Doodle", 4);  // [3]
  doodle["content_png"] = QJsonArray{50, 20, double(kGreen)};
  notes << doodle;
  // No content at all: the panel is expected to show a transparent 400 x 400 bitmap for it.
  notes << note(1, 14, "Blank doodle", 4);  // [4]
  QJsonObject odd = note(1, 15, "Odd picture", 3);  // [5]
  // The bytes are a good PNG, but 104 is a type the reader does not decode, so the note must end
  // up with an empty picture.
  odd["picture_type"] = 104;
  odd["content_png"] = QJsonArray{10, 10, double(kRed)};
  notes << odd;
  QJsonObject twelve = note(0, 12, "Twelve", 2);  // [6]
  twelve["password"] = "secret";
  notes << twelve;
  notes << note(0, 16, "Drawing", 5);  // [7]
  // A title outside ASCII, used to check that link lookup ignores case for Cyrillic letters as
  // well.
  notes << note(0, 17, "\u0417\u0430\u043a\u043b\u044e\u0447\u0435\u043d\u0438\u0435", 2);  // [8]
  // start_id is a note id, not a node position: 10 is Intro at node 1. The bookmark likewise names
  // its note by id, 17 being the last note at node 8.
  return QJsonObject{{"start_id", 10}, {"title", "Window Book"}, {"notes", notes},
                     {"bookmarks", QJsonArray{QJsonArray{2, 17, "Book mark", 0}}}};
}

// Fixture that gives each test its own folder with a fresh window book in it. Windows opened
// through open() have their password prompts and modal dialogs answered in code, and what was
// asked or shown is collected in captions and dialogs for the test to compare.
class ReaderWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseProgramResources(LectoriaArtwork()); }

  void SetUp() override {
    // Settings and bookmark files are written below this folder, so tests neither read nor change
    // the user's own. It has to be set before a window is made, because the constructor already
    // reads the settings.
    environment_.Set("ZENTAVO_HOME", dir_.path() + "/home");
    QDir().mkpath(QString::fromStdString(dir_.path()) + "/home");
    book_ = makeBook("window.plp", windowBook());
  }

  QString makeBook(const QString& name, const QJsonObject& layout) {
    return MakeLayoutBook(QString::fromStdString(dir_.path()), name, layout);
  }

  // Starts a window with book as the first program parameter, followed by more; a switch may stand
  // in the book's place. Without an answer function a password prompt counts as cancelled. The
  // callbacks capture the fixture, so the window must not outlive the test.
  std::unique_ptr<TMainReaderForm> open(const QString& book, std::function<std::optional<QString>()> answer = {},
                                        const QStringList& more = {}, const QString& program = {}) {
    auto form = std::make_unique<TMainReaderForm>(QStringList{book} + more, program);
    // The constructor has already opened the book by now, so these replacements only serve prompts
    // and dialogs that come later. They are in place before show(), because the first show sets
    // off further start steps.
    form->PresentDialog = [this](QDialog& dialog) {
      dialogs << dialog.windowTitle();
      // Answers without running the dialog; an exec() here would block the test for good.
      return int(QDialog::Accepted);
    };
    form->AskPassword = [this, answer](const QString& caption) -> std::optional<QString> {
      captions << caption;
      return answer ? answer() : std::nullopt;
    };
    // Replaces whatever bounds the constructor restored from saved settings, so the tests start
    // from one known size.
    form->resize(900, 600);
    form->show();
    return form;
  }

  QStringList captions;  // password prompts, in order
  QStringList dialogs;   // modal dialogs shown, by title
  TestTempDir dir_;
  ScopedEnvironment environment_;
  QString book_;
};

TEST_F(ReaderWindow, TreeShowsTitlesPicturesRowColoursAndFontsAndSelectsTheStartNote) {
  auto form = open(book_);
  TBookTreeModel* model = form->TreeModel;
  ASSERT_EQ(form->Book().nodes.size(), 9u);
  EXPECT_EQ(form->FocusedNode(), 1);  // the start note
  EXPECT_TRUE(form->vst->selectionModel()->isSelected(model->IndexOf(1)));
  EXPECT_EQ(form->VisiblePanel(), form->PanelRVE);
  // Only the text notes count: nodes 1, 6 and 8 of the nine. Intro is the first of them, which is
  // also why First and Previous are disabled below.
  EXPECT_EQ(form->RzPanel1->text(), "1 of 3");
  EXPECT_FALSE(form->MMButton9->isEnabled());
  EXPECT_FALSE(form->MMButton12->isEnabled());
  EXPECT_TRUE(form->MMButton11->isEnabled());
  EXPECT_TRUE(form->MMButton10->isEnabled());
  // The level 0 nodes 0, 6, 7 and 8; the other five are rows under the chapter.
  EXPECT_EQ(model->rowCount(), 4);
  const QModelIndex chapter = model->IndexOf(0);
  EXPECT_EQ(chapter.data().toString(), "Chapter One");
  EXPECT_EQ(model->rowCount(chapter), 5);
  EXPECT_EQ(model->ImageIndexOf(0), 8);  // an expanded notebook with children: + 8
  form->vst->collapse(chapter);
  EXPECT_EQ(model->ImageIndexOf(0), 0);
  EXPECT_EQ(form->FocusedNode(), 0);  // collapsed while another row had the focus
  form->vst->expand(chapter);
  EXPECT_EQ(model->ImageIndexOf(1), 16);
  EXPECT_EQ(form->TreeIcons->Count(), 187);
  EXPECT_FALSE(chapter.data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_EQ(chapter.data(Qt::BackgroundRole).value<QColor>(), ToQColor(TColor(kRowColor)));
  // A note without a row colour gives no background at all, which leaves the row to the tree's own
  // painting.
  EXPECT_FALSE(model->IndexOf(1).data(Qt::BackgroundRole).isValid());
  const QFont intro = model->IndexOf(1).data(Qt::FontRole).value<QFont>();
  EXPECT_EQ(intro.family(), "DejaVu Serif");
  EXPECT_EQ(intro.pointSize(), 12);
  EXPECT_TRUE(intro.bold());
  EXPECT_TRUE(intro.underline());
  EXPECT_FALSE(intro.italic());
  EXPECT_EQ(model->IndexOf(8).data().toString(), QString::fromUtf8("\u0417\u0430\u043a\u043b\u044e\u0447\u0435\u043d\u0438\u0435"));
  EXPECT_FALSE(model->flags(chapter) & Qt::ItemIsDragEnabled);
  EXPECT_GE(form->vst->visualRect(model->IndexOf(1)).height(), 18);


  // Incremental search compares the start of the titles without case.
  form->vst->setFocus();
  form->vst->keyboardSearch("dra");
  EXPECT_EQ(form->FocusedNode(), 7);
}

TEST_F(ReaderWindow, AProtectedNoteAsksOnceAndARefusedPasswordHidesThePage) {
  {
    auto form = open(book_, [] { return QStringLiteral("secret"); });
    form->FocusNode(6);
    EXPECT_EQ(captions, QStringList{"Velm vUdov Avavav - Password"});
    EXPECT_EQ(form->VisiblePanel(), form->PanelRVE);
    EXPECT_EQ(form->RzPanel1->text(), "2 of 3");
    form->FocusNode(2);
    form->FocusNode(6);
    EXPECT_EQ(captions.size(), 1);  // remembered
    EXPECT_EQ(form->VisiblePanel(), form->PanelRVE);
  }
  captions.clear();
  // The first answer is a wrong password, the second a cancelled prompt. Both hide the page, but
  // only the wrong password brings up a message.
  for (const std::optional<QString>& answer : {std::optional<QString>("wrong"), std::optional<QString>()}) {
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
      messages << dialog.MessageLabel->text();
      return mrYesSlot;
    });
    // A new window for each answer, so that nothing remembered from an earlier prompt can let the
    // note through.
    auto form = open(book_, [answer] { return answer; });
    // Shows a picture first: the null panel further down then proves that the refusal took a
    // visible page away, and not merely that none had been shown.
    form->FocusNode(2);
    ASSERT_EQ(form->VisiblePanel(), form->PanelImage);
    form->FocusNode(6);
    EXPECT_EQ(form->FocusedNode(), 6);  // the focus moved
    EXPECT_EQ(form->VisiblePanel(), nullptr);
    EXPECT_EQ(messages, answer ? QStringList{"The password you entered was incorrect."} : QStringList{});
    // The status follows the focused note even though its page stays hidden.
    EXPECT_EQ(form->RzPanel1->text(), "2 of 3");
  }
}

TEST_F(ReaderWindow, EachKindShowsItsPanel) {
  auto form = open(book_);
  form->FocusNode(0);
  ASSERT_EQ(form->VisiblePanel(), form->PanelNotebook);
  // One cell for each child of the notebook, in node order, so cell i belongs to node i + 1.
  ASSERT_EQ(form->Board->Cells.size(), 5u);
  EXPECT_EQ(form->Board->Cells[0]->InternalId, 10);
  EXPECT_EQ(form->Board->Cells[0]->Left, 30);
  EXPECT_EQ(form->Board->Cells[0]->Top, 40);
  EXPECT_EQ(form->Board->Cells[0]->TitleText, "Intro");
  EXPECT_EQ(form->RzPanel1->text(), "0 of 3");

  // A cell chosen on the board focuses its note in the tree.
  form->Board->FocusedCell = form->Board->Cells[1].get();
  form->SelectCellNote();
  EXPECT_EQ(form->FocusedNode(), 2);

  struct Case {
    int node;
    QSize size;
    uint32_t pixel;  // at the centre; 0 for a transparent or empty picture
  };
  // The order matters for the last two. Node 5 follows the 400 x 400 doodle, and ShowPicture
  // leaves its bitmap alone for an undecoded type, so an empty result shows that the earlier
  // picture was cleared between notes.
  const Case cases[] = {{2, {40, 30}, kRed}, {3, {50, 20}, kGreen}, {4, {400, 400}, 0}, {5, {0, 0}, 0}};
  for (const Case& c : cases) {
    form->FocusNode(c.node);
    EXPECT_EQ(form->VisiblePanel(), form->PanelImage) << c.node;
    const QImage& bitmap = form->ivDoodle->Bitmap;
    EXPECT_EQ(bitmap.size(), c.size) << c.node;
    if (!bitmap.isNull()) { EXPECT_EQ(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2), c.pixel) << c.node; }
  }
  form->FocusNode(7);
  EXPECT_EQ(form->VisiblePanel(), form->PanelDrawing);
}

TEST_F(ReaderWindow, PicturesDecodeByTypeOnly) {
  QImage red(3, 2, QImage::Format_ARGB32);
  red.fill(QColor(kRed));
  QByteArray png, bmp;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
  }
  {
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "BMP");
  }
  struct Case {
    int type;
    QByteArray bytes;
    bool shown;
  };
  // The type code alone picks the decoder: PNG bytes pass as 102 but fail as 101, although they
  // are a valid picture. Empty and damaged data fail under the right code too.
  const Case cases[] = {{102, png, true}, {100, bmp, true}, {101, png, false}, {111, png, false},
                        {104, png, false}, {102, QByteArray(), false}, {102, "not a picture", false}};
  for (const Case& c : cases) {
    // Starts out null in each round, so a bitmap that is still null afterwards means ShowPicture
    // did not touch it.
    QImage bitmap;
    TMainReaderForm::ShowPicture(c.type, c.bytes, bitmap);
    EXPECT_EQ(!bitmap.isNull(), c.shown) << c.type;
    if (c.shown) { EXPECT_EQ(bitmap.pixel(1, 1), kRed); }
  }
}

TEST_F(ReaderWindow, NavigationMovesBetweenNotesAndStopsAtTheEnds) {
  auto form = open(book_, [] { return QStringLiteral("secret"); });
  // Goes from node 1 straight to node 6, passing over the pictures and doodles between them. Node
  // 6 asks for its password, hence the answer given to open().
  form->NextNote();
  EXPECT_EQ(form->FocusedNode(), 6);
  EXPECT_EQ(form->RzPanel1->text(), "2 of 3");
  EXPECT_TRUE(form->MMButton9->isEnabled());
  form->LastNote();
  EXPECT_EQ(form->FocusedNode(), 8);
  EXPECT_EQ(form->RzPanel1->text(), "3 of 3");
  EXPECT_FALSE(form->MMButton11->isEnabled());
  EXPECT_FALSE(form->MMButton10->isEnabled());
  form->NextNote();  // on the last note nothing moves
  EXPECT_EQ(form->FocusedNode(), 8);
  form->PreviousNote();
  EXPECT_EQ(form->FocusedNode(), 6);
  form->FirstNote();
  EXPECT_EQ(form->FocusedNode(), 1);
  // The space key in the page reads on.
  QTest::keyClick(form->rv, Qt::Key_Space);
  EXPECT_EQ(form->FocusedNode(), 6);
  // A collapsed notebook that is not focused takes the focus.
  form->vst->collapse(form->TreeModel->IndexOf(0));
  EXPECT_EQ(form->FocusedNode(), 0);
}

TEST_F(ReaderWindow, LinksGoToNotesByIdAndTitleAndOtherLinksLeave) {
  // Stands in for the desktop, so that links leaving the reader are recorded as calls and can be
  // read back with WaitForCalls.
  PrivateDesktop desktop;
  ASSERT_TRUE(desktop.ready);
  QStringList messages;
  TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
    messages << dialog.MessageLabel->text();
    return mrYesSlot;
  });
  auto form = open(book_, [] { return QStringLiteral("secret"); });
  // Checks several rules at once: surrounding blanks are dropped, the scheme and "ID." are matched
  // without case, and the part after # is kept as the checkpoint while 12 alone selects the note.
  form->GoToLink("  PLENNICK://ID.12#intro ");
  EXPECT_EQ(form->FocusedNode(), 6);
  EXPECT_EQ(form->LastCheckpoint(), "intro");
  form->GoToLink("plennick://go.cHAPTER oNE");
  EXPECT_EQ(form->FocusedNode(), 0);  // a notebook is found too
  form->GoToLink(QString::fromUtf8("plennick://go.\u0437\u0430\u043a\u043b\u044e\u0447\u0435\u043d\u0438\u0435"));
  EXPECT_EQ(form->FocusedNode(), 8);
  form->GoToLink("plennick://id.99");  // a missing id: nothing
  // The chapter can be reached by title, as above, but not by id. Both failed id links are silent,
  // whereas an unknown title brings up a message.
  form->GoToLink("plennick://id.1");   // an id of a notebook is no note
  EXPECT_EQ(form->FocusedNode(), 8);
  EXPECT_TRUE(messages.isEmpty());
  form->GoToLink("plennick://go.Nowhere");
  EXPECT_EQ(messages, QStringList{"plennick://go.Nowhere\r\n\r\nUnable to find the item where this Hyperlink links to."});
  EXPECT_EQ(form->FocusedNode(), 8);

  messages.clear();
  const QString picture = desktop.root + "/picture.png";
  ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(picture));
  form->GoToLink("http://example.org/page");
  form->GoToLink("file:///" + picture.mid(1));
  const QList<QStringList> calls = desktop.WaitForCalls(2);
  QStringList opened;
  for (const QStringList& call : calls) opened << call.join(' ');
  // The two calls may be recorded in either order, so both lists are sorted before they are
  // compared.
  opened.sort();
  QStringList expected{"http://example.org/page", picture};
  expected.sort();
  EXPECT_EQ(opened, expected);
  EXPECT_EQ(messages.size(), 1);  // the file's confirmation
}

TEST_F(ReaderWindow, HistoryGoesBackAndForwardAndANewNoteEndsForward) {
  auto form = open(book_, [] { return QStringLiteral("secret"); });
  EXPECT_FALSE(form->actHistoryBack->isEnabled());
  // Together with the start note the history now holds the ids 10, 11, 13 and 12, with 12 as the
  // current one. Two steps back lead to 11, which is node 2.
  for (int node : {2, 3, 6}) form->FocusNode(node);  // after the start note 1
  EXPECT_TRUE(form->actHistoryBack->isEnabled());
  EXPECT_FALSE(form->actHistoryForward->isEnabled());
  form->actHistoryBack->trigger();
  form->actHistoryBack->trigger();
  EXPECT_EQ(form->FocusedNode(), 2);
  EXPECT_TRUE(form->actHistoryForward->isEnabled());
  // Choosing a note while standing at 11 cuts off the entries 13 and 12 and appends 16, so nothing
  // is left to go forward to.
  form->FocusNode(7);
  EXPECT_FALSE(form->actHistoryForward->isEnabled());
  form->HistoryBack();
  EXPECT_EQ(form->FocusedNode(), 2);
  form->HistoryBack();
  EXPECT_EQ(form->FocusedNode(), 1);
  EXPECT_FALSE(form->actHistoryBack->isEnabled());
  form->HistoryForward();
  EXPECT_EQ(form->FocusedNode(), 2);
  // Entries are note ids, not node positions. Going back and forward only moves the place in the
  // list: 16 is still there although the current note is 11.
  EXPECT_EQ(form->History().Entries(), (std::vector<int32_t>{10, 11, 16}));
}

TEST_F(ReaderWindow, BookmarksAreAddedRenamedDeletedAndReadAgain) {
  {
    auto form = open(book_, [] { return QStringLiteral("secret"); });
    ASSERT_EQ(form->vstBookmarks->topLevelItemCount(), 1);  // the book's own
    EXPECT_TRUE(form->vstBookmarks->topLevelItem(0)->icon(0).isNull());
    form->FocusNode(2);
    form->AddBookmark();  // not a note: nothing
    EXPECT_EQ(form->vstBookmarks->topLevelItemCount(), 1);
    form->FocusNode(8);
    // The book's own bookmark already points at this note; a second one for the same note is still
    // added.
    form->AddBookmark();
    form->FocusNode(6);
    form->AddBookmark();
    ASSERT_EQ(form->vstBookmarks->topLevelItemCount(), 3);
    EXPECT_EQ(form->vstBookmarks->currentItem(), form->vstBookmarks->topLevelItem(2));
    EXPECT_FALSE(form->vstBookmarks->topLevelItem(1)->icon(0).isNull());
    EXPECT_EQ(form->vstBookmarks->topLevelItem(1)->background(0).color(), QColor(0xEE, 0xEE, 0xEE));
    // Renamed in place.
    form->vstBookmarks->topLevelItem(2)->setText(0, QString::fromUtf8("\u00c4rger \u2603"));
    // The newest bookmark is the current row. Clearing first makes sure that only row 1 is
    // selected, and so deleted.
    form->vstBookmarks->clearSelection();
    form->vstBookmarks->topLevelItem(1)->setSelected(true);
    form->DeleteSelectedBookmarks();
    ASSERT_EQ(form->vstBookmarks->topLevelItemCount(), 2);
    form->FollowBookmark(0);  // the book's mark of the last note
    EXPECT_EQ(form->FocusedNode(), 8);
  }
  // The first window was destroyed without close(), so the changes must have reached the file
  // without it. The book's own bookmark comes first again, then the user's remaining one.
  auto again = open(book_);
  ASSERT_EQ(again->vstBookmarks->topLevelItemCount(), 2);
  EXPECT_EQ(again->vstBookmarks->topLevelItem(0)->text(0), "Book mark");
  EXPECT_EQ(again->vstBookmarks->topLevelItem(1)->text(0), QString::fromUtf8("\u00c4rger \u2603"));
  EXPECT_EQ(again->Bookmarks().Items[1].noteId, 12);
}

TEST_F(ReaderWindow, AFileThatIsNoBookOpensNothing) {
  const QString notABook = QString::fromStdString(dir_.path()) + "/plain.txt";
  QFile file(notABook);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("just some text that is long enough to be read");
  file.close();
  auto form = open(notABook);
  EXPECT_EQ(form->TreeModel->rowCount(), 0);
  // With no book the label does not fall to "0 of 0", and the file name below keeps its initial
  // value because the failed load changed nothing.
  EXPECT_EQ(form->RzPanel1->text(), "1 of 1");
  EXPECT_EQ(form->BookFileName(), "untitled.plp");
}

TEST_F(ReaderWindow, Screenshots) {
  auto form = open(book_);
  const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
  QDir().mkpath(folder);
  form->FocusNode(0);
  // Lets pending layout and paint work finish, so that the grabbed picture shows the newly chosen
  // panel.
  QApplication::processEvents();
  EXPECT_TRUE(form->grab().save(folder + "/reader_window_notebook.png"));
  form->FocusNode(2);
  QApplication::processEvents();
  EXPECT_TRUE(form->grab().save(folder + "/reader_window_image.png"));
}

// Encodes a plain blue picture as BMP in memory. The logo test turns the bytes into hex text, the
// form in which a book layout carries its logo.
QByteArray bitmapBytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}

TEST_F(ReaderWindow, PublicationOptionsShapeTheWindow) {
  {
    auto form = open(book_);
    EXPECT_EQ(form->windowTitle(), "Window Book");
    EXPECT_TRUE(form->actPrint->isVisible());
    EXPECT_TRUE(form->actPrinterSetup->isVisible());
    EXPECT_FALSE(form->actWebButton->isVisible());  // no web address
    EXPECT_TRUE(form->LogoPanel->pixmap().isNull());
    EXPECT_FALSE(form->actSaveAsExe->isVisible());  // only with -canexe
  }
  QJsonObject layout = windowBook();
  layout["title"] = "";
  layout["logo"] = "424d";                              // 2 bytes: ignored
  // Turns every switch off. A layout without this entry, like the one in the block above, leaves
  // printing visible, so the checks below show what the switches take away.
  layout["switches"] = QJsonArray{0, 0, 0, 0, 0, 0, 0, 0};
  auto form = open(makeBook("options.plp", layout));
  // An empty book title falls back to the program's own caption.
  EXPECT_EQ(form->windowTitle(), "Velm vUdov Avavav");
  EXPECT_FALSE(form->actPrint->isVisible());
  EXPECT_FALSE(form->actPrinterSetup->isVisible());
  EXPECT_TRUE(form->LogoPanel->pixmap().isNull());
  EXPECT_TRUE(form->MainToolbar->isHidden());
  EXPECT_FALSE(form->actMainToolbar->isChecked());
  EXPECT_TRUE(form->ExSplitter1->Shrunken());
  EXPECT_FALSE(form->actNavigator->isChecked());
  EXPECT_FALSE(form->actNavigator->isEnabled());
  EXPECT_FALSE(form->actPopupCopy->isVisible());
  // Copy is removed from the page's popup menu but only greyed as an ordinary command; the two
  // checks differ on purpose.
  EXPECT_FALSE(form->actCopy->isEnabled());
  EXPECT_FALSE(form->Tabs->isTabVisible(2));
  EXPECT_FALSE(form->actFindInPage->isEnabled());
  EXPECT_TRUE(form->MMButton4->isHidden());
  EXPECT_FALSE(form->actAddBookmark->isEnabled());
  EXPECT_FALSE(form->actZoomIn->isEnabled());

  QJsonObject logo = windowBook();
  logo["logo"] = QString::fromLatin1(bitmapBytes(8, 6).toHex());
  auto withLogo = open(makeBook("logo.plp", logo));
  EXPECT_EQ(withLogo->LogoPanel->pixmap().size(), QSize(8, 6));
}

TEST_F(ReaderWindow, TheBooksTreeBackgroundPictureIsTiledUnderTheRows) {
  QJsonObject layout = windowBook();
  // Width, height and a colour in 0xRRGGBB order, as the qRgb check shows. This is the reverse of
  // row_color, which has red in its low byte.
  layout["tree_background"] = QJsonArray{8, 8, 0x3050A0};
  auto form = open(makeBook("background.plp", layout));
  const QBrush base = form->vst->palette().brush(QPalette::Base);
  ASSERT_FALSE(base.texture().isNull());
  EXPECT_EQ(base.texture().toImage().pixel(2, 2), qRgb(0x30, 0x50, 0xA0));
  // A second window open at the same time shows that the background belongs to one tree's palette
  // and does not spread to others.
  auto plain = open(book_);
  EXPECT_TRUE(plain->vst->palette().brush(QPalette::Base).texture().isNull());
}

TEST_F(ReaderWindow, SettingsWrittenAtCloseAreReadAtTheNextStart) {
  {
    auto form = open(book_);
    form->setGeometry(30, 40, 700, 500);
    form->ApplyThemeColor(0xFFC1FF);
    form->close();
  }
  const QString file = QString::fromStdString(dir_.path()) + "/home/Velm eBooks/lectoria.ini";
  // Reads the section from the file itself and not through the window, so the key names and number
  // formats on disk are checked along with the values.
  const QStringList main = IniSectionByPython(file, "Main");
  for (const QString& line : {QString("Left=30"), QString("Top=40"), QString("Width=700"), QString("Height=500"),
                              QString("Maximized=0"), QString("ThemeColor=%1").arg(0xFFC1FF), "OpenFilename=" + book_})
    EXPECT_TRUE(main.contains(line)) << line.toStdString();
  // Built directly, because open() would resize the window and hide the restored bounds. Without a
  // book parameter the constructor falls back to the remembered OpenFilename, and all of this has
  // to happen before any show().
  auto again = std::make_unique<TMainReaderForm>(QStringList{}, QString());
  EXPECT_EQ(again->geometry(), QRect(30, 40, 700, 500));
  EXPECT_EQ(again->ThemeColor(), 0xFFC1FFu);
  EXPECT_EQ(again->BookFileName(), book_);
}

TEST_F(ReaderWindow, FullScreenAndBackRestoreTheBoundsAndTheNavigatorComesBackWide) {
  auto form = open(book_);
  form->setGeometry(20, 30, 640, 480);
  const QRect bounds = form->geometry();
  form->ShowFullScreen(true);
  EXPECT_TRUE(form->IsFullScreen());
  EXPECT_FALSE(form->actFullScreen->isVisible());
  EXPECT_TRUE(form->actNormalWindow->isVisible());
  EXPECT_EQ(form->geometry(), form->screen()->geometry());
  form->ShowFullScreen(false);
  EXPECT_EQ(form->geometry(), bounds);
  EXPECT_TRUE(form->actFullScreen->isVisible());
  // Changing a window's flags hides it in Qt, so this checks that coming back from full screen
  // does not leave the window hidden.
  EXPECT_TRUE(form->isVisible());

  // Squeezes the navigator to 3 pixels before hiding it. Restoring that width would bring back a
  // panel nobody can see, so it must return at a quarter of the window: 640 / 4 = 160.
  form->NavPanel->resize(3, form->NavPanel->height());
  form->ToggleNavigator();
  EXPECT_TRUE(form->ExSplitter1->Shrunken());
  EXPECT_FALSE(form->actNavigator->isChecked());
  form->ToggleNavigator();
  EXPECT_FALSE(form->ExSplitter1->Shrunken());
  EXPECT_EQ(form->NavPanel->width(), 640 / 4);
  form->ToggleMainToolbar();
  EXPECT_TRUE(form->MainToolbar->isHidden());
}

TEST_F(ReaderWindow, StartParametersActAfterTheFirstShow) {
  // Given both, -goto wins: the title is found without case at node 3, and the search box stays
  // empty.
  auto form = open(book_, {}, {"-nosplash", "-goto", "doodle", "-search", "x"});
  // The window's own parameters act only after the first show, from the event loop, so the test
  // has to wait for their effect.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->FocusedNode() == 3; }, 10000));
  EXPECT_EQ(form->SearchEdit->text(), "");
  // The words after -search are one parameter, blank included. Neither occurs in the book, so the
  // focus is expected to stay on the start note, node 1.
  auto search = open(book_, {}, {"-search", "two words", "-build_lexicon"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return search->SearchEdit->text() == "two words"; }, 10000));
  EXPECT_EQ(search->Tabs->currentIndex(), 2);
  EXPECT_EQ(search->FocusedNode(), 1);
  // A later start's book file opens in the running reader.
  const QString other = makeBook("other.plp", QJsonObject{{"title", "Other"}, {"notes", QJsonArray{note(0, 5, "Only", 2)}}});
  search->ActOnParameters({other}, false);
  EXPECT_EQ(search->BookFileName(), other);
  EXPECT_EQ(search->windowTitle(), "Other");
  EXPECT_EQ(search->TreeModel->rowCount(), 1);
}

TEST_F(ReaderWindow, DocumentInformationAndSaveAsAProgramWithTheBook) {
  const QString program = QString::fromStdString(dir_.path()) + "/lectoria";
  QFile programFile(program);
  ASSERT_TRUE(programFile.open(QIODevice::WriteOnly));
  // The literal is split because E is a hex digit: in "\x7fELF" the escape would run on and
  // swallow it.
  programFile.write("\x7f" "ELF the reader's own bytes");
  programFile.close();
  auto form = open(book_, {}, {"-canexe"}, program);
  EXPECT_TRUE(form->actSaveAsExe->isVisible());
  TEB_NoteInfoForm::Figures figures = form->DocumentFigures();
  EXPECT_EQ(figures.NoteName, "Intro");
  // The length of the content "hello".
  EXPECT_EQ(figures.Size, 5);
  EXPECT_EQ(figures.Title, "Window Book");
  form->FocusNode(2);
  EXPECT_EQ(form->DocumentFigures().Size, 0);  // not a text note
  form->ShowDocumentInformation();
  EXPECT_EQ(dialogs, QStringList{"Plennick eBook"});

  QString proposed;
  // The same folder and name as window.plp without its extension, so this one string serves both
  // as the expected proposal and as the file to write.
  const QString target = QString::fromStdString(dir_.path()) + "/window";
  form->AskSaveFileName = [&](const QString& name) {
    proposed = name;
    return target;
  };
  form->SaveAsExe();
  EXPECT_EQ(proposed, target);  // the book's name without extension
  ASSERT_TRUE(zt::ebook::HasAppendedBook(target));
  const zt::ebook::AppendedBook appended = zt::ebook::LoadAppendedBook(target, {});
  ASSERT_EQ(appended.result.status, zt::ebook::LoadStatus::Loaded);
  EXPECT_EQ(appended.result.book.nodes.size(), 9u);
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The program's bytes stay unchanged at the front of the saved file, so it can still start as a
  // program.
  EXPECT_TRUE(saved.readAll().startsWith("\x7f" "ELF the reader's own bytes"));

  // The saved program opens its own book when started without a book.
  auto carried = std::make_unique<TMainReaderForm>(QStringList{"-nosplash"}, target);
  EXPECT_EQ(carried->Book().nodes.size(), 9u);
  // An appended book has no file name of its own, and no window in this test has saved settings
  // that could supply a remembered one, so the initial name stays.
  EXPECT_EQ(carried->BookFileName(), "untitled.plp");
  bool asked = false;
  carried->AskSaveFileName = [&](const QString&) {
    asked = true;
    return QString();
  };
  carried->SaveAsExe();  // no book opened from a file: no dialog
  EXPECT_FALSE(asked);
}

// A later start hands over a book while a note password prompt is open: the
// prompt's note is still the one checked and shown, and the handed-over book
// opens once the prompt has closed.
TEST_F(ReaderWindow, ABookHandedOverDuringANotePasswordPromptOpensAfterIt) {
  QStringList messages;
  TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
    messages << dialog.MessageLabel->text();
    return mrYesSlot;
  });
  const QString other = makeBook("other.plp", QJsonObject{{"title", "Other"}, {"notes", QJsonArray{note(0, 5, "Only", 2)}}});
  // Stays null until open() has returned, so a prompt during opening could not hand over the
  // second book too early.
  TMainReaderForm* form = nullptr;
  auto owned = open(book_, [&]() -> std::optional<QString> {
    if (form) form->ActOnParameters({other}, false);  // arrives while the prompt is open
    return QStringLiteral("secret");
  });
  form = owned.get();
  captions.clear();
  form->FocusNode(6);
  EXPECT_EQ(captions.size(), 1);
  EXPECT_EQ(messages, QStringList{});  // the right password was accepted
  EXPECT_EQ(form->Book().nodes.size(), 9u);  // still the window book
  EXPECT_EQ(form->FocusedNode(), 6);
  EXPECT_EQ(form->VisiblePanel(), form->PanelRVE);
  // The handed-over book is retried every kHandedOverBookRetryMs, 200 ms, so the 5 seconds leave
  // room for about 25 tries after the prompt has closed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->BookFileName() == other; }, 5000));
  EXPECT_EQ(form->Book().nodes.size(), 1u);
  EXPECT_EQ(form->TreeModel->rowCount(), 1);
}

// A book of another shape and tree font opened over a nested one: the tree
// lays itself out again for the font while the book is being replaced, and
// must not walk the rows of the book that was open.
TEST_F(ReaderWindow, ABookOfAnotherShapeAndFontOpensOverANestedOne) {
  auto form = open(book_);
  ASSERT_EQ(form->Book().nodes.size(), 9u);
  // Opens every branch and lets the tree lay it out, so that it holds rows for all nine nodes when
  // the one-note book replaces them.
  form->vst->expandAll();
  QApplication::processEvents();
  const QString small = makeBook("small.plp", QJsonObject{{"version", "3.0"}, {"notes", QJsonArray{note(0, 3, "Alone", 2)}}});
  const QFont before = form->vst->font();
  ASSERT_TRUE(form->OpenBookFile(small));
  EXPECT_NE(form->vst->font(), before);  // the case this guards: the font changed
  ASSERT_EQ(form->Book().nodes.size(), 1u);
  EXPECT_EQ(form->TreeModel->rowCount(), 1);
  EXPECT_EQ(form->TreeModel->IndexOf(0).data().toString(), "Alone");
  ASSERT_TRUE(form->OpenBookFile(book_));  // and back to the nested one
  EXPECT_EQ(form->TreeModel->rowCount(), 4);
}

// Opening another book empties the list of the last search, whose rows name
// notes of the book that was open (the other book has a note of the same id).
TEST_F(ReaderWindow, OpeningAnotherBookEmptiesTheListOfTheLastSearch) {
  auto form = open(book_);
  // The word is the content of Intro, id 10. The book opened next has that id at node 0 under
  // another title.
  form->SearchEdit->setText("hello");
  form->RunSearch();
  ASSERT_GT(form->vstSearch->topLevelItemCount(), 0);
  const QString found = form->lblResults->text();
  EXPECT_NE(found, "Results");
  const QString other = makeBook(
      "other.plp", QJsonObject{{"title", "Other"}, {"notes", QJsonArray{note(0, 10, "Someone else", 2), note(0, 11, "Two", 2)}}});
  ASSERT_TRUE(form->OpenBookFile(other));
  EXPECT_EQ(form->vstSearch->topLevelItemCount(), 0);
  EXPECT_EQ(form->lblResults->text(), "Results");
  // Puts the focus on id 11, so that a result left over from the old book would show itself by
  // moving the focus to id 10 at node 0.
  form->FocusNode(1);
  form->ShowSearchResult(0);  // no result is left to show
  EXPECT_EQ(form->FocusedNode(), 1);
}

// A program carrying its own book (the help viewer) still remembers the book
// last opened from a file; a bookmark made in the carried book must not
// replace that book's bookmarks in "CustomBookmarks.ini".
TEST_F(ReaderWindow, ABookmarkInACarriedBookLeavesTheLastOpenedBooksBookmarksAlone) {
  const QString folder = QString::fromStdString(dir_.path());
  const QString program = folder + "/helpview";
  {
    // The inner block closes the file, so its bytes are on disk before SaveProgramWithBook reads
    // the program.
    QFile programFile(program);
    ASSERT_TRUE(programFile.open(QIODevice::WriteOnly));
    programFile.write("\x7f" "ELF the viewer's own bytes");
  }
  const QString carried = makeBook("carried.plp", QJsonObject{{"notes", QJsonArray{note(0, 5, "Help page", 2)}}});
  QFile carriedFile(carried);
  ASSERT_TRUE(carriedFile.open(QIODevice::ReadOnly));
  const QString viewer = folder + "/viewer";
  zt::ebook::SaveProgramWithBook(program, carriedFile.readAll(), viewer);

  // The viewer opens the window book from a file once, and a bookmark is made.
  {
    // A book named in the parameters takes precedence over the one the program carries. Closing
    // this window then saves its name as the last opened book.
    auto form = open(book_, {}, {}, viewer);
    form->FocusNode(8);
    form->AddBookmark();
    ASSERT_TRUE(form->close());
  }
  const QString bookmarks = TReaderBookmarks::FileName(false);
  // The section is named after the book's file without its folder. The copy taken here is what the
  // file must still hold after the carried book has been used.
  const QStringList before = IniSectionByPython(bookmarks, "window.plp");
  ASSERT_TRUE(before.contains("Bookmarks.NoteId.1=17")) << before.join(' ').toStdString();

  // Started without a book it shows the carried one, the window book's name
  // still remembered; a bookmark there is kept for this run only.
  {
    // The switch fills the place of the book parameter, so nothing is named and the carried book
    // is shown.
    auto form = open("-nosplash", {}, {}, viewer);
    ASSERT_EQ(form->Book().nodes.size(), 1u);
    // The name in BookFileName is not that of the book on screen here, so it cannot be used alone
    // to decide where bookmarks go; saving also has to take account of the carried book.
    EXPECT_EQ(form->BookFileName(), book_);
    form->FocusNode(0);
    form->AddBookmark();
    ASSERT_EQ(form->Bookmarks().Items.size(), 1u);
    EXPECT_EQ(form->Bookmarks().Items[0].noteId, 5);
    ASSERT_TRUE(form->close());
  }
  EXPECT_EQ(IniSectionByPython(bookmarks, "window.plp"), before);

  // Opening a book from a file saves its bookmarks again.
  auto form = open("-nosplash", {}, {}, viewer);
  ASSERT_TRUE(form->OpenBookFile(book_));
  ASSERT_EQ(form->Bookmarks().Items.size(), 2u);  // the book's own and the user's
  form->FocusNode(1);
  form->AddBookmark();
  // The window is still open, so AddBookmark itself must have written the file. The new bookmark
  // of Intro follows the earlier one, numbered 1, as number 2.
  EXPECT_TRUE(IniSectionByPython(bookmarks, "window.plp").contains("Bookmarks.NoteId.2=10"));
}

}  // namespace
