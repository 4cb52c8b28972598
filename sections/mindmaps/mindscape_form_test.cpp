// The mind maps window: its frame, the navigator commands, the folder view,
// the save question and the settings of section "Zurezuvid".
#include "sections/mindmaps/mindmaps_test_support.h"

#include "app/sections/section_window.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/controls/palette.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QProcess>
#include <QStackedLayout>

namespace {

using MindscapeFormTest = MindMapsTest;

// Locate puts the dataset on the row of Id, and GetAsInteger reads from that current row. A
// missing row is reported without stopping, since a function that returns a value cannot use
// ASSERT. The dataset stays on the found row afterwards.
int folderOrder(Tdm& Module, int Id)
{
    EXPECT_TRUE(Module.Folders->Locate("id", TVariant::FromInteger(Id)));
    return Module.Folders->GetAsInteger("order");
}

TEST_F(MindscapeFormTest, TheWindowIsTheSectionsWithItsFrame)
{
    RegisterMindMapsSection();
    std::unique_ptr<TBaseSubForm> made(MakeSectionWindow(6));
    auto* window = dynamic_cast<TMindscapeForm*>(made.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velm Zentavo  - Zurezuvid"));
    EXPECT_EQ(window->SectionCode(), 6);
    EXPECT_EQ(window->vstMindscapeTree->Tag(), 6);
    std::vector<QString> tabs;
    for (int n = 0; n < window->RecordTabs->TabItems()->Count(); ++n)
        tabs.push_back(window->RecordTabs->TabItems()->Items(n)->Caption());
    EXPECT_EQ(tabs, (std::vector<QString>{"Block", "Line", "Links", "List"}));
    QStringList captions;
    // Text and shortcut are joined with a bar so one list compares both along with the order;
    // Delete has no shortcut and so ends in a bare bar.
    for (QAction* action : window->smNavigator->actions())
        if (!action->isSeparator())
            captions << action->text() + QLatin1Char('|') + action->shortcut().toString();
    EXPECT_EQ(captions, (QStringList{"Add Folder|Ctrl+A", "Add Sub Folder|Ctrl+Shift+A", "Add a New Zurezuvid|Ctrl+N",
                                     "Rename|F2", "Move Up|Alt+Up", "Move Down|Alt+Down", "Properties...|Ctrl+R",
                                     "Delete|"}));
    EXPECT_EQ(window->actSaveMindscapeToDB->toolTip(), QStringLiteral("Save Zurezuvid To DataBase"));
    // The folder view and the map canvas are set up as opposites: the first lays its blocks out
    // itself and has no editors in them, the second leaves both placing and typing to the user.
    EXPECT_FALSE(window->mmfolder->UseCellEditors);
    EXPECT_TRUE(window->mmfolder->AutoArrange);
    EXPECT_TRUE(window->mm->UseCellEditors);
    EXPECT_FALSE(window->mm->AutoArrange);
    EXPECT_TRUE(window->mm->ShowConnectHandle);
    EXPECT_EQ(window->mm->DefConnector_ConnectorType, 5);
    EXPECT_EQ(window->mm->CellSpacingH, 30);
    // Empties the registration for code 6 again, as it outlives this test and later ones may share
    // the process.
    RegisterSectionWindow(6, {});
}

// Separators become "-", so a comparison covers the grouping of the entries as well as their order
// and text.
QStringList itemsOf(const QMenu* Menu)
{
    QStringList items;
    for (QAction* action : Menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

TEST_F(MindscapeFormTest, TheMapMenusAndCommandsInTheirOrder)
{
    const int map = folder(topFolder(), QStringLiteral("Plans"), 402, 1);
    open();
    QStringList bar;
    for (QAction* action : window_->tbMainMenu()->actions())
        bar << action->text();
    EXPECT_EQ(bar, (QStringList{"&File", "&Edit", "&View", "&Navigator", "Note &Blocks", "&Connector", "F&ormat",
                                "&Tools", "&Help"}));
    EXPECT_EQ(itemsOf(window_->smNoteBlocks),
              (QStringList{"Edit Note Block Title", "-", "Link Current Block To Database", "Add Other Linked Item", "-",
                           "Add Note Block", "Add Linked Note Block", "Paste Text as New Block", "Delete Note Block", "-",
                           "Bring To Front", "Send To Back", "Arrange Blocks In Columns", "Scatter All Note Blocks",
                           "Scatter Selected Blocks", "-", "Rotate Blocks Around Current Block", "-",
                           "Set as Default Note Block Style"}));
    EXPECT_EQ(itemsOf(window_->smConnector),
              (QStringList{"Set Connector Line as Default", "Copy Current Style to All Connector Lines", "-",
                           "Add Connector Line", "Cancel Connection Line Creation", "-", "Delete Connector Line"}));
    EXPECT_EQ(itemsOf(window_->smBackImagePosition), (QStringList{"Tiled", "Tiled and Fixed", "Centered", "Stretched"}));
    const std::pair<QAction*, const char*> shortcuts[] = {
        {window_->actAddNoteBlock, "Ins"}, {window_->actAddLinkedNoteBlock, "Ctrl+L"},
        {window_->actPasteAsNewBlock, "Ctrl+Alt+V"}, {window_->actDeleteBlock, "Ctrl+Del"},
        {window_->actSelectAllCells, "Ctrl+A"}};
    for (const auto& [action, keys] : shortcuts)
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(keys))) << keys;
    EXPECT_EQ(window_->actApplyConnectorStyleToAll->toolTip(),
              QStringLiteral("Applies current Connector Line style to all lines in this Mind Map"));
    EXPECT_FALSE(window_->actShowMindscapeDetail->isEnabled());
    EXPECT_FALSE(window_->actShowMindscapeDetail->isVisible());
    EXPECT_FALSE(window_->actDocStats->isEnabled());
    for (QToolBar* bar : {window_->tbMindscapeControlBar, window_->tbrveFontFormat, window_->tbrveParagraph,
                          window_->tvrveTableToolbar, window_->tbBlock})
        EXPECT_FALSE(bar->actions().isEmpty()) << bar->objectName().toStdString();

    // Without a map nothing that needs one can run; with one, the blocks'
    // commands follow the selection.
    select(topFolder());
    // The enabled states are worked out in UpdateMapActions from the open map, the selection and
    // the focus, so the test calls it after changing one of these directly.
    window_->UpdateMapActions();
    EXPECT_FALSE(window_->actAddNoteBlock->isEnabled());
    EXPECT_TRUE(window_->actShowNavigator->isEnabled());
    select(map);
    ASSERT_EQ(window_->OpenMapId(), map);
    window_->UpdateMapActions();
    // An open map is enough to add a block. Deleting and arranging stay off, as the map is still
    // empty and nothing is selected.
    EXPECT_TRUE(window_->actAddNoteBlock->isEnabled());
    EXPECT_FALSE(window_->actDeleteBlock->isEnabled());
    EXPECT_FALSE(window_->actArrangeInColumns->isEnabled());
    TmmObjectBase* one = block(20, 20, QStringLiteral("One"));
    TmmObjectBase* two = block(200, 20, QStringLiteral("Two"));
    window_->mm->SetCellSelected(one, true);
    window_->mm->FocusedCell = one;
    window_->UpdateMapActions();
    EXPECT_TRUE(window_->actDeleteBlock->isEnabled());
    // One block can be deleted, but a rotation needs another selected block to move around the
    // focused one, so the command comes on with the second selection.
    EXPECT_FALSE(window_->actRotateAroundBlock->isEnabled());
    window_->mm->SetCellSelected(two, true);
    window_->UpdateMapActions();
    EXPECT_TRUE(window_->actRotateAroundBlock->isEnabled());
    EXPECT_FALSE(window_->actDeleteConnectorLine->isEnabled());
    // Triggering the command starts the connecting state and swaps the two commands by itself; no
    // UpdateMapActions call stands between the trigger and the checks.
    window_->actConnectBlock->trigger();
    EXPECT_TRUE(window_->mm->Connecting);
    EXPECT_FALSE(window_->actConnectBlock->isEnabled());
    EXPECT_TRUE(window_->actCancelConnectionLine->isEnabled());
    window_->actCancelConnectionLine->trigger();
    EXPECT_FALSE(window_->mm->Connecting);
    // The two locks and the grid are toggles of the canvas.
    window_->actLockBlockSizing->trigger();
    EXPECT_FALSE(window_->mm->CanSizeLeft || window_->mm->CanSizeTop || window_->mm->CanSizeRight ||
                 window_->mm->CanSizeBottom);
    EXPECT_TRUE(window_->actLockBlockSizing->isChecked());
    window_->actShowGrid->trigger();
    EXPECT_TRUE(window_->mm->ShowGrid);
}

TEST_F(MindscapeFormTest, TheCanvasBackgroundCommands)
{
    const int map = folder(topFolder(), QStringLiteral("Backdrop"), 402, 1);
    open();
    select(map);
    const QString picture = dir_.filePath(QStringLiteral("back.png"));
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(image.save(picture));
    QFile junk(dir_.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    QString answer;
    // This presenter accepts at once and hands back whatever answer holds at that moment, so each
    // step sets answer before its trigger. It refers to the local variable, so the previous
    // presenter is put back before the test ends.
    const TFileDialogPresenter before = SetFileDialogPresenter([&answer](TFileDialog& Dialog) {
        Dialog.FileName = answer;
        return true;
    });
    module_->RunColorDialog = [](int32_t& Color) {
        Color = int32_t(RGBColor(0x20, 0x40, 0x60));
        return true;
    };
    TMindscape& canvas = *window_->mm;
    window_->actChangeMindscapeCanvasColor->trigger();
    // The red, green and blue parts 20, 40 and 60 (hex) chosen in the dialog arrive on the canvas
    // as opaque ARGB, with FF in the top byte.
    EXPECT_EQ(canvas.CanvasColor, 0xFF204060u);
    EXPECT_TRUE(window_->ChangePending());
    window_->UpdateMapActions();
    EXPECT_FALSE(window_->actClearCanvasImage->isEnabled());
    answer = picture;
    window_->actMindscapeCanvasImage->trigger();
    EXPECT_EQ(canvas.BackImage.size(), QSize(40, 30));
    EXPECT_TRUE(canvas.BackDraw);
    // A file that is no picture leaves the previous one, without a message.
    TAnsweringPresenter messages(mrYesSlot);
    // The file exists and has a picture's extension, but its bytes are no image, so loading has to
    // fail on the contents. Size and message list together show that the old picture stays and
    // that nobody is asked.
    answer = junk.fileName();
    window_->actMindscapeCanvasImage->trigger();
    EXPECT_EQ(canvas.BackImage.size(), QSize(40, 30));
    EXPECT_TRUE(messages.texts.empty());
    window_->UpdateMapActions();
    // Entry 2 of the menu is Centered, and its place in the menu is here also the mode that is set
    // and stored.
    window_->smBackImagePosition->actions()[2]->trigger();
    EXPECT_EQ(canvas.BackDrawMode, 2);
    ASSERT_TRUE(window_->SaveMindMap());
    // The colour column is compared as a signed 32-bit number, so 0xFF204060 is looked for as
    // -14663584. The count is 1 only if mode and colour stand in the same row of this map.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM MindMapProperties WHERE MindMapId = %1 AND "
                                   "fCanvasBackDrawMode = 2 AND fCanvasBackColor = %2")
                        .arg(map)
                        .arg(int32_t(0xFF204060u))),
              1);
    window_->actClearCanvasImage->trigger();
    EXPECT_FALSE(canvas.BackDraw);
    EXPECT_TRUE(canvas.BackImage.isNull());
    SetFileDialogPresenter(before);
}

