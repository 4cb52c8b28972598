// The resources window offscreen on a database of 120 resources of the
// three kinds and of kind 10: the folders a new database gets, the list's
// texts and orders, the cards with and without pictures, the jump bar, the
// folders, the rights and the stored counts, the preview card by kind with
// its escaping, tokens, missing template and picture, the comments, the
// address opening, the flag, rating and colour writes, and the pictures.
#include "sections/finance/resources/resources_form_test_support.h"

#include "data/front/velm_db_query.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/utils/date_texts.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTreeView>

namespace {

// Drives the resources window through its own members and compares what it shows with what the
// database holds. The usual path is: add rows through the data module, open the window, choose
// list or card view, then show a folder, which fills the model. Rows added after the window was
// opened appear once their folder is shown. Results are read from the model, the grid cells or the
// preview's text, and stored values from the tables after a Locate on the id. Googletest builds a
// new fixture for every test, so rights, hooks and the template path set in one do not reach the
// next.
class ResourcesWindow : public ResourcesWindowTest {};

TEST_F(ResourcesWindow, ANewDatabaseGetsResourcesAndGeneralOnce)
{
    // No top folder may exist beforehand, otherwise the folders found below would not prove that
    // opening the window created them.
    ASSERT_EQ(module_->GetFolderIdByType(TFolderType(kResourceTopFolderType)), 0);
    open();
    open();
    TVelmDBQuery query(module_->Zentv.get());
    // The order by type fixes the sequence of the two rows, so they can be compared as one list. A
    // folder created again by the second open would show up as a third entry.
    query.GetSQL()->SetText("SELECT Name, FolderType FROM Folders WHERE FolderType IN (1500, 1501) ORDER BY FolderType");
    query.Open();
    QStringList folders;
    for (query.First(); !query.GetEof(); query.Next())
        folders << query.GetAsWideString("Name") + QLatin1Char(' ') + QString::number(query.GetAsInteger("FolderType"));
    EXPECT_EQ(folders, (QStringList{"Resources 1500", "General 1501"}));
    // The remembered folder, the folder found by type and the focused tree node must all be the
    // same one.
    const int general = module_->DatabaseState.LastResourceFolderId;
    EXPECT_EQ(general, module_->GetFolderIdByType(TFolderType(kResourceFolderType)));
    // Stops the test before the next line reads through a null node.
    ASSERT_TRUE(window_->NavTree->FocusedNode());
    EXPECT_EQ(window_->NavTree->FocusedNode()->Data()->Id, general);
    // The two blanks before the hyphen belong to the expected title.
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Velm Zentavo  - Resources"));
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(0)->Caption(), QStringLiteral("Resource &Details"));
}

