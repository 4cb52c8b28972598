// The drop rules of the navigator trees as tables of cases: what the
// acceptance takes while dragging (from the tree itself, a list, a card
// grid, the year grid, the finance list of each ledger kind; above, on and
// below a node), which folder types take which rows at the drop, the edit
// permissions and the Delete commands; and how a drag description travels.
#include "app/navigator/navigator_drag.h"

#include "app/navigator/item_roles.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using S = TNavDragSource;
using M = TNavDropMode;

// Checks the drop rules against tables of cases, and the drag description by packing and unpacking
// it. This helper builds the drag items most cases start from, with one id, no ledger kind and no
// card grid unless told otherwise. The table tests copy each row into a call and compare the
// answer with the row's last column, while the last two tests work on real QMimeData and on a real
// view with its model. The process id comes from QCoreApplication and the view is a widget, so the
// tests run inside a Qt application.
TNavDragItems items(S Source, std::vector<int> Ids = {7}, int Ledger = -1, bool Cards = false)
{
    TNavDragItems result;
    result.Source = Source;
    result.Ids = std::move(Ids);
    result.LedgerKind = Ledger;
    result.CardGrid = Cards;
    return result;
}

TEST(NavigatorDrag, AcceptsDropsByTheTable)
{
    // The rows are filled by position, so a new field in the middle would shift the values after
    // it. Read one as: drag items, five flags, target type, mode, right, expected answer. For
    // "folder above the top folder", HasTarget and MayEdit let it past the first refusals, then
    // TopLevel with Above gives false.
    struct {
        const char* Case;
        TNavDragItems Items;
        // Inside stands for TargetInsideFocused and TopLevel for TargetTopLevel of the query; the
        // other three flags keep their names.
        bool FromThisTree, HasTarget, TargetIsFocused, Inside, TopLevel;
        TFolderType Target;
        M Mode;
        bool MayEdit;
        bool Accepted;
    } cases[] = {
        // The tree itself.
        {"folder onto a folder", items(S::Tree), true, true, false, false, false, 301, M::On, true, true},
        {"folder above a folder", items(S::Tree), true, true, false, false, false, 301, M::Above, true, true},
        {"folder below a folder", items(S::Tree), true, true, false, false, false, 301, M::Below, true, true},
        {"folder onto the top folder", items(S::Tree), true, true, false, false, true, 300, M::On, true, true},
        {"folder above the top folder", items(S::Tree), true, true, false, false, true, 300, M::Above, true, false},
        {"folder below the top folder", items(S::Tree), true, true, false, false, true, 300, M::Below, true, false},
        {"folder onto itself", items(S::Tree), true, true, true, false, false, 301, M::On, true, false},
        {"folder above itself", items(S::Tree), true, true, true, false, false, 301, M::Above, true, false},
        {"folder onto its sub-folder", items(S::Tree), true, true, false, true, false, 301, M::On, true, false},
        {"folder above its sub-folder", items(S::Tree), true, true, false, true, false, 301, M::Above, true, false},
        {"folder below its sub-folder", items(S::Tree), true, true, false, true, false, 301, M::Below, true, false},
        {"node of another tree", items(S::Tree), false, true, false, false, false, 301, M::On, true, false},
        {"folder without the right", items(S::Tree), true, true, false, false, false, 301, M::On, false, false},
        {"no node under the mouse", items(S::Tree), true, false, false, false, false, 0, M::On, true, false},
        // Lists and card grids.
        {"tasks onto a folder", items(S::TasksList), false, true, false, false, false, 301, M::On, true, true},
        {"tasks above a folder", items(S::TasksList), false, true, false, false, false, 301, M::Above, true, false},
        {"tasks below a folder", items(S::TasksList), false, true, false, false, false, 301, M::Below, true, false},
        {"tasks onto a contacts folder (decided at the drop)", items(S::TasksList), false, true, false, false, false,
         601, M::On, true, true},
        {"tasks without the right", items(S::TasksList), false, true, false, false, false, 301, M::On, false, false},
        {"tasks onto the focused folder", items(S::TasksList), false, true, true, false, false, 301, M::On, true,
         false},
        {"contacts list", items(S::ContactsList), false, true, false, false, false, 601, M::On, true, true},
        {"contacts card grid", items(S::ContactsList, {7}, -1, true), false, true, false, false, false, 601, M::On,
         true, true},
        {"vault card grid", items(S::VaultList, {7}, -1, true), false, true, false, false, false, 1201, M::On, true,
         true},
        {"resources list", items(S::ResourcesList), false, true, false, false, false, 1501, M::On, true, true},
        {"bookmarks card grid", items(S::BookmarksList, {7}, -1, true), false, true, false, false, false, 1101, M::On,
         true, true},
        {"mail list onto the inbox", items(S::MailList), false, true, false, false, false, 1310, M::On, true, true},
        {"mail card grid above a folder", items(S::MailList, {7}, -1, true), false, true, false, false, false, 1301,
         M::Above, true, false},
        // The year grid.
        {"year grid with a selected event", items(S::PlannerYearGrid, {3, 4}), false, true, false, false, false, 502,
         M::On, true, true},
        {"year grid without a selected event", items(S::PlannerYearGrid, {}), false, true, false, false, false, 502,
         M::On, true, false},
        // The finance list of each ledger kind.
        {"sales onto the sales ledger", items(S::FinanceList, {7}, 10), false, true, false, false, false, 1760, M::On,
         true, true},
        {"sales onto a sales folder", items(S::FinanceList, {7}, 10), false, true, false, false, false, 1765, M::On,
         true, true},
        {"sales onto the banking ledger", items(S::FinanceList, {7}, 10), false, true, false, false, false, 1780,
         M::On, true, false},
        {"purchases onto a purchases folder", items(S::FinanceList, {7}, 20), false, true, false, false, false, 1775,
         M::On, true, true},
        {"purchases onto the sales ledger", items(S::FinanceList, {7}, 20), false, true, false, false, false, 1760,
         M::On, true, false},
        {"banking onto a banking folder", items(S::FinanceList, {7}, 3), false, true, false, false, false, 1785,
         M::On, true, true},
        {"general onto the general ledger", items(S::FinanceList, {7}, 0), false, true, false, false, false, 1790,
         M::On, true, true},
        {"general onto a general folder", items(S::FinanceList, {7}, 0), false, true, false, false, false, 1730,
         M::On, true, true},
        {"general onto the finance top folder", items(S::FinanceList, {7}, 0), false, true, false, false, false,
         1700, M::On, true, false},
        {"banking below a banking folder", items(S::FinanceList, {7}, 3), false, true, false, false, false, 1785,
         M::Below, true, false},
    };
    // Each row gets a fresh query, so no flag of one case can leak into the next.
    for (const auto& c : cases) {
        // Puts the row's description into a failure message; without it a failure would show only
        // the shared line of the comparison.
        SCOPED_TRACE(c.Case);
        TNavDropQuery query;
        query.Items = c.Items;
        query.FromThisTree = c.FromThisTree;
        query.HasTarget = c.HasTarget;
        query.TargetIsFocused = c.TargetIsFocused;
        query.TargetInsideFocused = c.Inside;
        query.TargetTopLevel = c.TopLevel;
        query.TargetType = c.Target;
        query.Mode = c.Mode;
        query.MayEdit = c.MayEdit;
        // EXPECT, unlike ASSERT, lets the loop go on, so one run reports each wrong row.
        EXPECT_EQ(AcceptNavigatorDrop(query), c.Accepted);
    }
}

