// The mail window's views of its list: grouping through the window (a
// hidden column shown first, header rows opened and closed by command and
// key), the date filter leaving the folder's stored counts alone, the sender
// marks looked up once per sender, and the settings of section "Mails"
// written at close and read back by Python's configparser and by the next
// window.
#include "sections/mail/window/mail_window_test_support.h"

#include "data/front/velm_db_query.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/folders/folders.h"
#include "sections/mail/window/mail_grouping.h"
#include "sections/mail/window/mail_list_model.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>

namespace {

using namespace mailtest;

// Opens a mail window over a test module and checks what its list shows after grouping, filtering,
// marking and settings commands. A typical test stores the sample messages, opens the window,
// shows the Inbox, then calls the window's methods or triggers its actions. Results are read from
// three places that have to agree: the list model, the tree view and the stored folder record. The
// helpers that count or find rows go through window_, so a test calls them after open().
class MailViewsTest : public MailWindowTest {
protected:
    void TearDown() override
    {
        // The date filter test pins the clock. Clearing it here, ahead of the base class's
        // teardown, also covers a test that an ASSERT ended early, so the pinned time does not
        // leak into the next one.
        ClearTestClock();
        MailWindowTest::TearDown();
    }
    int headerCount()
    {
        int headers = 0;
        // Walks the model and not the view, so the result is the number of groups whether they are
        // open or closed.
        for (const mail::TMailNodeData& row : window_->ListModel()->Rows())
            headers += mail::IsGroupHeader(row) ? 1 : 0;
        return headers;
    }
    int storedCount(int FolderId, const char* Column)
    {
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. A
        // failed Locate marks the test as failed and the read below still runs. Locate also moves
        // the current record of the shared Folders dataset.
        EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(FolderId)));
        return module_->Folders->GetAsInteger(Column);
    }
    int storedItems(int FolderId) { return storedCount(FolderId, "NumOfItems"); }
    int rowOfSubject(const QString& Subject)
    {
        // The first exact match wins, and the row number holds until the list is loaded or sorted
        // again; -1 means not found and must not go on to RowAt.
        for (int row = 0; row < window_->ListModel()->Count(); ++row)
            if (window_->ListModel()->RowAt(row)->Subject == Subject)
                return row;
        return -1;
    }
};

TEST_F(MailViewsTest, GroupingByAHiddenColumnShowsItFirstAndDoNotGroupLeavesIt)
{
    storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    TMailsForm* window = open();
    show(inbox);
    QHeaderView* header = window->vstMailsList->header();
    window->vstMailsList->setColumnHidden(mail::mcFolder, true);
    // If the column already stood first, the position check after GroupBy would pass without
    // GroupBy moving anything.
    ASSERT_NE(header->visualIndex(mail::mcFolder), 0);

    window->GroupBy(mail::mcFolder);
    EXPECT_FALSE(window->vstMailsList->isColumnHidden(mail::mcFolder));
    EXPECT_EQ(header->visualIndex(mail::mcFolder), 0);
    // All six samples lie in the Inbox, so there is one group: its header on row 0 and the
    // messages on rows 1 to 6.
    ASSERT_EQ(headerCount(), 1);
    EXPECT_EQ(window->FindGroupNode(mail::mcFolder, QStringLiteral("Inbox")), 0);
    const QModelIndex first = window->ListModel()->index(0, mail::mcFolder);
    EXPECT_EQ(first.data(mail::kGroupTextRole).toString(), "Inbox");
    EXPECT_EQ(first.data(mail::kGroupCountRole).toString(), "6 messages");
    // The grouping column stays empty on the message rows.
    EXPECT_TRUE(window->ListModel()->index(1, mail::mcFolder).data(Qt::DisplayRole).toString().isEmpty());

    // -1 stands for no grouping. The header row goes, but the column keeps the first place it was
    // given.
    window->GroupBy(-1);
    EXPECT_EQ(headerCount(), 0);
    EXPECT_EQ(header->visualIndex(mail::mcFolder), 0);
    EXPECT_EQ(window->ListModel()->Count(), 6);
    // The group was loaded closed, which hides its message rows in the view. Ungrouping has to
    // clear that for each row, or messages would stay in the model without being seen.
    for (int row = 0; row < 6; ++row)
        EXPECT_FALSE(window->vstMailsList->isRowHidden(row, {}));
}