TEST_F(ResourcesWindow, ListTextsAndSortOrders)
{
    const std::vector<int> folders = AddResourceSample(*module_);
    open();
    window_->ShowCardView(false);
    show(folders[0]);
    // The 120 sample resources are spread evenly, 40 to a folder.
    ASSERT_EQ(model().Count(), 40);
    // Sorted by name at start, through the collation service.
    const QStringList names = column(1);
    // Digits sort before letters, so the one name of this folder that starts with a digit comes
    // first.
    EXPECT_EQ(names.first(), QStringLiteral("7 Digits 0"));
    // Starts at row 1 because each name is compared with the one before it. Equal names pass.
    for (int row = 1; row < names.size(); ++row)
        EXPECT_LE(names[row - 1].compare(names[row], Qt::CaseInsensitive), 0) << row;
    // Resource k of folder 0 has status k % 4 and expiry {0, 1, 3, -1, -3}[k % 5].
    const QString day = DateTimeToDisplayText(std::floor(ResourceTestDay()));
    // The cases follow from k. For k = 4 the status is 4 % 4 = 0, an empty text, and the expiry is
    // entry 4, three days ago. For k = 5 the status is 1 again and the expiry is entry 0, today.
    const struct {
        int K;
        const char* Status;
        const char* Remark;
    } cases[] = {{1, "Administrator", " - Due tomorrow."}, {2, "Manager", " - Due in 3 days."},
                 {3, "Sign-In", " - Due yesterday."},      {4, "", " - Overdue by 3 days."},
                 {5, "Administrator", " - Due today."}};
    for (const auto& each : cases) {
        // Builds the sample's caption from k: the letter k places after A, then k padded to three
        // digits. For k = 1 that is "B Resource 001".
        const int row = rowOf(QStringLiteral("%1 Resource %2").arg(QChar('A' + each.K)).arg(each.K, 3, 10, QLatin1Char('0')));
        // A name that is not listed gives a negative row, so the test ends here instead of reading
        // cells of an invalid index.
        ASSERT_GE(row, 0) << each.K;
        EXPECT_EQ(model().index(row, 17).data().toString(), QString::fromLatin1(each.Status)) << each.K;
        // The cell starts with the date text, so just the remark at its end is compared. Resource
        // 0 below checks date and remark together.
        EXPECT_TRUE(model().index(row, 7).data().toString().endsWith(QString::fromLatin1(each.Remark))) << each.K;
        // The product is taken before the remainder: k = 5 gives 35 % 101, shown as "35%".
        EXPECT_EQ(model().index(row, 8).data().toString(), QStringLiteral("%1%").arg(each.K * 7 % 101));
        EXPECT_EQ(model().index(row, 13).data().toString(), QString::number(each.K));
        // QString::number writes no trailing zeros, so k = 1 gives "2.5" and k = 2 gives "5".
        EXPECT_EQ(model().index(row, 14).data().toString(), QString::number(each.K * 2.5));
        EXPECT_EQ(model().index(row, 11).data().toString(), QStringLiteral("Room %1").arg(each.K % 7));
        EXPECT_EQ(model().index(row, 10).data().toString(), QStringLiteral("REF-%1").arg(each.K));
    }
    EXPECT_EQ(model().index(rowOf(QStringLiteral("7 Digits 0")), 7).data().toString(), day + " - Due today.");
    // The status column is empty for 0 and the number columns right-aligned.
    EXPECT_EQ(model().index(rowOf(QStringLiteral("7 Digits 0")), 17).data().toString(), QString());
    EXPECT_EQ(model().index(0, 13).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    // Numbers and dates by value, in both directions.
    window_->HeaderClick(8);
    QList<int> ratings;
    for (int row = 0; row < model().Count(); ++row)
        ratings << model().EntryAt(row)->Rating;
    EXPECT_TRUE(std::is_sorted(ratings.begin(), ratings.end()));
    // A second click on the same column reverses the direction, so the highest of the ratings
    // collected above must now be in row 0.
    window_->HeaderClick(8);
    EXPECT_EQ(model().EntryAt(0)->Rating, *std::max_element(ratings.begin(), ratings.end()));
    // A new column keeps the direction: descending now.
    window_->HeaderClick(14);
    ASSERT_FALSE(window_->SortAscending());
    // Values are k * 2.5 for k from 0 to 39, so 97.5 leads and 0 ends the list. Halves are exact
    // in binary.
    EXPECT_DOUBLE_EQ(model().EntryAt(0)->CurrentValue, 39 * 2.5);
    EXPECT_DOUBLE_EQ(model().EntryAt(39)->CurrentValue, 0);
    // Still descending. The cells hold a date text with a remark, so the dates of the entries are
    // compared, not the texts. Equal dates are allowed, as the sample repeats five expiry offsets.
    window_->HeaderClick(7);
    for (int row = 1; row < model().Count(); ++row)
        EXPECT_GE(model().EntryAt(row - 1)->ExpiryDate, model().EntryAt(row)->ExpiryDate);
    // Hidden at start: mail, last check, expiry, type and category.
    for (int hidden : {3, 6, 7, 15, 16})
        EXPECT_TRUE(window_->List->isColumnHidden(hidden)) << hidden;
    EXPECT_EQ(model().headerData(10, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Serial/Ref Number"));
}

TEST_F(ResourcesWindow, CardsWithAndWithoutPictures)
{
    const std::vector<int> folders = AddResourceSample(*module_);
    open();
    // The card view is chosen before the folder is shown, and the checks below need a card on
    // every entry.
    window_->ShowCardView(true);
    show(folders[1]);
    ASSERT_EQ(window_->Grid->Cells.size(), 40u);
    // Expected are the multiples of 3 from 42 to 78, which makes (78 - 42) / 3 + 1 = 13.
    int pictures = 0;
    for (int row = 0; row < model().Count(); ++row) {
        const TResourceNodeData* entry = model().EntryAt(row);
        // Ends the test on an entry without a card, since the following lines read through the
        // pointer.
        ASSERT_TRUE(entry->Card);
        EXPECT_EQ(entry->Card->Caption, entry->Caption);
        EXPECT_EQ(entry->Card->ID, QString::number(entry->Id));
        EXPECT_EQ(entry->Card->Height, 200);
        ASSERT_EQ(entry->Card->Lines.size(), 6u);
        QStringList keys;
        for (const auto& line : entry->Card->Lines)
            keys << line->Name;
        // The order matters as well as the names: index 3 must be the location and index 4 the
        // mail line for the checks that follow.
        EXPECT_EQ(keys, (QStringList{"Desc", "SerialNum", "Contact", "Location", "Email", "URL"}));
        EXPECT_EQ(entry->Card->Lines[4]->Kind, 1);
        EXPECT_EQ(entry->Card->Lines[4]->ImageIndex, 182);
        EXPECT_EQ(entry->Card->Lines[3]->Text, entry->Location);
        // The flag adds 1 for a card that shows its picture and 0 otherwise.
        pictures += entry->Card->ShowPicture;
        // The body colour is compared just for colours that count as item colours. For other
        // values this test makes no claim about the card.
        if (IsItemColor(entry->Colour)) {
            EXPECT_EQ(entry->Card->BodyColor, TcgGridModel::PaletteColor(TColor(uint32_t(entry->Colour))));
        }
    }
    // Every third of resources 40 to 79 has a picture; "Show Thumbnail in
    // Card View" is on at start.
    EXPECT_EQ(pictures, 13);
    // The action's visible and checked states are brought up to date here, before they are read.
    window_->UpdateFrameActions();
    ASSERT_TRUE(window_->CardViewCommands->actCardViewShowImage->isVisible());
    ASSERT_TRUE(window_->CardViewCommands->actCardViewShowImage->isChecked());
    // Triggering a checkable action flips it, so the option goes from on to off. The assertion on
    // the checked state above makes that direction certain.
    window_->CardViewCommands->actCardViewShowImage->trigger();
    QApplication::processEvents();
    pictures = 0;
    // Counted over the grid's cells rather than the entries. The cards themselves must stay, just
    // without pictures.
    for (const auto& card : window_->Grid->Cells)
        pictures += card->ShowPicture;
    EXPECT_EQ(pictures, 0);
    EXPECT_EQ(window_->Grid->Cells.size(), 40u);
}

TEST_F(ResourcesWindow, JumpTabsFoldersRightsAndCounts)
{
    const std::vector<int> folders = AddResourceSample(*module_);
    open();
    const int top = module_->GetFolderIdByType(TFolderType(kResourceTopFolderType));
    window_->ShowCardView(false);
    // The top folder lists the resources of the folders below it, 3 * 40 = 120.
    show(top);
    EXPECT_EQ(model().Count(), 120);
    window_->SetJumpBarIndex(1);  // "123"
    // Each of the three folders contributes one name that starts with a digit.
    EXPECT_EQ(column(1), (QStringList{"7 Digits 0", "7 Digits 1", "7 Digits 2"}));
    window_->SetJumpBarIndex(0);
    // Three selected folders list every resource of the three once.
    std::vector<TNavNode*> nodes;
    // The nodes are looked up in the window's own tree, because selection and activation work on
    // nodes and not on folder ids.
    for (int folder : folders)
        nodes.push_back(module_->FindNodeById(window_->NavTree, folder));
    ASSERT_TRUE(nodes[0] && nodes[1] && nodes[2]);
    window_->NavTree->FocusAndSelect(nodes[0]);
    // The plain Select flag adds to the selection. A flag that clears would drop the first node
    // and leave fewer than three folders to list.
    for (TNavNode* node : {nodes[1], nodes[2]})
        window_->NavTree->selectionModel()->select(window_->NavTree->IndexOf(node), QItemSelectionModel::Select);
    // Activation names one node, yet the listing has to cover the whole selection.
    module_->ActivateNavigatorNode(window_->NavTree, nodes[0]);
    EXPECT_EQ(model().Count(), 120);
    // A wrong stored count is corrected only by a listing without a letter tab.
    module_->SetFolderItemCount(folders[2], 77);
    // Index 0 lists everything, 1 is the digits and the letters start at 2, so B is 2 + 1 = 3. The
    // tab is set before the folder is shown, so that its listing is filtered and has no chance to
    // correct the count.
    window_->SetJumpBarIndex(2 + ('B' - 'A'));
    show(folders[2]);
    EXPECT_GT(model().Count(), 0);
    for (const QString& name : column(1))
        EXPECT_TRUE(name.startsWith(QLatin1Char('B')));
    TNavNodeData data;
    ASSERT_TRUE(module_->LoadFolderNodeData(folders[2], data));
    // A filtered listing knows part of the folder's rows, so writing its size would store a wrong
    // count. The 77 must survive it.
    EXPECT_EQ(data.NumOfItems, 77);
    // Changing the tab lists the folder again without another show. All 40 rows are now known, and
    // the stored 77 becomes 40.
    window_->SetJumpBarIndex(0);
    EXPECT_EQ(model().Count(), 40);
    ASSERT_TRUE(module_->LoadFolderNodeData(folders[2], data));
    EXPECT_EQ(data.NumOfItems, 40);
    // Without permission 90 the top folder shows no entry and no card.
    RestrictTo({kAccessResources, kEditResources});
    // Both views are covered: no entry in the model and no cell in the grid.
    window_->ShowCardView(true);
    show(top);
    EXPECT_EQ(model().Count(), 0);
    EXPECT_TRUE(window_->Grid->Cells.empty());
    // The same rights still list a single folder, so the limit concerns the top folder and not the
    // resources in it.
    show(folders[0]);
    EXPECT_EQ(model().Count(), 40);
}

// The card's text of the resource Caption, with the window on tab 0.
QString cardText(TResourcesForm& Window, TResourceListModel& Model, const QString& Caption)
{
    // Takes the first row with this caption. A caption that is not listed yields a text of its
    // own, which then appears in the message of the failing check.
    for (int row = 0; row < Model.Count(); ++row)
        if (Model.EntryAt(row)->Caption == Caption) {
            // The details tab has to be in front before the row is focused, as the text is read
            // from its view.
            Window.RecordTabs->SetTabIndex(0);
            Window.FocusAndSelectRow(row);
            // Shown again when the row was the current one already.
            Window.ShowResourcePreview(Model.EntryAt(row)->Id);
            // Pending events are handled before the view's text is read.
            QApplication::processEvents();
            return Window.DetailsView->toPlainText();
        }
    return QStringLiteral("(not listed)");
}

TEST_F(ResourcesWindow, ThePreviewCardByKindWithItsTextsAndPictures)
{
    open();
    const int general = module_->DatabaseState.LastResourceFolderId;
    // The caption carries markup on purpose. Inserted unescaped, the tags would turn into bold
    // type and vanish from the plain text compared below.
    AddResourceRow(*module_, general, QStringLiteral("Widget <b>bold</b>"), [](TVelmDBTable& Row) {
        Row.SetAsInteger("ItemType", kResourceProduct);
        Row.SetAsWideString("ShortDesc", QStringLiteral("Nuts & Bolts"));
        Row.SetAsInteger("ProductStatus", 1);
        // Shown with two decimals in the form of the current locale, which is why the expected
        // text is built with QLocale and not written out.
        Row.SetAsFloat("Customvalue1", 1234.5);
    });
    AddResourceRow(*module_, general, QStringLiteral("Ann Person"), [](TVelmDBTable& Row) {
        Row.SetAsInteger("ItemType", kResourcePerson);
        Row.SetAsWideString("Otherref1", QStringLiteral("Floor 2"));
    });
    AddResourceRow(*module_, general, QStringLiteral("Kind Ten"), [](TVelmDBTable& Row) { Row.SetAsInteger("ItemType", 10); });
    window_->ShowCardView(false);
    show(general);
    const QString product = cardText(*window_, model(), QStringLiteral("Widget <b>bold</b>"));
    EXPECT_TRUE(product.contains(QStringLiteral("Widget <b>bold</b>"))) << product.toStdString();
    EXPECT_TRUE(product.contains(QStringLiteral("(Product, Promotional)"))) << product.toStdString();
    EXPECT_TRUE(product.contains(QStringLiteral("Nuts & Bolts"))) << product.toStdString();
    EXPECT_TRUE(product.contains(QLocale().toString(1234.5, 'f', 2))) << product.toStdString();
    // Escaped, the brackets appear as entities in the HTML, so the raw tag must not be found. This
    // has to be read before the next cardText call replaces the card.
    EXPECT_FALSE(window_->PreviewDocument()->toHtml().contains(QStringLiteral("<b>bold</b>")));
    const QString person = cardText(*window_, model(), QStringLiteral("Ann Person"));
    EXPECT_TRUE(person.contains(QStringLiteral("Floor 2"))) << person.toStdString();
    EXPECT_FALSE(person.contains(QStringLiteral("(Product"))) << person.toStdString();
    // A resource of a kind other than the known ones gets an empty card, not the card of the row
    // shown before it.
    EXPECT_TRUE(cardText(*window_, model(), QStringLiteral("Kind Ten")).trimmed().isEmpty());

    // A template of the test's own: unknown fields, tokens left open, two
    // equal tokens on a line and the picture sizes.
    const QString path = dir_.path() + QStringLiteral("/Details.html");
    {
        // The inner block destroys the file object at its end, which flushes and closes the file
        // before the window reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each line tests one rule. Two equal tokens must be replaced one by one, not as a single
        // span from the first opening to the last closing mark. An unknown name gets a message in
        // its place, and a token without its closing mark stays as it is.
        file.write("<p>N=|~Field=Caption~| and |~Field=Caption~|</p>\n<p>X=|~Field=Nonsense~|</p>\n"
                   "<p>L=|~Field=Otherref1~| open |~Field=Caption~ and more</p>\n"
                   "<img src=\"|~img=ResourceImage~|\" width=40 height=30>\n");
    }
    window_->DetailsTemplatePath = path;
    const QString own = cardText(*window_, model(), QStringLiteral("Ann Person"));
    EXPECT_TRUE(own.contains(QStringLiteral("N=Ann Person and Ann Person"))) << own.toStdString();
    EXPECT_TRUE(own.contains(QStringLiteral("X=Unknown Field:Nonsense"))) << own.toStdString();
    // The closed token becomes "Floor 2", while the open one after it is kept letter for letter.
    EXPECT_TRUE(own.contains(QStringLiteral("L=Floor 2 open |~Field=Caption~ and more"))) << own.toStdString();
    // Without a picture: a white frame of the size the template asks for.
    const QImage picture = window_->PreviewDocument()->PictureFor(QString::fromLatin1(kResourceImageSource));
    EXPECT_EQ(picture.size(), QSize(40, 30));
    // The middle of the 40 by 30 picture is sampled, away from its edges.
    EXPECT_EQ(picture.pixelColor(20, 15), QColor(Qt::white));
    // A missing template names its full path in bold.
    window_->DetailsTemplatePath = dir_.path() + QStringLiteral("/gone/Details.html");
    // The same row is already current here, so the new path takes effect through the explicit
    // preview call in cardText.
    const QString missing = cardText(*window_, model(), QStringLiteral("Ann Person"));
    EXPECT_TRUE(missing.contains(QStringLiteral("cannot be found."))) << missing.toStdString();
    // The path must be found as one unbroken text. The returned cursor selects it, and its
    // character format tells the weight.
    const QTextCursor bold = window_->PreviewDocument()->find(dir_.path() + QStringLiteral("/gone/Details.html"));
    ASSERT_FALSE(bold.isNull()) << missing.toStdString();
    // Any weight from bold upwards is accepted.
    EXPECT_GE(bold.charFormat().fontWeight(), int(QFont::Bold));
}

TEST_F(ResourcesWindow, APictureShowsInTheCardAndTheComments)
{
    open();
    const int general = module_->DatabaseState.LastResourceFolderId;
    // JPEG is lossy, so the red read back is checked as above 200 and not as exactly 255.
    const QByteArray jpeg = ResourcePicture(50, 40, "#ff0000");
    const int pictured = AddResourceRow(*module_, general, QStringLiteral("Pictured"), [&](TVelmDBTable& Row) {
        StoreItemThumbnail(Row, jpeg);
        Row.SetWideMemo("Notes", QString());
    });
    const int plain = AddResourceRow(*module_, general, QStringLiteral("Plain"));
    window_->ShowCardView(false);
    show(general);
    cardText(*window_, model(), QStringLiteral("Pictured"));
    const QImage picture = window_->PreviewDocument()->PictureFor(QString::fromLatin1(kResourceImageSource));
    // The stored picture appears in its own size, unlike the blank frame above, which takes its
    // size from the template.
    EXPECT_EQ(picture.size(), QSize(50, 40));
    EXPECT_GT(picture.pixelColor(25, 20).red(), 200);
    // The comments tab: a resource's comments with the mark cleared, then an
    // empty editor for one without.
    window_->RecordTabs->SetTabIndex(1);
    window_->FocusAndSelectRow(model().RowOfId(pictured));
    window_->CommentsEditor->LoadFromXMLString(std::string("Kept words"));
    // The mark is set by hand, in the state that typing would leave.
    window_->CommentsEditor->setIsModified(true);
    window_->SaveComments();
    // Locate moves the table to the row that the reads below refer to. If it failed, they would
    // describe some other row.
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(pictured)));
    // Plain words went into the editor, but the column holds the XML form.
    EXPECT_TRUE(module_->Resources->GetWideMemo("Notes").startsWith(QStringLiteral("<?xml")));
    EXPECT_EQ(module_->Resources->GetAsDateTime("LastIndexTime"), 0);
    EXPECT_EQ(module_->Resources->GetAsDateTime("LastModificationTime"), ResourceTestDay());
    // Moving to a resource without comments must not carry over the text or the changed mark of
    // the one before.
    window_->FocusAndSelectRow(model().RowOfId(plain));
    EXPECT_EQ(window_->CommentsItemId, plain);
    EXPECT_TRUE(window_->CommentsEditor->rve->document().items.isEmpty() ||
                window_->CommentsEditor->rve->selectedText().isEmpty());
    // Loading must leave the mark cleared, because a marked editor asks about saving when the row
    // changes, and nothing here would answer that dialog.
    EXPECT_FALSE(window_->CommentsEditor->IsModified());
    window_->FocusAndSelectRow(model().RowOfId(pictured));
    EXPECT_EQ(window_->CommentsItemId, pictured);
    EXPECT_FALSE(window_->CommentsEditor->IsModified());
    window_->CommentsEditor->rve->selectAll();
    // This text has been through the database: saved, replaced by the empty editor, then loaded
    // again. Trimming ignores a line break at the end.
    EXPECT_EQ(window_->CommentsEditor->rve->selectedText().trimmed(), QStringLiteral("Kept words"));
}

TEST_F(ResourcesWindow, CommentsAreSavedOnlyWithTheEditRight)
{
    open();
    const int general = module_->DatabaseState.LastResourceFolderId;
    const int id = AddResourceRow(*module_, general, QStringLiteral("Guarded"));
    // The rights are narrowed after the row was added, so the row exists and just the window is
    // restricted.
    RestrictTo({kAccessResources});
    window_->ShowCardView(false);
    show(general);
    window_->RecordTabs->SetTabIndex(1);
    // The new folder holds this one resource, so it is row 0.
    window_->FocusAndSelectRow(0);
    ASSERT_EQ(window_->CommentsItemId, id);
    // With a changed text present, the missing right is what is left to keep the save action
    // disabled.
    window_->CommentsEditor->setIsModified(true);
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->actSaveComments->isEnabled());
    // Called directly, past the disabled action: the method must refuse by itself.
    window_->SaveComments();
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(id)));
    EXPECT_TRUE(module_->Resources->GetWideMemo("Notes").isEmpty());
    RestrictTo({kAccessResources, kEditResources});
    // The right alone was given back, and the text still counts as changed after the refused save,
    // so refreshing the actions enables saving.
    window_->UpdateFrameActions();
    EXPECT_TRUE(window_->actSaveComments->isEnabled());
}

