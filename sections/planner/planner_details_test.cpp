// The planner window's details pane and folder view: the event's card from
// the program folder's template with every value escaped, its comments as
// text, unknown fields and a missing template, the Links tab counting the
// event's links and a dropped file becoming one; a folder's blocks in
// order and colour, opening a planner by double click, the top folder's
// right; and the pictures of both.
#include "sections/planner/planner_test_support.h"

#include "app/links/related_links_list.h"
#include "app/users/permissions.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/tabset/tabset.h"
#include "platform/canvas/mindscape.h"
#include "sections/planner/planner_overlay_scenario.h"

#include <QDir>
#include <QFile>
#include <QTextBrowser>

namespace {

using PlannerDetails = PlannerWindowTest;

// Creates the folder on every call, because saving an image does not create missing directories;
// mkpath does no harm when it already exists.
QString detailsShotPath(const char* Name)
{
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    return QStringLiteral(ZT_BINARY_DIR "/screenshots/%1.png").arg(QString::fromLatin1(Name));
}

// Comments as the event dialog stores them.
QString commentsDocument(TPlannerForm& Window, const QString& Text)
{
    // The event dialog serves as the converter: plain text goes in and the document it would store
    // comes out, so the tests need not know that format.
    TPlannerEventForm form(Window.PlannerGrid, nullptr);
    form.SetCommentsXml(Text);
    return form.GetCommentsXml();
}

// Follows one event from its table row to the card's HTML, to the text the pane displays, and to
// the single field values behind both. It ends with the two cases that have no card: a missing
// template and an item that is not an event.
TEST_F(PlannerDetails, TheCardShowsTheEventsFieldsEscapedAndItsCommentsAsText)
{
    open();
    // Set before the event is selected, so that the card read below is built from this template.
    window_->PreviewTemplatePath = QStringLiteral(ZT_BINARY_DIR "/bin/System/PreviewCards/Planner/Details.html");
    const int planner = makePlanner();
    TPlannerEventValues values;
    // One value covers the three escapes: "&" must become "&amp;", the tag brackets "&lt;" and
    // "&gt;", and the line break "<br>".
    values.Description = QStringLiteral("Fish & <b>Chips</b>\nsecond line");
    values.StartDate = EncodeDate(2026, 3, 1);
    values.EndDate = EncodeDate(2026, 3, 4);
    values.EventTypeIndex = 5;
    values.EventCategory = QStringLiteral("Travel");
    values.Notes = commentsDocument(*window_, QStringLiteral("Stand 14 \"B\" & banners"));
    const int id = AppendPlannerEvent(*module_->PlannerRecs, planner, values);
    // The row was added straight to the table, so the planner's node is activated again before the
    // grid is asked for the event's item.
    module_->ActivateNavigatorNode(window_->vstPlannersTree, window_->vstPlannersTree->FocusedNode());
    window_->PlannerGrid->SelectItem(itemOf(id));
    // Everything below reads the selected event, so the test stops here if the selection did not
    // take.
    ASSERT_EQ(module_->DatabaseState.CurrentPlannerEventDBId, id);

    const QString card = window_->CardHtml();
    EXPECT_NE(card.indexOf(QStringLiteral("Fish &amp; &lt;b&gt;Chips&lt;/b&gt;<br>second line")), -1) << card.toStdString();
    EXPECT_NE(card.indexOf(QStringLiteral("Stand 14 &quot;B&quot; &amp; banners")), -1) << card.toStdString();
    // Looked for in its escaped form, since a stored document put on the card by mistake would
    // have been escaped like any other value.
    EXPECT_EQ(card.indexOf(QStringLiteral("&lt;?xml")), -1) << "the comments are text, not the stored document";
    // No field marker of the template may be left unreplaced.
    EXPECT_EQ(card.indexOf(QStringLiteral("|~Field=")), -1);
    EXPECT_NE(card.indexOf(QStringLiteral("#BFDFFF")), -1) << "Trade Show's fill";
    // What the card reads as.
    const QString shown = window_->rvePlanner->document()->toPlainText();
    // Reading the tags back as plain characters proves that the pane did not take them for markup.
    EXPECT_NE(shown.indexOf(QStringLiteral("Fish & <b>Chips</b>")), -1) << shown.toStdString();
    EXPECT_NE(shown.indexOf(QStringLiteral("Trade Show")), -1);
    EXPECT_NE(shown.indexOf(QStringLiteral("Travel")), -1);

    // Field by field against the located row.
    ASSERT_TRUE(module_->PlannerRecs->Locate("id", TVariant::FromInteger(id)));
    // Days is the end minus the start, 4 March less 1 March, which gives 3. EventTypeIndex gives
    // the type's name rather than the number 5, and an unknown name gives a readable text instead
    // of an empty value.
    const struct {
        const char* Name;
        QString Value;
    } fields[] = {
        {"Days", QStringLiteral("3")},
        {"EventType", QStringLiteral("Trade Show")},
        {"EventTypeIndex", QStringLiteral("Trade Show")},
        {"EventTypeFontColor", QStringLiteral("#000000")},
        {"Comments", QStringLiteral("Stand 14 \"B\" & banners")},
        {"EventCategory", QStringLiteral("Travel")},
        {"PlannerId", QString::number(planner)},
        {"Nonsense", QStringLiteral("Unknown Field:Nonsense")},
    };
    for (const auto& field : fields)
        EXPECT_EQ(window_->GetPreviewFieldValue(QString::fromLatin1(field.Name)), field.Value) << field.Name;

    // The comments tab shows the notes' document.
    window_->RecordTabs->SetTabIndex(1);
    QApplication::processEvents();
    EXPECT_NE(window_->rvePlanner->document()->toPlainText().indexOf(QStringLiteral("Stand 14 \"B\" & banners")), -1);
    // Back to the first tab, so that the picture shows the card and not the comments.
    window_->RecordTabs->SetTabIndex(0);
    QApplication::processEvents();
    ASSERT_TRUE(window_->grab().toImage().save(detailsShotPath("planner-preview")));

    // A missing template gives its page.
    window_->RenderEventPreview(dir_.path() + "/none/Details.html", id);
    const QString missing = window_->rvePlanner->document()->toPlainText();
    EXPECT_NE(missing.indexOf(QStringLiteral("Preview Card file")), -1);
    EXPECT_NE(missing.indexOf(dir_.path() + "/none/Details.html"), -1);
    EXPECT_NE(missing.indexOf(QStringLiteral("cannot be found.")), -1);

    // An overlay item clears it.
    planner_overlay_scenario::addTask(*module_, QStringLiteral("Call"), EncodeDate(2026, 3, 9), EncodeDate(2026, 3, 9),
                                      QString());
    window_->actOverlayTasks->trigger();
    // The event is selected first so that there is a card and a current id to clear; otherwise the
    // checks below could pass on a pane that was empty from the start.
    window_->PlannerGrid->SelectItem(itemOf(id));
    window_->PlannerGrid->SelectItem(planner_overlay_scenario::itemCaptioned(*window_, QStringLiteral("Call")));
    EXPECT_EQ(module_->DatabaseState.CurrentPlannerEventDBId, -1);
    EXPECT_TRUE(window_->rvePlanner->document()->toPlainText().trimmed().isEmpty());
    EXPECT_FALSE(window_->actLinkEventToDB->isEnabled());
}

// Uses two events, so that a link given to the wrong one, or a caption left over from the previous
// selection, would show.
TEST_F(PlannerDetails, TheLinksTabCountsTheEventsLinksAndADroppedFileBecomesOne)
{
    open();
    const int planner = makePlanner();
    const int id = addEvent(planner, QStringLiteral("Fair"), EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 4));
    const int other = addEvent(planner, QStringLiteral("Show"), EncodeDate(2026, 5, 2), EncodeDate(2026, 5, 4));
    module_->ActivateNavigatorNode(window_->vstPlannersTree, window_->vstPlannersTree->FocusedNode());
    window_->PlannerGrid->SelectItem(itemOf(id));
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("&Links"));

    module_->SetCurrentSection(7);
    const QString file = dir_.path() + "/brochure.pdf";
    // Creates an empty file; the temporary QFile closes it at the end of the statement. Only its
    // existence matters here.
    QFile(file).open(QIODevice::WriteOnly);
    // The handler is called directly in place of a real drag and drop, so it must be set before
    // the call.
    ASSERT_TRUE(window_->vstPlannerEventLinks->OnFilesDropped);
    window_->vstPlannerEventLinks->OnFilesDropped({file});
    // The link must belong to the selected event alone, hence the second count for the event that
    // was not selected.
    EXPECT_EQ(module_->CountLinks(id, 13000), 1);
    EXPECT_EQ(module_->CountLinks(other, 13000), 0);
    window_->RecordTabs->SetTabIndex(2);
    QApplication::processEvents();
    // The count appears in the caption only when there are links: with none it reads "&Links",
    // without a zero.
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("&Links (1)"));
    EXPECT_EQ(window_->vstPlannerEventLinks->HeaderCount(), 1);

    // Another event has none; back on the first the count shows again.
    window_->PlannerGrid->SelectItem(itemOf(other));
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("&Links"));
    window_->PlannerGrid->SelectItem(itemOf(id));
    EXPECT_EQ(window_->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("&Links (1)"));
}