TEST_F(MailViewsTest, GroupsOpenAndCloseByCommandAndByKey)
{
    storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    TMailsForm* window = open();
    show(inbox);
    window->GroupBy(mail::mcFrom);
    // Six messages from six senders make groups of one. The model holds twelve rows, alternating
    // header and message, and the row numbers used below rest on that.
    ASSERT_EQ(headerCount(), 6);  // six senders
    // Without "Expand All Groups" the groups load closed.
    EXPECT_FALSE(window->GroupExpanded(0));
    EXPECT_TRUE(window->vstMailsList->isRowHidden(1, {}));
    EXPECT_FALSE(window->actExpandAllGroups->isChecked());
    // The enabled states are brought up to date by this call, so it has to come before they are
    // checked.
    window->UpdateMailActions();
    EXPECT_TRUE(window->actExpandAllGroups->isEnabled());
    window->actExpandAllGroups->trigger();
    EXPECT_TRUE(window->actExpandAllGroups->isChecked());
    for (int row = 0; row < window->ListModel()->Count(); ++row)
        EXPECT_FALSE(window->vstMailsList->isRowHidden(row, {}));
    // A reload keeps them open now.
    window->RefreshList();
    EXPECT_TRUE(window->GroupExpanded(0));

    // Left closes the focused header's group, Right opens it again.
    window->SelectListRow(0);
    // The keys act on the focused row, so the header has to be selected before they are sent.
    window->vstMailsList->setFocus();
    QTest::keyClick(window->vstMailsList, Qt::Key_Left);
    EXPECT_FALSE(window->GroupExpanded(0));
    QTest::keyClick(window->vstMailsList, Qt::Key_Right);
    EXPECT_TRUE(window->GroupExpanded(0));
    // A header row shows no message.
    EXPECT_EQ(module_->DatabaseState.CurrentMailID, mail::kGroupHeaderId);

    // A sort keeps the closed groups closed.
    window->SetGroupExpanded(0, false);
    // The group is remembered by its text because the sort moves its header to another row.
    // Finding it closed there, while the group now on row 0 is open, shows that the state follows
    // the group and not the row number.
    const QString closed = window->ListModel()->index(0, 0).data(mail::kGroupTextRole).toString();
    window->SortBy(mail::mcFrom, false);
    const int header = window->FindGroupNode(mail::mcFrom, closed);
    ASSERT_GE(header, 0);
    EXPECT_NE(header, 0);
    EXPECT_FALSE(window->GroupExpanded(header));
    EXPECT_TRUE(window->GroupExpanded(0));

    window->actCollapseAllGroups->trigger();
    EXPECT_FALSE(window->actExpandAllGroups->isChecked());
    EXPECT_FALSE(window->GroupExpanded(0));

    // A row leaving the list keeps the other groups as they were and takes
    // its emptied header along.
    window->SetGroupExpanded(2, true);
    // Rows run header, message, header, message, so row 2 is the second group's header and row 1
    // is the first group's one message, whether shown or not.
    const QString open = window->ListModel()->index(2, 0).data(mail::kGroupTextRole).toString();
    const int lastId = window->ListModel()->RowAt(1)->Id;
    window->RemoveListItems({lastId});
    // Six headers become five: the removed message was the last of its group.
    EXPECT_EQ(headerCount(), 5);
    const int reopened = window->FindGroupNode(mail::mcFrom, open);
    ASSERT_GE(reopened, 0);
    EXPECT_TRUE(window->GroupExpanded(reopened));
    // Another group must still be closed. With the reopened one on row 0, its message is on row 1
    // and the next header on row 2; otherwise row 0 is itself another header.
    EXPECT_FALSE(window->GroupExpanded(reopened == 0 ? 2 : 0));
}