TEST_F(ResourcesWindow, TheAddressOpensWithoutCountingAndTheCardsLinksWithCounting)
{
    open();
    const int general = module_->DatabaseState.LastResourceFolderId;
    const QString address = QStringLiteral("http://127.0.0.1:9/resource");
    const double stored = EncodeDate(2025, 6, 1);
    const int linked = AddResourceRow(*module_, general, QStringLiteral("Linked"), [&](TVelmDBTable& Row) {
        Row.SetAsWideString("URL", address);
        Row.SetAsDateTime("LastVisit", stored);
        Row.SetAsWideString("Email", QStringLiteral("http://127.0.0.1:9/mail"));
    });
    AddResourceRow(*module_, general, QStringLiteral("No Address"));
    // A bookmark of the same address shows whether a visit was counted.
    TVelmDBTable& bookmarks = *module_->Bookmarks;
    // The bookmark starts with 4 visits in flag3. Opening the same address adds to that number if
    // the visit is counted.
    bookmarks.Append();
    bookmarks.SetAsWideString("Title", QStringLiteral("Same"));
    bookmarks.SetAsWideString("URL", address);
    bookmarks.SetAsInteger("flag3", 4);
    bookmarks.Post();
    // The new id is known once the row has been posted.
    const int bookmark = int(bookmarks.GetLastAutoIncValue("id"));
    QStringList opened;
    // Links land in this list instead of being launched. The outlet is set before the first one is
    // opened.
    module_->LaunchLinkOutlet = [&](const QString& Link) { opened << Link; };
    window_->ShowCardView(false);
    show(general);
    // No address: nothing opens.
    window_->FocusAndSelectRow(rowOf(QStringLiteral("No Address")));
    window_->actLaunchURLExecute();
    EXPECT_TRUE(opened.isEmpty());
    const int row = rowOf(QStringLiteral("Linked"));
    window_->FocusAndSelectRow(row);
    // The cell's rectangle is in viewport coordinates, so the mouse events go to the viewport and
    // not to the list itself.
    const QRect cell = window_->List->visualRect(model().index(row, kResourceUrlColumn));
    QTest::mouseMove(window_->List->viewport(), cell.center());
    QTest::mouseClick(window_->List->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList{address});
    // The listed entry shows the new visit at once, while the stored row keeps the old date, as
    // the checks below and the new listing show.
    EXPECT_EQ(model().index(rowOf(QStringLiteral("Linked")), 5).data().toString(), DateTimeToDisplayText(ResourceTestDay()));
    ASSERT_TRUE(bookmarks.Locate("id", TVariant::FromInteger(bookmark)));
    EXPECT_EQ(bookmarks.GetAsInteger("flag3"), 4) << "the visit is not counted";
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(linked)));
    EXPECT_EQ(module_->Resources->GetAsDateTime("LastVisit"), stored);
    // Listing again rereads the rows, so the stored date replaces the one shown after the click.
    show(general);
    EXPECT_EQ(model().index(rowOf(QStringLiteral("Linked")), 5).data().toString(), DateTimeToDisplayText(stored));
    // A card's link line opens with the visits counted.
    window_->GridLaunchHyperLink(address);
    EXPECT_EQ(opened.size(), 2);
    ASSERT_TRUE(bookmarks.Locate("id", TVariant::FromInteger(bookmark)));
    EXPECT_EQ(bookmarks.GetAsInteger("flag3"), 5);
    window_->GridLaunchHyperLink(QStringLiteral("http://127.0.0.1:9/mail"));
    // value() gives an empty string if the third link is missing, so the check fails without
    // reading past the end.
    EXPECT_EQ(opened.value(2), QStringLiteral("http://127.0.0.1:9/mail"));
}

