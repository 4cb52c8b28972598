// Barwright's window offscreen, with the tests answering its message and file
// dialogs.
#include "designer/minibar_designer.h"

#include "designer/designer_canvas.h"
#include "designer/program/barwright_artwork.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/minibardef/minibar_drawing.h"
#include "foundation/minibardef/minibar_folders.h"
#include "foundation/controls/splitter.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <memory>

namespace barwright {
namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a test that looks
// for text in the result fails in both cases without a separate check.
QByteArray ReadBytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void and leaves only this helper, not the calling test.
// The bytes go out unchanged, so callers write the definition file's "\r\n" line ends themselves;
// an existing file is replaced.
void WriteBytes(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The lines the independent reader prints for a definition file; none, with
// a failure, when it does not run.
QStringList IndependentReaderLines(const QString& file) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ZT_SOURCE_DIR "/foundation/minibardef/testdata/mbd_reader.py"), file});
  // The wait also answers false when python could not be started or is still running after 60
  // seconds; the exit code is looked at only once the process has finished.
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded here and the empty list makes the callers stop at their own size check.
    ADD_FAILURE() << "mbd_reader.py: " << python.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
}

// A program folder with the shipped definitions and an empty settings home.
class DesignerWindowTest : public ::testing::Test {
 protected:
  // The resources, the program folder and the home folder are all in place before a test builds a
  // window, because the window's constructor already reads its settings and opens a definition. A
  // fatal failure in here makes gtest skip the test body.
  void SetUp() override {
    UseProgramResources(BarwrightArtwork());
    ASSERT_TRUE(dir_.isValid());
    program_ = dir_.path() + QStringLiteral("/program");
    home_ = dir_.path() + QStringLiteral("/home");
    // QFile::copy does not create folders, so the target folder has to exist before the shipped
    // definitions are copied below.
    QDir().mkpath(program_ + QStringLiteral("/System/MiniBar"));
    QDir().mkpath(home_);
    const QString shipped = QStringLiteral(ZT_SOURCE_DIR "/foundation/minibardef/shipped/System/");
    ASSERT_TRUE(QFile::copy(shipped + QStringLiteral("MiniBar/default.mbd"), DefaultFile()));
    ASSERT_TRUE(QFile::copy(shipped + QStringLiteral("defaults.mbd"), program_ + QStringLiteral("/System/defaults.mbd")));
    SetProgramFolder(program_);
    // Settings.ini is read from and written to this folder, so a test starts without settings
    // unless it writes them itself, and never touches those of the user running it.
    qputenv("ZENTAVO_HOME", home_.toUtf8());
    // Messages of the program are answered here instead of waiting for a click. The text is kept
    // for the test to compare, and the answer comes from the front of answers_.
    presenter_ = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& d) {
      messages_.push_back(d.MessageLabel->text());
      // With no answer queued the message is answered with yes. After answers_ = {mrCancelSlot},
      // the first message gets cancel and a second one would get yes.
      int answer = mrYesSlot;
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      }
      return answer;
    });
  }
  // The presenter's lambda uses messages_ and answers_, which are destroyed before presenter_
  // because they are declared after it; taking the presenter down first keeps it from outliving
  // them. The folder, the variable and the theme colour belong to the whole process, so they are
  // put back for the next test.
  void TearDown() override {
    presenter_.reset();
    SetProgramFolder(QString());
    qunsetenv("ZENTAVO_HOME");
    SetThemeBaseColor(clBtnFace);
  }
  QString DefaultFile() const { return program_ + QStringLiteral("/System/MiniBar/default.mbd"); }
  // Each call is a new start of the program: the constructor reads whatever Settings.ini holds at
  // that moment. The file dialog presenter is set after construction and looks at fileAnswer_ when
  // a dialog comes, so a test can change its answer between two dialogs.
  std::unique_ptr<TMiniBarDesigner> MakeWindow() {
    auto window = std::make_unique<TMiniBarDesigner>();
    window->FileDialogPresenter = [this](QFileDialog& dialog) {
      dialogTitles_.push_back(dialog.windowTitle());
      // Without a fileAnswer_ the dialog counts as cancelled, which the closing test relies on to
      // make Save As write nothing.
      return fileAnswer_ ? fileAnswer_(dialog) : static_cast<int>(QDialog::Rejected);
    };
    return window;
  }
  // Does what a user's finished edit does: the new text, the modified mark, then the signal that
  // ends the edit. The editor is looked up anew each time, since a button's editors exist only
  // while a button is selected.
  static void Edit(TMiniBarDesigner& w, bool canvas, const QString& item, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(w.InspectorEditor(canvas, item));
    ASSERT_NE(edit, nullptr) << item.toStdString();
    edit->setText(text);
    // QLineEdit::setText clears the modified mark, so it has to be set after the text. Without it
    // the window takes the edit as untouched and changes nothing, as the inspector test shows for
    // "Height".
    edit->setModified(true);  // as typing leaves it
    emit edit->editingFinished();
  }
  static void Choose(TMiniBarDesigner& w, const QString& item, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(w.InspectorEditor(false, item));
    ASSERT_NE(combo, nullptr) << item.toStdString();
    combo->setCurrentText(text);
    // Qt emits textActivated only for a choice made by the user, not for setCurrentText, so the
    // signal is sent by hand. A text that is not in a non-editable combo box leaves its choice as
    // it was.
    emit combo->textActivated(text);
  }
  // Gives a null string when the item is not shown or its editor is a combo box, so a comparison
  // with a real text fails instead of following a null pointer.
  static QString EditorText(TMiniBarDesigner& w, bool canvas, const QString& item) {
    auto* edit = qobject_cast<QLineEdit*>(w.InspectorEditor(canvas, item));
    return edit ? edit->text() : QString();
  }

  QTemporaryDir dir_;
  QString program_, home_;
  std::unique_ptr<TScopedDynaMessPresenter> presenter_;
  // Answers for the coming messages, taken from the front and removed as they are used.
  std::deque<int> answers_;
  // The texts of the messages shown so far, oldest first. Nothing clears them between the steps of
  // a test, so a later step either counts on from the earlier ones or calls clear() first.
  std::vector<QString> messages_;
  std::vector<QString> dialogTitles_;
  // Plays the user in a file dialog: it gets the dialog, may set a file and accept, and returns
  // the dialog's result code.
  std::function<int(QFileDialog&)> fileAnswer_;
};