TEST_F(MindscapeFormTest, TheToolbarsKeepTheirVisibilityWhileAFolderIsShown)
{
    folder(topFolder(), QStringLiteral("Archive"), 401, 1);
    open();
    select(topFolder());
    ASSERT_EQ(window_->FrontPanel(), window_->PanelFolder);
    // Hiding this bar is a user's choice that must be stored; the block toolbar is out of sight
    // too, but just because its page is behind the folder view.
    window_->tbrveParagraph->hide();
    window_->SaveLayout();
    TvelmRegistry registry(dir_.filePath(QStringLiteral("ZentavoSettings.ini")));
    const auto visible = [&registry](const char* Bar) {
        // Each bar has its own key under Zurezuvid. A missing key fails this check, so it is not
        // taken for a bar stored as hidden.
        EXPECT_TRUE(registry.OpenKey(QStringLiteral("Zurezuvid\\Toolbar_") + QLatin1String(Bar), false)) << Bar;
        return registry.ReadBool(QStringLiteral("Visible"));
    };
    // The block toolbar's page is hidden behind the folder view; the bar is not.
    EXPECT_TRUE(visible("tbBlock"));
    EXPECT_TRUE(visible("tbMindscapeControlBar"));
    EXPECT_FALSE(visible("tbrveParagraph"));
    open();
    // isHidden tells whether the bar itself was hidden, whatever its parents do; isVisible would
    // be false for both bars while the folder view is in front.
    EXPECT_FALSE(window_->tbBlock->isHidden());
    EXPECT_TRUE(window_->tbrveParagraph->isHidden());
}

