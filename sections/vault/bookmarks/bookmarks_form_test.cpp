// The bookmarks window on a local database: a new database's folders, the
// list's texts, colours and sorts read back from the window and by pixel
// probes, the cards with and without thumbnails, the jump tabs, several
// folders, the rights and the count correction, the preview card, the
// quick search, the flag, rating and colour batches, the comments, the
// layouts with their settings and the screenshots.
#include "sections/vault/bookmarks/bookmarks_form_test_support.h"

#include "data/front/query_columns.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/date_texts.h"
#include "foundation/launch/launch_switches.h"
#include "platform/cardgrid/contact_grid.h"
#include "platform/webengine/fake_web_engine.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/vault/bookmarks/bookmark_preview.h"
#include "sections/vault/browser/browser_form.h"
#include "sections/vault/browser/browser_slice.h"
#include "sections/vault/browser/browser_win_form.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>

#include <map>
#include <stdexcept>

namespace {

// Answers every message dialog with Answer and keeps its text.
struct Messages {
    std::vector<QString> Texts;
    // Read anew for each dialog, so a test can change the answer halfway.
    int Answer = mrYesSlot;
    // The callback holds this object's address, so a Messages must stay where it was made.
    // Declared last, the presenter is built after the two fields it uses and goes away before
    // them.
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& Dialog) {
        Texts.push_back(Dialog.MessageLabel->text());
        return Answer;
    }};
};

using BookmarksWindow = BookmarksWindowTest;

QString iniValue(const QString& Section, const QString& Key)
{
    // The parser is made lenient and literal: repeated sections or keys are accepted, percent
    // signs are left alone, and key names keep their case instead of being lowered.
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "p=configparser.RawConfigParser(strict=False,interpolation=None)\n"
        "p.optionxform=str\n"
        "p.read(sys.argv[1],encoding='utf-8')\n"
        "print(p.get(sys.argv[2],sys.argv[3],fallback='<none>'))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, MainSettingsFile(), Section, Key});
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// Opens the window twice on one database. The first opening makes the top folder and "General";
// the second must find them and add nothing.
TEST_F(BookmarksWindow, ANewDatabaseGetsItsFoldersOnce)
{
    open();
    const int top = topFolder();
    ASSERT_GT(top, 0);
    TNavNodeData data;
    ASSERT_TRUE(module_->LoadFolderNodeData(top, data));
    EXPECT_EQ(data.Name, QString::fromLatin1(kBookmarkTopFolderName));
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    ASSERT_TRUE(module_->LoadFolderNodeData(general, data));
    EXPECT_EQ(data.Name, QStringLiteral("General"));
    EXPECT_EQ(data.FolderType, kBookmarkFolderType);
    open();
    // The same id as before shows that the top folder was reused. A second set of folders would
    // make the count below 2.
    EXPECT_EQ(module_->GetFolderIdByType(kBookmarkTopFolderType), top);
    TVelmDBQuery query(module_->Zentv.get());
    query.GetSQL()->SetText("SELECT id FROM Folders WHERE FolderType=1101;");
    query.Open();
    EXPECT_EQ(query.GetRecordCount(), 1);
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Velm Zentavo  - Bookmarks"));
}

// Checks the list through its model: status, expiry and rating texts, the red of broken links, and
// the sorts by title and by visits. The sample gives the first folder 40 bookmarks.
TEST_F(BookmarksWindow, ListTextsColoursAndSorts)
{
    const std::vector<int> folders = sample();
    open();
    window_->ShowCardView(false);
    show(folders[0]);
    ASSERT_EQ(model().Count(), 40);
    // Status texts, the rating's percent and the expiry remark on the test day.
    const std::vector<QString> statuses = column(9);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), QStringLiteral("OK (200)")), statuses.end());
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), QStringLiteral("Not Checked (0)")), statuses.end());
    const int first = model().RowOfId(model().EntryAt(0)->Id);
    (void)first;
    // It is enough that one row carries each remark, so the flags gather over the whole column.
    bool overdue = false, today = false;
    for (const QString& text : column(7)) {
        overdue |= text.endsWith(QStringLiteral(" - Overdue by 3 days."));
        today |= text.endsWith(QStringLiteral(" - Due today."));
    }
    EXPECT_TRUE(overdue);
    EXPECT_TRUE(today);
    for (int row = 0; row < model().Count(); ++row) {
        const TBookmarkNodeData* entry = model().EntryAt(row);
        // A rating of 80 reads "80%", and a negative one, meaning unrated, shows nothing.
        EXPECT_EQ(model().index(row, 8).data().toString(),
                  entry->Flag2 >= 0 ? QStringLiteral("%1%").arg(entry->Flag2) : QString());
        const QColor text = model().index(row, 1).data(Qt::ForegroundRole).value<QColor>();
        // Compares two truth values, so it fails both when a broken link is not red and when a
        // working one is. Status 399 is still normal, 400 and -1 are red.
        EXPECT_EQ(text == QColor(Qt::red), entry->Status == -1 || entry->Status > 399) << entry->Status;
    }
    // Sorted by title by default; by visits as numbers, then backwards.
    std::vector<QString> titles = column(1);
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(),
                               [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; }));
    // Visits must sort as numbers: as texts, 10 would come before 9. Equal neighbours are allowed
    // here.
    window_->HeaderClick(10);
    for (int row = 1; row < model().Count(); ++row)
        EXPECT_LE(model().EntryAt(row - 1)->Flag3, model().EntryAt(row)->Flag3);
    // A second click on the same header turns the order round, so the largest count comes first.
    window_->HeaderClick(10);
    EXPECT_GT(model().EntryAt(0)->Flag3, model().EntryAt(39)->Flag3);
    window_->HeaderClick(1);
}

// The colour of the pixel at the middle of the list cell, a few pixels in
// from the cell's left edge (the bar's inside).
QColor cellPixel(TBookmarksForm& Window, const QImage& Shot, int Row, int Column, int DX)
{
    // The rectangle is in the viewport's coordinates while the picture shows the whole window,
    // hence the mapping in the next line. The cell has to be scrolled into view, and the point is
    // used as a picture pixel as it is, which fits a device pixel ratio of 1.
    const QRect cell = Window.List->visualRect(Window.Model()->index(Row, Column));
    const QPoint at = Window.List->viewport()->mapTo(&Window, cell.topLeft() + QPoint(DX, cell.height() / 2));
    return Shot.pixelColor(at);
}

