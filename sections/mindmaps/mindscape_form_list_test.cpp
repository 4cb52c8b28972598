// The mind maps window's hyperlink dialog, related links, Flag button, font
// boxes and text background, with the window in this process on a template
// database (the probe tests drive the rest from outside).
#include "sections/mindmaps/mindmaps_test_support.h"

#include "app/links/related_links_list.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/mindmaps/mindmap_descriptions.h"
#include "sections/notes/editor/rich_hyperlink_form.h"
#include "testing/support/python_reference.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QDropEvent>
#include <QFile>
#include <QTest>
#include <QTreeWidget>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Each test brings the window to a known state, acts through the same actions, keys, mouse events
// or drops a user would cause, and reads the result back from the cell's document, the window's
// controls, the store or the database. Nearly all start from storedBlock, which makes the folder,
// opens the window, selects the map and only then adds a block, because the later steps work on
// the selected map. Outside effects such as launching a link, choosing an item or answering a
// message are replaced by hooks that record or answer. Two tests close and reopen the window to
// see what it kept.
class MindscapeFormListTest : public MindMapsTest {
protected:
    // A map open with one stored block, focused, its text "Visit the site".
    TmmObjectBase* storedBlock()
    {
        map_ = folder(topFolder(), QStringLiteral("Links"), 402, 1);
        open();
        select(map_);
        // EXPECT_NE is used because gtest's ASSERT macros return void and do not compile in a
        // function that returns a pointer.
        TmmObjectBase* cell = window_->AddNoteBlock();
        EXPECT_NE(cell, nullptr);
        // The text goes straight into the cell, so the window's lists are refreshed by hand
        // afterwards.
        LoadPlainDescription(*cell, QStringLiteral("Visit the site"));
        window_->RefreshViews();
        return cell;
    }
    // A link's target is held in the item's tag, so the first non-empty tag is the answer and an
    // empty string means no link. One answer is enough here because the dialog test always links
    // the whole text.
    QString linkOf(TmmObjectBase& Cell)
    {
        for (const RichItem& item : Cell.Editor()->document().items.items())
            if (!item.tag.isEmpty())
                return item.tag;
        return {};
    }
    // The id of the map's folder, 0 until a test makes one. The link test also uses it as the item
    // to link to.
    int map_ = 0;
};

TEST_F(MindscapeFormListTest, TheHyperlinkDialogLinksGoesOrLeavesTheTextAlone)
{
    TmmObjectBase* cell = storedBlock();
    std::vector<QString> launched;
    // With this outlet set, Go records its target here and the test can tell a launch from a plain
    // link.
    module_->LaunchLinkOutlet = [&launched](const QString& Link) { launched.push_back(Link); };
    enum class TClose { Cancel, Ok, Go };
    struct TCase {
        TClose Close;
        const char* Target;
        bool Linked;
        bool Launched;
    } cases[] = {{TClose::Cancel, "https://example.org/none", false, false},
                 {TClose::Ok, "https://example.org/ok", true, false},
                 {TClose::Go, "https://example.org/go", true, true}};
    for (const TCase& c : cases) {
        launched.clear();
        // Saving at the start of each round clears the pending change, so the ChangePending check
        // below speaks for this case alone. Without it the change made by the Ok case would still
        // be pending in the Go case.
        window_->SaveMindMap();
        cell->Editor()->selectAll();
        window_->RichActions->setTarget(cell->Editor());
        bool itemsAllowed = false, customisationShown = false;
        // The presenter stands in for showing the dialog: it receives the prepared form, fills it
        // and returns the dialog's result code. The one it replaces is kept and put back after the
        // trigger.
        TRichHyperlinkPresenter previous = SetRichHyperlinkPresenter([&](TRichHyperlinkForm& Form) {
            itemsAllowed = Form.AllowDatabaseItems;
            customisationShown = Form.ShowCustomisation && !Form.gbCustomization->isHidden();
            Form.txtTarget->setEditText(QString::fromLatin1(c.Target));
            // The colours as the pickers hold them after a choice.
            Form.cmbText->setProperty("ztColor", uint(RGBColor(0, 128, 0)));
            Form.cmbHoverTextBack->setProperty("ztColor", uint(RGBColor(255, 255, 0)));
            // Cancel is answered after the target and colours are filled in, so the case shows
            // that a filled form is dropped.
            if (c.Close == TClose::Cancel)
                return int(QDialog::Rejected);
            c.Close == TClose::Go ? Form.ClickGo() : Form.ClickOk();
            return Form.result();
        });
        window_->RichActions->trigger(QStringLiteral("InsertHyperlink"));
        SetRichHyperlinkPresenter(previous);
        EXPECT_TRUE(itemsAllowed);
        EXPECT_TRUE(customisationShown);
        // Both sides are booleans: after Cancel the tag is empty, so the comparison gives false
        // and matches Linked being false.
        EXPECT_EQ(linkOf(*cell) == QString::fromLatin1(c.Target), c.Linked) << c.Target;
        if (c.Linked) {
            const RichDocument& document = cell->Editor()->document();
            // The chosen colours must have reached the text style of the linked item, not just the
            // dialog.
            for (const RichItem& item : document.items.items())
                if (item.tag == QString::fromLatin1(c.Target)) {
                    EXPECT_EQ(document.style.textStyle(item.styleNo).color, RGBColor(0, 128, 0));
                    EXPECT_EQ(document.style.textStyle(item.styleNo).hoverBackColor, RGBColor(255, 255, 0));
                }
        }
        EXPECT_EQ(window_->ChangePending(), c.Linked) << c.Target;
        EXPECT_EQ(!launched.empty(), c.Launched) << c.Target;
        if (c.Launched) {
            EXPECT_EQ(launched.front(), QString::fromLatin1(c.Target));
        }
    }
}