TEST_F(MindscapeFormTest, TheRootIsTheTopFolderAndTheFirstShowSelectsIt)
{
    const int top = topFolder();
    folder(top, QStringLiteral("Projects"));
    open();
    TNavNode* root = window_->vstMindscapeTree->Model()->FirstRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Data()->Id, top);
    EXPECT_EQ(root->Data()->FolderType, 400);
    ASSERT_NE(window_->vstMindscapeTree->FocusedNode(), nullptr);
    EXPECT_EQ(window_->vstMindscapeTree->FocusedNode()->Data()->Id, top);
    EXPECT_EQ(window_->FrontPanel(), window_->PanelFolder);
}

TEST_F(MindscapeFormTest, AnEmptyFolderSaysSoAndOffersTheCommandThatFillsIt)
{
    const int top = topFolder();
    open();
    select(top);
    ASSERT_EQ(window_->FrontPanel(), window_->PanelFolder);
    EXPECT_TRUE(window_->labEmptyFolder->isVisible());
    EXPECT_EQ(window_->labEmptyFolder->text(),
              QStringLiteral("No Zurezuvid here yet \u2014 <a href=\"run\">Add a New Zurezuvid</a>"));
    // One line, not half the pane.
    EXPECT_LT(window_->labEmptyFolder->height(), 3 * window_->labEmptyFolder->fontMetrics().height());
    // The link runs "Add a New Zurezuvid": the new map opens, without the line.
    emit window_->labEmptyFolder->linkActivated(QStringLiteral("run"));
    // Emitting linkActivated does what a click on the link does; events then run so the new map is
    // open before the checks.
    QApplication::processEvents();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 402")), 1);
    EXPECT_FALSE(window_->labEmptyFolder->isVisible());
    // A folder that holds something shows its blocks and no line.
    select(top);
    EXPECT_FALSE(window_->labEmptyFolder->isVisible());
    EXPECT_EQ(window_->mmfolder->Cells.size(), 1u);
}