// With no Settings.ini there is no remembered file, so the window starts on "untitled.mbd". That
// file does not exist and therefore gives an empty definition of 750 by 30 without buttons; the
// template in defaults.mbd is used by New, not here.
TEST_F(DesignerWindowTest, FirstStartOpensAnEmptyBar) {
  auto w = MakeWindow();
  EXPECT_EQ(w->OpenFilename(), QStringLiteral("untitled.mbd"));
  EXPECT_FALSE(w->IsModified());
  EXPECT_FALSE(w->SaveAction()->isEnabled());
  EXPECT_EQ(w->Definition().Bar.Width, 750);
  EXPECT_EQ(w->Definition().Bar.Height, 30);
  EXPECT_TRUE(w->Definition().Buttons.empty());
  EXPECT_EQ(w->Canvas()->Background().size(), QSize(750, 30));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Velm MiniBar Editor - untitled.mbd"));
  EXPECT_EQ(AppTitlePrefix, QStringLiteral("MiniBarDesigner"));
  // The set has indices 0 to 26, and its pictures differ in size: 20, 16 and 24 pixels wide for
  // the three looked at here.
  EXPECT_EQ(w->Images().size(), 27u);
  EXPECT_EQ(w->Images()[26].width(), 24);
  EXPECT_EQ(w->Images()[0].width(), 20);
  EXPECT_EQ(w->Images()[13].width(), 16);
  EXPECT_EQ(w->Selection(), -1);
}

TEST_F(DesignerWindowTest, SaveOnUntitledOpensSaveAsAndCancellingWritesNothing) {
  auto w = MakeWindow();
  Edit(*w, true, QStringLiteral("Width"), QStringLiteral("600"));
  ASSERT_TRUE(w->IsModified());
  // The space after the closing bracket is part of the caption.
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Velm MiniBar Editor - untitled.mbd (Has Changed) "));
  QString startFolder;
  QString suffix;
  fileAnswer_ = [&](QFileDialog& d) {
    startFolder = d.directory().absolutePath();
    suffix = d.defaultSuffix();
    return static_cast<int>(QDialog::Rejected);
  };
  // An untitled definition has no file to write to, so Save goes on to the Save As dialog and
  // passes its answer back: false when the dialog is cancelled, with the change still pending.
  EXPECT_FALSE(w->Save());
  ASSERT_EQ(dialogTitles_.size(), 1u);
  EXPECT_EQ(dialogTitles_[0], QStringLiteral("MiniBarDesigner - Save MiniBar Definition File as..."));
  EXPECT_EQ(suffix, QStringLiteral("mbd"));
  // New definitions go to the writable definitions folder by default.
  EXPECT_EQ(startFolder, QDir(minibar::DefinitionSaveFolder()).absolutePath());
  EXPECT_TRUE(w->IsModified());
  // entryList is empty both for an empty folder and for one that does not exist, so this holds
  // whether or not the folder was created for the dialog.
  EXPECT_TRUE(QDir(minibar::DefinitionSaveFolder()).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(QDir(program_ + QStringLiteral("/System/MiniBar")).entryList(QDir::Files),
            QStringList{QStringLiteral("default.mbd")});
  // Accepting writes the file, which becomes the open one.
  const QString mine = dir_.filePath(QStringLiteral("mine.mbd"));
  fileAnswer_ = [&](QFileDialog& d) {
    d.selectFile(mine);
    // QFileDialog makes accept() protected, so it is called through QDialog. The call is virtual
    // and still runs the file dialog's own checks, which may refuse the file; for that reason the
    // result is read from the dialog and not assumed.
    static_cast<QDialog&>(d).accept();
    return d.result();
  };
  EXPECT_TRUE(w->Save());
  EXPECT_FALSE(w->IsModified());
  EXPECT_EQ(w->OpenFilename(), mine);
  EXPECT_TRUE(ReadBytes(mine).contains("\tMiniBarWidth = 600\r\n"));
}

// Yes leads to Save, Save leads to Save As because the definition is untitled, and that dialog is
// cancelled as no fileAnswer_ is set. Nothing was written, so the close has to be called off and
// the edited height kept.
TEST_F(DesignerWindowTest, ClosingWithChangesSaveThenCancelledSaveAsKeepsTheWindow) {
  auto w = MakeWindow();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  Edit(*w, true, QStringLiteral("Height"), QStringLiteral("40"));
  answers_ = {mrYesSlot};
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->IsModified());
  EXPECT_EQ(w->Definition().Bar.Height, 40);
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(), QStringLiteral("Do you want to save changes to: untitled.mbd"));
  // "&Cancel" keeps it open too; "Do &Not Save" closes it.
  answers_ = {mrCancelSlot};
  EXPECT_FALSE(w->close());
  answers_ = {mrNoSlot};
  EXPECT_TRUE(w->close());
  // Answering no gives the change up, so the window no longer counts as modified once it has
  // closed.
  EXPECT_FALSE(w->IsModified());
}

// The default definition is guarded in three places, and each adds one message: Save on the open
// file, the save dialog when the name is accepted, and the window once the dialog has returned.
// The count therefore goes from 1 after Save to 3 after SaveAs.
TEST_F(DesignerWindowTest, TheDefaultDefinitionIsRefusedUnderItsNameInCapitals) {
  const QByteArray original = ReadBytes(DefaultFile());
  auto w = MakeWindow();
  ASSERT_TRUE(w->LoadFromFile(DefaultFile()));
  w->SelectButton(1);
  Edit(*w, false, QStringLiteral("Left"), QStringLiteral("33"));
  ASSERT_TRUE(w->IsModified());
  // Save refuses.
  EXPECT_FALSE(w->Save());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("You can not overwrite the default MiniBar definition file. Please save the "
                                         "current file as a different filename"));
  // The save dialog refuses it in place, in capitals.
  const QString capitals = program_ + QStringLiteral("/System/MiniBar/DEFAULT.MBD");
  // Set inside the dialog's answer, because the forced done() that follows changes the result
  // which shows whether the dialog refused.
  bool stayedOpen = false;
  fileAnswer_ = [&](QFileDialog& d) {
    d.selectFile(capitals);
    static_cast<QDialog&>(d).accept();
    stayedOpen = d.result() != QDialog::Accepted;
    // Bypassing the dialog's own check, the window refuses once more.
    static_cast<QDialog&>(d).done(QDialog::Accepted);
    return d.result();
  };
  EXPECT_FALSE(w->SaveAs());
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(messages_.size(), 3u);
  EXPECT_EQ(messages_[1], QStringLiteral("You can not overwrite the default MiniBar definition file. Please enter a "
                                         "different filename"));
  EXPECT_EQ(messages_[2], messages_[0]);
  EXPECT_EQ(ReadBytes(DefaultFile()), original);
  // Where file names are case-sensitive, DEFAULT.MBD would be a second file beside default.mbd, so
  // unchanged bytes in the original do not prove that nothing was written.
  EXPECT_FALSE(QFile::exists(capitals));
  EXPECT_TRUE(w->IsModified());
}

