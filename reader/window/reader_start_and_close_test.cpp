// Tests of the reader window's start and close: a start without a book shows
// the toolbar and the navigator, a navigator state that earlier readers
// saved by mistake is read as the default once, Escape keeps the window
// open, every way of closing writes the settings file (read back with
// Python's configparser), a link's hint shows its short part as the tooltip
// and its long part in the status line, and a page selection made for a
// search result keeps the theme's highlight while the page has no focus.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "foundation/controls/program_resources.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/temp_dir.h"
#include "reader/program/lectoria_artwork.h"
#include "reader/window/main_reader_form.h"
#include "reader/window/reader_test_support.h"

namespace {

class ReaderStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseProgramResources(LectoriaArtwork()); }
  void SetUp() override {
    environment_.Set("ZENTAVO_HOME", dir_.path() + "/home");
    QDir().mkpath(root() + "/home");
  }
  QString root() const { return QString::fromStdString(dir_.path()); }
  QString settingsFile() const { return root() + "/home/Velm eBooks/lectoria.ini"; }
  std::unique_ptr<TMainReaderForm> start(const QStringList& parameters = {}) {
    auto form = std::make_unique<TMainReaderForm>(parameters, root() + "/lectoria");
    form->PresentDialog = [](QDialog&) { return int(QDialog::Accepted); };
    form->resize(800, 560);
    form->show();
    return form;
  }
  void writeSettings(const QString& text) {
    QDir().mkpath(root() + "/home/Velm eBooks");
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }

  TestTempDir dir_;
  ScopedEnvironment environment_;
};

TEST_F(ReaderStart, WithoutABookTheToolbarAndTheNavigatorShow) {
  auto form = start();
  EXPECT_TRUE(form->MainToolbar->isVisible());
  EXPECT_FALSE(form->ExSplitter1->Shrunken());
  EXPECT_TRUE(form->NavPanel->isVisible());
  form->close();
  const QStringList main = IniSectionByPython(settingsFile(), "Main");
  EXPECT_TRUE(main.contains("VstShrunken=0"));
  EXPECT_TRUE(main.contains("SettingsVersion=2"));
}

TEST_F(ReaderStart, ANavigatorStateSavedByEarlierReadersIsReadAsTheDefaultOnce) {
  writeSettings("[Main]\nVstShrunken=1\nLastVstPositionW2=240\n");
  {
    auto form = start();
    EXPECT_FALSE(form->ExSplitter1->Shrunken());
    form->ToggleNavigator();  // the user's own choice now
    ASSERT_TRUE(form->ExSplitter1->Shrunken());
    form->close();
  }
  auto again = start();
  EXPECT_TRUE(again->ExSplitter1->Shrunken());
}

TEST_F(ReaderStart, EscapeKeepsTheWindowAndEveryCloseWritesTheSettings) {
  struct Way {
    const char* name;
    std::function<void(TMainReaderForm&)> close;
  };
  const std::vector<Way> ways = {
      {"close button", [](TMainReaderForm& form) { form.close(); }},
      {"Exit", [](TMainReaderForm& form) { form.actExit->trigger(); }},
      {"reject", [](TMainReaderForm& form) { form.reject(); }},
      {"accept", [](TMainReaderForm& form) { form.accept(); }},
  };
  int width = 610;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    QFile::remove(settingsFile());
    auto form = start();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QTest::keyClick(form->vst, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    form->resize(width, 500);
    way.close(*form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(IniSectionByPython(settingsFile(), "Main").contains(QString("Width=%1").arg(width)));
    width += 10;
  }
}

TEST_F(ReaderStart, ALinksHintShowsItsShortPartAsTooltipAndItsLongPartInTheStatusLine) {
  QJsonObject page = note(0, 1, "Linking", 2);
  page["content_kind"] = 35;
  page["content_text"] =
      "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"plennick://id.2\"}{\\fldrslt Other page}}\\par}";
  const QString book = MakeLayoutBook(root(), "links.plp",
                                      QJsonObject{{"start_id", 1}, {"notes", QJsonArray{page, note(0, 2, "Target", 2)}}});
  auto form = start({book});
  ASSERT_EQ(form->FocusedNode(), 0);
  form->rv->format();
  // The link is the first text of the page: find a point on it.
  ItemHit hit;
  for (int x = 12; x < 200 && !hit; x += 4) hit = form->rv->itemAt(QPoint(x, 12));
  ASSERT_TRUE(hit);
  ASSERT_FALSE(form->rv->jumpTarget(hit).isEmpty());
  const QString tooltip = form->rv->onItemHint(hit);
  EXPECT_EQ(tooltip, "Left Click to launch \r\nTarget");
  EXPECT_EQ(form->StatusHint->text(), "Left Click to launch: Target");
  EXPECT_FALSE(tooltip.contains('|'));
  QTest::mouseMove(form->rv->viewport(), QPoint(400, 400));
  EXPECT_TRUE(form->StatusHint->text().isEmpty());
}

TEST_F(ReaderStart, ASearchResultsSelectionKeepsTheThemesHighlight) {
  QJsonObject page = note(0, 1, "Found", 2);
  page["content_text"] = "Some words with Needle in them, and needle again.";
  const QString book =
      MakeLayoutBook(root(), "find.plp", QJsonObject{{"start_id", 1}, {"notes", QJsonArray{page, note(0, 2, "Other", 2)}}});
  auto form = start({book});
  form->SearchEdit->setText("needle");
  form->RunSearch();
  ASSERT_EQ(form->ResultCount(), 2);
  // The first occurrence row: the page search takes the case as typed, so
  // the lower-case "needle" is selected, not "Needle".
  ASSERT_GE(form->vstSearch->topLevelItem(0)->childCount(), 1);
  form->vstSearch->setCurrentItem(form->vstSearch->topLevelItem(0)->child(0));
  ASSERT_TRUE(form->rv->hasSelection());
  EXPECT_EQ(form->rv->selectedText(), "needle");
  const StyleSheet& sheet = form->rv->document().style;
  EXPECT_EQ(sheet.inactiveSelectionColor, clHighlight);
  EXPECT_EQ(sheet.inactiveSelectedTextColor, clHighlightText);
}

}  // namespace