TEST_F(MindscapeFormListTest, ABlockIsLinkedToAnItemAndItsLinksTabShowsIt)
{
    TmmObjectBase* cell = storedBlock();
    // Links are counted by the block's RecordId, so the rest means nothing without a stored row.
    ASSERT_GE(cell->RecordId, 0);
    // The chooser is answered with the map itself, which is why the linked item's title is "Links"
    // at the end.
    module_->ChooseItemDialog = [this](Tdm::TChosenItem& Chosen) {
        Chosen.Id = map_;
        Chosen.FolderType = 402;
        return true;
    };
    window_->RecordTabs->SetTabIndex(2);
    QApplication::processEvents();
    window_->UpdateMapActions();
    ASSERT_TRUE(window_->actLinkToDatabaseItem->isEnabled());
    window_->actLinkToDatabaseItem->trigger();
    EXPECT_EQ(module_->CountLinks(cell->RecordId, 20000), 1);
    window_->RefreshViews();
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("&Related Links (1)"));
    ASSERT_NE(window_->vstMindscapeLinks->model(), nullptr);
    // The model has two levels: one header row at the top, with the linked item as its only child.
    const QAbstractItemModel& links = *window_->vstMindscapeLinks->model();
    ASSERT_EQ(links.rowCount(), 1);
    const QModelIndex header = links.index(0, 0);
    ASSERT_EQ(links.rowCount(header), 1);
    EXPECT_EQ(links.index(0, 0, header).data().toString(), QStringLiteral("Links"));
}

TEST_F(MindscapeFormListTest, TheFlagButtonRemembersItsFlagAndNeedsAStoredBlock)
{
    const int hot = flagMarker(QStringLiteral("Hot"), qRgb(200, 0, 0));
    TmmObjectBase* cell = storedBlock();
    window_->FlagClick(hot);
    EXPECT_EQ(window_->Store().FlagIdOf(*cell), hot);
    // The button keeps the last flag in its Tag property, which is also what its own click
    // applies.
    EXPECT_EQ(window_->TBXSubmenuItem31->property("Tag").toInt(), hot);
    // Flag 0 clears the block: the store then reports 0 or less and the icon index goes back to
    // -1. The button's memory is not overwritten by this, as the click that follows sets hot
    // again.
    window_->FlagClick(0);
    EXPECT_LE(window_->Store().FlagIdOf(*cell), 0);
    EXPECT_EQ(cell->IconImageIndex, -1);
    // The button itself sets the flag it remembers.
    window_->TBXSubmenuItem31->click();
    EXPECT_EQ(window_->Store().FlagIdOf(*cell), hot);
    // A block without its row takes no flag.
    TmmObjectBase* unstored = block(300, 200, QStringLiteral("New"));
    window_->mm->FocusedCell = unstored;
    window_->RefreshViews();
    window_->FlagClick(hot);
    EXPECT_LE(window_->Store().FlagIdOf(*unstored), 0);
    // The remembered flag survives the window.
    module_->Options.AlwaysAskIfMindscapeChanged = false;
    ASSERT_TRUE(window_->close());
    open();
    EXPECT_EQ(window_->TBXSubmenuItem31->property("Tag").toInt(), hot);
}

