// The "Icon Library" window: adding, listing, renaming, deleting, saving
// and moving icons, the folder commands, its settings, the chooser and a
// picture of the listed icons. Icon files are made, and saved ones read
// back, by Python's PIL.
#include "tools/sidedb/iconlib/icon_lib_form.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "testing/support/temp_dir.h"
#include "testing/support/modal_answer.h"
#include "foundation/winutils/icon_library_choice.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeWidget>

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Runs a script in a separate Python process, waiting at most 30 seconds. A non-zero exit code is
// recorded as a failure together with Python's error text, but the test goes on. The result is
// what the script printed, without the closing line break, so it can be compared directly.
QString RunPython(const QString& Script, const QStringList& Arguments)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), Script} + Arguments);
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

void MakeIcon(const QString& Path, int Size, const QString& Colour)
{
    // Under "-c" sys.argv[0] is "-c" itself, so the path, size and colour are argv[1] to argv[3].
    // The size is doubled into a square, 16 becoming (16, 16). Passing it as the only entry of
    // sizes keeps the file to one image; otherwise PIL writes its own set of sizes.
    RunPython(QStringLiteral("import sys\nfrom PIL import Image\n"
                             "Image.new('RGBA',(int(sys.argv[2]),)*2,sys.argv[3]).save(sys.argv[1],sizes=[(int(sys.argv[2]),)*2])\n"),
              {Path, QString::number(Size), Colour});
}

qint64 FileSize(const QString& Path) { return QFile(Path).size(); }

// The dialogs answered in order; each one shown is recorded.
struct TAnswers {
    // Used up from the front, one for each dialog, so a test can refill the list between two
    // steps.
    std::vector<int> answers;
    QStringList shown;
    // Declared last on purpose: the callback uses the two lists above, and members are destroyed
    // in reverse order, so the presenter goes before they do.
    TScopedDynaMessPresenter scope{[this](TteDynaMess& Dialog) {
        // Recorded as "text [Button2|MMButton1|Button3]", so a single string comparison covers the
        // question and the three button captions, for example "... [&Move|Do &Not Move|&Cancel]".
        shown << Dialog.MessageLabel->text() + QStringLiteral(" [") + Dialog.Button2->text() + QLatin1Char('|') +
                     Dialog.MMButton1->text() + QLatin1Char('|') + Dialog.Button3->text() + QLatin1Char(']');
        // With no answer left the dialog counts as cancelled, so an unexpected question neither
        // blocks the run nor confirms anything; it still shows up in the list.
        if (answers.empty())
            return int(mrCancelSlot);
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }};
};

// Each test gets a fresh fixture and so its own folder for settings, library and icon files. Two
// windows made in the same test share both paths, which is how the reopening tests see what the
// first window left behind.
class IconLibForm : public ::testing::Test {
protected:
    QString settings() const { return Q(dir.file("ZentavoSettings.ini")); }
    QString library() const { return Q(dir.file("IconRepository.gir")); }
    // Makes a square one-colour icon in the test folder and returns its path. The file name
    // matters: without its extension it becomes the icon's caption, "a.ico" being listed as "a".
    QString icon(const char* Name, int Size, const char* Colour)
    {
        const QString path = Q(dir.file(Name));
        MakeIcon(path, Size, QString::fromLatin1(Colour));
        return path;
    }
    // Captions in row order, so a comparison with a list checks the order of the icons as well as
    // their names.
    QStringList captions(TIconLibForm& Form)
    {
        QStringList texts;
        for (int row = 0; row < Form.IconCount(); ++row)
            texts << Form.IconItem(row)->text();
        return texts;
    }
    TestTempDir dir;
};