// New has two outcomes. With defaults.mbd in place its buttons and bar replace what was open: the
// width goes from 300 to 750. Once that file is gone there is no template to take, and the single
// button sbHome stays under the new name.
TEST_F(DesignerWindowTest, NewTakesTheTemplateOrKeepsTheButtons) {
  const QString mine = dir_.filePath(QStringLiteral("mine.mbd"));
  WriteBytes(mine, "\tMiniBarWidth = 300\r\n  object sbHome: oButton\r\n    Width = 20\r\n  end\r\nend\r\n");
  auto w = MakeWindow();
  ASSERT_TRUE(w->LoadFromFile(mine));
  ASSERT_EQ(w->Definition().Buttons.size(), 1u);
  w->New();
  EXPECT_EQ(w->OpenFilename(), QStringLiteral("untitled.mbd"));
  EXPECT_GT(w->Definition().Buttons.size(), 1u);  // the template
  EXPECT_EQ(w->Definition().Bar.Width, 750);
  // The first New replaced the definition, so the file is loaded again to have exactly one known
  // button before the template is removed.
  ASSERT_TRUE(w->LoadFromFile(mine));
  QFile::remove(program_ + QStringLiteral("/System/defaults.mbd"));
  w->New();
  EXPECT_EQ(w->OpenFilename(), QStringLiteral("untitled.mbd"));
  ASSERT_EQ(w->Definition().Buttons.size(), 1u);
  EXPECT_EQ(w->Definition().Buttons[0].Name, QStringLiteral("sbHome"));
  EXPECT_FALSE(w->IsModified());
  // Neither New found unsaved changes, so no question about saving was due, and the missing
  // template is not reported either.
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DesignerWindowTest, OpenStartsInTheRememberedFolderAndABadColourReadsAsAuto) {
  const QString folder = dir_.filePath(QStringLiteral("defs"));
  QDir().mkpath(folder);
  const QString file = folder + QStringLiteral("/bad.mbd");
  // "purple" is not a colour the reader knows. The line after it shows that reading goes on: the
  // colour falls back to kNoColor while Left still becomes 7, and no message appears.
  WriteBytes(file, "  object sbHome: oButton\r\n    ButtonColor = purple\r\n    Left = 7\r\n  end\r\nend\r\n");
  auto w = MakeWindow();
  QString startFolder;
  fileAnswer_ = [&](QFileDialog& d) {
    startFolder = d.directory().absolutePath();
    EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
    d.selectFile(file);
    static_cast<QDialog&>(d).accept();
    return d.result();
  };
  w->Open();
  ASSERT_EQ(dialogTitles_.size(), 1u);
  EXPECT_EQ(dialogTitles_[0], QStringLiteral("Open an Existing MiniBar Definition File"));
  // Nothing has been remembered in the empty home folder, so the dialog starts in the program's
  // own definitions folder. Opening a file then makes that file's folder the remembered one.
  EXPECT_EQ(startFolder, QDir(program_ + QStringLiteral("/System/MiniBar")).absolutePath());
  EXPECT_EQ(w->OpenFilename(), file);
  EXPECT_EQ(w->LastOpenPath(), folder);
  ASSERT_EQ(w->Definition().Buttons.size(), 1u);
  EXPECT_EQ(w->Definition().Buttons[0].ButtonColor, minibar::kNoColor);
  EXPECT_EQ(w->Definition().Buttons[0].Left, 7);
  EXPECT_EQ(w->Tree()->topLevelItemCount(), 1);
  // Column 1 of the tree holds the button's name; column 2, used in the inspector test, holds its
  // caption.
  EXPECT_EQ(w->Tree()->topLevelItem(0)->text(1), QStringLiteral("sbHome"));
  EXPECT_EQ(w->Canvas()->LayerCount(), 1);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DesignerWindowTest, InspectorMinimumsFallbackChoicesAndLayerRedraw) {
  auto w = MakeWindow();
  ASSERT_TRUE(w->LoadFromFile(DefaultFile()));
  ASSERT_EQ(w->InspectorEditor(false, QStringLiteral("Width")), nullptr);  // no button selected
  // A bar is at least 8 wide, so 3 is raised to 8. The definition, the text in the editor and the
  // canvas background all have to show the corrected value, not the typed one.
  Edit(*w, true, QStringLiteral("Width"), QStringLiteral("3"));
  EXPECT_EQ(w->Definition().Bar.Width, 8);
  EXPECT_EQ(EditorText(*w, true, QStringLiteral("Width")), QStringLiteral("8"));
  EXPECT_EQ(w->Canvas()->Background().width(), 8);
  EXPECT_TRUE(w->IsModified());
  // Text that is not a number is dropped and the last good value, 8, stays.
  Edit(*w, true, QStringLiteral("Width"), QStringLiteral("wide"));
  EXPECT_EQ(w->Definition().Bar.Width, 8);
  Edit(*w, true, QStringLiteral("Width"), QStringLiteral("750"));
  // Leaving an edit without typing changes nothing.
  ASSERT_TRUE(w->LoadFromFile(DefaultFile()));
  auto* untouched = qobject_cast<QLineEdit*>(w->InspectorEditor(true, QStringLiteral("Height")));
  ASSERT_NE(untouched, nullptr);
  // The signal is sent without the modified mark that Edit sets, which is how an editor loses the
  // focus when nothing was typed.
  emit untouched->editingFinished();
  EXPECT_FALSE(w->IsModified());

  // The tree selects the button for the inspector.
  w->Tree()->setCurrentItem(w->Tree()->topLevelItem(2));
  ASSERT_EQ(w->Selection(), 2);
  // This refers into the window's own definition, so it must not be used after the LoadFromFile
  // two lines further down, which replaces the buttons.
  const minibar::TvFormObj& b = w->Definition().Buttons[2];
  EXPECT_EQ(EditorText(*w, false, QStringLiteral("Width")), QString::number(b.Width));
  ASSERT_TRUE(w->LoadFromFile(DefaultFile()));  // clears IsModified and the selection
  EXPECT_EQ(w->Selection(), -1);
  // The other direction: a selection made by index has to move the tree's current item as well.
  w->SelectButton(2);
  EXPECT_EQ(w->Tree()->currentItem(), w->Tree()->topLevelItem(2));
  // Buttons have a smaller minimum than the bar: a height of 2 becomes 4, and the layer on the
  // canvas is redrawn at that height.
  Edit(*w, false, QStringLiteral("Height"), QStringLiteral("2"));
  EXPECT_EQ(w->Definition().Buttons[2].Height, 4);
  EXPECT_EQ(EditorText(*w, false, QStringLiteral("Height")), QStringLiteral("4"));
  EXPECT_TRUE(w->IsModified());
  EXPECT_EQ(w->Canvas()->LayerImage(2).height(), 4);
  Edit(*w, false, QStringLiteral("Height"), QStringLiteral("x1"));
  EXPECT_EQ(w->Definition().Buttons[2].Height, 4);
  // The spin arrows apply at once, within the same minimum.
  const auto arrow = [&](bool canvas, const QString& name) {
    auto* button = w->Inspector()->findChild<QToolButton*>((canvas ? QStringLiteral("canvas:") : QStringLiteral("button:")) + name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
  };
  // At the minimum of 4 the down arrow has no effect, while the up arrow gives 5. The bar's height
  // goes from 30 to 31 in the same way.
  arrow(false, QStringLiteral("Height:down"));
  EXPECT_EQ(w->Definition().Buttons[2].Height, 4);
  arrow(false, QStringLiteral("Height:up"));
  EXPECT_EQ(w->Definition().Buttons[2].Height, 5);
  EXPECT_EQ(w->Canvas()->LayerImage(2).height(), 5);
  arrow(true, QStringLiteral("Height:up"));
  EXPECT_EQ(w->Definition().Bar.Height, 31);
  EXPECT_EQ(w->Canvas()->Background().height(), 31);
  Edit(*w, false, QStringLiteral("Height"), QStringLiteral("24"));
  Edit(*w, false, QStringLiteral("Width"), QStringLiteral("40"));
  EXPECT_EQ(w->Canvas()->LayerRect(2).size(), QSize(40, 24));
  Edit(*w, false, QStringLiteral("Left"), QStringLiteral("300"));
  EXPECT_EQ(w->Canvas()->LayerRect(2).left(), 300);
  // The selection frame has to follow a change made in the inspector, not just one made with the
  // mouse.
  EXPECT_EQ(w->Canvas()->FrameRect(), QRectF(w->Canvas()->LayerRect(2)));
  // "-None-" comes last so that the button is still in that mode when its layer is checked pixel
  // by pixel below.
  const struct { QString text; int mode; } modes[] = {
      {QStringLiteral("Caption and Icon"), 2}, {QStringLiteral("Icon Only"), 1},
      {QStringLiteral("Caption Only"), 0}, {QStringLiteral("-None-"), -1}};
  for (const auto& m : modes) {
    Choose(*w, QStringLiteral("Display"), m.text);
    EXPECT_EQ(w->Definition().Buttons[2].DisplayMode, m.mode);
  }
  // DisplayMode None: the layer shows only the bar colour.
  const QImage none = w->Canvas()->LayerImage(2);
  // The bar of the default definition shows in the theme's button face colour until ChooseBarColor
  // gives it another one further down.
  const QRgb bar = ToQColor(ThemePalette.BtnFace).rgb();
  // ASSERT_EQ stops at the first wrong pixel and names its place, instead of reporting one failure
  // for each pixel of the layer.
  for (int y = 0; y < none.height(); ++y)
    for (int x = 0; x < none.width(); ++x) ASSERT_EQ(none.pixel(x, y), bar) << x << "," << y;
  Choose(*w, QStringLiteral("Display"), QStringLiteral("Caption Only"));
  Choose(*w, QStringLiteral("Alignment"), QStringLiteral("Left"));
  EXPECT_EQ(w->Definition().Buttons[2].Alignment, 1);
  Edit(*w, false, QStringLiteral("Caption"), QStringLiteral("Hi"));
  EXPECT_EQ(w->Definition().Buttons[2].Caption, QStringLiteral("Hi"));
  EXPECT_EQ(w->Tree()->topLevelItem(2)->text(2), QStringLiteral("Hi"));
  QImage expected;
  minibar::RenderButton(expected, w->Definition().Buttons[2], w->Definition().Bar.Color, w->Images());
  // QImage compares images of different formats as unequal, so the layer is brought to ARGB32
  // before it is held against a fresh drawing of the same button.
  EXPECT_EQ(w->Canvas()->LayerImage(2).convertToFormat(QImage::Format_ARGB32), expected);
  // The colour dialog: every button redrawn, the frame stays.
  w->ColorChooser = [](QColor& color) {
    color = QColor(10, 120, 200);
    return true;
  };
  w->ChooseBarColor();
  EXPECT_EQ(w->Definition().Bar.Color, RGBColor(10, 120, 200));
  // The chosen 10, 120, 200 is 0A, 78, C8 in hex. The mask removes the alpha byte, and button 0,
  // which was not selected, proves that the colour reached the other layers too.
  EXPECT_EQ(w->Canvas()->LayerImage(0).pixel(0, 0) & 0xFFFFFF, 0x0A78C8u);
  EXPECT_EQ(w->Canvas()->FrameRect(), QRectF(w->Canvas()->LayerRect(2)));
  EXPECT_TRUE(w->Canvas()->FrameVisible());
}

TEST_F(DesignerWindowTest, KeysMouseAndWheel) {
  auto w = MakeWindow();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  ASSERT_TRUE(w->LoadFromFile(DefaultFile()));
  w->SelectButton(3);
  // Width 4 is the minimum, so Ctrl+Left below must leave it alone, while Ctrl+Right makes it 5.
  // Without Ctrl the arrow key moves the button by one instead.
  Edit(*w, false, QStringLiteral("Width"), QStringLiteral("4"));
  const int left = w->Definition().Buttons[3].Left;
  w->Canvas()->setFocus();
  QTest::keyClick(w->Canvas(), Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(w->Definition().Buttons[3].Width, 4);
  QTest::keyClick(w->Canvas(), Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(w->Definition().Buttons[3].Width, 5);
  QTest::keyClick(w->Canvas(), Qt::Key_Left);
  EXPECT_EQ(w->Definition().Buttons[3].Left, left - 1);
  EXPECT_EQ(w->Canvas()->LayerRect(3).left(), left - 1);

  // A Ctrl drag of the bottom-right corner sizes the button about its centre.
  w->SelectButton(2);
  Edit(*w, false, QStringLiteral("Left"), QStringLiteral("645"));  // a free place
  Edit(*w, false, QStringLiteral("Top"), QStringLiteral("4"));
  Edit(*w, false, QStringLiteral("Width"), QStringLiteral("20"));
  Edit(*w, false, QStringLiteral("Height"), QStringLiteral("20"));
  // At scale 1 a mouse step of one pixel is one unit of the bar, which makes the expected
  // rectangle after the drag easy to work out.
  w->ZoomTo(1.0);
  w->Canvas()->horizontalScrollBar()->setValue(0);
  w->Canvas()->verticalScrollBar()->setValue(0);
  QWidget* viewport = w->Canvas()->viewport();
  // The button is at 645, 4 and measures 20 by 20, so its bottom-right corner is at 665, 24.
  const QPoint corner = w->Canvas()->mapFromScene(QPointF(665, 24));
  // Starts with a value other than the expected one, so that SizeRB can only have come from
  // HandleAt.
  TDragState state = TDragState::Move;
  ASSERT_TRUE(w->Canvas()->HandleAt(corner, state));
  EXPECT_EQ(state, TDragState::SizeRB);
  QMouseEvent press(QEvent::MouseButtonPress, corner, viewport->mapToGlobal(corner), Qt::LeftButton, Qt::LeftButton,
                    Qt::ControlModifier);
  QApplication::sendEvent(viewport, &press);
  const QPoint to = corner + QPoint(4, 2);
  // A move event carries no button of its own; the held left button is given in the set of pressed
  // buttons, which is what makes it a drag.
  QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(viewport, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                      Qt::ControlModifier);
  QApplication::sendEvent(viewport, &release);
  const minibar::TvFormObj& b = w->Definition().Buttons[2];
  // The mouse moved by 4, 2 and Ctrl mirrors that to the opposite sides: left 645 - 4 = 641, top 4
  // - 2 = 2, width 20 + 8 = 28, height 20 + 4 = 24. The centre stays at 655, 14, the point clicked
  // further down to select the button again.
  EXPECT_EQ(QRect(b.Left, b.Top, b.Width, b.Height), QRect(641, 2, 28, 24));
  EXPECT_EQ(w->Canvas()->LayerRect(2), QRect(641, 2, 28, 24));
  // A click on the empty canvas clears the selection.
  const QPoint empty = w->Canvas()->mapFromScene(QPointF(740, 1));
  QMouseEvent click(QEvent::MouseButtonPress, empty, viewport->mapToGlobal(empty), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // Only the press is sent, so the selection is cleared when the button goes down, without waiting
  // for the release.
  QApplication::sendEvent(viewport, &click);
  EXPECT_EQ(w->Selection(), -1);
  EXPECT_FALSE(w->Canvas()->FrameVisible());
  // A click on a button selects it.
  const QPoint onButton = w->Canvas()->mapFromScene(QPointF(655, 14));
  QMouseEvent select(QEvent::MouseButtonPress, onButton, viewport->mapToGlobal(onButton), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &select);
  EXPECT_EQ(w->Selection(), 2);

  // The wheel stops at 20 and 0.2; the track bar stays within 20 and 500.
  const auto wheel = [&](int delta, int times) {
    for (int i = 0; i < times; ++i) {
      QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &event);
    }
  };
  wheel(120, 600);
  EXPECT_DOUBLE_EQ(w->Canvas()->Scale(), 20.0);
  // Within its range the track bar stands at 50 times the scale: 2.0 gives 100 and 2.2 gives 110.
  // Scale 20 would be 1000 and is held at 500. The held position must not be turned back into a
  // scale, or the 20.0 just checked would drop to 10.
  EXPECT_EQ(w->ZoomTrackBar()->value(), 500);
  wheel(-120, 1200);
  EXPECT_DOUBLE_EQ(w->Canvas()->Scale(), 0.2);
  // The same at the lower end: 0.2 would be position 10, the track bar stops at 20, and the canvas
  // keeps 0.2 and does not go to 0.4.
  EXPECT_EQ(w->ZoomTrackBar()->value(), 20);
  w->ZoomTrackBar()->setValue(100);
  EXPECT_DOUBLE_EQ(w->Canvas()->Scale(), 2.0);
  w->ZoomIn();
  EXPECT_DOUBLE_EQ(w->Canvas()->Scale(), 2.2);
  EXPECT_EQ(w->ZoomTrackBar()->value(), 110);
  w->AntiAliasedAction()->trigger();
  EXPECT_TRUE(w->Canvas()->Smooth());
  w->AntiAliasedAction()->trigger();
  EXPECT_FALSE(w->Canvas()->Smooth());

  // Dragging with the right button pans: the picture follows the mouse.
  w->ZoomTo(20.0);
  QScrollBar* h = w->Canvas()->horizontalScrollBar();
  QScrollBar* v = w->Canvas()->verticalScrollBar();
  h->setValue(100);
  v->setValue(50);
  const QPoint from(200, 100);
  const QPoint by(-40, -20);
  QMouseEvent panPress(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::RightButton, Qt::RightButton,
                       Qt::NoModifier);
  QApplication::sendEvent(viewport, &panPress);
  QMouseEvent panMove(QEvent::MouseMove, from + by, viewport->mapToGlobal(from + by), Qt::NoButton, Qt::RightButton,
                      Qt::NoModifier);
  QApplication::sendEvent(viewport, &panMove);
  QMouseEvent panRelease(QEvent::MouseButtonRelease, from + by, viewport->mapToGlobal(from + by), Qt::RightButton,
                         Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &panRelease);
  // The mouse went 40 to the left and 20 up, so the scroll positions grow by as much: 100 + 40 =
  // 140 and 50 + 20 = 70.
  EXPECT_EQ(h->value(), 140);
  EXPECT_EQ(v->value(), 70);
  EXPECT_EQ(w->Selection(), 2);  // panning selects nothing
  // The definition was changed, so closing asks. The presenter's usual yes would lead to Save,
  // which refuses the default definition; no lets the window close.
  answers_ = {mrNoSlot};
  w->close();
}

// The slider swaps its length and thickness with the toolbar's orientation, 137 by 25 lying and 25
// by 137 standing, and has to come back to the first size when docked at the bottom.
TEST_F(DesignerWindowTest, TrackBarTurnsVerticalInTheLeftDock) {
  auto w = MakeWindow();
  w->show();
  EXPECT_EQ(w->ZoomTrackBar()->size(), QSize(137, 25));
  w->addToolBar(Qt::LeftToolBarArea, w->ObjectsToolbar());
  // Runs the event loop until the slider has turned, so the test does not depend on the change
  // happening inside addToolBar.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->ZoomTrackBar()->orientation() == Qt::Vertical; }));
  EXPECT_EQ(w->ZoomTrackBar()->orientation(), Qt::Vertical);
  EXPECT_EQ(w->ZoomTrackBar()->size(), QSize(25, 137));
  w->addToolBar(Qt::BottomToolBarArea, w->ObjectsToolbar());
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->ZoomTrackBar()->orientation() == Qt::Horizontal; }));
  EXPECT_EQ(w->ZoomTrackBar()->size(), QSize(137, 25));
}