TEST_F(ResourcesWindow, FlagRatingAndColourAreWrittenRowByRow)
{
    const std::vector<int> folders = AddResourceSample(*module_);
    open();
    window_->ShowCardView(true);
    show(folders[0]);
    SelectListRows({0, 1, 2});
    QApplication::processEvents();
    // The ids are kept because the rows are found again by id later, whatever their position. The
    // expectations further down follow the order of this list.
    const std::vector<int> ids = window_->SelectedItemIds();
    ASSERT_EQ(ids.size(), 3u);
    // The three writes go to different columns: the rating to flag2, the marker to flag1 and the
    // colour to flag5.
    window_->SetRatingOfSelected(70);
    window_->FlagMarkerClick(2);
    // Green sits in the middle byte, so the value is the same whether red or blue comes first.
    window_->SetColorOfSelected(0x00FF00);
    for (int id : ids) {
        ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(id)));
        EXPECT_EQ(module_->Resources->GetAsInteger("flag2"), 70);
        EXPECT_EQ(module_->Resources->GetAsInteger("flag1"), 2);
        EXPECT_EQ(module_->Resources->GetAsInteger("flag5"), 0x00FF00);
        // The entry and its card must carry the new values without the folder being shown again.
        const TResourceNodeData* entry = model().EntryAt(model().RowOfId(id));
        EXPECT_EQ(entry->Rating, 70);
        EXPECT_EQ(entry->Card->BodyColor, TcgGridModel::PaletteColor(TColor(0x00FF00)));
    }
    // Row by row: a failing row is left, the others are written.
    window_->BeforeItemPost = [&](int Id) {
        // The hook runs before a row is posted and fails for the second of the three, so one row
        // succeeds before the failure and one after it.
        if (Id == ids[1])
            throw std::runtime_error("refused");
    };
    // The exception has to be handled inside this call. If it got out, the third row would stay
    // unwritten and the test would end.
    window_->SetRatingOfSelected(10);
    window_->BeforeItemPost = {};
    // The second row keeps the 70 from the first round, the others get 10.
    const int expected[] = {10, 70, 10};
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(ids[size_t(n)])));
        EXPECT_EQ(module_->Resources->GetAsInteger("flag2"), expected[n]) << n;
    }
}