// Builds a folder holding two planners and a subfolder, then checks its blocks, opens one of them,
// and takes away the right that the top folder's blocks depend on.
TEST_F(PlannerDetails, AFoldersBlocksShowItsPlannersAndFoldersAndOpenThem)
{
    open();
    select(module_->GetFolderIdByType(500));
    // The empty top folder says so and offers the command that fills it.
    EXPECT_TRUE(window_->labEmptyFolder->isVisible());
    EXPECT_TRUE(window_->labEmptyFolder->text().contains(QStringLiteral("Add a New Planner")));
    TNavNode* folder = window_->AddNavigatorNode(TPlannerAdd::SubFolder, QStringLiteral("Projects"));
    ASSERT_NE(folder, nullptr);
    const int folderId = folder->Data()->Id;
    // The folder is selected again before each add, so that all three entries land in it side by
    // side rather than under the one added before.
    select(folderId);
    const int first = window_->AddNavigatorNode(TPlannerAdd::Planner, QStringLiteral("2026"))->Data()->Id;
    select(folderId);
    const int second = window_->AddNavigatorNode(TPlannerAdd::Planner, QStringLiteral("2027"))->Data()->Id;
    select(folderId);
    const int sub = window_->AddNavigatorNode(TPlannerAdd::SubFolder, QStringLiteral("Archive"))->Data()->Id;
    // Leaving the folder and coming back makes the window show it afresh, with all three entries
    // in place.
    select(module_->GetFolderIdByType(500));
    select(folderId);
    EXPECT_TRUE(window_->PanelFolder->isVisible());
    EXPECT_FALSE(window_->Panel25->isVisible());
    EXPECT_FALSE(window_->labEmptyFolder->isVisible());
    using TBlocks = std::vector<std::pair<int, QString>>;
    // The planners come in the order they were added, followed by the subfolder.
    EXPECT_EQ(window_->FolderBlocks(), (TBlocks{{first, "2026"}, {second, "2027"}, {sub, "Archive"}}));
    const TMindscape& canvas = *window_->mmfolder;
    // Stops the test before the cells are indexed if the number of blocks is wrong.
    ASSERT_EQ(canvas.Cells.size(), 3u);
    // The title colour tells the kinds apart: the planner's block has the highlight colour, the
    // subfolder's the button face colour.
    EXPECT_EQ(canvas.Cells[0]->TitleBackground, ToQColor(ThemePalette.Highlight).rgba());
    EXPECT_EQ(canvas.Cells[2]->TitleBackground, ToQColor(ThemePalette.BtnFace).rgba());
    EXPECT_EQ(canvas.DefaultCell_Width, 100);
    EXPECT_EQ(canvas.DefaultCell_Height, 90);
    EXPECT_EQ(canvas.Cells[0]->ShadowOffsetX, 5);
    QApplication::processEvents();
    const QImage picture = window_->grab().toImage();
    ASSERT_TRUE(picture.save(detailsShotPath("planner-folder-blocks")));

    // A double click on the second block opens that planner.
    window_->OpenFolderBlock(canvas.Cells[1].get());
    QApplication::processEvents();
    ASSERT_NE(window_->vstPlannersTree->FocusedNode(), nullptr);
    EXPECT_EQ(window_->vstPlannersTree->FocusedNode()->Data()->Id, second);
    EXPECT_TRUE(window_->Panel25->isVisible());
    EXPECT_EQ(module_->DatabaseState.CurrentPlannerID, second);

    // The top folder shows its blocks only with the right to its items.
    select(module_->GetFolderIdByType(500));
    // Only "Projects" lies directly in the top folder; the planners inside it are not counted.
    EXPECT_EQ(window_->FolderBlocks().size(), 1u);
    users::RefusePermission(module_->CurrentUser.Permissions, 96);
    // The permission was changed while the top folder was shown, so the test goes away and back to
    // have its blocks built again under the new right.
    select(folderId);
    select(module_->GetFolderIdByType(500));
    EXPECT_TRUE(window_->FolderBlocks().empty());
    // The refusal touches the top folder only: the subfolder still shows its three blocks.
    select(folderId);
    EXPECT_EQ(window_->FolderBlocks().size(), 3u);
}

}  // namespace