TEST_F(DesignerWindowTest, SavedDefinitionReadByTheIndependentReaderAndSettingsByConfigparser) {
  const QString mine = dir_.filePath(QStringLiteral("edited.mbd"));
  {
    // The window lives in its own block, so it is closed and destroyed before its files are read
    // and the second window is started.
    auto w = MakeWindow();
    ASSERT_TRUE(w->LoadFromFile(DefaultFile()));
    w->SelectButton(1);
    Edit(*w, false, QStringLiteral("Left"), QStringLiteral("41"));
    Edit(*w, false, QStringLiteral("Caption"), QStringLiteral("It's"));
    // The apostrophe in the caption and a hint that looks like a property line are hard cases for
    // the file format: they have to come back as plain text and not be read as the end of a string
    // or as a new Left.
    Edit(*w, false, QStringLiteral("Hint"), QStringLiteral("Left = 3"));
    Choose(*w, QStringLiteral("Display"), QStringLiteral("Caption and Icon"));
    Choose(*w, QStringLiteral("Alignment"), QStringLiteral("Left"));
    w->ColorChooser = [](QColor& color) {
      color = QColor(1, 2, 3);
      return true;
    };
    w->ChooseBarColor();
    // Saving makes this the open file and clears the modified state. The close below therefore
    // asks nothing, and the settings it writes name this file.
    ASSERT_TRUE(w->SaveToFile(mine));
    w->SetToolbarImages(1);
    w->show();
    ASSERT_TRUE(w->close());
  }
  const QStringList lines = IndependentReaderLines(mine);
  ASSERT_GT(lines.size(), 2);
  // The colour 1, 2, 3 is written as hex with blue before green before red, which gives 00030201.
  EXPECT_EQ(lines[0], QStringLiteral("bar 750 30 Raised3D 00030201"));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("sbTitle|It's|Left = 3|41|"))) << lines[2].toStdString();
  EXPECT_TRUE(lines[2].contains(QStringLiteral("|1|2|"))) << lines[2].toStdString();  // Left, CaptionAndIcon

  const QString settings = home_ + QStringLiteral("/Settings.ini");
  ASSERT_TRUE(QFile::exists(settings));
  // The four backslashes in C++ become two in the script and one in the section name. Setting
  // optionxform to str keeps the capitals of the keys, which configparser would otherwise make
  // lower case, and without interpolation a percent sign in a path is plain text.
  const QString script = QStringLiteral(
      "import configparser, sys\n"
      "c = configparser.ConfigParser(interpolation=None)\n"
      "c.optionxform = str\n"
      "c.read(sys.argv[1], encoding='utf-8')\n"
      "s = c['Software\\\\Velm\\\\MiniBarDesigner']\n"
      "for k in ['Maximized', 'Top', 'Left', 'Width', 'Height', 'SplitterH.shrunken', 'PanelNav.height',\n"
      "          'SplitterV.shrunken', 'PanelLeft.width', 'OpenFilename', 'LastOpenPath', 'tbObjects.images']:\n"
      "    print(k + '=' + s[k])\n"
      "print(any(n.startswith('MiniBarDesigner\\\\Toolbar_') for n in c.sections()))\n");
  QProcess parser;
  parser.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, settings});
  ASSERT_TRUE(parser.waitForFinished(60000));
  // A key missing from the section raises an error in the script, so exit code 0 already shows
  // that all twelve listed keys were written; the checks below look at some of the values.
  ASSERT_EQ(parser.exitCode(), 0) << parser.readAllStandardError().toStdString();
  const QString out = QString::fromUtf8(parser.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QStringLiteral("Maximized=0\n"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("SplitterH.shrunken=0\n"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("OpenFilename=") + mine + u'\n')) << out.toStdString();
  // Saving to another folder has not moved the remembered Open folder.
  EXPECT_TRUE(out.contains(QStringLiteral("LastOpenPath=") + program_ + QStringLiteral("/System/MiniBar\n")))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("tbObjects.images=1\n"))) << out.toStdString();
  // The script's last line tells whether there is at least one section for the toolbar's own
  // placement.
  EXPECT_TRUE(out.endsWith(QStringLiteral("True\n"))) << out.toStdString();

  // The next start opens the remembered file with the remembered toolbar.
  auto again = MakeWindow();
  EXPECT_EQ(again->OpenFilename(), mine);
  EXPECT_EQ(again->Definition().Buttons[1].Left, 41);
  EXPECT_EQ(again->ToolbarImages(), 1);
  EXPECT_FALSE(again->IsModified());
}