TEST(NavigatorDrag, TheDropMovesRowsOnlyIntoTheirSectionsFolders)
{
    // The focused type decides only in the mail rows: 1310 is taken from 1300 but not from 1330,
    // and 1330 is refused as a target even from 1310. In the other rows it is passed along without
    // effect.
    struct {
        S Source;
        TFolderType Target, Focused;
        bool Fits;
    } cases[] = {
        {S::TasksList, 301, 300, true},       {S::TasksList, 5300, 300, true},    {S::TasksList, 601, 300, false},
        {S::ContactsList, 5600, 600, true},   {S::ContactsList, 301, 600, false}, {S::VaultList, 1200, 1201, true},
        {S::ResourcesList, 1501, 1500, true}, {S::BookmarksList, 1101, 1100, true},
        {S::BookmarksList, 1102, 1100, false}, {S::FinanceList, 5700, 1760, true}, {S::FinanceList, 1740, 1760, false},
        {S::PlannerYearGrid, 502, 502, true}, {S::PlannerYearGrid, 501, 502, false},
        {S::MailList, 1310, 1300, true},      {S::MailList, 1330, 1310, false},   {S::MailList, 1310, 1330, false},
        {S::MailList, 1901, 1801, true},
    };
    for (const auto& c : cases) {
        // An enum class has no stream operator, hence the cast. The number is the place in
        // TNavDragSource, so tasks dropped on a contacts folder read as "3 onto 601 from 300".
        SCOPED_TRACE(testing::Message() << int(c.Source) << " onto " << c.Target << " from " << c.Focused);
        EXPECT_EQ(ItemDropTargetFits(c.Source, c.Target, c.Focused), c.Fits);
    }
    // Compared as text, because equal literals in two source files need not share an address. The
    // null answers below have no text and are compared as pointers.
    EXPECT_STREQ(ItemTableOfDragSource(S::ContactsList), "Contacts");
    EXPECT_STREQ(ItemTableOfDragSource(S::FinanceList), "FinanceTrans");
    EXPECT_EQ(ItemTableOfDragSource(S::PlannerYearGrid), nullptr);
    EXPECT_EQ(ItemTableOfDragSource(S::MailList), nullptr);
}