// Draws rows with chosen ratings and statuses and reads single pixels from a screenshot to see
// which bar was painted. The text colours need no picture and are asked from the model. Each
// rating or status sits at or near a limit.
TEST_F(BookmarksWindow, RatingBarsAndBrokenTextByPixelProbes)
{
    module_->AddFolder(0, TFolderType(kBookmarkTopFolderType), QString(), 0, 0, kBookmarkTopFolderImage,
                       QString::fromLatin1(kBookmarkTopFolderName));
    const int f = folder("Probe");
    // Distinct band colours, so a probe tells the bands apart.
    for (int band = 0; band < 10; ++band)
        module_->Options.ListRatingTextColor[size_t(band)] = int32_t(RGBColor(25 * band, 250 - 25 * band, 128));
    // A default colour unlike the ten bands, so that it cannot be mistaken for one of them.
    module_->Options.ListRatingTextColorDef = int32_t(RGBColor(1, 2, 3));
    // Ratings 9, 10 and 11 lie around the first band limit, 100 must still fall in the last band,
    // and -1 and 101 lie outside the scale. Statuses 399, 400 and -1 lie around the limit for red
    // text.
    const struct {
        int rating;
        int status;
    } rows[] = {{9, 0}, {10, 200}, {100, 399}, {-1, 400}, {101, -1}, {11, 200}, {55, 200}};
    // The titles "Row 0" to "Row 6" sort in the order of the array, so a row number below is also
    // an index into it.
    for (size_t i = 0; i < std::size(rows); ++i)
        bookmark(f, QStringLiteral("Row %1").arg(i), [&](TVelmDBTable& Row) {
            Row.SetAsInteger("flag2", rows[i].rating);
            Row.SetAsInteger("Status", rows[i].status);
            Row.SetAsWideString("URL", QStringLiteral("http://example.org/%1").arg(i));
        });
    open();
    window_->ShowCardView(false);
    show(f);
    ASSERT_EQ(model().Count(), 7);
    // A wide cell gives 9 a bar (18 pixels); 11 gets none in 100 pixels.
    // No row is selected, so every row shows its own colours.
    window_->List->selectionModel()->clear();
    // The bar's width follows the rating: at 200 pixels a rating of 9 gives 18 pixels and 11 gives
    // 22. The probe sits 5 pixels in, so it lands inside even the shortest bar drawn.
    window_->List->header()->resizeSection(kBookmarkRatingColumn, 200);
    QApplication::processEvents();
    const QImage shot = window_->grab().toImage();
    const auto bar = [&](int Row) { return cellPixel(*window_, shot, Row, kBookmarkRatingColumn, 5); };
    const auto band = [&](int Band) { return ToQColor(TColor(uint32_t(module_->Options.ListRatingTextColor[size_t(Band)]))); };
    // Allows 12 steps a channel for blending. Neighbouring bands differ by 25 in red and in green,
    // so no pixel can pass for two of them.
    const auto near = [](const QColor& A, const QColor& B) {
        return std::abs(A.red() - B.red()) <= 12 && std::abs(A.green() - B.green()) <= 12 &&
               std::abs(A.blue() - B.blue()) <= 12;
    };
    // Rows 0 (9) and 1 (10) have bars in different bands; 100 in the last.
    EXPECT_TRUE(near(bar(0), band(0))) << bar(0).name().toStdString() << " " << band(0).name().toStdString();
    // A rating of 10 already belongs to the second band, so the bands start at the full tens.
    EXPECT_TRUE(near(bar(1), band(1))) << bar(1).name().toStdString();
    EXPECT_FALSE(near(bar(0), bar(1)));
    EXPECT_TRUE(near(bar(2), band(9))) << bar(2).name().toStdString();
    // -1 and 11: no bar, the row background shows.
    const QColor background3 = model().index(3, kBookmarkRatingColumn).data(Qt::BackgroundRole).value<QColor>();
    // With no bar painted, the pixel must have the background colour the model gives for that row.
    EXPECT_TRUE(near(bar(3), background3));
    // In the wide column the rating 11 does have a bar, in the band it shares with 10.
    EXPECT_TRUE(near(bar(5), band(1)));
    window_->List->header()->resizeSection(kBookmarkRatingColumn, 100);
    QApplication::processEvents();
    const QImage narrow = window_->grab().toImage();
    const QColor background5 = model().index(5, kBookmarkRatingColumn).data(Qt::BackgroundRole).value<QColor>();
    // In 100 pixels the same rating would give 11 pixels, too short to be drawn, so the background
    // shows. The full bar of 100 is still there.
    EXPECT_TRUE(near(cellPixel(*window_, narrow, 5, kBookmarkRatingColumn, 5), background5));
    EXPECT_TRUE(near(cellPixel(*window_, narrow, 2, kBookmarkRatingColumn, 5), band(9)));
    // Red text at 400 and -1, not at 399; -1 and 101 take the default colour
    // while the rating colours are on.
    EXPECT_EQ(model().index(3, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model().index(4, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_NE(model().index(2, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // The list is not loaded again after this switch: the model looks at the option when it is
    // asked for a colour.
    module_->Options.UseListRatingTextColor = true;
    EXPECT_EQ(model().index(2, 1).data(Qt::ForegroundRole).value<QColor>(), band(9));
    // Rating 55 falls in band 5. Asking column 2 here, and column 1 above, shows that the colour
    // is not tied to the title.
    EXPECT_EQ(model().index(6, 2).data(Qt::ForegroundRole).value<QColor>(), band(5));
    const QColor def = ToQColor(TColor(uint32_t(module_->Options.ListRatingTextColorDef)));
    module_->Options.ListRatingTextColorDef = int32_t(RGBColor(1, 2, 3));
    bookmark(f, QStringLiteral("Unrated"), [](TVelmDBTable& Row) { Row.SetAsInteger("flag2", 101); });
    // Unlike the option, a new row needs a reload. Its place depends on the title, so it is looked
    // up by name.
    window_->ReloadItemList();
    EXPECT_EQ(model().index(rowOfTitle(QStringLiteral("Unrated")), 1).data(Qt::ForegroundRole).value<QColor>(), def);
    module_->Options.UseListRatingTextColor = false;
}

// Checks what the cards take from their bookmarks and how the picture command acts on them. The
// loader has to give each row a card with the title as caption and two lines, the e-mail and the
// address.
TEST_F(BookmarksWindow, CardsWithAndWithoutThumbnails)
{
    const std::vector<int> folders = sample();
    open();
    window_->ShowCardView(true);
    show(folders[0]);
    // Asserted first, because the rest of the test reads the cards and relies on one for each of
    // the 40 rows.
    ASSERT_EQ(window_->Grid->Cells.size(), 40u);
    int pictures = 0;
    for (int row = 0; row < model().Count(); ++row) {
        const TBookmarkNodeData* entry = model().EntryAt(row);
        ASSERT_TRUE(entry->Card);
        EXPECT_EQ(entry->Card->Caption, entry->Title);
        ASSERT_EQ(entry->Card->Lines.size(), 2u);
        EXPECT_EQ(entry->Card->Lines[0]->Name, QStringLiteral("Email"));
        EXPECT_EQ(entry->Card->Lines[1]->Text, entry->URL);
        EXPECT_EQ(entry->Card->Lines[1]->Kind, 1);
        EXPECT_EQ(entry->Card->Width, 200);
        pictures += entry->Card->ShowPicture;
        // A bookmark without a colour of its own is passed over; for the others the card must show
        // the stored colour as the grid's palette gives it.
        if (IsItemColor(entry->Flag5)) {
            EXPECT_EQ(entry->Card->BodyColor, TcgGridModel::PaletteColor(TColor(uint32_t(entry->Flag5))));
        }
    }
    EXPECT_EQ(pictures, 10);  // every fourth row has a thumbnail
    ASSERT_TRUE(window_->CardViewCommands);
    // Action states are refreshed by this call, so it has to come before a look at whether an
    // action is visible.
    window_->UpdateFrameActions();
    EXPECT_TRUE(window_->CardViewCommands->actCardViewShowImage->isVisible());
    // One trigger turns the pictures off on the cards already shown, so the count falls from 10 to
    // 0.
    window_->CardViewCommands->actCardViewShowImage->trigger();
    pictures = 0;
    for (const auto& card : window_->Grid->Cells)
        pictures += card->ShowPicture;
    EXPECT_EQ(pictures, 0);
    window_->ShowCardView(false);
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->CardViewCommands->actCardViewShowImage->isVisible());
}

// Follows one window through several kinds of listing: the jump tabs, two folders at once, the
// correction of a stored item count, and a user without the right to the top folder.
TEST_F(BookmarksWindow, JumpTabsFoldersRightsAndCounts)
{
    const std::vector<int> folders = sample();
    open();
    show(topFolder());
    // The top folder lists the bookmarks of the folders under it: three times 40.
    EXPECT_EQ(model().Count(), 120);
    window_->SetJumpBarIndex(1);  // "123"
    EXPECT_EQ(model().Count(), 3);
    for (const QString& title : column(1))
        EXPECT_TRUE(title.startsWith(QStringLiteral("123")));
    // Tab 0 lists everything and tab 1 is "123", so the letters start at 2. "T" is 19 places after
    // "A" and therefore tab 21.
    window_->SetJumpBarIndex(2 + ('T' - 'A'));  // "T"
    EXPECT_GT(model().Count(), 0);
    for (const QString& title : column(1))
        EXPECT_TRUE(title.startsWith(QLatin1Char('T')));
    window_->SetJumpBarIndex(0);
    // Two selected folders list each bookmark once.
    TNavNode* a = module_->FindNodeById(window_->NavTree, folders[0]);
    TNavNode* b = module_->FindNodeById(window_->NavTree, folders[1]);
    ASSERT_TRUE(a && b);
    window_->NavTree->FocusAndSelect(a);
    // Adds the second folder to the selection without clearing the first. As the selection was
    // built by hand, the node is then activated by a call.
    window_->NavTree->selectionModel()->select(window_->NavTree->IndexOf(b), QItemSelectionModel::Select);
    module_->ActivateNavigatorNode(window_->NavTree, a);
    EXPECT_EQ(model().Count(), 80);
    // The count of a folder is corrected only by a listing without a letter tab.
    module_->SetFolderItemCount(folders[2], 77);
    // The letter tab is set before the folder is shown, so its very first listing is a filtered
    // one. If that corrected the count, the 77 would be replaced by the number of titles under
    // "T".
    window_->SetJumpBarIndex(2 + ('T' - 'A'));
    show(folders[2]);
    TNavNodeData data;
    ASSERT_TRUE(module_->LoadFolderNodeData(folders[2], data));
    EXPECT_EQ(data.NumOfItems, 77);
    window_->SetJumpBarIndex(0);
    // Going back to tab 0 lists the folder in full, and now the wrong 77 becomes 40.
    EXPECT_EQ(model().Count(), 40);
    ASSERT_TRUE(module_->LoadFolderNodeData(folders[2], data));
    EXPECT_EQ(data.NumOfItems, 40);
    // Without permission 97 the top folder lists nothing.
    restrictTo({kAccessBookmarks, kEditBookmarks});
    // The rights just given leave out kAccessBookmarksRoot, so the top folder must list nothing,
    // and the card grid must be emptied with the list.
    show(topFolder());
    EXPECT_EQ(model().Count(), 0);
    EXPECT_TRUE(window_->Grid->Cells.empty());
}

// Fills a template of its own and checks the markup first, then what the view shows. Texts must be
// escaped, the password masked, and the gaps handled: an empty date, an unknown column, a
// placeholder left open, a missing picture and a missing template.
TEST_F(BookmarksWindow, PreviewCardPlaceholdersEscapingAndPictures)
{
    open();
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    // The title carries each character that means something in HTML, and the comments break their
    // line with a bare carriage return.
    const int id = bookmark(general, QStringLiteral("Tom & Jerry <b>bold</b> \"q\" 'a'"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("URL", QStringLiteral("http://example.org/a?x=1&y=2"));
        Row.SetAsWideString("Password", QStringLiteral("s3cret-pass"));
        Row.SetAsDateTime("SubmitDate", EncodeDate(2026, 3, 1));
        Row.SetAsInteger("flag3", 7);
        Row.SetWideMemo("Comments", QStringLiteral("line one\rline two"));
    });
    // A template of the test's own with every kind of column.
    const QString path = dir_.path() + QStringLiteral("/Details.html");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The space before URL must be ignored. The last Title placeholder has no closing bar and
        // must come through as it stands, although the next line has bars of its own.
        file.write("<p>T=|~Field=Title|</p>\n<p>U=|~Field= URL|</p>\n<p>P=|~Field=Password|</p>\n"
                   "<p>D=|~Field=SubmitDate|;E=|~Field=ExpiryDate|;V=|~Field=flag3|</p>\n"
                   "<p>C=|~Field=Comments|</p>\n<p>X=|~Field=Nonsense|</p>\n<p>open |~Field=Title</p>\n"
                   "<img src=\"|~img=BookmarkImage~|\" width=40 height=30><img src=\"other.png\" width=17 height=9>\n");
    }
    window_->PreviewTemplatePath = path;
    show(general);
    window_->RecordTabs->SetTabIndex(0);
    // The column callback below is given a name and no id, so the table must stand on the bookmark
    // before the template is filled.
    ASSERT_TRUE(module_->Bookmarks->Locate("id", TVariant::FromInteger(id)));
    // The filled markup is examined directly, because the view's plain text would no longer show
    // whether a character had been escaped.
    const QString html = FillPreviewTemplate(
        QString::fromUtf8([&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }())
            .split(QLatin1Char('\n')),
        [&](const QString& Column) { return window_->GetPreviewFieldText(Column); });
    EXPECT_TRUE(html.contains(QStringLiteral("T=Tom &amp; Jerry &lt;b&gt;bold&lt;/b&gt; &quot;q&quot; &#39;a&#39;")));
    EXPECT_TRUE(html.contains(QStringLiteral("U=http://example.org/a?x=1&amp;y=2")));
    // Eight stars stand for a password of eleven characters, so the mask does not follow its
    // length.
    EXPECT_TRUE(html.contains(QStringLiteral("P=********")));
    EXPECT_FALSE(html.contains(QStringLiteral("s3cret")));
    // The expiry date was never set and must give an empty text, not some zero date.
    EXPECT_TRUE(html.contains(QStringLiteral("D=") + DateTimeToDisplayText(EncodeDate(2026, 3, 1)) + ";E=;V=7"));
    EXPECT_TRUE(html.contains(QStringLiteral("C=line one<br>line two")));
    EXPECT_TRUE(html.contains(QStringLiteral("X=Unknown Field:Nonsense")));
    EXPECT_TRUE(html.contains(QStringLiteral("open |~Field=Title</p>")));
    // The view shows the markup as text.
    window_->ShowBookmarkPreview(id);
    const QString shown = window_->DetailsView->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Tom & Jerry <b>bold</b>"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("s3cret")));
    // Pictures: no thumbnail gives the placeholder of the asked size.
    auto* document = static_cast<TBookmarkPreviewDocument*>(window_->PreviewDocument());
    // The template asks for this picture at 40 by 30 and for the other at 17 by 9. With nothing to
    // show, each gets a placeholder of exactly that size, so the layout does not shift.
    EXPECT_EQ(document->PictureFor(QString::fromLatin1(kBookmarkImageSource)).size(), QSize(40, 30));
    EXPECT_EQ(document->PictureFor(QStringLiteral("other.png")).size(), QSize(17, 9));
    const QImage placeholder = PreviewPlaceholderPicture(QSize(20, 10));
    EXPECT_EQ(placeholder.pixelColor(10, 5), QColor(Qt::white));
    // With a thumbnail present the picture keeps its own 33 by 22 and no longer takes the size
    // asked for in the template.
    document->Thumbnail = PilJpeg(33, 22, "red");
    EXPECT_EQ(document->PictureFor(QString::fromLatin1(kBookmarkImageSource)).size(), QSize(33, 22));
    // A missing template names its full path.
    window_->PreviewTemplatePath = dir_.path() + QStringLiteral("/gone/Details.html");
    window_->ShowBookmarkPreview(id);
    EXPECT_TRUE(window_->DetailsView->toPlainText().contains(dir_.path() + QStringLiteral("/gone/Details.html")));
    EXPECT_TRUE(window_->DetailsView->toPlainText().contains(QStringLiteral("cannot be found.")));
}

// Shows a bookmark through the template in the build's output folder instead of one made by the
// test. It must exist, and no placeholder mark may be left in the text shown.
TEST_F(BookmarksWindow, TheInstalledTemplateShowsTheBookmark)
{
    open();
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    const int id = bookmark(general, QStringLiteral("Installed template"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("URL", QStringLiteral("http://example.org/t"));
    });
    window_->PreviewTemplatePath = QStringLiteral(ZT_BINARY_DIR "/bin/System/PreviewCards/Zire/Details.html");
    ASSERT_TRUE(QFile::exists(window_->PreviewTemplatePath));
    show(general);
    window_->RecordTabs->SetTabIndex(0);
    window_->ShowBookmarkPreview(id);
    EXPECT_TRUE(window_->DetailsView->toPlainText().contains(QStringLiteral("Installed template")));
    EXPECT_FALSE(window_->DetailsView->toPlainText().contains(QStringLiteral("|~")));
}

// Runs the quick search over three rows, which stand in the order "abcab", "Beta", "Gamma". It
// covers hidden columns, flag names, the operators, a faulty expression, the end of the list and
// the search in the comments.
TEST_F(BookmarksWindow, QuickSearchCases)
{
    module_->AddFolder(0, TFolderType(kBookmarkTopFolderType), QString(), 0, 0, kBookmarkTopFolderImage,
                       QString::fromLatin1(kBookmarkTopFolderName));
    const int f = folder("Search");
    TVelmDBTable& flags = *module_->FlagMarkers;
    flags.Append();
    flags.SetAsWideString("Name", QStringLiteral("Urgentflag"));
    flags.Post();
    // The id is known once the row is posted. The flag cache is filled afterwards, so that the
    // search can match the flag by its name.
    const int flag = int(flags.GetLastAutoIncValue("id"));
    module_->FillFlagCache();
    bookmark(f, QStringLiteral("abcab"), [](TVelmDBTable& Row) { Row.SetWideMemo("Comments", QStringLiteral("first")); });
    bookmark(f, QStringLiteral("Beta"), [&](TVelmDBTable& Row) {
        Row.SetAsWideString("Email", QStringLiteral("hidden@mail.example"));
        Row.SetAsInteger("flag1", flag);
    });
    bookmark(f, QStringLiteral("Gamma"), [](TVelmDBTable& Row) {
        Row.SetWideMemo("Comments", QStringLiteral("the zanzibar word"));
    });
    open();
    window_->ShowCardView(false);
    show(f);
    ASSERT_EQ(model().Count(), 3);
    Messages messages;
    // Sets up one search and returns the title it stopped at. A message counts as "not found" and
    // gives an empty text, since the current row may still be the one from the search before. Old
    // messages are cleared first.
    const auto search = [&](int Field, TQuickSearchOperator Op, const QString& Term, bool Next = false) {
        window_->ChooseQuickSearchField(Field);
        window_->ChooseQuickSearchOperator(Op);
        window_->edQuickSearchTerm->setText(Term);
        messages.Texts.clear();
        window_->QuickSearch(Next);
        const QModelIndex current = window_->List->currentIndex();
        return current.isValid() && !messages.Texts.size() ? model().EntryAt(current.row())->Title : QString();
    };
    using Op = TQuickSearchOperator;
    // The order matters a little: "Beta" is found before "abcab", which stands above it, so a
    // plain search must not merely go on downwards. In "abcab" the term "ab" occurs at the start
    // as well as the end, and EndsWith must not stop at the first.
    const struct {
        int field;
        Op op;
        const char* term;
        const char* found;
    } cases[] = {
        {kQuickSearchAnyColumn, Op::Contains, "hidden@mail", "Beta"},   // a hidden column
        {kQuickSearchAnyColumn, Op::Contains, "urgentFLAG", "Beta"},    // the flag's name
        {1, Op::EndsWith, "ab", "abcab"},                                // mended: the text ends with it
        {1, Op::StartsWith, "gam", "Gamma"},
        {1, Op::RegExpr, "^b.t", "Beta"},
        {1, Op::Contains, "nothing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        EXPECT_EQ(search(c.field, c.op, QString::fromUtf8(c.term)), QString::fromUtf8(c.found));
    }
    // Each search clears the messages, so this is the one from the last case, the search without a
    // match.
    EXPECT_EQ(messages.Texts, std::vector<QString>{QStringLiteral("No matching result was found.")});
    // A bad expression: the syntax message, the history untouched.
    const QStringList before = window_->QuickSearchHistory.Entries();
    // This search fails before it runs, so the term must not be added to the history taken just
    // above.
    search(1, Op::RegExpr, QStringLiteral("(open"));
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_TRUE(messages.Texts[0].contains(QStringLiteral("There is an error in the regular expression search syntax:")));
    EXPECT_EQ(window_->QuickSearchHistory.Entries(), before);
    // Find Next past the last match offers to start again from the top.
    search(1, Op::Contains, QStringLiteral("a"));
    EXPECT_TRUE(window_->List->currentIndex().isValid());
    // The answer is No, so the offer to start again ends the search. With row 2 current, the last
    // one, Find Next has nowhere further to go.
    messages.Answer = mrNoSlot;
    window_->FocusAndSelectRow(2);
    messages.Texts.clear();
    window_->QuickSearch(true);
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_TRUE(messages.Texts[0].startsWith(QStringLiteral("Reached the end of the list and no match was found.")));
    // "Bookmark Comments" finds the word in the third bookmark's comments.
    messages.Answer = mrYesSlot;
    // A hit counts if no message came with it; the loop after it prints any message as a failure
    // of its own.
    EXPECT_EQ(search(kQuickSearchComments, Op::Contains, QStringLiteral("zanzibar")), QStringLiteral("Gamma"));
    for (const QString& text : messages.Texts)
        ADD_FAILURE() << text.toStdString();
    // The hit lies in the comments, so the window must bring their tab to the front and select the
    // word in the editor. The pointers are asserted because the next line goes through both.
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 1);
    ASSERT_TRUE(window_->CommentsEditor && window_->CommentsEditor->rve);
    EXPECT_EQ(window_->CommentsEditor->rve->selectedText(), QStringLiteral("zanzibar"));
}

// Changes the rating, colour and flag of five selected bookmarks, first without trouble and then
// with a failure halfway. Each batch has to be stored whole or not at all, and the list has to
// agree with the table.
TEST_F(BookmarksWindow, FlagRatingAndColourRunAsOneBatch)
{
    module_->AddFolder(0, TFolderType(kBookmarkTopFolderType), QString(), 0, 0, kBookmarkTopFolderImage,
                       QString::fromLatin1(kBookmarkTopFolderName));
    const int f = folder("Batch");
    std::vector<int> ids;
    for (int n = 0; n < 5; ++n)
        ids.push_back(bookmark(f, QStringLiteral("Batch %1").arg(n)));
    open();
    window_->ShowCardView(false);
    show(f);
    selectRows({0, 1, 2, 3, 4});
    // Reads one column of the five bookmarks from the table by id, so that the comparison does not
    // depend on the list or its order.
    const auto stored = [&](const char* Column) {
        std::vector<int> values;
        for (int id : ids) {
            module_->Bookmarks->Locate("id", TVariant::FromInteger(id));
            values.push_back(module_->Bookmarks->GetAsInteger(Column));
        }
        return values;
    };
    window_->SetRatingOfSelected(80);
    EXPECT_EQ(stored("flag2"), std::vector<int>(5, 80));
    window_->SetColorOfSelected(0x00FF00);
    EXPECT_EQ(stored("flag5"), std::vector<int>(5, 0x00FF00));
    // A failure on the fourth row leaves all five as they were.
    Messages messages;
    int written = 0;
    // Throws on the fourth call. The counter is set back to 0 before each further batch, or its
    // calls would count past 4 and never fail.
    window_->BeforeItemPost = [&](int) {
        if (++written == 4)
            throw std::runtime_error("injected failure");
    };
    window_->SetRatingOfSelected(20);
    // The three bookmarks before the failure must be back at 80, not left at 20.
    EXPECT_EQ(stored("flag2"), std::vector<int>(5, 80));
    written = 0;
    window_->FlagMarkerClick(3);
    EXPECT_EQ(stored("flag1"), std::vector<int>(5, 0));
    written = 0;
    window_->SetColorOfSelected(0x0000FF);
    EXPECT_EQ(stored("flag5"), std::vector<int>(5, 0x00FF00));
    // One message for each of the three failed batches, not one for each bookmark.
    EXPECT_EQ(messages.Texts.size(), 3u);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(model().EntryAt(row)->Flag2, 80);
    // Removed before the rights are tested: from here on an unchanged value is due to the missing
    // right and not to the injected failure.
    window_->BeforeItemPost = nullptr;
    // Without "Edit Bookmarks" the three commands are off and write nothing.
    restrictTo({kAccessBookmarks, kAccessBookmarksRoot});
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->actRating->isEnabled());
    EXPECT_FALSE(window_->actChangeColor->isEnabled());
    EXPECT_FALSE(window_->TBXSubmenuItem31->isEnabled());
    // Called directly, past the disabled action, to show that the method checks the right itself.
    window_->SetRatingOfSelected(10);
    EXPECT_EQ(stored("flag2"), std::vector<int>(5, 80));
}

// Changes the comments of one bookmark, moves to another row and answers Yes to the question that
// follows. The text has to go to the bookmark that was left, not to the one just chosen.
TEST_F(BookmarksWindow, CommentsAreSavedAndOfferedOnLeaving)
{
    open();
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    const int first = bookmark(general, QStringLiteral("First"));
    bookmark(general, QStringLiteral("Second"));
    show(general);
    window_->RecordTabs->SetTabIndex(1);
    window_->FocusAndSelectRow(0);
    // The tab, the module's current bookmark and the editor's own item must agree before anything
    // is typed. CommentsItemId names the bookmark whose comments are in the editor.
    ASSERT_EQ(window_->RecordTabsTag, 1);
    ASSERT_EQ(module_->DatabaseState.CurrentBookmarkID, first);
    ASSERT_EQ(window_->CommentsItemId, first);
    window_->CommentsEditor->LoadFromXMLString(std::string("new words"));
    window_->CommentsEditor->setIsModified(true);
    Messages messages;
    window_->FocusAndSelectRow(1);
    // Exactly one question, asked when the row changes. The default answer in Messages is Yes, so
    // the text is saved.
    ASSERT_EQ(messages.Texts.size(), 1u);
    EXPECT_EQ(messages.Texts[0], QStringLiteral("Do you want to save changes to the Comments"));
    ASSERT_TRUE(module_->Bookmarks->Locate("id", TVariant::FromInteger(first)));
    EXPECT_TRUE(module_->Bookmarks->GetWideMemo("Comments").startsWith(QStringLiteral("<?xml")));
    EXPECT_TRUE(module_->Bookmarks->GetWideMemo("Comments").contains(QStringLiteral("new words")));
    // Saving also stamps the change: a time never set would not be above 1.
    EXPECT_GT(module_->Bookmarks->GetAsDateTime("LastModificationTime"), 1);
}

// A folder that does not list the current bookmark shows no card and no
// comments of it, on whichever record tab is chosen there: comments typed
// then would go into a bookmark of another folder.
TEST_F(BookmarksWindow, AFolderWithoutTheCurrentBookmarkShowsNothingOfIt)
{
    const int alpha = sample()[0];
    const int empty = folder("Empty");
    open();
    // Loads, selects and activates a folder as a click would, and returns false if it has no node,
    // so the caller can assert it.
    const auto choose = [this](int Folder) {
        TNavNode* node = module_->LoadAndSelectNodeById(window_->NavTree, Folder);
        if (node)
            module_->ActivateNavigatorNode(window_->NavTree, node);
        return node != nullptr;
    };
    ASSERT_TRUE(choose(alpha));
    ASSERT_GT(model().Count(), 0);
    window_->FocusAndSelectRow(0);
    const int first = module_->DatabaseState.CurrentBookmarkID;
    ASSERT_GT(first, 0);
    ASSERT_TRUE(module_->Bookmarks->Locate("id", TVariant::FromInteger(first)));
    const QString title = module_->Bookmarks->GetAsWideString("Title");
    // Written straight to the table, past the editor, so the words can reach the editor only by
    // being loaded.
    module_->Bookmarks->Edit();
    module_->Bookmarks->SetWideMemo("Comments", QStringLiteral("kept words"));
    module_->Bookmarks->Post();
    for (const int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        // The other tab is chosen first. Setting the wanted tab inside the empty folder is then a
        // real change, and that is the moment when old contents could come back.
        window_->RecordTabs->SetTabIndex(tab == 0 ? 1 : 0);
        ASSERT_TRUE(choose(empty));
        ASSERT_EQ(model().Count(), 0);
        window_->RecordTabs->SetTabIndex(tab);
        // With -1 the editor belongs to no bookmark, so words typed now have no row to go to.
        EXPECT_EQ(window_->CommentsItemId, -1);
        QString comments;
        window_->CommentsEditor->SaveToXMLString(comments);
        EXPECT_FALSE(comments.contains(QStringLiteral("kept words")));
        EXPECT_FALSE(window_->DetailsView->toPlainText().contains(title));
        // Back to the first folder, so the next round again leaves a list that has a current
        // bookmark.
        ASSERT_TRUE(choose(alpha));
    }
}

// Switches between the layouts and checks the browser panel's place, the browsers made and the
// settings written. Each real change makes a new browser and moves the panel; the settings of
// layout 2 go to a section of their own.
TEST_F(BookmarksWindow, LayoutsAndTheirSettings)
{
    open();
    EXPECT_EQ(window_->CurrentLayout(), 0);
    const int browsers = window_->BrowsersMade();
    QWidget* browser = window_->Browser();
    // The current layout again changes nothing and saves nothing.
    window_->SetLayout(0, true);
    // The same widget as before: choosing the current layout again must not build a new browser,
    // which would lose the open pages.
    EXPECT_EQ(window_->Browser(), browser);
    EXPECT_EQ(iniValue(QStringLiteral("Bookmarks"), QStringLiteral("CurrentLayout")), QStringLiteral("<none>"));
    window_->SetLayout(2, true);
    EXPECT_EQ(window_->BrowsersMade(), browsers + 1);
    // In layout 2 the panel sits in the window's body, so its record tab is hidden and the tabs
    // fall back to the comments, tab 1.
    EXPECT_FALSE(window_->RecordTabs->TabItems()->Items(3)->Visible());
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 1);
    EXPECT_EQ(window_->PanelBrowser->parentWidget(), window_->Body);
    // Changed while layout 2 is active; the width is looked for in that layout's section after the
    // switch back.
    window_->List->header()->resizeSection(1, 222);
    window_->SetLayout(0, true);
    EXPECT_EQ(window_->BrowsersMade(), browsers + 2);
    EXPECT_TRUE(window_->RecordTabs->TabItems()->Items(3)->Visible());
    EXPECT_NE(window_->PanelBrowser->parentWidget(), window_->Body);
    window_->RecordTabs->SetTabIndex(3);
    EXPECT_TRUE(window_->PanelBrowser->isVisible());
    // Leaving the layout is enough to store its widths and heights: the window has not been closed
    // yet.
    EXPECT_EQ(iniValue(QStringLiteral("Bookmarks_WebResearch"), QStringLiteral("vstBookmarksList.ListViewColWid.1")),
              QStringLiteral("222"));
    EXPECT_NE(iniValue(QStringLiteral("Bookmarks_WebResearch"), QStringLiteral("Panel3.height")), QStringLiteral("<none>"));
    // A stored layout of 1 opens just browsing.
    window_->close();
    {
        // The registry object is closed with this block, and the file is written before it, so the
        // next window reads the new value at its start.
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Bookmarks"), true));
        registry.WriteInteger(QStringLiteral("CurrentLayout"), 1);
        registry.UpdateFile();
    }
    open();
    EXPECT_EQ(window_->CurrentLayout(), 1);
    EXPECT_TRUE(window_->RecordTabs->TabItems()->Items(3)->Visible());
    window_->UpdateFrameActions();
    // The action marks the layout in use although it is not offered: it is checked and hidden at
    // once.
    EXPECT_TRUE(window_->actLayoutBrowser->isChecked());
    EXPECT_FALSE(window_->actLayoutBrowser->isVisible());
}

// Stored cell sizes must reach the spin controls without setting off the rearranging that a change
// by the user causes. Otherwise each loading of the settings would lay out the cards again.
TEST_F(BookmarksWindow, SpinControlsFromSettingsDoNotRearrange)
{
    {
        // Written before the window opens, so the values arrive by the normal loading of the
        // settings.
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Bookmarks"), true));
        registry.WriteInteger(QStringLiteral("CardViewCellSpacingH"), 31);
        registry.WriteInteger(QStringLiteral("CardViewDefaultCell_Width"), 180);
        registry.UpdateFile();
    }
    const std::vector<int> folders = sample();
    open();
    window_->ShowCardView(true);
    show(folders[0]);
    ASSERT_TRUE(window_->CardViewCommands);
    // Control 0 holds the horizontal spacing and control 6 the cell width.
    EXPECT_EQ(window_->CardViewCommands->SpinEdits[0]->value(), 31);
    EXPECT_EQ(window_->CardViewCommands->SpinEdits[6]->value(), 180);
    // Cards placed by the loader stay where they are while the settings are read again.
    window_->Grid->Cells.front()->Left = 999;
    // The first card was put at 999, a place the layout would not give it, so any rearranging
    // would show as a changed position. Loading must leave it there.
    window_->LoadSettingsFrom(QStringLiteral("Bookmarks"));
    EXPECT_EQ(window_->Grid->Cells.front()->Left, 999);
    // A change by the user rearranges.
    window_->CardViewCommands->SpinEdits[6]->setValue(150);
    EXPECT_NE(window_->Grid->Cells.front()->Left, 999);
    // The change by hand gives the cards the new width of 150 as well as new places.
    EXPECT_EQ(window_->Grid->Cells.front()->Width, 150);
}

// Clicks the address cell and follows the visit through the link outlet, the list entry and the
// stored row. The click must open the link once and raise the count from 4 to 5.
TEST_F(BookmarksWindow, AClickOnTheAddressOpensItAndCountsTheVisit)
{
    open();
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    const int id = bookmark(general, QStringLiteral("Visited"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("URL", QStringLiteral("http://127.0.0.1:9/page"));
        Row.SetAsInteger("flag3", 4);
    });
    QStringList opened;
    // The outlet catches the link, so nothing is really opened and the test can see what was asked
    // for.
    module_->LaunchLinkOutlet = [&](const QString& Link) { opened << Link; };
    window_->ShowCardView(false);
    show(general);
    ASSERT_EQ(model().Count(), 1);
    const QRect cell = window_->List->visualRect(model().index(0, kBookmarkUrlColumn));
    // Moving comes before clicking, because the hand cursor is set while the mouse is over the
    // address.
    QTest::mouseMove(window_->List->viewport(), cell.center());
    QApplication::processEvents();
    EXPECT_EQ(window_->List->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(window_->List->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://127.0.0.1:9/page")});
    EXPECT_EQ(model().EntryAt(0)->Flag3, 5);
    EXPECT_EQ(model().index(0, 10).data().toString(), QStringLiteral("5"));
    EXPECT_EQ(model().EntryAt(0)->LastVisit, BookmarkTestDay());
    ASSERT_TRUE(module_->Bookmarks->Locate("id", TVariant::FromInteger(id)));
    // The count and the day must be in the table too, not just in the entry the list shows.
    EXPECT_EQ(module_->Bookmarks->GetAsInteger("flag3"), 5);
    EXPECT_EQ(module_->Bookmarks->GetAsDateTime("LastVisit"), BookmarkTestDay());
    // The title column opens nothing.
    QTest::mouseClick(window_->List->viewport(), Qt::LeftButton, {},
                      window_->List->visualRect(model().index(0, 1)).center());
    QApplication::processEvents();
    // Still one link: the click on the title must not have added another.
    EXPECT_EQ(opened.size(), 1);
}

// With the program's browser slice, a launched address opens in this
// window's own browser panel: the "Browser" record tab comes to the front,
// except in the web browser layout, where the browser is always in view.
TEST_F(BookmarksWindow, LaunchedAddressesOpenInTheEmbeddedBrowser)
{
    // Declared before the guard below, so it is destroyed after it: the engine is unset while the
    // object still exists.
    TFakeWebEngine engine;
    SetBrowserEngine(&engine);
    // Keeps the two global options as they were and puts them back when the test ends, also when
    // an ASSERT leaves early. Later tests would otherwise start with this test's options and
    // engine.
    struct Restore {
        bool own = LaunchURLsInOwnBrowser();
        bool ask = AskBeforeLaunchingURL();
        ~Restore()
        {
            SetBrowserEngine(nullptr);
            SetLaunchURLsInOwnBrowser(own);
            SetAskBeforeLaunchingURL(ask);
        }
    } restore;
    SetLaunchURLsInOwnBrowser(true);
    // Turned off so that no question stands between the click and the launch.
    SetAskBeforeLaunchingURL(false);
    InstallBrowserSection(*module_);
    open();
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    bookmark(general, QStringLiteral("Local page"),
             [](TVelmDBTable& Row) { Row.SetAsWideString("URL", QStringLiteral("http://127.0.0.1:9/local")); });
    window_->ShowCardView(false);
    show(general);
    ASSERT_EQ(model().Count(), 1);
    const auto clickAddress = [&] {
        QTest::mouseClick(window_->List->viewport(), Qt::LeftButton, {},
                          window_->List->visualRect(model().index(0, kBookmarkUrlColumn)).center());
        QApplication::processEvents();
    };
    clickAddress();
    ASSERT_EQ(window_->Browser()->TabCount(), 1);
    EXPECT_EQ(window_->Browser()->Tab(0).URL, QStringLiteral("http://127.0.0.1:9/local"));
    // Tab 3 is the "Browser" tab, and no stand-alone window may open beside it.
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 3);
    EXPECT_TRUE(window_->Browser()->isVisible());
    EXPECT_EQ(BrowserOf(*module_)->WindowCount(), 0);
    EXPECT_EQ(model().EntryAt(0)->Flag3, 1);

    // The list is narrow under the tree here: the window's command opens it.
    window_->SetLayout(2, true);
    ASSERT_EQ(window_->RecordTabs->TabIndex(), 1);
    window_->FocusAndSelectRow(0);
    window_->actLaunchURL->trigger();
    QApplication::processEvents();
    // The change of layout has made a new browser, so the count is 1 again: the earlier page is
    // not in it.
    ASSERT_EQ(window_->Browser()->TabCount(), 1);
    EXPECT_EQ(window_->Browser()->Tab(0).URL, QStringLiteral("http://127.0.0.1:9/local"));
    // In this layout the browser is in view without a tab, so the comments tab keeps its place in
    // front.
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 1);
    EXPECT_EQ(BrowserOf(*module_)->WindowCount(), 0);

    // Once the window is gone, addresses go to a stand-alone browser window.
    delete window_;
    // Set to null at once, so that the fixture is not left with a pointer to the deleted window.
    window_ = nullptr;
    module_->OpenLink(QStringLiteral("http://127.0.0.1:9/other"), false);
    QApplication::processEvents();
    ASSERT_EQ(BrowserOf(*module_)->WindowCount(), 1);
    EXPECT_EQ(BrowserOf(*module_)->NewestWindow()->Tab(0).URL, QStringLiteral("http://127.0.0.1:9/other"));
}

// Checks the number of related links in the tab's caption, then the flag on a folder, which a user
// without the edit right must not change.
TEST_F(BookmarksWindow, RelatedLinksCountAndFolderFlags)
{
    open();
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    const int first = bookmark(general, QStringLiteral("Linked"));
    const int second = bookmark(general, QStringLiteral("Other"));
    ASSERT_TRUE(module_->AddLinkRecord(kBookmarkLinkType, first, second, kBookmarkLinkType));
    show(general);
    window_->RecordTabs->SetTabIndex(2);
    // The links tab is in front when the row gets the focus. The caption then carries the number
    // of links, and it loses it when another tab is chosen.
    window_->FocusAndSelectRow(model().RowOfId(first));
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("All &Related Links (1)"));
    window_->RecordTabs->SetTabIndex(0);
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("All &Related Links"));
    // A folder's flag needs the edit right too.
    TNavNode* node = module_->FindNodeById(window_->NavTree, general);
    ASSERT_TRUE(node);
    window_->NavTree->FocusAndSelect(node);
    window_->FlagSelNavItemClick(2);
    TNavNodeData data;
    ASSERT_TRUE(module_->LoadFolderNodeData(general, data));
    EXPECT_EQ(data.Flag1, 2);
    // The flag has to be in the stored folder and in the node of the tree, so the icon needs no
    // reload to agree.
    EXPECT_EQ(node->Data()->Flag1, 2);
    restrictTo({kAccessBookmarks});
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->actFlagSelectedItem->isEnabled());
    // Called past the disabled action: the stored flag must stay 2 and not become 0.
    window_->FlagSelNavItemClick(0);
    ASSERT_TRUE(module_->LoadFolderNodeData(general, data));
    EXPECT_EQ(data.Flag1, 2);
}