// A definition file keeps Windows-1252 text: a caption the file cannot hold is
// refused with a message instead of being saved with "?" in place of its
// letters; one it can hold is saved and read back by the independent reader.
TEST_F(DesignerWindowTest, CaptionTheFileCannotHoldIsRefusedAndNothingTurnsIntoQuestionMarks) {
  const QString mine = dir_.filePath(QStringLiteral("greek.mbd"));
  auto w = MakeWindow();
  ASSERT_TRUE(w->LoadFromFile(DefaultFile()));
  w->SelectButton(1);
  const QString before = w->Definition().Buttons[1].Caption;
  // Windows-1252 has no Greek capital omega. The message names just the letter that does not fit,
  // not the whole caption, and the old caption has to return to the editor as well as stay in the
  // definition.
  Edit(*w, false, QStringLiteral("Caption"), QString::fromUtf16(u"\u03a9 Notes"));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].startsWith(QString::fromUtf16(u"The caption cannot hold \u03a9:"))) << messages_[0].toStdString();
  EXPECT_EQ(w->Definition().Buttons[1].Caption, before);
  EXPECT_EQ(EditorText(*w, false, QStringLiteral("Caption")), before);
  // A refused text is no change, so there is nothing to save.
  EXPECT_FALSE(w->IsModified());
  Edit(*w, false, QStringLiteral("Hint"), QString::fromUtf16(u"\u65e5\u672c"));
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(messages_[1].startsWith(QString::fromUtf16(u"The hint cannot hold \u65e5\u672c:"))) << messages_[1].toStdString();
  EXPECT_FALSE(w->IsModified());

  // Both special letters have a place in Windows-1252, E4 for the a with two dots and 80 for the
  // euro sign, so this caption is taken without a further message.
  Edit(*w, false, QStringLiteral("Caption"), QString::fromUtf16(u"Z\u00e4ntavo \u20ac"));
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(w->IsModified());
  ASSERT_TRUE(w->SaveToFile(mine));
  const QStringList lines = IndependentReaderLines(mine);
  ASSERT_GT(lines.size(), 2);
  EXPECT_TRUE(lines[2].startsWith(QString::fromUtf16(u"sbTitle|Z\u00e4ntavo \u20ac|"))) << lines[2].toStdString();
  // The search covers the whole file, so it would also fail if another text in the shipped
  // definition contained a question mark.
  EXPECT_FALSE(ReadBytes(mine).contains('?'));
}