TEST_F(MindscapeFormListTest, TheFontBoxesAndTheTextBackgroundActOnTheFocusedBlock)
{
    TmmObjectBase* cell = storedBlock();
    // The font boxes act on the selection, so the whole text is selected first.
    cell->Editor()->selectAll();
    window_->cmbFontSize->setCurrentText(QStringLiteral("18"));
    const RichDocument& document = cell->Editor()->document();
    ASSERT_GT(document.items.count(), 0);
    // The style number is looked up anew for each check, because a format change can move the item
    // to another entry of textStyles.
    EXPECT_EQ(document.style.textStyles[size_t(document.items[0].styleNo)].size, 18);
    window_->lstFonts->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
    // The expected name is taken from the box itself, so the check also holds where the requested
    // font resolves to another family.
    EXPECT_EQ(document.style.textStyles[size_t(cell->Editor()->document().items[0].styleNo)].fontName,
              window_->lstFonts->currentFont().family());
    // Changing the font must leave the size of 18 set before it.
    EXPECT_EQ(document.style.textStyles[size_t(cell->Editor()->document().items[0].styleNo)].size, 18);
    // Text that is not a number gives size 8 and does not keep the earlier 18.
    window_->cmbFontSize->setCurrentText(QStringLiteral("big"));
    EXPECT_EQ(document.style.textStyles[size_t(cell->Editor()->document().items[0].styleNo)].size, 8);
    window_->ApplyTextBackColor(RGBColor(255, 255, 0));
    // The colour is also remembered in the options as the last one used, apart from being applied
    // to the block.
    EXPECT_EQ(module_->Options.LastItemsTextBackColor, int32_t(RGBColor(255, 255, 0)));
    EXPECT_EQ(cell->Editor()->document().style.textStyles[size_t(cell->Editor()->document().items[0].styleNo)].backColor,
              RGBColor(255, 255, 0));
}