TEST_F(MindscapeFormTest, AddingFoldersAndMapsNamesThemAndMakesTheirRows)
{
    const int top = topFolder();
    open();
    select(top);
    TNavNode* folderNode = window_->AddNavigatorNode(TMindscapeAdd::SubFolder, QStringLiteral("Ideas"));
    ASSERT_NE(folderNode, nullptr);
    EXPECT_EQ(folderNode->Data()->FolderType, 401);
    select(folderNode->Data()->Id);
    TNavNode* mapNode = window_->AddNavigatorNode(TMindscapeAdd::Map, QStringLiteral("Garden"));
    ASSERT_NE(mapNode, nullptr);
    EXPECT_EQ(mapNode->Data()->FolderType, 402);
    EXPECT_EQ(mapNode->Parent(), folderNode);
    // A map consists of two rows, one in Folders and one in MindMapProperties that refers to its
    // id, and adding a map has to make both.
    EXPECT_TRUE(module_->MindMapProperties->Locate("MindMapId", TVariant::FromInteger(mapNode->Data()->Id)));
    // Beside a map, a map goes under the map's folder; a folder beside a
    // folder under the same parent.
    select(mapNode->Data()->Id);
    TNavNode* second = window_->AddNavigatorNode(TMindscapeAdd::Map, QStringLiteral("Orchard"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Parent(), folderNode);
    select(folderNode->Data()->Id);
    TNavNode* sibling = window_->AddNavigatorNode(TMindscapeAdd::Folder, QStringLiteral("Later"));
    ASSERT_NE(sibling, nullptr);
    EXPECT_EQ(sibling->Parent(), folderNode->Parent());
}

TEST_F(MindscapeFormTest, DeletingAFolderThatHoldsAMapIsRefusedUnexpanded)
{
    const int top = topFolder();
    const int holder = folder(top, QStringLiteral("Holder"));
    folder(holder, QStringLiteral("Inside"), 402);
    open();
    select(holder);
    // The presenter would answer yes, yet the folder stays: this message is a refusal, not a
    // question. The test has not opened the holder's branch, so the check must find the child
    // without relying on expanded nodes.
    TAnsweringPresenter answers(mrYesSlot);
    EXPECT_FALSE(window_->DeleteFocusedNode());
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], QStringLiteral("Any Folder that contains sub-items cannot be deleted. You must first "
                                               "delete the sub-items before attempting to delete this Folder."));
    EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(holder)));
}