// Text typed into the inspector and not yet ended with Return or a change of
// focus is the user's change all the same: Ctrl+S saves it, and closing or
// opening another definition asks about it instead of dropping it.
TEST_F(DesignerWindowTest, TextStillBeingTypedInTheInspectorIsSavedOrAskedAbout) {
  const QString mine = dir_.filePath(QStringLiteral("typed.mbd"));
  // A copy is edited because Save refuses to overwrite the default definition itself.
  ASSERT_TRUE(QFile::copy(DefaultFile(), mine));
  auto w = MakeWindow();
  w->show();
  ASSERT_TRUE(w->LoadFromFile(mine));
  w->SelectButton(1);
  // Types with real key events, unlike Edit: QLineEdit sets its modified mark itself and
  // editingFinished is not sent. Selecting the old text first makes the typed text replace it.
  const auto typeInto = [&](const QString& item, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(w->InspectorEditor(false, item));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);  // no Return, the focus stays
  };
  typeInto(QStringLiteral("Caption"), QStringLiteral("Typed"));
  // Typing alone has to enable the action, because triggering a disabled action does nothing and
  // Ctrl+S would be lost.
  EXPECT_TRUE(w->SaveAction()->isEnabled());
  w->SaveAction()->trigger();
  const QStringList lines = IndependentReaderLines(mine);
  ASSERT_GT(lines.size(), 2);
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("sbTitle|Typed|"))) << lines[2].toStdString();
  EXPECT_FALSE(w->IsModified());

  // Typed again and the window closed: the question comes; "&Cancel" keeps it open.
  typeInto(QStringLiteral("Hint"), QStringLiteral("Half typed"));
  messages_.clear();
  answers_ = {mrCancelSlot};
  EXPECT_FALSE(w->close());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("Do you want to save changes to: typed.mbd"));
  // The typed text was taken into the definition before the question was asked, so it is kept even
  // though the close was cancelled.
  EXPECT_EQ(w->Definition().Buttons[1].Hint, QStringLiteral("Half typed"));

  // Opening another definition asks too.
  typeInto(QStringLiteral("Left"), QStringLiteral("77"));
  messages_.clear();
  answers_ = {mrCancelSlot};
  w->Open();
  // The one message is the question about saving; cancel ends Open there. The number typed into
  // Left has already reached the definition.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(w->Definition().Buttons[1].Left, 77);
}