// The first window lives in its own block because the library opens its database with Exclusive
// set: it must be destroyed before the second window opens the same file. The second one then has
// to find the folder, the icons and the count from disk.
TEST_F(IconLibForm, AddedIconsAreListedWithCaptionSizeAndTypeAndSurviveReopening)
{
    const QString a = icon("a.ico", 16, "red"), b = icon("b.ico", 32, "lime"), c = icon("c.ico", 48, "blue");
    {
        TIconLibForm form(settings(), false, library());
        ASSERT_NE(form.vst->currentItem(), nullptr);
        EXPECT_EQ(form.vst->topLevelItem(0)->text(0), "Icon Library");
        EXPECT_EQ(form.vst->topLevelItem(0)->child(0)->text(0), "New Folder");
        EXPECT_EQ(form.StatusText(), "Total icons: 0");
        ASSERT_TRUE(form.SelectFolder(form.Library().GetFolderIdByType(kIconFolderType)));
        form.AddIconFiles({a, b, c});
        EXPECT_EQ(captions(form), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(form.StatusText(), "Total icons: 3");
        // Column 1 is the length of the stored body, so it must equal the size of the file that
        // was added.
        EXPECT_EQ(form.Icons->item(0, 1)->text(), QString::number(FileSize(a)));
        EXPECT_EQ(form.Icons->item(2, 1)->text(), QString::number(FileSize(c)));
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(form.Icons->item(row, 3)->text(), "ICO");
            // The date depends on the clock, so the test only asks that there is one.
            EXPECT_FALSE(form.Icons->item(row, 2)->text().isEmpty());
        }
        form.close();
    }
    TIconLibForm again(settings(), false, library());
    EXPECT_EQ(again.CurrentFolderId(), again.Library().GetFolderIdByType(kIconFolderType));
    EXPECT_EQ(captions(again), (QStringList{"a", "b", "c"}));
    // The second column of the tree shows the number of icons in brackets, here for the folder
    // chosen again on opening.
    EXPECT_EQ(again.vst->currentItem()->text(1), "(3)");
}

// The third file is a good icon. That it is missing from the list shows that the adding stops at
// the bad file and does not merely skip it.
TEST_F(IconLibForm, AFileThatIsNoIconStopsTheAddingAndKeepsThoseBefore)
{
    const QString a = icon("a.ico", 16, "red"), c = icon("c.ico", 16, "blue");
    const QString bad = Q(dir.file("bad.ico"));
    // Fails at the first check of IsIconFile: an icon file starts with two zero bytes, this text
    // with "no".
    WriteTestFile(bad.toStdString(), "not an icon at all");
    TAnswers dialogs;
    TIconLibForm form(settings(), false, library());
    form.AddIconFiles({a, bad, c});
    EXPECT_EQ(captions(form), QStringList{"a"});
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].contains("bad.ico")) << dialogs.shown[0].toStdString();
}

TEST_F(IconLibForm, EdgeCasesOfCaptionsAndSelection)
{
    const QString a = icon("a.ico", 16, "red");
    TIconLibForm form(settings(), false, library());
    const int folder = form.CurrentFolderId();
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Goes straight to the library, past the window, to get a row with an empty Author. The window
    // does not know of it, hence the ShowFolderIcons call below.
    form.Library().AddIcon(folder, QString(), file.readAll());
    form.AddIconFiles({a});
    form.ShowFolderIcons();

    const struct {
        const char* what;
        QString typed;
        // The cases run in turn on the same row. The two refused captions come first and must
        // leave "a" standing; the accepted one comes last because it changes what the row shows.
        QString shown;
    } renames[] = {{"empty caption", QString(), "a"}, {"blank caption", QStringLiteral("   "), "a"},
                   {"new caption", QStringLiteral("apple"), "apple"}};
    // Looked up by caption, since the unnamed icon shares the listing and the test should not
    // depend on which of the two comes first.
    const int row = captions(form).indexOf("a");
    ASSERT_GE(row, 0);
    for (const auto& test : renames) {
        form.RenameIcon(row, test.typed);
        EXPECT_EQ(form.IconItem(row)->text(), test.shown) << test.what;
    }
    // Caption of the icon without a name: its number in the listing.
    EXPECT_TRUE(captions(form).contains("Icon 1")) << captions(form).join(',').toStdString();

    // A small black picture that no icon here could produce, so that any write to it by the
    // failing call below would be noticed.
    QImage untouched(3, 3, QImage::Format_ARGB32);
    untouched.fill(Qt::black);
    QImage chosen = untouched;
    // Adding icons may leave something selected, and the first call needs an empty selection.
    form.LV->selectionModel()->clearSelection();
    EXPECT_FALSE(form.GetSelectedIcon(chosen));
    EXPECT_EQ(chosen, untouched);
    form.SelectIcon(0);
    EXPECT_TRUE(form.GetSelectedIcon(chosen));
    EXPECT_EQ(chosen.size(), QSize(16, 16));
}