TEST_F(MindscapeFormTest, DeletingAMapAsksAndTakesItsBlocksAndConnectorsWithIt)
{
    const int top = topFolder();
    const int map = folder(top, QStringLiteral("Doomed"), 402);
    const int other = folder(top, QStringLiteral("Kept"), 402);
    open();
    // Both maps get two blocks and one connector. The second is the control: a delete that is not
    // limited to the map's id would change its counts too.
    for (int id : {map, other}) {
        select(id);
        TmmObjectBase* a = block(10, 10, QStringLiteral("A"));
        TmmObjectBase* b = block(200, 10, QStringLiteral("B"));
        a->AddConnector(b->InternalId);
        ASSERT_TRUE(window_->SaveMindMap());
    }
    select(map);
    {
        TAnsweringPresenter answers(mrNoSlot);
        EXPECT_FALSE(window_->DeleteFocusedNode());
        ASSERT_EQ(answers.buttons.size(), 1u);
        EXPECT_EQ(answers.buttons[0], (std::array<QString, 3>{"&Delete Zurezuvid", "Do &Not Delete", "&Cancel"}));
        EXPECT_EQ(answers.texts[0], QStringLiteral("Doomed\n\nAre you sure you want to delete this Zurezuvid? Once "
                                                   "deleted, you will not be able to retrieve it."));
        EXPECT_EQ(recs(map), 2);
    }
    TAnsweringPresenter answers(mrYesSlot);
    EXPECT_TRUE(window_->DeleteFocusedNode());
    EXPECT_FALSE(module_->Folders->Locate("id", TVariant::FromInteger(map)));
    EXPECT_FALSE(module_->MindMapProperties->Locate("MindMapId", TVariant::FromInteger(map)));
    EXPECT_EQ(recs(map), 0);
    EXPECT_EQ(links(map), 0);
    EXPECT_EQ(recs(other), 2);
    EXPECT_EQ(links(other), 1);
}

TEST_F(MindscapeFormTest, MovingAMapDownWritesTheOrderOfItsLevel)
{
    const int top = topFolder();
    const int a = folder(top, QStringLiteral("A"), 402, 1);
    const int b = folder(top, QStringLiteral("B"), 402, 2);
    const int c = folder(top, QStringLiteral("C"), 401, 3);
    open();
    select(a);
    // The argument false moves down. Starting from A, B, C the order becomes B, A, C and then B,
    // C, A; the third call finds A at the end and returns false. C is a folder, so maps and
    // folders share one numbering, which runs from 1 without gaps.
    EXPECT_TRUE(window_->MoveFocusedNode(false));
    EXPECT_EQ(folderOrder(*module_, b), 1);
    EXPECT_EQ(folderOrder(*module_, a), 2);
    EXPECT_EQ(folderOrder(*module_, c), 3);
    EXPECT_TRUE(window_->MoveFocusedNode(false));
    EXPECT_EQ(folderOrder(*module_, c), 2);
    EXPECT_EQ(folderOrder(*module_, a), 3);
    EXPECT_FALSE(window_->MoveFocusedNode(false));
}