TEST_F(MailViewsTest, ADateFilterListsItsRowsAndLeavesTheStoredCountsAlone)
{
    const int firstId = storeSamples().front();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    TMailsForm* window = open();
    show(inbox);
    ASSERT_EQ(storedItems(inbox), 6);
    // 42 differs from the six messages really there, so a filtered load that wrote its own count
    // back would show up as a change.
    module_->SetFolderItemCount(inbox, 42);
    window->ReloadFolderNode(inbox);
    // The filters work from the current date, so the clock is pinned: seen from noon on 10 June
    // 2026 all six samples fall in this month and none on the day before.
    SetTestClock(EncodeDate(2026, 6, 10) + EncodeTime(12, 0, 0, 0));

    window->SetDateFilter(4);  // "This Month"
    EXPECT_EQ(window->ListModel()->Count(), 6);
    EXPECT_EQ(storedItems(inbox), 42);
    // isVisibleTo asks whether the panel is hidden within the window, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_TRUE(window->PanelFilterInfo->isVisibleTo(window));
    EXPECT_EQ(window->LabelFilter->text(), "This Month's Messages: 6");
    EXPECT_EQ(window->FilterJumpBar->TabIndex(), 4);

    window->SetDateFilter(2);  // "Yesterday"
    EXPECT_EQ(window->ListModel()->Count(), 0);
    // A message stored now is not listed under a tab that leaves it out.
    window->AddMessageToList(inbox, firstId);
    EXPECT_EQ(window->ListModel()->Count(), 0);
    EXPECT_EQ(storedItems(inbox), 42);
    EXPECT_EQ(window->LabelFilter->text(), "Yesterday's Messages: 0");

    // "Filter Information Helper" off hides the panel; "ALL" never shows it.
    window->actShowFilterInfo->trigger();
    EXPECT_FALSE(window->PanelFilterInfo->isVisibleTo(window));
    window->actShowFilterInfo->trigger();
    EXPECT_TRUE(window->PanelFilterInfo->isVisibleTo(window));
    window->SetDateFilter(0);
    EXPECT_FALSE(window->PanelFilterInfo->isVisibleTo(window));
    // With no filter there is nothing for the panel to tell, so its switch is disabled and not
    // just without effect.
    window->UpdateMailActions();
    EXPECT_FALSE(window->actShowFilterInfo->isEnabled());
    // Unfiltered, the list puts the stored count right again.
    EXPECT_EQ(window->ListModel()->Count(), 6);
    EXPECT_EQ(storedItems(inbox), 6);
}

TEST_F(MailViewsTest, SenderMarksAreLookedUpOncePerSenderAndCombine)
{
    storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    slice().Whitelist.Add(QStringLiteral("alice@example.org"));
    slice().Blacklist.Add(QStringLiteral("bob@example.org"));
    {
        // The contact goes straight into the database before the window opens. Bob is then on the
        // blacklist and a contact too, which the checks below need to see one mark give way to
        // another.
        TVelmDBQuery insert(module_->Zentv.get());
        insert.GetSQL()->SetText("INSERT INTO Contacts (FileAs, PrimaryEmailAddress) VALUES ('Bob', 'bob@example.org')");
        insert.ExecSQL();
    }
    TMailsForm* window = open();
    show(inbox);
    TMailListModel* model = window->ListModel();
    const int alice = rowOfSubject(QStringLiteral("Plain hello"));
    const int bob = rowOfSubject(QStringLiteral("Html only"));
    ASSERT_GE(alice, 0);
    ASSERT_GE(bob, 0);
    // No mark while the actions are off.
    EXPECT_EQ(model->SenderMarkImage(*model->RowAt(alice)), -1);
    // The flag records that a row's sender was looked up. It is still false here, so with the
    // switch off the lookup itself is skipped and not merely its image.
    EXPECT_FALSE(model->RowAt(alice)->WhitelistChecked);

    window->actShowIfKnownWhitelist->trigger();
    EXPECT_EQ(model->SenderMarkImage(*model->RowAt(alice)), 246);
    EXPECT_EQ(model->SenderMarkImage(*model->RowAt(bob)), -1);
    window->actShowIfKnownBlacklist->trigger();
    EXPECT_EQ(model->SenderMarkImage(*model->RowAt(bob)), 243);
    window->actShowIfKnownContact->trigger();
    // Bob is still blacklisted, yet his image changes from 243 to 245 once contacts are shown as
    // well: the contact mark takes precedence. Alice is no contact and keeps 246.
    EXPECT_EQ(model->SenderMarkImage(*model->RowAt(bob)), 245);
    EXPECT_EQ(model->SenderMarkImage(*model->RowAt(alice)), 246);
    EXPECT_TRUE(model->RowAt(bob)->KnownContactChecked);
    EXPECT_TRUE(model->RowAt(bob)->IsKnownContact);
    // Whitelisted and a contact: the combined image.
    slice().Whitelist.Add(QStringLiteral("carol@example.org"));
    {
        TVelmDBQuery insert(module_->Zentv.get());
        insert.GetSQL()->SetText(
            "INSERT INTO Contacts (FileAs, PrimaryEmailAddress) VALUES ('Carol', 'carol@example.org')");
        insert.ExecSQL();
    }
    // The test has not asked for this sender's mark before, so the whitelist entry and the contact
    // added just above must both be seen, although the list was loaded earlier.
    const int carol = rowOfSubject(QStringLiteral("Alternative one"));
    EXPECT_EQ(model->SenderMarkImage(*model->RowAt(carol)), 244);
    // The lookup is not repeated: a later change of the list shows on the
    // next load only.
    slice().Whitelist.Remove(QStringLiteral("alice@example.org"));
    EXPECT_EQ(model->SenderMarkImage(*model->RowAt(alice)), 246);
    window->RefreshList();
    // The reload rebuilds the rows, so the row is searched for again instead of reusing the number
    // in alice.
    EXPECT_EQ(model->SenderMarkImage(*model->RowAt(rowOfSubject(QStringLiteral("Plain hello")))), -1);
    // The list draws the mark in "From Sender".
    EXPECT_FALSE(model->index(rowOfSubject(QStringLiteral("Html only")), mail::mcFrom)
                     .data(Qt::DecorationRole)
                     .isNull());
}