// The cases share one window and build on each other: the first two must leave both icons in place
// so that the third has two to delete. They also cover the singular and plural wording of the
// question.
TEST_F(IconLibForm, DeletingAsksAndTheAnswerDecides)
{
    const QString a = icon("a.ico", 16, "red"), b = icon("b.ico", 16, "blue");
    TIconLibForm form(settings(), false, library());
    form.AddIconFiles({a, b});
    const struct {
        const char* what;
        std::vector<int> select;
        int answer;
        QString question;
        int left;
    } cases[] = {
        {"one, not deleted", {0}, mrNoSlot,
         "Are you sure you want to delete the selected icon from the library? [&Delete Icon|Do &Not Delete|&Cancel]", 2},
        {"both, cancelled", {0, 1}, mrCancelSlot,
         "Are you sure you want to delete the selected icons from the library? [&Delete Icons|Do &Not Delete|&Cancel]", 2},
        {"both, deleted", {0, 1}, mrYesSlot,
         "Are you sure you want to delete the selected icons from the library? [&Delete Icons|Do &Not Delete|&Cancel]", 0},
    };
    for (const auto& test : cases) {
        // Made anew for each case, so the list of shown dialogs holds that case's question alone.
        TAnswers dialogs;
        dialogs.answers = {test.answer};
        // The first row replaces the selection left by the previous case; the later ones are added
        // to it.
        for (size_t i = 0; i < test.select.size(); ++i)
            form.SelectIcon(test.select[i], i > 0);
        form.DeleteSelectedIcons();
        EXPECT_EQ(dialogs.shown, QStringList{test.question}) << test.what;
        EXPECT_EQ(form.IconCount(), test.left) << test.what;
    }
    EXPECT_EQ(form.StatusText(), "Total icons: 0");
    // An empty folder shows no count at all, not "(0)".
    EXPECT_EQ(form.vst->currentItem()->text(1), "");
}