// Saves pictures of the cards, the list and the web research layout, with a few checks that each
// view has something to show.
TEST_F(BookmarksWindow, Screenshots)
{
    const std::vector<int> folders = sample();
    open();
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    window_->PreviewTemplatePath = QStringLiteral(ZT_BINARY_DIR "/bin/System/PreviewCards/Zire/Details.html");
    window_->ShowCardView(true);
    show(folders[0]);
    window_->RecordTabs->SetTabIndex(0);
    window_->FocusAndSelectRow(0);
    QApplication::processEvents();
    EXPECT_FALSE(window_->DetailsView->toPlainText().isEmpty());
    auto* document = static_cast<TBookmarkPreviewDocument*>(window_->PreviewDocument());
    // A JPEG file starts with these two bytes, so this shows that a real thumbnail reached the
    // preview and not a placeholder.
    EXPECT_TRUE(document->Thumbnail.startsWith("\xFF\xD8")) << document->Thumbnail.left(8).toHex().toStdString();
    EXPECT_EQ(document->PictureFor(QString::fromLatin1(kBookmarkImageSource)).size(), QSize(64, 48));
    EXPECT_EQ(window_->NavTree->Model()->RootCount(), 1);
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/bookmarks-cards.png")));
    window_->ShowCardView(false);
    // The change of view is let through before the window is grabbed, or the picture could show
    // the old state.
    QApplication::processEvents();
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/bookmarks-list.png")));
    window_->SetLayout(2, true);
    QApplication::processEvents();
    EXPECT_TRUE(window_->PanelBrowser->isVisible());
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/bookmarks-webresearch.png")));
}

}  // namespace

