// One item row written in a transaction on a local database: a new row
// with its link, an edit of a row another window deleted, and a failed
// write that leaves the table browsing, nothing added and the transaction
// undone, so the next save goes through.
#include "app/datamodule/item_row_write.h"

#include "app/datamodule/dm_local_database_test_support.h"
#include "data/front/velm_db_table.h"

#include <stdexcept>

namespace {

// Runs WriteItemRow against the Contacts and Links tables of a local database. Each case builds
// its request with contactRow, changes what it needs, and then checks the result value, Row.Id and
// the record counts. Within a case the steps build on each other: the edit and the missing id both
// start from the row saved first, and the last save relies on the failed one having left nothing
// behind.
class ItemRowWrite : public TdmLocalDatabaseTest {
protected:
    ItemRowWrite() : TdmLocalDatabaseTest(QStringLiteral("rows.zt3")) {}

    TItemRowWrite contactRow(int Id, const QString& Name)
    {
        TItemRowWrite row;
        row.Table = module_->Contacts.get();
        row.TableName = QStringLiteral("Contacts");
        row.Id = Id;
        // The name is captured by copy, because the callback runs later, inside WriteItemRow, when
        // the reference parameter may be gone.
        row.Write = [Name](TVelmDBTable& Contacts, bool, TDateTime) { Contacts.SetAsWideString("FileAs", Name); };
        return row;
    }
    static int count(TVelmDBTable& Table) { return int(Table.GetRecordCount()); }
};

TEST_F(ItemRowWrite, ANewRowIsLinkedAnEditFindsItAndAGoneRowWritesNothing)
{
    TItemRowWrite row = contactRow(-1, QStringLiteral("Zo\u00eb"));
    // A nonzero LinkKind is what turns linking on; the link's contents are checked through the ids
    // and types set below.
    row.LinkKind = 1;
    row.FromIdType = 3;
    row.FromId = 77;
    row.ToIdType = 2;
    std::string failure;
    ASSERT_EQ(WriteItemRow(*module_, row, failure), TItemRowWriteResult::Saved) << failure;
    ASSERT_GT(row.Id, 0);
    TVelmDBTable& links = *module_->Links;
    ASSERT_EQ(count(links), 1);
    ASSERT_TRUE(links.Locate("ToId", TVariant::FromInteger(row.Id)));
    EXPECT_EQ(links.GetAsInteger("FromId"), 77);
    EXPECT_EQ(links.GetAsInteger("ToId"), row.Id);
    EXPECT_EQ(links.GetAsInteger("FromIdType"), 3);
    EXPECT_EQ(links.GetAsInteger("ToIdType"), 2);

    // This request leaves LinkKind at 0 and carries a real id, so the counts below must stay at
    // one contact and one link.
    TItemRowWrite edit = contactRow(row.Id, QStringLiteral("Zo\u00eb Smith"));
    ASSERT_EQ(WriteItemRow(*module_, edit, failure), TItemRowWriteResult::Saved) << failure;
    EXPECT_EQ(edit.Id, row.Id);
    ASSERT_TRUE(module_->Contacts->Locate("id", TVariant::FromInteger(row.Id)));
    EXPECT_EQ(module_->Contacts->GetAsWideString("FileAs"), QStringLiteral("Zo\u00eb Smith"));
    EXPECT_EQ(count(*module_->Contacts), 1);
    EXPECT_EQ(count(links), 1);

    // The table holds a single row, so an id 100 above it cannot be found.
    TItemRowWrite gone = contactRow(row.Id + 100, QStringLiteral("Nobody"));
    EXPECT_EQ(WriteItemRow(*module_, gone, failure), TItemRowWriteResult::RowGone);
    EXPECT_EQ(count(*module_->Contacts), 1);
}

TEST_F(ItemRowWrite, AFailedWriteUndoesItselfAndTheNextSaveGoesThrough)
{
    TItemRowWrite row = contactRow(-1, QStringLiteral("Half"));
    // Throws after a column is set but before Post, leaving the table in the middle of an append.
    // The text does not match the lock wording, so no Retry question opens and the test does not
    // wait for an answer.
    row.Write = [](TVelmDBTable& Contacts, bool, TDateTime) {
        Contacts.SetAsWideString("FileAs", QStringLiteral("Half"));
        throw std::runtime_error("the disk is full");
    };
    std::string failure;
    EXPECT_EQ(WriteItemRow(*module_, row, failure), TItemRowWriteResult::Failed);
    EXPECT_EQ(failure, "the disk is full");
    // The id is still negative, so the same request could be written again as a new row.
    EXPECT_EQ(row.Id, -1);
    EXPECT_EQ(count(*module_->Contacts), 0);
    // The half-made row was dropped: the next one posts alone.

    TItemRowWrite next = contactRow(-1, QStringLiteral("Whole"));
    ASSERT_EQ(WriteItemRow(*module_, next, failure), TItemRowWriteResult::Saved) << failure;
    EXPECT_EQ(count(*module_->Contacts), 1);
    // The default LinkKind of 0 adds no link to a new row.
    EXPECT_EQ(count(*module_->Links), 0);
}

}  // namespace