TEST_F(IconLibForm, ASavedIconIsTheStoredFileByteForByte)
{
    const QString a = icon("a.ico", 32, "#123456");
    TIconLibForm form(settings(), false, library());
    form.AddIconFiles({a});
    form.SelectIcon(0);
    const QString saved = Q(dir.file("out/saved.ico"));
    // The target folder is made first, because saving is only asked to write the file.
    QDir().mkpath(Q(dir.file("out")));
    QString title;
    // Stands in for the user: it notes the title, fills in the file name and returns true for an
    // accepted dialog.
    SetFileDialogPresenter([&](TFileDialog& Dialog) {
        title = Dialog.Title;
        Dialog.FileName = saved;
        return true;
    });
    form.actSaveIconAs->trigger();
    // The presenter refers to local variables of this test, so it has to be removed before they
    // go.
    SetFileDialogPresenter({});
    EXPECT_EQ(title, "Velm Zentavo  - Save selected icon as a file");
    QFile original(a), copy(saved);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    // The colour has three different channels, so a swap of red and blue would show: #123456 is
    // 0x12 = 18, 0x34 = 52 and 0x56 = 86.
    EXPECT_EQ(RunPython(QStringLiteral("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                                       "print(im.format, im.size, im.convert('RGB').getpixel((5,5)))"),
                        {saved}),
              "ICO (32, 32) (18, 52, 86)");
}

// One long walk in which each step relies on the tree left by the step before: a sub-folder is
// made, renamed, moved to the top folder and put first; then icons are filed and folders deleted.
// Most steps are checked in the window and in the library rows.
TEST_F(IconLibForm, FoldersAreAddedRenamedMovedAndDeletedWithTheirQuestions)
{
    const QString a = icon("a.ico", 16, "red");
    TIconLibForm form(settings(), false, library());
    TIconLibrary& rows = form.Library();
    const int top = rows.GetFolderIdByType(kIconTopFolderType);
    const int first = rows.GetFolderIdByType(kIconFolderType);
    ASSERT_TRUE(form.SelectFolder(first));
    // The new folder becomes the current one, which is why its id can be read from CurrentFolderId
    // right after.
    form.AddFolder(true);
    const int sub = form.CurrentFolderId();
    EXPECT_EQ(rows.GetFolderParent(sub), first);
    EXPECT_TRUE(form.RenameFolder(QStringLiteral("Arrows")));
    EXPECT_FALSE(form.RenameFolder(QString()));
    EXPECT_EQ(form.NodeOf(sub)->text(0), "Arrows");

    // A folder never goes below itself.
    EXPECT_FALSE(form.CanDropFolder(first, sub));
    // A folder counts as its own descendant, see IsSelfOrDescendant, so dropping it on itself is
    // refused by the same rule.
    EXPECT_FALSE(form.CanDropFolder(first, first));
    // The top folder is above every other folder here, so it has no possible target.
    EXPECT_FALSE(form.CanDropFolder(top, first));
    {
        TAnswers dialogs;
        dialogs.answers = {mrYesSlot};
        EXPECT_TRUE(form.DropFolder(sub, top));
        EXPECT_EQ(dialogs.shown, QStringList{"Are you sure you want to move the Folder\"Arrows\" to be a sub-Folder "
                                             "item of \"Icon Library\" ? [&Move|Do &Not Move|&Cancel]"});
        EXPECT_EQ(rows.GetFolderParent(sub), top);
        EXPECT_EQ(form.NodeOf(sub)->parent(), form.NodeOf(top));
    }
    form.SelectFolder(sub);
    form.MoveFolder(true);
    // The position is checked twice: in the tree, and in the rows, where ChildFolders sorts by the
    // stored order. A move that only rearranged the nodes would fail the second check.
    EXPECT_EQ(form.NodeOf(top)->indexOfChild(form.NodeOf(sub)), 0);
    EXPECT_EQ(rows.ChildFolders(top).front().id, sub);

    // Icons dragged onto a folder are filed there.
    form.AddIconFiles({a});
    form.SelectIcon(0);
    // The current folder is still the moved one, so its listing must be empty afterwards while the
    // other folder gains the icon.
    form.DropIcons(form.SelectedIconIds(), first);
    EXPECT_EQ(form.IconCount(), 0);
    EXPECT_EQ(rows.ListFolderIcons(first).size(), 1u);

    // A folder with sub-folders is refused; an empty one asks.
    form.SelectFolder(first);
    {
        TAnswers dialogs;
        // Gives the folder a child, so that deleting it must be refused.
        form.AddFolder(true);
        const int inner = form.CurrentFolderId();
        form.SelectFolder(first);
        form.DeleteFolder();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].startsWith("Any Folder that contains sub-items cannot be deleted."));
        // Set only now: the refusal before it was a message that needed no particular answer, and
        // an answer given earlier would have been used up by it.
        dialogs.answers = {mrYesSlot};
        form.SelectFolder(inner);
        form.DeleteFolder();
        EXPECT_TRUE(dialogs.shown.last().endsWith(
            "Are you sure you want to delete this Folder? Once deleted, you will not be able to retrieve it. "
            "[&Delete Folder|Do &Not Delete|&Cancel]"));
        EXPECT_EQ(form.NodeOf(inner), nullptr);
        // Depth 0 means that the row itself is gone, not just its node in the tree.
        EXPECT_EQ(rows.GetFolderDepth(inner), 0);
    }
}