TEST_F(DesignerWindowTest, SettingsPlaceTheWindowAndACollapsedSplitterKeepsItsSize) {
  // Written before the window exists, because the constructor reads it. SplitterH.shrunken is left
  // out on purpose of the checks below: a missing entry means not collapsed.
  WriteBytes(home_ + QStringLiteral("/Settings.ini"),
             "[Software\\Velm\\MiniBarDesigner]\n"
             "Maximized=0\nLeft=10\nTop=20\nWidth=700\nHeight=500\n"
             "SplitterV.shrunken=1\nPanelLeft.width=300\nPanelNav.height=150\ntbObjects.images=2\n");
  {
    auto w = MakeWindow();
    EXPECT_EQ(w->geometry().size(), QSize(700, 500));
    EXPECT_TRUE(w->SplitterV()->Shrunken());
    EXPECT_FALSE(w->SplitterH()->Shrunken());
    EXPECT_EQ(w->ToolbarImages(), 2);
    EXPECT_EQ(w->ObjectsToolbar()->iconSize(), QSize(16, 16));
    // Closing is what writes the settings back, so the window is shown and closed before the file
    // is read again.
    w->show();
    ASSERT_TRUE(w->close());
  }
  const QByteArray written = ReadBytes(home_ + QStringLiteral("/Settings.ini"));
  EXPECT_TRUE(written.contains("SplitterV.shrunken=1")) << written.toStdString();
  EXPECT_TRUE(written.contains("PanelLeft.width=300")) << written.toStdString();  // kept, not rewritten
  EXPECT_TRUE(written.contains("PanelNav.height=150")) << written.toStdString();
  EXPECT_TRUE(written.contains("Width=700")) << written.toStdString();
}