TEST_F(MailViewsTest, TheSettingsOfSectionMailsReadBackThroughConfigparser)
{
    storeSamples();
    TMailsForm* window = open();
    window->GroupBy(mail::mcFrom);
    window->actExpandAllGroups->trigger();
    window->SetDateFilter(3);
    window->actShowFilterInfo->setChecked(false);
    window->actShowIfKnownContact->setChecked(true);
    window->actShowIfKnownBlacklist->setChecked(true);
    window->actIgnoreSpamFromRoot->setChecked(false);
    // The settings are written at close, so the file is read after it. The whitelist and
    // deleted-from-root switches were not touched, and the values expected for them below are
    // those the window opened with.
    window->close();
    QApplication::processEvents();

    QFile file(MainSettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // configparser ignores the case of keys, so the exact spelling is checked on the raw bytes.
    EXPECT_TRUE(file.readAll().contains("FilterJumpBar.Index="));
    QProcess python;
    // A missing section or a malformed number raises and gives a non-zero exit code, while a
    // missing key prints None and fails the comparison of lines. With interpolation off, a percent
    // sign in a value is plain text; strict=False lets repeated keys pass.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser, sys\n"
                                 "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                                 "c.read(sys.argv[1], encoding='utf-8')\n"
                                 "m = c['Mails']\n"
                                 "for k in ['FilterJumpBar.index', 'groupbycolumn']:\n"
                                 "    print(k, m.getint(k))\n"
                                 "for k in ['ShowFilterInfo', 'FilterJumpBar.visible', 'IgnoreDeletedFromRoot',\n"
                                 "          'IgnoreSpamFromRoot', 'ShowIconIfKnownContact',\n"
                                 "          'ShowIconIfKnownWhitelist', 'ShowIconIfKnownBlacklist',\n"
                                 "          'ExpandAllGroups']:\n"
                                 "    print(k, m.getboolean(k))\n"),
                  MainSettingsFile()});
    // False when Python did not start or ran for over 30 seconds; the exit code means something
    // only after a finished run.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The lines come in the order of the script's two loops. 3 is the date filter set above and 4
    // is the column number of mcFrom.
    EXPECT_EQ(lines, (QStringList{"FilterJumpBar.index 3", "groupbycolumn 4", "ShowFilterInfo False",
                                  "FilterJumpBar.visible True", "IgnoreDeletedFromRoot True",
                                  "IgnoreSpamFromRoot False", "ShowIconIfKnownContact True",
                                  "ShowIconIfKnownWhitelist False", "ShowIconIfKnownBlacklist True",
                                  "ExpandAllGroups True"}));

    // The next window starts as this one ended.
    TMailsForm* next = open();
    EXPECT_EQ(next->GroupByColumn(), mail::mcFrom);
    EXPECT_EQ(next->DateFilterIndex(), 3);
    // The filter is held by the window and shown by the tab bar, so both are checked; restoring
    // one alone would leave them apart.
    EXPECT_EQ(next->FilterJumpBar->TabIndex(), 3);
    EXPECT_TRUE(next->actExpandAllGroups->isChecked());
    EXPECT_FALSE(next->actShowFilterInfo->isChecked());
    EXPECT_TRUE(next->actShowIfKnownContact->isChecked());
    EXPECT_FALSE(next->actShowIfKnownWhitelist->isChecked());
    EXPECT_FALSE(next->actIgnoreSpamFromRoot->isChecked());
}