// The local engine's rows are read unordered and put in title order by the
// window: the cards come in the order the engine's ORDER BY Title gives,
// over case and accent variants, equal titles, prefixes, empty and missing
// titles, in list view and in card view alike.
TEST_F(BookmarksWindow, CardsComeInTheOrderTheEnginesTitleSortGives)
{
    if (topFolder() == 0)
        module_->AddFolder(0, TFolderType(kBookmarkTopFolderType), QString(), 0, 0, kBookmarkTopFolderImage,
                           QString::fromLatin1(kBookmarkTopFolderName));
    const int f = folder("Order");
    const int other = folder("Other");
    // Accented letters are written as UTF-8 bytes, so they do not depend on how the source is
    // read. The set has equal titles, variants of case and accent, leading digits and texts that
    // are the start of others.
    const char* titles[] = {"beta",  "Beta", "BETA",  "b\xc3\xa9ta", "alpha", "Alpha 2", "alpha", "",
                            "Zeta",  "zeta", "\xc3\x84rger", "arger", "a",     "ab",      "abc",   "Ab",
                            "10 x",  "9 x",  "_x",    "x",        "alpha", "a long shared start one",
                            "a long shared start two", "a long shared start"};
    int n = 0;
    for (const char* title : titles) {
        // Each title goes in twice, and every fifth time the first copy goes to the other folder.
        // Of 24 titles, four have one copy there, so the listed folder gets 44 bookmarks with many
        // ties, and the ids of the two folders are mixed.
        bookmark(n % 5 == 4 ? other : f, QString::fromUtf8(title));
        bookmark(f, QString::fromUtf8(title));
        ++n;
    }
    for (int i = 0; i < 3; ++i) {
        TVelmDBTable& table = *module_->Bookmarks;
        // These three rows never get a title, unlike the empty one above, and bring the folder to
        // 47.
        table.Append();
        table.SetAsInteger("FolderId", f);
        table.SetAsInteger("flag2", -1);
        table.Post();
    }
    TVelmDBQuery query(module_->Zentv.get());
    // The engine's own sort is the measure, so the test needs no list of its own for the
    // collation. It runs after the last row is added.
    query.GetSQL()->SetText("SELECT id FROM Bookmarks WHERE (FolderId=:F) ORDER BY Title;");
    query.ParamByName("F").SetAsInteger(f);
    query.Open();
    std::vector<int> expected;
    for (query.First(); !query.GetEof(); query.Next())
        expected.push_back(TQueryColumn(query, "id").AsInteger());
    query.Close();
    open();
    for (const bool cards : {false, true}) {
        window_->ShowCardView(cards);
        show(f);
        ASSERT_EQ(model().Count(), int(expected.size())) << cards;
        if (!cards)
            continue;
        // A card does not tell its bookmark's id, so the map leads from the card back to its row.
        // A card in the grid that belongs to no row would make the lookup throw.
        std::map<const TcgCellObject*, int> idOfCard;
        for (int row = 0; row < model().Count(); ++row)
            idOfCard[model().EntryAt(row)->Card] = model().EntryAt(row)->Id;
        std::vector<int> shown;
        for (const auto& card : window_->Grid->Cells)
            shown.push_back(idOfCard.at(card.get()));
        // Ids are compared and not titles, so bookmarks with equal titles must also come in the
        // engine's order.
        EXPECT_EQ(shown, expected);
    }
}