TEST_F(MindscapeFormTest, LeavingAChangedMapFollowsTheSaveQuestion)
{
    const int top = topFolder();
    const int map = folder(top, QStringLiteral("Asked"), 402);
    open();
    // In the first case no question is asked, so the change is saved although the presenter would
    // say no. With the question on, No drops the block and Yes stores it.
    struct Case {
        bool ask;
        int answer;
        int questions;
        int rows;
    } cases[] = {{false, mrNoSlot, 0, 1}, {true, mrNoSlot, 1, 1}, {true, mrYesSlot, 1, 2}};
    for (const Case& c : cases) {
        module_->Options.AlwaysAskIfMindscapeChanged = c.ask;
        select(map);
        // The rows are counted anew for each case, as blocks saved earlier stay: the counts run 0
        // to 1, 1 to 1 and 1 to 2.
        const int before = recs(map);
        block(10, 10, QStringLiteral("Block"));
        TAnsweringPresenter answers(c.answer);
        // Leaving for the top folder is what sets off the save or the question, so the presenter
        // has to be in place before it.
        select(top);
        EXPECT_EQ(int(answers.texts.size()), c.questions) << c.ask;
        if (c.questions) {
            EXPECT_EQ(answers.texts[0], QStringLiteral("Do you want to save changes to this Zurezuvid"));
            EXPECT_EQ(answers.buttons[0][0], QStringLiteral("&Save"));
            EXPECT_EQ(answers.buttons[0][1], QStringLiteral("Do &Not Save"));
        }
        EXPECT_EQ(recs(map) - before, c.answer == mrYesSlot || !c.ask ? 1 : 0) << c.ask << c.answer;
        // After No the change counts as dealt with as well, so it cannot raise the question again.
        EXPECT_FALSE(window_->ChangePending());
    }
}

TEST_F(MindscapeFormTest, TheFolderViewShowsTheChildrenInTheirFontAndOpensThemOnDoubleClick)
{
    const int top = topFolder();
    // The folder is made first but has order 2, so the expected sequence, map before folder, has
    // to come from the order value and not from the order of creation.
    const int sub = folder(top, QStringLiteral("Sub folder"), 401, 2);
    const int map = folder(top, QStringLiteral("A map"), 402, 1);
    ASSERT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(sub)));
    module_->Folders->Edit();
    module_->Folders->SetAsBoolean("fldrusecustomfont", true);
    module_->Folders->SetAsWideString("fldrfontname", QStringLiteral("DejaVu Serif"));
    module_->Folders->SetAsInteger("fldrfontsize", 14);
    module_->Folders->SetAsBoolean("fldrfontbold", true);
    module_->Folders->Post();
    open();
    select(top);
    ASSERT_EQ(window_->FrontPanel(), window_->PanelFolder);
    const auto& cells = window_->mmfolder->Cells;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->TitleText, QStringLiteral("A map"));
    // A folder view block carries the folder's id as its InternalId, which ties it to the node
    // focused below.
    EXPECT_EQ(cells[0]->InternalId, map);
    EXPECT_EQ(cells[1]->TitleText, QStringLiteral("Sub folder"));
    EXPECT_EQ(cells[1]->TitleFont.Name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(cells[1]->TitleFont.Size, 14);
    EXPECT_EQ(cells[1]->TitleFont.Style & 1, 1);
    EXPECT_EQ(cells[0]->TitleFont.Name, QStringLiteral("MS Shell Dlg 2"));
    // Called directly in place of a double click. It moves the tree's focus to the map, and the
    // window follows with the map page.
    window_->OpenFolderViewBlock(cells[0].get());
    QApplication::processEvents();
    EXPECT_EQ(window_->vstMindscapeTree->FocusedNode()->Data()->Id, map);
    EXPECT_EQ(window_->FrontPanel(), window_->PanelMindscape);
    EXPECT_EQ(window_->OpenMapId(), map);
}

TEST_F(MindscapeFormTest, AUserAllowedOneFolderSeesOnlyItsBlocks)
{
    const int top = topFolder();
    const int allowed = folder(top, QStringLiteral("Allowed"), 401, 1);
    folder(top, QStringLiteral("Hidden"), 401, 2);
    folder(top, QStringLiteral("Hidden map"), 402, 3);
    open();
    // The rights change after the window is open, so the folder view is built again by a direct
    // call. The top folder itself is not in the list, yet it can be shown; the filter applies to
    // its children.
    module_->CurrentUser.IsAdministrator = false;
    module_->CurrentUser.FolderList = {allowed};
    window_->ShowFolderView(*window_->vstMindscapeTree->Model()->FirstRoot()->Data());
    ASSERT_EQ(window_->mmfolder->Cells.size(), 1u);
    EXPECT_EQ(window_->mmfolder->Cells[0]->TitleText, QStringLiteral("Allowed"));
}

