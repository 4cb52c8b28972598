// The rules of the contact editor's four lists that need no screen.
#include "sections/contacts/editor/contact_list_model.h"

#include <gtest/gtest.h>

namespace {

// Drives the list model directly, with no view attached and neither callback set. The tests go
// from the differences between the four kinds to the primary marker, then to keeping a row in step
// with typed text, and last to moving, deleting and dropped text. Within a test the steps build on
// each other, so an inserted or reordered step changes the row numbers and labels expected later.
// This helper gathers the labels in row order, which lets one comparison check both content and
// order.
QStringList labels(const TContactListModel& Model)
{
    QStringList list;
    for (const TContactListRow& row : Model.Rows())
        list << row.Label;
    return list;
}

TEST(ContactListModel, ColumnsAndDefaultLabelsOfTheFourLists)
{
    struct TCase {
        TContactListKind Kind;
        int Columns;
        const char* First;
        const char* ValueCaption;
        const char* LabelCaption;
    } cases[] = {
        {TContactListKind::Telephones, 5, "Telephone 1", "Telephone Number", "Label"},
        {TContactListKind::Mails, 5, "Mail 1", "Mail address", "Label"},
        {TContactListKind::URLs, 5, "URL 1", "URL", "Label"},
        {TContactListKind::ExtraFields, 4, "Custom Field 1", "Field Data", "Field Label"},
    };
    for (const TCase& c : cases) {
        // The first label names the case in a failure message, as the checks are the same for all
        // four.
        SCOPED_TRACE(c.First);
        TContactListModel model(c.Kind);
        EXPECT_EQ(model.columnCount(), c.Columns);
        // AddRow returns an index counted from 0, while the labels and the number column count
        // from 1: index 1 shows "2".
        EXPECT_EQ(model.AddRow(), 0);
        EXPECT_EQ(model.AddRow(), 1);
        EXPECT_EQ(model.Row(0).Label, QString::fromUtf8(c.First));
        EXPECT_TRUE(model.Row(0).Value.isEmpty());
        EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Num"));
        EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(c.LabelCaption));
        EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(c.ValueCaption));
        EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("2"));
        EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
        EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
        EXPECT_TRUE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
    }
}