TEST(NavigatorDrag, NamesEachSectionsEditPermissionAndDeleteCommand)
{
    // Mostly sub-folder types, so the way from a type to its section's top type is tested along
    // with the number: 101 must give the 44 listed for 100. The three types ending the list are
    // mail's and expect 0, meaning no check.
    const std::pair<TFolderType, int> permissions[] = {
        {101, 44}, {202, 41}, {301, 29}, {402, 50}, {502, 47},  {601, 35},  {1101, 38},
        {1201, 56}, {1501, 26}, {1765, 105}, {1740, 105}, {1301, 0}, {1801, 0}, {1901, 0},
    };
    // The type is streamed into the message, since this loop sets no trace to tell the rows apart.
    for (const auto& [type, permission] : permissions)
        EXPECT_EQ(EditPermissionOfFolderType(type), permission) << type;
    // The drag source must give the same right as the folder type of its section: 47 as for 502
    // above, and 0 as for mail's 1301.
    EXPECT_EQ(EditPermissionOfDragSource(S::PlannerYearGrid), 47);
    EXPECT_EQ(EditPermissionOfDragSource(S::MailList), 0);

    // The null rows matter as much as the named ones: sections 10, 13 and 12 must have no Delete
    // command at all.
    const std::pair<int, const char*> commands[] = {
        {6, "actDelete"},    {4, "actDelete"},    {5, "actDelete"},  {9, "actNavDelete"}, {3, "actNavDelete"},
        {2, "actNavDelete"}, {11, "actNavDelete"}, {7, "actNavDelete"}, {10, nullptr},     {13, nullptr},
        {12, nullptr},
    };
    for (const auto& [section, command] : commands) {
        if (command)
            EXPECT_STREQ(DeleteCommandOfSection(section), command) << section;
        else
            EXPECT_EQ(DeleteCommandOfSection(section), nullptr) << section;
    }
}

TEST(NavigatorDrag, ADescriptionTravelsWholeButOnlyWithinTheProcess)
{
    // Each field differs from its default, so one that is lost or swapped on the way shows up.
    // FinanceList is also the highest source the reader lets through, which tests the upper end of
    // its range check.
    TNavDragItems sent = items(S::FinanceList, {4, 9, 12}, 20, true);
    // The helper has no parameter for the tree's identity, so it is set here; any non-zero number
    // does, as it is never turned back into a pointer.
    sent.TreeId = 0x1234;
    // The data has no parent object and was handed to no drag, so the test has to free it.
    std::unique_ptr<QMimeData> data(MakeNavDragData(sent));
    const std::optional<TNavDragItems> read = ReadNavDragData(data.get());
    // ASSERT ends the test here on failure, because the lines below dereference the optional and
    // that is undefined when it is empty.
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Source, S::FinanceList);
    EXPECT_TRUE(read->CardGrid);
    EXPECT_EQ(read->LedgerKind, 20);
    EXPECT_EQ(read->Ids, (std::vector<int>{4, 9, 12}));
    EXPECT_EQ(read->TreeId, quintptr(0x1234));

    // The same bytes from another process name rows of another database.
    QByteArray foreign;
    // Written by hand in the field order of MakeNavDragData. Version, source, count and the single
    // id 5 are all valid and only the process id is off by one, so a refusal can come from nothing
    // but the process check.
    QDataStream out(&foreign, QIODevice::WriteOnly);
    out << quint32(1) << qint64(QCoreApplication::applicationPid() + 1) << qint32(S::TasksList) << false << qint32(-1)
        << quint64(0) << quint32(1) << qint32(5);
    QMimeData other;
    other.setData(QString::fromLatin1(kNavDragMimeType), foreign);
    EXPECT_FALSE(ReadNavDragData(&other).has_value());
    // Data of another format is refused by the format test before any byte is read.
    QMimeData text;
    text.setText(QStringLiteral("5"));
    EXPECT_FALSE(ReadNavDragData(&text).has_value());
    EXPECT_FALSE(ReadNavDragData(nullptr).has_value());
}

TEST(NavigatorDrag, TakesTheSelectedRowsIdsOfAList)
{
    // Declared before the view so that it is destroyed after it; a view does not own the model it
    // is given.
    QStandardItemModel model;
    for (int id : {11, 0, 13, 14}) {
        auto* row = new QStandardItem(QStringLiteral("row %1").arg(id));
        // The row made for 0 gets no id at all, so its role yields an invalid value rather than
        // the number 0.
        if (id)
            row->setData(id, kItemIdRole);
        model.appendRow(row);
    }
    QTreeView list;
    list.setModel(&model);
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    // Selected from the bottom up and including the row without an id. The expected 11, 14
    // therefore shows two things: ids come in row order, not in order of selection, and row 1 is
    // left out.
    for (int row : {3, 1, 0})
        list.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(SelectedItemIds(list), (std::vector<int>{11, 14}));
}

} // namespace