TEST_F(MindscapeFormTest, ABlockLinkOpensItsMapAndSelectsTheBlock)
{
    const int top = topFolder();
    const int map = folder(top, QStringLiteral("Linked"), 402);
    open();
    select(map);
    for (const char* title : {"One", "Two", "Three"})
        block(40, 40, QString::fromLatin1(title));
    // Saving gives the blocks the RecordId a link refers to, so it comes before the id is read.
    // The middle block is the target, so picking simply the first or the last block would fail.
    ASSERT_TRUE(window_->SaveMindMap());
    const int target = window_->mm->Cells[1]->RecordId;
    select(top);
    // The value -1 stands for no open map, so the link has to open the map and not just select in
    // it.
    ASSERT_EQ(window_->OpenMapId(), -1);
    module_->OpenLink(QStringLiteral("mindscapeblock://%1/%2").arg(map).arg(target), false);
    QApplication::processEvents();
    EXPECT_EQ(window_->OpenMapId(), map);
    ASSERT_NE(window_->mm->FocusedCell, nullptr);
    EXPECT_EQ(window_->mm->FocusedCell->RecordId, target);
    EXPECT_TRUE(window_->mm->FocusedCell->Selected);
    EXPECT_EQ(window_->mm->SelectedCount, 1);
}

TEST_F(MindscapeFormTest, TheSettingsWrittenAtCloseReadBackElsewhereAndMissingKeysKeepDefaults)
{
    open();
    window_->mm->ShowGrid = true;
    window_->mm->DefConnector_LineColor = 0x80FF0000u;
    window_->mmfolder->CellSpacingH = 17;
    window_->close();
    const QString settings = QDir(dir_.path()).filePath(QStringLiteral("ZentavoSettings.ini"));
    ASSERT_TRUE(QFile::exists(settings));
    QProcess python;
    // Python's own parser reads the file, so an error shared by the writer and the reader of
    // TvelmRegistry would show. RawConfigParser takes percent signs as they are, strict=False
    // accepts repeated keys, and optionxform=str keeps the case of key names, which would be
    // lowered otherwise.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser,sys\n"
                                 "c=configparser.RawConfigParser(strict=False)\nc.optionxform=str\n"
                                 "c.read(sys.argv[1],encoding='utf-8')\ns=c['Zurezuvid']\n"
                                 "print(s['ShowGrid'],s['DefConnector_LineColor'],s['mmfolder.CellSpacingH'],"
                                 "s['RecordTabs.Index'],s['DefaultCell_Width'])"),
                  settings});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QString out = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    const QStringList values = out.split(QLatin1Char(' '));
    // A missing key makes the script fail with nothing printed; splitting the empty text gives one
    // part, not five, and the error output explains it.
    ASSERT_EQ(values.size(), 5) << out.toStdString() << python.readAllStandardError().toStdString();
    EXPECT_TRUE(values[0] == QLatin1String("1") || values[0].compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
    // The alpha 0x80 sets the top bit, so the colour has to be in the file as the signed
    // -2130771968. Written unsigned it would overflow toInt, which then returns 0.
    EXPECT_EQ(values[1].toInt(), int(0x80FF0000u));
    EXPECT_EQ(values[2].toInt(), 17);
    EXPECT_EQ(values[3].toInt(), 0);

    // A key gone from the file keeps the creation default next time.
    {
        TvelmRegistry registry(settings);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Zurezuvid"), false));
        registry.DeleteValue(QStringLiteral("DefConnector_LineColor"));
        registry.DeleteValue(QStringLiteral("mmfolder.CellSpacingH"));
        // The deletions have to be in the file before open() reads it again.
        registry.UpdateFile();
    }
    open();
    // ShowGrid kept its key and so its changed value, while the two deleted keys fall back: the
    // spacing from 17 to 10, the line colour to opaque blue.
    EXPECT_TRUE(window_->mm->ShowGrid);
    EXPECT_EQ(window_->mm->DefConnector_LineColor, 0xFF0000FFu);
    EXPECT_EQ(window_->mmfolder->CellSpacingH, 10);
}

}  // namespace