TEST(ContactListModel, PrimaryRowRowColoursAndGoPictures)
{
    TContactListModel phones(TContactListKind::Telephones);
    phones.AppendRow(QStringLiteral("Business"), QStringLiteral("555 0100"));
    phones.AppendRow(QStringLiteral("Home"), QStringLiteral("555 0199"));
    phones.AppendRow(QStringLiteral("Empty"), QString());
    phones.SetPrimaryText(QStringLiteral("555 0100"));
    // The text "555 0100" equals the value in row 0, so column 1 there gives picture 175 and the
    // row below gives -1.
    EXPECT_EQ(phones.PrimaryRow(), 0);
    EXPECT_EQ(phones.data(phones.index(0, 1), TContactListModel::kImageIndexRole).toInt(), 175);
    EXPECT_EQ(phones.data(phones.index(1, 1), TContactListModel::kImageIndexRole).toInt(), -1);
    // Make Primary on the second row: the marker moves, no row is added.
    phones.SetPrimaryText(phones.Row(1).Value);
    EXPECT_EQ(phones.PrimaryRow(), 1);
    EXPECT_EQ(phones.rowCount(), 3);
    // The picture in column 4 depends on the row's own value and not on the marker: row 0 is no
    // longer primary but still has a number, while row 2 is empty and gets -1.
    EXPECT_EQ(phones.data(phones.index(0, 4), TContactListModel::kImageIndexRole).toInt(), 11);
    EXPECT_EQ(phones.data(phones.index(2, 4), TContactListModel::kImageIndexRole).toInt(), -1);
    // Column 2 is used because column 0 of an odd row takes its colour from the palette and has no
    // fixed value to compare.
    EXPECT_EQ(phones.data(phones.index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(238, 238, 238));
    EXPECT_EQ(phones.data(phones.index(1, 2), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    // An empty primary edit marks no row.
    phones.SetPrimaryText(QString());
    // The third row has an empty value, which equals the empty primary text, so this result rests
    // on the explicit test for empty text in IsPrimaryRow.
    EXPECT_EQ(phones.PrimaryRow(), -1);
    TContactListModel extra(TContactListKind::ExtraFields);
    extra.AppendRow(QStringLiteral("Height"), QStringLiteral("180"));
    extra.SetPrimaryText(QStringLiteral("180"));
    // The value does match here, but custom fields have no primary row, so the search still gives
    // -1.
    EXPECT_EQ(extra.PrimaryRow(), -1);
}

TEST(ContactListModel, ThePrimaryEditKeepsOneRowInStep)
{
    TContactListModel mails(TContactListKind::Mails);
    // Typed letter by letter into an empty list: one row "Mail 1" follows.
    QString last;
    // The first call finds no row to match and appends "Mail 1" with "a". The second finds "a" and
    // makes it "an", and the third replaces that in turn. Each call needs the text of the one
    // before as Old, which is why last is updated every time.
    for (const QString& typed : {QStringLiteral("a"), QStringLiteral("an"), QStringLiteral("ann@x.org")}) {
        mails.SyncPrimary(last, typed);
        last = typed;
    }
    ASSERT_EQ(mails.rowCount(), 1);
    EXPECT_EQ(mails.Row(0).Label, QStringLiteral("Mail 1"));
    EXPECT_EQ(mails.Row(0).Value, QStringLiteral("ann@x.org"));
    // Cleared: the row stays with an empty value.
    EXPECT_FALSE(mails.SyncPrimary(last, QString()));
    // The false result above means that an existing row took the empty text, so it keeps its label
    // and its place.
    EXPECT_EQ(mails.rowCount(), 1);
    EXPECT_TRUE(mails.Row(0).Value.isEmpty());
    // A text no row holds appends "Mail 2".
    EXPECT_TRUE(mails.SyncPrimary(QStringLiteral("other"), QStringLiteral("b@x.org")));
    // The number 2 is the row count after adding; the emptied first row still counts.
    EXPECT_EQ(labels(mails), (QStringList{QStringLiteral("Mail 1"), QStringLiteral("Mail 2")}));
}

TEST(ContactListModel, MovingDeletingAndDroppedText)
{
    TContactListModel extra(TContactListKind::ExtraFields);
    const QString longLine(300, QLatin1Char('x'));
    // The line of 300 characters is over the limit and takes no number, so "second" becomes "Item
    // 2" and the result is 2.
    EXPECT_EQ(extra.AddDroppedText(QStringLiteral("  first\r\n") + longLine + QStringLiteral("\nsecond\n\n")), 2);
    EXPECT_EQ(labels(extra), (QStringList{QStringLiteral("Item 1"), QStringLiteral("Item 2")}));
    EXPECT_EQ(extra.Row(1).Value, QStringLiteral("second"));
    EXPECT_EQ(extra.AddDroppedText(QStringLiteral(" \r\n ")), 0);
    extra.AddRow();
    // The two dropped rows count too, so the first custom field added by AddRow is number 3.
    EXPECT_EQ(extra.Row(2).Label, QStringLiteral("Custom Field 3"));
    EXPECT_EQ(extra.MoveRow(2, true), 1);
    EXPECT_EQ(labels(extra), (QStringList{QStringLiteral("Item 1"), QStringLiteral("Custom Field 3"),
                                          QStringLiteral("Item 2")}));
    // The first row can't go up and the last can't go down, so both calls return the index they
    // were given. The third call does move row 0 down, which brings "Custom Field 3" to the top.
    EXPECT_EQ(extra.MoveRow(0, true), 0);
    EXPECT_EQ(extra.MoveRow(2, false), 2);
    EXPECT_EQ(extra.MoveRow(0, false), 1);
    EXPECT_EQ(labels(extra).first(), QStringLiteral("Custom Field 3"));
    // The order is now "Custom Field 3", "Item 1", "Item 2". Removing 2 and then 0 leaves the
    // middle row; in the opposite order index 2 would no longer exist.
    extra.RemoveRowsAt({2, 0, 2});
    EXPECT_EQ(labels(extra), QStringList{QStringLiteral("Item 1")});
    EXPECT_TRUE(extra.setData(extra.index(0, 2), QStringLiteral("Eye Color"), Qt::EditRole));
    EXPECT_TRUE(extra.setData(extra.index(0, 3), QStringLiteral("green"), Qt::EditRole));
    // The number column is computed from the position, so writing to it is refused and the row
    // stays as the two edits left it.
    EXPECT_FALSE(extra.setData(extra.index(0, 0), QStringLiteral("9"), Qt::EditRole));
    // The leading 0 is what AppendRow put in the row's first field, and edits to label and value
    // leave it alone.
    EXPECT_EQ(extra.Row(0), (TContactListRow{0, QStringLiteral("Eye Color"), QStringLiteral("green")}));
}

} // namespace