// The program's icon is Barwright's own drawing: a rounded tile, opaque in
// the middle and clear in its corners, never a picture of the icon theme.
TEST_F(DesignerWindowTest, TheProgramIconIsItsOwnDrawing) {
  const TProgramResource* icon = FindProgramResourceEntry(QStringLiteral("ICON"), QStringLiteral("PRODUCT"));
  ASSERT_NE(icon, nullptr);
  EXPECT_STREQ(icon->Source, "drawn");
  EXPECT_STREQ(icon->Picture, "svg:product.svg");
  const QImage picture = QImage::fromData(FindProgramResource(QStringLiteral("ICON"), QStringLiteral("PRODUCT")));
  // Data that cannot be decoded gives a null image, which fails here before the pixels are read.
  // The picture's pixels run from 0 to 63, so the checks below take the middle and two opposite
  // corners.
  ASSERT_EQ(picture.size(), QSize(64, 64));
  EXPECT_EQ(qAlpha(picture.pixel(32, 32)), 255);
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(picture.pixel(63, 63)), 0);
}

// Pictures for looking at (not committed): the window with the default
// definition and a button selected, and the default definition drawn as the
// MiniBar's four-row picture (Zentavo's picture set) and as the designer's bar.
TEST_F(DesignerWindowTest, Screenshots) {
  const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
  QDir().mkpath(folder);
  auto w = MakeWindow();
  w->resize(1100, 520);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  ASSERT_TRUE(w->LoadFromFile(DefaultFile()));
  w->SelectButton(2);
  w->ZoomTo(1.4);
  // Lets pending layout and paint events run, so that the grabbed picture shows the loaded
  // definition at its new zoom.
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/barwright.png")));

  minibar::TMiniBarDefinition d;
  // The same file is read twice in this test, with the MiniBar name table here and the Designer
  // one below, and each result is drawn with the picture set that goes with it.
  ASSERT_TRUE(minibar::LoadMiniBarDefinition(DefaultFile(), minibar::TNameTable::MiniBar, d));
  std::vector<QImage> zentavoSet;
  for (int i = 0; i <= 28; ++i)
    zentavoSet.push_back(QImage(QStringLiteral(ZT_BINARY_DIR "/artwork/zentavo/pngicon/minibar_%1.png")
                                    .arg(i, 4, 10, QChar(u'0'))));
  // A picture file that is missing gives a null image and no error, so the last of the 29,
  // minibar_0028.png, is checked for the set.
  EXPECT_FALSE(zentavoSet[28].isNull());
  EXPECT_TRUE(minibar::RenderBarPicture(d, zentavoSet).save(folder + QStringLiteral("/minibar-default-picture.png")));
  minibar::TMiniBarDefinition designer;
  ASSERT_TRUE(minibar::LoadMiniBarDefinition(DefaultFile(), minibar::TNameTable::Designer, designer));
  QImage bar;
  minibar::RenderBackground(bar, designer.Bar);
  {
    // The painter has its own block because it must have ended before the image it draws on is
    // saved. Buttons are drawn in the order of the definition, so a later one covers an earlier
    // one where they overlap.
    QPainter painter(&bar);
    for (const minibar::TvFormObj& b : designer.Buttons) {
      QImage bitmap;
      minibar::RenderButton(bitmap, b, designer.Bar.Color, w->Images());
      painter.drawImage(b.Left, b.Top, bitmap);
    }
  }
  EXPECT_TRUE(bar.save(folder + QStringLiteral("/minibar-default-designer.png")));
  answers_ = {mrNoSlot};
  w->close();
}

// Whether the process has its own handler for the signal (SigCgt of its status).
bool CatchesSignal(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  // The status file is gone when the process has ended, which counts as not catching the signal.
  if (!status.open(QIODevice::ReadOnly)) return false;
  // The mask is in hex with bit n - 1 standing for signal n. SIGTERM is 15 on Linux, so bit 14 is
  // looked at, and a mask of 4000 would mean that it alone is caught.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

TEST(BarwrightProgram, StartsAsANewUserAndRunsUntilClosed) {
  QTemporaryDir dir;
  const QString home = dir.path();
  for (const char* folder : {"zhome", "run", "config", "data"}) QDir().mkpath(home + u'/' + QLatin1String(folder));
  // The runtime folder has to belong to the user alone, as the XDG rules ask.
  QFile::setPermissions(home + QStringLiteral("/run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Starts empty and does not copy the environment of the test, so the program sees just the
  // entries below and no setting of the session it runs in.
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
  environment.insert(QStringLiteral("ZENTAVO_HOME"), home + QStringLiteral("/zhome"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess barwright;
  barwright.setProcessEnvironment(environment);
  barwright.start(QStringLiteral(BARWRIGHT_PROGRAM), QStringList{});
  ASSERT_TRUE(barwright.waitForStarted(10000));
  const qint64 pid = barwright.processId();
  // SIGTERM sent before the program has installed its handler would kill it at once. Waiting for
  // the handler also shows that the start has got that far.
  ASSERT_TRUE(QTest::qWaitFor([&] { return CatchesSignal(pid, SIGTERM); }, 120000));
  // The wait is expected to run out: the program has to stay open for these two seconds without
  // ending on its own.
  EXPECT_FALSE(barwright.waitForFinished(2000));
  EXPECT_EQ(barwright.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  ASSERT_TRUE(barwright.waitForFinished(10000));
  // QProcess reports a process killed by a signal as CrashExit, so NormalExit shows that the
  // handler closed the program in an orderly way.
  EXPECT_EQ(barwright.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(barwright.exitCode(), 0);
  // Closing wrote the settings of a new user.
  const QByteArray settings = ReadBytes(home + QStringLiteral("/zhome/Settings.ini"));
  EXPECT_TRUE(settings.contains("[Software\\Velm\\MiniBarDesigner]")) << settings.toStdString();
  EXPECT_TRUE(settings.contains("OpenFilename=untitled.mbd")) << settings.toStdString();
}

}  // namespace
}  // namespace barwright