TEST_F(IconLibForm, SettingsSurviveClosingAndReopening)
{
    {
        TIconLibForm form(settings(), false, library());
        form.show();
        form.resize(640, 420);
        form.move(30, 40);
        form.ExSplitter1->setSizes({150, 490});
        // Lets the resize and the splitter layout take effect before the window is closed and its
        // state saved.
        QApplication::processEvents();
        form.SelectFolder(form.Library().GetFolderIdByType(kIconTopFolderType));
        form.close();
    }
    TIconLibForm again(settings(), false, library());
    EXPECT_EQ(again.size(), QSize(640, 420));
    EXPECT_EQ(again.CurrentFolderId(), again.Library().GetFolderIdByType(kIconTopFolderType));
    // The splitter lays out its panes once the window is shown, so the width is read only after
    // this and a round of events.
    again.show();
    QApplication::processEvents();
    // A few pixels of play, because the splitter handle takes its share of the 640 pixels that 150
    // and 490 add up to.
    EXPECT_NEAR(again.Panel2->width(), 150, 8);
}

// The same file is added twice and gives two rows, as the library does not look for duplicates.
// Two answers are needed: one for the question and one for the closing message.
TEST_F(IconLibForm, CompactingAsksAndKeepsTheIcons)
{
    const QString a = icon("a.ico", 16, "red");
    TIconLibForm form(settings(), false, library());
    form.AddIconFiles({a, a});
    TAnswers dialogs;
    dialogs.answers = {mrYesSlot, mrYesSlot};
    form.CompactIconDatabase();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[0].startsWith("This will attempt to make your icon database file smaller."));
    EXPECT_TRUE(dialogs.shown[0].endsWith("[&Start Compacting...|&Backup...|&Cancel]"));
    EXPECT_TRUE(dialogs.shown[1].startsWith("Compacting has finished."));
    EXPECT_EQ(form.IconCount(), 2);
}

// The first window fills the library and is destroyed before the chooser opens the same file.
// ChooseIconFromLibrary returns only when the modal window is done, so everything that looks at
// the chooser has to happen in the handler set up beforehand.
TEST_F(IconLibForm, TheChooserHandsBackTheSelectedIconOnOK)
{
    const QString a = icon("a.ico", 24, "yellow");
    {
        TIconLibForm maker(settings(), false, library());
        maker.AddIconFiles({a});
        maker.close();
    }
    TAnswers dialogs;
    RegisterIconLibrary(settings(), library());
    bool barShown = false;
    const ModalAnswer answer = AnswerModal<TIconLibForm>([&](TIconLibForm* chooser) {
        EXPECT_TRUE(chooser->IsChooser());
        // Read while the chooser is open, since a closed window has no visible children.
        barShown = chooser->ModalControlBarPanel->isVisible();
        chooser->SelectIcon(0);
        // The first button of the bar is OK.
        chooser->ModalControlBarPanel->findChildren<QPushButton*>().at(0)->click();
    });
    // From here on this name hides the fixture's icon() helper, so the icon file has to be made
    // further up.
    QImage icon;
    EXPECT_TRUE(ChooseIconFromLibrary(&icon));
    EXPECT_TRUE(barShown);
    EXPECT_EQ(icon.size(), QSize(24, 24));
    EXPECT_EQ(icon.pixelColor(3, 3).rgb(), QColor(Qt::yellow).rgb());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join('\n').toStdString();
    // The registered chooser works on this test's folder, which is removed at the end, so it must
    // not stay for later tests.
    SetIconLibraryChooser({});
}