TEST_F(ResourcesWindow, LeavingChangedCommentsAsksAndTheLinksTabCounts)
{
    open();
    const int general = module_->DatabaseState.LastResourceFolderId;
    const int first = AddResourceRow(*module_, general, QStringLiteral("First"));
    const int second = AddResourceRow(*module_, general, QStringLiteral("Second"));
    // A single record joins the two resources, yet each of them must show one link in the tab's
    // caption.
    ASSERT_TRUE(module_->AddLinkRecord(kResourceLinkType, first, second, kResourceLinkType));
    window_->ShowCardView(false);
    show(general);
    window_->RecordTabs->SetTabIndex(1);
    window_->FocusAndSelectRow(model().RowOfId(first));
    ASSERT_EQ(window_->CommentsItemId, first);
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("All &Related Links (1)"));
    window_->CommentsEditor->LoadFromXMLString(std::string("changed words"));
    window_->CommentsEditor->setIsModified(true);
    QStringList asked;
    {
        // Answers message dialogs with yes while it is in scope, so the test does not wait for a
        // user. The text of each question is kept for the check below.
        TScopedDynaMessPresenter answer([&](TteDynaMess& Dialog) {
            asked << Dialog.MessageLabel->text();
            return int(mrYesSlot);
        });
        // Moving to another row triggers the question. The changed words must go to the resource
        // being left, not to the newly focused one.
        window_->FocusAndSelectRow(model().RowOfId(second));
    }
    // The comparison of whole lists also shows that the question came once.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Do you want to save changes to the Comments")});
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(first)));
    EXPECT_TRUE(module_->Resources->GetWideMemo("Notes").contains(QStringLiteral("changed words")));
    // The link counts from both of its ends.
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("All &Related Links (1)"));
    // This row is added after the listing, so the folder is shown again before the row can be
    // found. Without links the caption has no number, not even a zero.
    AddResourceRow(*module_, general, QStringLiteral("Third"));
    show(general);
    window_->FocusAndSelectRow(rowOf(QStringLiteral("Third")));
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("All &Related Links"));
}