TEST_F(MailViewsTest, CommandsOnAGroupedListLeaveTheHeaderRowsOut)
{
    storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    TMailsForm* window = open();
    show(inbox);
    window->GroupBy(mail::mcAttachments);
    ASSERT_EQ(headerCount(), 2);
    // Two headers and six messages make eight rows, and the counters and the label must say six.
    EXPECT_EQ(window->Counters().Items, 6);
    EXPECT_EQ(window->labTotalFolderItems->text(), "Items: 6");
    window->MarkMessages(true, mail::TMarkKind::Read);
    EXPECT_EQ(window->Counters().Items, 6);
    EXPECT_EQ(window->Counters().Unread, 0);
    // The stored read count equals the number of messages, so marking a grouped list counted no
    // header as a message.
    EXPECT_EQ(storedCount(inbox, "numofread_user1"), 6);
    // A header row is not dragged and names no message.
    const QModelIndex header = window->ListModel()->index(0, 0);
    EXPECT_FALSE(window->ListModel()->flags(header) & Qt::ItemIsDragEnabled);
    window->SelectListRow(0);
    // With a header selected the list of ids is empty, so a command on the selection gets nothing
    // to act on.
    EXPECT_TRUE(window->SelectedMessageIds().empty());
}

TEST_F(MailViewsTest, TheNavigatorSwitchesAndTheRootOnlyFilters)
{
    storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    TMailsForm* window = open();
    show(inbox);
    // The two root switches depend on the focused folder, and their state is refreshed by this
    // call, so it is repeated after each change of folder.
    window->UpdateMailActions();
    EXPECT_FALSE(window->actIgnoreDeleteFromRoot->isEnabled());
    EXPECT_FALSE(window->actIgnoreSpamFromRoot->isEnabled());
    show(module_->GetFolderIdByType(mail::kMailTopFolder));
    window->UpdateMailActions();
    EXPECT_TRUE(window->actIgnoreDeleteFromRoot->isEnabled());
    EXPECT_TRUE(window->actIgnoreSpamFromRoot->isEnabled());

    // Both checks are relative to the starting value, so they hold for either default, and the
    // second trigger puts the option back.
    const bool bold = module_->Options.MailerShowSubFolderCumBold;
    window->actSubFolderBold->trigger();
    EXPECT_EQ(module_->Options.MailerShowSubFolderCumBold, !bold);
    window->actSubFolderBold->trigger();
    EXPECT_EQ(module_->Options.MailerShowSubFolderCumBold, bold);

    // "Refresh Navigator Tree" lists the focused folder again.
    show(inbox);
    // Emptying the model first means that six rows afterwards can only come from a new load.
    window->ListModel()->Clear();
    window->actNavRefresh->trigger();
    EXPECT_EQ(window->ListModel()->Count(), 6);
}

TEST_F(MailViewsTest, TheSortAndGroupMenusTickTheirChoices)
{
    TMailsForm* window = open();
    // They stand in the window's one "&View" menu, after its common items.
    QStringList titles;
    QMenu* view = nullptr;
    for (QAction* entry : window->tbMainMenu()->actions()) {
        titles << entry->text();
        if (entry->text() == QStringLiteral("&View"))
            view = entry->menu();
    }
    EXPECT_EQ(titles.count(QStringLiteral("&View")), 1) << titles.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->actions().contains(window->smSortBy->menuAction()));
    EXPECT_TRUE(view->actions().contains(window->actShowFilterInfo));
    // Emitting the signal runs what the menu does before it opens, without a popup that would wait
    // for input. The items and ticks are read after it.
    window->smSortBy->aboutToShow();
    QStringList sortItems;
    for (QAction* item : window->smSortBy->actions())
        if (!item->isSeparator())
            sortItems << item->text() + (item->isChecked() ? "*" : "");
    // One entry for each column and three more, "Ascending" among them; separators were left out
    // above.
    EXPECT_EQ(sortItems.size(), mail::kMailColumnCount + 3);
    EXPECT_TRUE(sortItems.contains("Date Sent*"));
    EXPECT_TRUE(sortItems.contains("Ascending*"));
    // A negative argument is an order command and not a column: -2 switches to descending, while a
    // column number picks the column to sort by.
    window->SortByMenuClick(-2);
    EXPECT_FALSE(window->SortAscending());
    window->SortByMenuClick(mail::mcSubject);
    EXPECT_EQ(window->SortColumn(), mail::mcSubject);

    window->smGroupBy->aboutToShow();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(window->smGroupBy->actions().isEmpty());
    EXPECT_EQ(window->smGroupBy->actions().front()->text(), "Do Not Group");
    EXPECT_TRUE(window->smGroupBy->actions().front()->isChecked());

    window->smFilterBy->aboutToShow();
    QStringList filterItems;
    for (QAction* item : window->smFilterBy->actions())
        if (!item->isSeparator())
            filterItems << item->text();
    EXPECT_EQ(filterItems.front(), "All Messages - Not Filtered");
    // The index counts entries without separators, which the loop above skipped.
    EXPECT_EQ(filterItems[3], "Show This Week's Messages");
    EXPECT_EQ(filterItems.back(), "Cancel");
}

}  // namespace