TEST_F(IconLibForm, ThePictureShowsEveryListedIconInEachStyle)
{
    // The two differ in colour and size, so their pixels can be counted apart and against
    // different limits.
    const QString red = icon("red.ico", 32, "#ff0000"), blue = icon("blue.ico", 16, "#0000ff");
    TIconLibForm form(settings(), false, library());
    form.AddIconFiles({red, blue});
    form.resize(700, 400);
    form.show();
    for (TIconDisplayStyle style : {TIconDisplayStyle::Icons, TIconDisplayStyle::Tiles, TIconDisplayStyle::ListGrid}) {
        form.SetDisplayStyle(style);
        QApplication::processEvents();
        const QImage shot = form.grab().toImage();
        QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
        shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/icon_library_%1.png").arg(int(style)));
        int reds = 0, blues = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb pixel = shot.pixel(x, y);
                // Only exact matches count, so blended pixels at the edges are left out; the
                // comparison adds 0 or 1.
                reds += pixel == qRgb(255, 0, 0);
                blues += pixel == qRgb(0, 0, 255);
            }
        // Each icon appears whole; the report rows draw the 48-pixel box at
        // 24 pixels, so there both come at half their side.
        const int scale = style == TIconDisplayStyle::ListGrid ? 2 : 1;
        // Nine tenths of the icon's area must be there, which leaves room for blended edges. At
        // full size that is 921 of 1024 red and 230 of 256 blue pixels; at half the side 230 of
        // 256 and 57 of 64.
        EXPECT_GE(reds, (32 / scale) * (32 / scale) * 9 / 10) << int(style);
        EXPECT_GE(blues, (16 / scale) * (16 / scale) * 9 / 10) << int(style);
        EXPECT_EQ(form.StatusBarLabel->text(), "Total icons: 2");
    }
}

TEST_F(IconLibForm, DropsOnTheTreeFileIconsAndRefuseAFolderBelowItself)
{
    const QString a = icon("a.ico", 16, "red");
    TIconLibForm form(settings(), false, library());
    form.resize(700, 400);
    form.show();
    TIconLibrary& rows = form.Library();
    const int top = rows.GetFolderIdByType(kIconTopFolderType);
    const int first = rows.GetFolderIdByType(kIconFolderType);
    form.SelectFolder(first);
    form.AddFolder(true);
    const int sub = form.CurrentFolderId();
    form.SelectFolder(top);
    form.AddIconFiles({a});
    form.SelectIcon(0);
    // The rectangles of the tree nodes used below are only dependable once the shown window has
    // been laid out.
    QApplication::processEvents();

    const auto at = [&](int Folder) { return form.vst->visualItemRect(form.NodeOf(Folder)).center(); };
    // Only asks whether the drop would be taken, as Perform is false. The dragged folder is not in
    // the data: it is the focused node, so it is selected first.
    const auto accepted = [&](const char* Format, int Dragged, int Target) {
        form.SelectFolder(Dragged);
        QMimeData data;
        // The content is a dummy; the format name alone tells folders from icons.
        data.setData(QString::fromLatin1(Format), QByteArray("x"));
        return form.TreeDrop(&data, nullptr, at(Target), false);
    };
    // The format names Qt uses itself: the first is the general one of its item models, the second
    // is added by QStandardItemModel, which holds the icons.
    const char* folders = "application/x-qabstractitemmodeldatalist";
    const char* icons = "application/x-qstandarditemmodeldatalist";
    // The dragged folder matters in the folder cases only. In the icon and text cases it just sets
    // which folder is current.
    const struct {
        const char* what;
        const char* format;
        int dragged, target;
        bool accepted;
    } cases[] = {
        {"a folder onto its own sub-folder", folders, first, sub, false},
        {"a folder onto itself", folders, first, first, false},
        {"the top folder", folders, top, first, false},
        {"a sub-folder onto the top folder", folders, sub, top, true},
        {"icons onto a folder", icons, top, first, true},
        {"text from elsewhere", "text/plain", top, first, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(accepted(test.format, test.dragged, test.target), test.accepted) << test.what;

    // Icons dropped: filed in the folder under the pointer.
    form.SelectFolder(top);
    // The cases above kept changing the current folder, so the icon has to be listed and selected
    // again. The drop files the selected icons, since the data names none.
    form.SelectIcon(0);
    QMimeData data;
    data.setData(QString::fromLatin1(icons), QByteArray("x"));
    EXPECT_TRUE(form.TreeDrop(&data, form.LV, at(first), true));
    EXPECT_EQ(form.IconCount(), 0);
    EXPECT_EQ(rows.ListFolderIcons(first).size(), 1u);
}

}  // namespace