TEST_F(ResourcesWindow, TheMenusCarryLinkingAndPrinting)
{
    open();
    QStringList linked;
    for (QAction* action : window_->smAddOtherLinkedItem->actions())
        linked << action->text();
    // The size fixes 13 entries, and the first and last texts confirm where the menu starts and
    // ends.
    EXPECT_EQ(linked.size(), 13);
    EXPECT_EQ(linked.value(0), QStringLiteral("Add Linked Note"));
    EXPECT_EQ(linked.value(12), QStringLiteral("Add Link to Disk Folder..."));
    QStringList preview, print;
    // The object name goes into the text too, so swapped actions with the right captions would
    // still be noticed.
    for (QAction* action : window_->smPrintPreview->actions())
        preview << action->objectName() + QLatin1Char(' ') + action->text();
    for (QAction* action : window_->smPrint->actions())
        print << action->objectName() + QLatin1Char(' ') + action->text();
    EXPECT_EQ(preview, (QStringList{"SpTBXItem69 List of Resources", "SpTBXItem70 Resource Details",
                                    "SpTBXItem71 Resource Comments"}));
    EXPECT_EQ(print, (QStringList{"SpTBXItem73 List of Resources", "SpTBXItem74 Resource Details",
                                  "SpTBXItem75 Resource Comments"}));
    // The list and the details reach the data module's printing with their mode.
    QStringList printed;
    // The hook receives the calls instead of a printer. Comparing the pointers gives 1 when the
    // window's own list was passed and 0 otherwise.
    module_->PrintTreeListHook = [&](QAbstractItemView* List, int Mode) {
        printed << QStringLiteral("list %1 %2").arg(List == window_->List).arg(Mode);
    };
    module_->PrintRichViewHook = [&](QWidget* View, int Mode) {
        printed << QStringLiteral("view %1 %2").arg(View == window_->DetailsView).arg(Mode);
    };
    // Expected in turn: the list with mode 0, the details view with mode 1, then for the comments
    // a widget other than the details view with mode 0.
    window_->PrintResourceList(0);
    window_->PrintResourceDetails(1);
    // The tag tells which record tab the last print was for, 0 for the details and 1 for the
    // comments, so it is read between the calls.
    EXPECT_EQ(window_->RecordTabsTag, 0);
    window_->PrintResourceComments(0);
    EXPECT_EQ(window_->RecordTabsTag, 1);
    EXPECT_EQ(printed, (QStringList{"list 1 0", "view 1 1", "view 0 0"}));
}

TEST_F(ResourcesWindow, Screenshots)
{
    const std::vector<int> folders = AddResourceSample(*module_);
    open();
    // Saving does not create folders, so the target has to exist first. mkpath also succeeds when
    // it is already there.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    window_->ShowCardView(true);
    // Sets the state outright instead of flipping it, so the pictures are on whatever the state
    // was before.
    window_->CardViewCommands->actCardViewShowImage->setChecked(true);
    show(folders[0]);
    window_->RecordTabs->SetTabIndex(0);
    window_->FocusAndSelectRow(1);
    QApplication::processEvents();
    ASSERT_EQ(window_->Grid->Cells.size(), 40u);
    // An empty details pane would still give a valid image file, so the content is checked before
    // the window is grabbed.
    EXPECT_FALSE(window_->DetailsView->toPlainText().trimmed().isEmpty());
    // save() returns false when the file cannot be written, which fails the test.
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/resources-cards.png")));
    window_->ShowCardView(false);
    // The folder is shown again after the change of view, so the second image is of a fresh
    // listing.
    show(folders[0]);
    window_->FocusAndSelectRow(2);
    QApplication::processEvents();
    EXPECT_EQ(model().Count(), 40);
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/resources-list.png")));
}

}  // namespace