TEST_F(MindscapeFormListTest, ADoubleClickOnTheTitleStripEditsTheTitle)
{
    TmmObjectBase* cell = storedBlock();
    TMindscape& canvas = *window_->mm;
    // The block is made the only selected and focused one beforehand, so the presses below do not
    // start by changing the selection.
    canvas.SelectAll(false);
    canvas.FocusedCell = cell;
    canvas.SetCellSelected(cell, true);
    window_->RefreshViews();
    // Sends a plain press and release, never Qt's double-click event, so two calls are a double
    // click only by the canvas's own timing.
    auto press = [&canvas](QPoint At) {
        QMouseEvent down(QEvent::MouseButtonPress, At, canvas.mapToGlobal(At), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&canvas, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, At, canvas.mapToGlobal(At), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(&canvas, &up);
    };
    // In the body: no title editing.
    const QPoint body(cell->Left - canvas.HorzPosition + 30, cell->Top - canvas.VertPosition + 50);
    press(body);
    press(body);
    EXPECT_FALSE(window_->edtInPlace->isVisible());
    // Presses closer than half a second all count as double clicks.
    QTest::qWait(600);
    // Cell positions are in map coordinates, so the scroll position is taken off to get a point on
    // the canvas. A cell at 400 with the map scrolled by 100 is pressed at x = 400 - 100 + 30 =
    // 330. Only the height differs from the body point: 8 below the top edge instead of 50.
    const QPoint strip(cell->Left - canvas.HorzPosition + 30, cell->Top - canvas.VertPosition + 8);
    press(strip);
    press(strip);
    ASSERT_TRUE(window_->edtInPlace->isVisible());
    EXPECT_EQ(window_->TitleEditCell, cell);
    EXPECT_EQ(window_->edtInPlace->text(), cell->TitleText);
    // The editor's left edge includes the canvas's own x, as its geometry is relative to its
    // parent, and starts 16 pixels inside the block.
    EXPECT_EQ(window_->edtInPlace->geometry().left(), cell->Left + canvas.x() - canvas.HorzPosition + 16);
}

TEST_F(MindscapeFormListTest, ArrangingInColumnsFollowsTheListsOrder)
{
    map_ = folder(topFolder(), QStringLiteral("Order"), 402, 1);
    open();
    select(map_);
    // All three blocks start at the same point and out of order, so their final places can come
    // only from the arranging.
    for (const char* title : {"cherry", "Apple", "banana"})
        block(400, 300, QString::fromLatin1(title));
    window_->RefreshViews();
    window_->UpdateMapActions();
    window_->actArrangeInColumns->trigger();
    TMindscape& canvas = *window_->mm;
    // Apple, banana, cherry: left to right (or top to bottom) in that order.
    const auto place = [](const TmmObjectBase& Cell) { return std::make_pair(Cell.Top, Cell.Left); };
    // Cells keeps the order of creation: 0 is cherry, 1 Apple and 2 banana. Comparing Top before
    // Left lets the check hold for one row as well as for one column.
    EXPECT_LT(place(*canvas.Cells[1]), place(*canvas.Cells[2]));
    EXPECT_LT(place(*canvas.Cells[2]), place(*canvas.Cells[0]));
    // The header flips the order.
    window_->vstCells->header()->sectionClicked(0);
    // A list row shows the cell's index and title, so cherry still carries 0 although it now comes
    // first.
    EXPECT_EQ(window_->vstCells->topLevelItem(0)->text(0), QStringLiteral("0: cherry"));
}

TEST_F(MindscapeFormListTest, TheSearchBoxKeysAndTheHistoryMenu)
{
    TmmObjectBase* cell = storedBlock();
    TmmObjectBase* other = block(300, 200, QStringLiteral("Other"));
    LoadPlainDescription(*other, QStringLiteral("the site again"));
    // Collects the texts of message boxes; the empty list checked below shows that both searches
    // succeeded without a message.
    TAnsweringPresenter messages(mrYesSlot);
    QLineEdit& box = *window_->edQuickSearchTerm;
    box.setText(QStringLiteral("site"));
    // Return finds "site" in the first block, and F3 goes on from there to the second.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
    EXPECT_EQ(window_->mm->FocusedCell, cell);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(&box, &f3);
    EXPECT_EQ(window_->mm->FocusedCell, other);
    EXPECT_TRUE(messages.texts.empty());
    // The history's entries search again; "Clear Search History" empties it.
    emit window_->pmQuickSearchHistory->aboutToShow();
    QStringList entries;
    for (QAction* item : window_->pmQuickSearchHistory->actions())
        if (!item->isSeparator())
            entries << item->text();
    // The term was searched twice, by Return and by F3, but is listed once.
    EXPECT_EQ(entries, (QStringList{"site", "Paste and Search", "Clear Search History"}));
    // The focus is on the second block at this point, so landing on the first shows that a history
    // entry starts over.
    window_->pmQuickSearchHistory->actions().front()->trigger();
    EXPECT_EQ(window_->mm->FocusedCell, cell);
    // "Paste and Search" searches the clipboard's text from the first block.
    QApplication::clipboard()->setText(QStringLiteral("again"));
    // "again" occurs only in the second block, so the focus proves that the clipboard's text
    // replaced the old term.
    window_->tbiQSPasteAndSearch->trigger();
    EXPECT_EQ(window_->edQuickSearchTerm->text(), QStringLiteral("again"));
    EXPECT_EQ(window_->mm->FocusedCell, other);
    window_->tbiQSClearSearchHistory->trigger();
    EXPECT_TRUE(window_->MRUQuickSearch.Entries().isEmpty());
}

TEST_F(MindscapeFormListTest, TheLinksListsColumnsAndTheSearchBoxAreKept)
{
    storedBlock();
    window_->vstMindscapeLinks->header()->resizeSection(0, 177);
    // The umlaut and sharp s check that the settings file is written as UTF-8.
    window_->edQuickSearchTerm->setText(QStringLiteral("Größe"));
    module_->Options.AlwaysAskIfMindscapeChanged = false;
    ASSERT_TRUE(window_->close());
    // Python's configparser reads the file as an independent judge of its format. Turning
    // interpolation off leaves percent signs alone, and optionxform = str keeps the case of the
    // keys, which configparser would otherwise lower.
    const ProgramResult keys = RunProgram(
        {"/usr/bin/python3", "-c",
         "import configparser, sys; c = configparser.ConfigParser(interpolation=None); c.optionxform = str; "
         "c.read(sys.argv[1], encoding='utf-8'); s = c['Zurezuvid']; "
         "print(s['vstMindscapeLinks.ListViewColWid.0'], s['GridFieldsSearchTerm.text'], "
         "s['vstMindscapeLinks.Header.SortColumn'])",
         dir_.filePath(QStringLiteral("ZentavoSettings.ini")).toStdString()});
    EXPECT_EQ(keys.output, "177 Größe 0\n");
    // The second window must restore both values from what the first one wrote on closing.
    open();
    EXPECT_EQ(window_->vstMindscapeLinks->header()->sectionSize(0), 177);
    EXPECT_EQ(window_->edQuickSearchTerm->text(), QStringLiteral("Größe"));
}

TEST_F(MindscapeFormListTest, FilesDroppedOnTheWindowAreLinkedToTheFocusedBlock)
{
    TmmObjectBase* cell = storedBlock();
    module_->SetCurrentSection(6);
    QFile file(dir_.filePath(QStringLiteral("plan.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plan");
    file.close();
    // The events hold only a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file.fileName())});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_, &drop);
    EXPECT_EQ(module_->CountLinks(cell->RecordId, 20000), 1);
    // The drop leaves two traces: the link counted on the block and one row of file properties.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) AS n FROM FileLinkProperties")), 1);
}

}  // namespace
